#pragma once

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <unistd.h>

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

// The process's resident memory in MiB, and one "Rss..." line of /proc/self/status in MiB
// ("RssAnon": what the heap and other anonymous memory hold; "RssFile": pages of files, the
// program's own code and data among them).
inline double residentMiB()
{
    long pages = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

inline double statusMiB (const std::string& key)
{
    std::ifstream status ("/proc/self/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind (key + ":", 0) == 0)
            return std::stod (line.substr (key.size() + 1)) / 1024.0;

    return 0.0;
}
