#include "processor/ProcessorFixture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using processortests::ProcessorTest;

class PluginProcessorRealtime : public ProcessorTest {};
class PluginProcessorThreads : public ProcessorTest {};

namespace
{
    // A processor with every audio-thread path wired: notes on a switch, the pitch and the pad,
    // controllers on a value and a switch, a footswitch on DELAY BYPASS and a learn waiting for a
    // controller.
    void wireEverything (PluginProcessor& processor)
    {
        auto& map = processor.midiMap;
        map.noteToParam[30].store (map.indexOfParameterId (ParamIds::hold));
        map.noteToParam[72].store (map.indexOfParameterId (ParamIds::pitch));
        map.noteToParam[100].store (map.indexOfParameterId (ParamIds::triggerFire));
        map.ccToParam[20].store (map.indexOfParameterId (ParamIds::delayA));
        map.ccToParam[21].store (map.indexOfParameterId (ParamIds::mute));
        map.armLearn (map.indexOfParameterId (ParamIds::tune));
        processor.footswitch.setSettings ({ 64, false, FootswitchTarget::delayBypass });
    }

    // The MIDI of block b: something for every wired path, at spread positions.
    juce::MidiBuffer midiForBlock (int b, int n)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 30, 64), 0);    // the first controller: learned
        midi.addEvent (juce::MidiMessage::noteOn (1, 30, (juce::uint8) 90), (b * 7) % n);
        midi.addEvent (juce::MidiMessage::noteOn (1, 72 + b % 5, (juce::uint8) 90), (b * 13) % n);
        midi.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), (b * 3) % n);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, (b * 11) % 128), (b * 5) % n);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, (b % 2) * 127), n - 1);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, (b % 3) * 60), n / 2);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, b % 128), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 30), n - 1);
        return midi;
    }

    // Host automation as the VST3 client delivers it on the audio thread.
    void automate (juce::AudioProcessorParameter& parameter, float value)
    {
        parameter.setValue (value);
        parameter.sendValueChangedMessageToListeners (value);
    }
}

// Once prepared, rendering allocates nothing: both precisions, every block size up to the prepared
// one and beyond it (the pieces), MIDI on every path, the POWER fade both ways, the override mask
// and a state-load window.
TEST_F (PluginProcessorRealtime, ProcessBlockAllocatesNothingOncePrepared)
{
    auto processor = makeProcessor (48000.0, 256);
    wireEverything (*processor);
    processor->apvts.getParameter (ParamIds::outputs)->setValueNotifyingHost (1.0f);

    const int sizes[] { 256, 1, 17, 1000, 64, 255, 3 };
    constexpr int numBlocks = 280;
    std::vector<juce::MidiBuffer> midi;

    for (int b = 0; b < numBlocks; ++b)
        midi.push_back (midiForBlock (b, sizes[b % 7]));

    const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    juce::AudioBuffer<float> floatBuffer (channels, 1000);
    juce::AudioBuffer<double> doubleBuffer (channels, 1000);
    auto& bypass = *processor->apvts.getParameter (ParamIds::bypass);
    auto& adjust = *processor->apvts.getParameter (ParamIds::adjust);
    std::size_t allocations = 0;

    processortests::onAudioThread ([&]
    {
        testsupport::CountThisThreadsAllocations counter;

        for (int b = 0; b < numBlocks; ++b)
        {
            const int n = sizes[b % 7];

            if (b == 40 || b == 120)
                automate (bypass, 1.0f);
            else if (b == 80 || b == 160)
                automate (bypass, 0.0f);

            automate (adjust, (float) (b % 10) / 10.0f);
            processor->overrideMask.store ((b / 20) % 2 == 0 ? 0 : 0x1fffff);

            if (b == 200)
                processor->stateGeneration.fetch_add (1);

            if (b % 2 == 0)
            {
                floatBuffer.setSize (channels, n, false, false, true);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        floatBuffer.setSample (ch, i, 0.1f * (float) std::sin (0.01 * (b * 1000 + i)));

                processor->processBlock (floatBuffer, midi[(size_t) b]);
            }
            else
            {
                doubleBuffer.setSize (channels, n, false, false, true);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < n; ++i)
                        doubleBuffer.setSample (ch, i, 0.1 * std::sin (0.01 * (b * 1000 + i)));

                processor->processBlock (doubleBuffer, midi[(size_t) b]);
            }
        }

        allocations = counter.count();
    });

    EXPECT_EQ (allocations, 0u);

    // The paths did run: the learn completed, the queue holds the MIDI map's changes.
    EXPECT_EQ (processor->midiMap.ccToParam[30].load(), processor->midiMap.indexOfParameterId (ParamIds::tune));
    EXPECT_GT (processor->parameterChangeQueue.getNumPending(), 0);
    processor->timerCallback (2);
}

// The audio thread never takes the processor lock: blocks keep completing while another thread
// holds it.
TEST_F (PluginProcessorThreads, AudioNeverWaitsForTheProcessorLock)
{
    auto processor = makeProcessor (48000.0, 256);
    wireEverything (*processor);

    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> stop { false };
    int doneWhileHeld = 0;

    std::thread audio;

    {
        const juce::ScopedLock held (processor->lock);

        audio = std::thread ([&]
        {
            const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
            juce::AudioBuffer<double> buffer (channels, 256);
            juce::MidiBuffer midi = midiForBlock (1, 256);

            while (! stop.load())
            {
                buffer.clear();
                processor->processBlock (buffer, midi);
                blocksDone.fetch_add (1);
            }
        });

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (blocksDone.load() < 200 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        doneWhileHeld = blocksDone.load();
        stop.store (true);
    }

    // Released before the join, so a render that did wait for the lock ends the test, failed.
    audio.join();
    EXPECT_GE (doneWhileHeld, 200);
}

// The audio thread renders with mapped MIDI and host automation while the message thread drains
// the queue, reads the switch states, saves the state and changes the DELAY BYPASS mode.
TEST_F (PluginProcessorThreads, HandOffWhileRendering)
{
    auto processor = makeProcessor (48000.0, 256);
    wireEverything (*processor);

    std::atomic<bool> stop { false };
    auto& lowCut = *processor->apvts.getParameter (ParamIds::lowCutA);

    std::thread audio ([&]
    {
        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<double> buffer (channels, 256);
        std::vector<juce::MidiBuffer> midi;

        for (int b = 0; b < 16; ++b)
            midi.push_back (midiForBlock (b, 256));

        for (int b = 0; ! stop.load() || b < 100; ++b)
        {
            buffer.clear();
            automate (lowCut, (float) (b % 7) / 7.0f);
            processor->processBlock (buffer, midi[(size_t) b % midi.size()]);
        }
    });

    for (int i = 0; i < 200; ++i)
    {
        processor->timerCallback (2);
        juce::ignoreUnused (processor->getSwitchState (ParamIds::hold));
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        processor->setBypassKeepsRunning (i % 2 == 0);
        EXPECT_GT (state.getSize(), 0u);
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    stop.store (true);
    audio.join();
    processor->timerCallback (2);
    EXPECT_EQ (processor->parameterChangeQueue.getNumPending(), 0);
}
