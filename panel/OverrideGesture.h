#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace panelparts
{
    //==============================================================================================
    // The Ctrl+Alt override of single controls: while Ctrl and Alt are held, each control on which
    // the mouse rested for restMs keeps its bit in the mask, also after the mouse moved on;
    // releasing either key clears the whole mask. A cancel clears it and blocks it until neither
    // key is held. Every new mask goes to onMaskChanged (the panel hands it to the render and
    // repaints its highlights). Message thread only.
    class OverrideGesture
    {
    public:
        static constexpr int restMs = 250;

        explicit OverrideGesture (std::function<void (int mask)> onMaskChanged);

        // One step: both = Ctrl and Alt held, any = Ctrl or Alt held, candidate = the bit of the
        // control under the mouse (-1 none), now = the millisecond counter (its wrap is allowed for).
        void update (bool both, bool any, int candidate, juce::uint32 now);

        void cancel();

        int getMask() const noexcept { return maskBits; }
        bool holds (int bit) const noexcept { return bit >= 0 && (maskBits & (1 << bit)) != 0; }

    private:
        void setMask (int mask);

        const std::function<void (int)> onMaskChanged;
        bool blocked = false;
        int hoverBit = -1;
        juce::uint32 hoverStartMs = 0;
        int maskBits = 0;

        JUCE_DECLARE_NON_COPYABLE (OverrideGesture)
    };
}
