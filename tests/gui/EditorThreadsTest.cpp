#include "GuiTest.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// The window and the audio thread meet only in the processor's atomics: the audio thread keeps
// rendering, and allocates nothing, while editors open, work and close on the message thread.
TEST (EditorThreads, AudioRendersWithoutAllocatingWhileEditorsOpenWorkAndClose)
{
    PluginProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> stop { false };
    std::atomic<int> blocksDone { 0 };
    std::atomic<std::size_t> audioAllocations { 0 };

    std::thread audio ([&]
    {
        const int channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<double> buffer (channels, 256);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 10);

        testsupport::CountThisThreadsAllocations counter;

        while (! stop.load())
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 0.1 * std::sin (0.01 * i));

            processor.processBlock (buffer, midi);
            blocksDone.fetch_add (1);
        }

        audioAllocations.store (counter.count());
    });

    // Waits (with a generous bound) until the audio thread has rendered some more blocks.
    const auto renderMore = [&blocksDone] (int blocks)
    {
        const int target = blocksDone.load() + blocks;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (blocksDone.load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return blocksDone.load() >= target;
    };

    const PluginEditor::Surroundings noDisplay { [] { return juce::Rectangle<int>(); }, {} };

    for (int round = 0; round < 4; ++round)
    {
        auto editor = std::make_unique<PluginEditor> (processor, noDisplay);
        EXPECT_TRUE (renderMore (5)) << round;

        // What an open window does: its timers (the scrubber copying held loops while the engine
        // publishes them, as REPEAT HOLD switches; the live widgets reading the engine), a press on
        // the pad, a help line, an A/B switch, a resize, a paint.
        if (auto* hold = processor.apvts.getParameter ("ct_n75_hold_b"))
            hold->setValueNotifyingHost (round % 2 == 0 ? 1.0f : 0.0f);

        EXPECT_TRUE (renderMore (3)) << round;
        editor->timerCallback (PluginEditor::stateTimerId);
        auto& panel = editor->panel;

        for (juce::Timer* timer : std::initializer_list<juce::Timer*> { &panel, &panel.trimScrubber, &panel.ledDisplay, &panel.strobe,
                                                                        &panel.triggerPad, &panel.headroomLeds, &panel.overloadLed,
                                                                        &panel.recircZones, &panel.scLed })
            timer->timerCallback();

        panel.triggerPad.mouseDown (guitest::mouseAt (panel.triggerPad, { 100, 50 }, juce::ModifierKeys::leftButtonModifier));
        panel.triggerPad.mouseUp (guitest::mouseAt (panel.triggerPad, { 100, 50 }));
        editor->panel.updateHelpStrip();
        editor->switchAbSlot (1 - processor.abSlots.currentIndex());
        editor->setSize (800 + 100 * round, 261 + 33 * round);
        guitest::snapshot (*editor);
        EXPECT_TRUE (renderMore (5)) << round;

        editor.reset();
        EXPECT_TRUE (renderMore (5)) << round;
    }

    stop.store (true);
    audio.join();

    EXPECT_EQ (audioAllocations.load(), 0u);
    EXPECT_GE (blocksDone.load(), 60);
}
