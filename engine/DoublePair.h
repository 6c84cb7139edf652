#pragma once

#include <cstdint>
#include <cstring>

// Two doubles in one SSE2 / NEON register, for signal code that runs the same arithmetic on two
// channels (or two halves of a sum) at once. GCC and Clang lower the operators themselves; each
// lane rounds exactly as the scalar operation would, so paired code gives the scalar results bit
// for bit (the project builds without FMA contraction).
typedef double DoublePair __attribute__ ((vector_size (16)));
typedef int64_t PairMask __attribute__ ((vector_size (16)));   // a lane comparison: all ones or 0

inline DoublePair loadPair (const double* p) noexcept
{
    DoublePair v;
    std::memcpy (&v, p, sizeof (v));   // unaligned
    return v;
}

inline DoublePair splat (double x) noexcept   { return DoublePair { x, x }; }

// std::abs of each lane: the sign bit cleared, so -0 gives +0 and NaN stays NaN.
inline DoublePair absOfLanes (DoublePair x) noexcept
{
    return (DoublePair) ((PairMask) x & ~(PairMask) splat (-0.0));
}

// Lane by lane `mask ? a : b`.
inline DoublePair selectLanes (PairMask mask, DoublePair a, DoublePair b) noexcept
{
    return (DoublePair) (((PairMask) a & mask) | ((PairMask) b & ~mask));
}

// std::clamp (x, low, high) of each lane, NaN passing through as it does there.
inline DoublePair clampLanes (DoublePair x, double low, double high) noexcept
{
    const DoublePair lo = splat (low), hi = splat (high);
    return selectLanes (x < lo, lo, selectLanes (hi < x, hi, x));
}
