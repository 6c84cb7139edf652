#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panelparts
{
    class MappableSlider;

    //==============================================================================================
    // An invisible click area over a scale legend printed beside a knob: a click sets the knob to
    // the legend's value in one change gesture (or arms MIDI learn on the knob while learn is on).
    // It only lights up faintly while hovered; the text is part of the panel's background.
    class ScaleLabel : public juce::Component
    {
    public:
        ScaleLabel (MappableSlider& target, double value, const juce::String& text);

        MappableSlider* const target;
        const double value;
        const juce::String text;
        bool hovered = false;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        JUCE_DECLARE_NON_COPYABLE (ScaleLabel)
    };
}
