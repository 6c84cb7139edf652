/*
 * Drives the real panel with synthetic mouse events and checks what comes out: parameter values
 * read back from the processor, the pair code in the engine, and the log of host gestures. A test
 * sets starting values, holds modifier keys through a scoped object, presses a control at a
 * computed pixel, and compares the follower's move with the dragged control's own move in the
 * pair's unit. Expected values come from where the dragged control really landed, since a pixel
 * hits a value only approximately. The first test needs no window and checks the unit conversions
 * that the pair tests then rely on.
 */
#include "PanelFixture.h"

#include "engine/PotTapers.h"
#include "panel/LinkUnits.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

// Linked drags on the panel: Shift, Shift+Alt and Ctrl drags carry partner controls, the engine is
// told which pair moves as one, and the host sees each moved parameter's gesture begin and end
// once, however the drag ends.

namespace
{
    using guitest::PanelFixture;
    using Mods = juce::ModifierKeys;
    using panelparts::LinkUnit;

    // The modifier keys as the panel reads them when a drag starts.
    struct HeldKeys
    {
        // The member initializer saves the old keys before the body overwrites the global ones.
        // The event flags given to press() are separate, so a test sets both, and the object must
        // live until the drag has started.
        explicit HeldKeys (int flags) : previous (Mods::currentModifiers) { Mods::currentModifiers = Mods (flags); }
        ~HeldKeys() { Mods::currentModifiers = previous; }
        const Mods previous;
    };

    // Opens the panel for every test and turns values into mouse positions. The tests share one
    // processor between panel, engine and gesture log.
    struct LinkedDrags : PanelFixture
    {
        LinkedDrags() { openAt (PluginEditor::designWidth); }

        // The tests expect 0 for the OUTPUT MIX pair, 1 for RECIRCULATE, 2 for the roll-offs, 3
        // for the low cuts, and -1 when no pair is announced. The masters, the delays and the
        // larger groups also show -1 although they are linked.
        int pairCode() { return processor.engine.linkedPairCode.load(); }

        void setValues (std::initializer_list<std::pair<const char*, float>> values)
        {
            for (const auto& [id, value] : values)
                setParameter (id, value);
        }
        double valueOf (const char* id) { return rawValue (id); }

        // A point of a fader's track at proportion p (0 bottom, 1 top).
        juce::Point<int> trackPoint (N75Panel::MappableSlider& fader, double p)
        {
            // Screen y grows downwards, hence 1 - p: on a track 100 px high, p = 0.8 lies 20 px
            // below its top. Rounding to a pixel makes the value reached slightly different from
            // p.
            const auto track = getSliderLAF (fader)->getSliderLayout (fader).sliderBounds;
            return { track.getCentreX(), track.getY() + juce::roundToInt ((1.0 - p) * track.getHeight()) };
        }

        juce::Point<int> capPoint (N75Panel::BandSlider& band)
        {
            // The x follows the band's present value, so call this after the starting values are
            // set; a later value change leaves the point stale.
            return { juce::roundToInt (band.getPositionOfValue (band.getValue())), 39 };
        }

        // The listed parameters must each have one begin and one end. An extra parameter with a
        // complete gesture of its own would pass here, so a test that forbids one has to check it
        // separately.
        void expectGesturesOnceEach (const guitest::GestureLog& log, std::initializer_list<const char*> ids)
        {
            for (const auto* id : ids)
            {
                EXPECT_EQ (log.begunFor (indexOf (id)), 1) << id;
                EXPECT_EQ (log.endedFor (indexOf (id)), 1) << id;
            }

            // Covers parameters outside the list too: none may be left with an open gesture.
            EXPECT_EQ (log.openGestures(), 0);
        }
    };
}

//==================================================================================================
TEST (LinkUnits, ConvertEachWayOnTheirOwnLaws)
{
    using panelparts::linkedUnitToValue;
    using panelparts::linkedValueToUnit;
    using Law = panelparts::MasterLaw;

    // Steps 1..67 lie on 19 notes: step s at note round ((s - 1) x 18 / 66).
    EXPECT_EQ (linkedValueToUnit (LinkUnit::syncNote, 1.0), 0.0);
    // (40.2 - 1) x 18 / 66 = 10.69, which rounds to note 11.
    EXPECT_EQ (linkedValueToUnit (LinkUnit::syncNote, 40.2), 11.0);
    EXPECT_EQ (linkedValueToUnit (LinkUnit::syncNote, 67.0), 18.0);
    // The way back gives 1 + 11 x 66 / 18 = 41.33, so step 41. A step between notes, such as 40,
    // therefore does not survive the round trip.
    EXPECT_EQ (linkedUnitToValue (LinkUnit::syncNote, 11.0), 41.0);
    // Notes past the last one, 18, are held at the top step instead of running off the range.
    EXPECT_EQ (linkedUnitToValue (LinkUnit::syncNote, 25.0), 67.0);

    // The other units clamp at the ends of their ranges as well, which is how a follower stops
    // when its partner travels further than it can.
    EXPECT_EQ (linkedUnitToValue (LinkUnit::delayStep, 80.0), 67.0);
    EXPECT_EQ (linkedUnitToValue (LinkUnit::percent, -20.0), 0.0);
    EXPECT_EQ (linkedUnitToValue (LinkUnit::panPosition, 1.5), 1.0);

    // Converting there and back must return the same knob position, or a follower would shift
    // without any movement of the dragged control.
    for (const double knob : { 0.2, 0.5, 0.9 })
    {
        EXPECT_NEAR (linkedUnitToValue (LinkUnit::outputMixDb, linkedValueToUnit (LinkUnit::outputMixDb, knob)), knob, 1.0e-6);
        EXPECT_NEAR (linkedUnitToValue (LinkUnit::masterDb, linkedValueToUnit (LinkUnit::masterDb, knob, Law::inputMaster), Law::inputMaster),
                     knob, 1.0e-6);
        // The two masters have different gain curves, so the law must match the knob; without a
        // law argument the output master's curve is used, as the next check shows.
        EXPECT_NEAR (linkedValueToUnit (LinkUnit::masterDb, knob, Law::inputMaster), 20.0 * std::log10 (inputMasterGain (knob)), 1.0e-9);
        EXPECT_NEAR (linkedValueToUnit (LinkUnit::masterDb, knob), 20.0 * std::log10 (outputMasterGain (knob)), 1.0e-9);
    }
}

//==================================================================================================
TEST_F (LinkedDrags, AShiftDragOfDelayAMovesDelayBByTheSameStepsInOneGestureEach)
{
    // The log listens before the starting values are set, so a count of one also requires that
    // setParameter opens no gesture.
    guitest::GestureLog gestures (processor);
    setParameter (ParamIds::delayA, 30.0f);
    setParameter (ParamIds::delayB, 40.0f);
    auto& knob = panel().delayA;
    const juce::Point<int> centre (62, 62);
    HeldKeys shift (Mods::shiftModifier);

    press (knob, centre, left (Mods::shiftModifier));
    drag (knob, centre + juce::Point<int> (0, -80), left (Mods::shiftModifier));
    const double moved = valueOf (ParamIds::delayA) - 30.0;
    // Makes sure that there was a real move; with moved = 0 the next check would pass without any
    // link.
    EXPECT_GT (moved, 5.0);
    // Exact equality works because both delays move in whole steps, and it needs B to stay below
    // its top step, 67.
    EXPECT_EQ (valueOf (ParamIds::delayB), 40.0 + moved);
    EXPECT_EQ (pairCode(), -1);                     // the delays glide on their own

    // Half the way back, measured from the same press point: B must follow downwards and keep the
    // starting distance.
    drag (knob, centre + juce::Point<int> (0, -40), left (Mods::shiftModifier));
    EXPECT_EQ (valueOf (ParamIds::delayB) - 40.0, valueOf (ParamIds::delayA) - 30.0);
    release (knob, centre + juce::Point<int> (0, -40), left (Mods::shiftModifier));

    expectGesturesOnceEach (gestures, { ParamIds::delayA, ParamIds::delayB });
}

TEST_F (LinkedDrags, WithDelaySyncOnTheDelaysLinkByWholeNotesAndADragBackLeavesTheStartStep)
{
    // Sync is switched on before Shift is held, so this is a plain click.
    guitest::click (panel().delaySyncKey);
    setParameter (ParamIds::delayA, 30.0f);
    setParameter (ParamIds::delayB, 40.0f);            // between two notes
    auto& knob = panel().delayA;
    const juce::Point<int> centre (62, 62);
    HeldKeys shift (Mods::shiftModifier);

    press (knob, centre, left (Mods::shiftModifier));
    drag (knob, centre + juce::Point<int> (0, -120), left (Mods::shiftModifier));
    // Step 30 lies on note round (29 x 18 / 66) = 8, so this is the number of notes A has moved.
    const double notes = panelparts::linkedValueToUnit (LinkUnit::syncNote, valueOf (ParamIds::delayA)) - 8.0;
    ASSERT_GT (notes, 0.0);
    // B's step 40 counts as note 11. If A moves two notes, B goes to note 13, which is step round
    // (1 + 13 x 66 / 18) = 49.
    EXPECT_EQ (valueOf (ParamIds::delayB), panelparts::linkedUnitToValue (LinkUnit::syncNote, 11.0 + notes));

    drag (knob, centre, left (Mods::shiftModifier));
    release (knob, centre, left (Mods::shiftModifier));
    EXPECT_EQ (valueOf (ParamIds::delayA), 30.0);
    // Note 11 converts back to step 41, so a follower that always went through notes would end one
    // step off; no net movement has to give back the stored start value.
    EXPECT_EQ (valueOf (ParamIds::delayB), 40.0);
}

TEST_F (LinkedDrags, PairsFollowInTheirUnitsAndTellTheEngineWhichPairMoves)
{
    // One row per link: which fader is pressed, who follows, in which unit and direction, and the
    // pair code the engine should hold meanwhile. The laws give the gain curves for the masters'
    // dB conversion.
    struct Case
    {
        const char* name;
        N75Panel::MappableSlider& (*dragged) (N75Panel&);
        const char* draggedId;
        const char* partnerId;
        float draggedStart, partnerStart;
        int mods;
        LinkUnit unit;
        bool opposite;
        int code;
        panelparts::MasterLaw draggedLaw, partnerLaw;
    };

    using Law = panelparts::MasterLaw;
    const auto out = Law::outputMaster, in = Law::inputMaster;
    const int shift = Mods::shiftModifier, shiftAlt = Mods::shiftModifier | Mods::altModifier;

    // The code names the pair, not the fader: it is the same whichever side is dragged. Alt
    // reverses a pair's usual direction, so the masters, normally opposed, then move together, and
    // the recirculate faders move apart. With a partner at 0 the output mix link uses travel
    // instead of dB: A going from 0.5 to about 0.8 takes B from 0 to about 0.3.
    const Case cases[] {
        { "RECIRCULATE A", [] (N75Panel& p) -> N75Panel::MappableSlider& { return p.recirculateA; }, ParamIds::recircA,
          ParamIds::recircB, 0.3f, 0.5f, shift, LinkUnit::percent, false, 1, out, out },
        { "OUTPUT MIX B, A by dB", [] (N75Panel& p) -> N75Panel::MappableSlider& { return p.outputB; }, ParamIds::outMixB,
          ParamIds::outMixA, 0.5f, 0.6f, shift, LinkUnit::outputMixDb, false, 0, out, out },
        { "OUTPUT MIX A, B silent: by travel", [] (N75Panel& p) -> N75Panel::MappableSlider& { return p.outputA; }, ParamIds::outMixA,
          ParamIds::outMixB, 0.5f, 0.0f, shift, LinkUnit::percent, false, 0, out, out },
        { "INPUT MIX MASTER, OUTPUT MIX MASTER against it", [] (N75Panel& p) -> N75Panel::MappableSlider& { return p.inputMaster; },
          ParamIds::inMixMaster, ParamIds::outMixMaster, 0.5f, 0.7f, shift, LinkUnit::masterDb, true, -1, in, out },
        { "INPUT MIX MASTER with Alt: with it", [] (N75Panel& p) -> N75Panel::MappableSlider& { return p.inputMaster; },
          ParamIds::inMixMaster, ParamIds::outMixMaster, 0.5f, 0.7f, shiftAlt, LinkUnit::masterDb, false, -1, in, out },
        { "RECIRCULATE B with Alt: against it", [] (N75Panel& p) -> N75Panel::MappableSlider& { return p.recirculateB; },
          ParamIds::recircB, ParamIds::recircA, 0.3f, 0.5f, shiftAlt, LinkUnit::percent, true, 1, out, out },
    };

    for (const auto& c : cases)
    {
        guitest::GestureLog gestures (processor);
        setParameter (c.draggedId, c.draggedStart);
        setParameter (c.partnerId, c.partnerStart);
        auto& fader = c.dragged (panel());
        HeldKeys keys (c.mods);

        const auto to = trackPoint (fader, 0.8);
        // The press alone moves the fader to this point, so the link must be set up and applied
        // without a drag event.
        press (fader, to, left (c.mods));
        EXPECT_EQ (pairCode(), c.code) << c.name;

        // Measured from the value actually reached, in the pair's unit; the sign turns for a pair
        // that moves in opposite directions.
        const double move = (panelparts::linkedValueToUnit (c.unit, valueOf (c.draggedId), c.draggedLaw)
                             - panelparts::linkedValueToUnit (c.unit, c.draggedStart, c.draggedLaw)) * (c.opposite ? -1.0 : 1.0);
        // The conversion back clamps, so the expected value also holds when the partner reaches an
        // end of its travel.
        const double expected = panelparts::linkedUnitToValue (c.unit, panelparts::linkedValueToUnit (c.unit, c.partnerStart, c.partnerLaw) + move,
                                                               c.partnerLaw);
        EXPECT_NE (move, 0.0) << c.name;
        EXPECT_NEAR (valueOf (c.partnerId), expected, 1.5e-3) << c.name;        // the faders' step

        release (fader, to, left (c.mods));
        EXPECT_EQ (pairCode(), -1) << c.name;
        expectGesturesOnceEach (gestures, { c.draggedId, c.partnerId });
    }
}

TEST_F (LinkedDrags, AShiftDragOfAControlWithoutPartnerMovesOnlyIt)
{
    setParameter (ParamIds::inMixAux, 0.2f);
    setParameter (ParamIds::recircA, 0.3f);
    HeldKeys keys (Mods::shiftModifier | Mods::ctrlModifier);      // Shift is tested first: no balance either
    // INPUT MIX's In fader has no pair partner. Aux belongs to its balance group and would reveal
    // a balance started by Ctrl.
    const auto to = trackPoint (panel().inputIn, 0.9);

    pressDragRelease (panel().inputIn, to, to, left (Mods::shiftModifier | Mods::ctrlModifier));
    EXPECT_NEAR (valueOf (ParamIds::inMixIn), 0.9, 0.02);
    EXPECT_FLOAT_EQ (rawValue (ParamIds::inMixAux), 0.2f);
    EXPECT_FLOAT_EQ (rawValue (ParamIds::recircA), 0.3f);
}

//==================================================================================================
TEST_F (LinkedDrags, ACtrlDragBalancesTheOtherFadersOfItsGroupAndCtrlAltStartsNone)
{
    guitest::GestureLog gestures (processor);
    // B and Aux start 0.05 from their ends, closer than the 0.1 that A will move, so both must hit
    // a stop.
    setValues ({ { ParamIds::outMixA, 0.5f }, { ParamIds::outMixB, 0.95f }, { ParamIds::outMixIn, 0.5f }, { ParamIds::outMixAux, 0.05f } });

    {
        HeldKeys ctrl (Mods::ctrlModifier);
        const auto to = trackPoint (panel().outputA, 0.6);
        pressDragRelease (panel().outputA, to, to, left (Mods::ctrlModifier));
    }

    const double diff = valueOf (ParamIds::outMixA) - 0.5;
    EXPECT_NEAR (diff, 0.1, 0.01);
    // B moves with A while In and Aux move against it: 0.95 + 0.1 is held at 1, and 0.05 - 0.1 at
    // 0.
    EXPECT_NEAR (valueOf (ParamIds::outMixB), 1.0, 1.0e-6);                 // stops at the top
    EXPECT_NEAR (valueOf (ParamIds::outMixIn), 0.5 - diff, 1.0e-4);
    EXPECT_NEAR (valueOf (ParamIds::outMixAux), 0.0, 1.0e-6);               // and at the bottom
    // Followers that ran into a stop still need their gestures closed.
    expectGesturesOnceEach (gestures, { ParamIds::outMixA, ParamIds::outMixB, ParamIds::outMixIn, ParamIds::outMixAux });

    // Ctrl+Alt is the override gesture's, not a balance.
    HeldKeys ctrlAlt (Mods::ctrlModifier | Mods::altModifier);
    const auto to = trackPoint (panel().inputIn, 0.2);
    setParameter (ParamIds::inMixAux, 0.4f);
    pressDragRelease (panel().inputIn, to, to, left (Mods::ctrlModifier | Mods::altModifier));
    EXPECT_FLOAT_EQ (rawValue (ParamIds::inMixAux), 0.4f);
}

//==================================================================================================
TEST_F (LinkedDrags, AShiftDragOfARollOffCarriesTheOtherAndEachTapStopsAnOctaveAboveItsLowCut)
{
    guitest::GestureLog gestures (processor);
    setValues ({ { ParamIds::rolloffA, 8000.0f }, { ParamIds::lowCutA, 1000.0f }, { ParamIds::rolloffB, 1600.0f },
                 { ParamIds::lowCutB, 500.0f } });
    auto& band = panel().rolloffA;
    HeldKeys shift (Mods::shiftModifier);

    // Pressing on the cap itself gives the drag a known start; the code is expected before any
    // movement.
    const auto start = capPoint (band);
    press (band, start, left (Mods::shiftModifier));
    EXPECT_EQ (pairCode(), 2);
    drag (band, start - juce::Point<int> (15, 0), left (Mods::shiftModifier));
    const double octaves = std::log2 (valueOf (ParamIds::rolloffA) / 8000.0);
    EXPECT_LT (octaves, -0.1);
    // The link keeps the frequency ratio, not the distance in Hz: half an octave down would take B
    // from 1600 to about 1131 Hz. B can go only 0.68 octaves down before its stop, so the first
    // drag is kept short.
    EXPECT_NEAR (valueOf (ParamIds::rolloffB), 1600.0 * std::exp2 (octaves), 1.0);

    // Pulled to the far end: B stops at 1000 Hz, A at 2000 Hz, each by its own low cut.
    drag (band, { 0, 39 }, left (Mods::shiftModifier));
    // A low cut of 1000 Hz holds A at 2 x 1000 Hz, and 500 Hz holds B at 2 x 500 Hz. B stops
    // first, and A must still go on to its own limit.
    EXPECT_NEAR (valueOf (ParamIds::rolloffA), 2000.0, 2.0);
    EXPECT_NEAR (valueOf (ParamIds::rolloffB), 1000.0, 2.0);
    EXPECT_NEAR (valueOf (ParamIds::lowCutA), 1000.0, 0.5);
    EXPECT_NEAR (valueOf (ParamIds::lowCutB), 500.0, 0.5);
    release (band, { 0, 39 }, left (Mods::shiftModifier));

    EXPECT_EQ (pairCode(), -1);
    // The link state on the bands must be cleared on release, or a later plain drag would still
    // act as part of a group.
    EXPECT_FALSE (panel().rolloffB.groupLinked);
    EXPECT_EQ (panel().rolloffA.groupLimit, nullptr);
    expectGesturesOnceEach (gestures, { ParamIds::rolloffA, ParamIds::rolloffB });
    // The low cut served only as a limit, so the host must not see it touched.
    EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::lowCutA)), 0);
}

TEST_F (LinkedDrags, BandGroupsMoveAllFourOrWidenATapSymmetrically)
{
    struct Case
    {
        const char* name;
        N75Panel::BandSlider& (*dragged) (N75Panel&);
        int mods;
        int code;
        int dx;
    };

    // Groups that are not a plain pair of equal controls expect -1. The signs of dx are chosen for
    // the direction of the move: left lowers a frequency, right raises it.
    const Case cases[] {
        { "Shift+Ctrl on ROLLOFF B: all four", [] (N75Panel& p) -> N75Panel::BandSlider& { return p.rolloffB; },
          Mods::shiftModifier | Mods::ctrlModifier, -1, -20 },
        { "Shift on LOW CUT B: both low cuts", [] (N75Panel& p) -> N75Panel::BandSlider& { return p.lowCutB; },
          Mods::shiftModifier, 3, 10 },
        { "Ctrl+Alt on LOW CUT A: its tap's band narrows", [] (N75Panel& p) -> N75Panel::BandSlider& { return p.lowCutA; },
          Mods::ctrlModifier | Mods::altModifier, -1, 200 },
    };

    for (const auto& c : cases)
    {
        // The previous row has moved these bands, so all four are set anew.
        setValues ({ { ParamIds::rolloffA, 8000.0f }, { ParamIds::lowCutA, 250.0f }, { ParamIds::rolloffB, 6000.0f },
                     { ParamIds::lowCutB, 100.0f } });
        // The keys are compared as pointers, not as text, so look values up with the same ParamIds
        // constants; an unknown key would silently insert 0.
        std::map<const char*, double> before;

        for (const auto* id : { ParamIds::rolloffA, ParamIds::lowCutA, ParamIds::rolloffB, ParamIds::lowCutB })
            before[id] = valueOf (id);

        auto& band = c.dragged (panel());
        HeldKeys keys (c.mods);
        const auto start = capPoint (band);
        press (band, start, left (c.mods));
        EXPECT_EQ (pairCode(), c.code) << c.name;
        drag (band, start + juce::Point<int> (c.dx, 0), left (c.mods));

        const auto octavesOf = [&] (const char* id) { return std::log2 (valueOf (id) / before[id]); };

        if (c.mods == (Mods::shiftModifier | Mods::ctrlModifier))
        {
            const double m = octavesOf (ParamIds::rolloffB);
            EXPECT_LT (m, -0.1) << c.name;

            for (const auto* id : { ParamIds::rolloffA, ParamIds::lowCutA, ParamIds::lowCutB })
                EXPECT_NEAR (octavesOf (id), m, 0.01) << c.name << " " << id;         // whole Hz
        }
        else if (c.mods == Mods::shiftModifier)
        {
            EXPECT_NEAR (octavesOf (ParamIds::lowCutA), octavesOf (ParamIds::lowCutB), 0.01) << c.name;
            EXPECT_GT (octavesOf (ParamIds::lowCutB), 0.1) << c.name;
            // The roll-offs stay out of a low-cut pair, so the value must be exactly unchanged.
            EXPECT_EQ (valueOf (ParamIds::rolloffA), before[ParamIds::rolloffA]) << c.name;
        }
        else
        {
            // Up and down by the same octaves until they are one octave apart; no closer.
            EXPECT_NEAR (std::log2 (valueOf (ParamIds::rolloffA) / valueOf (ParamIds::lowCutA)), 1.0, 0.01) << c.name;
            // The tap starts at 250 and 8000 Hz, five octaves apart. Closing to one octave takes
            // two from each side: 250 goes up to 1000 Hz and 8000 down to 2000 Hz.
            EXPECT_NEAR (octavesOf (ParamIds::lowCutA), -octavesOf (ParamIds::rolloffA), 0.01) << c.name;
            EXPECT_EQ (valueOf (ParamIds::rolloffB), before[ParamIds::rolloffB]) << c.name;
        }

        release (band, start + juce::Point<int> (c.dx, 0), left (c.mods));
        EXPECT_EQ (pairCode(), -1) << c.name;
    }
}

//==================================================================================================
TEST_F (LinkedDrags, ADragWhoseReleaseNeverCameEndsAtTheFirstTickWithoutAButton)
{
    guitest::GestureLog gestures (processor);
    std::vector<N75Panel::MouseSpot> spots { { &panel().recirculateA, {}, true } };
    // The panel asks this function for the button state. The list is captured by reference, so
    // changing it below changes what the next tick sees.
    panel().mouseSpots = [&spots] { return spots; };
    HeldKeys shift (Mods::shiftModifier);

    const auto to = trackPoint (panel().recirculateA, 0.7);
    press (panel().recirculateA, to, left (Mods::shiftModifier));
    // The tick is called by hand. While the button is down it must leave the link and both
    // gestures alone.
    panel().timerCallback();                                // the button is still down
    EXPECT_EQ (pairCode(), 1);
    EXPECT_EQ (gestures.openGestures(), 2);

    spots.front().buttonDown = false;                       // the host took the mouse away
    panel().timerCallback();
    EXPECT_EQ (pairCode(), -1);
    EXPECT_EQ (gestures.endedFor (indexOf (ParamIds::recircB)), 1);
    // A release that arrives late, after the tick has ended the drag, must not disturb the balance
    // of begun and ended gestures.
    release (panel().recirculateA, to, left (Mods::shiftModifier));
    EXPECT_EQ (gestures.openGestures(), 0);
}

TEST_F (LinkedDrags, ClosingTheWindowMidDragClosesEveryFollowersGesture)
{
    // These are std::function and not plain function pointers because the position lambdas capture
    // the fixture.
    struct Case
    {
        const char* name;
        int mods;
        std::function<juce::Component& (N75Panel&)> control;
        std::function<juce::Point<int> (N75Panel&)> at;
    };

    const Case cases[] {
        { "a pair link", Mods::shiftModifier, [] (N75Panel& p) -> juce::Component& { return p.recirculateA; },
          [this] (N75Panel& p) { return trackPoint (p.recirculateA, 0.7); } },
        { "a balance", Mods::ctrlModifier, [] (N75Panel& p) -> juce::Component& { return p.inputAux; },
          [this] (N75Panel& p) { return trackPoint (p.inputAux, 0.7); } },
        { "a band group", Mods::shiftModifier | Mods::ctrlModifier, [] (N75Panel& p) -> juce::Component& { return p.lowCutA; },
          [this] (N75Panel& p) { return capPoint (p.lowCutA); } },
    };

    for (const auto& c : cases)
    {
        // The previous row closed the window, so each row needs a new one, and control and
        // position are fetched from the new panel.
        openAt (PluginEditor::designWidth);
        guitest::GestureLog gestures (processor);
        HeldKeys keys (c.mods);
        auto& control = c.control (panel());
        const auto at = c.at (panel());

        press (control, at, left (c.mods));
        // Moves along both axes, so the same drag works for the vertical faders and for the
        // horizontal bands.
        drag (control, at - juce::Point<int> (5, 5), left (c.mods));
        // More than one open gesture proves that a follower has joined; otherwise closing the
        // window would test nothing.
        ASSERT_GT (gestures.openGestures(), 1) << c.name;

        // No release is sent: control refers into the closed window and must not be used from here
        // on. The log is attached to the processor and can still be read.
        close();
        EXPECT_EQ (gestures.openGestures(), 0) << c.name;
        EXPECT_EQ (pairCode(), -1) << c.name;
    }
}
