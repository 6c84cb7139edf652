#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <vector>

namespace processortests
{
    // A bare processor holding 0..1 parameters "p0", "p1", ..., every change of which reaches its
    // listeners the way it reaches a host. With interval 0 a parameter's normalised value is
    // exactly the value set; otherwise it snaps to the interval.
    class HostedParameters : public juce::AudioProcessor
    {
    public:
        explicit HostedParameters (int count, float interval = 0.0f)
        {
            for (int i = 0; i < count; ++i)
                addParameter (new juce::AudioParameterFloat (juce::ParameterID ("p" + juce::String (i), 1),
                                                             "P" + juce::String (i),
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, interval), 0.0f));
        }

        juce::AudioProcessorParameter* at (int index) const { return getParameters()[index]; }

        const juce::String getName() const override { return "HostedParameters"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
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
