#include "engine/Lfo.h"

#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>

void Lfo::setParameters (float newRate, float newDepth, int32_t newShape) noexcept
{
    rate = clampOrLow (newRate, minRate, maxRate);
    depth = clampOrLow (newDepth, 0.0f, 1.0f);
    shape = std::clamp (newShape, (int32_t) ramp, (int32_t) sine);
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
