#pragma once

#include <juce_graphics/juce_graphics.h>

// Skin images: the embedded images as frames the panel draws, cutting film strips into frames and
// drawing a frame.
//
// A film strip is one image holding n frames of equal size stacked vertically, frame 0 at the
// top: frame i covers rows i x h to i x h + h - 1 with h = height / n in integer division (n below
// 2 counts as 1); rows below n x h never show (resources/skin/FilmStripLayout.h, which the skin
// generator draws by).
//
// An embedded skin image (BinaryData::..._png, cut into the frames it was drawn with) gives frames
// that decode when first drawn, shared by every panel of the process and let go of with the last
// image that holds them (panel/LazySkinImage.h): the same pixels its PNG decodes to, to the byte.
// Other PNG data is decoded whole through JUCE's image cache, keyed by the data's address, and cut
// into sub-images sharing the decoded pixels. Data that does not decode gives null images.

// The n frames of a strip; empty for n of 0 or less.
juce::Array<juce::Image> loadFilmStrip (const void* data, int size, int frameCount);

// Frame `index` (clamped to 0..1) of a two-frame strip; null when the strip has no such frame.
juce::Image loadSwitchImage (const void* data, int size, int index);

// The whole image as one frame.
juce::Image loadSkinImage (const void* data, int size);

// Draws a frame stretched to area with high-quality resampling, at the context's opacity; a null
// frame draws nothing.
void drawFilmStripFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<float> area);

// The panel background, shared by every panel of every plug-in instance in the process while any
// of them holds it.
juce::Image getPanelBackground();
