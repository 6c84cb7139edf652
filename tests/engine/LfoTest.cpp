#include "engine/EngineParams.h"
#include "engine/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (Lfo, ShapesAtTheirPhases)
{
    struct Case { int shape; double phase; double value; };
    const Case cases[] = {
        { Lfo::ramp, 0.0, -1.0 },     { Lfo::ramp, 0.25, -0.5 },    { Lfo::ramp, 0.5, 0.0 },
        { Lfo::ramp, 0.75, 0.5 },     { Lfo::ramp, 0.999, 0.998 },
        { Lfo::triangle, 0.0, -1.0 }, { Lfo::triangle, 0.25, 0.0 }, { Lfo::triangle, 0.5, 1.0 },
        { Lfo::triangle, 0.75, 0.0 }, { Lfo::triangle, 0.875, -0.5 },
        { Lfo::square, 0.0, 1.0 },    { Lfo::square, 0.499, 1.0 },  { Lfo::square, 0.5, -1.0 },
        { Lfo::square, 0.9, -1.0 },
        { Lfo::sine, 0.0, 0.0 },      { Lfo::sine, 0.25, 1.0 },     { Lfo::sine, 0.5, 0.0 },
        { Lfo::sine, 0.75, -1.0 },    { Lfo::sine, 1.0 / 12.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.setParameters (100.0f, 0.5f, c.shape);
        lfo.frozen = true;
        lfo.phase = c.phase;

        // Frozen: the stored phase is read again and again.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (lfo.tick(), c.value, 1e-12) << "shape " << c.shape << " phase " << c.phase;

        EXPECT_EQ (lfo.phase, c.phase);

        if (c.shape == Lfo::square)
            EXPECT_EQ (lfo.lastSquare, c.value);
        else
            EXPECT_EQ (lfo.lastSquare, 0.0);
    }
}

TEST (Lfo, SetParametersLimitsItsInputs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { float rate, depth; int shape; float wantRate, wantDepth; int wantShape; };
    const Case cases[] = {
        { 1.0f, 0.5f, 1, 1.0f, 0.5f, 1 },        { 0.01f, 0.0f, 0, 0.01f, 0.0f, 0 },
        { 0.005f, -0.5f, -3, 0.01f, 0.0f, 0 },   { -10.0f, 2.0f, 7, 0.01f, 1.0f, 3 },
        { 256.0f, 1.0f, 3, 256.0f, 1.0f, 3 },    { 300.0f, 0.25f, 2, 256.0f, 0.25f, 2 },
        { inf, inf, 2, 256.0f, 1.0f, 2 },        { nan, nan, 1, 0.01f, 0.0f, 1 },
    };

    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.setParameters (c.rate, c.depth, c.shape);
        EXPECT_EQ (lfo.rate, c.wantRate) << "rate " << c.rate;
        EXPECT_EQ (lfo.depth, c.wantDepth) << "depth " << c.depth;
        EXPECT_EQ (lfo.shape, c.wantShape) << "shape " << c.shape;
    }
}

// The phase advances by rate / sampleRate per tick and wraps into [0, 1); the ramp falls once
// per cycle.
TEST (Lfo, RunsAtItsRate)
{
    struct Case { float rate; double sampleRate; int ticks; int cycles; };
    const Case cases[] = {
        { 1.0f, 32000.0, 32000, 1 },   { 250.0f, 32000.0, 32000, 250 },  { 0.5f, 32000.0, 64000, 1 },
        { 256.0f, 32000.0, 16000, 128 }, { 8.0f, 48000.0, 6000, 1 },
        { 256.0f, 100.0, 50, 128 },    // more than a cycle per tick
    };

    for (const auto& c : cases)
    {
        Lfo lfo;
        lfo.sampleRate = c.sampleRate;
        lfo.setParameters (c.rate, 0.0f, Lfo::ramp);

        int wraps = 0;
        double previous = lfo.tick();

        for (int n = 2; n <= c.ticks; ++n)
        {
            const double v = lfo.tick();
            ASSERT_GE (lfo.phase, 0.0);
            ASSERT_LT (lfo.phase, 1.0);
            ASSERT_GE (v, -1.0);
            ASSERT_LT (v, 1.0);

            const double expectedPhase = std::fmod ((double) c.rate * n / c.sampleRate, 1.0);
            ASSERT_NEAR (std::remainder (lfo.phase - expectedPhase, 1.0), 0.0, 1e-9)
                << "rate " << c.rate << " tick " << n;

            wraps += v < previous ? 1 : 0;
            previous = v;
        }

        if ((double) c.rate < c.sampleRate)   // a fall per cycle is only visible below a cycle per tick
        {
            EXPECT_NEAR (wraps, c.cycles, 1) << "rate " << c.rate;
        }
    }
}

// In sync mode the engine picks the note from the normalised rate, runs one cycle per note length
// and locks the phase to the song position: the cycle must last exactly the note.
TEST (Lfo, SyncedRateRunsOneCyclePerNote)
{
    struct Case { float normalised; double bpm; double ppq; int samplesPerCycle; };
    const Case cases[] = {
        { 7.0f / 18.0f, 120.0, 2.25, 16000 },   // "1/4": half a second
        { 0.0f, 120.0, 7.5, 96000 },            // "1/1 D": six beats
        { 1.0f, 120.0, 0.03125, 1000 },         // "1/64"
        { 4.0f / 18.0f, 96.0, 1.0, 40000 },     // "1/2" at 96 BPM: 1.25 s
    };

    for (const auto& c : cases)
    {
        const double beats = getSyncNoteBeats (normalisedToSyncNote (c.normalised));
        const double startPhase = c.ppq / beats - std::floor (c.ppq / beats);

        Lfo lfo;
        lfo.setParameters ((float) (c.bpm / (beats * 60.0)), 1.0f, Lfo::triangle);
        lfo.phase = startPhase;

        for (int n = 0; n < c.samplesPerCycle / 2; ++n)
            lfo.tick();
        EXPECT_NEAR (std::remainder (lfo.phase - startPhase - 0.5, 1.0), 0.0, 1e-6) << "note beats " << beats;

        for (int n = c.samplesPerCycle / 2; n < c.samplesPerCycle; ++n)
            lfo.tick();
        EXPECT_NEAR (std::remainder (lfo.phase - startPhase, 1.0), 0.0, 1e-6) << "note beats " << beats;

        // Transport stopped: the phase holds.
        lfo.frozen = true;
        const double held = lfo.phase;
        for (int n = 0; n < 100; ++n)
            lfo.tick();
        EXPECT_EQ (lfo.phase, held);
    }
}

// Skipping n ticks leaves the LFO exactly where n ticks would: phase and last square, for every
// shape, frozen or not, also when one tick steps past a whole cycle.
TEST (Lfo, SkippedTicksLeaveWhatTicksLeave)
{
    struct Case { int shape; float rate; double sampleRate; bool frozen; int n; };
    const Case cases[] = {
        { Lfo::triangle, 3.7f, 32000.0, false, 340 }, { Lfo::square, 256.0f, 32000.0, false, 300 },
        { Lfo::square, 40.0f, 32000.0, false, 0 },    { Lfo::ramp, 0.01f, 32000.0, false, 5000 },
        { Lfo::sine, 100.0f, 32000.0, true, 200 },    { Lfo::square, 200.0f, 50.0, false, 7 },
    };

    for (const auto& c : cases)
    {
        Lfo ticked, skipped;

        for (auto* lfo : { &ticked, &skipped })
        {
            lfo->setParameters (c.rate, 0.0f, c.shape);
            lfo->sampleRate = c.sampleRate;
            lfo->phase = 0.3;
            lfo->frozen = c.frozen;
            lfo->tick();
        }

        for (int k = 0; k < c.n; ++k)
            ticked.tick();

        skipped.skip (c.n);
        EXPECT_EQ (skipped.phase, ticked.phase) << "shape " << c.shape << " n " << c.n;
        EXPECT_EQ (skipped.lastSquare, ticked.lastSquare) << "shape " << c.shape << " n " << c.n;
    }
}
