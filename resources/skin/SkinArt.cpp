/*
 * Provides the drawing primitives that the artwork painters build on. One set of typefaces is
 * shared by the whole program: loadTypefaces fills it, and font reads it, so loading has to
 * succeed before any text is set. makeStrip and makeImage create a transparent image and hand a
 * graphics context on it to the caller's callback. The path helpers only return shapes, while the
 * painting helpers draw straight into the context they are given and leave their colour or
 * gradient set in it.
 */
#include "SkinArt.h"

#include "FilmStripLayout.h"
#include "windowkit/PolygonPath.h"

#include <vector>

namespace skinart
{
    namespace
    {
        // The set is built on the first call and holds null faces until loadTypefaces succeeds.
        // Only this file gets it writable; callers outside see it const through typefaces().
        Typefaces& loadedTypefaces()
        {
            static Typefaces faces;
            return faces;
        }

        juce::Typeface::Ptr loadTypeface (const juce::File& file)
        {
            juce::MemoryBlock data;

            // An unreadable file and an empty one both end as null, which loadTypefaces reports
            // under the file's name.
            if (! file.loadFileAsData (data) || data.getSize() == 0)
                return nullptr;

            return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        }
    }

    juce::String loadTypefaces (const juce::StringArray& fontFiles)
    {
        if (fontFiles.size() != 4)
            return "four font files are needed (Inter Regular, SemiBold, Bold and a seven-segment face)";

        juce::Typeface::Ptr loaded[4];

        // The faces collect in a local array first, so a failure on, say, the third file leaves
        // the shared set as it was instead of half replaced.
        for (int i = 0; i < 4; ++i)
        {
            loaded[i] = loadTypeface (juce::File (fontFiles[i]));

            if (loaded[i] == nullptr)
                return "cannot load the font file " + fontFiles[i];
        }

        auto& faces = loadedTypefaces();
        faces.regular = loaded[0];
        faces.semiBold = loaded[1];
        faces.bold = loaded[2];
        faces.segments = loaded[3];
        return {};
    }

    const Typefaces& typefaces() { return loadedTypefaces(); }

    juce::Font font (Weight weight, float height, float tracking)
    {
        const auto& faces = typefaces();
        auto face = weight == Weight::regular    ? faces.regular
                  : weight == Weight::semiBold   ? faces.semiBold
                  : weight == Weight::bold       ? faces.bold
                                                 : faces.segments;
        juce::Font f (face);
        f.setHeight (height);
        f.setExtraKerningFactor (tracking);
        return f;
    }

    juce::Image makeStrip (int width, int frameHeight, int count,
                           const std::function<void (juce::Graphics&, int)>& draw)
    {
        juce::Image strip (juce::Image::ARGB, width, frameHeight * count, true,
                           juce::SoftwareImageType());
        juce::Graphics g (strip);

        for (int i = 0; i < count; ++i)
        {
            const auto frame = filmstrip::frameArea (width, frameHeight, i);
            // Restores clip and origin at the end of each pass; otherwise the offsets would add up
            // from frame to frame.
            juce::Graphics::ScopedSaveState state (g);
            // The clip comes before the origin because frame is in strip coordinates. After
            // setOrigin the same rectangle would be shifted by its own position a second time.
            g.reduceClipRegion (frame);
            g.setOrigin (frame.getPosition());
            draw (g, i);
        }

        return strip;
    }

    juce::Image makeImage (int width, int height, const std::function<void (juce::Graphics&)>& draw)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    float knobAngle (int frame, int frameCount, float startAngle, float endAngle)
    {
        // A single frame would make the divisor below zero.
        if (frameCount < 2)
            return startAngle;

        // With 151 frames and the default angles, frame 75 gives -2.618 + 5.236 * 75 / 150 = 0,
        // straight up, and frame 150 gives 2.618.
        return startAngle + (endAngle - startAngle) * (float) frame / (float) (frameCount - 1);
    }

    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        // Image y grows downwards, so the cosine is subtracted: angle 0 lies above the centre and
        // a quarter turn lies to its right.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    juce::Path outlineAround (juce::Point<float> centre, int steps, const std::function<float (float)>& radiusAt)
    {
        std::vector<juce::Point<float>> points;
        // A negative step count is held at 0 here, since the cast to size_t would turn it into a
        // huge reservation.
        points.reserve ((size_t) juce::jmax (steps + 1, 0));

        for (int i = 0; i <= steps; ++i)
        {
            const float angle = juce::MathConstants<float>::twoPi * (float) i / (float) steps;
            points.push_back (polar (centre, radiusAt (angle), angle));
        }

        return polygonpath::closed (points);
    }

    void dropShadow (juce::Graphics& g, const juce::Path& shape, float alpha, int radius,
                     juce::Point<int> offset)
    {
        // Paints the shadow alone, so call this before filling the shape, or the shadow lies over
        // it.
        juce::DropShadow (juce::Colours::black.withAlpha (alpha), radius, offset).drawForPath (g, shape);
    }

    void fillLit (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> area,
                  juce::Colour lit, juce::Colour shaded)
    {
        g.setGradientFill (juce::ColourGradient (lit, area.getTopLeft(), shaded, area.getBottomRight(), false));
        g.fillPath (shape);
    }

    void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour inner)
    {
        // The second point only sets where the radial gradient ends, which matches the edge of the
        // ellipse filled below.
        juce::ColourGradient glow (inner, centre, inner.withAlpha (0.0f), centre.translated (radius, 0), true);
        g.setGradientFill (glow);
        g.fillEllipse (juce::Rectangle<float> (radius * 2, radius * 2).withCentre (centre));
    }

    void strokeRim (juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> area,
                    float thickness, float lightAlpha, float darkAlpha)
    {
        juce::ColourGradient rim (juce::Colours::white.withAlpha (lightAlpha), area.getTopLeft(),
                                  juce::Colours::black.withAlpha (darkAlpha), area.getBottomRight(), false);
        // The clear stop halfway keeps the light and dark strokes apart; without it white would
        // run into black across the middle.
        rim.addColour (0.5, juce::Colours::transparentBlack);
        g.setGradientFill (rim);
        g.strokePath (shape, juce::PathStrokeType (thickness));
    }

    juce::Path circle (juce::Point<float> centre, float radius)
    {
        juce::Path p;
        p.addEllipse (juce::Rectangle<float> (radius * 2, radius * 2).withCentre (centre));
        return p;
    }

    juce::Path annulus (juce::Point<float> centre, float innerRadius, float outerRadius)
    {
        auto p = circle (centre, outerRadius);
        p.addEllipse (juce::Rectangle<float> (innerRadius * 2, innerRadius * 2).withCentre (centre));
        // Even-odd filling makes the hole: a point in the inner circle is enclosed twice and stays
        // empty. Non-zero winding would fill it, as both ellipses run the same way round.
        p.setUsingNonZeroWinding (false);
        return p;
    }

    void text (juce::Graphics& g, const juce::String& line, const juce::Font& f, juce::Colour colour,
               juce::Rectangle<float> area, juce::Justification justification)
    {
        g.setColour (colour);
        g.setFont (f);
        g.drawText (line, area, justification, false);
    }
}
