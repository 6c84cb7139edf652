#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

// The window's size rules: a fixed ratio of 1142 x 372, at least half that size, and at most 90 %
// of the user area of the display the window is on. Pure functions of the stored width and the
// display's user area, so the rules can be checked for any display.
namespace editorsize
{
    inline constexpr int designWidth = 1142;
    inline constexpr int designHeight = 372;
    inline constexpr int minimumWidth = 571;
    inline constexpr int minimumHeight = 186;

    // The largest size a constrainer takes: what stands for "no maximum".
    inline constexpr int noMaximum = 0x3fffffff;

    struct Limits
    {
        int minimumWidth = editorsize::minimumWidth;
        int minimumHeight = editorsize::minimumHeight;
        int maximumWidth = noMaximum;
        int maximumHeight = noMaximum;
    };

    // The height that keeps the design ratio, rounded to the nearest integer (halves to even).
    int heightForWidth (int width);

    // The limits for a display's user area. With no display the area is empty: the window then has
    // no maximum, only the minimum (a maximum of 0 x 0 would make it vanish).
    Limits computeLimits (juce::Rectangle<int> userArea);

    // The opening size: the stored width when there is one, else the width kept in the bank's
    // Default, else the design width; at least the minimum width; reduced, keeping the ratio, to
    // 90 % of the user area when that is not empty.
    juce::Point<int> computeInitialSize (int storedWidth, int defaultPresetWidth, juce::Rectangle<int> userArea);

    // The size a window of size must shrink to under limits, keeping the ratio; none when it fits.
    std::optional<juce::Point<int>> shrinkToLimits (juce::Point<int> size, const Limits& limits);
}
