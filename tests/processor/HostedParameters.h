#pragma once

#include "support/BareProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <vector>

namespace processortests
{
    // A bare processor holding 0..1 parameters "p0", "p1", ..., every change of which reaches its
    // listeners the way it reaches a host. With interval 0 a parameter's normalised value is
    // exactly the value set; otherwise it snaps to the interval.
    class HostedParameters : public testsupport::BareProcessor
    {
    public:
        explicit HostedParameters (int count, float interval = 0.0f) : BareProcessor ("HostedParameters")
        {
            for (int i = 0; i < count; ++i)
                addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1),
                                                             "P" + juce::String (i),
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, interval), 0.0f));
        }

        juce::AudioProcessorParameter* at (int index) const { return getParameters()[index]; }

    };

    // What the host hears: 'b' gesture begin, 'v' value, 'e' gesture end, in call order.
    struct HostCall
    {
        char kind;
        int index;
        float value;

        bool operator== (const HostCall&) const = default;

        friend void PrintTo (const HostCall& c, std::ostream* os)
        {
            *os << c.kind << c.index;

            if (c.kind == 'v')
                *os << "=" << c.value;
        }
    };

    class HostRecorder : public juce::AudioProcessorListener
    {
    public:
        explicit HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostRecorder() override { processor.removeListener (this); }

        std::vector<HostCall> calls;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            calls.push_back ({ 'v', index, value });
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            calls.push_back ({ 'b', index, 0.0f });
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            calls.push_back ({ 'e', index, 0.0f });
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    private:
        juce::AudioProcessor& processor;
    };

    // The calls one change sent as its own gesture produces.
    inline void addGesture (std::vector<HostCall>& calls, int index, float value)
    {
        calls.push_back ({ 'b', index, 0.0f });
        calls.push_back ({ 'v', index, value });
        calls.push_back ({ 'e', index, 0.0f });
    }
}
