#pragma once

#include "engine/DoublePair.h"

#include <algorithm>
#include <type_traits>

// Small pieces of signal code shared by the engine and its delay core. All of them are
// allocation-free and safe on the audio thread.

// Clamps into [low, high]; NaN gives low, so that no undefined control can reach an index, a
// coefficient or a phase.
template <typename T>
constexpr T clampOrLow (T v, std::type_identity_t<T> low, std::type_identity_t<T> high) noexcept
{
    return v >= low ? (v <= high ? v : high) : low;
}

// The step per sample of a linear ramp that covers `span` in `seconds` at `rate` (the whole span
// in one sample when that is shorter than a sample).
inline double rampStep (double span, double rate, double seconds) noexcept
{
    return span / std::max (1.0, rate * seconds);
}

// One step of a value moving toward a target by a fixed step, never past it.
constexpr double stepToward (double value, double target, double step) noexcept
{
    if (value < target)
        return value + step < target ? value + step : target;

    if (value > target)
        return value - step > target ? value - step : target;

    return value;
}

// A value that moves toward a target by a fixed step per sample and never past it.
struct LinearRamp
{
    double value = 0.0;
    double step = 1.0;

    double moveToward (double target) noexcept
    {
        value = stepToward (value, target, step);
        return value;
    }
};

// First-order DC blocker y = x - x1 + r y1; the pole r comes with every sample, so that one
// coefficient serves every blocker of a rate. For one channel (double) or two side by side
// (DoublePair, each lane as the one-channel blocker).
template <typename Value>
struct BasicDcBlocker
{
    Value x1 {}, y1 {};

    Value process (Value x, double r) noexcept
    {
        const Value y = x - x1 + r * y1;
        x1 = x;
        y1 = y;
        return y;
    }

    void clear() noexcept { x1 = Value {}; y1 = Value {}; }
};

using DcBlocker = BasicDcBlocker<double>;
using DcBlockerPair = BasicDcBlocker<DoublePair>;
