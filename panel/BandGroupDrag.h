#pragma once

#include "panel/BandSlider.h"
#include "panel/HeldGesture.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace panelparts
{
    //==============================================================================================
    // A band group: Shift and Ctrl drags of a ROLLOFF or LOW CUT band slider carry up to three more
    // band sliders by the same number of octaves (Shift: the same band on the other tap; Ctrl: the
    // other edge of the same tap; both: all four; Alt turns the others the opposite way). Each tap
    // keeps its LOW CUT at least one octave below its ROLLOFF: a member stops there, and so does
    // the dragged slider (its position-to-value law runs through limitBandLinkMove meanwhile).
    // The active followers' gestures stay open for the whole drag. Message thread only.
    class BandGroupDrag
    {
    public:
        static constexpr int numMembers = 4;        // 0 ROLLOFF A, 1 LOW CUT A, 2 ROLLOFF B, 3 LOW CUT B
        static constexpr int rolloffPairCode = 2;   // the engine's codes of a Shift drag
        static constexpr int lowCutPairCode = 3;

        struct Member
        {
            BandSlider* slider;
            const char* parameterId;
        };

        using Targets = std::array<double, numMembers>;     // log2 of Hz

        BandGroupDrag (std::array<Member, numMembers> members, juce::AudioProcessorValueTreeState& parameters,
                       std::atomic<int32_t>& linkedPairCode);
        ~BandGroupDrag();

        // False when the slider is no member or neither Shift nor Ctrl is held.
        bool begin (juce::Slider& dragged, bool shift, bool ctrl, bool alt);
        void follow();
        void end();

        bool drags (const juce::Slider* slider) const noexcept { return slider != nullptr && dragged >= 0 && slider == members[(size_t) dragged].slider; }
        bool isMember (const juce::Slider& slider) const noexcept { return indexOf (slider) >= 0; }

        // The arithmetic of a move of m octaves from the start positions.
        double getBandLinkLog2 (int index, double move) const;
        Targets solveBandLinkTargets (double move) const;
        double limitBandLinkMove (double value) const;

    private:
        struct State
        {
            bool active = false;
            double direction = 1.0;
            double start = 0.0;         // log2 of Hz
            HeldGesture gesture;
        };

        int indexOf (const juce::Slider& slider) const noexcept;
        bool isTapLegal (int tap, double move) const;
        double legalFraction (int tap, double move) const;
        double moveOf (double valueHz) const;

        const std::array<Member, numMembers> members;
        juce::AudioProcessorValueTreeState& parameters;
        std::atomic<int32_t>& linkedPairCode;
        std::array<State, numMembers> states;
        int dragged = -1;

        JUCE_DECLARE_NON_COPYABLE (BandGroupDrag)
    };
}
