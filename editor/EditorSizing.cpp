/*
 * Computes window sizes at the design ratio: the width leads, and the height takes over when the
 * one that follows from the width is too large. Cuts to a display's limits truncate, so rounding
 * can't push a side past them, while an uncut width gets a rounded height.
 */
#include "editor/EditorSizing.h"

#include <cmath>

namespace editorsize
{
    namespace
    {
        // Multiplied before dividing, so whole results stay whole.
        int widthForHeightTruncated (double height)    { return (int) (height * designWidth / designHeight); }
        int heightForWidthTruncated (double width)     { return (int) (width * designHeight / designWidth); }
    }

    int heightForWidth (int width)
    {
        return (int) std::nearbyint ((double) width * designHeight / designWidth);
    }

    Limits computeLimits (juce::Rectangle<int> userArea)
    {
        if (userArea.isEmpty())
            return {};

        const int maxW = (int) (userArea.getWidth() * 0.9);
        const int maxH = (int) (userArea.getHeight() * 0.9);
        // The minimum gives way on a small display: a 600 wide area has a maximum of 540, so the
        // minimum width becomes 540, not 571.
        return { juce::jmin (minimumWidth, maxW), juce::jmin (minimumHeight, maxH), maxW, maxH };
    }

    juce::Point<int> computeInitialSize (int storedWidth, int defaultPresetWidth, juce::Rectangle<int> userArea)
    {
        int w = storedWidth >= 1 ? storedWidth : defaultPresetWidth >= 1 ? defaultPresetWidth : designWidth;
        w = juce::jmax (w, minimumWidth);
        int h = heightForWidth (w);

        if (userArea.isEmpty())
            return { w, h };

        const double maxW = userArea.getWidth() * 0.9, maxH = userArea.getHeight() * 0.9;

        if (w > maxW)
        {
            w = (int) maxW;
            h = heightForWidthTruncated (maxW);
        }

        // A 2000 x 300 area allows 1800 x 270: 1142 x 372 passes the width check, then becomes 828
        // x 270.
        if (h > maxH)
        {
            h = (int) maxH;
            w = widthForHeightTruncated (maxH);
        }

        return { w, h };
    }

    std::optional<juce::Point<int>> shrinkToLimits (juce::Point<int> size, const Limits& limits)
    {
        // A window without a width is left alone.
        if (size.x < 1)
            return std::nullopt;

        const int maxW = limits.maximumWidth, maxH = limits.maximumHeight;

        if (size.x > maxW)
        {
            const int h = heightForWidthTruncated (maxW);

            if (h > maxH)
                return juce::Point<int> (widthForHeightTruncated (maxH), maxH);

            return juce::Point<int> (maxW, h);
        }

        if (size.y > maxH)
            return juce::Point<int> (widthForHeightTruncated (maxH), maxH);

        return std::nullopt;
    }
}
