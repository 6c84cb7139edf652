#include "BenchSupport.h"
#include "engine/DelayCore.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    // A table of gentle low-pass sections, so that the filters do real work.
    CalibrationTable lowPassTable()
    {
        auto t = CalibrationTable::identity();
        const double section[6] { 0.0976, 0.1953, 0.0976, 1.0, -0.9428, 0.3333 };

        for (int s = 0; s < CalibrationTable::numSections; ++s)
            for (int k = 0; k < 6; ++k)
                t.values[(size_t) (6 * s + k)] = section[k];

        return t;
    }

    // Fractional delays with feedback, roll-off and low cut, and an output latency of 3 ticks.
    DelayCore::Controls benchControls (int multiply, bool hold)
    {
        DelayCore::Controls c;
        c.delayA = 3000.37;
        c.delayB = 4999.81;
        c.multiply = multiply;
        c.recircA = 0.8f;
        c.recircB = 0.7f;
        c.rolloffHzA = 6000.0f;
        c.rolloffHzB = 5000.0f;
        c.lowCutHzA = 80.0f;
        c.lowCutHzB = 120.0f;
        c.latencyTicks = 3.0;
        c.hold = hold;
        c.speed = hold ? 1.5 : 1.0;
        return c;
    }

    std::unique_ptr<DelayCore> makeCore (int multiply, bool hardware)
    {
        auto core = std::make_unique<DelayCore>();
        core->setCalibration (lowPassTable());
        core->prepare();
        core->hardware = hardware;
        core->prepareBlock (benchControls (multiply, false));
        return core;
    }
}

// One internal sample as the engine drives it: the per-sample setup, then the tick. Fractional
// delays (16-tap reads) and an output latency (separate output reads) make it the costly case.
// Arguments: MULTIPLY, emulation (0 HARDWARE, 1 MODERN), hold (1 plays a held loop).
static void BM_DelayCoreTick (benchmark::State& state)
{
    const int multiply = (int) state.range (0);
    const bool hardware = state.range (1) == 0;
    const bool hold = state.range (2) != 0;
    auto core = makeCore (multiply, hardware);

    constexpr int blockSize = 512;
    std::vector<double> input (blockSize);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3 * std::sin (0.05 * (double) i);

    core->trimStart = 0.1f;
    core->trimEnd = 0.9f;
    core->loopLength = 65536;

    const auto controls = benchControls (multiply, hold);
    double sum = 0.0;

    for (auto _ : state)
    {
        for (const double x : input)
        {
            core->prepareBlock (controls);
            double a, b;
            core->tick (x, a, b);
            sum += a + b;
        }

        benchmark::DoNotOptimize (sum);
    }

    reportRealTimeShare (state, blockSize, 32000.0);
}
BENCHMARK (BM_DelayCoreTick)
    ->ArgNames ({ "multiply", "modern", "hold" })
    ->Args ({ 1, 0, 0 })->Args ({ 2, 0, 0 })->Args ({ 4, 0, 0 })->Args ({ 8, 0, 0 })
    ->Args ({ 1, 1, 0 })->Args ({ 2, 1, 0 })->Args ({ 4, 1, 0 })->Args ({ 8, 1, 0 })
    ->Args ({ 1, 1, 1 });
