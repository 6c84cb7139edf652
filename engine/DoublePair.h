#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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

// Lane by lane `a > b ? a : b` and `a < b ? a : b`: exactly what those comparisons give, NaN and
// signed zeros included (one MAXPD / MINPD with SSE2, whose definition they are).
inline DoublePair greaterOfLanes (DoublePair a, DoublePair b) noexcept
{
#if defined(__SSE2__)
    return (DoublePair) _mm_max_pd ((__m128d) a, (__m128d) b);
#else
    return selectLanes (a > b, a, b);
#endif
}

inline DoublePair lesserOfLanes (DoublePair a, DoublePair b) noexcept
{
#if defined(__SSE2__)
    return (DoublePair) _mm_min_pd ((__m128d) a, (__m128d) b);
#else
    return selectLanes (a < b, a, b);
#endif
}

// `x < low ? low : (x > high ? high : x)` of each lane for low <= high, which is also std::clamp
// (x, low, high): NaN passes through, as it does there.
inline DoublePair clampLanes (DoublePair x, DoublePair low, DoublePair high) noexcept
{
    return lesserOfLanes (high, greaterOfLanes (low, x));
}

inline DoublePair clampLanes (DoublePair x, double low, double high) noexcept
{
    return clampLanes (x, splat (low), splat (high));
}
