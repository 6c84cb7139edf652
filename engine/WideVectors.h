#pragma once

#include <atomic>

// The engine's wide paths: a few kernels (the resamplers' and the delay memory's interpolation
// sums, the output's cubic drives, the hysteresis solves) also exist in a form for AVX2 registers,
// four doubles wide (or two in the VEX encoding), taken at run time on a processor that has AVX2.
// The SSE2 paths stay the reference: a wide path runs the same operations lane for lane (an FMA
// only where the product it adds is exact), so both give the same results bit for bit. Tests
// switch the wide paths off to compare the two.
namespace widevectors
{
    // The processor has AVX2 and FMA (every AVX2 processor has both).
    bool available() noexcept;

    namespace detail
    {
        // available() && allowed, kept together so that the kernels' per-read check is one load.
        extern std::atomic<bool> wideEnabled;
    }

    // The wide paths run: available, and not switched off. Any thread; a relaxed atomic read,
    // inline because the delay memory asks it for every pair of reads.
    inline bool enabled() noexcept { return detail::wideEnabled.load (std::memory_order_relaxed); }

    // Switches the wide paths on (where available) or off for the whole process.
    void setAllowed (bool allowed) noexcept;
}
