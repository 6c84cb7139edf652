#include "BenchSupport.h"
#include "engine/ConverterModel.h"
#include "engine/HysteresisModel.h"
#include "engine/WideVectors.h"

#include <array>
#include <cmath>

namespace
{
    constexpr int blockSize = 1024;

    // A program-like signal: a few partials and some level movement, so the converter ranges
    // and the hysteresis leaves its linear region now and then.
    std::array<double, blockSize> makeBlock (double level)
    {
        std::array<double, blockSize> block {};
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) i] = level * (0.6 * std::sin (i * 0.0491) + 0.3 * std::sin (i * 0.377 + 1.0))
                                    * (0.5 + 0.5 * std::sin (i * 0.00614));
        return block;
    }
}

static void BM_ConverterPerSample (benchmark::State& state)
{
    const auto block = makeBlock (0.9);
    ConverterModel converter;
    converter.hardware = state.range (0) != 0;
    converter.prepare (32000.0, 0x5eed0075a);

    for (auto _ : state)
        for (const double x : block)
            benchmark::DoNotOptimize (converter.process (x));

    reportRealTimeShare (state, blockSize, 32000.0);
}
BENCHMARK (BM_ConverterPerSample)->ArgName ("hardware")->Arg (0)->Arg (1);

static void BM_HysteresisPerSample (benchmark::State& state)
{
    const auto block = makeBlock ((double) state.range (0) / 100.0);
    HysteresisModel model;
    model.prepare (48000.0);

    for (auto _ : state)
    {
        for (double x : block)
        {
            model.process (x, 0);
            benchmark::DoNotOptimize (x);
        }
    }

    reportRealTimeShare (state, blockSize, 48000.0);
}
BENCHMARK (BM_HysteresisPerSample)->ArgName ("level_pct")->Arg (10)->Arg (100)->Arg (200);

// Both channels per sample, as the output stage runs them; the two solutions overlap in the CPU.
static void BM_HysteresisStereoPerSample (benchmark::State& state)
{
    const auto block = makeBlock (1.0);
    HysteresisModel model;
    model.prepare (48000.0);

    for (auto _ : state)
    {
        for (const double x : block)
        {
            double left = x, right = -0.7 * x;
            model.process (left, 0);
            model.process (right, 1);
            benchmark::DoNotOptimize (left);
            benchmark::DoNotOptimize (right);
        }
    }

    reportRealTimeShare (state, blockSize, 48000.0);
}
BENCHMARK (BM_HysteresisStereoPerSample);

static void BM_SoftClipAndCubicPerSample (benchmark::State& state)
{
    const auto block = makeBlock (3.0);
    AdaaSoftClipper clipper;
    clipper.setShape (AdaaSoftClipper::firstStageShape);
    ChannelRampPair drives;
    drives.prepare (48000.0);

    for (auto _ : state)
        for (const double x : block)
            benchmark::DoNotOptimize (drives.saturate (clipper.process (x), 0));

    reportRealTimeShare (state, blockSize, 48000.0);
}
BENCHMARK (BM_SoftClipAndCubicPerSample);

// Both channels over a block, as the output stage runs them in the default state (wide: the same
// solve in the VEX encoding where the processor has AVX2).
static void BM_HysteresisStereoBlock (benchmark::State& state)
{
    widevectors::setAllowed (state.range (0) != 0);
    auto left = makeBlock (1.0), right = makeBlock (-0.7);
    HysteresisModel model;
    model.prepare (48000.0);

    for (auto _ : state)
    {
        auto l = left, r = right;
        model.processPairs (l.data(), r.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (r.data());
    }

    widevectors::setAllowed (true);
    reportRealTimeShare (state, blockSize, 48000.0);
}
BENCHMARK (BM_HysteresisStereoBlock)->ArgName ("wide")->Arg (0)->Arg (1);

// The main and the Echo pairs over a block, as the output stage runs them with separate outputs
// (wide: the four-lane AVX2 solve where the processor has it, else the SSE2 pairs one after the other).
static void BM_HysteresisTwoPairsBlock (benchmark::State& state)
{
    widevectors::setAllowed (state.range (0) != 0);
    auto left = makeBlock (1.0), right = makeBlock (-0.7), echoLeft = makeBlock (0.4), echoRight = makeBlock (2.0);
    HysteresisModel main, echo;
    main.prepare (48000.0);
    echo.prepare (48000.0);

    for (auto _ : state)
    {
        auto l = left, r = right, el = echoLeft, er = echoRight;
        HysteresisModel::processTwoPairs (main, l.data(), r.data(), echo, el.data(), er.data(), blockSize);
        benchmark::DoNotOptimize (l.data());
        benchmark::DoNotOptimize (el.data());
    }

    widevectors::setAllowed (true);
    reportRealTimeShare (state, blockSize, 48000.0);
}
BENCHMARK (BM_HysteresisTwoPairsBlock)->ArgName ("wide")->Arg (0)->Arg (1);
