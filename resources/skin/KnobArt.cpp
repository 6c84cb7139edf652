/*
 * Draws rotary knobs as strips of frames that differ only in the angle the knob is turned to. Most
 * draw functions fill in a KnobLook and pass it to knobStrip, which turns a frame index into an
 * angle and calls paintKnob; that lays down the shadow, then the skirt if there is one, then the
 * cap over it. The ring and the serrated knob have shapes a KnobLook can't describe, so they call
 * makeStrip themselves, the serrated one still borrowing paintCap. The panel drawing places its
 * tick marks by the same in-frame centres, so a centre changed here has to change there too.
 */
#include "KnobColours.h"
#include "SkinArt.h"
#include "SkinDrawings.h"

// Knobs: a dark skirt with a knurled edge and an index line, a coloured cap with fluted sides,
// a dished top and a pointer. Pointer, index line, flutes and knurls turn with the knob; the
// light, the highlights and the shadow stay where they are.
namespace skinart
{
    namespace
    {
        constexpr float twoPi = juce::MathConstants<float>::twoPi;

        // Colours without a default here have to be set by the draw function. A look that leaves
        // skirtRadius at 0 also has no use for knurls or the skirt colours, as paintSkirt is then
        // skipped.
        struct KnobLook
        {
            juce::Point<float> centre;
            float skirtRadius = 0.0f;       // 0 for a knob without a skirt
            float capRadius = 0.0f;
            juce::Colour capBright, capDark;
            juce::Colour skirtBright { 0xff3a3d42 }, skirtDark { 0xff0c0d0f };
            int flutes = 0;                 // grooves round the cap's side
            int knurls = 0;                 // grooves round the skirt's edge
            float pointerFrom = 0.2f, pointerTo = 0.9f;   // pointer on the cap, in cap radii
            float pointerWidth = 3.0f;
            juce::Colour pointerColour { 0xfff4f1ea };
            float shadowAlpha = 0.7f;
            int shadowRadius = 8;
            juce::Point<int> shadowOffset { 3, 4 };
        };

        // A circle whose edge is cut by `grooves` shallow rounded grooves, turned by `angle`.
        juce::Path flutedCircle (juce::Point<float> centre, float radius, int grooves, float depth, float angle)
        {
            if (grooves <= 0)
                return circle (centre, radius);

            // The wave is 0 where t equals the angle, so the full radius faces the pointer and the
            // first groove lies half a pitch away. The sixth power keeps the grooves narrow:
            // halfway down the wave, 0.5 becomes about 0.016, so the edge has barely moved. With
            // 24 grooves, radius 35 and depth 2.45, the edge is at 35 under the pointer and at
            // 32.55 a further 7.5 degrees round.
            return outlineAround (centre, 360, [&] (float t)
            {
                const float wave = 0.5f - 0.5f * std::cos ((float) grooves * (t - angle));
                return radius - depth * std::pow (wave, 6.0f);
            });
        }

        juce::Rectangle<float> squareAround (juce::Point<float> centre, float radius)
        {
            return juce::Rectangle<float> (radius * 2, radius * 2).withCentre (centre);
        }

        void paintSkirt (juce::Graphics& g, const KnobLook& k, float angle)
        {
            const auto area = squareAround (k.centre, k.skirtRadius);
            const auto skirt = circle (k.centre, k.skirtRadius);
            fillLit (g, skirt, area, k.skirtBright, k.skirtDark);

            // A conical top: lighter towards the rim on the lit side.
            juce::ColourGradient cone (juce::Colours::black.withAlpha (0.35f), k.centre,
                                       juce::Colours::transparentBlack, k.centre.translated (k.skirtRadius, 0), true);
            g.setGradientFill (cone);
            g.fillPath (skirt);

            // Knurls on the outer band.
            for (int i = 0; i < k.knurls; ++i)
            {
                // The first knurl sits at the knob's own angle and the rest follow in equal steps,
                // 5 degrees for 72 knurls. With no knurls the loop body doesn't run, so there is
                // no division by zero.
                const float a = angle + twoPi * (float) i / (float) k.knurls;
                // Taken from the knurl's final angle rather than its index, so the bright part
                // stays put while the knurls move through it. It peaks at 1 where a is -0.785 and
                // falls to 0 on the opposite side, which gives the white line below an alpha
                // between 0.05 and 0.17.
                const float lightness = 0.5f + 0.5f * std::cos (a + 0.785f);   // brighter facing the light
                g.setColour (juce::Colours::black.withAlpha (0.55f));
                g.drawLine ({ polar (k.centre, k.skirtRadius - 4.5f, a), polar (k.centre, k.skirtRadius - 0.3f, a) }, 1.2f);
                g.setColour (juce::Colours::white.withAlpha (0.05f + 0.12f * lightness));
                // 0.02 radians at a radius near 50 is about one unit, enough to put the light line
                // beside the dark one instead of on top of it.
                g.drawLine ({ polar (k.centre, k.skirtRadius - 4.5f, a + 0.02f), polar (k.centre, k.skirtRadius - 0.3f, a + 0.02f) }, 0.8f);
            }

            strokeRim (g, circle (k.centre, k.skirtRadius - 0.6f), area, 1.2f, 0.35f, 0.6f);

            // The index line on the skirt.
            const float from = k.capRadius + 2.0f, to = k.skirtRadius - 1.5f;
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            // The dark copy goes first and is moved by a fixed offset, not a rotated one, so its
            // shadow falls the same way at any angle.
            g.drawLine ({ polar (k.centre, from, angle).translated (0.7f, 0.9f), polar (k.centre, to, angle).translated (0.7f, 0.9f) },
                        k.pointerWidth);
            g.setColour (k.pointerColour);
            g.drawLine ({ polar (k.centre, from, angle), polar (k.centre, to, angle) }, k.pointerWidth);
        }

        void paintCap (juce::Graphics& g, const KnobLook& k, float angle)
        {
            const float r = k.capRadius;
            const auto area = squareAround (k.centre, r);
            // The groove depth follows the cap's size but is held at 1 unit or more, which takes
            // effect below a radius of about 14.3. The small knob's 17 gives 1.19.
            const auto side = flutedCircle (k.centre, r, k.flutes, juce::jmax (1.0f, r * 0.07f), angle);

            // The cap's own shadow falls on the skirt. Without a skirt paintKnob has already drawn
            // a shadow of the cap's size, and a second one here would double it.
            if (k.skirtRadius > 0.0f)
                dropShadow (g, side, 0.55f, 4, { 1, 2 });

            // The cap's side, then its top face a little inside.
            fillLit (g, side, area, k.capBright.darker (0.15f), k.capDark.darker (0.55f));
            strokeRim (g, side, area, 1.0f, 0.45f, 0.5f);

            const float topRadius = r * 0.8f;
            const auto topArea = squareAround (k.centre, topRadius);
            const auto top = circle (k.centre, topRadius);
            fillLit (g, top, topArea, k.capBright, k.capDark);

            // A shallow dish: shaded where the light is, lit on the far side.
            juce::ColourGradient dish (juce::Colours::black.withAlpha (0.16f), topArea.getTopLeft(),
                                       juce::Colours::white.withAlpha (0.10f), topArea.getBottomRight(), false);
            g.setGradientFill (dish);
            g.fillEllipse (squareAround (k.centre, topRadius * 0.86f));
            strokeRim (g, top, topArea, 1.0f, 0.5f, 0.35f);

            // Pointer.
            const auto from = polar (k.centre, r * k.pointerFrom, angle);
            const auto to = polar (k.centre, r * k.pointerTo, angle);
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.drawLine ({ from.translated (0.6f, 0.8f), to.translated (0.6f, 0.8f) }, k.pointerWidth);
            g.setColour (k.pointerColour);
            g.drawLine ({ from, to }, k.pointerWidth);

            // Specular spot, fixed to the light.
            fillGlow (g, k.centre.translated (-r * 0.35f, -r * 0.4f), r * 0.55f, juce::Colours::white.withAlpha (0.22f));
        }

        void paintKnob (juce::Graphics& g, const KnobLook& k, float angle)
        {
            // The larger of the two radii casts the shadow, which also covers a look whose skirt
            // radius is 0.
            const float outer = juce::jmax (k.skirtRadius, k.capRadius);
            dropShadow (g, circle (k.centre, outer), k.shadowAlpha, k.shadowRadius, k.shadowOffset);

            if (k.skirtRadius > 0.0f)
                paintSkirt (g, k, angle);

            paintCap (g, k, angle);
        }

        juce::Image knobStrip (int width, int height, int frames, const KnobLook& look)
        {
            return makeStrip (width, height, frames, [&] (juce::Graphics& g, int i)
            {
                paintKnob (g, look, knobAngle (i, frames));
            });
        }
    }

    juce::Image drawBigKnob (juce::Colour bright, juce::Colour dark)
    {
        KnobLook k;
        // The panel's two delay knobs use this same 61, 61 to find their centre. The skirt leaves
        // 11 units free at the left and top and 13 to 14 at the right and bottom, where the shadow
        // falls.
        k.centre = { 61.0f, 61.0f };
        k.skirtRadius = 50.0f;
        k.capRadius = 35.0f;
        k.capBright = bright;
        k.capDark = dark;
        k.flutes = 24;
        k.knurls = 72;
        k.pointerFrom = 0.18f;
        k.pointerTo = 0.74f;
        k.pointerWidth = 3.6f;
        return knobStrip (124, 125, 151, k);
    }

    juce::Image drawMediumKnob()
    {
        KnobLook k;
        k.centre = { 43.0f, 43.0f };
        k.skirtRadius = 36.0f;
        k.capRadius = 24.0f;
        k.capBright = juce::Colour (knobcolours::blue.bright);
        k.capDark = juce::Colour (knobcolours::blue.dark);
        k.flutes = 18;
        k.knurls = 54;
        k.pointerFrom = 0.2f;
        k.pointerTo = 0.72f;
        k.pointerWidth = 3.0f;
        k.shadowRadius = 6;
        return knobStrip (87, 88, 151, k);
    }

    // No skirt, so the cap is the whole knob. Its radius of 31 fits inside the ring knob's 36.5
    // hole with 5.5 units to spare.
    juce::Image drawInnerKnob()
    {
        KnobLook k;
        k.centre = { 38.5f, 38.5f };
        k.capRadius = 31.0f;
        k.capBright = juce::Colour (knobcolours::blue.bright);
        k.capDark = juce::Colour (knobcolours::blue.dark);
        k.flutes = 20;
        k.pointerFrom = 0.2f;
        k.pointerTo = 0.95f;
        k.pointerWidth = 3.2f;
        k.shadowRadius = 5;
        k.shadowAlpha = 0.8f;
        k.shadowOffset = { 2, 3 };
        return knobStrip (78, 78, 151, k);
    }

    juce::Image drawSmallKnob (juce::Colour bright, juce::Colour dark)
    {
        KnobLook k;
        k.centre = { 21.5f, 21.5f };
        k.capRadius = 17.0f;
        k.capBright = bright;
        k.capDark = dark;
        k.flutes = 16;
        k.pointerFrom = 0.15f;
        k.pointerTo = 0.95f;
        k.pointerWidth = 2.4f;
        k.shadowRadius = 4;
        k.shadowOffset = { 1, 2 };
        // This strip has 111 frames where the other turning knobs have 151, so a position can't be
        // turned into a frame index with one shared count.
        return knobStrip (45, 45, 111, k);
    }

    juce::Image drawRingKnob()
    {
        // The outer ring of a concentric pair: a knurled ring whose centre is left open for the
        // inner knob, with a white mark on its rim.
        const juce::Point<float> c { 57.5f, 57.5f };
        // The radii split the ring into bands from the inside out: the wall from 36.5 to 40, the
        // flat top from 40 to 48.5 and the knurled edge from there to 55. They must stay in that
        // order for the annuli to make sense.
        constexpr float outer = 55.0f, inner = 40.0f, hole = 36.5f;
        const auto area = juce::Rectangle<float> (outer * 2, outer * 2).withCentre (c);

        return makeStrip (115, 115, 151, [&] (juce::Graphics& g, int i)
        {
            // The count has to match the one given to makeStrip, or the last frame would not reach
            // the end of the travel.
            const float angle = knobAngle (i, 151);
            dropShadow (g, annulus (c, hole, outer), 0.65f, 6, { 2, 3 });

            fillLit (g, annulus (c, hole, outer), area, juce::Colour (0xff2f5d84), juce::Colour (0xff0d2338));

            // The inner wall, in its own shade.
            juce::ColourGradient wall (juce::Colours::black.withAlpha (0.65f), area.getTopLeft(),
                                       juce::Colours::white.withAlpha (0.12f), area.getBottomRight(), false);
            g.setGradientFill (wall);
            g.fillPath (annulus (c, hole, inner));

            for (int n = 0; n < 64; ++n)
            {
                const float a = angle + twoPi * (float) n / 64.0f;
                g.setColour (juce::Colours::black.withAlpha (0.5f));
                g.drawLine ({ polar (c, outer - 6.0f, a), polar (c, outer - 0.3f, a) }, 1.3f);
                g.setColour (juce::Colours::white.withAlpha (0.1f));
                g.drawLine ({ polar (c, outer - 6.0f, a + 0.025f), polar (c, outer - 0.3f, a + 0.025f) }, 0.8f);
            }

            // The ring's flat top between wall and knurls.
            const auto top = annulus (c, inner, outer - 6.5f);
            fillLit (g, top, area, juce::Colour (knobcolours::blue.bright), juce::Colour (knobcolours::blue.dark));
            strokeRim (g, circle (c, outer - 6.5f), area, 1.0f, 0.4f, 0.5f);
            strokeRim (g, circle (c, inner), area, 1.0f, 0.1f, 0.0f);
            strokeRim (g, circle (c, outer - 0.5f), area, 1.0f, 0.35f, 0.6f);

            // Runs from 41.5 to 54, across both the flat top and the knurls, so it has to be drawn
            // after them.
            const auto from = polar (c, inner + 1.5f, angle), to = polar (c, outer - 1.0f, angle);
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.drawLine ({ from.translated (0.6f, 0.8f), to.translated (0.6f, 0.8f) }, 3.6f);
            g.setColour (juce::Colour (0xfff4f1ea));
            g.drawLine ({ from, to }, 3.6f);

            fillGlow (g, c.translated (-28.0f, -30.0f), 26.0f, juce::Colours::white.withAlpha (0.14f));
        });
    }

    juce::Image drawSerratedKnob()
    {
        // Four positions of a serrated blue knob: the pointer points at the 1X, 2X, 4X and 8X
        // legends, 0.6 radians apart round straight up.
        const juce::Point<float> c { 52.0f, 61.0f };
        constexpr float outer = 44.0f;

        return makeStrip (105, 123, 4, [&] (juce::Graphics& g, int i)
        {
            const float angle = knobAngle (i, 4, -0.9f, 0.9f);
            const auto area = juce::Rectangle<float> (outer * 2, outer * 2).withCentre (c);

            constexpr int toothCount = 28;
            const auto teeth = outlineAround (c, 720, [&] (float t)
            {
                // The phase runs from 0 to 1 over one tooth. Adding 100 keeps the value positive,
                // since fmod returns a negative result for a negative input and t - angle can be
                // below zero; being a whole number, it doesn't shift the teeth. A whole tooth
                // count lets the outline close without a step.
                const float phase = std::fmod ((t - angle) * (float) toothCount / twoPi + 100.0f, 1.0f);
                const float tooth = std::abs (phase - 0.5f) * 2.0f;     // 0 at a tip, 1 in a gap
                // At the pointer's angle the phase is 0, which makes tooth 1 and the radius 40, so
                // the pointer faces a gap. Rounding to just under 1 there gives the same result.
                // At phase 0.25 the radius is about 42.6, and at 0.5 it reaches the tip at 44.
                return outer - 4.0f * std::pow (tooth, 1.5f);
            });
            dropShadow (g, teeth, 0.7f, 8, { 3, 4 });
            fillLit (g, teeth, area, juce::Colour (0xff4d93cc), juce::Colour (0xff0e3a60));
            strokeRim (g, teeth, area, 1.0f, 0.45f, 0.55f);

            KnobLook k;
            k.centre = c;
            k.capRadius = 35.0f;
            k.capBright = juce::Colour (knobcolours::blue.bright);
            k.capDark = juce::Colour (knobcolours::blue.dark);
            k.pointerFrom = 0.15f;
            k.pointerTo = 0.92f;
            k.pointerWidth = 4.0f;
            // Drawn here because the look has no skirt radius, and paintCap leaves out its shadow
            // in that case.
            dropShadow (g, circle (c, k.capRadius), 0.5f, 4, { 1, 2 });
            paintCap (g, k, angle);

            // A notch where the pointer meets the teeth.
            g.setColour (k.pointerColour);
            g.fillPath (circle (polar (c, outer - 4.5f, angle), 2.4f));
        });
    }
}
