#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{
    // Processors built while this lives see the given wrapper type, as a plug-in client would set it.
    struct NextPluginType
    {
        explicit NextPluginType (juce::AudioProcessor::WrapperType type) { juce::AudioProcessor::setTypeOfNextNewPlugin (type); }
        ~NextPluginType() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
        NextPluginType (const NextPluginType&) = delete;
        NextPluginType& operator= (const NextPluginType&) = delete;
    };
}
