#pragma once

#include <benchmark/benchmark.h>

// Reports a benchmark's cost as the share of one core that real time needs: the time spent per
// processed sample divided by the sample period. Call once after the timing loop.
inline void reportRealTimeShare (benchmark::State& state, double samplesPerIteration, double sampleRate)
{
    state.SetItemsProcessed (static_cast<int64_t> (state.iterations() * samplesPerIteration));
    // An iteration-invariant rate is value x iterations / seconds; inverted, with the value
    // samples / (rate x 100), it reads seconds per sample over the sample period, in percent.
    state.counters["samples_per_s"] = benchmark::Counter (samplesPerIteration,
                                                          benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rt_share_pct"] = benchmark::Counter (samplesPerIteration / (sampleRate * 100.0),
                                                         benchmark::Counter::kIsIterationInvariantRate
                                                             | benchmark::Counter::kInvert);
}
