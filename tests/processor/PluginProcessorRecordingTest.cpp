/*
 * Pushes the same kind of test signal through a new processor for each scenario and hands the
 * output to the recording check as one interleaved list. Each scenario carries its own sample
 * rate, a function that changes parameters, and the number of channels to keep. The signal is
 * built in double precision, narrowed to float for the processor and widened again for the
 * comparison.
 */
#include "processor/ProcessorFixture.h"
#include "support/OutputRecording.h"
#include "support/Wavelet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using processortests::ProcessorTest;

// The whole plug-in's output for a few host set-ups, in single precision as most hosts run it,
// compared sample by sample with recordings made before the engine was tuned for speed (see the
// engine's own recordings for the details of the comparison).
class PluginProcessorRecordings : public ProcessorTest
{
protected:
    struct Scenario
    {
        std::string name;
        double rate = 48000.0;
        std::function<void (PluginProcessor&)> setUp;
        // Values per frame in the rendered list; it must match the count given to the recording
        // check.
        int channels = 2;
    };

    // The main pair, then the Echo pair when the scenario uses it.
    static std::vector<double> render (const Scenario& scenario)
    {
        constexpr int block = 512;
        auto processor = makeProcessor (scenario.rate, block);
        scenario.setUp (*processor);

        // At 48 kHz this gives 7200 samples: 14 blocks of 512 and a last one of 32, so a short
        // block is covered too.
        const auto length = (size_t) std::lround (0.15 * scenario.rate);
        std::vector<double> left = processortests::noise (length, 3, 0.05), right = processortests::noise (length, 4, 0.05);
        testsupport::addWavelet (left, 0.02 * scenario.rate, scenario.rate, 0.9, 2000.0, 0.0005);
        testsupport::addWavelet (right, 0.08 * scenario.rate, scenario.rate, 1.5, 150.0, 0.004);

        // Processing happens in place, so the buffer needs room for whichever side has more
        // channels.
        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        std::vector<double> interleaved;

        for (size_t start = 0; start < length; start += block)
        {
            const int n = (int) std::min ((size_t) block, length - start);
            // The last argument keeps the allocation when the final block shrinks. Old samples may
            // remain, so the clear below stops the previous output from being fed back in through
            // the other channels.
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();

            for (int i = 0; i < n; ++i)
            {
                buffer.setSample (0, i, (float) left[start + (size_t) i]);
                buffer.setSample (1, i, (float) right[start + (size_t) i]);
            }

            processor->processBlock (buffer, midi);

            // Channels the buffer lacks are written as zeros, which keeps every frame the same
            // width.
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < scenario.channels; ++ch)
                    interleaved.push_back (ch < channels ? (double) buffer.getSample (ch, i) : 0.0);
        }

        return interleaved;
    }
};

TEST_F (PluginProcessorRecordings, OutputMatchesTheRecordings)
{
    const auto defaults = [] (PluginProcessor&) {};
    const auto hardwareLfoSeparate = [] (PluginProcessor& p)
    {
        parameter (p, ParamIds::emulation).setValueNotifyingHost (0.0f);   // Hardware
        parameter (p, ParamIds::lfoDepth).setValueNotifyingHost (0.85f);
        parameter (p, ParamIds::outputs).setValueNotifyingHost (1.0f);     // Separate
    };

    const Scenario scenarios[] {
        { "defaults-48000", 48000.0, defaults },
        { "defaults-96000", 96000.0, defaults },
        { "defaults-44100", 44100.0, defaults },
        { "hardware-lfo-separate-48000", 48000.0, hardwareLfoSeparate, 4 },
    };

    for (const auto& scenario : scenarios)
        testsupport::checkAgainstRecording (scenario.name, testsupport::recordingsFolder() + "/plugin-" + scenario.name + ".rec",
                                            scenario.channels, [&] { return render (scenario); });
}
