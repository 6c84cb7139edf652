/*
 * Carries other sliders along while one is dragged. The start of a drag picks the kind of link and
 * records the start values, each value change recomputes the followers from those starts, and the
 * end closes the followers' gestures. The pair link and the band group are both given the engine's
 * linked-pair code, so a new drag first ends whatever is running. Followers are set through their
 * sliders, and a follower's own change starts no further move because only the dragged slider is
 * matched.
 */
#include "panel/LinkedGestures.h"

#include "processor/ParameterLayout.h"

namespace panelparts
{
    namespace
    {
        constexpr double silentFader = 0.0001;      // below it a fader counts as off: dB mean nothing
    }

    //==============================================================================================
    PairLink::PairLink (LinkedControls& c) : controls (c)
    {
        using Law = MasterLaw;
        const auto member = [] (MappableSlider& s, const char* id, Law law = Law::outputMaster) { return Member { &s, id, law }; };

        // The last two fields are whether the partner runs opposite without Alt, and the engine's
        // pair code. Delays and masters have no code of their own, so their links publish
        // noLinkedPair.
        pairs = {
            { member (c.delayA, ParamIds::delayA), member (c.delayB, ParamIds::delayB),
              LinkUnit::delayStep, UnitRule::noteWhenDelaySync, false, noLinkedPair },
            { member (c.recirculateA, ParamIds::recircA), member (c.recirculateB, ParamIds::recircB),
              LinkUnit::percent, UnitRule::fixed, false, 1 },
            { member (c.outputA, ParamIds::outMixA), member (c.outputB, ParamIds::outMixB),
              LinkUnit::outputMixDb, UnitRule::percentWhenEitherSilent, false, 0 },
            { member (c.panA, ParamIds::panA), member (c.panB, ParamIds::panB),
              LinkUnit::panPosition, UnitRule::fixed, false, 4 },
            { member (c.inputMaster, ParamIds::inMixMaster, Law::inputMaster), member (c.outputMaster, ParamIds::outMixMaster),
              LinkUnit::masterDb, UnitRule::percentWhenOutputMasterSilent, true, noLinkedPair },
        };
    }

    // Asked once, as the drag starts; the unit then holds until the end, even if a fader crosses
    // the silent threshold on the way.
    LinkUnit PairLink::chooseUnit (const Pair& pair, const Member& draggedMember, const Member& partnerMember) const
    {
        switch (pair.rule)
        {
            case UnitRule::fixed:
                break;

            case UnitRule::noteWhenDelaySync:
                // The callback may be empty, and calling an empty std::function throws; without
                // one the delays link by step.
                if (controls.delaySyncOn && controls.delaySyncOn())
                    return LinkUnit::syncNote;
                break;

            case UnitRule::percentWhenEitherSilent:
                // By travel a silent partner still follows visibly: with the dragged fader going
                // from 0.5 to 0.6, a partner at 0 goes to 0.1.
                if (draggedMember.slider->getValue() < silentFader || partnerMember.slider->getValue() < silentFader)
                    return LinkUnit::percent;
                break;

            case UnitRule::percentWhenOutputMasterSilent:
                // Only the output master is tested; the input master's position does not change
                // the unit.
                if (controls.outputMaster.getValue() < silentFader)
                    return LinkUnit::percent;
                break;
        }

        return pair.unit;
    }

    // A slider found in no pair returns false and leaves a running link as it was.
    bool PairLink::begin (juce::Slider& slider, bool alt)
    {
        for (const auto& pair : pairs)
        {
            const bool isFirst = pair.first.slider == &slider;

            if (! isFirst && pair.second.slider != &slider)
                continue;

            const auto& mine = isFirst ? pair.first : pair.second;
            const auto& theirs = isFirst ? pair.second : pair.first;

            // Must come before partner is overwritten, or the previous partner's gesture would
            // stay open.
            end();
            unit = chooseUnit (pair, mine, theirs);
            // Alt flips the pair's default: the masters run opposite without Alt and together with
            // it.
            opposite = pair.oppositeByDefault ? ! alt : alt;
            dragged = &slider;
            partner = theirs.slider;
            draggedLaw = mine.law;
            partnerLaw = theirs.law;
            draggedStart = linkedValueToUnit (unit, slider.getValue(), draggedLaw);
            partnerStartValue = partner->getValue();
            partnerStart = linkedValueToUnit (unit, partnerStartValue, partnerLaw);
            // Published before the partner first moves, so the code already stands when follow
            // changes it.
            controls.linkedPairCode.exchange (pair.engineCode);
            partnerGesture.open (controls.parameters, theirs.parameterId);
            return true;
        }

        return false;
    }

    // Works from the start positions rather than the last move, so rounding and clamping do not
    // add up. With RECIRCULATE A dragged from 0.4 to 0.55, a B that began at 0.9 reaches 105
    // percent and is held at 1.0; dragging A back to 0.4 returns B to 0.9.
    void PairLink::follow()
    {
        if (dragged == nullptr || partner == nullptr)
            return;

        double move = linkedValueToUnit (unit, dragged->getValue(), draggedLaw) - draggedStart;

        if (opposite)
            move = -move;

        // A note drag back to its start leaves the partner on its own step, on the note grid or not.
        const double target = unit == LinkUnit::syncNote && move == 0.0
                                  ? partnerStartValue
                                  : linkedUnitToValue (unit, partnerStart + move, partnerLaw);
        // Synchronous, so the slider's listeners have run before this returns, while the partner's
        // gesture is still open.
        partner->setValue (target, juce::sendNotificationSync);
    }

    void PairLink::end()
    {
        // With no link running the pair code is left alone, since the band group is given the same
        // one.
        if (partner != nullptr)
        {
            partnerGesture.close();
            controls.linkedPairCode.exchange (noLinkedPair);
        }

        dragged = nullptr;
        partner = nullptr;
    }

    //==============================================================================================
    BalanceDrag::BalanceDrag (LinkedControls& c)
        : controls (c),
          groups { Group { Member { &c.inputIn, ParamIds::inMixIn }, Member { &c.inputAux, ParamIds::inMixAux },
                           Member { &c.recirculateA, ParamIds::recircA }, Member { &c.recirculateB, ParamIds::recircB } },
                   Group { Member { &c.outputIn, ParamIds::outMixIn }, Member { &c.outputAux, ParamIds::outMixAux },
                           Member { &c.outputA, ParamIds::outMixA }, Member { &c.outputB, ParamIds::outMixB } } }
    {
    }

    bool BalanceDrag::begin (juce::Slider& slider)
    {
        for (const auto& g : groups)
            for (int i = 0; i < (int) g.size(); ++i)
            {
                if (g[(size_t) i].slider != &slider)
                    continue;

                // Has to precede the assignments below, because end clears group, dragged and
                // draggedIndex.
                end();
                group = &g;
                dragged = &slider;
                draggedIndex = i;

                for (int m = 0; m < (int) g.size(); ++m)
                {
                    startValues[(size_t) m] = g[(size_t) m].slider->getValue();

                    // The dragged fader gets no gesture here; only the three followers need one
                    // opened.
                    if (m != i)
                        gestures[(size_t) m].open (controls.parameters, g[(size_t) m].parameterId);
                }

                return true;
            }

        return false;
    }

    void BalanceDrag::follow()
    {
        if (dragged == nullptr)
            return;

        const double diff = dragged->getValue() - startValues[(size_t) draggedIndex];
        // Indices 0 and 1 give side 0, indices 2 and 3 side 1, which relies on the member order in
        // groups.
        const auto sideOf = [] (int index) { return index / 2; };

        for (int m = 0; m < (int) group->size(); ++m)
            if (m != draggedIndex)
            {
                // Dragging the IN fader from 0.5 to 0.6 lifts AUX by 0.1 and lowers A and B by
                // 0.1. The slider limits the result to its range, and the kept start value brings
                // the fader back on the return.
                const double sign = sideOf (m) == sideOf (draggedIndex) ? 1.0 : -1.0;
                (*group)[(size_t) m].slider->setValue (startValues[(size_t) m] + sign * diff, juce::sendNotificationSync);
            }
    }

    void BalanceDrag::end()
    {
        if (dragged == nullptr)
            return;

        // Closes all four, including the dragged fader's entry, which begin never opened.
        for (auto& gesture : gestures)
            gesture.close();

        dragged = nullptr;
        group = nullptr;
        draggedIndex = -1;
    }

    //==============================================================================================
    LinkedGestures::LinkedGestures (LinkedControls c)
        : controls (c),
          bandGroup ({ BandGroupDrag::Member { &c.rolloffA, ParamIds::rolloffA }, BandGroupDrag::Member { &c.lowCutA, ParamIds::lowCutA },
                       BandGroupDrag::Member { &c.rolloffB, ParamIds::rolloffB }, BandGroupDrag::Member { &c.lowCutB, ParamIds::lowCutB } },
                     c.parameters, c.linkedPairCode)
    {
    }

    // Ends a running drag so no follower's gesture outlives this object; the sliders, parameters
    // and pair code must therefore still exist here.
    LinkedGestures::~LinkedGestures()
    {
        endAll();
    }

    void LinkedGestures::endAll()
    {
        endPairLinkDrag();
        endBandLinkDrag();
        endBalanceDrag();
    }

    void LinkedGestures::dragStarted (juce::Slider& slider, LinkModifiers mods)
    {
        // Done even for a drag without modifiers, so a link whose release never arrived cannot go
        // on.
        endAll();

        // Band sliders go no further than the band group, whatever modifiers are held.
        if (bandGroup.isMember (slider))
        {
            bandGroup.begin (slider, mods.shift, mods.ctrl, mods.alt);
            return;
        }

        // Shift wins over Ctrl, and a Shift drag on a slider without a partner does not fall back
        // to a balance.
        if (mods.shift)
            pairLink.begin (slider, mods.alt);
        else if (mods.ctrl && ! mods.alt)
            balance.begin (slider);
    }

    void LinkedGestures::valueChanged (juce::Slider& slider)
    {
        if (pairLink.drags (&slider))
            pairLink.follow();
        else if (balance.drags (&slider))
            balance.follow();
        else if (bandGroup.drags (&slider))
            bandGroup.follow();
    }

    // Each link ends only for its own dragged slider; releasing a follower ends nothing.
    void LinkedGestures::dragEnded (juce::Slider& slider)
    {
        if (pairLink.drags (&slider))
            pairLink.end();

        if (bandGroup.drags (&slider))
            bandGroup.end();

        if (balance.drags (&slider))
            balance.end();
    }
}
