/*
 * Pins down the delay tables and the default parameters with literal expected values. A step from
 * 1 to 67 leads either to a time from the calibrated table or, when synced, to a note whose length
 * in beats is turned into milliseconds by the tempo. The first tests check the two tables on their
 * own, the next ones the time built from them and the clamping of bad indices. Each test stands
 * alone and shares only the constant note rows.
 */
#include "engine/EngineParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
    // Each note's row of steps: every step inside a row must map to that note.
    struct NoteRow { int note; int firstStep; int lastStep; const char* name; double beats; };

    // Beats are quarter notes, so 1/1 is 4.0, a dotted note 1.5 times and a triplet two thirds of
    // its plain length. Note numbers rise as notes get shorter, while steps rise with length.
    const NoteRow noteRows[] = {
        { 0, 66, 67, "1/1 D", 6.0 },     { 1, 62, 65, "1/1", 4.0 },        { 2, 58, 61, "1/2 D", 3.0 },
        { 3, 55, 57, "1/1 T", 8.0 / 3 }, { 4, 51, 54, "1/2", 2.0 },        { 5, 47, 50, "1/4 D", 1.5 },
        { 6, 44, 46, "1/2 T", 4.0 / 3 }, { 7, 40, 43, "1/4", 1.0 },        { 8, 36, 39, "1/8 D", 0.75 },
        { 9, 33, 35, "1/4 T", 2.0 / 3 }, { 10, 29, 32, "1/8", 0.5 },       { 11, 25, 28, "1/16 D", 0.375 },
        { 12, 22, 24, "1/8 T", 1.0 / 3 }, { 13, 18, 21, "1/16", 0.25 },    { 14, 14, 17, "1/32 D", 0.1875 },
        { 15, 11, 13, "1/16 T", 1.0 / 6 }, { 16, 7, 10, "1/32", 0.125 },   { 17, 3, 6, "1/32 T", 1.0 / 12 },
        { 18, 1, 2, "1/64", 0.0625 },
    };
}

TEST (DelayTables, EveryStepMapsToTheNoteOfItsRow)
{
    int covered = 0;

    for (const auto& row : noteRows)
    {
        EXPECT_EQ (std::string (syncNoteNames[(size_t) row.note]), row.name);
        EXPECT_DOUBLE_EQ (syncNoteBeats[(size_t) row.note], row.beats);

        for (int step = row.firstStep; step <= row.lastStep; ++step, ++covered)
            EXPECT_EQ (stepToSyncNote (step), row.note) << "step " << step;
    }

    // The rows hold 67 steps in all. A step left out of them would go unchecked above, and only
    // this count would show it.
    EXPECT_EQ (covered, numDelaySteps);
}

TEST (DelayTables, StepTableIsStrictlyRisingFromOneTo256)
{
    EXPECT_EQ (calibratedDelaySteps.front(), 1);
    EXPECT_EQ (calibratedDelaySteps.back(), 256);
    // The array counts from 0 and steps from 1, so index 20 is step 21 and index 59 is step 60.
    EXPECT_EQ (calibratedDelaySteps[20], 23);
    EXPECT_EQ (calibratedDelaySteps[59], 128);

    for (size_t i = 1; i < calibratedDelaySteps.size(); ++i)
        EXPECT_LT (calibratedDelaySteps[i - 1], calibratedDelaySteps[i]);
}

TEST (DelayTables, TapDelayTimes)
{
    struct Case { int step; bool synced; double bpm; int ram; double ms; };
    // Unsynced, RAM mode 1 gives eight times the table's time: step 60 is 128 ms or 1024 ms.
    // Synced, the time is beats x 60000 / bpm: step 60 is 1/2 D, so 3 x 500 = 1500 ms at 120 BPM.
    const Case cases[] = {
        { 60, false, 120.0, 0, 128.0 },  { 60, false, 120.0, 1, 1024.0 },
        { 38, false, 120.0, 0, 60.0 },   { 38, false, 120.0, 1, 480.0 },
        { 67, false, 120.0, 0, 256.0 },  { 67, false, 120.0, 1, 2048.0 },
        { 0, false, 120.0, 0, 1.0 },     { 68, false, 120.0, 0, 256.0 },
        { 60, true, 120.0, 1, 1500.0 },  { 67, true, 120.0, 1, 3000.0 },   // synced ignores RAM
        { 67, true, 120.0, 0, 3000.0 },  { 1, true, 120.0, 0, 31.25 },
        { 67, true, 0.0, 0, 360000.0 },  { 67, true, -5.0, 0, 360000.0 },  // tempo floor of 1 BPM
        { 67, true, std::nan (""), 0, 360000.0 },
    };

    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (tapDelayMs (c.step, c.synced, c.bpm, c.ram), c.ms)
            << "step " << c.step << " synced " << c.synced << " bpm " << c.bpm;
}

TEST (DelayTables, LookupsClampTheirIndex)
{
    EXPECT_DOUBLE_EQ (getSyncNoteBeats (-1), 6.0);
    EXPECT_DOUBLE_EQ (getSyncNoteBeats (19), 0.0625);
    // Low steps are short notes, so clamping to step 1 gives the highest note number, 18.
    EXPECT_EQ (stepToSyncNote (0), 18);
    EXPECT_EQ (stepToSyncNote (-40), 18);
    EXPECT_EQ (stepToSyncNote (200), 0);
    EXPECT_DOUBLE_EQ (getCalibratedStepMs (0), 1.0);
    EXPECT_DOUBLE_EQ (getCalibratedStepMs (68), 256.0);

    // The 0 to 1 range spans notes 0 to 18, so 0.5 lands on 0.5 x 18 = 9.
    EXPECT_EQ (normalisedToSyncNote (0.0f), 0);
    EXPECT_EQ (normalisedToSyncNote (1.0f), 18);
    EXPECT_EQ (normalisedToSyncNote (0.5f), 9);
    EXPECT_EQ (normalisedToSyncNote (-3.0f), 0);
    EXPECT_EQ (normalisedToSyncNote (7.0f), 18);
}

TEST (EngineParamsDefaults, DescribeTheFactoryState)
{
    const EngineParams p;
    // With sync off and RAM mode 1, these steps stand for 1024 ms and 2048 ms.
    EXPECT_EQ (p.delayAStep, 60);
    EXPECT_EQ (p.delayBStep, 67);
    EXPECT_EQ (p.delaySync, 0);
    EXPECT_EQ (p.multiply, 1);
    EXPECT_EQ (p.ramMode, 1);
    EXPECT_EQ (p.emulation, 1);
    EXPECT_EQ (p.algorithm, 0);
    EXPECT_FLOAT_EQ (p.rolloffA, 15000.0f);
    EXPECT_FLOAT_EQ (p.lowCutB, 0.0f);
    EXPECT_FLOAT_EQ (p.lfoRate, 1.0f);
    EXPECT_EQ (p.lfoShape, 1);
    EXPECT_FLOAT_EQ (p.lfoDepth, 0.0f);
    EXPECT_DOUBLE_EQ (p.bpm, 120.0);
    EXPECT_FLOAT_EQ (p.glideMs, 150.0f);
    EXPECT_FLOAT_EQ (p.trimStart, 0.0f);
    EXPECT_FLOAT_EQ (p.trimEnd, 1.0f);
    EXPECT_DOUBLE_EQ (p.gridBeats, 0.25);
    EXPECT_EQ (p.echoFirstChannel, -1);
    EXPECT_FLOAT_EQ (p.outMixIn, 0.593f);
    EXPECT_FLOAT_EQ (p.panA, -1.0f);
}
