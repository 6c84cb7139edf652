/*
 * Moves several band sliders together by working in octaves from where each stood when the drag
 * began. begin picks the members and saves their starts, follow writes the others once the dragged
 * slider has its new value, and end undoes what begin set up. Targets are worked out from the
 * starts and the whole move each time, so rounding does not add up and a member that was held back
 * rejoins when the drag returns.
 */
#include "panel/BandGroupDrag.h"

#include <cmath>

namespace panelparts
{
    namespace
    {
        constexpr double octaveSlack = 1.0e-9;
        constexpr int bisectionSteps = 40;

        // Each tap has its roll-off at the even index and its low cut at the odd one after it; 2 *
        // tap and i - 1 below rely on that.
        int tapOf (int index) noexcept { return index / 2; }
        bool isLowCutMember (int index) noexcept { return index % 2 == 1; }
        // The floor of 1 Hz keeps a value of 0 from giving minus infinity.
        double octavesOf (double hz) { return std::log2 (juce::jmax (hz, 1.0)); }
    }

    BandGroupDrag::BandGroupDrag (std::array<Member, numMembers> m, juce::AudioProcessorValueTreeState& p,
                                  std::atomic<int32_t>& code)
        : members (m), parameters (p), linkedPairCode (code)
    {
    }

    BandGroupDrag::~BandGroupDrag()
    {
        end();
    }

    int BandGroupDrag::indexOf (const juce::Slider& slider) const noexcept
    {
        for (int i = 0; i < numMembers; ++i)
            if (members[(size_t) i].slider == &slider)
                return i;

        return -1;
    }

    //==============================================================================================
    bool BandGroupDrag::begin (juce::Slider& slider, bool shift, bool ctrl, bool alt)
    {
        const int d = indexOf (slider);

        if (d < 0 || ! (shift || ctrl))
            return false;

        end();
        dragged = d;

        // The order matters: a low cut reads the start of the roll-off just before it. With 1000
        // and 800 Hz the low cut starts from 500 Hz.
        for (int i = 0; i < numMembers; ++i)
        {
            auto& state = states[(size_t) i];
            const bool otherTap = tapOf (i) != tapOf (d);
            const bool otherKind = isLowCutMember (i) != isLowCutMember (d);

            state.active = i == d || (shift && otherTap && ! otherKind) || (ctrl && ! otherTap && otherKind)
                        || (shift && ctrl && otherTap && otherKind);
            // With Ctrl held, Alt turns by kind: Shift, Ctrl and Alt on member 0 reverse 1 and 3,
            // while 2 goes along.
            state.direction = alt && (ctrl ? otherKind : otherTap) ? -1.0 : 1.0;
            state.start = octavesOf (members[(size_t) i].slider->getValue());

            // A low cut starts no higher than an octave below its tap's roll-off.
            if (isLowCutMember (i))
                state.start = juce::jmin (state.start, states[(size_t) i - 1].start - 1.0);
        }

        for (int i = 0; i < numMembers; ++i)
        {
            auto& member = *members[(size_t) i].slider;
            // Members that stay put are linked too, which switches off the partner rule in
            // BandSlider; the octave is kept here instead.
            member.groupLinked = true;

            if (states[(size_t) i].active && i != d)
                states[(size_t) i].gesture.open (parameters, members[(size_t) i].parameterId);
        }

        // The function captures this, so end has to clear it before the object goes; the
        // destructor sees to that.
        members[(size_t) d].slider->groupLimit = [this] (double hz) { return limitBandLinkMove (hz); };

        if (shift && ! ctrl)
            linkedPairCode.exchange (isLowCutMember (d) ? lowCutPairCode : rolloffPairCode);

        return true;
    }

    void BandGroupDrag::follow()
    {
        if (dragged < 0)
            return;

        const auto targets = solveBandLinkTargets (moveOf (members[(size_t) dragged].slider->getValue()));

        for (int i = 0; i < numMembers; ++i)
            if (states[(size_t) i].active && i != dragged)
                members[(size_t) i].slider->setValue (std::exp2 (targets[(size_t) i]), juce::sendNotificationSync);
    }

    void BandGroupDrag::end()
    {
        if (dragged < 0)
            return;

        for (int i = 0; i < numMembers; ++i)
        {
            auto& member = *members[(size_t) i].slider;
            member.groupLinked = false;
            member.groupLimit = nullptr;
            states[(size_t) i].gesture.close();
        }

        linkedPairCode.exchange (-1);
        dragged = -1;
    }

    //==============================================================================================
    double BandGroupDrag::moveOf (double valueHz) const
    {
        return octavesOf (valueHz) - states[(size_t) dragged].start;
    }

    double BandGroupDrag::getBandLinkLog2 (int index, double move) const
    {
        const auto& state = states[(size_t) index];

        if (! state.active)
            return state.start;

        const auto& slider = *members[(size_t) index].slider;
        return juce::jlimit (octavesOf (slider.getMinimum()), octavesOf (slider.getMaximum()),
                             state.start + state.direction * move);
    }

    bool BandGroupDrag::isTapLegal (int tap, double move) const
    {
        // The slack lets a pair exactly one octave apart pass despite rounding in the logarithms.
        return getBandLinkLog2 (2 * tap + 1, move) <= getBandLinkLog2 (2 * tap, move) - 1.0 + octaveSlack;
    }

    // The share of the move at which the tap's low cut comes to one octave below its roll-off.
    double BandGroupDrag::legalFraction (int tap, double move) const
    {
        if (isTapLegal (tap, move))
            return 1.0;

        // lo moves only to shares that tested legal, so the result stays on that side. A roll-off
        // at 1000 Hz moving down 3 octaves over a fixed low cut at 250 Hz gets a third of the move
        // and ends at 500 Hz.
        double lo = 0.0, hi = 1.0;

        for (int step = 0; step < bisectionSteps; ++step)
        {
            const double mid = (lo + hi) / 2.0;
            (isTapLegal (tap, mid * move) ? lo : hi) = mid;
        }

        return lo;
    }

    BandGroupDrag::Targets BandGroupDrag::solveBandLinkTargets (double move) const
    {
        Targets targets {};

        for (int tap = 0; tap < 2; ++tap)
        {
            // Each tap has its own share, so one that stops does not hold up the other.
            const double share = legalFraction (tap, move) * move;
            targets[(size_t) 2 * tap] = getBandLinkLog2 (2 * tap, share);
            targets[(size_t) 2 * tap + 1] = getBandLinkLog2 (2 * tap + 1, share);
        }

        return targets;
    }

    double BandGroupDrag::limitBandLinkMove (double value) const
    {
        if (dragged < 0)
            return value;

        const double move = moveOf (value);

        // An allowed value goes back untouched, without a trip through log2 and exp2.
        if (isTapLegal (tapOf (dragged), move))
            return value;

        return std::exp2 (solveBandLinkTargets (move)[(size_t) dragged]);
    }
}
