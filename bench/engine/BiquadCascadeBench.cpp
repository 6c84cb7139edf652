#include "BenchSupport.h"
#include "engine/BiquadCascade.h"

#include <cmath>
#include <vector>

// A voicing cascade (three sections) over an internal-rate block, one sample at a time as the
// engine runs it.
static void BM_VoicingCascade (benchmark::State& state)
{
    const VoicingSet set { 0.0976, 0.1953, 0.0976, 1.0, -0.9428, 0.3333, 0.0976, 0.1953, 0.0976, 1.0,
                           -0.9428, 0.3333, 0.0976, 0.1953, 0.0976, 1.0, -0.9428, 0.3333 };
    BiquadCascade cascade;
    cascade.load (makeVoicingSnapshot (set));

    constexpr int blockSize = 512;
    std::vector<double> block (blockSize);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = std::sin (0.05 * (double) i);

    for (auto _ : state)
    {
        for (auto& x : block)
            x = cascade.process (x) * 0.999 + 1.0e-3;   // keeps the signal alive and finite

        benchmark::ClobberMemory();
    }

    benchmark::DoNotOptimize (block.data());
    reportRealTimeShare (state, blockSize, 32000.0);
}
BENCHMARK (BM_VoicingCascade);
