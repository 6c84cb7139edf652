/*
 * Steps the phase n separate times instead of adding one product, so rounding matches repeated
 * tick() calls.
 */
#include "engine/Lfo.h"

#include <cmath>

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
