#include "panel/ButtonLAF.h"

#include "editor/shared/EmbeddedFonts.h"

#include <cmath>

namespace LAFs
{
    namespace
    {
        using Metrics = ButtonLAF::Metrics;

        juce::Colour bodyColour (bool highlighted, bool down = false)
        {
            const float amount = (highlighted ? 0.12f : 0.0f) + (down ? 0.1f : 0.0f);
            const juce::Colour body (ButtonLAF::bodyArgb);
            return amount > 0.0f ? body.brighter (amount) : body;
        }

        void drawKeyBox (juce::Graphics& g, const Metrics& m, juce::Colour body)
        {
            const auto box = juce::Rectangle<float> (0.0f, 0.0f, (float) m.width, (float) m.height);
            g.setColour (body);
            g.fillRoundedRectangle (box, 6.0f);
            g.setColour (juce::Colour (ButtonLAF::outlineArgb));
            g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);
        }

        // Two segments side by side, the right one filled while lit, the left one otherwise.
        void drawSegments (juce::Graphics& g, const Metrics& m, bool lit, const juce::String& left,
                           const juce::String& right, float fontScale)
        {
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
            const float from = lit ? 0.78f * w : 0.22f * w;
            const float head = lit ? 0.4f * w : 0.6f * w;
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

        void drawGear (juce::Graphics& g, const Metrics& m, bool highlighted)
        {
            const float cx = (float) m.centreX, cy = (float) m.centreY;
            const float r = 0.34f * (float) juce::jmin (m.width, m.height);

            g.setColour (juce::Colour (ButtonLAF::socketArgb));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);

            g.setColour (juce::Colours::white.withAlpha (highlighted ? 1.0f : 0.85f));
            g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 3.0f);
            g.drawEllipse (cx - 0.35f * r, cy - 0.35f * r, 0.7f * r, 0.7f * r, 3.0f);

            for (int k = 0; k < 8; ++k)
            {
                const float angle = juce::MathConstants<float>::pi / 4.0f * (float) k;   // clockwise from up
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

            g.setColour (lit ? juce::Colour (ButtonLAF::accentArgb)
                             : juce::Colours::white.withAlpha (highlighted ? 0.95f : 0.65f));
            g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);

            for (const float degrees : { -90.0f, -45.0f, 0.0f, 45.0f, 90.0f })
            {
                const float angle = juce::degreesToRadians (degrees);
                const float px = cx + std::sin (angle) * 0.55f * r, py = cy - std::cos (angle) * 0.55f * r;
                g.fillEllipse (px - 2.4f, py - 2.4f, 4.8f, 4.8f);
            }

            g.fillRect (cx - 3.0f, cy + r - 6.0f, 6.0f, 4.4f);
        }
    }

    //==============================================================================================
    ButtonLAF::ButtonLAF (int glyphCode) : code (glyphCode) {}

    ButtonLAF::~ButtonLAF()
    {
        if (button != nullptr)
            button->removeListener (this);
    }

    void ButtonLAF::setMetrics (int width, int height, int legendWidth, int legendHeight, int centreX, int centreY)
    {
        metrics.width = width;
        metrics.height = height;
        metrics.legendWidth = legendWidth < 0 ? width : legendWidth;
        metrics.legendHeight = legendHeight < 0 ? height : legendHeight;
        metrics.centreX = centreX < 0 ? width / 2 : centreX;
        metrics.centreY = centreY < 0 ? height / 2 : centreY;
    }

    ButtonLAF::Metrics ButtonLAF::resolveMetrics (const juce::Button& key) const
    {
        if (metrics.width > 0 && metrics.height > 0)
            return metrics;

        const int w = key.getWidth(), h = key.getHeight();
        return { w, h, w, h, w / 2, h / 2 };
    }

    void ButtonLAF::bindTo (juce::Button& key)
    {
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

        if (code >= 36)
            drawLegend (g, key, highlighted, down);
    }

    void ButtonLAF::drawFrameImage (juce::Graphics& g, const Metrics& m, bool lit, bool down) const
    {
        const bool showOn = imageMode == 1 ? ! lit : imageMode == 2 ? down : lit;

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.setOpacity (imageOpacity);
        g.drawImage (showOn ? onImage : offImage, juce::Rectangle<float> (0.0f, 0.0f, (float) m.width, (float) m.height));
    }

    void ButtonLAF::drawLegend (juce::Graphics& g, juce::Button& key, bool highlighted, bool down)
    {
        const bool lit = key.getToggleState() != down;
        const auto m = resolveMetrics (key);

        if (offImage.isValid() && onImage.isValid())
        {
            drawFrameImage (g, m, lit, down);
            return;
        }

        switch (code)
        {
            case helpMenuKey:   drawGear (g, m, highlighted); break;
            case midiLearnKey:  drawMidiSocket (g, m, lit, highlighted); break;
            case abSwitchKey:   drawAbSwitch (g, m, lit, highlighted); break;
            case abCopyKey:     drawAbCopy (g, m, lit, highlighted, down); break;
            default:            break;
        }
    }
}
