#pragma once

#include "panel/LiveReadings.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

namespace panelparts
{
    // The sidechain lamp on the S/C key: grey while S/C is off, orange while it is on, green with a
    // halo while signal arrives on the AUX input of a running, powered unit. Polls every 83 ms and
    // repaints when its state changes; ignores the mouse. Message thread only.
    class ScLed : public juce::Component,
                  public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 83;
        enum State { off, on, signal };

        explicit ScLed (PluginProcessor& processor);

        State getState() const noexcept { return state; }

        // The millisecond counter; tests set their own.
        MillisecondClock clock;

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        PluginProcessor& processor;
        State state = off;

        JUCE_DECLARE_NON_COPYABLE (ScLed)
    };
}
