/*
 * Holds hand-written tables of the parameter ids, ranges, choices and texts a host should see, and
 * checks the parameter table, the built JUCE layout and the text conversions against them. Plain
 * tests read the table directly. The fixture builds a value-tree state whose text functions read
 * three mode mirrors, so a test can flip a mirror and see other texts without moving a parameter.
 * Most text tests go from text to a normalised position and back to text, and leave the stored
 * parameter values alone. Row order matters throughout, because the tables are compared index by
 * index.
 */
#include "processor/ParameterLayout.h"

#include "support/BareProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace
{
    // The infinity sign in the decibel texts is written as UTF-8 bytes. juce::String's plain char
    // constructor expects ASCII, so such literals have to go through fromUTF8 to compare equal to
    // what a parameter shows.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // The layout as hosts must see it, written out independently of the code under test.
    // Kinds: f float, x LFO Depth's custom range, c choice, s switch.
    struct Row
    {
        // Ids double as the keys into expectedChoices() and expectedOnTexts(). A choice or switch
        // row added here without an entry there makes the at() lookup throw and fails the test.
        const char* id;
        const char* name;
        char kind;
        // These are in the parameter's own units, not normalised. For a choice, minValue and
        // maxValue are the first and last index. Interval and skew are compared for kind f only;
        // in the other kinds they are fillers.
        float minValue, maxValue, interval, skew, defaultValue;
        // The text at the default value while all mode mirrors are 0, which is why Delay A reads
        // 128 ms and not a note length. Every switch defaults to 0, so for kind s this is also the
        // off text.
        juce::String defaultText;
    };

    // Row i is compared with parameterTable[i] and with the processor's parameter i, so a new
    // parameter must be inserted here at the same position as in the table. Appending it elsewhere
    // shifts every later comparison.
    const std::vector<Row>& expectedRows()
    {
        // Built once on first use and kept until the program ends, so callers may hold references
        // to the rows.
        static const std::vector<Row> rows {
            { "ct_n75_delaya_s", "Delay A", 'f', 1, 67, 1, 1, 60, "128 ms" },
            { "ct_n75_delayb_s", "Delay B", 'f', 1, 67, 1, 1, 67, "256 ms" },
            { "ct_n75_delaysync_b", "Delay Sync", 's', 0, 1, 1, 1, 0, "STEP" },
            { "ct_n75_adjust_s", "Adjust", 'f', -50, 50, 0.1f, 1, 0, "1.00X" },
            { "ct_n75_multiply_s", "Delay Multiply", 'c', 0, 3, 1, 1, 0, "1X" },
            { "ct_n75_ram_s", "RAM", 'c', 0, 1, 1, 1, 0, "256 ms" },
            { "ct_n75_algo_s", "Algorithm", 'c', 0, 5, 1, 1, 0, "Classic" },
            { "ct_n75_inmixin_s", "Input Mix In", 'f', 0, 1, 0.001f, 1, 0.75f, "-14.7 dB" },
            { "ct_n75_inmixaux_s", "Input Mix Aux", 'f', 0, 1, 0.001f, 1, 0, utf8 ("-\xe2\x88\x9e dB") },
            { "ct_n75_recirca_s", "Recirculate A", 'f', 0, 1, 0.001f, 1, 0, "0 %" },
            { "ct_n75_recircb_s", "Recirculate B", 'f', 0, 1, 0.001f, 1, 0, "0 %" },
            { "ct_n75_inmixmaster_s", "Input Mix Master", 'f', 0, 1, 0.001f, 1, 0.75f, "8.9 dB" },
            { "ct_n75_outmixin_s", "Output Mix In", 'f', 0, 1, 0.001f, 1, 0.593f, "0.0 dB" },
            { "ct_n75_outmixaux_s", "Output Mix Aux", 'f', 0, 1, 0.001f, 1, 0.593f, "0.0 dB" },
            { "ct_n75_outmixa_s", "Output Mix A", 'f', 0, 1, 0.001f, 1, 0.8f, "-5.3 dB" },
            { "ct_n75_outmixb_s", "Output Mix B", 'f', 0, 1, 0.001f, 1, 0.6f, "-11.4 dB" },
            { "ct_n75_outmixmaster_s", "Output Mix Master", 'f', 0, 1, 0.001f, 1, 1, "0.0 dB" },
            { "ct_n75_pana_s", "Pan A", 'f', -1, 1, 0.001f, 1, -1, "L100" },
            { "ct_n75_panb_s", "Pan B", 'f', -1, 1, 0.001f, 1, 1, "R100" },
            { "ct_n75_rolloffa_s", "Rolloff A", 'f', 800, 15000, 1, 0.4f, 15000, "15 kHz" },
            { "ct_n75_rolloffb_s", "Rolloff B", 'f', 800, 15000, 1, 0.4f, 15000, "15 kHz" },
            { "ct_n75_phasein_b", "Phase Invert In", 's', 0, 1, 1, 1, 0, "NORM" },
            { "ct_n75_phasea_b", "Phase Invert A", 's', 0, 1, 1, 1, 0, "NORM" },
            { "ct_n75_phaseb_b", "Phase Invert B", 's', 0, 1, 1, 1, 0, "NORM" },
            { "ct_n75_lfodepth_s", "LFO Depth", 'x', 0, 1, 0, 1, 0, "0 %" },
            { "ct_n75_lforate_s", "LFO Rate", 'f', 0.1f, 256, 0.01f, 0.25f, 1, "1.00 Hz" },
            { "ct_n75_lfoshape_s", "LFO Shape", 'c', 0, 3, 1, 1, 1, "Triangle" },
            { "ct_n75_lfosync_b", "LFO Sync", 's', 0, 1, 1, 1, 0, "FREE" },
            { "ct_n75_pitch_s", "Pitch Slider", 'f', -12, 12, 0.01f, 1, 0, "0.00 st" },
            { "ct_n75_tune_s", "Tune", 'f', -100, 100, 0.1f, 1, 0, "0.0 ct" },
            { "ct_n75_snapmode_b", "Snap Mode", 's', 0, 1, 1, 1, 0, "CONTINUOUS" },
            { "ct_n75_reverse_b", "Reverse", 's', 0, 1, 1, 1, 0, "FORWARD" },
            { "ct_n75_triggerfire_b", "Trigger", 's', 0, 1, 1, 1, 0, "" },
            { "ct_n75_triggermode_s", "Trigger Mode", 'c', 0, 1, 1, 1, 0, "Layer" },
            { "ct_n75_triggain_s", "Trigger Gain", 'f', -12, 12, 0.1f, 1, 0, "0.0 dB" },
            { "ct_n75_trigsend_b", "Trigger FX", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_hold_b", "Repeat Hold", 's', 0, 1, 1, 1, 0, "LIVE" },
            { "ct_n75_mute_b", "Mute", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_holdcut_b", "Hold Cut on Release", 's', 0, 1, 1, 1, 0, "PLAY OUT" },
            { "ct_n75_muteouta_b", "Mute Output A", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_muteoutb_b", "Mute Output B", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_delaybypass_b", "Delay Bypass", 's', 0, 1, 1, 1, 0, "ON" },
            { "ct_n75_sidechain_b", "Sidechain Enable", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_bypass_b", "Bypass", 's', 0, 1, 1, 1, 0, "ON" },
            { "ct_n75_infodump_b", "Dump Info", 's', 0, 1, 1, 1, 0, " " },
            { "ct_n75_trimstart_s", "Trim Start", 'f', 0, 1, 0, 1, 0, "0" },
            { "ct_n75_trimend_s", "Trim End", 'f', 0, 1, 0, 1, 1, "1" },
            { "ct_n75_glhold_b", "Grid Lock Hold", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_glmute_b", "Grid Lock Mute", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_gltrimstart_b", "Grid Lock Trim Start", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_gltrimend_b", "Grid Lock Trim End", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_gltrigger_b", "Grid Lock Trigger", 's', 0, 1, 1, 1, 0, "OFF" },
            { "ct_n75_gridsubdiv_s", "Grid Subdivision", 'c', 0, 18, 1, 1, 13, "1/16" },
            { "ct_n75_emulation_s", "Emulation", 'c', 0, 1, 1, 1, 0, "Hardware" },
            { "ct_n75_lowcuta_s", "Low Cut A", 'f', 20, 2000, 1, 0.3f, 20, "OFF" },
            { "ct_n75_lowcutb_s", "Low Cut B", 'f', 20, 2000, 1, 0.3f, 20, "OFF" },
            { "ct_n75_ingain_b", "Gain 20dB In", 's', 0, 1, 1, 1, 0, "0 dB" },
            { "ct_n75_auxgain_b", "Gain 20dB Aux", 's', 0, 1, 1, 1, 0, "0 dB" },
            { "ct_n75_outputs_s", "Outputs", 'c', 0, 1, 1, 1, 0, "Combined" },
        };

        return rows;
    }

    // The position in each list is the parameter's value, so order counts as much as wording. The
    // grid list has 19 entries, matching the range 0 to 18 in its row, and its default 13 picks
    // 1/16.
    const std::map<juce::String, juce::StringArray>& expectedChoices()
    {
        // The grid lengths run from longest to shortest, which puts dotted and triplet values
        // between the straight ones: 1/1 T (two thirds of a whole note) comes after 1/2 D (three
        // quarters) and before 1/2.
        static const std::map<juce::String, juce::StringArray> choices {
            { "ct_n75_multiply_s", { "1X", "2X", "4X", "8X" } },
            { "ct_n75_ram_s", { "256 ms", "2048 ms" } },
            { "ct_n75_algo_s", { "Classic", "Reverb", "Parallel", "Series", "Ping-Pong", "Criss-X" } },
            { "ct_n75_lfoshape_s", { "Ramp", "Triangle", "Square", "Sine" } },
            { "ct_n75_triggermode_s", { "Layer", "Solo" } },
            { "ct_n75_gridsubdiv_s", { "1/1 D", "1/1", "1/2 D", "1/1 T", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T",
                                       "1/8", "1/16 D", "1/8 T", "1/16", "1/32 D", "1/16 T", "1/32", "1/32 T", "1/64" } },
            { "ct_n75_emulation_s", { "Hardware", "Modern" } },
            { "ct_n75_outputs_s", { "Combined", "Separate" } },
        };

        return choices;
    }

    // The on texts; the off texts are the default texts above.
    const std::map<juce::String, juce::String>& expectedOnTexts()
    {
        // Dump Info shows the same single space on and off, so its text alone cannot tell the two
        // states apart.
        static const std::map<juce::String, juce::String> texts {
            { "ct_n75_delaysync_b", "SYNC" },   { "ct_n75_phasein_b", "INV" },     { "ct_n75_phasea_b", "INV" },
            { "ct_n75_phaseb_b", "INV" },       { "ct_n75_lfosync_b", "SYNC" },    { "ct_n75_snapmode_b", "SEMITONE" },
            { "ct_n75_reverse_b", "REVERSE" },  { "ct_n75_triggerfire_b", "TRIG" }, { "ct_n75_trigsend_b", "FX" },
            { "ct_n75_hold_b", "FROZEN" },      { "ct_n75_mute_b", "ON" },         { "ct_n75_holdcut_b", "CUT" },
            { "ct_n75_muteouta_b", "ON" },      { "ct_n75_muteoutb_b", "ON" },     { "ct_n75_delaybypass_b", "BYPASSED" },
            { "ct_n75_sidechain_b", "ON" },     { "ct_n75_bypass_b", "BYPASSED" }, { "ct_n75_infodump_b", " " },
            { "ct_n75_glhold_b", "ON" },        { "ct_n75_glmute_b", "ON" },       { "ct_n75_gltrimstart_b", "ON" },
            { "ct_n75_gltrimend_b", "ON" },     { "ct_n75_gltrigger_b", "ON" },    { "ct_n75_ingain_b", "+20 dB" },
            { "ct_n75_auxgain_b", "+20 dB" },
        };

        return texts;
    }

    using DummyProcessor = testsupport::BareProcessor;

    // The real layout inside a real value-tree state, with mode mirrors the test can flip.
    class ParameterLayoutTest : public ::testing::Test
    {
    protected:
        // Members are initialised in declaration order and destroyed in reverse. The mirrors must
        // stand above the state, because the layout receives their addresses and its text
        // functions read them for as long as the parameters exist.
        std::atomic<float> delaySync { 0.0f }, ram { 0.0f }, lfoSync { 0.0f };
        // Filled by createParameterLayout while the state below is being constructed, so it too
        // has to be declared before the state.
        juce::StringArray parameterIds;
        DummyProcessor processor;
        // The state registers the layout's parameters with the processor, so the processor must
        // already exist here and must outlive the state. There is no undo manager, hence the
        // nullptr.
        juce::AudioProcessorValueTreeState state { processor, nullptr, "N75",
                                                   createParameterLayout (defaultParameterValues(),
                                                                          { &delaySync, &ram, &lfoSync },
                                                                          parameterIds) };

        // Writes the mirrors directly and leaves the Delay Sync, RAM and LFO Sync parameters where
        // they are. The texts change at once because the text functions load the mirrors on each
        // call, not when the layout is built.
        void setModes (bool sync, bool bigRam, bool lfo)
        {
            delaySync = sync ? 1.0f : 0.0f;
            ram = bigRam ? 1.0f : 0.0f;
            lfoSync = lfo ? 1.0f : 0.0f;
        }

        // Throws on an unknown id, so that a mistyped id ends the test with its name in the
        // message instead of a null dereference.
        juce::RangedAudioParameter& parameter (const char* id)
        {
            auto* p = state.getParameter (id);

            if (p == nullptr)
                throw std::runtime_error (std::string ("no parameter ") + id);

            return *p;
        }

        // What typing text into the host's field does: the value in the parameter's own units
        // and the text the parameter then shows.
        std::pair<float, juce::String> type (const char* id, const juce::String& text)
        {
            // The parameter is never set, only asked to convert. Its stored value stays at the
            // default, so one case cannot influence the next.
            auto& p = parameter (id);
            const float normalised = p.getValueForText (text);
            // Both results come from the same normalised position, so the text is what would be
            // shown after range clamping and snapping, not an echo of the typed text.
            return { p.convertFrom0to1 (normalised), p.getText (normalised, 0) };
        }
    };

    // Recomputes the position from the row instead of asking the range under test. LFO Rate, for
    // example, has default 1 in 0.1 to 256 with skew 0.25: (0.9 / 255.9) to the power 0.25 is
    // about 0.244.
    float expectedNormalisedDefault (const Row& row)
    {
        // The inverse of the depth curve, value = (81^position - 1) / 80. It maps 0 to 0 and 1 to
        // 1, and 0.1 to log 9 / log 81 = 0.5.
        if (row.kind == 'x')
            return std::log (1.0f + 80.0f * row.defaultValue) / std::log (81.0f);

        return std::pow ((row.defaultValue - row.minValue) / (row.maxValue - row.minValue), row.skew);
    }
}

// Checks the table itself, before any JUCE parameter is built from it, so a failure here points at
// the table and not at the layout code.
TEST (ParameterTable, HoldsTheFiftyNineParametersInLayoutOrder)
{
    const auto& rows = expectedRows();
    // The loop below indexes both tables with one counter, so a size mismatch has to stop the test
    // here.
    ASSERT_EQ (rows.size(), (size_t) numParameters);
    ASSERT_EQ (parameterTable.size(), rows.size());

    const std::map<char, ParameterKind> kinds { { 'f', ParameterKind::floatRange }, { 'x', ParameterKind::customRange },
                                                { 'c', ParameterKind::choice }, { 's', ParameterKind::onOff } };
    // Collects the ids to prove them unique. A repeated id would make lookups by id ambiguous, and
    // comparing row by row would not reveal it if both tables repeated it.
    std::set<juce::String> distinct;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& want = rows[i];
        const auto& row = parameterTable[i];
        SCOPED_TRACE (want.id);

        EXPECT_STREQ (row.id, want.id);
        EXPECT_STREQ (row.name, want.name);
        EXPECT_EQ (row.kind, kinds.at (want.kind));
        EXPECT_EQ (row.minValue, want.minValue);
        EXPECT_EQ (row.maxValue, want.maxValue);
        EXPECT_EQ (row.defaultValue, want.defaultValue);
        // The lookup must return the row's own position, since callers use it to index arrays such
        // as the one from defaultParameterValues().
        EXPECT_EQ (indexOfParameterId (want.id), (int) i);
        EXPECT_EQ (defaultParameterValues()[i], want.defaultValue);

        // Interval and skew are not compared for LFO Depth, whose curve and snapping have their
        // own test, nor for choices and switches.
        if (want.kind == 'f')
        {
            EXPECT_EQ (row.interval, want.interval);
            EXPECT_EQ (row.skew, want.skew);
        }

        if (want.kind == 'c')
        {
            // The choices are held by pointer, so this must be an ASSERT: continuing after a null
            // would dereference it on the next line.
            ASSERT_NE (row.choices, nullptr);
            EXPECT_EQ (*row.choices, expectedChoices().at (want.id));
        }

        distinct.insert (row.id);
    }

    EXPECT_EQ (distinct.size(), rows.size());
    // An unknown id gives -1, so a caller must test the result before using it as an index.
    EXPECT_EQ (indexOfParameterId ("ct_n75_nothing_s"), -1);
    // Spot checks of the first, a middle and the last constant. The juce::String wrapper makes
    // these compare characters; two plain char pointers would be compared by address.
    EXPECT_EQ (juce::String (ParamIds::delayA), "ct_n75_delaya_s");
    EXPECT_EQ (juce::String (ParamIds::lfoDepth), "ct_n75_lfodepth_s");
    EXPECT_EQ (juce::String (ParamIds::outputs), "ct_n75_outputs_s");
    EXPECT_EQ (memorySizeLabels, juce::StringArray ({ "12", "6", "3", "1.5" }));
}

// Checks the same expectations one level up, on the parameter objects the processor exposes to a
// host. All mode mirrors are still 0 here, as defaultText requires.
TEST_F (ParameterLayoutTest, JuceSeesExactlyTheTable)
{
    const auto& rows = expectedRows();
    const auto& hosted = processor.getParameters();
    // Both counts are asserted before the loop because it indexes the two lists by the same i.
    ASSERT_EQ (hosted.size(), numParameters);
    ASSERT_EQ (parameterIds.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& want = rows[(size_t) i];
        SCOPED_TRACE (want.id);

        // The processor hands out base-class pointers. The id and the range are only reachable
        // through RangedAudioParameter, so the cast is asserted before anything else is read.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (hosted[i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (parameterIds[i], want.id);
        EXPECT_EQ (p->getParameterID(), want.id);
        EXPECT_EQ (p->getVersionHint(), 1);
        // 100 is the maximum length and exceeds the longest name, so a mismatch means a wrong name
        // and not a shortened one.
        EXPECT_EQ (p->getName (100), want.name);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());

        const auto& range = p->getNormalisableRange();
        // Start and end are checked for every kind: a choice with n entries spans 0 to n - 1 and a
        // switch spans 0 to 1.
        EXPECT_EQ (range.start, want.minValue);
        EXPECT_EQ (range.end, want.maxValue);

        switch (want.kind)
        {
            case 'f':
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                EXPECT_EQ (range.interval, want.interval);
                EXPECT_EQ (range.skew, want.skew);
                // With a symmetric skew the curve would bend around the middle of the range, and
                // expectedNormalisedDefault() would no longer describe it.
                EXPECT_FALSE (range.symmetricSkew);
                // JUCE 7.0.5 reports every float parameter as continuous; the interval only snaps.
                EXPECT_EQ (p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
                break;

            case 'x':
                EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
                EXPECT_EQ (p->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
                break;

            case 'c':
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
                ASSERT_NE (choice, nullptr);
                EXPECT_EQ (choice->choices, expectedChoices().at (want.id));
                // One step per entry lets a host that moves in steps land exactly on each choice.
                EXPECT_EQ (p->getNumSteps(), choice->choices.size());
                break;
            }

            case 's':
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
                EXPECT_EQ (p->getNumSteps(), 2);
                // Positions 1 and 0 are passed explicitly, so both words are checked without
                // switching the parameter.
                EXPECT_EQ (p->getText (1.0f, 0), expectedOnTexts().at (want.id));
                EXPECT_EQ (p->getText (0.0f, 0), want.defaultText);
                break;

            // An unknown kind letter in a row fails instead of passing with its kind-specific
            // checks skipped.
            default:
                FAIL();
        }

        // A tolerance is needed because the expected position is recomputed with pow or log and
        // may differ in the last bits. The next check can be exact, as both sides come from the
        // parameter.
        EXPECT_NEAR (p->getDefaultValue(), expectedNormalisedDefault (want), 1e-6f);
        EXPECT_EQ (p->getValue(), p->getDefaultValue());
        EXPECT_EQ (p->getText (p->getDefaultValue(), 0), want.defaultText);
        // Asks for the stored value's text, while the line before converts the default position.
        // Both must give the same words on a fresh parameter.
        EXPECT_EQ (p->getCurrentValueAsText(), want.defaultText);
    }
}

// Defaults are taken from the values handed in, not from the table. One value of each kind is
// changed, covering a float, a switch, a choice and the custom range.
TEST (ParameterLayout, MirrorValuesBecomeTheDefaults)
{
    auto values = defaultParameterValues();
    values[(size_t) indexOfParameterId (ParamIds::delayA)] = 10.0f;
    values[(size_t) indexOfParameterId (ParamIds::mute)] = 1.0f;
    // Truncation gives index 2, Parallel; rounding would give 3, Series.
    values[(size_t) indexOfParameterId (ParamIds::algo)] = 2.7f;     // choice mirrors truncate
    values[(size_t) indexOfParameterId (ParamIds::lfoDepth)] = 0.1f;

    // Starts with a foreign entry to show that the builder adds to the list and does not clear it,
    // so a caller who reuses a list keeps the old ids in front.
    juce::StringArray ids { "left over" };
    DummyProcessor other;
    juce::AudioProcessorValueTreeState otherState { other, nullptr, "N75", createParameterLayout (values, {}, ids) };

    EXPECT_EQ (ids.size(), numParameters + 1);   // appended, in table order
    // The left-over entry holds index 0, so table row i is found at i + 1 and the last row at
    // numParameters.
    EXPECT_EQ (ids[1], ParamIds::delayA);
    EXPECT_EQ (ids[numParameters], ParamIds::outputs);

    // Delay A runs from 1 to 67, so 10 lies at (10 - 1) / (67 - 1) = 9 / 66.
    EXPECT_FLOAT_EQ (otherState.getParameter (ParamIds::delayA)->getDefaultValue(), 9.0f / 66.0f);
    EXPECT_EQ (otherState.getParameter (ParamIds::mute)->getDefaultValue(), 1.0f);
    EXPECT_EQ (otherState.getParameter (ParamIds::algo)->getCurrentValueAsText(), "Parallel");
    // On the depth curve 0.1 is the midpoint: log (1 + 80 * 0.1) / log 81 = log 9 / log 81 = 0.5.
    EXPECT_NEAR (otherState.getParameter (ParamIds::lfoDepth)->getDefaultValue(), 0.5f, 1e-6f);
}

// Checks the depth curve in both directions, then its snapping and its text. The curve spends half
// of the travel on the lowest tenth of the range.
TEST_F (ParameterLayoutTest, LfoDepthLaw)
{
    auto& depth = parameter (ParamIds::lfoDepth);

    struct Case { float normalised, value; };
    // At position 0.5 the value is (81^0.5 - 1) / 80 = (9 - 1) / 80 = 0.1. The last two cases lie
    // outside 0 to 1 and must be clamped, not extrapolated along the exponential.
    const Case cases[] = { { 0.0f, 0.0f }, { 0.5f, 0.1f }, { 1.0f, 1.0f }, { -1.0f, 0.0f }, { 2.0f, 1.0f } };

    for (const auto& c : cases)
        EXPECT_NEAR (depth.convertFrom0to1 (c.normalised), c.value, 1e-6f) << c.normalised;

    EXPECT_NEAR (depth.convertTo0to1 (0.1f), 0.5f, 1e-6f);
    EXPECT_EQ (depth.convertTo0to1 (0.0f), 0.0f);
    EXPECT_NEAR (depth.convertTo0to1 (1.0f), 1.0f, 1e-6f);
    // Snapping rounds to four decimals, which is a hundredth of a percent in the shown text, and
    // also clamps: 3 becomes 1.
    EXPECT_FLOAT_EQ (depth.getNormalisableRange().snapToLegalValue (0.123456f), 0.1235f);
    EXPECT_FLOAT_EQ (depth.getNormalisableRange().snapToLegalValue (3.0f), 1.0f);
    // The argument is a position, not a value: 0.5 is first converted to 0.1 and then shown as a
    // percentage.
    EXPECT_EQ (depth.getText (0.5f, 0), "10 %");
}

// Each case follows one typed text through parsing, clamping and snapping, then checks the value
// and the text shown for it. The groups differ in what unreadable input gives: the default for
// Pitch, but index 0 for a choice.
TEST_F (ParameterLayoutTest, TypedTextsBecomeLegalValues)
{
    const auto minusInfinity = utf8 ("-\xe2\x88\x9e dB");

    // A tolerance of 0 demands the exact value. 1e-6 and 1e-5 cover float rounding, and 0.0011
    // allows a neighbouring step of 0.001 where several fader positions share one decibel text.
    struct Case { const char* id; juce::String text; float value; juce::String shown; float tolerance; };
    // For Pitch, 1e39 overflows a float and gives the default, while -1e30 is still finite and
    // clamps to -12. On the input faders an infinity means silence, and an empty text counts as 0
    // dB, not as the default 0.75. Adjust runs backwards: 0.5X is +50 and 1.5X is -50. LFO Depth
    // 12.346 becomes 0.12346, snaps to 0.1235 and shows 12.35 %. Delay Bypass reads ON as 0
    // because that is its own off text. Multiply finds 4 in its list as 4X, index 2, whereas
    // Algorithm takes 2 as an index.
    const Case cases[] = {
        // Non-finite parser results give the default.
        { ParamIds::pitch, "inf", 0.0f, "0.00 st", 0.0f },        { ParamIds::pitch, "-inf", 0.0f, "0.00 st", 0.0f },
        { ParamIds::pitch, "NaN", 0.0f, "0.00 st", 0.0f },        { ParamIds::pitch, "5 st", 5.0f, "5.00 st", 1e-6f },
        { ParamIds::pitch, "99", 12.0f, "12.00 st", 0.0f },       { ParamIds::pitch, "abc", 0.0f, "0.00 st", 0.0f },
        { ParamIds::pitch, "1e39", 0.0f, "0.00 st", 0.0f },       { ParamIds::pitch, "-1e30", -12.0f, "-12.00 st", 0.0f },
        { ParamIds::trimEnd, "nan", 1.0f, "1", 0.0f },            { ParamIds::trimStart, "0.25", 0.25f, "0.25", 1e-6f },
        { ParamIds::trimStart, "2", 1.0f, "1", 0.0f },            { ParamIds::trigGain, "+3 dB", 3.0f, "+3.0 dB", 1e-5f },
        { ParamIds::trigGain, "-20", -12.0f, "-12.0 dB", 0.0f },  { ParamIds::tune, " 12.5 ct ", 12.5f, "12.5 ct", 1e-5f },
        { ParamIds::lfoRate, "inf", 1.0f, "1.00 Hz", 1e-5f },     { ParamIds::lfoRate, "3", 3.0f, "3.00 Hz", 1e-5f },
        { ParamIds::lfoRate, "1000", 256.0f, "256.00 Hz", 0.0f }, { ParamIds::lfoRate, "0", 0.1f, "0.10 Hz", 1e-6f },
        { ParamIds::lfoDepth, "10 %", 0.1f, "10 %", 1e-6f },      { ParamIds::lfoDepth, "12.346", 0.1235f, "12.35 %", 1e-6f },
        { ParamIds::lfoDepth, "200", 1.0f, "100 %", 1e-6f },      { ParamIds::adjust, "0.5X", 50.0f, "0.50X", 0.0f },
        { ParamIds::adjust, "1.5x", -50.0f, "1.50X", 0.0f },      { ParamIds::recircA, "33.3 %", 0.333f, "33.3 %", 1e-6f },

        { ParamIds::inMixIn, "-inf", 0.0f, minusInfinity, 0.0f }, { ParamIds::inMixIn, utf8 ("\xe2\x88\x9e"), 0.0f, minusInfinity, 0.0f },
        { ParamIds::inMixIn, "INF", 0.0f, minusInfinity, 0.0f },  { ParamIds::inMixIn, "+20 dB", 1.0f, "0.0 dB", 0.0f },
        { ParamIds::inMixIn, "", 1.0f, "0.0 dB", 0.0f },          { ParamIds::inMixIn, "-14.7 dB", 0.75f, "-14.7 dB", 0.0011f },
        { ParamIds::outMixMaster, "", 1.0f, "0.0 dB", 0.0f },     { ParamIds::outMixIn, "", 0.593f, "0.0 dB", 1e-6f },
        { ParamIds::outMixIn, "0 dB", 0.593f, "0.0 dB", 1e-6f },  { ParamIds::outMixA, "-5.3", 0.799f, "-5.3 dB", 1e-6f },
        { ParamIds::inMixMaster, "8.9 dB", 0.75f, "8.9 dB", 0.0011f },

        { ParamIds::delayA, "100 ms", 51.0f, "100 ms", 0.0f },    { ParamIds::delayA, "2 min", 1.0f, "1 ms", 0.0f },
        { ParamIds::delayA, "1e30", 67.0f, "256 ms", 0.0f },      { ParamIds::delayB, "0.1 s", 51.0f, "100 ms", 0.0f },
        { ParamIds::lowCutA, "off", 20.0f, "OFF", 0.0f },         { ParamIds::lowCutA, "0", 20.0f, "OFF", 0.0f },
        { ParamIds::lowCutA, "2k", 2000.0f, "2 kHz", 0.0f },      { ParamIds::lowCutA, "24", 24.0f, "24 Hz", 0.0f },
        { ParamIds::lowCutB, "9k", 2000.0f, "2 kHz", 0.0f },      { ParamIds::rolloffA, "12k", 12000.0f, "12 kHz", 0.0f },
        { ParamIds::rolloffA, "12", 12000.0f, "12 kHz", 0.0f },   { ParamIds::rolloffA, "100", 800.0f, "800 Hz", 0.0f },
        { ParamIds::rolloffB, "1.5 kHz", 1500.0f, "1.5 kHz", 0.0f },
        { ParamIds::panA, "L50", -0.5f, "L50", 1e-6f },           { ParamIds::panA, "r 30", 0.3f, "R30", 1e-6f },
        { ParamIds::panA, "-20", -0.2f, "L20", 1e-6f },           { ParamIds::panA, "center", 0.0f, "C", 1e-6f },
        { ParamIds::panB, "L999", -1.0f, "L100", 0.0f },

        // Switches compare with their own words first.
        { ParamIds::triggerFire, "fire", 1.0f, "TRIG", 0.0f },    { ParamIds::triggerFire, "ON", 1.0f, "TRIG", 0.0f },
        { ParamIds::triggerFire, "0.7", 1.0f, "TRIG", 0.0f },     { ParamIds::triggerFire, "0.5", 0.0f, "", 0.0f },
        { ParamIds::triggerFire, "", 0.0f, "", 0.0f },            { ParamIds::triggerFire, "trig", 1.0f, "TRIG", 0.0f },
        { ParamIds::holdCut, "PLAY OUT", 0.0f, "PLAY OUT", 0.0f }, { ParamIds::holdCut, "playout", 0.0f, "PLAY OUT", 0.0f },
        { ParamIds::holdCut, "Play Out", 0.0f, "PLAY OUT", 0.0f }, { ParamIds::holdCut, "cut", 1.0f, "CUT", 0.0f },
        { ParamIds::holdCut, "0.3", 1.0f, "CUT", 0.0f },          { ParamIds::holdCut, "nan", 1.0f, "CUT", 0.0f },
        { ParamIds::holdCut, "abc", 0.0f, "PLAY OUT", 0.0f },     { ParamIds::hold, "frozen", 1.0f, "FROZEN", 0.0f },
        { ParamIds::delayBypass, "ON", 0.0f, "ON", 0.0f },        { ParamIds::delayBypass, "bypassed", 1.0f, "BYPASSED", 0.0f },
        { ParamIds::delayBypass, "1", 1.0f, "BYPASSED", 0.0f },   { ParamIds::infoDump, " ", 0.0f, " ", 0.0f },
        { ParamIds::infoDump, "1", 1.0f, " ", 0.0f },             { ParamIds::infoDump, "", 0.0f, " ", 0.0f },
        { ParamIds::inGain, "+20 dB", 1.0f, "+20 dB", 0.0f },     { ParamIds::inGain, "+20db", 1.0f, "+20 dB", 0.0f },
        { ParamIds::inGain, "0 dB", 0.0f, "0 dB", 0.0f },         { ParamIds::inGain, "20", 1.0f, "+20 dB", 0.0f },

        // Choices: own texts in any case and spacing, list numbers, then indices.
        { ParamIds::ram, "256", 0.0f, "256 ms", 0.0f },           { ParamIds::ram, "2048", 1.0f, "2048 ms", 0.0f },
        { ParamIds::ram, "2048 MS", 1.0f, "2048 ms", 0.0f },      { ParamIds::ram, "2048ms", 1.0f, "2048 ms", 0.0f },
        { ParamIds::ram, "1", 1.0f, "2048 ms", 0.0f },            { ParamIds::ram, "512", 0.0f, "256 ms", 0.0f },
        { ParamIds::multiply, "4", 2.0f, "4X", 0.0f },            { ParamIds::multiply, "4x", 2.0f, "4X", 0.0f },
        { ParamIds::multiply, "3", 0.0f, "1X", 0.0f },            { ParamIds::algo, "2", 2.0f, "Parallel", 0.0f },
        { ParamIds::algo, "99", 5.0f, "Criss-X", 0.0f },          { ParamIds::algo, "PING-PONG", 4.0f, "Ping-Pong", 0.0f },
        { ParamIds::algo, "Ping Pong", 0.0f, "Classic", 0.0f },   { ParamIds::algo, "nan", 0.0f, "Classic", 0.0f },
        { ParamIds::lfoShape, "sine", 3.0f, "Sine", 0.0f },       { ParamIds::lfoShape, "inf", 0.0f, "Ramp", 0.0f },
        { ParamIds::outputs, "separate", 1.0f, "Separate", 0.0f }, { ParamIds::emulation, "1", 1.0f, "Modern", 0.0f },
        { ParamIds::gridSubdiv, "16", 13.0f, "1/16", 0.0f },      { ParamIds::gridSubdiv, "16t", 15.0f, "1/16 T", 0.0f },
        { ParamIds::gridSubdiv, "3", 0.0f, "1/1 D", 0.0f },       { ParamIds::gridSubdiv, "word", 0.0f, "1/1 D", 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto [value, shown] = type (c.id, c.text);
        EXPECT_NEAR (value, c.value, c.tolerance) << c.id << " <- \"" << c.text << "\"";
        // The text is compared exactly even where the value has a tolerance, so a value one step
        // away still has to read the same.
        EXPECT_EQ (shown, c.shown) << c.id << " <- \"" << c.text << "\"";
    }
}

// The same parameters speak in note lengths or in times depending on the mirrors, both when
// reading typed text and when showing a value.
TEST_F (ParameterLayoutTest, DelayAndLfoTextsFollowTheirModeSwitches)
{
    setModes (true, false, true);

    struct Case { const char* id; const char* text; float value; const char* shown; float tolerance; };
    // LFO Rate 16 means 1/16, entry 13 of 0 to 18, so the position is 13 / 18 and the value 0.1 +
    // 255.9 * (13 / 18)^4, about 69.72. Long notes are slow rates, so 1/1 D sits at the minimum of
    // LFO Rate but at the top of the delay range. Unreadable delay text gives 1/64, the low end,
    // not the default.
    const Case syncCases[] = {
        { ParamIds::delayA, "8", 29.0f, "1/8", 0.0f },          { ParamIds::delayA, "1 / 8", 29.0f, "1/8", 0.0f },
        { ParamIds::delayA, "1/16", 18.0f, "1/16", 0.0f },      { ParamIds::delayB, "garbage", 1.0f, "1/64", 0.0f },
        { ParamIds::lfoRate, "16", 69.72f, "1/16", 0.006f },    { ParamIds::lfoRate, "3", 256.0f, "1/64", 0.0f },
        { ParamIds::lfoRate, "1/1 d", 0.1f, "1/1 D", 1e-6f },
    };

    for (const auto& c : syncCases)
    {
        const auto [value, shown] = type (c.id, c.text);
        EXPECT_NEAR (value, c.value, c.tolerance) << c.id << " <- " << c.text;
        EXPECT_EQ (shown, c.shown) << c.id << " <- " << c.text;
    }

    // The stored values are still the defaults 60 and 67, since typing in this test stores
    // nothing. Only the mirror has turned 128 ms and 256 ms into note lengths.
    EXPECT_EQ (parameter (ParamIds::delayA).getCurrentValueAsText(), "1/2 D");
    EXPECT_EQ (parameter (ParamIds::delayB).getCurrentValueAsText(), "1/1 D");

    setModes (false, true, false);
    // With the large memory the same stored 60 stands for eight times the time: 128 ms becomes
    // 1024 ms.
    EXPECT_EQ (parameter (ParamIds::delayA).getCurrentValueAsText(), "1024 ms");
    // The unit is honoured, so 1 s is read as 1000 ms and lands two steps below the default 60,
    // which is 1024 ms in this mode.
    EXPECT_EQ (type (ParamIds::delayA, "1 s").first, 58.0f);
    EXPECT_EQ (type (ParamIds::delayA, "1 s").second, "1000 ms");
}

// A host may write a shown text back into the field, and that must not change what is displayed.
TEST_F (ParameterLayoutTest, ShownTextsReadBackAsTheSameText)
{
    // Includes both ends, where special texts such as OFF or minus infinity appear, and points
    // between them that fall off the steps of many ranges.
    const float positions[] = { 0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f, 0.9f, 1.0f };

    for (bool modesOn : { false, true })
    {
        setModes (modesOn, modesOn, modesOn);

        for (auto* p : processor.getParameters())
        {
            for (float position : positions)
            {
                const auto text = p->getText (position, 0);
                const auto again = p->getText (p->getValueForText (text), 0);
                // Texts are compared, not positions, because rounding lets several positions share
                // one text. Dump Info is the extreme case: position 1 shows a space, which reads
                // back as 0 and shows a space again.
                EXPECT_EQ (again, text) << p->getName (100) << " at " << position << (modesOn ? " (modes on)" : "");
            }
        }
    }
}

// Runs every text against every parameter in both mode settings. It does not care which value
// results, only that a host could accept it.
TEST_F (ParameterLayoutTest, HostileTextsNeverLeaveTheRange)
{
    // Mixes blanks, spellings of non-finite numbers, exponents beyond float and double, fractions
    // with a zero divisor, stray signs and units, very long inputs and non-ASCII text.
    const juce::String texts[] = {
        "", " ", "   \t ", "nan", "NaN", "-nan", "inf", "-inf", "INF", "infinity", utf8 ("\xe2\x88\x9e"),
        utf8 ("-\xe2\x88\x9e dB"), "1e39", "-1e39", "1e308", "1e99999999999", "-1e-99999", "abc", "1/0", "0/0", "/",
        "+", "-", ".", "..", "+-+-", "1.2.3", "--5", "\t5\n", "L", "R", "k", "x", "%", "ms", "1/", "1/1/1",
        utf8 ("\xc2\xb5s"), juce::String::repeatedString ("9", 500), "-" + juce::String::repeatedString ("9", 500),
        juce::String::repeatedString ("1/16 T ", 200), utf8 ("\xe6\x97\xa5\xe6\x9c\xac"),
    };

    for (bool modesOn : { false, true })
    {
        setModes (modesOn, modesOn, modesOn);

        for (auto* p : processor.getParameters())
        {
            for (const auto& text : texts)
            {
                const float normalised = p->getValueForText (text);
                // The finite check is spelled out for clarity of intent; a NaN would also fail
                // both comparisons. EXPECT keeps the loop going, so one run lists all failing
                // pairs.
                EXPECT_TRUE (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f)
                    << p->getName (100) << " <- \"" << text << "\" gives " << normalised;
                // The result is dropped on purpose: this only shows that the accepted position can
                // be turned into text without failing.
                p->getText (normalised, 0);
            }
        }
    }
}

// Calls the text functions directly, without a parameter in front to clamp the value, so they meet
// numbers that a range would have kept out.
TEST (ParameterTextFunctions, ValueTextsSurviveValuesOutsideTheirRange)
{
    // The text functions are given this address, so the mirror has to outlive every function made
    // in the loops below.
    std::atomic<float> on { 1.0f };
    // 3.0e38 is close to the largest float, so scaling it inside a text function can overflow to
    // infinity even though the input is finite.
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, -1.0f, 1e6f };

    // Covers every row first without mirrors and then with all three modes on, so the time and the
    // note-length branches both see these values.
    for (const ParameterTextModes& modes : { ParameterTextModes {}, ParameterTextModes { &on, &on, &on } })
        for (const auto& row : parameterTable)
        {
            const auto toText = makeValueToText (row, modes);
            // Calling an empty function object would throw, so a row without a text function is
            // reported by its id first.
            ASSERT_TRUE (toText) << row.id;

            // The wording is left open and only the length is bounded. 3.0e38 written out in full
            // has 39 digits, so 48 characters leave room for a sign, a few decimals and a unit.
            for (float v : values)
                EXPECT_LE (toText (v, 0).length(), 48) << row.id << " at " << v;
        }
}
