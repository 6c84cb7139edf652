#pragma once

#include <juce_core/juce_core.h>

// Small rules the browser's layouts share: lengths taken from what remains, never more than it
// and never below 0.
namespace browsergeometry
{
    // Up to want of what remains; the rest stays in remaining.
    inline int take (int& remaining, int want)
    {
        const int taken = juce::jlimit (0, juce::jmax (0, remaining), want);
        remaining -= taken;
        return taken;
    }

    // x units at scale, to the nearest pixel (halves to even, as JUCE rounds).
    inline int scaledUnits (float units, float scale)
    {
        return juce::roundToInt (units * scale);
    }
}
