/*
 * Turns a control's bounds into a box and draws that box in one of three styles. The two box
 * builders fill in the geometry and leave mark and label at their defaults, so the caller sets
 * those before paint(). For a mapped box paint() also draws the label, placed by labelArea().
 * Nothing is kept between calls.
 */
#include "panel/LearnOverlay.h"

#include "windowkit/EmbeddedFonts.h"

namespace panelparts::learnoverlay
{
    namespace
    {
        constexpr float growth = 4.0f;
        constexpr float armedThickness = 4.0f, outlineThickness = 3.0f;

        void paintLabel (juce::Graphics& g, const Box& box)
        {
            const auto area = labelArea (box);
            const float t = area.getHeight();
            g.setColour (juce::Colour (mappedArgb));
            g.fillRoundedRectangle (area, 0.3f * t);
            g.setColour (juce::Colours::black);
            g.setFont (getInterFont (0.78f * t));
            g.drawText (box.label, area, juce::Justification::centred, true);
        }
    }

    Box boxAround (juce::Rectangle<int> bounds, bool round)
    {
        Box box;
        box.area = bounds.toFloat().expanded (growth);

        if (round)
        {
            // The top edge stays while the height takes the width's value: bounds of 60 x 80 grow
            // to 68 x 88 and end as a circle of 68.
            box.area.setHeight (box.area.getWidth());
            box.cornerRadius = box.area.getWidth() / 2.0f;
        }

        return box;
    }

    Box boxAroundCap (juce::Rectangle<int> sliderBounds, double capX)
    {
        // capX counts from the slider's left edge: 100 gives a cap from 78 to 122, before the
        // slider's position and the growth are added.
        const juce::Rectangle<int> cap (juce::roundToInt (capX) - 22, 10, 44, 40);
        return boxAround (cap + sliderBounds.getPosition(), false);
    }

    juce::Rectangle<float> labelArea (const Box& box)
    {
        // A box 88 high gives t = 24.64, so "CC74" gets a width of 4 * 24.64 * 0.62, about 61.
        const float t = juce::jlimit (20.0f, 28.0f, 0.28f * box.area.getHeight());
        const float width = (float) box.label.length() * t * 0.62f;
        return { box.area.getRight() + 8.0f - width, box.area.getY() - t / 2.0f, width, t };
    }

    void paint (juce::Graphics& g, const Box& box)
    {
        // A default Box has an empty area and draws nothing.
        if (box.area.getWidth() <= 0.0f || box.area.getHeight() <= 0.0f)
            return;

        switch (box.mark)
        {
            case Mark::armed:
                g.setColour (juce::Colour (armedFillArgb));
                g.fillRoundedRectangle (box.area, box.cornerRadius);
                g.setColour (juce::Colour (armedOutlineArgb));
                g.drawRoundedRectangle (box.area, box.cornerRadius, armedThickness);
                break;

            case Mark::free:
                g.setColour (juce::Colour (freeOutlineArgb));
                g.drawRoundedRectangle (box.area, box.cornerRadius, outlineThickness);
                break;

            case Mark::mapped:
                g.setColour (juce::Colour (mappedArgb));
                g.drawRoundedRectangle (box.area, box.cornerRadius, outlineThickness);
                paintLabel (g, box);
                break;
        }
    }
}
