#pragma once

#include "support/TempHome.h"

#include "processor/PluginProcessor.h"
#include "storage/GlobalSettings.h"
#include "storage/PresetBank.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace processortests
{
    // What one render run gave: the main pair and the Echo pair, per sample.
    struct Rendered
    {
        std::vector<double> left, right, echoLeft, echoRight;
    };

    // midi (blockIndex, blockStart, buffer): fills the MIDI of one host block.
    using MidiForBlock = std::function<void (int, int, juce::MidiBuffer&)>;

    inline std::vector<double> noise (size_t n, juce::int64 seed, double amplitude = 0.1)
    {
        juce::Random random (seed);
        std::vector<double> v (n);

        for (auto& x : v)
            x = amplitude * (2.0 * random.nextDouble() - 1.0);

        return v;
    }

    // Runs input (the same on both main channels) through the processor in double precision, in
    // host blocks of hostBlock samples; the Echo channels start at 0 in every block.
    // How the host hands each block over: to be processed, or as its own bypass.
    enum class BlockCall { process, bypassed };

    inline Rendered render (PluginProcessor& processor, const std::vector<double>& input, int hostBlock,
                            const MidiForBlock& midiFor = {}, BlockCall call = BlockCall::process)
    {
        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<double> buffer (channels, hostBlock);
        juce::MidiBuffer midi;
        Rendered out;
        int block = 0;

        for (size_t start = 0; start < input.size(); start += (size_t) hostBlock, ++block)
        {
            const int n = (int) std::min ((size_t) hostBlock, input.size() - start);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + start, n);

            midi.clear();

            if (midiFor)
                midiFor (block, (int) start, midi);

            if (call == BlockCall::bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
            {
                out.left.push_back (buffer.getSample (0, i));
                out.right.push_back (buffer.getSample (1, i));

                if (channels >= 4)
                {
                    out.echoLeft.push_back (buffer.getSample (2, i));
                    out.echoRight.push_back (buffer.getSample (3, i));
                }
            }
        }

        return out;
    }

    // The first index at which two signals differ, or their length when they never do.
    inline size_t firstDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        size_t i = 0;

        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;

        return i;
    }

    // Runs fn on a thread of its own, as the host's audio thread would, and waits for it.
    template <typename Fn>
    void onAudioThread (Fn&& fn)
    {
        std::thread thread (std::forward<Fn> (fn));
        thread.join();
    }

    // Every test starts and ends without the per-user files a processor reads and writes (MIDI
    // maps, the footswitch file, the settings file), so one test's processor cannot leave state
    // for the next.
    class ProcessorTest : public ::testing::Test
    {
    protected:
        void SetUp() override { removeUserFiles(); }
        void TearDown() override { removeUserFiles(); }

        // Everything below the temporary HOME (settings, maps, the bank, loops), so that no test
        // sees what an earlier one in the same process left behind.
        static void removeUserFiles()
        {
            for (const auto& child : juce::File (testsupport::temporaryHome())
                                         .findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
                child.deleteRecursively (false);

            // The bank's folder is made once per process; the instances expect it to stand.
            getBankRoot().createDirectory();
        }

        // Large (the engine lives inside), so on the heap; prepared when rate > 0.
        static std::unique_ptr<PluginProcessor> makeProcessor (double rate = 48000.0, int maximumBlock = 256)
        {
            auto processor = std::make_unique<PluginProcessor>();

            if (rate > 0.0)
            {
                processor->setRateAndBufferSizeDetails (rate, maximumBlock);
                processor->prepareToPlay (rate, maximumBlock);
            }

            return processor;
        }

        static int indexOf (const PluginProcessor& processor, const char* id)
        {
            return processor.midiMap.indexOfParameterId (id);
        }

        static juce::RangedAudioParameter& parameter (PluginProcessor& processor, const char* id)
        {
            return *processor.apvts.getParameter (id);
        }
    };
}
