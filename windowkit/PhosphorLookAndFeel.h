#pragma once

#include "windowkit/PhosphorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==================================================================================================
// The look of the editor's own widgets: the theme's colours and typeface on JUCE's look-and-feel,
// thin phosphor sliders and knobs. The editor sets it as its own look-and-feel, so its children
// inherit it.
class PhosphorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit PhosphorLookAndFeel (PhosphorTheme& theme);

    // Sets the colour table and the theme typeface (again).
    void applyThemeColours();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           const juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

private:
    PhosphorTheme::Link theme;
};
