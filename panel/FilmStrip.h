#pragma once

#include <juce_graphics/juce_graphics.h>

// Skin images: decoding the embedded PNG data once, cutting film strips into frames and drawing
// a frame.
//
// A film strip is one image holding n frames of equal size stacked vertically, frame 0 at the
// top: frame i covers rows i x h to i x h + h - 1 with h = height / n in integer division (n below
// 2 counts as 1); rows below n x h never show (resources/skin/FilmStripLayout.h, which the skin
// generator draws by). Frames are sub-images sharing the decoded pixels.
// Decoding goes through JUCE's image cache, keyed by the data's address, so a second request for
// the same embedded data reuses the decoded image. Data that does not decode gives null images.
// Message thread only.

// The n frames of a strip; empty for n of 0 or less.
juce::Array<juce::Image> loadFilmStrip (const void* data, int size, int frameCount);

// Frame `index` (clamped to 0..1) of a two-frame strip; null when the strip has no such frame.
juce::Image loadSwitchImage (const void* data, int size, int index);

// Draws a frame stretched to area with high-quality resampling, at the context's opacity; a null
// frame draws nothing.
void drawFilmStripFrame (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<float> area);

// The panel background shared by every panel of every plug-in instance in the process. Decoded
// on the first call into a private copy that no longer depends on the image cache; while that
// copy is null (every attempt so far failed), each call tries again.
juce::Image getPanelBackground();
