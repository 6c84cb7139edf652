/*
 * Times the control smoothers in blocks of 32 samples at 32 kHz, first alone and then as a linked
 * pair. The gliding cases set a new target between blocks once the last glide has settled, so
 * setTarget is part of the measured time. The final benchmark instead times one dB-to-knob
 * conversion per iteration and reports no real-time share.
 */
#include "BenchSupport.h"
#include "engine/ControlSmoother.h"

namespace
{
    constexpr double rate = 32000.0;
    constexpr int blockSamples = 32;
}

// One smoother always gliding: a new target across the full range whenever it settles.
static void BM_SmootherGlideRolloff (benchmark::State& state)
{
    ControlSmoother s;
    s.prepare (rate);
    s.setTarget (800.0, 0.0, 1, false);
    double knob = 1.0;

    for (auto _ : state)
    {
        // Read once per block, so a glide that ends inside a block leaves the rest of its 32
        // samples at rest.
        if (s.settled)
        {
            s.setTarget (rolloffHzFromKnob (knob), knob, blockSamples, false);
            knob = 1.0 - knob;
        }

        for (int i = 0; i < blockSamples; ++i)
            benchmark::DoNotOptimize (s.nextRolloffHz());
    }

    reportRealTimeShare (state, blockSamples, rate);
}
BENCHMARK (BM_SmootherGlideRolloff);

// The common case: a control at rest.
static void BM_SmootherSettled (benchmark::State& state)
{
    ControlSmoother s;
    s.prepare (rate);
    s.setTarget (800.0, 0.0, 1, false);

    for (auto _ : state)
        for (int i = 0; i < blockSamples; ++i)
            benchmark::DoNotOptimize (s.nextRolloffHz());

    reportRealTimeShare (state, blockSamples, rate);
}
BENCHMARK (BM_SmootherSettled);

// Both roll-off smoothers of a linked pair crossing the full range against each other.
static void BM_LinkedPairGlideRolloff (benchmark::State& state)
{
    ControlSmoother a, b;
    a.prepare (rate);
    b.prepare (rate);
    a.setTarget (800.0, 0.0, 1, false);
    b.setTarget (15000.0, 1.0, 1, false);
    LinkedSmootherPair pair (rolloffHzFromKnob, rolloffLog2FromKnob, hzFromLog2, rolloffKnobFromLog2);
    double knob = 1.0;

    for (auto _ : state)
    {
        // Waiting for both starts the two glides together: a heads for knob 1 while b heads for 0,
        // then the reverse.
        if (a.settled && b.settled)
        {
            const bool startedA = a.setTarget (rolloffHzFromKnob (knob), knob, blockSamples, false);
            const bool startedB = b.setTarget (rolloffHzFromKnob (1.0 - knob), 1.0 - knob, blockSamples, false);
            pair.update (a, b, startedA, startedB, false);
            knob = 1.0 - knob;
        }

        for (int i = 0; i < blockSamples; ++i)
        {
            double va = 0.0, vb = 0.0;
            pair.nextValues (a, b, &ControlSmoother::nextRolloffHz, va, vb);
            benchmark::DoNotOptimize (va);
            benchmark::DoNotOptimize (vb);
        }
    }

    reportRealTimeShare (state, blockSamples, rate);
}
BENCHMARK (BM_LinkedPairGlideRolloff);

static void BM_OutputMixTapKnobFromDb (benchmark::State& state)
{
    double db = -40.0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (outputMixTapKnobFromDb (db));
        // Climbs from -40 in steps of 0.37; the test sees the value before the step, so the last
        // one before the wrap is about 0.33.
        db = db < 0.0 ? db + 0.37 : -40.0;
    }
}
BENCHMARK (BM_OutputMixTapKnobFromDb);
