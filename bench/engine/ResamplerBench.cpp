/*
 * Times one SincResampler per case, kept across iterations and fed the same sine block, with the
 * benchmarks only choosing the rates and the input length.
 */
#include "BenchSupport.h"
#include "engine/SincResampler.h"

#include <cmath>
#include <vector>

namespace
{
    // One host block of 512 samples' worth of audio per iteration, in either direction.
    void runResampler (benchmark::State& state, double sourceRate, double targetRate, int blockIn)
    {
        SincResampler r (sourceRate, targetRate);
        r.reserve (blockIn);

        // The ratio counts input samples per output sample: 512 at 48 kHz become about 341 at 32
        // kHz, and 16 places are spare.
        std::vector<double> in ((size_t) blockIn), out ((size_t) (blockIn / r.getRatio()) + 16);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::sin (0.05 * (double) i);

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (r.process (out.data(), (int) out.size(), in.data(), blockIn));
            benchmark::ClobberMemory();
        }

        reportRealTimeShare (state, blockIn, sourceRate);
    }

    void BM_ResampleHostToInternal (benchmark::State& state)
    {
        const auto host = (double) state.range (0);
        runResampler (state, host, 32000.0, 512);
    }

    void BM_ResampleInternalToHost (benchmark::State& state)
    {
        const auto host = (double) state.range (0);
        // Rounded up to whole samples: at 48 kHz, 341.33 becomes 342 input samples, just over the
        // host block's time.
        runResampler (state, 32000.0, host, (int) std::ceil (512.0 * 32000.0 / host));
    }
}

BENCHMARK (BM_ResampleHostToInternal)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000);
BENCHMARK (BM_ResampleInternalToHost)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000);
