#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class PluginProcessor;

namespace panelparts
{
    // The knob position at which the recirculation law reaches gain g (40 bisection steps); just
    // above 0 for a negative g, just below 1 for one above the law's top.
    double recirculationKnobFromGain (double g) noexcept;

    //==============================================================================================
    // The runaway-zone marks beside the RECIRCULATE A and B fader tracks: for each tap, a strip from
    // the top of the travel down to the fader position above which the loop through that tap gains
    // more than it loses (the repeats build up, or in REVERB hold without end). Where the zone
    // starts depends on the routing, the multiply, INPUT MIX MASTER and the other tap's fader.
    // Amber in REVERB, red in the other routings. Polls every 41 ms and repaints only the strips
    // that changed; lies behind the faders and ignores the mouse. Message thread only.
    class RecircZones : public juce::Component,
                        public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 41;
        static constexpr int markXA = 2, markXB = 70, markWidth = 4, travel = 144, minimumMarkHeight = 3;
        enum Algorithm { classic, reverb, parallel, series, pingPong, crissX };

        explicit RecircZones (PluginProcessor& processor);

        // The fader position (0..1) above which the tap's loop gain exceeds 1, none when no
        // position does; otherFader is the other tap's RECIRCULATE, loopFactor the gain around the
        // loop outside the two faders.
        static std::optional<double> computeZoneStart (int algorithm, double loopFactor, double otherFader);

        // The gain around the loop outside the faders: INPUT MIX MASTER's drive into the memory
        // and the multiply's small make-up (multiplyIndex 0..3).
        static double computeLoopFactor (double inputMaster, int multiplyIndex);

        // The marks' tops in pixels (-1: no mark) and the routing they were drawn for.
        int getMarkTopA() const noexcept { return topA; }
        int getMarkTopB() const noexcept { return topB; }
        int getAlgorithm() const noexcept { return algorithm; }

        static juce::Rectangle<int> getMarkArea (int markX, int top);

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        PluginProcessor& processor;
        int algorithm = -1;
        int topA = -1, topB = -1;

        JUCE_DECLARE_NON_COPYABLE (RecircZones)
    };
}
