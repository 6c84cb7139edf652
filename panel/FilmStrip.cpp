#include "panel/FilmStrip.h"

#include "resources/skin/FilmStripLayout.h"

#include "N75SkinData.h"

juce::Array<juce::Image> loadFilmStrip (const void* data, int size, int frameCount)
{
    juce::Array<juce::Image> frames;

    if (frameCount <= 0)
        return frames;

    const auto strip = juce::ImageCache::getFromMemory (data, size);
    const int frameHeight = filmstrip::frameHeightOf (strip.getHeight(), frameCount);

    for (int i = 0; i < frameCount; ++i)
        frames.add (strip.getClippedImage (filmstrip::frameArea (strip.getWidth(), frameHeight, i)));

    return frames;
}

juce::Image loadSwitchImage (const void* data, int size, int index)
{
    return loadFilmStrip (data, size, 2)[juce::jlimit (0, 1, index)];
}

void drawFilmStripFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<float> area)
{
    if (frame.isNull())
        return;

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (frame, area);
}

namespace
{
    juce::Image decodePanelBackground()
    {
        return juce::ImageCache::getFromMemory (BinaryData::_N75_background_png,
                                                BinaryData::_N75_background_pngSize).createCopy();
    }
}

juce::Image getPanelBackground()
{
    // Decoding inside the initialiser lets JUCE's own static bookkeeping of image data come into
    // being before this image does, so it outlives it at the end of the process.
    static juce::Image background = decodePanelBackground();

    if (background.isNull())
        background = decodePanelBackground();

    return background;
}
