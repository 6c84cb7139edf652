#pragma once

#include "panel/BandGroupDrag.h"
#include "panel/HeldGesture.h"
#include "panel/LinkUnits.h"
#include "panel/MappableSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace panelparts
{
    //==============================================================================================
    // What the linked gestures move and tell: the panel's sliders that take part, the processor's
    // parameters (the followers' change gestures are opened there) and the engine's linked-pair
    // code (-1 none, 0 OUTPUT MIX A/B, 1 RECIRCULATE A/B, 2 ROLLOFF A/B, 3 LOW CUT A/B, 4 PAN A/B),
    // which makes the engine glide the pair being moved as one.
    struct LinkedControls
    {
        MappableSlider &delayA, &delayB, &recirculateA, &recirculateB, &inputIn, &inputAux, &inputMaster;
        MappableSlider &outputIn, &outputAux, &outputA, &outputB, &outputMaster, &panA, &panB;
        BandSlider &rolloffA, &lowCutA, &rolloffB, &lowCutB;
        juce::AudioProcessorValueTreeState& parameters;
        std::atomic<int32_t>& linkedPairCode;
        std::function<bool()> delaySyncOn;      // the DELAY SYNC key is on: the delays link by note
    };

    inline constexpr int noLinkedPair = -1;

    // The modifier keys held as a drag starts; later changes during the drag count for nothing.
    struct LinkModifiers
    {
        bool shift = false, ctrl = false, alt = false;
    };

    //==============================================================================================
    // A pair link: Shift-dragging one control of an A/B (or IN/OUT master) pair carries its partner
    // by the same move in the pair's unit, the opposite way with Alt (the masters the other way
    // round). The partner's gesture stays open for the whole drag.
    class PairLink
    {
    public:
        explicit PairLink (LinkedControls& controls);

        // False when the slider has no partner.
        bool begin (juce::Slider& dragged, bool alt);
        void follow();
        void end();

        bool drags (const juce::Slider* slider) const noexcept { return slider != nullptr && slider == dragged; }

    private:
        enum class UnitRule
        {
            fixed,
            noteWhenDelaySync,           // the delays: by sync note while DELAY SYNC is on
            percentWhenEitherSilent,     // OUTPUT MIX A/B: by travel while either is silent
            percentWhenOutputMasterSilent
        };

        struct Member
        {
            MappableSlider* slider;
            const char* parameterId;
            MasterLaw law;
        };

        struct Pair
        {
            Member first, second;
            LinkUnit unit;
            UnitRule rule;
            bool oppositeByDefault;
            int engineCode;
        };

        LinkUnit chooseUnit (const Pair& pair, const Member& draggedMember, const Member& partnerMember) const;

        LinkedControls& controls;
        std::vector<Pair> pairs;

        juce::Slider* dragged = nullptr;
        MappableSlider* partner = nullptr;
        HeldGesture partnerGesture;
        LinkUnit unit = LinkUnit::percent;
        MasterLaw draggedLaw = MasterLaw::outputMaster, partnerLaw = MasterLaw::outputMaster;
        bool opposite = false;
        double draggedStart = 0.0, partnerStart = 0.0, partnerStartValue = 0.0;

        JUCE_DECLARE_NON_COPYABLE (PairLink)
    };

    //==============================================================================================
    // A balance: Ctrl-dragging one of four mixer faders moves its own side (IN/AUX or A/B) with it
    // and the other side against it, by the same travel. The three followers' gestures stay open
    // for the whole drag.
    class BalanceDrag
    {
    public:
        explicit BalanceDrag (LinkedControls& controls);

        // False when the slider belongs to no balance group.
        bool begin (juce::Slider& dragged);
        void follow();
        void end();

        bool drags (const juce::Slider* slider) const noexcept { return slider != nullptr && slider == dragged; }

    private:
        struct Member
        {
            MappableSlider* slider;
            const char* parameterId;
        };

        using Group = std::array<Member, 4>;     // 0, 1: the IN/AUX side; 2, 3: the A/B side

        LinkedControls& controls;
        std::array<Group, 2> groups;
        const Group* group = nullptr;
        juce::Slider* dragged = nullptr;
        int draggedIndex = -1;
        std::array<double, 4> startValues {};
        std::array<HeldGesture, 4> gestures;

        JUCE_DECLARE_NON_COPYABLE (BalanceDrag)
    };

    //==============================================================================================
    // The panel's three kinds of linked drag, chosen by the modifiers held as a drag starts: a band
    // group on the band sliders (Shift or Ctrl), else a pair link (Shift), else a balance (Ctrl
    // without Alt; Ctrl+Alt is the override gesture). At most one runs; each ends at its dragged
    // control's release, at the next drag's start, when no mouse button is down any more (the
    // panel's timer) or when the panel goes.
    class LinkedGestures
    {
    public:
        explicit LinkedGestures (LinkedControls controls);
        ~LinkedGestures();

        void dragStarted (juce::Slider& slider, LinkModifiers mods);
        void valueChanged (juce::Slider& slider);
        void dragEnded (juce::Slider& slider);

        void endPairLinkDrag()  { pairLink.end(); }
        void endBandLinkDrag()  { bandGroup.end(); }
        void endBalanceDrag()   { balance.end(); }
        void endAll();

    private:
        LinkedControls controls;
        PairLink pairLink { controls };
        BalanceDrag balance { controls };
        BandGroupDrag bandGroup;

        JUCE_DECLARE_NON_COPYABLE (LinkedGestures)
    };
}
