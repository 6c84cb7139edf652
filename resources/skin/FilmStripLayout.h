#pragma once

#include <juce_graphics/juce_graphics.h>

// How a film strip holds its frames, for the skin generator that draws strips and the panel that
// cuts them: n frames of equal size stacked vertically, frame 0 at the top, frame i covering rows
// i x h to i x h + h - 1 of the full width.
namespace filmstrip
{
    // The height h of one frame of a strip imageHeight high with frameCount frames (integer
    // division; fewer than 2 frames count as 1, so the rows below n x h never show).
    inline int frameHeightOf (int imageHeight, int frameCount) noexcept
    {
        return imageHeight / juce::jmax (frameCount, 1);
    }

    // Where frame index lies in a strip of that width and frame height.
    inline juce::Rectangle<int> frameArea (int width, int frameHeight, int index) noexcept
    {
        return { 0, index * frameHeight, width, frameHeight };
    }
}
