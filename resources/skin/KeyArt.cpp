/*
 * Paints the panel's two-state controls as strips of two frames. Each drawing hands makeStrip a
 * size and a callback that paints one frame, and the callback picks colours, offsets and glows
 * from the frame number. Painting runs from back to front, so shadows and halos come before the
 * bodies that cover them, and highlights and legends come last. Seats and plates keep their place
 * in both frames, so that only the moving or lit part seems to change when the panel swaps frames.
 */
#include "SkinArt.h"
#include "SkinDrawings.h"

// Keys, levers, lamps and the trigger pad: two frames each, the resting or dark state on top and
// the pressed, lit or thrown state below.
namespace skinart
{
    namespace
    {
        // Used for the wide halo around the lit power key.
        constexpr juce::uint32 accentBlue = 0xff3a8fd8;

        // The bounds of a circle, for gradients and ellipses: centre (53, 25) with radius 22.5
        // gives x 30.5 to 75.5 and y 2.5 to 47.5.
        juce::Rectangle<float> squareAround (juce::Point<float> centre, float radius)
        {
            return juce::Rectangle<float> (radius * 2, radius * 2).withCentre (centre);
        }

        // A round metal bezel with a dark well inside, the seat of a round key or lamp.
        void paintBezel (juce::Graphics& g, juce::Point<float> c, float outer, float well)
        {
            // Three discs, each covering the middle of the one before, so well must stay below
            // outer - 1.6 for the bezel to show. With 38 and 34.5 a rim is left from 36.4 to 38
            // and a ring from 34.5 to 36.4.
            const auto area = squareAround (c, outer);
            dropShadow (g, circle (c, outer), 0.6f, 5, { 1, 3 });
            fillLit (g, circle (c, outer), area, juce::Colour (0xff8d9197), juce::Colour (0xff1d1f22));
            fillLit (g, circle (c, outer - 1.6f), area, juce::Colour (0xff5b5f65), juce::Colour (0xff232528));
            fillLit (g, circle (c, well), squareAround (c, well), juce::Colour (0xff050506), juce::Colour (0xff2a2c30));
        }

        // An open ring with a stem through its gap. The stem runs from 1.15 r to 0.2 r above the
        // centre, so with r 11 at (80, 56) it spans y 43.35 to 53.8.
        void paintPowerSymbol (juce::Graphics& g, juce::Point<float> c, float r, juce::Colour colour, float thickness)
        {
            juce::Path arc;
            // JUCE measures these angles clockwise from the top, so starting at 0.6 and ending 0.6
            // short of a full turn leaves a gap of 1.2 radians centred on the top. The final true
            // starts a new sub-path; without it a line from the origin would lead into the arc.
            arc.addCentredArc (c.x, c.y, r, r, 0.0f, 0.6f, juce::MathConstants<float>::twoPi - 0.6f, true);
            g.setColour (colour);
            g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            g.drawLine (c.x, c.y - r * 1.15f, c.x, c.y - r * 0.2f, thickness);
        }
    }

    juce::Image drawRoundKey()
    {
        // Blue domed key in a bezel; the face fills (30, 2, 46, 46). Pressed, the cap sinks into
        // its seat and lights from inside.
        const juce::Point<float> c { 53.0f, 25.0f };

        return makeStrip (78, 72, 2, [&] (juce::Graphics& g, int frame)
        {
            const bool pressed = frame == 1;
            paintBezel (g, c, 22.5f, 19.5f);

            // Pressed, the cap is 0.9 smaller in radius and its centre moves 0.6 right and 1.1
            // down. It still clears the well: 16.6 plus an offset of about 0.9 is 17.5, against a
            // well radius of 19.5.
            const float r = pressed ? 16.6f : 17.5f;
            const auto cc = pressed ? c.translated (0.4f, 0.8f) : c.translated (-0.2f, -0.3f);
            const auto area = squareAround (cc, r);
            const auto cap = circle (cc, r);

            // Only the raised cap stands clear of its seat and casts a shadow, which has to be
            // painted before the cap covers its middle.
            if (! pressed)
                dropShadow (g, cap, 0.8f, 4, { 1, 2 });

            if (pressed)
            {
                fillLit (g, cap, area, juce::Colour (0xff2f7fc4), juce::Colour (0xff0f3d66));
                fillGlow (g, cc, r * 0.95f, juce::Colour (0xff9fdcff).withAlpha (0.85f));
                strokeRim (g, cap, area, 1.2f, 0.1f, 0.0f);
                // The stroke is centred on the cap's edge, so 0.7 of the dark line falls inside
                // the cap and 0.7 on the well.
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.strokePath (cap, juce::PathStrokeType (1.4f));
            }
            else
            {
                fillLit (g, cap, area, juce::Colour (0xff5aa6e6), juce::Colour (0xff123f6a));
                // The dome's radius is 13.65 of the cap's 17.5, which leaves a ring of the first
                // fill about 3.85 wide as the key's shoulder.
                const auto dome = squareAround (cc, r * 0.78f);
                g.setGradientFill (juce::ColourGradient (juce::Colour (0xff4f9ddd), dome.getTopLeft(),
                                                         juce::Colour (0xff1b5a91), dome.getBottomRight(), false));
                g.fillEllipse (dome);
                strokeRim (g, cap, area, 1.2f, 0.55f, 0.5f);
                fillGlow (g, cc.translated (-6.0f, -7.0f), 8.0f, juce::Colours::white.withAlpha (0.35f));
            }
        });
    }

    juce::Image drawMuteKey()
    {
        // Square key printed "M" in the face (22, 12, 46, 46): grey at rest, lit red when muted.
        return makeStrip (81, 78, 2, [&] (juce::Graphics& g, int frame)
        {
            const bool lit = frame == 1;
            const juce::Rectangle<float> bezel { 22.0f, 12.0f, 46.0f, 46.0f };
            juce::Path seat;
            seat.addRoundedRectangle (bezel, 6.0f);
            dropShadow (g, seat, 0.6f, 5, { 1, 3 });
            fillLit (g, seat, bezel, juce::Colour (0xff7e8288), juce::Colour (0xff1c1e21));
            g.setColour (juce::Colour (0xff08090a));
            // The 3 pixels left uncovered around this black area are the metal border; the face,
            // inset by 5.5, then leaves a dark gap of about 2.5.
            g.fillRoundedRectangle (bezel.reduced (3.0f), 4.5f);

            // The face is 35 square and moves 0.8 right and 1.1 down when lit. The gap below it
            // shrinks from 2.8 to 1.7 while the one above grows from 2.2 to 3.3, which reads as a
            // pressed key.
            const auto face = bezel.reduced (5.5f).translated (lit ? 0.5f : -0.3f, lit ? 0.8f : -0.3f);
            juce::Path key;
            key.addRoundedRectangle (face, 4.0f);

            if (lit)
            {
                fillLit (g, key, face, juce::Colour (0xffff5a47), juce::Colour (0xffa3180c));
                // The radius of 19.25 exceeds the face's half width of 17.5, so the light can
                // spill a little into the dark gap.
                fillGlow (g, face.getCentre(), face.getWidth() * 0.55f, juce::Colour (0xffffb3a0).withAlpha (0.7f));
                g.setColour (juce::Colours::black.withAlpha (0.3f));
                g.strokePath (key, juce::PathStrokeType (1.2f));
                text (g, "M", font (Weight::bold, 22.0f), juce::Colour (0xfffff1ea), face, juce::Justification::centred);
            }
            else
            {
                dropShadow (g, key, 0.7f, 3, { 1, 2 });
                fillLit (g, key, face, juce::Colour (0xff9a9ea4), juce::Colour (0xff45484d));
                strokeRim (g, key, face, 1.2f, 0.55f, 0.5f);
                // The extra 0.5 down partly offsets the raised face's shift, so the letter moves
                // 0.6 down between the frames where the face moves 1.1.
                text (g, "M", font (Weight::bold, 22.0f), juce::Colour (0xff26282b), face.translated (0.0f, 0.5f),
                      juce::Justification::centred);
            }
        });
    }

    juce::Image drawPowerKey()
    {
        // Round POWER key, face (44, 20, 72, 72): dark while the unit is off, ringed in blue
        // light while it is on.
        const juce::Point<float> c { 80.0f, 56.0f };

        return makeStrip (140, 122, 2, [&] (juce::Graphics& g, int frame)
        {
            const bool lit = frame == 1;

            // Painted before the bezel, which hides the middle, so the halo shows from radius 38
            // to 54. Around (80, 56) it reaches y 2 to 110 and stays inside the 122-high frame.
            if (lit)
                fillGlow (g, c, 54.0f, juce::Colour (accentBlue).withAlpha (0.45f));

            paintBezel (g, c, 38.0f, 34.5f);

            if (lit)
            {
                g.setColour (juce::Colour (0xff7cc4ff));
                // A ring 2.6 wide on radius 33 covers 31.7 to 34.3, which fits between the key's
                // edge at 30 and the well's at 34.5.
                g.strokePath (circle (c, 33.0f), juce::PathStrokeType (2.6f));
                fillGlow (g, c, 36.0f, juce::Colour (0xff7cc4ff).withAlpha (0.35f));
            }

            // Unlike the round and mute keys, this one neither moves nor shrinks between the
            // frames; light alone tells them apart.
            const float r = 30.0f;
            const auto area = squareAround (c, r);
            const auto key = circle (c, r);
            dropShadow (g, key, 0.8f, 5, { 1, 3 });
            fillLit (g, key, area, juce::Colour (0xff3b3e43), juce::Colour (0xff0b0c0d));
            const auto dome = squareAround (c, r * 0.82f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c2f33), dome.getTopLeft(),
                                                     juce::Colour (0xff141517), dome.getBottomRight(), false));
            g.fillEllipse (dome);
            strokeRim (g, key, area, 1.4f, 0.45f, 0.6f);
            fillGlow (g, c.translated (-11.0f, -12.0f), 14.0f, juce::Colours::white.withAlpha (0.12f));

            if (lit)
            {
                // This second glow lies over the key, since the opaque fills above have covered
                // the middle of the earlier ones.
                fillGlow (g, c, 18.0f, juce::Colour (0xff7cc4ff).withAlpha (0.35f));
                paintPowerSymbol (g, c, 11.0f, juce::Colour (0xffb9e2ff), 3.2f);
            }
            else
            {
                // The black copy, 0.8 lower, goes first so that the grey symbol covers all but its
                // lower edge and looks cut into the key.
                paintPowerSymbol (g, c.translated (0.0f, 0.8f), 11.0f, juce::Colours::black.withAlpha (0.5f), 3.2f);
                paintPowerSymbol (g, c, 11.0f, juce::Colour (0xff7b8087), 3.2f);
            }
        });
    }

    juce::Image drawLever (juce::Colour bright, juce::Colour dark)
    {
        // A bat-handle toggle on a plate in (40, 6, 70, 48): a chrome nut at (75, 30) and a
        // coloured bat thrown up in frame 0, down in frame 1.
        const juce::Point<float> pivot { 75.0f, 30.0f };

        return makeStrip (120, 80, 2, [&] (juce::Graphics& g, int frame)
        {
            const bool down = frame == 1;
            // Spans x 43 to 107 and y 8 to 52, so its centre is the pivot and the bat's two
            // positions mirror each other.
            const juce::Rectangle<float> plate { 43.0f, 8.0f, 64.0f, 44.0f };
            juce::Path base;
            base.addRoundedRectangle (plate, 6.0f);
            dropShadow (g, base, 0.6f, 4, { 1, 3 });
            fillLit (g, base, plate, juce::Colour (0xff4d5157), juce::Colour (0xff16181a));
            strokeRim (g, base, plate, 1.2f, 0.35f, 0.5f);

            // Hex nut with its bore.
            juce::Path nut;
            // With a start angle of 0 a corner of the hexagon points straight up.
            nut.addPolygon (pivot, 6, 12.5f, 0.0f);
            dropShadow (g, nut, 0.6f, 3, { 1, 2 });
            fillLit (g, nut, nut.getBounds(), juce::Colour (0xffd3d6da), juce::Colour (0xff45484d));
            g.setColour (juce::Colour (0xff111214));
            // The bore is 10 wide and painted before the bat, whose root is 9 wide, so the stick
            // seems to come out of it.
            g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (pivot));

            // The bat: a tapered stick from the bore to a rounded tip.
            const float tipY = down ? 49.0f : 11.0f;
            const juce::Point<float> tip { pivot.x, tipY };
            const float direction = down ? 1.0f : -1.0f;
            juce::Path bat;
            bat.startNewSubPath (pivot.x - 4.5f, pivot.y);
            // The stick stops 3 short of the tip's centre on the pivot's side, at y 14 when up and
            // 46 when down. Its corners, 7 from the axis, lie inside the ellipse, which is about
            // 7.5 wide to each side there, so they do not stick out.
            bat.lineTo (tip.x - 7.0f, tipY - direction * 3.0f);
            bat.lineTo (tip.x + 7.0f, tipY - direction * 3.0f);
            bat.lineTo (pivot.x + 4.5f, pivot.y);
            bat.closeSubPath();
            bat.addEllipse (juce::Rectangle<float> (17.0f, 13.0f).withCentre (tip));

            // Thrown down, the bat's shadow falls 2 pixels lower.
            dropShadow (g, bat, 0.7f, 4, { 3, down ? 5 : 3 });
            // The gradient spans the tip's full width of 17. The narrower root shows only its
            // middle, from about 24 to 76 percent, so the shading follows the taper.
            g.setGradientFill (juce::ColourGradient::horizontal (bright.brighter (0.25f), tip.x - 8.5f, dark.darker (0.3f), tip.x + 8.5f));
            g.fillPath (bat);

            // The tip's rounded top catches the light.
            const auto tipArea = juce::Rectangle<float> (17.0f, 13.0f).withCentre (tip);
            // The circle is as high as the tip but 4 narrower, so 2 pixels of the bat's own
            // shading remain on either side.
            fillLit (g, circle (tip, 6.5f), tipArea,
                     bright.brighter (down ? 0.05f : 0.35f), dark);
            fillGlow (g, tip.translated (-2.5f, -2.5f), 4.5f, juce::Colours::white.withAlpha (down ? 0.3f : 0.55f));
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.drawEllipse (tipArea, 1.0f);
        });
    }

    juce::Image drawLamp()
    {
        // A red lamp lens in a bezel, centred; lit it glows well beyond its bezel.
        const juce::Point<float> c { 31.0f, 31.0f };

        return makeStrip (62, 62, 2, [&] (juce::Graphics& g, int frame)
        {
            const bool lit = frame == 1;

            // A radius of 29 around (31, 31) leaves 2 pixels to each edge of the 62-pixel frame,
            // so the halo is not cut off.
            if (lit)
                fillGlow (g, c, 29.0f, juce::Colour (0xffff2010).withAlpha (0.55f));

            paintBezel (g, c, 11.5f, 9.5f);
            // The lens is 0.9 smaller in radius than the well, which leaves a thin dark ring
            // around it.
            const auto lens = circle (c, 8.6f);
            const auto area = squareAround (c, 8.6f);

            if (lit)
            {
                fillLit (g, lens, area, juce::Colour (0xffff6a50), juce::Colour (0xffc4100a));
                fillGlow (g, c, 7.0f, juce::Colour (0xffffd0c0));
            }
            else
            {
                fillLit (g, lens, area, juce::Colour (0xff6a1a14), juce::Colour (0xff1e0504));
            }

            // The glass reflection is painted over the lens in both frames, at twice the opacity
            // when lit.
            fillGlow (g, c.translated (-3.0f, -3.5f), 3.4f, juce::Colours::white.withAlpha (lit ? 0.7f : 0.35f));
        });
    }

    // A small square indicator. Lit, it is three nested squares 11, 8 and 3 wide, from a faint
    // halo to a pale core; the halo spans 0.5 to 11.5 and just fits the 12-pixel frame. Dark, only
    // a 14 percent tint of the middle square remains, like an unlit display segment.
    juce::Image drawLcdMark()
    {
        return makeStrip (12, 12, 2, [&] (juce::Graphics& g, int frame)
        {
            const juce::Rectangle<float> mark { 2.0f, 2.0f, 8.0f, 8.0f };
            const juce::Colour orange (0xffff4500);

            if (frame == 1)
            {
                g.setColour (orange.withAlpha (0.35f));
                g.fillRoundedRectangle (mark.expanded (1.5f), 2.5f);
                g.setColour (orange);
                g.fillRoundedRectangle (mark, 1.5f);
                g.setColour (juce::Colour (0xffffb080));
                g.fillRoundedRectangle (mark.reduced (2.5f), 1.0f);
            }
            else
            {
                g.setColour (orange.withAlpha (0.14f));
                g.fillRoundedRectangle (mark, 1.5f);
            }
        });
    }

    juce::Image drawTriggerPad()
    {
        // A rubber pad printed "TRIG" filling the face (50, 4, 108, 108); lit, the rubber glows
        // blue from behind.
        return makeStrip (161, 146, 2, [&] (juce::Graphics& g, int frame)
        {
            const bool lit = frame == 1;
            const juce::Rectangle<float> face { 51.0f, 5.0f, 105.0f, 105.0f };
            juce::Path pad;
            pad.addRoundedRectangle (face, 9.0f);

            dropShadow (g, pad, 0.8f, 5, { 0, 6 });

            if (lit)
            {
                // The final true makes the gradient radial, with its radius reaching the face's
                // corner, about 74 away. The middle of each side, 52.5 away, is therefore about 71
                // percent of the way to the darker blue.
                juce::ColourGradient glow (juce::Colour (0xff9ad2ff), face.getCentre(),
                                           juce::Colour (0xff1f5f9e), face.getTopLeft(), true);
                g.setGradientFill (glow);
                g.fillPath (pad);
            }
            else
            {
                fillLit (g, pad, face, juce::Colour (0xff3c3f44), juce::Colour (0xff16171a));
            }

            // The pad's softly raised centre.
            const auto inner = face.reduced (12.0f);
            // Translucent white to translucent black, so the same shape models either rubber
            // colour beneath it; the lit frame takes more white and less black.
            juce::ColourGradient raise (juce::Colours::white.withAlpha (lit ? 0.18f : 0.06f), inner.getTopLeft(),
                                        juce::Colours::black.withAlpha (lit ? 0.12f : 0.25f), inner.getBottomRight(), false);
            g.setGradientFill (raise);
            g.fillRoundedRectangle (inner, 6.0f);
            strokeRim (g, pad, face, 1.6f, lit ? 0.5f : 0.3f, 0.6f);

            // Cutting 62 percent of 105 off the top puts the legend at y 70.1 to 90.1, below the
            // pad's centre at 57.5.
            const auto legend = face.withTrimmedTop (face.getHeight() * 0.62f).withHeight (20.0f);
            text (g, "TRIG", font (Weight::bold, 17.0f, 0.12f),
                  lit ? juce::Colour (0xffe8f5ff) : juce::Colour (0xff8f949b), legend, juce::Justification::centred);
        });
    }
}
