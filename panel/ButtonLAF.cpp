/*
 * Draws one panel key, from a pair of images or, without them, as shapes and text. Painting enters
 * at drawToggleButton, which ties the look to the key as its listener and passes on to drawLegend.
 * That works out the lit state and the metrics and hands them to the free drawing functions, which
 * keep no state of their own. Keys usually shown as images go through a second switch, in
 * drawImageKeyLegend. Metrics, images and marks are read afresh at each paint, so a change to them
 * shows at the next repaint.
 */
#include "panel/ButtonLAF.h"

#include "windowkit/EmbeddedFonts.h"
#include "panel/FilmStrip.h"

#include <cmath>

namespace LAFs
{
    namespace
    {
        using Metrics = ButtonLAF::Metrics;

        // Hover and press add up: 0.12 for one, 0.1 for the other, 0.22 for both. With neither,
        // the body colour comes back untouched. Only drawAbCopy passes down, so the other boxes do
        // not lighten while pressed.
        juce::Colour bodyColour (bool highlighted, bool down = false)
        {
            const float amount = (highlighted ? 0.12f : 0.0f) + (down ? 0.1f : 0.0f);
            const juce::Colour body (ButtonLAF::bodyArgb);
            return amount > 0.0f ? body.brighter (amount) : body;
        }

        void drawKeyBox (juce::Graphics& g, const Metrics& m, juce::Colour body, float corner = 6.0f)
        {
            const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) m.width, (float) m.height);
            g.setColour (body);
            g.fillRoundedRectangle (box, corner);
            g.setColour (juce::Colour (ButtonLAF::outlineArgb));
            // A stroke is centred on its path, so pulling the path in by half a pixel keeps the 1
            // px outline inside the box; otherwise half of it would fall outside.
            g.drawRoundedRectangle (box.reduced (0.5f), corner, 1.0f);
        }

        juce::Colour labelColour (bool bright) { return juce::Colour (bright ? 0xffffffffu : ButtonLAF::greyLabelArgb); }

        // Two segments side by side, the right one filled while lit, the left one otherwise.
        void drawSegments (juce::Graphics& g, const Metrics& m, bool lit, const juce::String& left,
                           const juce::String& right, float fontScale)
        {
            // The legend area starts at the key's top-left corner and loses 2 px on each side. A
            // 64 x 24 legend gives an inner box of 60 x 20, so the left segment spans x 2 to 32
            // and the right one 32 to 62.
            const auto inner = juce::Rectangle<float> (2.0f, 2.0f, (float) m.legendWidth - 4.0f,
                                                       (float) m.legendHeight - 4.0f);
            const float half = inner.getWidth() / 2.0f;
            const auto leftBox = inner.withWidth (half);
            const auto rightBox = leftBox.translated (half, 0.0f);

            g.setColour (juce::Colour (ButtonLAF::accentArgb));
            g.fillRoundedRectangle (lit ? rightBox : leftBox, 2.0f);

            g.setFont (getInterFont (fontScale * (float) m.legendHeight));
            g.setColour (juce::Colour (lit ? ButtonLAF::greyLabelArgb : 0xffffffffu));
            g.drawText (left, leftBox, juce::Justification::centred, false);
            g.setColour (juce::Colour (lit ? 0xffffffffu : ButtonLAF::greyLabelArgb));
            g.drawText (right, rightBox, juce::Justification::centred, false);
        }

        void drawAbSwitch (juce::Graphics& g, const Metrics& m, bool lit, bool highlighted)
        {
            drawKeyBox (g, m, bodyColour (highlighted));
            drawSegments (g, m, lit, "A", "B", 0.46f);
        }

        // An arrow along the middle towards the slot the copy goes into, and that slot's letter.
        void drawAbCopy (juce::Graphics& g, const Metrics& m, bool lit, bool highlighted, bool down)
        {
            drawKeyBox (g, m, bodyColour (highlighted, down));

            const float w = (float) m.legendWidth, h = (float) m.legendHeight, y = h / 2.0f;
            // Positions are shares of the legend width, swapped by lit. At 100 px wide the unlit
            // arrow runs from 22 to 60 with B in 62 to 92; the lit one runs from 78 back to 40
            // with A in 8 to 38.
            const float from = lit ? 0.78f * w : 0.22f * w;
            const float head = lit ? 0.4f * w : 0.6f * w;
            // The barbs end 8 px behind the tip, on the side the shaft comes from, so the sign
            // follows the arrow's direction. They are fixed in pixels and do not shrink with the
            // key.
            const float wing = lit ? head + 8.0f : head - 8.0f;

            g.setColour (juce::Colours::white.withAlpha (highlighted ? 1.0f : 0.85f));
            g.drawLine (from, y, head, y, 3.0f);
            g.drawLine (head, y, wing, y - 7.0f, 3.0f);
            g.drawLine (head, y, wing, y + 7.0f, 3.0f);

            const auto letterBox = lit ? juce::Rectangle<float> (0.08f * w, 0.0f, 0.3f * w, h)
                                       : juce::Rectangle<float> (0.62f * w, 0.0f, 0.3f * w, h);
            g.setFont (getInterFont (0.42f * h));
            g.drawText (lit ? "A" : "B", letterBox, juce::Justification::centred, false);
        }

        // A two-position key: its body and the segment of the position it shows lit.
        void drawTwoPositionKey (juce::Graphics& g, const Metrics& m, bool lit, bool highlighted,
                                 const juce::String& left, const juce::String& right)
        {
            drawKeyBox (g, m, bodyColour (highlighted), 4.0f);
            drawSegments (g, m, lit, left, right, 0.445f);
        }

        void drawGainKey (juce::Graphics& g, const Metrics& m, const juce::String& text, bool lit, bool highlighted)
        {
            drawKeyBox (g, m, bodyColour (highlighted), 4.0f);
            const auto inner = juce::Rectangle<float> (2.0f, 2.0f, (float) m.legendWidth - 4.0f, (float) m.legendHeight - 4.0f);

            if (lit)
            {
                g.setColour (juce::Colour (ButtonLAF::accentArgb));
                g.fillRoundedRectangle (inner, 2.0f);
            }

            g.setFont (getInterFont (0.42f * (float) m.legendHeight));
            g.setColour (labelColour (lit));
            g.drawText (text, inner, juce::Justification::centred, false);
        }

        void drawSidechainKey (juce::Graphics& g, const Metrics& m, bool lit, bool highlighted)
        {
            const float w = (float) m.width, h = (float) m.height;
            const auto body = juce::Colour (ButtonLAF::socketArgb);
            g.setColour (highlighted ? body.brighter (0.12f) : body);
            g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f);
            g.setColour (juce::Colour (0xff61676f));
            g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 4.0f, 2.0f);

            g.setColour (juce::Colours::white);
            g.setFont (getInterFont (0.45f * h));
            g.drawText ("S/C", juce::Rectangle<float> (0.0f, 0.0f, 0.65f * w, h), juce::Justification::centred, false);

            // The lamp must clear the text, which is confined to the left 65%. On a 60 x 24 key
            // the text box ends at 39 and the lamp, of radius 3.84 around x 45, starts at about
            // 41. This holds while the width is more than 1.6 times the height.
            const float r = 0.16f * h;
            g.setColour (juce::Colour (lit ? ButtonLAF::markOrangeArgb : ButtonLAF::unlitLampArgb));
            g.fillEllipse (0.75f * w - r, 0.5f * h - r, 2.0f * r, 2.0f * r);
        }

        // A small lamp with one or two lines of text beside it.
        void drawLampAndText (juce::Graphics& g, const Metrics& m, juce::Colour lamp, const juce::String& text,
                              float textAlpha)
        {
            const float h = (float) m.height;
            g.setColour (lamp);
            g.fillEllipse (6.0f, h / 2.0f - 7.0f, 14.0f, 14.0f);
            g.setColour (juce::Colours::white.withAlpha (textAlpha));
            g.setFont (getInterFont (7.5f));
            // On a key narrower than 25 px the width would go negative; jmax turns it into an
            // empty box. Two lines is the limit, which the texts with a line break already use up.
            g.drawFittedText (text, juce::Rectangle<int> (25, 0, juce::jmax (0, m.width - 25), m.height),
                              juce::Justification::centredLeft, 2);
        }

        void drawGear (juce::Graphics& g, const Metrics& m, bool highlighted)
        {
            const float cx = (float) m.centreX, cy = (float) m.centreY;
            // The teeth end at 1.3 r, or 0.442 of the shorter side, so a centred gear stays inside
            // the key: at 50 px, r is 17 and the tips lie 22.1 from the centre, out of 25. Check
            // this again before raising either factor.
            const float r = 0.34f * (float) juce::jmin (m.width, m.height);

            g.setColour (juce::Colour (ButtonLAF::socketArgb));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

            g.setColour (juce::Colours::white.withAlpha (highlighted ? 1.0f : 0.85f));
            g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 3.0f);
            g.drawEllipse (cx - 0.35f * r, cy - 0.35f * r, 0.7f * r, 0.7f * r, 3.0f);

            for (int k = 0; k < 8; ++k)
            {
                const float angle = juce::MathConstants<float>::pi / 4.0f * (float) k;   // clockwise from up
                // Screen y grows downwards, hence the minus on the cosine. For k = 0 the direction
                // is (0, -1), straight up; for k = 2 it is (1, 0), to the right.
                const float sx = std::sin (angle), sy = -std::cos (angle);
                g.drawLine (cx + sx * 0.9f * r, cy + sy * 0.9f * r, cx + sx * 1.3f * r, cy + sy * 1.3f * r, 3.0f);
            }
        }

        void drawMidiSocket (juce::Graphics& g, const Metrics& m, bool lit, bool highlighted)
        {
            const float cx = (float) m.centreX, cy = (float) m.centreY;
            const float r = 0.42f * (float) juce::jmin (m.width, m.height);

            g.setColour (juce::Colour (ButtonLAF::socketArgb));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

            // Lit wins over hover, as the accent ignores highlighted. The colour set here also
            // serves the pins and the notch below, which set none of their own.
            g.setColour (lit ? juce::Colour (ButtonLAF::accentArgb)
                             : juce::Colours::white.withAlpha (highlighted ? 0.95f : 0.65f));
            g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);

            // Angles are measured from straight up, so the pins lie on the upper half of a circle
            // of radius 0.55 r, from the left over the top to the right, leaving the bottom free
            // for the notch.
            for (const float degrees : { -90.0f, -45.0f, 0.0f, 45.0f, 90.0f })
            {
                const float angle = juce::degreesToRadians (degrees);
                const float px = cx + std::sin (angle) * 0.55f * r, py = cy - std::cos (angle) * 0.55f * r;
                g.fillEllipse (px - 2.4f, py - 2.4f, 4.8f, 4.8f);
            }

            g.fillRect (cx - 3.0f, cy + r - 6.0f, 6.0f, 4.4f);
        }

        //==========================================================================================
        // The legends of the keys normally drawn from images, one drawer a family.

        // How a word key marks that it is lit: a wash over the key, inset from its edge.
        struct Wash
        {
            juce::Colour colour;
            float inset, corner;
        };

        // A word in the middle of the key (SYNC, REVERSE, FX, M), over its wash while lit.
        void drawWordLegend (juce::Graphics& g, juce::Rectangle<float> box, bool lit, const Wash& wash,
                             const juce::String& word)
        {
            if (lit)
            {
                g.setColour (wash.colour);
                g.fillRoundedRectangle (box.reduced (wash.inset), wash.corner);
            }

            g.setColour (juce::Colours::white);
            g.setFont (getInterFont (0.3f * box.getHeight()));
            g.drawText (word, box, juce::Justification::centred, false);
        }

        // The PHASE keys' lamps: green IN, red DLY A, yellow DLY B, dim while off.
        juce::Colour phaseLampColour (int code, bool lit)
        {
            // A code other than IN or A falls through to yellow, so callers must pass one of the
            // three PHASE codes, as drawImageKeyLegend does.
            const juce::Colour lamp (code == ButtonLAF::phaseInKey ? 0xff4fbf52
                                     : code == ButtonLAF::phaseAKey ? ButtonLAF::warningRedArgb
                                                                    : 0xfff5c918);
            // The cast selects the overload that counts alpha from 0 to 255, where 0x40 is about a
            // quarter; the float overload expects 0 to 1.
            return lit ? lamp : lamp.withAlpha ((juce::uint8) 0x40);
        }

        // DELAY BYPASS and ECHO OUT: the accent while on, orange while their state mark is set.
        juce::Colour statusLampColour (bool lit, bool marked)
        {
            const juce::Colour accent (ButtonLAF::accentArgb);

            if (! lit)
                return accent.withAlpha (0.25f);

            return marked ? juce::Colour (ButtonLAF::markOrangeArgb) : accent;
        }

        float iconRadius (juce::Rectangle<float> box) { return 0.3f * juce::jmin (box.getWidth(), box.getHeight()); }

        // REPEAT HOLD: a glass lens, in the accent while lit.
        void drawLens (juce::Graphics& g, juce::Rectangle<float> box, bool lit)
        {
            const auto centre = box.getCentre();
            const float r = iconRadius (box);
            g.setColour (lit ? juce::Colour (ButtonLAF::accentArgb) : juce::Colours::white);
            g.drawEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r, 2.0f);
            g.fillEllipse (centre.x - 0.4f * r, centre.y - 0.6f * r, 0.4f * r, 0.4f * r);
        }

        // MUTE: a loudspeaker, crossed out while lit.
        void drawSpeaker (juce::Graphics& g, juce::Rectangle<float> box, bool lit)
        {
            const auto centre = box.getCentre();
            const float r = iconRadius (box);
            juce::Path speaker;
            speaker.addRectangle (centre.x - r, centre.y - 0.3f * r, 0.5f * r, 0.6f * r);
            // The cone's tip touches the right edge of the rectangle, at 0.5 r left of the centre,
            // and opens to its full height of 2 r at 0.2 r right of it.
            speaker.addTriangle (centre.x - 0.5f * r, centre.y, centre.x + 0.2f * r, centre.y - r, centre.x + 0.2f * r, centre.y + r);
            g.setColour (juce::Colours::white);
            g.fillPath (speaker);

            if (lit)
            {
                g.setColour (juce::Colour (ButtonLAF::warningRedArgb));
                g.drawLine (centre.x - r, centre.y + r, centre.x + r, centre.y - r, 3.0f);
            }
        }

        // SNAP MODE: a slope, stepped in three while lit.
        void drawSlope (juce::Graphics& g, juce::Rectangle<float> box, bool lit)
        {
            const auto centre = box.getCentre();
            const float r = iconRadius (box);
            juce::Path line;
            line.startNewSubPath (centre.x - r, centre.y + r);

            if (lit)
                for (int step = 1; step <= 3; ++step)
                {
                    // A step runs level at the height reached so far, then rises. With r = 9 the
                    // first goes right from -9 to -3 at 9 below the centre, then up to 3 below it.
                    // The third ends in the same upper right corner as the plain slope.
                    const float x = centre.x - r + 2.0f * r * (float) step / 3.0f;
                    const float y = centre.y + r - 2.0f * r * (float) step / 3.0f;
                    line.lineTo (x, centre.y + r - 2.0f * r * (float) (step - 1) / 3.0f);
                    line.lineTo (x, y);
                }
            else
                line.lineTo (centre.x + r, centre.y - r);

            g.setColour (juce::Colours::white);
            g.strokePath (line, juce::PathStrokeType (2.0f));
        }

        // POWER: a round lamp, in the accent while lit.
        void drawPowerLamp (juce::Graphics& g, juce::Rectangle<float> box, bool lit)
        {
            const auto centre = box.getCentre();
            const float r = iconRadius (box);
            g.setColour (juce::Colour (lit ? ButtonLAF::accentArgb : ButtonLAF::unlitLampArgb));
            g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
        }
    }

    //==============================================================================================
    ButtonLAF::ButtonLAF (int glyphCode) : code (glyphCode) {}

    ButtonLAF::~ButtonLAF()
    {
        // The key may already be gone, in which case the safe pointer reads null. If it still
        // lives it must drop this listener, or it would later call into a destroyed object.
        if (button != nullptr)
            button->removeListener (this);
    }

    void ButtonLAF::setMetrics (int width, int height, int legendWidth, int legendHeight, int centreX, int centreY)
    {
        metrics.width = width;
        metrics.height = height;
        // Only negative values ask for the default; 0 is kept as given. The halves are integer
        // divisions, so a width of 45 puts the centre at 22.
        metrics.legendWidth = legendWidth < 0 ? width : legendWidth;
        metrics.legendHeight = legendHeight < 0 ? height : legendHeight;
        metrics.centreX = centreX < 0 ? width / 2 : centreX;
        metrics.centreY = centreY < 0 ? height / 2 : centreY;
    }

    ButtonLAF::Metrics ButtonLAF::resolveMetrics (const juce::Button& key) const
    {
        // Both sizes must be positive for the set metrics to count. Otherwise all six values come
        // from the key, and a legend size or centre set earlier is ignored.
        if (metrics.width > 0 && metrics.height > 0)
            return metrics;

        const int w = key.getWidth(), h = key.getHeight();
        return { w, h, w, h, w / 2, h / 2 };
    }

    void ButtonLAF::setSwitchImages (juce::Image off, juce::Image on, ImageMode mode)
    {
        offImage = std::move (off);
        onImage = std::move (on);
        imageMode = mode;
    }

    void ButtonLAF::bindTo (juce::Button& key)
    {
        // Runs on each paint, so the usual case is this early return for the key already bound.
        // Without it the listener would be removed and added again every time.
        if (button.getComponent() == &key)
            return;

        if (button != nullptr)
            button->removeListener (this);

        key.addListener (this);
        button = &key;
    }

    void ButtonLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& key, bool highlighted, bool down)
    {
        bindTo (key);

        // Codes below 36, hiddenKey among them, paint nothing, yet the key has been bound by then.
        if (code >= 36)
            drawLegend (g, key, highlighted, down);
    }

    void ButtonLAF::drawFrameImage (juce::Graphics& g, const Metrics& m, bool lit, bool down) const
    {
        // With the toggle on and the mouse up, lit is true: followsState shows the on frame,
        // invertsState the off one. showsPress looks at down alone, whatever the toggle state.
        const bool showOn = imageMode == invertsState ? ! lit : imageMode == showsPress ? down : lit;

        g.setOpacity (imageOpacity);
        drawFilmStripFrame (g, showOn ? onImage : offImage, juce::Rectangle<float> (0.0f, 0.0f, (float) m.width, (float) m.height));
    }

    void ButtonLAF::drawLegend (juce::Graphics& g, juce::Button& key, bool highlighted, bool down)
    {
        // Off and pressed gives lit, on and pressed gives unlit; with the mouse up, lit is the
        // toggle state itself.
        const bool lit = key.getToggleState() != down;
        const auto m = resolveMetrics (key);

        // Images win for every code, including those with their own drawer below. One valid image
        // is not enough.
        if (offImage.isValid() && onImage.isValid())
        {
            drawFrameImage (g, m, lit, down);
            return;
        }

        switch (code)
        {
            case settingsKey:   drawGear (g, m, highlighted); break;
            case midiLearnKey:  drawMidiSocket (g, m, lit, highlighted); break;
            case abSwitchKey:   drawAbSwitch (g, m, lit, highlighted); break;
            case abCopyKey:     drawAbCopy (g, m, lit, highlighted, down); break;
            case sidechainKey:  drawSidechainKey (g, m, lit, highlighted); break;
            case ramKey:        drawTwoPositionKey (g, m, lit, highlighted, "256 ms", "2048 ms"); break;
            case emulationKey:  drawTwoPositionKey (g, m, lit, highlighted, "HARDWARE", "MODERN"); break;
            case gainKey:       drawGainKey (g, m, key.getButtonText(), lit, highlighted); break;
            default:            drawImageKeyLegend (g, key, m, lit, highlighted); break;
        }
    }

    // What the keys normally drawn from images show when their images are missing: a plain key
    // with the legend of its function, drawn by its family's drawer.
    void ButtonLAF::drawImageKeyLegend (juce::Graphics& g, juce::Button& key, const Metrics& m, bool lit,
                                        bool highlighted) const
    {
        // The box goes first, as the drawers below paint on top of it. A code without a case in
        // this switch keeps the bare box.
        drawKeyBox (g, m, bodyColour (highlighted), 4.0f);

        const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) m.width, (float) m.height);
        const juce::Colour accent (accentArgb);
        const auto text = key.getButtonText();

        switch (code)
        {
            case syncKey:
                // One code serves several keys, so the word comes from the button's text, with
                // SYNC standing in when that is empty.
                drawWordLegend (g, box, lit, { accent.withAlpha (0.35f), 0.0f, 4.0f }, text.isNotEmpty() ? text : "SYNC");
                break;
            case fxKey:             drawWordLegend (g, box, lit, { accent.withAlpha (0.35f), 0.0f, 4.0f }, "FX"); break;
            case outputMuteKey:     drawWordLegend (g, box, lit, { juce::Colour (warningRedArgb), 3.0f, 3.0f }, "M"); break;
            case phaseInKey:
            case phaseAKey:
            case phaseBKey:         drawLampAndText (g, m, phaseLampColour (code, lit), text, 1.0f); break;
            case delayBypassKey:    drawLampAndText (g, m, statusLampColour (lit, runningMark), "DELAY\nBYPASS", 1.0f); break;
            case echoOutKey:
                // The text dims only when the mark is set and the key is off. Lit with the mark,
                // it stays at full strength and the lamp turns orange.
                drawLampAndText (g, m, statusLampColour (lit, noOutputMark), "ECHO\nOUT 3-4", noOutputMark && ! lit ? 0.35f : 1.0f);
                break;
            case holdKey:           drawLens (g, box, lit); break;
            case muteKey:           drawSpeaker (g, box, lit); break;
            case snapModeKey:       drawSlope (g, box, lit); break;
            case powerKey:          drawPowerLamp (g, box, lit); break;
            default:                break;
        }
    }
}
