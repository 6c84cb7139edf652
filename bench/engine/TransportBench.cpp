/*
 * Times 32 kHz modulation one sample per iteration, first whole and then in parts. The whole path
 * turns an LFO value into a speed, advances the tape by it and looks up two ages; the others time
 * the age lookup, the inverse speed curve and the LFO alone. Both age benchmarks fill the tape
 * before timing starts.
 */
#include "BenchSupport.h"
#include "engine/Lfo.h"
#include "engine/TapeTransport.h"

#include <memory>

namespace
{
    constexpr double internalRate = 32000.0;
    constexpr int engineHistory = 524352;

    std::unique_ptr<TapeTransport> makeFullTape()
    {
        auto tape = std::make_unique<TapeTransport>();
        tape->prepare (engineHistory);
        // As many unit steps as the history length, so that lookups deep in the tape find written
        // positions.
        for (int n = 0; n < engineHistory; ++n)
            tape->advance (1.0);
        return tape;
    }
}

// One internal sample of HARDWARE modulation: LFO, speed curve, advance and both taps' ages.
static void BM_TapeHardwareSample (benchmark::State& state)
{
    auto tape = makeFullTape();
    Lfo lfo;
    lfo.setParameters (5.0f, 0.5f, (int) state.range (0));

    for (auto _ : state)
    {
        const double control = 0.3 + 0.25 * lfo.tick();
        tape->advance (tape->speedForControl (control));
        benchmark::DoNotOptimize (tape->ageForDistance (15360.0, 0));
        // 8 x 65536 is 524288, 64 short of the 524352 steps written beforehand.
        benchmark::DoNotOptimize (tape->ageForDistance (65536.0 * 8.0, 1));
    }

    // 100 percent is one sample period, 31.25 microseconds, so 312.5 ns reads as 1 percent.
    reportRealTimeShare (state, 1.0, internalRate);
}
BENCHMARK (BM_TapeHardwareSample)->Arg (Lfo::triangle)->Arg (Lfo::square);

// A tap whose delay jumps every sample: the search bisects the whole history each time.
static void BM_TapeAgeAfterJump (benchmark::State& state)
{
    auto tape = makeFullTape();
    double target = 1000.0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (tape->ageForDistance (target, 0));
        target = target < 2000.0 ? 400000.0 : 1000.0;
    }

    reportRealTimeShare (state, 1.0, internalRate);
}
BENCHMARK (BM_TapeAgeAfterJump);

// The inverse runs every sample while ADJUST glides.
static void BM_TapeControlForSpeed (benchmark::State& state)
{
    TapeTransport tape;
    double speed = 1.0;

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (tape.controlForSpeed (speed));
        speed = speed < 1.99 ? speed + 0.0001 : 1.0;
    }

    reportRealTimeShare (state, 1.0, internalRate);
}
BENCHMARK (BM_TapeControlForSpeed);

static void BM_LfoTick (benchmark::State& state)
{
    Lfo lfo;
    lfo.setParameters (7.0f, 1.0f, (int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (lfo.tick());

    reportRealTimeShare (state, 1.0, internalRate);
}
// Covers each integer from ramp to sine, so a shape is timed only if its constant lies in that
// range.
BENCHMARK (BM_LfoTick)->DenseRange (Lfo::ramp, Lfo::sine);
