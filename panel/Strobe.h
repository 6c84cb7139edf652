#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;

namespace panelparts
{
    // The tuning strobe: a ring of eight dots that stands still while the pitch of the held loop
    // and the pad (the glided pitch and TUNE) sits on a whole semitone, and turns clockwise when
    // it is sharp, counter-clockwise when flat, once a second at 50 cents. Whole semitones and
    // octaves (DELAY MULTIPLY among them) do not move it. Ticks every 16 ms and repaints only while
    // it turns. Message thread only.
    class Strobe : public juce::Component,
                   public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 16;

        explicit Strobe (PluginProcessor& processor);

        // How far the pitch lies off its nearest semitone: -1 (50 cents flat) .. 1 (50 cents sharp).
        static double computeDeviation (double pitchSemitones, double tuneCents);

        double getPhase() const noexcept { return phase; }

        // The high-resolution clock in milliseconds; tests set their own.
        std::function<double()> clock;

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        double now() const;

        PluginProcessor& processor;
        double phase = 0.0;
        double lastTickMs = 0.0;

        JUCE_DECLARE_NON_COPYABLE (Strobe)
    };
}
