#include "processor/Footswitch.h"
#include "processor/HostedParameters.h"
#include "processor/ParameterChangeQueue.h"
#include "processor/SwitchEvents.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

// The writer side of the parameter queue, the switch-event table and the footswitch scan run on
// the audio thread: none of them may allocate, in the normal case or when full.
TEST (AudioThreadAllocation, QueueSwitchEventsAndFootswitchDoNotAllocate)
{
    processortests::HostedParameters hosted (300);
    ParameterChangeQueue queue;

    const juce::String hold ("ct_n75_hold_b"), trigger ("ct_n75_triggerfire_b"), pitch ("ct_n75_pitch_s"),
                       other ("ct_n75_delaya_s");
    SwitchEventTable events;

    Footswitch footswitch (juce::File {});
    footswitch.setSettings ({ 64, false, FootswitchTarget::mute });
    juce::MidiBuffer midi;

    for (int i = 0; i < 40; ++i)
    {
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, (i & 1) ? 0 : 127), i * 10);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), i * 10 + 1);
    }

    footswitch.startLearn();
    int accepted = 0;
    int placed = 0;

    {
        testsupport::CountThisThreadsAllocations counter;

        // 63 into the ring, the rest into the latest-value table, an index beyond it as well.
        for (int i = 0; i < 100; ++i)
            accepted += queue.post (hosted.at (i % 3 == 0 ? 299 : 7), (float) i / 100.0f) ? 1 : 0;

        for (int call = 0; call < 3; ++call)
        {
            events.reset (false, true, false, false, false);
            const MidiPieceWindow window { 0, 512, 512, call };

            for (const auto m : midi)
                placed += window.place (m) >= 0 ? 1 : 0;

            footswitch.scan (midi, window, 48000.0, events);

            for (int i = 0; i < 300; ++i)
            {
                events.queueById (i % 4 == 0 ? hold : i % 4 == 1 ? trigger : i % 4 == 2 ? pitch : other, 3, i);
                events.pushSwitch (SwitchTarget::reverse, (i & 1) != 0, i);
            }

            double semitones = 0.0;
            events.getLastPitch (semitones);
        }

        EXPECT_EQ (counter.count(), 0u);
    }

    EXPECT_EQ (accepted, 63);
    EXPECT_GT (placed, 0);
    EXPECT_TRUE (footswitch.isLearning());
    EXPECT_TRUE (events.isFull());
    queue.drain();
}

// The counter itself sees what this thread allocates, so a zero above means something.
TEST (AudioThreadAllocation, CounterSeesThisThreadsAllocations)
{
    static void* volatile sink = nullptr;
    testsupport::CountThisThreadsAllocations counter;
    sink = ::operator new (16);
    ::operator delete (sink);
    EXPECT_EQ (counter.count(), 1u);
}
