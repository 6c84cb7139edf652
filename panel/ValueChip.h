#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

namespace panelparts
{
    class MappableSlider;

    //==============================================================================================
    // The panel's one small value label that fades in over a control while the mouse rests on it
    // (or while the control is pressed) and shows its parameter's text; a click edits it, and the
    // typed value goes to the parameter in one change gesture (text that reads as no value of it
    // changes nothing, and the help strip says so). Message thread only.
    class ValueChip : public juce::Label,
                      public juce::Label::Listener,
                      public juce::MultiTimer
    {
    public:
        static constexpr int fadeInTimerId = 7;      // 25 ms: alpha + 0.25
        static constexpr int fadeOutTimerId = 8;     // 50 ms: alpha - 0.1
        static constexpr int hoverTimerId = 9;       // 50 ms: is the mouse still on the chip or its control?
        static constexpr int fadeInMs = 25;
        static constexpr int checkMs = 50;

        explicit ValueChip (PluginProcessor* processor);
        ~ValueChip() override;

        // Shows the chip for slider at bounds (panel units). Without force, nothing while hovering
        // chips is switched off; never while the chip is being edited.
        void showFor (MappableSlider* slider, const juce::String& parameterId, juce::Rectangle<int> bounds, bool force);
        void hide();

        // The parameter's own text of its current value; empty without such a parameter.
        juce::String getValueText() const;

        void labelTextChanged (juce::Label*) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void timerCallback (int timerId) override;

        bool hoverEnabled = true;
        PluginProcessor* const processor;
        juce::Component::SafePointer<MappableSlider> currentSlider;     // null while hidden
        juce::String parameterId;

    private:
        juce::RangedAudioParameter* findParameter() const;
        bool isMouseOnChipOrControl() const;

        JUCE_DECLARE_NON_COPYABLE (ValueChip)
    };
}
