#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

namespace panelparts
{
    // The output overload lamp: amber for the engine's lower overload state, red for its upper one.
    // The engine adds one to a counter for every sub-block in which a state was on, so each tick
    // that sees a counter move (re)lights its colour for four ticks (41 ms each): a lasting
    // overload keeps the lamp lit, and it goes out four ticks after the last one. Red wins over
    // amber. Repaints only when the colour shown changes; takes the mouse only so that its help
    // line shows (clicks do nothing). Message thread only.
    class OverloadLed : public juce::Component,
                        public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 41;
        static constexpr int holdTicks = 4;
        enum Shown { off, amber, red };

        explicit OverloadLed (PluginProcessor& processor);

        Shown getShown() const noexcept { return shown; }

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        PluginProcessor& processor;
        juce::Image offImage, amberImage, redImage;
        Shown shown = off;
        int lastLow = 0, lastHigh = 0;
        int amberHold = 0, redHold = 0;

        JUCE_DECLARE_NON_COPYABLE (OverloadLed)
    };
}
