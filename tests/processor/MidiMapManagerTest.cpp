/*
 * Exercises the mapping of MIDI notes and controllers to plugin parameters by feeding raw messages
 * in and reading back what changed. Two tables, one indexed by note number and one by controller
 * number, hold a parameter index per slot, with -1 for a free slot. An armed learn may claim an
 * incoming message and write a slot; otherwise the slot's parameter is driven, and the outcome
 * shows up in the fixture's `events` when a hook takes it or in `sent` when the setter does. Tests
 * either go through a learn or write slots directly, and the dirty flag tells which operations
 * count as a change of the map.
 */
#include "support/MidiMapFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using testsupport::MapInstance;

namespace
{
    class MidiMapLearn : public testsupport::MidiMapFolderTest
    {
    protected:
        // The base set-up must run before the instance is built, and TearDown goes in reverse so
        // that the instance is gone before the base cleans up. Holding it by pointer makes that
        // order possible, since a plain member would be constructed before SetUp runs.
        void SetUp() override
        {
            MidiMapFolderTest::SetUp();
            instance = std::make_unique<MapInstance>();
        }

        void TearDown() override
        {
            instance.reset();
            MidiMapFolderTest::TearDown();
        }

        std::unique_ptr<MapInstance> instance;

        MidiMapManager& map() { return instance->map; }
        int index (const char* id) { return instance->index (id); }

        // Writes the slot directly, so no conflict check runs, no learn is needed and the dirty
        // flag stays as it was. The number is used as a subscript as it stands, so callers keep it
        // within 0 to 127.
        void placeNote (const char* id, int note) { map().noteToParam[(size_t) note] = index (id); }
        void placeCc (const char* id, int cc) { map().ccToParam[(size_t) cc] = index (id); }
    };
}

//==================================================================================================
TEST_F (MidiMapLearn, ParameterListIsTheLayoutWithoutInfoDump)
{
    // The expected order comes from the parameter table itself with one row left out, so the test
    // checks positions as well as membership. Positions matter because the mapping slots store
    // them. The ids are C strings, hence strcmp: comparing with == would compare addresses.
    std::vector<const char*> expected;

    for (const auto& row : parameterTable)
        if (std::strcmp (row.id, "ct_n75_infodump_b") != 0)
            expected.push_back (row.id);

    ASSERT_EQ (map().getNumParameters(), 58);

    for (int i = 0; i < 58; ++i)
    {
        EXPECT_EQ (map().getParameterId (i), expected[(size_t) i]);
        EXPECT_EQ (map().indexOfParameterId (expected[(size_t) i]), i);
    }

    // Lookup is by exact id: the left-out row, an id in another case and an empty id all give -1,
    // which is also the value of a free slot.
    EXPECT_EQ (map().getParameterName (map().indexOfParameterId ("ct_n75_pitch_s")), "Pitch Slider");
    EXPECT_EQ (map().indexOfParameterId ("ct_n75_infodump_b"), -1);
    EXPECT_EQ (map().indexOfParameterId ("CT_N75_HOLD_B"), -1);
    EXPECT_EQ (map().indexOfParameterId (""), -1);

    // The nearest invalid index on each side of 0 to 57. Queries answer these with empty text or
    // false, so a caller may pass on a failed lookup of -1.
    for (int outside : { -1, 58 })
    {
        EXPECT_EQ (map().getParameterName (outside), "");
        EXPECT_EQ (map().getParameterId (outside), "");
        EXPECT_FALSE (map().isNoteMappable (outside));
        EXPECT_FALSE (map().isPitchParameter (outside));
    }

    // Six switches and one slider. The slider takes notes because pitch is played over a range of
    // keys, while the other sliders accept controllers alone.
    const std::vector<juce::String> noteMappable { "ct_n75_hold_b", "ct_n75_mute_b", "ct_n75_delaybypass_b",
                                                   "ct_n75_sidechain_b", "ct_n75_triggerfire_b", "ct_n75_pitch_s",
                                                   "ct_n75_reverse_b" };

    for (int i = 0; i < 58; ++i)
    {
        const auto id = map().getParameterId (i);
        EXPECT_EQ (map().isNoteMappable (i), std::find (noteMappable.begin(), noteMappable.end(), id) != noteMappable.end())
            << id;
        EXPECT_EQ (map().isPitchParameter (i), id == "ct_n75_pitch_s") << id;
    }
}

TEST (MidiMapHelpers, MappableControllersAndNoteNames)
{
    // A footswitch of -1 means none is reserved. Controller 1 is refused, and so is 120 upwards,
    // which MIDI sets aside for channel mode messages. Controller 64 is refused while it is the
    // footswitch, yet 65 beside it stays mappable.
    const struct { int cc, footswitch; bool mappable; } ccCases[] {
        { 0, -1, true }, { 1, -1, false }, { 2, -1, true }, { 119, -1, true }, { 120, -1, false },
        { 127, -1, false }, { 128, -1, false }, { -1, -1, false }, { 64, 64, false }, { 64, 65, true },
    };

    for (const auto& c : ccCases)
        EXPECT_EQ (isMappableCc (c.cc, c.footswitch), c.mappable) << c.cc << " / " << c.footswitch;

    // The octave is note / 12 - 1, so 60 gives 5 - 1 = 4, or C4. Numbers outside 0 to 127 are
    // clamped first: -5 is named as note 0 and 200 as note 127.
    const struct { int note; const char* name; } noteCases[] {
        { 0, "C-1" }, { 1, "C#-1" }, { 11, "B-1" }, { 12, "C0" }, { 48, "C3" }, { 60, "C4" },
        { 61, "C#4" }, { 70, "A#4" }, { 127, "G9" }, { -5, "C-1" }, { 200, "G9" },
    };

    for (const auto& c : noteCases)
        EXPECT_EQ (midiNoteName (c.note), c.name) << c.note;
}

//==================================================================================================
TEST_F (MidiMapLearn, NoteLearnRefusesConflictsWithTheirText)
{
    // A pitch mapping occupies its note and twelve semitones each side, so one on 60 blocks 48 to
    // 72 and leaves 47 and 73 free. Learning pitch checks that whole span against existing notes:
    // on 60 it meets hold at 50, but on 63 the span starts at 51 and misses it. The span is cut at
    // the ends of the keyboard: on 5 it runs from 0 to 17, reported as C-1 to F0, and on 120 from
    // 108 to 127.
    const struct Case
    {
        const char* existingId;
        int existingNote;
        const char* learnId;
        int note;
        const char* refusal;   // nullptr: accepted
    } cases[] {
        { "ct_n75_pitch_s", 60, "ct_n75_hold_b", 48, "Note C3 already in use by Pitch Slider. Please pick a different note." },
        { "ct_n75_pitch_s", 60, "ct_n75_hold_b", 60, "Note C4 already in use by Pitch Slider. Please pick a different note." },
        { "ct_n75_pitch_s", 60, "ct_n75_hold_b", 72, "Note C5 already in use by Pitch Slider. Please pick a different note." },
        { "ct_n75_pitch_s", 60, "ct_n75_hold_b", 47, nullptr },
        { "ct_n75_pitch_s", 60, "ct_n75_hold_b", 73, nullptr },
        { "ct_n75_hold_b", 50, "ct_n75_pitch_s", 60, "Range C3 to C5 already in use by Repeat Hold. Please pick a different note." },
        { "ct_n75_hold_b", 50, "ct_n75_pitch_s", 63, nullptr },
        { "ct_n75_hold_b", 17, "ct_n75_pitch_s", 5, "Range C-1 to F0 already in use by Repeat Hold. Please pick a different note." },
        { "ct_n75_hold_b", 18, "ct_n75_pitch_s", 5, nullptr },
        { "ct_n75_hold_b", 108, "ct_n75_pitch_s", 120, "Range C8 to G9 already in use by Repeat Hold. Please pick a different note." },
        { "ct_n75_hold_b", 107, "ct_n75_pitch_s", 120, nullptr },
        { "ct_n75_mute_b", 40, "ct_n75_hold_b", 40, "Note E2 already in use by Mute. Please pick a different note." },
        { "ct_n75_mute_b", 40, "ct_n75_triggerfire_b", 41, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.learnId) + " on " + juce::String (c.note));
        map().clearAll();
        // An accepted case leaves the flag set and clearAll does not touch it, so it is reset by
        // hand to keep the cases independent.
        map().dirty = false;
        placeNote (c.existingId, c.existingNote);

        instance->learnNote (c.learnId, c.note);

        // Whether the learn is accepted or refused, the mapping that was there first keeps its
        // slot.
        EXPECT_EQ (map().noteToParam[(size_t) c.existingNote].load(), index (c.existingId));

        if (c.refusal == nullptr)
        {
            EXPECT_EQ (map().noteToParam[(size_t) c.note].load(), index (c.learnId));
            EXPECT_EQ (map().learnTarget.load(), -1);
            EXPECT_TRUE (map().dirty.load());
            EXPECT_EQ (map().takeConflictMessage(), "");
        }
        else
        {
            // A refusal adds no mapping and leaves the learn armed, so another note can be tried
            // without arming again. The message is handed out once: taking it empties it, which
            // the second call confirms.
            EXPECT_EQ (map().getNoteMappings().size(), 1u);
            EXPECT_TRUE (map().isLearning (index (c.learnId)));
            EXPECT_FALSE (map().dirty.load());
            EXPECT_EQ (map().takeConflictMessage(), c.refusal);
            EXPECT_EQ (map().takeConflictMessage(), "");
        }

        EXPECT_TRUE (instance->sent.empty());   // a note taken by the learn is never dispatched
        // Ends the learn that a refused case leaves armed, so it cannot carry over into the next
        // case.
        map().cancelLearn();
    }
}

TEST_F (MidiMapLearn, LearnMovesAnExistingMappingOfTheParameter)
{
    placeNote ("ct_n75_hold_b", 30);
    placeCc ("ct_n75_hold_b", 20);

    instance->learnNote ("ct_n75_hold_b", 35);
    instance->learnCc ("ct_n75_hold_b", 21);

    // A parameter has at most one note and one controller after a learn: the new slot replaces the
    // old one of the same kind. The two kinds are independent, so learning controller 21 leaves
    // note 35 in place.
    EXPECT_EQ (instance->noteIds(), (std::map<int, juce::String> { { 35, "ct_n75_hold_b" } }));
    EXPECT_EQ (instance->ccIds(), (std::map<int, juce::String> { { 21, "ct_n75_hold_b" } }));
}

TEST_F (MidiMapLearn, NoteOffsAndNotesOutOfRangeChangeNothing)
{
    placeNote ("ct_n75_mute_b", 40);
    map().armLearn (index ("ct_n75_hold_b"));

    // With a learn armed, a note-off and numbers just outside 0 to 127 must not be taken as the
    // learned note. After the cancel, the same kinds of message must not reach the mapped
    // parameter either.
    map().handleNote (45, false, 0);
    map().handleNote (128, true, 0);
    map().handleNote (-1, true, 0);
    map().cancelLearn();
    map().handleNote (40, false, 0);
    // If the number were masked to seven bits, 168 would land on slot 40 and drive mute, so this
    // shows that out-of-range notes are dropped rather than wrapped.
    map().handleNote (168, true, 0);   // 40 + 128

    EXPECT_EQ (instance->noteIds(), (std::map<int, juce::String> { { 40, "ct_n75_mute_b" } }));
    EXPECT_FALSE (map().dirty.load());
    EXPECT_TRUE (instance->sent.empty());
}

TEST_F (MidiMapLearn, ArmedKnobLetsNotesThroughAndTakesTheNextControllerAtOnce)
{
    placeNote ("ct_n75_hold_b", 40);
    map().armLearn (index ("ct_n75_inmixin_s"));

    // The armed parameter cannot take notes, so the note goes on to its existing mapping and the
    // learn keeps waiting.
    map().handleNote (40, true, 3);
    ASSERT_EQ (instance->sent.size(), 1u);
    EXPECT_EQ (instance->sent[0].index, index ("ct_n75_hold_b"));
    EXPECT_TRUE (map().isLearning (index ("ct_n75_inmixin_s")));

    // Unlike a learned note, the controller message that completes the learn is also applied: its
    // value 127 arrives as 1.0 through the mapping just made.
    map().handleController (7, 127, 5);
    EXPECT_EQ (instance->ccIds(), (std::map<int, juce::String> { { 7, "ct_n75_inmixin_s" } }));
    EXPECT_EQ (map().learnTarget.load(), -1);
    EXPECT_TRUE (map().dirty.load());
    ASSERT_EQ (instance->sent.size(), 2u);
    EXPECT_EQ (instance->sent[1].index, index ("ct_n75_inmixin_s"));
    EXPECT_FLOAT_EQ (instance->sent[1].value, 1.0f);

    // A switch armed for a note also learns from a controller.
    instance->learnCc ("ct_n75_mute_b", 9, 0);
    EXPECT_EQ (map().getCcForParameter (index ("ct_n75_mute_b")), 9);
}

TEST_F (MidiMapLearn, ReservedControllersNeverLearnNorDispatchButKeepTheirValue)
{
    instance->footswitch = 64;
    placeCc ("ct_n75_inmixin_s", 0);   // a mapping on CC 0 shows dispatch still works

    // Controllers 1, 120 and 127 are refused by fixed rule, 64 because it was made the footswitch
    // above.
    for (int cc : { 1, 64, 120, 127 })
    {
        SCOPED_TRACE (cc);
        map().ccToParam[(size_t) cc] = index ("ct_n75_outmixa_s");   // even a stray slot is not driven
        map().armLearn (index ("ct_n75_tune_s"));
        map().handleController (cc, 77, 0);

        EXPECT_TRUE (map().isLearning (index ("ct_n75_tune_s")));
        // The value is recorded before or despite the refusal, so code reading `lastCcValue` still
        // sees reserved controllers move.
        EXPECT_EQ (map().lastCcValue[(size_t) cc], 77);
        EXPECT_TRUE (instance->sent.empty());
        map().ccToParam[(size_t) cc] = -1;
    }

    EXPECT_FALSE (map().dirty.load());
    map().cancelLearn();
    // Confirms that the silence above came from the reserved numbers and not from dispatch being
    // dead: the ordinary mapping on controller 0 yields exactly one send.
    map().handleController (0, 127, 0);
    EXPECT_EQ (instance->sent.size(), 1u);
}

TEST_F (MidiMapLearn, TriggerOnAControllerFiresOnPressEdges)
{
    const int values[] { 0, 64, 100, 127, 127, 30, 70, 63, 64 };
    // A press counts when the value rises from below 64 to 64 or more, and also whenever 127
    // arrives, even after a high value. The repeated 127 therefore fires again, as for a button
    // that sends no release, while 64 to 100 is treated as the same press.
    const int fires = 5;   // 0->64, 127, 127, 30->70, 63->64; not 64->100

    for (bool withHook : { true, false })
    {
        SCOPED_TRACE (withHook);
        MapInstance i (withHook);
        i.map.ccToParam[12] = i.index ("ct_n75_triggerfire_b");

        for (int v : values)
            i.map.handleController (12, v, 9);

        if (withHook)
        {
            ASSERT_EQ ((int) i.events.size(), fires);
            EXPECT_EQ (i.events[0].id, "ct_n75_triggerfire_b");
            EXPECT_EQ (i.events[0].value, 0);
            EXPECT_EQ (i.events[0].samplePos, 9);
            EXPECT_TRUE (i.sent.empty());
        }
        else
        {
            // Without the hook the trigger follows the controller level like any parameter.
            ASSERT_EQ (i.sent.size(), std::size (values));
            EXPECT_FLOAT_EQ (i.sent[1].value, 64.0f / 127.0f);
        }
    }
}

TEST_F (MidiMapLearn, PitchAnswersTwelveSemitonesEachSide)
{
    // Values are (note - 60 + 12) / 24 for a mapping on 60, so 66 gives 18 / 24 = 0.75. The hook
    // receives the signed semitone offset instead, here 6.
    const struct { int note; float value; } cases[] { { 48, 0.0f }, { 60, 0.5f }, { 72, 1.0f }, { 66, 0.75f } };

    // The second argument decides whether the hook accepts the event. When it declines, the
    // parameter must still be set as if there were no hook, so `declining` has to match `plain`.
    MapInstance plain, hooked (true, true), declining (true, false);

    for (auto* i : { &plain, &hooked, &declining })
    {
        i->map.noteToParam[60] = i->index ("ct_n75_pitch_s");

        // The note number doubles as the sample position, so each event can be checked for
        // carrying its own position through unchanged.
        for (const auto& c : cases)
            i->map.handleNote (c.note, true, c.note);

        // One semitone beyond either end. The counts below stay at four if both are ignored.
        i->map.handleNote (73, true, 0);
        i->map.handleNote (47, true, 0);
    }

    ASSERT_EQ (plain.sent.size(), std::size (cases));
    ASSERT_EQ (hooked.events.size(), std::size (cases));
    ASSERT_EQ (declining.sent.size(), std::size (cases));
    EXPECT_TRUE (hooked.sent.empty());

    for (size_t k = 0; k < std::size (cases); ++k)
    {
        EXPECT_EQ (plain.sent[k].index, plain.index ("ct_n75_pitch_s"));
        EXPECT_FLOAT_EQ (plain.sent[k].value, cases[k].value);
        EXPECT_FLOAT_EQ (declining.sent[k].value, cases[k].value);
        EXPECT_EQ (hooked.events[k].id, "ct_n75_pitch_s");
        EXPECT_EQ (hooked.events[k].value, cases[k].note - 60);
        EXPECT_EQ (hooked.events[k].samplePos, cases[k].note);
    }
}

TEST_F (MidiMapLearn, NoteSwitchesToggleAndTriggerPressesWithoutTheHook)
{
    placeNote ("ct_n75_hold_b", 40);
    placeNote ("ct_n75_triggerfire_b", 41);

    map().handleNote (40, true, 0);                       // hold is off: switch it on
    // The toggle looks at the parameter's current value, so hold is put on by hand here to make
    // the next note send 0 rather than 1.
    map().parameters[(size_t) index ("ct_n75_hold_b")]->setValueNotifyingHost (1.0f);
    map().handleNote (40, true, 0);                       // now on: switch it off
    map().handleNote (41, true, 0);                       // one trigger press
    map().handleNote (42, true, 0);                       // nothing there

    // Four sends from four notes: one for each hold toggle, two for the trigger, which is pressed
    // with 1 and released with 0 at once, and none for the unmapped note 42.
    const int hold = index ("ct_n75_hold_b"), trigger = index ("ct_n75_triggerfire_b");
    ASSERT_EQ (instance->sent.size(), 4u);
    EXPECT_EQ (instance->sent[0].index, hold);
    EXPECT_FLOAT_EQ (instance->sent[0].value, 1.0f);
    EXPECT_EQ (instance->sent[1].index, hold);
    EXPECT_FLOAT_EQ (instance->sent[1].value, 0.0f);
    EXPECT_EQ (instance->sent[2].index, trigger);
    EXPECT_FLOAT_EQ (instance->sent[2].value, 1.0f);
    EXPECT_EQ (instance->sent[3].index, trigger);
    EXPECT_FLOAT_EQ (instance->sent[3].value, 0.0f);

    MapInstance hooked (true, true);
    hooked.map.noteToParam[40] = hooked.index ("ct_n75_hold_b");
    hooked.map.noteToParam[41] = hooked.index ("ct_n75_triggerfire_b");
    // With an accepting hook, each note becomes a single event. Hold is passed as value 0, leaving
    // the toggling to the receiver, and nothing goes through the setter.
    hooked.map.handleNote (40, true, 7);
    hooked.map.handleNote (41, true, 8);

    ASSERT_EQ (hooked.events.size(), 2u);
    EXPECT_EQ (hooked.events[0].id, "ct_n75_hold_b");
    EXPECT_EQ (hooked.events[0].value, 0);
    EXPECT_EQ (hooked.events[1].id, "ct_n75_triggerfire_b");
    EXPECT_EQ (hooked.events[1].samplePos, 8);
    EXPECT_TRUE (hooked.sent.empty());
}

TEST_F (MidiMapLearn, WithoutTheSetterTheParameterIsSetDirectly)
{
    // The setter is optional: when it is empty, dispatch falls back to writing the parameter
    // object.
    map().setParameter = nullptr;
    placeCc ("ct_n75_outmixa_s", 7);
    map().handleController (7, 0, 0);

    EXPECT_FLOAT_EQ (map().parameters[(size_t) index ("ct_n75_outmixa_s")]->getValue(), 0.0f);
}

//==================================================================================================
TEST_F (MidiMapLearn, UnmapClearAndQueries)
{
    placeCc ("ct_n75_tune_s", 30);
    placeCc ("ct_n75_mute_b", 5);
    placeNote ("ct_n75_mute_b", 70);
    placeNote ("ct_n75_reverse_b", 20);

    // Pairs are (slot number, parameter index) in ascending slot order, not in the order of
    // placing: 30 was placed before 5.
    EXPECT_EQ (map().getCcMappings(), (std::vector<std::pair<int, int>> { { 5, index ("ct_n75_mute_b") },
                                                                          { 30, index ("ct_n75_tune_s") } }));
    EXPECT_EQ (map().getNoteMappings(), (std::vector<std::pair<int, int>> { { 20, index ("ct_n75_reverse_b") },
                                                                            { 70, index ("ct_n75_mute_b") } }));
    EXPECT_EQ (map().getCcForParameter (index ("ct_n75_mute_b")), 5);
    EXPECT_EQ (map().getNoteForParameter (index ("ct_n75_mute_b")), 70);
    EXPECT_EQ (map().getCcForParameter (index ("ct_n75_hold_b")), -1);
    // Free slots hold -1, so a plain search for -1 would report the first free slot as a match.
    // The queries must rule out a negative index first.
    EXPECT_EQ (map().getCcForParameter (-1), -1);
    EXPECT_EQ (map().getNoteForParameter (-1), -1);

    // Removing nothing is not a change, so the flag stays clear. The -1 call must not take free
    // slots for mappings.
    map().unmapParameter (index ("ct_n75_hold_b"));   // mapped nowhere
    map().unmapParameter (-1);
    EXPECT_FALSE (map().dirty.load());

    // Unmapping removes both the controller and the note of the parameter, while the mappings of
    // others stay.
    map().unmapParameter (index ("ct_n75_mute_b"));
    EXPECT_TRUE (map().dirty.load());
    EXPECT_EQ (instance->ccIds(), (std::map<int, juce::String> { { 30, "ct_n75_tune_s" } }));
    EXPECT_EQ (instance->noteIds(), (std::map<int, juce::String> { { 20, "ct_n75_reverse_b" } }));

    map().dirty = false;
    // clearAll empties both tables silently; clearAllAndMarkDirty sets the flag even though the
    // tables are already empty here. Callers choose by whether the clearing should count as a
    // change.
    map().clearAll();
    EXPECT_TRUE (map().getCcMappings().empty());
    EXPECT_TRUE (map().getNoteMappings().empty());
    EXPECT_FALSE (map().dirty.load());

    map().clearAllAndMarkDirty();
    EXPECT_TRUE (map().dirty.load());

    // A negative target is stored as -1, the idle value, and isLearning must not match it, or an
    // idle map would seem to be learning parameter -1.
    map().armLearn (-7);
    EXPECT_EQ (map().learnTarget.load(), -1);
    EXPECT_FALSE (map().isLearning (-1));
    map().armLearn (3);
    EXPECT_TRUE (map().isLearning (3));
    map().cancelLearn();
    EXPECT_FALSE (map().isLearning (3));
}

// One mapping of a parameter goes; its other mapping stays. A slot that a learn has given to
// another parameter meanwhile is not touched.
TEST_F (MidiMapLearn, RemovingOneMappingKeepsTheParametersOtherMapping)
{
    placeCc ("ct_n75_mute_b", 5);
    placeNote ("ct_n75_mute_b", 70);
    placeCc ("ct_n75_tune_s", 30);
    const int mute = index ("ct_n75_mute_b");

    // The caller names both the slot and the parameter it expects there. A mismatch, a free slot
    // or a number out of range returns false and leaves the flag clear.
    EXPECT_FALSE (map().removeCcMapping (30, mute));      // held by another parameter
    EXPECT_FALSE (map().removeNoteMapping (71, mute));    // free
    EXPECT_FALSE (map().removeCcMapping (128, mute));
    EXPECT_FALSE (map().removeNoteMapping (-1, mute));
    EXPECT_FALSE (map().dirty.load());

    EXPECT_TRUE (map().removeCcMapping (5, mute));
    EXPECT_TRUE (map().dirty.load());
    EXPECT_EQ (instance->ccIds(), (std::map<int, juce::String> { { 30, "ct_n75_tune_s" } }));
    EXPECT_EQ (instance->noteIds(), (std::map<int, juce::String> { { 70, "ct_n75_mute_b" } }));

    EXPECT_TRUE (map().removeNoteMapping (70, mute));
    EXPECT_TRUE (instance->noteIds().empty());
    EXPECT_EQ (instance->ccIds(), (std::map<int, juce::String> { { 30, "ct_n75_tune_s" } }));
}

TEST_F (MidiMapLearn, TargetsBeyondTheListAndStraySlotsAreIgnored)
{
    // 58 is the first index past the list. Arming it must not let either kind of message write a
    // slot that points at no parameter.
    map().armLearn (58);
    map().handleController (7, 100, 0);
    map().handleNote (40, true, 0);
    EXPECT_TRUE (map().getCcMappings().empty());
    EXPECT_TRUE (map().getNoteMappings().empty());

    map().cancelLearn();
    // Slots written directly can hold an index far beyond the list. Dispatch has to check it
    // against the parameter count before using it as a subscript.
    map().ccToParam[8] = 500;
    map().noteToParam[41] = 500;
    map().handleController (8, 100, 0);
    map().handleNote (41, true, 0);
    EXPECT_TRUE (instance->sent.empty());
}
