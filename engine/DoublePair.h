#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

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

inline void storePair (double* p, DoublePair x) noexcept
{
    std::memcpy (p, &x, sizeof (x));   // unaligned
}

constexpr DoublePair splat (double x) noexcept   { return DoublePair { x, x }; }

// A value of signal code written once for one channel (double) and for two side by side
// (DoublePair, every lane alike).
template <typename Value>
constexpr Value broadcast (double x) noexcept
{
    if constexpr (std::is_same_v<Value, DoublePair>)
        return splat (x);
    else
        return x;
}

// std::abs of each lane: the sign bit cleared, so -0 gives +0 and NaN stays NaN.
inline DoublePair absOfLanes (DoublePair x) noexcept
{
    return (DoublePair) ((PairMask) x & ~(PairMask) splat (-0.0));
}

// Lane by lane `mask ? a : b`. With SSE2 written as the three bit operations themselves: GCC
// otherwise turns a mask made of comparisons into a lane-by-lane branch.
inline DoublePair selectLanes (PairMask mask, DoublePair a, DoublePair b) noexcept
{
#if defined(__SSE2__)
    const auto m = (__m128d) mask;
    return (DoublePair) _mm_or_pd (_mm_and_pd (m, (__m128d) a), _mm_andnot_pd (m, (__m128d) b));
#else
    return (DoublePair) (((PairMask) a & mask) | ((PairMask) b & ~mask));
#endif
}

// Lane by lane `mask ? a : 0` (+0): the same bits as selectLanes (mask, a, splat (0.0)).
inline DoublePair maskLanes (PairMask mask, DoublePair a) noexcept
{
#if defined(__SSE2__)
    return (DoublePair) _mm_and_pd ((__m128d) mask, (__m128d) a);
#else
    return (DoublePair) ((PairMask) a & mask);
#endif
}

// Lane by lane `a && b` of two comparisons, as one AND of their bits (see selectLanes).
inline PairMask bothMasks (PairMask a, PairMask b) noexcept
{
#if defined(__SSE2__)
    return (PairMask) _mm_and_pd ((__m128d) a, (__m128d) b);
#else
    return a & b;
#endif
}

// The lanes of a comparison as two bits: bit 0 for lane 0, bit 1 for lane 1.
inline int laneBits (PairMask mask) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_pd ((__m128d) mask);
#else
    return (mask[0] != 0 ? 1 : 0) | (mask[1] != 0 ? 2 : 0);
#endif
}

// std::isfinite of each lane: x - x is +0 for every finite x and NaN for infinities and NaN.
inline PairMask finiteLanes (DoublePair x) noexcept
{
    return (x - x) == 0.0;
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

// std::max (a, b) of two doubles as one MAXSD: exactly (a < b) ? b : a, NaN and signed zeros
// included, without the branch GCC otherwise emits (costly where the larger is random).
inline double greaterOf (double a, double b) noexcept
{
    return greaterOfLanes (splat (b), splat (a))[0];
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
