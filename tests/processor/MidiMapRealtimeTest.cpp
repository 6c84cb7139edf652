#include "support/AllocationCounter.h"
#include "support/MidiMapFixture.h"

#include <gtest/gtest.h>

namespace
{
    // Hooks that record into fixed storage, as the processor's own hooks do, so that only the
    // manager's work is counted.
    struct FixedRecorder
    {
        int values = 0;
        int events = 0;
        float lastValue = -1.0f;
    };
}

TEST (MidiMapRealtime, CounterSeesAnAllocation)
{
    static int* volatile escaped = nullptr;   // keeps the compiler from eliding the pair
    testsupport::CountAllocations counter;
    escaped = new int (3);
    delete escaped;
    EXPECT_EQ (counter.count(), 1u);
}

TEST (MidiMapRealtime, LearnAndDispatchDoNotAllocate)
{
    for (bool withSwitchHook : { false, true })
    {
        SCOPED_TRACE (withSwitchHook);
        testsupport::LayoutProcessor processor { "MapTest" };
        MidiMapManager map { processor.state };
        FixedRecorder record;

        map.footswitchCc = [] { return 64; };
        map.setParameter = [&record] (juce::AudioProcessorParameter*, float v)
        {
            ++record.values;
            record.lastValue = v;
        };

        if (withSwitchHook)
            map.switchEvent = [&record] (const juce::String&, int, int) { return ++record.events % 2 == 0; };

        map.initialise();

        const int pitch = map.indexOfParameterId ("ct_n75_pitch_s");
        const int hold = map.indexOfParameterId ("ct_n75_hold_b");
        const int trigger = map.indexOfParameterId ("ct_n75_triggerfire_b");
        const int tune = map.indexOfParameterId ("ct_n75_tune_s");

        testsupport::CountAllocations counter;

        map.armLearn (hold);
        map.handleNote (50, true, 0);        // learned
        map.armLearn (pitch);
        map.handleNote (60, true, 1);        // refused: hold lies within its reach
        map.handleNote (80, true, 2);        // learned, after 25 conflict scans
        map.armLearn (trigger);
        map.handleNote (30, true, 3);
        map.armLearn (tune);
        map.handleNote (30, true, 4);        // a knob armed: the note is dispatched
        map.handleController (7, 100, 5);    // learned and applied
        map.handleController (64, 127, 6);   // the footswitch: ignored
        map.handleController (1, 127, 7);    // the modulation wheel: ignored

        map.ccToParam[8] = trigger;

        for (int k = 0; k < 200; ++k)
        {
            map.handleNote (68 + k % 25, true, k);
            map.handleNote (50, true, k);
            map.handleNote (50, false, k);
            map.handleController (7, k % 128, k);
            map.handleController (8, (k * 37) % 128, k);
        }

        EXPECT_EQ (counter.count(), 0u);
        EXPECT_EQ (map.getNoteForParameter (pitch), 80);
        EXPECT_EQ (map.getCcForParameter (tune), 7);
        EXPECT_GT (record.values, 0);
        EXPECT_EQ (record.events > 0, withSwitchHook);
        EXPECT_EQ (map.takeConflictMessage(), "Range C3 to C5 already in use by Repeat Hold. Please pick a different note.");
    }
}
