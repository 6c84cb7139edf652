/*
 * Gives standard JUCE widgets the theme's colours and font and draws horizontal and rotary sliders
 * itself. Colours for stock widgets are copied into the look's colour table, while the slider code
 * asks the theme's ramp at each paint. The typeface and the button font come through the theme
 * link, which is tested for null at each use; the colours do not need it.
 */
#include "windowkit/PhosphorLookAndFeel.h"

namespace
{
    juce::Colour ramp (float level) { return PhosphorTheme::rampColour (level); }
}

PhosphorLookAndFeel::PhosphorLookAndFeel (PhosphorTheme& t) : theme (t, nullptr)
{
    applyThemeColours();
}

// The table holds copies, so a change in the theme's colours reaches stock widgets only when this
// runs again.
void PhosphorLookAndFeel::applyThemeColours()
{
    const auto base = juce::Colour (PhosphorTheme::baseColourArgb);

    setColour (juce::ResizableWindow::backgroundColourId, base);
    setColour (juce::DocumentWindow::textColourId, ramp (0.7f));
    setColour (juce::Label::textColourId, ramp (0.7f));
    // Zero alpha lets whatever lies behind a label show through.
    setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::TextButton::buttonColourId, base);
    setColour (juce::TextButton::textColourOffId, ramp (0.7f));
    setColour (juce::TextButton::textColourOnId, ramp (0.85f));
    setColour (juce::Slider::textBoxTextColourId, ramp (0.7f));
    setColour (juce::Slider::textBoxBackgroundColourId, base);
    setColour (juce::Slider::textBoxOutlineColourId, ramp (0.3f));

    // Without a theme the typeface set earlier stays in force.
    if (auto* t = theme.get())
        setDefaultSansSerifTypeface (t->getTypeface());
}

juce::Font PhosphorLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    // The size is fixed and ignores the button's height; JUCE's own choice applies just when there
    // is no theme.
    if (auto* t = theme.get())
        return t->getFont (12.0f);

    return LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
}

void PhosphorLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The drawing below assumes that sliderPos is an x coordinate, which would be wrong for a
    // vertical slider.
    if (style != juce::Slider::LinearHorizontal)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                          style, slider);
        return;
    }

    const auto left = (float) x;
    const auto right = (float) (x + width);
    // With x 0 and width 100 the centre is 50. A sliderPos of 80 fills from 50 to 80, one of 20
    // fills from 20 to 50, and 50.3 draws no fill.
    const auto cx = (float) x + (float) width / 2.0f;
    const auto cy = (float) y + (float) height / 2.0f;

    g.setColour (ramp (0.3f));
    g.drawLine (left, cy, right, cy, 1.0f);

    // The fill grows from the centre, for bipolar controls.
    if (std::abs (sliderPos - cx) > 0.5f)
    {
        g.setColour (ramp (0.7f));
        g.drawLine (std::min (sliderPos, cx), cy, std::max (sliderPos, cx), cy, 1.5f);
    }

    g.setColour (ramp (0.4f));
    g.drawLine (cx, cy - 2.5f, cx, cy + 2.5f, 1.0f);

    // A height of 20 gives a needle of 18, leaving a pixel free above and below, and a thumb of 8.
    // At height 6 both are 4, so the thumb never outgrows the needle.
    const auto needle = (float) height - 2.0f;
    const auto thumb = std::min (needle, 8.0f);
    g.setColour (ramp (0.85f));
    g.fillRect (juce::Rectangle<float> (sliderPos - 0.75f, cy - needle / 2.0f, 1.5f, needle));
    g.fillRect (juce::Rectangle<float> (sliderPos - 2.5f, cy - thumb / 2.0f, 5.0f, thumb));
}

void PhosphorLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                                            juce::Slider&)
{
    const auto radius = (float) std::min (width, height) * 0.5f;
    // The 4 pixel inset keeps the 3 pixel arc stroke, half of which lies outside r, within the
    // bounds.
    const auto r = radius - 4.0f;
    const auto cx = (float) x + (float) width * 0.5f;
    const auto cy = (float) y + (float) height * 0.5f;
    // Grows with the knob up to a cap: a radius of 30 gives 3.6, while 40 would give 4.8 and is
    // held at 4.
    const auto dot = std::min (radius * 0.12f, 4.0f);
    // Here sliderPos is a proportion from 0 to 1, not a pixel position. Angles are in radians,
    // clockwise from twelve o'clock.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (ramp (0.18f));
    g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, 2.0f);

    const juce::PathStrokeType arcStroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const auto strokeArc = [&] (float from, float to, float level)
    {
        juce::Path arc;
        // The final true starts a new sub-path; otherwise a line would join the arc to the path's
        // origin.
        arc.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        g.setColour (ramp (level));
        g.strokePath (arc, arcStroke);
    };

    // The full range goes first so that the brighter value arc covers it.
    strokeArc (rotaryStartAngle, rotaryEndAngle, 0.3f);
    strokeArc (rotaryStartAngle, angle, 0.7f);

    g.setColour (ramp (0.85f));
    // Sine for x and negated cosine for y match angles measured from the top: an angle of 0 or 2
    // pi points straight up, to (cx, cy - r).
    g.drawLine (cx, cy, cx + std::sin (angle) * r, cy - std::cos (angle) * r, 2.0f);
    g.fillEllipse (cx - dot, cy - dot, 2.0f * dot, 2.0f * dot);
}
