#pragma once

#include "engine/DoublePair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The gain-ranging converter of the emulated unit: quiet signal is amplified by 10, 20 or 30 dB
// before quantising and divided back afterwards, so low levels keep more resolution; the gain
// steps down as soon as the quantised value comes near full scale. Two quantisers: MODERN (steps
// of 1/1024 over [-1, 1], one step of triangular dither) and HARDWARE (steps of 1/512 over
// [-1, 511/512], a small triangular dither that one converter can hand to the other).
//
// The members are public because the owner drives them directly: it sets `hardware` from the
// emulation choice and copies one converter's `lastDither` into the other's `handedDither`.
// Everything except the constructor is allocation-free and safe on the audio thread.
class ConverterModel
{
public:
    ConverterModel() noexcept;

    // Sets the quiet window for the rate (25 ms), stores the seed, restarts the generator from it
    // and clears the range state. `hardware` is left as it is.
    void prepare (double rate, uint64_t newSeed) noexcept;

    // Puts the generator back to `seed` and clears the range and hand-over state (the quiet
    // window, the dither amplitude and `hardware` stay).
    void reset() noexcept;

    // One converted sample: the HARDWARE quantiser when `hardware` is set, else the MODERN one.
    double process (double x) noexcept   { return hardware ? quantise (x) : quantiseModern (x); }

    // The HARDWARE conversion; uses (and clears) a handed-over dither value when one is pending.
    double quantise (double x) noexcept;

    // The MODERN conversion, for callers that already know the emulation.
    double quantiseModern (double x) noexcept;

    // Hands a dither value over to this converter's next HARDWARE conversion.
    void handOverDither (double dither) noexcept   { handedDither = dither; handedOver = true; }

    // One step of the 48-bit linear congruential generator (the one behind juce::Random): the
    // state advances and bits 16..47 of the new state, scaled by 2^-32, give a value in [0, 1).
    static double nextUniform (uint64_t& state) noexcept
    {
        state = (state * generatorMultiplier + generatorIncrement) & generatorMask;
        return (double) (uint32_t) (state >> 16) * 0x1p-32;
    }

    // Two generator steps: the whole numbers behind their two uniform values (bits 16..47 of each
    // new state). The state is masked once: the low 48 bits of a product and a sum depend only on
    // the low 48 bits of their operands.
    static void nextTwoSteps (uint64_t& state, int64_t& first, int64_t& second) noexcept
    {
        const uint64_t afterFirst = state * generatorMultiplier + generatorIncrement;
        const uint64_t afterSecond = afterFirst * generatorMultiplier + generatorIncrement;
        first = (uint32_t) (afterFirst >> 16);
        second = (uint32_t) (afterSecond >> 16);
        state = afterSecond & generatorMask;
    }

    // (second - first) of two generator steps: triangular dither in (-1, 1), as the delay core's
    // record dither and the engine's output dither use it. The difference of two multiples of
    // 2^-32 below 1 is exact, so it is taken before the one scaling.
    static double nextTriangular (uint64_t& state) noexcept
    {
        int64_t first, second;
        nextTwoSteps (state, first, second);
        return (double) (second - first) * 0x1p-32;
    }

    // A 48-bit generator state from the clock, for generators built before they are seeded.
    static uint64_t randomState() noexcept;

    static constexpr uint64_t defaultSeed = 0x5eed0075;
    static constexpr uint64_t generatorMultiplier = 0x5deece66dull, generatorIncrement = 11u;
    static constexpr uint64_t generatorMask = 0xffffffffffffull;
    static constexpr double hardwareDitherAmplitude = 1.2570131960572669e-4;   // 10^-4.29 / 0.408

    int32_t rangeIndex = 0;          // 0..3: gain 0, 10, 20, 30 dB
    bool rangeDownPending = false;   // the last output came near full scale
    int32_t quietCount = 0;          // consecutive quiet outputs
    int32_t quietWindow = 800;       // quiet outputs needed to step the gain up
    uint64_t generatorState = 0;     // 48 bits used; seeded at random until prepared
    uint64_t seed = defaultSeed;
    bool hardware = false;
    double ditherAmplitude = 0.0;
    double lastDither = 0.0;         // dither used by the last HARDWARE conversion
    double handedDither = 0.0;
    bool handedOver = false;

private:
    double beginConversion() noexcept;
    double endConversion (double q, double gain) noexcept;
};

//==============================================================================
// The conversions run twice per internal sample: inline.

namespace convertermodel
{
    constexpr double rangeGains[4] { 1.0, 3.1622776601683795, 10.0, 31.622776601683793 };
    constexpr double nearFullScale = 0.875;
    constexpr double quietLevel = 0.25;
    constexpr double hardwareTop = 0.998046875;   // 511/512: two's complement stops one step short

    // Rounds halves away from zero. The callers keep |v| far below 2^62, so the truncation is
    // exact and the fraction v - t carries no rounding error; this avoids a libm call per sample.
    // The two steps come from comparison masks, not branches: the fraction of a dithered signal
    // is random, and a branch on it would be mispredicted every few samples.
    inline double roundHalfAway (double v) noexcept
    {
        const auto t = (double) (int64_t) v;
        const DoublePair fraction = splat (v - t);
        const DoublePair up = maskLanes (fraction >= 0.5, splat (1.0));
        const DoublePair down = maskLanes (fraction <= -0.5, splat (1.0));
        return t + up[0] - down[0];
    }

    // Limits to [-1, 1]; NaN becomes silence rather than passing through the clamp.
    inline double limitToFullScale (double v) noexcept
    {
        return v == v ? std::clamp (v, -1.0, 1.0) : 0.0;
    }
}

inline double ConverterModel::beginConversion() noexcept
{
    if (rangeDownPending)
    {
        rangeIndex = std::max (rangeIndex - 1, 0);
        rangeDownPending = false;
    }

    return convertermodel::rangeGains[std::clamp (rangeIndex, 0, 3)];
}

inline double ConverterModel::endConversion (double q, double gain) noexcept
{
    const double magnitude = std::abs (q);

    if (magnitude > convertermodel::nearFullScale)
        rangeDownPending = true;

    if (magnitude < convertermodel::quietLevel)
    {
        if (++quietCount >= quietWindow)
        {
            if (rangeIndex <= 2)
                ++rangeIndex;

            quietCount = 0;
        }
    }
    else
    {
        quietCount = 0;
    }

    return q / gain;
}

inline double ConverterModel::quantiseModern (double x) noexcept
{
    const double gain = beginConversion();
    const double c = convertermodel::limitToFullScale (gain * x);
    int64_t first, second;
    nextTwoSteps (generatorState, first, second);
    const double dither = (double) (first - second) * 0x1p-32;   // the first uniform less the second, exactly
    const double q = std::clamp (convertermodel::roundHalfAway ((dither * 0x1p-10 + c) * 1024.0) / 1024.0, -1.0, 1.0);
    return endConversion (q, gain);
}

inline double ConverterModel::quantise (double x) noexcept
{
    const double gain = beginConversion();

    // The generator advances even when a handed-over value replaces its dither, so both
    // converters of a pair stay on their own sequences.
    int64_t first, second;
    nextTwoSteps (generatorState, first, second);
    const double e = handedOver ? handedDither : (double) (first - second) * 0x1p-32;   // first uniform less second
    handedOver = false;
    lastDither = e;

    const double g = convertermodel::limitToFullScale (gain * ditherAmplitude * e + gain * x);
    const double q = std::clamp (convertermodel::roundHalfAway (g * 512.0) / 512.0, -1.0, convertermodel::hardwareTop);
    return endConversion (q, gain);
}
