#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>

// Renders a plug-in processor as a host does: float blocks whose main input (and sidechain input,
// when it is switched on) carry a test signal. Used where the window is to follow a running engine.
namespace testsupport
{
    class HostAudio
    {
    public:
        // The value of input channel `input` (0, 1 the main pair; 2, 3 the sidechain) at a sample.
        using Signal = std::function<float (int input, long long sample)>;

        HostAudio (juce::AudioProcessor& p, bool withSidechain = false, double rate = 48000.0, int block = 512)
            : processor (p), sampleRate (rate), blockSize (block)
        {
            if (withSidechain)
                if (auto* sidechain = processor.getBus (true, 1))
                    sidechain->enable (true);

            processor.prepareToPlay (sampleRate, blockSize);
            buffer.setSize (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
        }

        ~HostAudio() { processor.releaseResources(); }

        void render (int numBlocks, const Signal& signal)
        {
            for (int b = 0; b < numBlocks; ++b)
            {
                buffer.clear();

                for (int input = 0; input < processor.getTotalNumInputChannels(); ++input)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (input, i, signal (input, position + i));

                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);
                position += blockSize;
            }
        }

        // Blocks that last about ms of audio.
        int blocksFor (double ms) const { return juce::jmax (1, (int) std::ceil (ms * sampleRate / 1000.0 / blockSize)); }

        void renderMs (double ms, const Signal& signal) { render (blocksFor (ms), signal); }
        void renderSilenceMs (double ms) { renderMs (ms, [] (int, long long) { return 0.0f; }); }

        // A sine of frequency hz and amplitude on the main pair and, at sidechainAmplitude, on the
        // sidechain.
        Signal sine (double hz, float amplitude, float sidechainAmplitude = 0.0f) const
        {
            const double rate = sampleRate;
            return [=] (int input, long long n)
            {
                const auto s = (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) n / rate);
                return s * (input < 2 ? amplitude : sidechainAmplitude);
            };
        }

        juce::AudioProcessor& processor;
        const double sampleRate;
        const int blockSize;
        long long position = 0;
        juce::AudioBuffer<float> buffer;
    };
}
