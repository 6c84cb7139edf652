#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panelparts
{
    class MappableSlider;
    class BandSlider;

    //==============================================================================================
    // An invisible click area over a scale legend printed beside a knob: a click sets the knob to
    // the legend's value in one change gesture (or arms MIDI learn on the knob while learn is on).
    // It only lights up faintly while hovered; the text is part of the panel's background. Where it
    // lies over a band slider's track, that slider's cap wins: a press on the cap is the cap's.
    class ScaleLabel : public juce::Component
    {
    public:
        ScaleLabel (MappableSlider& target, double value, const juce::String& text);

        MappableSlider* const target;
        const double value;
        const juce::String text;
        bool hovered = false;

        // A band slider whose track this legend overlaps: its cap takes the mouse from the legend.
        void yieldToCapOf (BandSlider& slider);

        bool hitTest (int x, int y) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        juce::Array<BandSlider*> capsAbove;

        JUCE_DECLARE_NON_COPYABLE (ScaleLabel)
    };
}
