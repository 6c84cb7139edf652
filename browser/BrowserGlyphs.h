#pragma once

#include <juce_graphics/juce_graphics.h>

// The browser's symbols, drawn as paths: the embedded pixel face has neither the outlined star
// (U+2606) nor the search sign (U+2315), and Inter lacks the search sign, so the browser draws all
// three stars and signs itself, the same in every font.
namespace browserglyphs
{
    enum class Glyph
    {
        filledStar,         // U+2605
        outlinedStar,       // U+2606
        searchSign          // U+2315
    };

    // A five-pointed star standing on two points: ten corners, the even ones at outerRadius, the
    // odd ones at 0.42 of it, corner 0 straight above the centre.
    juce::Path makeStar (juce::Point<float> centre, float outerRadius);

    // The glyph drawn in colour, centred in a square box.
    void drawGlyph (juce::Graphics& g, Glyph glyph, juce::Rectangle<float> box, juce::Colour colour);

    // A glyph the height of the font followed by text on one line, in box: left-aligned, vertically
    // centred, with an ellipsis when the text does not fit.
    void drawGlyphAndText (juce::Graphics& g, Glyph glyph, const juce::String& text, juce::Rectangle<int> box,
                           const juce::Font& font, juce::Colour colour);
}
