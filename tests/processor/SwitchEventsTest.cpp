/*
 * Tests a per-call table of timed switch events with a fixed capacity, and the window that places
 * a host block's MIDI messages in the pieces the block is cut into. The table tests keep one
 * order: reset with the five starting states, queue by parameter id or push directly, then read
 * back the entries, the current states and the last pitch. A full table is checked both for what
 * it refuses and for what it still updates. The window test runs a list of cases through one call,
 * where -1 means the piece must not take the message.
 */
#include "processor/SwitchEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    std::vector<SwitchEvent> listed (const SwitchEventTable& table)
    {
        return { table.begin(), table.end() };
    }

    // ASSERT_TRUE needs a void function, and a failure here leaves only this helper, so the caller
    // checks isFull() itself. Entry i gets position i, which lets a test recognise the last entry
    // later.
    void fill (SwitchEventTable& table)
    {
        for (int i = 0; i < SwitchEventTable::capacity; ++i)
            ASSERT_TRUE (table.append (i, SwitchTarget::trigger, 0.0));
    }
}

TEST (SwitchEvents, TargetsOfParameterIds)
{
    // Ids must match exactly, case included. The trigger and pitch ids give -1 here although
    // queueById accepts both, so they are not found through this lookup.
    const struct { const char* id; int target; } cases[] = {
        { "ct_n75_hold_b", 2 }, { "ct_n75_mute_b", 3 }, { "ct_n75_delaybypass_b", 4 },
        { "ct_n75_sidechain_b", 5 }, { "ct_n75_reverse_b", 6 },
        { "ct_n75_triggerfire_b", -1 }, { "ct_n75_pitch_s", -1 }, { "ct_n75_bypass_b", -1 },
        { "CT_N75_HOLD_B", -1 }, { "", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getSwitchEventTarget (c.id), c.target) << c.id;
}

TEST (SwitchEvents, MidiMapActionsBecomeEvents)
{
    const juce::String hold ("ct_n75_hold_b"), reverse ("ct_n75_reverse_b"), trigger ("ct_n75_triggerfire_b"),
                       pitch ("ct_n75_pitch_s"), muteOutA ("ct_n75_muteouta_b");

    SwitchEventTable table;
    table.reset (false, false, false, false, true);

    // A note mapped to REPEAT HOLD twice in one call: on at 10, off at 200; REVERSE starts on.
    EXPECT_EQ (table.queueById (hold, 0, 10), SwitchQueueResult::queued);
    EXPECT_EQ (table.queueById (pitch, 7, 50), SwitchQueueResult::pitchQueued);
    // A switch event flips the state the previous one left: hold goes from off to 1.0 at 10, then
    // back to 0.0 at 200. The 0 passed as the value plays no part for a switch; only the pitch
    // uses it.
    EXPECT_EQ (table.queueById (hold, 0, 200), SwitchQueueResult::queued);
    EXPECT_EQ (table.queueById (reverse, 0, 300), SwitchQueueResult::queued);
    EXPECT_EQ (table.queueById (trigger, 0, 400), SwitchQueueResult::queued);
    EXPECT_EQ (table.queueById (pitch, -3, 450), SwitchQueueResult::pitchQueued);
    EXPECT_EQ (table.queueById (muteOutA, 0, 500), SwitchQueueResult::notHandled);

    // Each entry is sample position, target, value. Seven calls give six entries, because the id
    // that was not handled must leave nothing behind.
    const std::vector<SwitchEvent> expected {
        { 10, 2, 1.0 }, { 50, 1, 7.0 }, { 200, 2, 0.0 }, { 300, 6, 0.0 }, { 400, 0, 0.0 }, { 450, 1, -3.0 },
    };
    EXPECT_EQ (listed (table), expected);
    EXPECT_FALSE (table.getState (SwitchTarget::hold));
    EXPECT_FALSE (table.getState (SwitchTarget::reverse));
    // HOLD ends where it began, but REVERSE went from on to off, which is enough to count as a
    // change.
    EXPECT_TRUE (table.haveStatesChanged());

    double semitones = 0.0;
    // The later of the two pitches wins: -3 at 450 replaces 7 at 50.
    ASSERT_TRUE (table.getLastPitch (semitones));
    EXPECT_EQ (semitones, -3.0);

    // The next render call starts clean from the mirrors.
    table.reset (true, false, true, false, false);
    EXPECT_EQ (table.size(), 0);
    EXPECT_FALSE (table.haveStatesChanged());
    EXPECT_FALSE (table.getLastPitch (semitones));
    EXPECT_TRUE (table.getState (SwitchTarget::hold));
    EXPECT_TRUE (table.getState (SwitchTarget::delayBypass));
    EXPECT_FALSE (table.getState (SwitchTarget::mute));
    EXPECT_FALSE (table.getState (SwitchTarget::trigger));
}

TEST (SwitchEvents, FullTableDropsEventsButKeepsStates)
{
    const juce::String hold ("ct_n75_hold_b"), trigger ("ct_n75_triggerfire_b"), pitch ("ct_n75_pitch_s");

    SwitchEventTable table;
    table.reset (false, false, false, false, false);
    fill (table);
    ASSERT_TRUE (table.isFull());

    EXPECT_FALSE (table.append (300, SwitchTarget::mute, 1.0));

    // From the MIDI map: the pad waits for the next call, a switch or the pitch falls back to
    // setting the parameter, and nothing changes here.
    EXPECT_EQ (table.queueById (trigger, 0, 300), SwitchQueueResult::triggerDeferred);
    EXPECT_EQ (table.queueById (hold, 0, 300), SwitchQueueResult::notHandled);
    EXPECT_EQ (table.queueById (pitch, 5, 300), SwitchQueueResult::notHandled);
    EXPECT_FALSE (table.getState (SwitchTarget::hold));
    EXPECT_FALSE (table.haveStatesChanged());

    // A footswitch flip still changes the state that is published at the end of the call.
    table.pushSwitch (SwitchTarget::mute, true, 300);
    EXPECT_TRUE (table.getState (SwitchTarget::mute));
    EXPECT_TRUE (table.haveStatesChanged());
    EXPECT_EQ (table.size(), SwitchEventTable::capacity);
    // The position equals the index fill() used, so 255 here means a capacity of 256 and shows
    // that the push at 300 overwrote nothing.
    EXPECT_EQ (table[SwitchEventTable::capacity - 1].samplePos, 255);
}

TEST (MidiPieceWindow, PlacesMessagesInPieces)
{
    struct Case
    {
        const char* name;
        MidiPieceWindow window;
        juce::MidiMessage message;
        int position;
        // Sample position counted from the start of the piece, or -1.
        int expected;
    };

    // A host block of 1000 samples in pieces of 256: 0, 256, 512 and 768 (232 long).
    const auto piece = [] (int offset, int length, int channel = 0) { return MidiPieceWindow { offset, length, 1000, channel }; };
    const auto on = [] (int channel) { return juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100); };

    // The result is the position less the piece's offset, as in 700 - 512 = 188. Only a piece that
    // ends at the block's end takes later positions, held to its last sample: 1200 - 768 = 432
    // becomes 231. Position 900 is refused by the third piece because it belongs to the fourth.
    // Channel 0 means no filter.
    const Case cases[] = {
        { "inside the third piece", piece (512, 256), on (1), 700, 188 },
        { "not in the second piece", piece (256, 256), on (1), 700, -1 },
        { "first sample of a piece", piece (256, 256), on (1), 256, 0 },
        { "beyond the block goes to the last piece", piece (768, 232), on (1), 1200, 231 },
        { "beyond a piece that is not the last", piece (512, 256), on (1), 900, -1 },
        { "one-sample piece", MidiPieceWindow { 999, 1, 1000, 0 }, on (1), 1005, 0 },
        { "channel filter passes its channel", piece (0, 256, 3), on (3), 10, 10 },
        { "channel filter drops another channel", piece (0, 256, 3), on (4), 10, -1 },
        { "channel filter drops system messages", piece (0, 256, 3), juce::MidiMessage::midiClock(), 10, -1 },
        { "all channels take system messages", piece (0, 256, 0), juce::MidiMessage::midiClock(), 10, 10 },
        { "longer messages are not for us", piece (0, 256, 0),
          juce::MidiMessage::createSysExMessage ("\x01\x02\x03", 3), 10, -1 },
    };

    for (const auto& c : cases)
    {
        // The metadata only points at the message's bytes, so the case has to outlive it, as it
        // does here.
        const juce::MidiMessageMetadata m (c.message.getRawData(), c.message.getRawDataSize(), c.position);
        EXPECT_EQ (c.window.place (m), c.expected) << c.name;
    }
}
