#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panelparts
{
    //==============================================================================================
    // The red lamp beside a round key that shows only its pressed state: lit while the key's toggle
    // state is on. It follows the key on refresh (the panel's timer) and ignores the mouse.
    class Lamp : public juce::Component
    {
    public:
        explicit Lamp (juce::Button& key);

        // Repaints when the key's toggle state differs from the state last drawn.
        void refresh();
        void paint (juce::Graphics&) override;

        juce::Component::SafePointer<juce::Button> key;
        bool lastState = false;
        juce::Image offImage, onImage;

    private:
        JUCE_DECLARE_NON_COPYABLE (Lamp)
    };
}
