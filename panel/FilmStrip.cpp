/*
 * Cuts skin images into frames and draws them. The loaders all go through loadFilmStrip, which
 * prefers frames already cut in the embedded data and otherwise decodes the whole strip and slices
 * it.
 */
#include "panel/FilmStrip.h"

#include "panel/LazySkinImage.h"
#include "resources/skin/FilmStripLayout.h"

#include "N75SkinData.h"

namespace
{
    // The embedded image's own frames, when data is an embedded skin image cut as it was drawn.
    const compressedframes::Image* findEmbeddedFrames (const void* data, int size, int frameCount)
    {
        // Size and frame count must match as well; a strip asked for in another number of frames
        // takes the decoding path.
        const auto* embedded = compressedframes::find (data);
        return embedded != nullptr && embedded->pngSize == size && embedded->frameCount == frameCount ? embedded : nullptr;
    }
}

juce::Array<juce::Image> loadFilmStrip (const void* data, int size, int frameCount)
{
    juce::Array<juce::Image> frames;

    if (frameCount <= 0)
        return frames;

    if (const auto* embedded = findEmbeddedFrames (data, size, frameCount))
    {
        for (int i = 0; i < frameCount; ++i)
            frames.add (lazyskin::getFrame (*embedded, i));

        return frames;
    }

    const auto strip = juce::ImageCache::getFromMemory (data, size);
    const int frameHeight = filmstrip::frameHeightOf (strip.getHeight(), frameCount);

    // Frames are added in strip order, so an array index is the frame number.
    for (int i = 0; i < frameCount; ++i)
        frames.add (strip.getClippedImage (filmstrip::frameArea (strip.getWidth(), frameHeight, i)));

    return frames;
}

juce::Image loadSwitchImage (const void* data, int size, int index)
{
    // An index out of range is clamped: -3 gives frame 0 and 5 gives frame 1.
    return loadFilmStrip (data, size, 2)[juce::jlimit (0, 1, index)];
}

juce::Image loadSkinImage (const void* data, int size)
{
    return loadFilmStrip (data, size, 1).getFirst();
}

void drawFilmStripFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<float> area)
{
    if (frame.isNull())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (frame, area);
}

juce::Image getPanelBackground()
{
    return loadSkinImage (BinaryData::_N75_background_png, BinaryData::_N75_background_pngSize);
}
