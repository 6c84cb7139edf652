/*
 * Turns polled key and mouse states into a mask that gains bits while both keys stay held; update
 * and cancel change it through setMask alone, which drops repeats.
 */
#include "panel/OverrideGesture.h"

#include "windowkit/MillisecondCounter.h"

namespace panelparts
{
    OverrideGesture::OverrideGesture (std::function<void (int)> maskChanged) : onMaskChanged (std::move (maskChanged)) {}

    void OverrideGesture::update (bool both, bool any, int candidate, juce::uint32 now)
    {
        if (! any)
            blocked = false;

        if (blocked || ! both)
        {
            hoverBit = -1;
            setMask (0);
            return;
        }

        if (candidate != hoverBit)
        {
            hoverBit = candidate;
            hoverStartMs = now;
        }

        // Resting on candidate 2 from 1000 ms adds 4 to the mask at 1250 ms. Without a candidate,
        // rested is false, so nothing shifts by -1.
        const bool rested = candidate >= 0 && mscounter::elapsed (hoverStartMs, now) >= (juce::uint32) restMs;
        setMask (rested ? maskBits | (1 << candidate) : maskBits);
    }

    void OverrideGesture::cancel()
    {
        blocked = true;
        hoverBit = -1;
        setMask (0);
    }

    void OverrideGesture::setMask (int mask)
    {
        if (mask == maskBits)
            return;

        maskBits = mask;

        if (onMaskChanged)
            onMaskChanged (mask);
    }
}
