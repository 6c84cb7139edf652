#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

// Drawing helpers shared by every piece of the panel artwork. The light falls from the top left
// everywhere, so every highlight sits top-left and every shadow falls to the bottom right.
namespace skinart
{
    // The typefaces the artwork prints with, loaded once from the Debian font files.
    struct Typefaces
    {
        juce::Typeface::Ptr regular, semiBold, bold, segments;
    };

    // Loads the four font files (Inter Regular, SemiBold, Bold and a seven-segment face); returns
    // an error text naming the file that failed, empty on success.
    juce::String loadTypefaces (const juce::StringArray& fontFiles);
    const Typefaces& typefaces();

    enum class Weight { regular, semiBold, bold, segments };
    juce::Font font (Weight weight, float height, float tracking = 0.0f);

    // A film strip laid out as FilmStripLayout.h says: `draw` paints frame i (0..count-1) into a
    // context whose origin is the frame's top-left corner and whose clip is the frame.
    juce::Image makeStrip (int width, int frameHeight, int count,
                           const std::function<void (juce::Graphics&, int)>& draw);

    // One-frame image.
    juce::Image makeImage (int width, int height, const std::function<void (juce::Graphics&)>& draw);

    // Knob pointer angle of frame i of n, in radians clockwise from straight up: frame 0 at about
    // seven o'clock, the last at about five o'clock.
    float knobAngle (int frame, int frameCount, float startAngle = -2.618f, float endAngle = 2.618f);

    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);

    // A closed outline round centre through steps + 1 points at equal angles clockwise from
    // straight up (the last lying on the first), each at radiusAt (its angle) from the centre:
    // a knob's fluted or toothed edge.
    juce::Path outlineAround (juce::Point<float> centre, int steps, const std::function<float (float angle)>& radiusAt);

    void dropShadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius,
                     juce::Point<int> offset);

    // Fills `shape` with a linear gradient along the light: `lit` at the top left of `area`,
    // `shaded` at the bottom right.
    void fillLit (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> area,
                  juce::Colour lit, juce::Colour shaded);

    // A soft radial gradient disc (specular spots, glows): `inner` at the centre fading to
    // transparent at `radius`.
    void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour inner);

    // The lit and shaded halves of a rim around `shape`: a light stroke on the top left and a
    // dark one on the bottom right, as the edge of a raised part catches the light.
    void strokeRim (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> area,
                    float thickness, float lightAlpha, float darkAlpha);

    juce::Path circle (juce::Point<float> centre, float radius);
    juce::Path annulus (juce::Point<float> centre, float innerRadius, float outerRadius);

    // A line of text, horizontally placed by `justification` inside `area`.
    void text (juce::Graphics& g, const juce::String& line, const juce::Font& f, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification);
}
