/*
 * Holds the text side of the parameters to tables of expected results: values formatted for
 * display, and typed text parsed back into a step, list index, knob position or rate. The tests
 * mostly walk a table row by row and stream the input into the failure message, which tells a
 * failing row from its neighbours. The delay and LFO functions also depend on mode switches, which
 * they read through pointers into a Modes object, so those tests store the switch values before
 * the call. Empty, malformed and oversized text appears in many tables to pin the fallback value.
 */
#include "processor/ParameterTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // NaN compares false with everything, so it can slip past a range check made of comparisons.
    // The tables use it to pin the text or number that comes out instead.
    const float notANumber = std::numeric_limits<float>::quiet_NaN();

    // The plain juce::String constructor expects ASCII, so texts with a micro or infinity sign
    // have to be decoded from their UTF-8 bytes here.
    juce::String utf8 (const char* text)
    {
        return juce::String::fromUTF8 (text);
    }

    // The three mode mirrors as the processor holds them.
    struct Modes
    {
        std::atomic<float> delaySync { 0.0f }, ram { 0.0f }, lfoSync { 0.0f };

        // Hands out pointers into this object, so it must outlive the result, and a later store is
        // seen through them. The three pointers have the same type, so a swapped order would still
        // compile.
        ParameterTextModes get() const { return { &delaySync, &ram, &lfoSync }; }
    };
}

TEST (ParameterTexts, NumberHelpers)
{
    struct TrimCase { float x; int decimals; const char* text; };
    // Zeros are dropped only after the decimal point: 1.50 becomes "1.5" but 100 stays "100". A
    // value that rounds to zero loses its minus sign, and zero decimals does not force a whole
    // number, as 12.5 shows.
    const TrimCase trims[] = {
        { -0.001f, 2, "0" }, { 100.0f, 2, "100" }, { 1.5f, 2, "1.5" }, { 12.5f, 0, "12.5" },
        { 0.1f, 1, "0.1" }, { -1.5f, 1, "-1.5" }, { 20.0f, 0, "20" }, { 0.0f, 1, "0" },
    };

    for (const auto& c : trims)
        EXPECT_EQ (trimNumberText (c.x, c.decimals), c.text) << c.x << ", " << c.decimals;

    // The input is a fraction, so 0.123 reads as 12.3 %. The second argument caps the decimals,
    // and trailing zeros go.
    EXPECT_EQ (formatPercentText (0.5f, 1), "50 %");
    EXPECT_EQ (formatPercentText (0.123f, 1), "12.3 %");
    EXPECT_EQ (formatPercentText (0.1235f, 2), "12.35 %");
    EXPECT_EQ (formatPercentText (1.0f, 2), "100 %");

    struct FrequencyCase { float hz; const char* text; };
    // Below 1000 the fraction is cut off, not rounded, so 999.9 reads "999 Hz" and never "1000
    // Hz". From 1000 up the text changes to kHz with at most two decimals: 1234 gives "1.23 kHz".
    const FrequencyCase frequencies[] = {
        { 800.0f, "800 Hz" }, { 999.9f, "999 Hz" }, { 1000.0f, "1 kHz" }, { 1500.0f, "1.5 kHz" },
        { 15000.0f, "15 kHz" }, { 1234.0f, "1.23 kHz" }, { 20.0f, "20 Hz" }, { notANumber, "0 Hz" },
    };

    for (const auto& c : frequencies)
        EXPECT_EQ (formatFrequencyText (c.hz), c.text) << c.hz;

    struct DbCase { double gain, floor, db; };
    // The law is 20 * log10 (gain), so a gain of 10 gives 20 dB. Zero, negative and NaN gains have
    // no usable logarithm and return the floor, and 1e-10, which would be -200 dB, is raised to
    // it.
    const DbCase dbs[] = {
        { 1.0, -100.0, 0.0 }, { 10.0, -100.0, 20.0 }, { 0.0, -100.0, -100.0 }, { -1.0, -90.0, -90.0 },
        { 1e-10, -100.0, -100.0 }, { (double) notANumber, -100.0, -100.0 },
    };

    for (const auto& c : dbs)
        EXPECT_DOUBLE_EQ (gainToDbWithFloor (c.gain, c.floor), c.db) << c.gain;
}

TEST (ParameterTexts, MillisecondsWithUnits)
{
    struct Case { juce::String text; double ms; };
    // A bare number counts as milliseconds, and units match in either case. Microseconds are
    // accepted with the micro sign (c2 b5) as well as the Greek mu (ce bc), which look alike but
    // are different characters. An unknown unit voids the number, so "2 min" gives 0 and not 2.
    // Negative values pass through; limiting them is left to the caller.
    const Case cases[] = {
        { "500ms", 500.0 }, { "0.5 s", 500.0 }, { "0.5sec", 500.0 }, { "500000 us", 500.0 },
        { utf8 ("500000 \xc2\xb5s"), 500.0 }, { utf8 ("500000\xce\xbcs"), 500.0 },
        { "  250 MS  ", 250.0 }, { "2 S", 2000.0 }, { "120", 120.0 }, { "120 ms.", 120.0 },
        { "5 minutes", 0.0 }, { "2 min", 0.0 }, { "", 0.0 }, { "   ", 0.0 }, { "ms", 0.0 },
        { "nan", 0.0 }, { "inf", 0.0 }, { "-5", -5.0 }, { "garbage", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (parseMillisecondsText (c.text), c.ms) << c.text;
}

TEST (ParameterTexts, DelayStepsReadAsCalibratedMillisecondsOrNotes)
{
    Modes modes;
    struct Case { float step; bool sync, ram; const char* text; };
    // The step is rounded and held to 1 to 67: 59.6 reads as step 60, 90 as 67, and 0 or NaN as 1.
    // RAM multiplies the time by 8, so step 60 goes from 128 to 1024 ms. With sync on,
    // neighbouring steps can share a note: 18 and 21 both read "1/16".
    const Case cases[] = {
        { 60.0f, false, false, "128 ms" }, { 60.0f, false, true, "1024 ms" }, { 67.0f, false, false, "256 ms" },
        { 67.0f, false, true, "2048 ms" }, { 1.0f, false, false, "1 ms" },    { 1.0f, false, true, "8 ms" },
        { 21.0f, false, false, "23 ms" },  { 59.6f, false, false, "128 ms" }, { 0.0f, false, false, "1 ms" },
        { 90.0f, false, false, "256 ms" }, { notANumber, false, false, "1 ms" },
        { 1.0f, true, false, "1/64" },     { 67.0f, true, true, "1/1 D" },    { 18.0f, true, false, "1/16" },
        { 21.0f, true, false, "1/16" },    { 29.0f, true, false, "1/8" },
    };

    for (const auto& c : cases)
    {
        // Both switches are stored for every row, so no row inherits the mode of the one before
        // it.
        modes.delaySync = c.sync ? 1.0f : 0.0f;
        modes.ram = c.ram ? 1.0f : 0.0f;
        EXPECT_EQ (formatDelayStepText (modes.get(), c.step), c.text) << c.step << " sync " << c.sync << " ram " << c.ram;
    }
}

TEST (ParameterTexts, TypedDelayTimesLandOnTheNearestStep)
{
    Modes modes;
    struct Case { juce::String text; bool sync, ram; float step; };
    // The same time lands on different steps depending on RAM: 500 ms is beyond the 256 ms top
    // without it and stops at 67, but with it becomes step 39. Numbers too large for a float also
    // stop at 67, while text without a usable time gives step 1. With sync on, "8" means 1/8 and t
    // or d marks the variant. A note shared by several steps returns one of them, so "1/16" gives
    // 18 even if it was shown for 21.
    const Case cases[] = {
        { "100 ms", false, false, 51.0f },  { "1 s", false, true, 58.0f },      { "2 min", false, false, 1.0f },
        { "128", false, false, 60.0f },     { "256MS", false, false, 67.0f },   { "24 ms", false, false, 21.0f },  // tie: lower
        { "0.5 s", false, true, 39.0f },    { "500 ms", false, false, 67.0f },  { "-5", false, false, 1.0f },
        { "", false, false, 1.0f },         { "nan", false, false, 1.0f },      { "1e12", false, false, 67.0f },
        { "1e40", false, true, 67.0f },     { "99999999999999999999999999999999999999999999", false, false, 67.0f },
        { "8", true, false, 29.0f },        { "1/8", true, false, 29.0f },      { "1 / 8", true, false, 29.0f },
        { "1/16", true, false, 18.0f },     { "16t", true, false, 11.0f },      { "4d", true, true, 47.0f },
        { " 1/1 d ", true, false, 66.0f },  { "1", true, false, 62.0f },        { "garbage", true, false, 1.0f },
        { "", true, false, 1.0f },          { "100 ms", true, false, 1.0f },
    };

    for (const auto& c : cases)
    {
        modes.delaySync = c.sync ? 1.0f : 0.0f;
        modes.ram = c.ram ? 1.0f : 0.0f;
        EXPECT_EQ (parseDelayStepText (modes.get(), c.text), c.step) << c.text << " sync " << c.sync << " ram " << c.ram;
    }

    // Without mirrors every mode reads as off.
    EXPECT_EQ (parseDelayStepText ({}, "100 ms"), 51.0f);
}

TEST (ParameterTexts, ListEntriesByNoteOrNumber)
{
    // Ordered from longest to shortest, which puts 1/1 T (two thirds) after 1/2 D (three
    // quarters). The expected indices below depend on this order.
    const juce::StringArray notes { "1/1 D", "1/1", "1/2 D", "1/1 T", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T",
                                    "1/8", "1/16 D", "1/8 T", "1/16", "1/32 D", "1/16 T", "1/32", "1/32 T", "1/64" };
    const juce::StringArray ram { "256 ms", "2048 ms" };
    const juce::StringArray multiply { "1X", "2X", "4X", "8X" };
    const juce::StringArray words { "Classic", "Reverb", "Parallel" };

    struct Case { const juce::StringArray* list; const char* text; int index; };
    // Two failures are kept apart. -1 means the text is not a number with an optional note letter,
    // or the list has no numbers to compare with; -2 means the number was read but no entry has
    // it. A slash is refused here, so "1/16" gives -1 where "16" finds index 13. The two-entry RAM
    // list also takes "0" and "1" as positions, but "3" is not taken as a position in the multiply
    // list.
    const Case cases[] = {
        { &notes, "16T", 15 },  { &notes, "4d", 5 },    { &notes, "16", 13 },    { &notes, "1", 1 },
        { &notes, "64", 18 },   { &notes, "1/16", -1 }, { &notes, "", -1 },      { &notes, "abc", -1 },
        { &notes, "3", -2 },    { &notes, "+-", -1 },   { &notes, " 3 2 ", 16 }, { &notes, "1e5", -1 },
        { &ram, "2048", 1 },    { &ram, "256", 0 },     { &ram, "0", 0 },        { &ram, "1", 1 },
        { &ram, "512", -2 },    { &ram, "2048ms", -1 }, { &multiply, "4", 2 },   { &multiply, "3", -2 },
        { &words, "2", -1 },    { &words, "1/8", -1 },
        { &notes, "99999999999999999999999999999999999999999999999999", -2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (matchListEntryText (c.text, *c.list), c.index) << c.text;
}

TEST (ParameterTexts, ChoiceTextsAndGridSubdivision)
{
    // Value texts and names as the choice factory prepares them: spaceless, lower case.
    const juce::StringArray texts { "classic", "reverb", "parallel", "series", "ping-pong", "criss-x" };

    struct Case { const char* text; float index; };
    // Spaces are removed before comparing but the hyphen counts, so "Ping Pong" misses "ping-pong"
    // and falls back to 0. Numbers are positions held to the list, with halves going to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4. Exponents are not read as numbers, so "1e9" gives 0
    // while a long row of digits gives the last entry.
    const Case choiceCases[] = {
        { "Ping-Pong", 4.0f }, { "Ping Pong", 0.0f }, { "2", 2.0f }, { "99", 5.0f }, { "-3", 0.0f },
        { "2.5", 2.0f },       { "3.5", 4.0f },       { "", 0.0f },  { "1e9", 0.0f }, { "nonsense", 0.0f },
        { "99999999999999999999999999999999999999999999999999", 5.0f },
    };

    for (const auto& c : choiceCases)
        EXPECT_EQ (matchChoiceText (c.text, texts, texts), c.index) << c.text;

    // Indices follow the same nineteen-note order as the list test above. Unlike
    // matchListEntryText this accepts the slash, and a text without a match gives 0 instead of a
    // negative code.
    const Case gridCases[] = {
        { "1/16", 13.0f }, { "16", 13.0f }, { "16t", 15.0f }, { "1/8 D", 8.0f }, { "3", 0.0f },
        { "word", 0.0f },  { "", 0.0f },    { "1/64", 18.0f }, { "1 / 32 t", 17.0f },
    };

    for (const auto& c : gridCases)
        EXPECT_EQ (parseGridSubdivisionText (c.text), c.index) << c.text;

    const juce::StringArray two { "Layer", "Solo" };
    // The index is held to the list, so 7 reads the last entry and -1 the first. An empty list has
    // no entry to hold it to and gives an empty text.
    EXPECT_EQ (formatChoiceText (1.9f, two), "Solo");
    EXPECT_EQ (formatChoiceText (7.0f, two), "Solo");
    EXPECT_EQ (formatChoiceText (-1.0f, two), "Layer");
    EXPECT_EQ (formatChoiceText (notANumber, two), "Layer");
    EXPECT_EQ (formatChoiceText (0.0f, {}), "");
}

TEST (ParameterTexts, GainTextsFollowThePotLaws)
{
    const auto minusInfinity = utf8 ("-\xe2\x88\x9e dB");

    struct Case { juce::String (*format) (float); float x; juce::String text; };
    // Each pot has its own curve: halfway up, the input mix reads -21.3 dB but the dry mix -3.9
    // dB. The input master has no silent position and bottoms out at -16.0 dB. On the mix pots a
    // knob barely above zero, such as 0.0001, still reads as minus infinity.
    const Case cases[] = {
        { formatInputMixDbText, 0.0f, minusInfinity },      { formatInputMixDbText, 0.0001f, minusInfinity },
        { formatInputMixDbText, 1.0f, "0.0 dB" },           { formatInputMixDbText, 0.75f, "-14.7 dB" },
        { formatInputMixDbText, 0.5f, "-21.3 dB" },         { formatInputMixDbText, notANumber, minusInfinity },
        { formatInputMasterDbText, 0.0f, "-16.0 dB" },      { formatInputMasterDbText, 0.75f, "8.9 dB" },
        { formatInputMasterDbText, 1.0f, "15.5 dB" },       { formatInputMasterDbText, 0.5f, "0.3 dB" },
        { formatDryMixDbText, 0.593f, "0.0 dB" },           { formatDryMixDbText, 1.0f, "14.8 dB" },
        { formatDryMixDbText, 0.0f, minusInfinity },        { formatDryMixDbText, 0.5f, "-3.9 dB" },
        { formatTapMixDbText, 0.8f, "-5.3 dB" },            { formatTapMixDbText, 0.6f, "-11.4 dB" },
        { formatTapMixDbText, 1.0f, "0.7 dB" },             { formatTapMixDbText, 0.0001f, minusInfinity },
        { formatOutputMasterDbText, 1.0f, "0.0 dB" },       { formatOutputMasterDbText, 0.5f, "-17.8 dB" },
        { formatOutputMasterDbText, 0.0f, minusInfinity },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.format (c.x), c.text) << c.x;
}

TEST (ParameterTexts, TypedGainsFindTheirKnob)
{
    const float belowOne = 0.99999f;

    struct Case { float (*parse) (const juce::String&); juce::String text; float knob; float tolerance; };
    // Text without a number falls back to the position at or near 0 dB, which differs per pot: 1.0
    // for the input mix, 0.593 for the dry mix. Infinity means silence with or without its minus
    // sign, except on the input master, which cannot go silent and falls back to 0.487. Levels
    // beyond the range stop at the ends. Displayed text is rounded to a tenth, so "-5.3 dB" gives
    // 0.79943 and not the 0.8 it was shown for.
    const Case cases[] = {
        { parseInputMixDbText, "-inf", 0.0f, 0.0f },            { parseInputMixDbText, utf8 ("\xe2\x88\x9e"), 0.0f, 0.0f },
        { parseInputMixDbText, "INF", 0.0f, 0.0f },             { parseInputMixDbText, utf8 ("-\xe2\x88\x9e dB"), 0.0f, 0.0f },
        { parseInputMixDbText, "+20 dB", 1.0f, 1e-6f },         { parseInputMixDbText, "", 1.0f, 1e-6f },
        { parseInputMixDbText, "-6 dB", 0.93518969f, 1e-6f },   { parseInputMixDbText, "nan", 1.0f, 1e-6f },
        { parseInputMixDbText, "-99999999999999999999999999999999999999999", 0.0f, 1e-6f },
        { parseInputMasterDbText, "", 0.487f, 1e-6f },          { parseInputMasterDbText, "inf", 0.487f, 1e-6f },
        { parseInputMasterDbText, "99 dB", 1.0f, 1e-6f },
        { parseDryMixDbText, "0 dB", 0.59331162f, 1e-6f },      { parseDryMixDbText, "", 0.59331162f, 1e-6f },
        { parseDryMixDbText, "-Inf dB", 0.0f, 0.0f },
        { parseTapMixDbText, "-5.3 dB", 0.79943074f, 1e-6f },   { parseTapMixDbText, "-inf", 0.0f, 0.0f },
        { parseOutputMasterDbText, "", 1.0f, 1e-6f },           { parseOutputMasterDbText, "-6", 0.83849648f, 1e-6f },
        { parseOutputMasterDbText, "  -INF  ", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const float knob = c.parse (c.text);
        EXPECT_NEAR (knob, c.knob, c.tolerance) << c.text;
        // The tolerance alone would let a knob a hair above 1 or below 0 pass, so the range is
        // checked separately.
        EXPECT_TRUE (knob >= 0.0f && knob <= 1.0f) << c.text;

        if (c.knob == 1.0f)
        {
            EXPECT_GT (knob, belowOne) << c.text;
        }
    }
}

TEST (ParameterTexts, ContinuousTextsAndParsers)
{
    struct FormatCase { juce::String (*format) (float); float x; const char* text; };
    // The multiplier runs backwards, 1 - x / 100, and is held at 0.50X, so 50 and 100 read the
    // same. Pan rounds to whole percent, which makes 0.004 the centre. The tiny negative pitch
    // values guard against a "-0.00" text, and the plus sign is given only to levels above zero.
    const FormatCase formats[] = {
        { formatMultiplierText, 0.0f, "1.00X" },  { formatMultiplierText, 50.0f, "0.50X" },
        { formatMultiplierText, -50.0f, "1.50X" }, { formatMultiplierText, 100.0f, "0.50X" },
        { formatPanText, -1.0f, "L100" },         { formatPanText, 0.25f, "R25" },
        { formatPanText, 0.004f, "C" },           { formatPanText, -0.004f, "C" },  { formatPanText, 1.0f, "R100" },
        { formatLowCutText, 20.0f, "OFF" },       { formatLowCutText, 23.9f, "OFF" },
        { formatLowCutText, 24.0f, "24 Hz" },     { formatLowCutText, 2000.0f, "2 kHz" },
        { formatSemitoneText, 0.0f, "0.00 st" },  { formatSemitoneText, -0.000005f, "0.00 st" },
        { formatSemitoneText, 1.5f, "1.50 st" },  { formatSemitoneText, -12.0f, "-12.00 st" },
        { formatCentText, 0.0f, "0.0 ct" },       { formatCentText, -0.000005f, "0.0 ct" },  { formatCentText, 5.5f, "5.5 ct" },
        { formatSignedDbText, 3.0f, "+3.0 dB" },  { formatSignedDbText, 0.0f, "0.0 dB" },
        { formatSignedDbText, -3.0f, "-3.0 dB" }, { formatPlainNumberText, 0.0f, "0" },
        { formatPlainNumberText, 1.0f, "1" },     { formatPlainNumberText, 0.25f, "0.25" },
    };

    for (const auto& c : formats)
        EXPECT_EQ (c.format (c.x), c.text) << c.x;

    struct ParseCase { float (*parse) (const juce::String&); const char* text; float value; };
    // Parsers differ in what a sign or a bare number means. Multiplier and percent ignore a minus,
    // so "-0.75" gives 25, but pan takes it as left. Rolloff reads small bare numbers as kHz, so
    // "12" is 12000 while "800" stays in hertz; low cut reads "50" as 50 Hz. A trigger number must
    // exceed 0.5 to fire.
    const ParseCase parses[] = {
        { parseMultiplierText, "0.5x", 50.0f },   { parseMultiplierText, "1.5X", -50.0f },
        { parseMultiplierText, "1.00X", 0.0f },   { parseMultiplierText, "2", -50.0f },
        { parseMultiplierText, "", 50.0f },       { parseMultiplierText, "-0.75", 25.0f },
        { parsePercentText, "50 %", 0.5f },       { parsePercentText, "12.3", 0.123f },
        { parsePercentText, "150", 1.0f },        { parsePercentText, "-20", 0.2f },  { parsePercentText, "", 0.0f },
        { parsePanText, "L50", -0.5f },           { parsePanText, "r 30", 0.3f },     { parsePanText, "-20", -0.2f },
        { parsePanText, "center", 0.0f },         { parsePanText, "C", 0.0f },        { parsePanText, "R100", 1.0f },
        { parsePanText, "", 0.0f },               { parsePanText, "garbage", 0.0f },
        { parseRolloffText, "12k", 12000.0f },    { parseRolloffText, "12", 12000.0f },
        { parseRolloffText, "800", 800.0f },      { parseRolloffText, "1.5", 1500.0f },
        { parseRolloffText, "15 kHz", 15000.0f }, { parseRolloffText, "999 Hz", 999.0f },
        { parseLowCutText, "off", 20.0f },        { parseLowCutText, " OFF ", 20.0f }, { parseLowCutText, "0", 20.0f },
        { parseLowCutText, "2k", 2000.0f },       { parseLowCutText, "50", 50.0f },   { parseLowCutText, "", 20.0f },
        { parseTriggerText, "fire", 1.0f },       { parseTriggerText, "FIRE", 1.0f }, { parseTriggerText, " Trig ", 1.0f },
        { parseTriggerText, "on", 1.0f },         { parseTriggerText, "0.7", 1.0f },  { parseTriggerText, "0.5", 0.0f },
        { parseTriggerText, "", 0.0f },           { parseTriggerText, "nan", 0.0f },  { parseTriggerText, "abc", 0.0f },
    };

    // Results come from float arithmetic such as 12.3 / 100, so a few units in the last place are
    // allowed.
    for (const auto& c : parses)
        EXPECT_FLOAT_EQ (c.parse (c.text), c.value) << c.text;
}

TEST (ParameterTexts, LfoRateReadsAsHzOrSyncNotes)
{
    Modes modes;
    EXPECT_EQ (formatLfoRateText (modes.get(), 1.0f), "1.00 Hz");
    EXPECT_EQ (parseLfoRateText (modes.get(), "3"), 3.0f);
    // Without sync a bare number is a rate in hertz. The same "16" means the 1/16 note, 69.72,
    // once sync is on.
    EXPECT_EQ (parseLfoRateText (modes.get(), "16"), 16.0f);

    modes.lfoSync = 1.0f;
    EXPECT_EQ (formatLfoRateText (modes.get(), 0.1f), "1/1 D");
    EXPECT_EQ (formatLfoRateText (modes.get(), 256.0f), "1/64");

    // The typed rate of each note reads back as that note.
    const float noteRates[] = { 0.1f, 0.11f, 0.14f, 0.3f, 0.72f, 1.62f, 3.26f, 5.95f, 10.08f, 16.09f,
                                24.48f, 35.79f, 50.65f, 69.72f, 93.75f, 123.51f, 159.86f, 203.7f, 256.0f };
    // Paired by index with noteRates, and the loop below counts to 19, so the two tables and that
    // count must change together.
    const char* noteNames[] = { "1/1 D", "1/1", "1/2 D", "1/1 T", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T",
                                "1/8", "1/16 D", "1/8 T", "1/16", "1/32 D", "1/16 T", "1/32", "1/32 T", "1/64" };

    for (int k = 0; k < 19; ++k)
    {
        const float rate = parseLfoRateText (modes.get(), noteNames[k]);
        EXPECT_NEAR (rate, noteRates[k], 0.006f) << noteNames[k];
        // Formats the rate just parsed, not the two-decimal figure from the table. The slowest
        // notes lie only about 0.01 apart, so a rounded figure would be a weaker check.
        EXPECT_EQ (formatLfoRateText (modes.get(), rate), noteNames[k]);
    }

    struct Case { const char* text; float rate; };
    // A number that names no note, such as "3", goes to the top rate of 256, while text without a
    // number gives 0.
    const Case cases[] = {
        { "16", 69.72f }, { "3", 256.0f }, { "16t", 123.51f }, { "1/4", 5.95f }, { "abc", 0.0f }, { "", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (parseLfoRateText (modes.get(), c.text), c.rate, 0.006f) << c.text;
}
