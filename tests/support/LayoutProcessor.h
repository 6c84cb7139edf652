#pragma once

#include "processor/ParameterLayout.h"
#include "support/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
    // The least a value-tree state with the plug-in's 59 parameters needs to live in.
    class LayoutProcessor final : public BareProcessor
    {
    public:
        explicit LayoutProcessor (juce::String processorName) : BareProcessor (std::move (processorName), true) {}

        juce::StringArray ids;
        juce::AudioProcessorValueTreeState state { *this, nullptr, "N75",
                                                   createParameterLayout (defaultParameterValues(), {}, ids) };
    };
}
