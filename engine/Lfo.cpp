#include "engine/Lfo.h"

#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void Lfo::setParameters (float newRate, float newDepth, int32_t newShape) noexcept
{
    rate = clampOrLow (newRate, minRate, maxRate);
    depth = clampOrLow (newDepth, 0.0f, 1.0f);
    shape = std::clamp (newShape, (int32_t) ramp, (int32_t) sine);
}

namespace
{
    inline void stepPhase (double& phase, double step) noexcept
    {
        phase += step;

        if (phase >= 1.0)
        {
            phase -= 1.0;

            // Only a sample rate below the LFO rate can step past a whole cycle.
            if (phase >= 1.0)
                phase -= std::floor (phase);
        }
    }
}

void Lfo::skip (int n) noexcept
{
    if (n <= 0)
        return;

    if (! frozen)
    {
        const double step = (double) rate / sampleRate;

        for (int k = 0; k < n; ++k)
            stepPhase (phase, step);
    }

    if (shape == square)
        lastSquare = phase < 0.5 ? 1.0 : -1.0;
}

double Lfo::tick() noexcept
{
    if (! frozen)
        stepPhase (phase, (double) rate / sampleRate);

    switch (shape)
    {
        case ramp:
            return 2.0 * phase - 1.0;

        case triangle:
            return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;

        case square:
            lastSquare = phase < 0.5 ? 1.0 : -1.0;
            return lastSquare;

        default:
            return std::sin (2.0 * std::numbers::pi * phase);
    }
}
