/*
 * Times tapDelayMs over steps 1 to 67 in turn, one call per iteration.
 */
#include "BenchSupport.h"
#include "engine/EngineParams.h"

static void BM_TapDelayMs (benchmark::State& state)
{
    int step = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (tapDelayMs (step, true, 120.0, 1));
        step = step % 67 + 1;
    }
}
BENCHMARK (BM_TapDelayMs);
