/*
 * Paints the whole panel front into one 2284 by 744 image, starting from drawBackground. The bare
 * metal goes down first, the grain is then worked straight into its pixels, and after that one
 * painter per area adds its boxes, legends and slots, so that print and glass stay free of grain.
 * The painters share the position constants and a few drawing helpers, and pass nothing to one
 * another but the Graphics, whose clip and transform must be as they were when a painter returns.
 * The positions are plain numbers, so moving a control means changing them here as well.
 */
#include "SkinArt.h"
#include "SkinDrawings.h"

#include <cmath>

// The panel front without its controls: brushed dark metal with a header and a footer band, rack
// ears, the section boxes with their titles, every printed legend and scale at the place of the
// control it belongs to, the glass of the displays, and the slots the faders run in.
//
// Every position below is a panel unit and follows from where the panel places its controls:
// a knob's centre is its frame's top-left plus the centre the knob is drawn at in its frame, a
// fader's slot runs where the cap's anchor travels.
namespace skinart
{
    namespace
    {
        using R = juce::Rectangle<float>;
        using P = juce::Point<float>;

        const juce::Colour ink { 0xffe6e7e9 };         // printed legends
        const juce::Colour dimInk { 0xffa3a8af };      // scales and secondary legends
        const juce::Colour rule { 0xff5d636b };        // section lines
        const juce::Colour lcdInk { 0xffff4500 };      // print on the display glass

        constexpr float legendSize = 15.5f, titleSize = 17.0f, scaleSize = 14.0f, noteSize = 13.5f;
        // The lower sections share these two edges, which makes their boxes 418 units high. The
        // bottom one stays 10 units clear of the footer band at 686.
        constexpr float topOfSections = 258.0f, bottomOfSections = 676.0f;

        // Where the skin's knob frames keep their centre, and where each knob is placed.
        P centreOf (float frameX, float frameY, float inFrameX, float inFrameY) { return { frameX + inFrameX, frameY + inFrameY }; }
        // The last two numbers repeat the centre set in the knob's draw function. 438 + 61 and 330
        // + 61 put the centre of delay A at 499, 391, and its ticks and letter follow from that.
        const P delayA = centreOf (438, 330, 61, 61), delayB = centreOf (438, 480, 61, 61);
        const P adjust = centreOf (723, 345, 43, 43);
        const P rate = centreOf (712, 495, 57.5f, 57.5f);
        const P multiply = centreOf (1401, 450, 52, 61);
        // The in-frame y is scaled by 48/45, from 21.5 to about 22.93, while x is left alone. The
        // pan knobs below use the same frame centre without the scaling.
        const P padGain = centreOf (240, 541, 21.5f, 21.5f * 48.0f / 45.0f), tune = centreOf (304, 541, 21.5f, 21.5f * 48.0f / 45.0f);
        const P panA = centreOf (1763, 272, 21.5f, 21.5f), panB = centreOf (1831, 272, 21.5f, 21.5f);

        // Fader caps are anchored 51 units right of the fader's left edge; the anchor travels
        // 144 units down from 32 below the fader's top.
        constexpr float faderTop = 312.0f + 32.0f, faderTravel = 144.0f;
        // Left edges in the order IN, AUX, A, B, MASTER; the mix painters pick faders by index.
        // The gaps are 67, 67, 68 and 66 units, so the positions can't be worked out from one
        // step.
        constexpr float inputFaders[] { 882, 949, 1016, 1084, 1150 };
        constexpr float outputFaders[] { 1601, 1668, 1735, 1803, 1869 };
        float faderTrack (float faderX) { return faderX + 51.0f; }

        // The band sliders' anchors travel from x 1370 to 1544, at y 325.5 (tap A) and 393.5 (B).
        constexpr float bandLeft = 1370.0f, bandTravel = 174.0f, bandA = 325.5f, bandB = 393.5f;

        // For legends known by their centre. The box is 320 wide whatever the text, so its width
        // doesn't position anything; printIn is for text that must line up with an edge.
        void print (juce::Graphics& g, const juce::String& s, P centre, float size,
                    juce::Colour colour = ink, Weight weight = Weight::semiBold, float tracking = 0.06f)
        {
            text (g, s, font (weight, size, tracking), colour, R (320.0f, size * 1.5f).withCentre (centre),
                  juce::Justification::centred);
        }

        void printIn (juce::Graphics& g, const juce::String& s, R area, juce::Justification j, float size,
                      juce::Colour colour = ink, Weight weight = Weight::semiBold, float tracking = 0.06f)
        {
            text (g, s, font (weight, size, tracking), colour, area, j);
        }

        // ---- metal ----------------------------------------------------------------------------

        // A fine horizontal grain over the whole (opaque, three-channel) image, from a fixed seed
        // so that every build draws the same pixels.
        void brush (juce::Image& image)
        {
            // The pattern depends on the order in which numbers are drawn: one per row, then one
            // per pixel from left to right. Swapping the loops, adding a draw or changing the
            // image's width gives a different grain.
            juce::Random random (0x75a3c1);
            juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < image.getHeight(); ++y)
            {
                // One offset of -2 to 2 for the whole row makes the streak; each pixel then adds
                // its own -2 to 2, so a pixel moves by at most 4 levels.
                const int row = random.nextInt (5) - 2;

                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const int shift = row + random.nextInt (5) - 2;
                    auto* rgb = pixels.getPixelPointer (x, y);

                    // The three channels get the same shift, which changes the brightness but
                    // hardly the hue. The limit matters on dark pixels: 2 - 4 would otherwise wrap
                    // round to 254 in a byte instead of stopping at 0.
                    for (int channel = 0; channel < 3; ++channel)
                        rgb[channel] = (juce::uint8) juce::jlimit (0, 255, (int) rgb[channel] + shift);
                }
            }
        }

        void paintMetal (juce::Graphics& g)
        {
            // Outside y 66 to 690 the gradient holds its end colours, but the header and nearly
            // all of the rest below is painted over by the bands.
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff30343a), 66.0f, juce::Colour (0xff202226), 690.0f));
            g.fillAll();

            // The header and footer bands, a shade darker and set off by a bevel.
            for (auto band : { R (0, 0, 2284, 66), R (0, 686, 2284, 58) })
            {
                g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1b1d20), band.getY(),
                                                                   juce::Colour (0xff141517), band.getBottom()));
                g.fillRect (band);
            }

            // Both seams are a dark line with a light one directly under it. At the header the
            // pair starts below the band's edge at 66; at the footer the dark line ends where the
            // band begins, at 686.
            g.setColour (juce::Colours::black.withAlpha (0.7f));
            g.fillRect (0.0f, 66.0f, 2284.0f, 1.5f);
            g.fillRect (0.0f, 684.5f, 2284.0f, 1.5f);
            g.setColour (juce::Colours::white.withAlpha (0.09f));
            g.fillRect (0.0f, 67.5f, 2284.0f, 1.0f);
            g.fillRect (0.0f, 686.0f, 2284.0f, 1.0f);
        }

        void paintScrew (juce::Graphics& g, P c)
        {
            const R area = R (16, 16).withCentre (c);
            dropShadow (g, circle (c, 8.0f), 0.6f, 3, { 1, 1 });
            fillLit (g, circle (c, 8.0f), area, juce::Colour (0xffa9adb3), juce::Colour (0xff3a3d42));
            fillLit (g, circle (c, 6.6f), area, juce::Colour (0xff7d8187), juce::Colour (0xff54585e));
            juce::Path slot;
            // Built around the origin so that the rotation turns the slot about its own middle,
            // and only then moved to the screw. Translating first would swing it round the panel's
            // corner.
            slot.addRectangle (-5.5f, -1.0f, 11.0f, 2.0f);
            slot.applyTransform (juce::AffineTransform::rotation (0.5f).translated (c));
            g.setColour (juce::Colour (0xff25272a));
            g.fillPath (slot);
        }

        void paintEars (juce::Graphics& g)
        {
            // The ear lines mirror each other, 40 units in from either side, and run from 69 to
            // 684 between the two bands. The screws below sit in the middle of the strips this
            // leaves, at 20 and 2264.
            for (float x : { 40.0f, 2244.0f })
            {
                g.setColour (juce::Colours::black.withAlpha (0.55f));
                g.fillRect (x, 69.0f, 1.5f, 615.0f);
                g.setColour (juce::Colours::white.withAlpha (0.07f));
                g.fillRect (x + 1.5f, 69.0f, 1.0f, 615.0f);
            }

            for (float x : { 20.0f, 2264.0f })
                for (float y : { 112.0f, 640.0f })
                    paintScrew (g, { x, y });

            // Outer edge of the front: lit top and left, shaded bottom and right.
            g.setColour (juce::Colours::white.withAlpha (0.12f));
            g.fillRect (0.0f, 0.0f, 2284.0f, 1.0f);
            g.fillRect (0.0f, 0.0f, 1.0f, 744.0f);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillRect (0.0f, 743.0f, 2284.0f, 1.0f);
            g.fillRect (2283.0f, 0.0f, 1.0f, 744.0f);
        }

        // ---- sections -------------------------------------------------------------------------

        // A printed section box: a thin rounded outline whose top line is broken by the title.
        void sectionBox (juce::Graphics& g, R box, const juce::String& title)
        {
            // The title is measured with the same weight, size and tracking it is printed with
            // further down. If the two differ, the gap in the outline no longer fits the text.
            const auto f = font (Weight::semiBold, titleSize, 0.16f);
            const float titleWidth = (float) f.getStringWidthFloat (title) + 16.0f;
            // 14 units in clears the 8 unit corner, so the gap falls on the straight part of the
            // top line. The extra 16 in the width leaves 8 either side of the title.
            const float titleX = box.getX() + 14.0f;

            juce::Path outline;
            outline.addRoundedRectangle (box, 8.0f);

            {
                // The title is printed inside the very area excluded here, so the clip has to be
                // undone before printIn runs. This scope does that.
                juce::Graphics::ScopedSaveState state (g);
                g.excludeClipRegion (R (titleX, box.getY() - 12.0f, titleWidth, 24.0f).getSmallestIntegerContainer());
                g.setColour (juce::Colours::black.withAlpha (0.45f));
                g.strokePath (outline, juce::PathStrokeType (1.5f), juce::AffineTransform::translation (0.0f, 1.0f));
                g.setColour (rule);
                g.strokePath (outline, juce::PathStrokeType (1.5f));
            }

            printIn (g, title, { titleX, box.getY() - 12.0f, titleWidth, 24.0f }, juce::Justification::centred,
                     titleSize, ink, Weight::semiBold, 0.16f);
        }

        // A short printed rule, for dividers inside a section.
        void ruleLine (juce::Graphics& g, P from, P to)
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.drawLine ({ from.translated (0.0f, 1.0f), to.translated (0.0f, 1.0f) }, 1.5f);
            g.setColour (rule);
            g.drawLine ({ from, to }, 1.5f);
        }

        // Tick marks round a knob from seven to five o'clock (or at the given angles).
        void knobTicks (juce::Graphics& g, P centre, float from, float to, int count,
                        float startAngle = -2.618f, float endAngle = 2.618f)
        {
            for (int i = 0; i < count; ++i)
            {
                const float a = knobAngle (i, count, startAngle, endAngle);
                // First, last and middle ticks are brighter, thicker and 1.5 units longer at the
                // outer end. For 11 ticks these are 0, 5 and 10, and for 7 they are 0, 3 and 6.
                const bool major = i == 0 || i == count - 1 || i == count / 2;
                g.setColour (major ? ink : dimInk);
                g.drawLine ({ polar (centre, from, a), polar (centre, major ? to + 1.5f : to, a) }, major ? 2.2f : 1.6f);
            }
        }

        // A recessed slot a cap slides in.
        void slot (juce::Graphics& g, R area)
        {
            // The pale copy is moved right and down and then mostly covered by the dark slot,
            // leaving a thin lit lip on the side away from the light.
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.fillRoundedRectangle (area.translated (0.8f, 1.0f), area.getWidth() * 0.5f);
            g.setGradientFill (juce::ColourGradient::horizontal (juce::Colour (0xff020203), area.getX(),
                                                                 juce::Colour (0xff17181b), area.getRight()));
            // Half the shorter side gives round ends to upright and lying slots alike.
            g.fillRoundedRectangle (area, juce::jmin (area.getWidth(), area.getHeight()) * 0.5f);
        }

        void faderScale (juce::Graphics& g, float faderX, bool numbers)
        {
            const float track = faderTrack (faderX);
            // The slot runs 8 units past the anchor's travel at both ends, from 336 to 496, so the
            // cap doesn't stop right at the slot's end.
            slot (g, { track - 3.0f, faderTop - 8.0f, 6.0f, faderTravel + 16.0f });

            for (int k = 0; k <= 10; ++k)
            {
                // Counts upwards from the bottom, as y grows downwards: 0 is at 488, 5 at 416 and
                // 10 at 344, with 14.4 units to a step.
                const float y = faderTop + faderTravel - faderTravel * (float) k / 10.0f;
                const bool major = k % 5 == 0;
                g.setColour (major ? ink : dimInk);
                // Both tick lengths end at track - 25, so the longer ones grow to the left and the
                // right-hand ends stay in line.
                g.fillRect (track - (major ? 39.0f : 35.0f), y - 0.8f, major ? 14.0f : 10.0f, 1.6f);

                // The callers ask for numbers on the first fader of a group only. Faders are about
                // 67 units apart and the numbers start 62 left of the track, so on a later fader
                // they would crowd the one before it.
                if (numbers && major)
                    printIn (g, juce::String (k), { track - 62.0f, y - 8.0f, 20.0f, 16.0f },
                             juce::Justification::centredRight, scaleSize, dimInk);
            }
        }

        // ---- areas ----------------------------------------------------------------------------

        void paintHeader (juce::Graphics& g)
        {
            // Shallow wells behind the header's key groups.
            for (auto well : { R (990, 10, 131, 48), R (1338, 10, 264, 48), R (1698, 10, 221, 48), R (2044, 8, 225, 54) })
            {
                g.setColour (juce::Colours::black.withAlpha (0.35f));
                g.fillRoundedRectangle (well, 7.0f);
                g.setColour (juce::Colours::white.withAlpha (0.06f));
                // One unit lower than the fill, so the lower edge of the well catches the light
                // and it looks sunken.
                g.drawRoundedRectangle (well.translated (0.0f, 1.0f), 7.0f, 1.0f);
            }
        }

        void paintLogo (juce::Graphics& g)
        {
            printIn (g, "N75", { 224, 84, 210, 70 }, juce::Justification::centredLeft, 66.0f, ink, Weight::bold, 0.02f);
            printIn (g, "SKYLANE", { 226, 148, 210, 34 }, juce::Justification::centredLeft, 27.0f, ink, Weight::semiBold, 0.32f);
            g.setColour (juce::Colour (0xff3a8fd8));
            g.fillRect (227.0f, 186.0f, 196.0f, 3.0f);
            printIn (g, "DIGITAL DELAY", { 226, 194, 210, 20 }, juce::Justification::centredLeft, 13.0f, dimInk, Weight::semiBold, 0.2f);
            // The middle dot is two bytes in UTF-8, and juce::String's plain char constructor
            // expects ASCII, hence fromUTF8.
            printIn (g, juce::String::fromUTF8 ("LOOPER  \xc2\xb7  TRIGGER SAMPLER"), { 226, 214, 220, 20 }, juce::Justification::centredLeft, 13.0f,
                     dimInk, Weight::semiBold, 0.14f);
        }

        void paintTopRow (juce::Graphics& g)
        {
            print (g, "POWER", { 138, 192 }, legendSize);
            paintLogo (g);

            // REPEAT HOLD and MUTE: lamp, legend, key.
            print (g, "REPEAT", { 497, 158 }, legendSize);
            print (g, "HOLD", { 497, 175 }, legendSize);
            print (g, "MUTE", { 578, 166 }, legendSize);
        }

        void glass (juce::Graphics& g, R area)
        {
            // Bezel, then the smoked glass with a faint reflection along its top.
            juce::Path bezel;
            bezel.addRoundedRectangle (area.expanded (5.0f), 9.0f);
            dropShadow (g, bezel, 0.5f, 4, { 1, 2 });
            fillLit (g, bezel, area.expanded (5.0f), juce::Colour (0xff4a4e54), juce::Colour (0xff101113));
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff0b0a0a), area.getY(),
                                                               juce::Colour (0xff151212), area.getBottom()));
            g.fillRoundedRectangle (area, 5.0f);
            // The reflection has faded out at 45 percent of the height, 63 units down a 140 unit
            // pane, and stays transparent below that.
            g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.06f), area.getY(),
                                                               juce::Colours::transparentWhite, area.getY() + area.getHeight() * 0.45f));
            g.fillRoundedRectangle (area.reduced (2.0f), 4.0f);
        }

        void paintDisplayWindow (juce::Graphics& g)
        {
            // The glass is an opaque fill, so it has to come before the print on it.
            glass (g, { 645, 104, 925, 140 });

            const auto faint = lcdInk.withAlpha (0.55f);
            printIn (g, "DELAY A", { 721, 112, 160, 16 }, juce::Justification::centredLeft, 13.0f, faint, Weight::semiBold, 0.14f);
            printIn (g, "DELAY B", { 945, 112, 160, 16 }, juce::Justification::centredLeft, 13.0f, faint, Weight::semiBold, 0.14f);
            printIn (g, "LOOP", { 1169, 112, 160, 16 }, juce::Justification::centredLeft, 13.0f, faint, Weight::semiBold, 0.14f);

            // Legends of the display's three marks, which sit at x 1399.
            printIn (g, "HOLD", { 1330, 129, 62, 16 }, juce::Justification::centredRight, 12.5f, faint);
            printIn (g, "PRIME", { 1330, 149, 62, 16 }, juce::Justification::centredRight, 12.5f, faint);
            printIn (g, "UNCAL", { 1330, 167, 62, 16 }, juce::Justification::centredRight, 12.5f, faint);

            // The loop strip below the read-out.
            g.setColour (lcdInk.withAlpha (0.18f));
            g.fillRect (655.0f, 184.0f, 905.0f, 1.0f);
        }

        void paintRouting (juce::Graphics& g)
        {
            sectionBox (g, { 1566, 92, 604, 158 }, "ROUTING");
            glass (g, { 1939, 104, 219, 140 });

            static const char* const names[] { "CLASSIC", "REVERB", "PARALLEL", "SERIES", "PING-PONG", "CRISS-X" };

            for (int row = 0; row < 6; ++row)
            {
                const float x = 1573.0f + 148.0f * (float) (row / 3) + 80.0f;
                const float y = 109.0f + 43.0f * (float) (row % 3) + 25.0f;
                printIn (g, "0" + juce::String (row + 1), { x, y - 9.0f, 20.0f, 18.0f }, juce::Justification::centredLeft,
                         12.0f, dimInk);
                printIn (g, names[row], { x + 19.0f, y - 9.0f, 110.0f, 18.0f }, juce::Justification::centredLeft,
                         14.0f, ink);
            }
        }

        void paintPitch (juce::Graphics& g)
        {
            sectionBox (g, { 46, topOfSections, 326, bottomOfSections - topOfSections }, "PITCH");

            // Centred under the REVERSE key's face (its hit area is 46 wide from x 97).
            printIn (g, "REVERSE", { 70, 318, 100, 16 }, juce::Justification::centred, 13.5f, ink);

            // Tuning strobe: a recessed ring round the dial.
            const P strobe { 295, 299 };
            // The darker colour comes first here, the other way round from the raised parts such
            // as the screws, which is what makes the ring look recessed.
            fillLit (g, circle (strobe, 25.0f), R (50, 50).withCentre (strobe), juce::Colour (0xff0a0b0c), juce::Colour (0xff3d4147));
            print (g, "TUNING", { 295, 334 }, noteSize, dimInk);

            // Pitch slider: the anchor travels x 163, y 341 (+12) to 490 (-12).
            const float track = 163.0f, top = 341.0f, travel = 149.0f;
            slot (g, { track - 3.5f, top - 10.0f, 7.0f, travel + 20.0f });

            for (int semitone = -12; semitone <= 12; ++semitone)
            {
                // The highest semitone is at the top: 12 gives 341, 0 gives 415.5 and -12 gives
                // 490, about 6.2 units to a semitone.
                const float y = top + travel * (float) (12 - semitone) / 24.0f;
                // Remainders of negative numbers can be negative too, but comparing with 0 works
                // on both sides: -12, 0 and 12 are major, -6 and 6 medium. Without the last test
                // the major ones would count as medium as well.
                const bool major = semitone % 12 == 0, medium = semitone % 6 == 0 && ! major;
                g.setColour (major || medium ? ink : dimInk);
                const float length = major ? 16.0f : medium ? 12.0f : 7.0f;
                // The ticks share their right end at x 123 and grow to the left. Major ones reach
                // 107, just clear of the labels, which end at 106.
                g.fillRect (track - 40.0f - length, y - 0.7f, length, major ? 2.0f : 1.4f);
            }

            printIn (g, "+12", { 70, top - 8, 36, 16 }, juce::Justification::centredRight, scaleSize, dimInk);
            printIn (g, "0", { 70, top + travel * 0.5f - 8, 36, 16 }, juce::Justification::centredRight, scaleSize, dimInk);
            printIn (g, "-12", { 70, top + travel - 8, 36, 16 }, juce::Justification::centredRight, scaleSize, dimInk);

            print (g, "FX", { 295, 409 }, legendSize);
            print (g, "SNAP", { 295, 503 }, legendSize);

            // Pad gain and fine tune below the levers.
            knobTicks (g, padGain, 22.0f, 26.0f, 7);
            knobTicks (g, tune, 22.0f, 26.0f, 7);
            print (g, "GAIN", { padGain.x, 622 }, legendSize);
            print (g, "TUNE", { tune.x, 622 }, legendSize);
            print (g, "PAD", { 137, 660 }, noteSize, dimInk, Weight::semiBold, 0.2f);
        }

        void paintDelay (juce::Graphics& g)
        {
            sectionBox (g, { 380, topOfSections, 234, bottomOfSections - topOfSections }, "DELAY");
            print (g, "SYNC", { 500, 293 }, legendSize);

            // The braces need both pairs to have the same type; here the letters decay to const
            // char*. The ticks and letter are placed from the knob's centre, so a moved knob takes
            // them along.
            for (auto [centre, letter] : { std::pair { delayA, "A" }, std::pair { delayB, "B" } })
            {
                knobTicks (g, centre, 54.0f, 59.0f, 11);
                print (g, letter, { 400, centre.y - 6 }, 26.0f, ink, Weight::bold, 0.0f);
            }
        }

        void paintVco (juce::Graphics& g)
        {
            sectionBox (g, { 620, topOfSections, 246, bottomOfSections - topOfSections }, "VCO");
            print (g, "SYNC", { 767, 293 }, legendSize);

            // Shape selector: the cap's anchor rests at y 335, 390, 445 or 500 on x 677.
            slot (g, { 674, 327, 6, 181 });
            const float icon = 640.0f;

            for (int shape = 0; shape < 4; ++shape)
            {
                // The same four rest positions as the slider, 55 units apart; the icon and its
                // tick are both centred on this y.
                const float y = 335.0f + 55.0f * (float) shape;
                juce::Path wave;

                switch (shape)
                {
                    // A rising ramp with a sudden drop, then the start of the next ramp. The icons
                    // stay within 10 units either side of the middle and 6 above or below.
                    case 0: wave.startNewSubPath (icon - 10, y + 6); wave.lineTo (icon + 4, y - 6); wave.lineTo (icon + 4, y + 6); wave.lineTo (icon + 10, y); break;
                    case 1: wave.startNewSubPath (icon - 10, y + 6); wave.lineTo (icon - 3, y - 6); wave.lineTo (icon + 4, y + 6); wave.lineTo (icon + 10, y - 4); break;
                    case 2: wave.startNewSubPath (icon - 10, y + 6); wave.lineTo (icon - 10, y - 6); wave.lineTo (icon, y - 6); wave.lineTo (icon, y + 6); wave.lineTo (icon + 10, y + 6); wave.lineTo (icon + 10, y - 6); break;
                    default:
                        wave.startNewSubPath (icon - 10, y);
                        // One full sine in 20 steps of one unit. The minus sign makes the first
                        // half rise, because y grows downwards: at k = 5 the line is 6 units above
                        // the middle.
                        for (int k = 1; k <= 20; ++k)
                            wave.lineTo (icon - 10 + (float) k, y - 6.0f * std::sin ((float) k / 20.0f * juce::MathConstants<float>::twoPi));
                        break;
                }

                g.setColour (ink);
                g.strokePath (wave, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
                g.setColour (dimInk);
                g.fillRect (656.0f, y - 0.8f, 8.0f, 1.6f);
            }

            print (g, "SHAPE", { 664, 560 }, noteSize, dimInk);

            knobTicks (g, adjust, 39.5f, 44.0f, 11);
            print (g, "ADJUST", { adjust.x, 469 }, legendSize);

            // Legends the scale labels lie over: "1.5X", "(cal) 1X", ".5X", ".1Hz", "256Hz".
            printIn (g, "1.5X", { 697, 425, 46, 24 }, juce::Justification::centred, legendSize, ink);
            printIn (g, "(cal) 1X", { 732, 317, 70, 24 }, juce::Justification::centred, legendSize, ink);
            printIn (g, ".5X", { 792, 425, 40, 24 }, juce::Justification::centred, legendSize, ink);
            printIn (g, ".1Hz", { 690, 609, 56, 24 }, juce::Justification::centred, legendSize, ink);
            printIn (g, "256Hz", { 802, 609, 56, 24 }, juce::Justification::centred, legendSize, ink);

            // Starts 4 units outside the ring knob's radius of 55.
            knobTicks (g, rate, 59.0f, 64.0f, 11);
            print (g, "DEPTH / RATE", { rate.x, 652 }, legendSize);
        }

        void paintInputMix (juce::Graphics& g)
        {
            sectionBox (g, { 874, topOfSections, 438, bottomOfSections - topOfSections }, "INPUT MIX");
            static const char* const names[] { "IN", "AUX", "A", "B", "MASTER" };

            for (int i = 0; i < 5; ++i)
            {
                faderScale (g, inputFaders[i], i == 0);
                print (g, names[i], { faderTrack (inputFaders[i]), 578 }, legendSize);
            }

            // RECIRCULATE spans its two faders.
            const float left = faderTrack (inputFaders[2]) - 22.0f, right = faderTrack (inputFaders[3]) + 22.0f;
            ruleLine (g, { left, 592 }, { left, 600 });
            ruleLine (g, { right, 592 }, { right, 600 });
            ruleLine (g, { left, 600 }, { right, 600 });
            print (g, "RECIRCULATE", { (left + right) * 0.5f, 614 }, 14.0f, ink, Weight::semiBold, 0.1f);

            // Headroom meter: five lamps at y 336, 394, 451, 509 and 567.
            print (g, "LEVEL", { 1267, 296 }, noteSize, dimInk);
            static const char* const levels[] { "0", "-10", "-20", "-30", "-40" };
            // The lamps are not evenly spaced, 58, 57, 58 and 58 units apart, so they are listed.
            // Both arrays must keep the same length and order, as the loop reads them by one
            // index.
            constexpr float lampY[] { 336, 394, 451, 509, 567 };

            for (int i = 0; i < 5; ++i)
                printIn (g, levels[i], { 1282, lampY[i] - 8, 30, 16 }, juce::Justification::centredLeft, noteSize, dimInk);

            print (g, "dB", { 1267, 612 }, noteSize, dimInk);
        }

        // Places a frequency along the band slider, 0 at 20 Hz and 1 at 15 kHz. Up to 800 Hz it is
        // linear and takes 12/67 of the way; above that it is logarithmic over the remaining
        // 55/67, 18.75 being 15000 / 800. Both halves give 12/67 at 800, so there is no jump. 2
        // kHz comes to about 0.436, or x 1445.8. Nothing is clamped, so values outside the range
        // land beyond the ends. The marks agree with the caps only while the slider follows this
        // same curve.
        float bandProportion (float hz)
        {
            constexpr float knee = 12.0f / 67.0f;
            return hz <= 800.0f ? (hz - 20.0f) * knee / 780.0f
                                : std::log (hz / 800.0f) * (55.0f / 67.0f) / std::log (18.75f) + knee;
        }

        void paintFilter (juce::Graphics& g)
        {
            sectionBox (g, { 1318, topOfSections, 266, bottomOfSections - topOfSections }, "FILTER");
            printIn (g, "LOW CUT", { 1330, 280, 120, 18 }, juce::Justification::centredLeft, noteSize, dimInk);
            printIn (g, "ROLLOFF", { 1452, 280, 122, 18 }, juce::Justification::centredRight, noteSize, dimInk);

            for (float y : { bandA, bandB })
                slot (g, { bandLeft - 8.0f, y - 2.5f, bandTravel + 16.0f, 5.0f });

            print (g, "A", { 1338, bandA }, 18.0f, ink, Weight::bold, 0.0f);
            print (g, "B", { 1338, bandB }, 18.0f, ink, Weight::bold, 0.0f);

            // A null label makes a short, dim tick without text.
            struct Mark { float hz; const char* label; };
            for (auto mark : { Mark { 20, "20" }, Mark { 200, nullptr }, Mark { 500, nullptr }, Mark { 800, nullptr },
                               Mark { 1000, "1k" }, Mark { 2000, "2k" }, Mark { 5000, "5k" }, Mark { 10000, nullptr },
                               Mark { 15000, "15k" } })
            {
                const float x = bandLeft + bandTravel * bandProportion (mark.hz);
                g.setColour (mark.label != nullptr ? ink : dimInk);
                g.fillRect (x - 0.8f, bandA + 17.0f, 1.6f, mark.label != nullptr ? 7.0f : 5.0f);
                // The ticks of B end 17 units above its track, as those of A start 17 below
                // theirs, so for B the start has to move with the length. The labels sit halfway
                // between the tracks at 359.5 and serve both rows.
                g.fillRect (x - 0.8f, bandB - (mark.label != nullptr ? 24.0f : 22.0f), 1.6f, mark.label != nullptr ? 7.0f : 5.0f);

                if (mark.label != nullptr)
                    print (g, mark.label, { x, (bandA + bandB) * 0.5f }, noteSize, dimInk);
            }

            // MULTIPLY: the pointer stops at four places, 0.6 radians apart round straight up.
            knobTicks (g, multiply, 47.0f, 52.0f, 4, -0.9f, 0.9f);
            printIn (g, "1X", { 1366, 432, 36, 24 }, juce::Justification::centred, legendSize, ink);
            printIn (g, "2X", { 1404, 407, 36, 24 }, juce::Justification::centred, legendSize, ink);
            printIn (g, "4X", { 1468, 407, 36, 24 }, juce::Justification::centred, legendSize, ink);
            printIn (g, "8X", { 1508, 432, 36, 24 }, juce::Justification::centred, legendSize, ink);
            print (g, "MULTIPLY", { multiply.x, 612 }, legendSize);
        }

        void paintOutputMix (juce::Graphics& g)
        {
            sectionBox (g, { 1590, topOfSections, 358, bottomOfSections - topOfSections }, "OUTPUT MIX");

            for (int i = 0; i < 5; ++i)
                faderScale (g, outputFaders[i], i == 0);

            print (g, "IN", { faderTrack (outputFaders[0]), 578 }, legendSize);
            print (g, "AUX", { faderTrack (outputFaders[1]), 578 }, legendSize);
            // Nudged 4 units left of the fader's track, unlike the other legends here.
            print (g, "MASTER", { faderTrack (outputFaders[4]) - 4, 578 }, legendSize);
            print (g, "A", { faderTrack (outputFaders[2]), 620 }, legendSize);
            print (g, "B", { faderTrack (outputFaders[3]), 620 }, legendSize);
            // Midway between the tracks of A and B, since the one word serves both.
            print (g, "MUTE", { (faderTrack (outputFaders[2]) + faderTrack (outputFaders[3])) * 0.5f, 648 }, noteSize, dimInk);

            // PAN: small tick rings, L and R at the ends.
            for (auto centre : { panA, panB })
            {
                // Five ticks put one straight up, at the middle position, with the others 75
                // degrees apart.
                knobTicks (g, centre, 20.0f, 23.5f, 5);
                printIn (g, "L", { centre.x - 30, centre.y + 12, 12, 14 }, juce::Justification::centred, 12.0f, dimInk);
                printIn (g, "R", { centre.x + 18, centre.y + 12, 12, 14 }, juce::Justification::centred, 12.0f, dimInk);
            }

            print (g, "PAN", { (panA.x + panB.x) * 0.5f, 268 }, 12.5f, dimInk);
        }

        void paintSwitches (juce::Graphics& g)
        {
            printIn (g, "OVERLOAD", { 2044, 285, 124, 18 }, juce::Justification::centredLeft, 14.0f, ink);

            // The box starts lower than its neighbours, so its height is taken from the shared
            // bottom edge to keep them level there.
            sectionBox (g, { 1954, 336, 216, bottomOfSections - 336 }, "PHASE");

            // Lever rows, their pivots at y 375, 429, 483 (phase) and 538, 593.
            print (g, "IN", { 2114, 375 }, legendSize);
            print (g, "DLY A", { 2114, 429 }, legendSize);
            print (g, "DLY B", { 2114, 483 }, legendSize);
            ruleLine (g, { 2064, 511 }, { 2162, 511 });
            // Two-line legends are centred on their lever's pivot: 530 and 546 lie 8 either side
            // of 538, and 585 and 601 do the same round 593.
            print (g, "DELAY", { 2114, 530 }, 13.5f);
            print (g, "BYPASS", { 2114, 546 }, 13.5f);
            print (g, "ECHO OUT", { 2114, 585 }, 13.5f);
            print (g, "3-4", { 2114, 601 }, 13.5f);
        }

        void paintRightColumn (juce::Graphics& g)
        {
            // The model line, printed upwards along the right edge.
            juce::Graphics::ScopedSaveState state (g);
            // The turn makes local x run up the panel from y 676, so the 418 unit text box ends at
            // 258 and spans exactly the height of the sections. Its local y of -12 to 12 becomes x
            // 2195 to 2219. The saved state puts the transform back; otherwise the footer would be
            // drawn turned as well.
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated (2207.0f, 676.0f));
            printIn (g, juce::String::fromUTF8 ("N75 SKYLANE  \xc2\xb7  DIGITAL DELAY"), { 0, -12, 418, 24 }, juce::Justification::centredLeft,
                     15.0f, dimInk, Weight::semiBold, 0.3f);
        }

        void paintFooter (juce::Graphics& g)
        {
            // The help line's window.
            const R strip { 105, 693, 2065, 48 };
            // Translucent rather than solid, so the band's grain still shows through the window.
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.fillRoundedRectangle (strip, 6.0f);
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.drawRoundedRectangle (strip.translated (0.0f, 1.0f), 6.0f, 1.0f);
        }
    }

    juce::Image drawBackground()
    {
        // RGB gives brush the three bytes per pixel it writes. The software image type has JUCE's
        // own renderer do the drawing rather than the platform's.
        juce::Image image (juce::Image::RGB, 2284, 744, true, juce::SoftwareImageType());

        {
            juce::Graphics g (image);
            paintMetal (g);
        }

        // Has to run between the metal and the print: later it would roughen the legends and glass
        // too, earlier the metal would cover it.
        brush (image);

        juce::Graphics g (image);
        // The areas hardly overlap, but routing must follow the display window: its box starts at
        // x 1566, while the window's bezel reaches 1575 and would cover that edge.
        paintEars (g);
        paintHeader (g);
        paintTopRow (g);
        paintDisplayWindow (g);
        paintRouting (g);
        paintPitch (g);
        paintDelay (g);
        paintVco (g);
        paintInputMix (g);
        paintFilter (g);
        paintOutputMix (g);
        paintSwitches (g);
        paintRightColumn (g);
        paintFooter (g);
        return image;
    }
}
