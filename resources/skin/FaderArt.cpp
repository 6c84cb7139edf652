#include "SkinArt.h"
#include "SkinDrawings.h"

// Fader caps. Each cap is centred on its anchor, the point that sits on the slider's value, and
// carries an index line through it; the rest of the image is shadow and transparency.
namespace skinart
{
    namespace
    {
        // A vertical fader cap: a block whose front is two faces meeting in a ridge at the
        // anchor line, the upper face tilted to the light, the lower one away from it.
        void paintBlockCap (juce::Graphics& g, juce::Rectangle<float> body, float anchorY,
                            juce::Colour bright, juce::Colour dark, juce::Colour line, float corner)
        {
            juce::Path shape;
            shape.addRoundedRectangle (body, corner);
            dropShadow (g, shape, 0.75f, 7, { 2, 5 });

            fillLit (g, shape, body, bright.darker (0.2f), dark.darker (0.6f));

            const auto front = body.reduced (3.0f, 3.0f);
            auto upper = front.withBottom (anchorY);
            auto lower = front.withTop (anchorY);

            g.setGradientFill (juce::ColourGradient (bright.brighter (0.15f), upper.getTopLeft(),
                                                     dark, upper.getBottomLeft(), false));
            g.fillRoundedRectangle (upper, corner * 0.6f);
            g.setGradientFill (juce::ColourGradient (dark.darker (0.35f), lower.getTopLeft(),
                                                     bright.darker (0.1f), lower.getBottomLeft(), false));
            g.fillRoundedRectangle (lower, corner * 0.6f);

            // Grip ribs across both faces.
            for (float y = front.getY() + 5.0f; y < front.getBottom() - 3.0f; y += 5.0f)
            {
                if (std::abs (y - anchorY) < 5.0f)
                    continue;

                g.setColour (juce::Colours::black.withAlpha (0.22f));
                g.fillRect (front.getX() + 2.0f, y, front.getWidth() - 4.0f, 1.0f);
                g.setColour (juce::Colours::white.withAlpha (0.10f));
                g.fillRect (front.getX() + 2.0f, y + 1.0f, front.getWidth() - 4.0f, 1.0f);
            }

            strokeRim (g, shape, body, 1.2f, 0.55f, 0.5f);

            // The index line on the ridge.
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.fillRect (front.getX(), anchorY - 0.5f, front.getWidth(), 2.5f);
            g.setColour (line);
            g.fillRect (front.getX(), anchorY - 1.0f, front.getWidth(), 2.0f);
        }
    }

    juce::Image drawFaderCap (juce::Colour bright, juce::Colour dark, juce::Colour line)
    {
        return makeImage (76, 81, [&] (juce::Graphics& g)
        {
            paintBlockCap (g, { 31.0f, 7.0f, 40.0f, 50.0f }, 32.0f, bright, dark, line, 4.0f);
        });
    }

    juce::Image drawPitchCap()
    {
        return makeImage (164, 147, [&] (juce::Graphics& g)
        {
            paintBlockCap (g, { 78.0f, 19.0f, 60.0f, 51.0f }, 44.5f, juce::Colour (0xff4a4d52),
                           juce::Colour (0xff111214), juce::Colour (0xfff4f1ea), 5.0f);
        });
    }

    juce::Image drawBandCap (juce::Colour bright, juce::Colour dark)
    {
        // A round domed cap with an upright index line, centred on (48.5, 29.5).
        return makeImage (72, 78, [&] (juce::Graphics& g)
        {
            const juce::Point<float> c { 48.5f, 29.5f };
            constexpr float r = 15.0f;
            const auto area = juce::Rectangle<float> (r * 2, r * 2).withCentre (c);
            const auto cap = circle (c, r);

            dropShadow (g, cap, 0.75f, 6, { 2, 4 });
            fillLit (g, cap, area, bright.darker (0.1f), dark.darker (0.6f));

            const auto dome = juce::Rectangle<float> (r * 1.6f, r * 1.6f).withCentre (c);
            g.setGradientFill (juce::ColourGradient (bright.brighter (0.2f), dome.getTopLeft(),
                                                     dark, dome.getBottomRight(), false));
            g.fillEllipse (dome);
            strokeRim (g, cap, area, 1.0f, 0.5f, 0.5f);

            g.setColour (juce::Colours::black.withAlpha (0.4f));
            g.fillRect (c.x - 0.5f, c.y - r + 2.5f, 2.6f, 2.0f * r - 5.0f);
            g.setColour (juce::Colour (0xfff4f1ea));
            g.fillRect (c.x - 1.0f, c.y - r + 2.0f, 2.0f, 2.0f * r - 4.0f);

            fillGlow (g, c.translated (-5.0f, -6.0f), 8.0f, juce::Colours::white.withAlpha (0.3f));
        });
    }
}
