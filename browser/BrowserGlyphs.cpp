/*
 * Draws a star or a search sign as vector shapes, alone or ahead of a line of text. Every measure
 * comes from the shorter side of the box, so a glyph keeps its proportions in a box that is not
 * square.
 */
#include "browser/BrowserGlyphs.h"

#include "windowkit/PolygonPath.h"

#include <cmath>

juce::Path browserglyphs::makeStar (juce::Point<float> centre, float outerRadius)
{
    const float innerRadius = outerRadius * 0.42f;
    return polygonpath::closed (polygonpath::cornersAround (centre, 10, [=] (int i)
                                                            { return i % 2 == 0 ? outerRadius : innerRadius; }));
}

void browserglyphs::drawGlyph (juce::Graphics& g, Glyph glyph, juce::Rectangle<float> box, juce::Colour colour)
{
    const float side = juce::jmin (box.getWidth(), box.getHeight());

    if (side <= 0.0f)
        return;

    const auto centre = box.getCentre();
    // At a side of 20 the line is 1.8 wide; below about 11 the share would fall under 1 and the
    // line would fade, so it stays at 1.
    const float line = juce::jmax (1.0f, side * 0.09f);
    g.setColour (colour);

    switch (glyph)
    {
        case Glyph::filledStar:
            g.fillPath (makeStar (centre, side * 0.5f));
            break;

        case Glyph::outlinedStar:
            // A stroke lies half on either side of its path, so the radius shrinks by half a line:
            // 10 - 0.9 = 9.1 at a side of 20.
            g.strokePath (makeStar (centre, side * 0.5f - line * 0.5f),
                          juce::PathStrokeType (line, juce::PathStrokeType::mitered));
            break;

        case Glyph::searchSign:
        {
            // A ring high on the right with its handle running down to the left.
            const float radius = side * 0.26f;
            const juce::Point<float> ring (centre.x + side * 0.1f, centre.y - side * 0.1f);
            // The sine of 45 degrees times the radius, so the handle starts on the ring itself.
            const float diagonal = radius * 0.70710678f;
            g.drawEllipse (ring.x - radius, ring.y - radius, 2.0f * radius, 2.0f * radius, line);
            g.drawLine (ring.x - diagonal, ring.y + diagonal, centre.x - side * 0.4f, centre.y + side * 0.4f, line * 1.3f);
            break;
        }
    }
}

void browserglyphs::drawGlyphAndText (juce::Graphics& g, Glyph glyph, const juce::String& text, juce::Rectangle<int> box,
                                      const juce::Font& font, juce::Colour colour)
{
    // Limited to the box's width, so trimming it off below cannot leave the text a negative width.
    const int side = juce::jmin (box.getWidth(), juce::roundToInt (font.getHeight() * 0.8f));
    const auto glyphBox = juce::Rectangle<int> (box.getX(), box.getY(), side, box.getHeight())
                              .withSizeKeepingCentre (side, juce::jmin (side, box.getHeight()));

    drawGlyph (g, glyph, glyphBox.toFloat(), colour);

    g.setFont (font);
    g.drawText (text, box.withTrimmedLeft (side), juce::Justification::centredLeft, true);
}
