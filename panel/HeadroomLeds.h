#pragma once

#include "panel/LiveReadings.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

namespace panelparts
{
    // The five-LED meter of the level going into the delay memory: from the bottom, -40, -30,
    // -20, -10 and 0 dB, each lit while the level reaches it; the top LED also lights for 250 ms
    // after the memory's input clipped. Dark while the unit is off or the audio stopped. Polls every
    // 41 ms and repaints only the LEDs that changed. Message thread only.
    class HeadroomLeds : public juce::Component,
                         public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 41;
        static constexpr int numLeds = 5;
        static constexpr juce::uint32 peakHoldMs = 250;

        explicit HeadroomLeds (PluginProcessor& processor);

        int getLitCount() const noexcept { return litCount; }
        bool isPeakLampOn() const noexcept { return peakLamp; }

        // Where LED i (0 at the top) sits.
        static juce::Rectangle<int> getLedArea (int index);

        // The millisecond counter; tests set their own.
        MillisecondClock clock;

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        // LED index shows lit with lit LEDs counted from the bottom and the peak lamp on or off.
        static bool isLedOn (int index, int lit, bool peak) noexcept;

        PluginProcessor& processor;
        juce::Image offImage, onImage;
        int litCount = 0;
        int lastClipCount = 0;
        juce::uint32 peakHoldEnd = 0;       // 0: none
        bool peakLamp = false;

        JUCE_DECLARE_NON_COPYABLE (HeadroomLeds)
    };
}
