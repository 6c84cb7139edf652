#include "engine/ConverterModel.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double rangeGains[4] { 1.0, 3.1622776601683795, 10.0, 31.622776601683793 };
    constexpr double nearFullScale = 0.875;
    constexpr double quietLevel = 0.25;
    constexpr double hardwareTop = 0.998046875;   // 511/512: two's complement stops one step short

    // Rounds halves away from zero. The callers keep |v| far below 2^62, so the truncation is
    // exact and the fraction v - t carries no rounding error; this avoids a libm call per sample.
    inline double roundHalfAway (double v) noexcept
    {
        const auto t = (double) (int64_t) v;
        const double fraction = v - t;
        return t + (fraction >= 0.5 ? 1.0 : 0.0) - (fraction <= -0.5 ? 1.0 : 0.0);
    }

    // Limits to [-1, 1]; NaN becomes silence rather than passing through the clamp.
    inline double limitToFullScale (double v) noexcept
    {
        return v == v ? std::clamp (v, -1.0, 1.0) : 0.0;
    }
}

uint64_t ConverterModel::randomState() noexcept
{
    return (uint64_t) juce::Random().nextInt64() & 0xffffffffffffull;
}

ConverterModel::ConverterModel() noexcept
    : generatorState (randomState())
{
}

void ConverterModel::prepare (double rate, uint64_t newSeed) noexcept
{
    quietWindow = (int32_t) std::lround (rate * 0.025);
    seed = newSeed;
    ditherAmplitude = hardwareDitherAmplitude;
    reset();
}

void ConverterModel::reset() noexcept
{
    generatorState = seed;
    rangeIndex = 0;
    rangeDownPending = false;
    quietCount = 0;
    lastDither = 0.0;
    handedOver = false;
}

double ConverterModel::beginConversion() noexcept
{
    if (rangeDownPending)
    {
        rangeIndex = std::max (rangeIndex - 1, 0);
        rangeDownPending = false;
    }

    return rangeGains[std::clamp (rangeIndex, 0, 3)];
}

double ConverterModel::endConversion (double q, double gain) noexcept
{
    const double magnitude = std::abs (q);

    if (magnitude > nearFullScale)
        rangeDownPending = true;

    if (magnitude < quietLevel)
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

double ConverterModel::quantiseModern (double x) noexcept
{
    const double gain = beginConversion();
    const double c = limitToFullScale (gain * x);
    const double u1 = nextUniform (generatorState);
    const double u2 = nextUniform (generatorState);
    const double q = std::clamp (roundHalfAway (((u1 - u2) * 0x1p-10 + c) * 1024.0) / 1024.0, -1.0, 1.0);
    return endConversion (q, gain);
}

double ConverterModel::quantise (double x) noexcept
{
    const double gain = beginConversion();

    // The generator advances even when a handed-over value replaces its dither, so both
    // converters of a pair stay on their own sequences.
    const double u1 = nextUniform (generatorState);
    const double u2 = nextUniform (generatorState);
    const double e = handedOver ? handedDither : u1 - u2;
    handedOver = false;
    lastDither = e;

    const double g = limitToFullScale (gain * ditherAmplitude * e + gain * x);
    const double q = std::clamp (roundHalfAway (g * 512.0) / 512.0, -1.0, hardwareTop);
    return endConversion (q, gain);
}
