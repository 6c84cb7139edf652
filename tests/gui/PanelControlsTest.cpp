/*
 * Drives the panel's sliders, keys, lamps and scale legends with made-up mouse events and compares
 * the outcome with the processor's parameters. Two tables, one row a control, feed the tests of
 * place and of binding; the later tests each take one behaviour, such as linked mutes, the limits
 * between a low cut and its roll-off, fine drags, learn and right clicks. A gesture log on the
 * processor counts the begun and ended change gestures, and is cleared before each action whose
 * gestures are counted afresh. Work the panel leaves to its timer or to an async update is run by
 * calling it directly, so the order of action, update and check matters.
 */
#include "PanelFixture.h"

#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

// Every control of the panel at its place, reachable by the mouse, and bound to its parameter
// both ways, each move inside one change gesture the host sees.

namespace
{
    using guitest::PanelFixture;
    using Slider = N75Panel::MappableSlider;

    // The slider is found through a function pointer and not held by reference, because the table
    // outlives any one panel: each test builds its own editor, and some open it again.
    struct SliderRow
    {
        const char* name;
        Slider& (*get) (N75Panel&);
        const char* parameterId;
        juce::Rectangle<int> bounds;
        // Relative to the slider's own box. It has to be chosen by hand because boxes overlap:
        // DEPTH's box begins at y 513 inside RATE's, so RATE is hit at 485 + 20 = 505, just above
        // it.
        juce::Point<int> hitPoint;      // a point of the control that the mouse reaches
    };

    struct KeyRow
    {
        const char* name;
        juce::Button& (*get) (N75Panel&);
        const char* parameterId;
        juce::Rectangle<int> bounds;
        juce::Point<int> hitPoint;
        bool followsSwitchState;        // no attachment: the key follows the processor's switch state
    };

// A lambda without captures converts to a plain function pointer, which is what the tables store.
// The return type is spelled out so that a reference comes back and not a copy.
#define N75_SLIDER(member) [] (N75Panel& p) -> Slider& { return p.member; }
#define N75_KEY(member) [] (N75Panel& p) -> juce::Button& { return p.member; }

    // Neighbouring faders overlap by a few units: input mix IN ends at 882 + 76 = 958 while AUX
    // starts at 949, so the hit points lie in the middle of each box. ROLLOFF and LOW CUT of one
    // track have the very same box and differ only in the hit point.
    const SliderRow sliderRows[] {
        { "DELAY A", N75_SLIDER (delayA), "ct_n75_delaya_s", { 438, 330, 124, 151 }, { 62, 62 } },
        { "DELAY B", N75_SLIDER (delayB), "ct_n75_delayb_s", { 438, 480, 124, 151 }, { 62, 62 } },
        { "ADJUST", N75_SLIDER (adjust), "ct_n75_adjust_s", { 723, 345, 87, 114 }, { 43, 44 } },
        { "RATE", N75_SLIDER (rate), "ct_n75_lforate_s", { 702, 485, 135, 161 }, { 67, 20 } },
        { "DEPTH", N75_SLIDER (depth), "ct_n75_lfodepth_s", { 730, 513, 78, 78 }, { 39, 39 } },
        { "TUNE", N75_SLIDER (tune), "ct_n75_tune_s", { 304, 541, 45, 71 }, { 22, 24 } },
        { "pad GAIN", N75_SLIDER (padGain), "ct_n75_triggain_s", { 240, 541, 45, 71 }, { 22, 24 } },
        { "MULTIPLY", N75_SLIDER (multiply), "ct_n75_multiply_s", { 1401, 450, 105, 149 }, { 52, 60 } },
        { "VCO SHAPE", N75_SLIDER (vcoShape), "ct_n75_lfoshape_s", { 626, 303, 76, 246 }, { 38, 120 } },
        { "pitch SLIDER", N75_SLIDER (pitch), "ct_n75_pitch_s", { 55, 297, 164, 295 }, { 82, 120 } },
        { "input mix IN", N75_SLIDER (inputIn), "ct_n75_inmixin_s", { 882, 312, 76, 251 }, { 38, 100 } },
        { "input mix AUX", N75_SLIDER (inputAux), "ct_n75_inmixaux_s", { 949, 312, 76, 251 }, { 38, 100 } },
        { "RECIRCULATE A", N75_SLIDER (recirculateA), "ct_n75_recirca_s", { 1016, 312, 76, 251 }, { 38, 100 } },
        { "RECIRCULATE B", N75_SLIDER (recirculateB), "ct_n75_recircb_s", { 1084, 312, 76, 251 }, { 38, 100 } },
        { "input mix MASTER", N75_SLIDER (inputMaster), "ct_n75_inmixmaster_s", { 1150, 312, 76, 251 }, { 38, 100 } },
        { "output mix IN", N75_SLIDER (outputIn), "ct_n75_outmixin_s", { 1601, 312, 76, 251 }, { 38, 100 } },
        { "output mix AUX", N75_SLIDER (outputAux), "ct_n75_outmixaux_s", { 1668, 312, 76, 251 }, { 38, 100 } },
        { "output mix A", N75_SLIDER (outputA), "ct_n75_outmixa_s", { 1735, 312, 76, 251 }, { 38, 100 } },
        { "output mix B", N75_SLIDER (outputB), "ct_n75_outmixb_s", { 1803, 312, 76, 251 }, { 38, 100 } },
        { "output mix MASTER", N75_SLIDER (outputMaster), "ct_n75_outmixmaster_s", { 1869, 312, 76, 251 }, { 38, 100 } },
        { "PAN A", N75_SLIDER (panA), "ct_n75_pana_s", { 1763, 272, 45, 45 }, { 22, 22 } },
        { "PAN B", N75_SLIDER (panB), "ct_n75_panb_s", { 1831, 272, 45, 45 }, { 22, 22 } },
        { "ROLLOFF A", N75_SLIDER (rolloffA), "ct_n75_rolloffa_s", { 1322, 296, 246, 78 }, { 222, 39 } },
        { "LOW CUT A", N75_SLIDER (lowCutA), "ct_n75_lowcuta_s", { 1322, 296, 246, 78 }, { 48, 39 } },
        { "ROLLOFF B", N75_SLIDER (rolloffB), "ct_n75_rolloffb_s", { 1322, 364, 246, 78 }, { 222, 39 } },
        { "LOW CUT B", N75_SLIDER (lowCutB), "ct_n75_lowcutb_s", { 1322, 364, 246, 78 }, { 48, 39 } },
    };

    // The boxes of the keys in the right-hand column overlap too. PHASE IN runs from 345 to 425
    // and PHASE DLY A starts at 399, so the hit point at 345 + 30 = 375 lies above the next key's
    // box.
    const KeyRow keyRows[] {
        { "DELAY SYNC", N75_KEY (delaySyncKey), "ct_n75_delaysync_b", { 395, 268, 78, 72 }, { 53, 25 }, false },
        { "VCO SYNC", N75_KEY (vcoSyncKey), "ct_n75_lfosync_b", { 663, 268, 78, 72 }, { 53, 25 }, false },
        { "PHASE IN", N75_KEY (phaseInKey), "ct_n75_phasein_b", { 1950, 345, 120, 80 }, { 75, 30 }, false },
        { "PHASE DLY A", N75_KEY (phaseAKey), "ct_n75_phasea_b", { 1950, 399, 120, 80 }, { 75, 30 }, false },
        { "PHASE DLY B", N75_KEY (phaseBKey), "ct_n75_phaseb_b", { 1950, 453, 120, 80 }, { 75, 30 }, false },
        { "REPEAT HOLD", N75_KEY (holdKey), "ct_n75_hold_b", { 444, 189, 78, 72 }, { 53, 25 }, true },
        { "MUTE", N75_KEY (muteKey), "ct_n75_mute_b", { 525, 189, 78, 72 }, { 53, 25 }, true },
        { "MUTE A", N75_KEY (muteAKey), "ct_n75_muteouta_b", { 1740, 535, 81, 78 }, { 45, 35 }, false },
        { "MUTE B", N75_KEY (muteBKey), "ct_n75_muteoutb_b", { 1807, 535, 81, 78 }, { 45, 35 }, false },
        { "DELAY BYPASS", N75_KEY (delayBypassKey), "ct_n75_delaybypass_b", { 1950, 508, 120, 80 }, { 75, 30 }, true },
        { "S/C", N75_KEY (sidechainKey), "ct_n75_sidechain_b", { 2051, 14, 84, 41 }, { 30, 20 }, true },
        { "POWER", N75_KEY (powerKey), "ct_n75_bypass_b", { 58, 81, 140, 122 }, { 80, 56 }, false },
        { "SNAP MODE", N75_KEY (snapModeKey), "ct_n75_snapmode_b", { 220, 440, 120, 80 }, { 75, 30 }, false },
        { "FX", N75_KEY (fxKey), "ct_n75_trigsend_b", { 220, 346, 120, 80 }, { 75, 30 }, false },
        { "REVERSE", N75_KEY (reverseKey), "ct_n75_reverse_b", { 67, 268, 78, 72 }, { 53, 25 }, true },
        { "RAM", N75_KEY (ramKey), "ct_n75_ram_s", { 1705, 16, 207, 36 }, { 103, 18 }, false },
        { "EMULATION", N75_KEY (emulationKey), "ct_n75_emulation_s", { 1345, 16, 250, 36 }, { 125, 18 }, false },
        { "GAIN 20dB IN", N75_KEY (gainInKey), "ct_n75_ingain_b", { 997, 16, 52, 36 }, { 26, 18 }, false },
        { "GAIN 20dB AUX", N75_KEY (gainAuxKey), "ct_n75_auxgain_b", { 1062, 16, 52, 36 }, { 26, 18 }, false },
        { "ECHO OUT", N75_KEY (echoOutKey), "ct_n75_outputs_s", { 1950, 563, 120, 80 }, { 75, 30 }, false },
    };

    struct PanelControls : PanelFixture
    {
        PanelControls() { openAt (PluginEditor::designWidth); }

        // A mouse move of the slider far from where it stands, as a press and drag on it.
        void moveFar (Slider& s)
        {
            // Picks the end of the range away from the present value, so that the move changes the
            // parameter wherever it starts.
            const bool high = s.valueToProportionOfLength (s.getValue()) > 0.5;

            if (s.isRotary())
            {
                // A knob goes by the distance dragged, not by where it is pressed: 150 units up
                // raise it, 150 down lower it.
                const juce::Point<int> centre (s.getWidth() / 2, s.getHeight() / 2);
                pressDragRelease (s, centre, centre + juce::Point<int> (0, high ? 150 : -150));
                return;
            }

            // On a straight slider the cap jumps to the press, so pressing and releasing at one
            // point of the track is enough.
            const auto track = getSliderLAF (s)->getSliderLayout (s).sliderBounds;
            const double target = high ? 0.1 : 0.9;
            // Screen y grows downwards, so the proportion is turned round for vertical sliders: on
            // a track 144 high, a target of 0.9 lies 14 units below the top and 0.1 lies 130 below
            // it.
            const juce::Point<int> at = s.isVertical()
                ? juce::Point<int> (track.getCentreX(), track.getY() + juce::roundToInt ((1.0 - target) * track.getHeight()))
                : juce::Point<int> (track.getX() + juce::roundToInt (target * track.getWidth()), track.getCentreY());
            pressDragRelease (s, at, at);
        }
    };
}

//==================================================================================================
TEST_F (PanelControls, EverySliderSitsAtItsPlaceAndTheMouseReachesIt)
{
    EXPECT_EQ (panel().sliderLooks.size(), 26);            // one look a slider
    // Equals the number of rows in sliderRows; a slider added to the panel needs its row there and
    // a new count here.
    EXPECT_EQ (panel().valueLabelLooks.size(), 17);        // the seven labelled knobs and the ten faders

    for (const auto& row : sliderRows)
    {
        auto& slider = row.get (panel());
        EXPECT_EQ (slider.getBounds(), row.bounds) << row.name;
        EXPECT_EQ (slider.getParentComponent(), &panel()) << row.name;
        EXPECT_TRUE (slider.isVisible()) << row.name;
        // Asks which component the mouse would meet at that point, so a control covered by a
        // neighbour fails even when its bounds are right.
        EXPECT_EQ (componentAt (row.bounds.getPosition() + row.hitPoint), &slider) << row.name;
    }
}

TEST_F (PanelControls, EveryKeySitsAtItsPlaceAndTheMouseReachesIt)
{
    for (const auto& row : keyRows)
    {
        auto& key = row.get (panel());
        EXPECT_EQ (key.getBounds(), row.bounds) << row.name;
        EXPECT_TRUE (key.isVisible()) << row.name;
        EXPECT_EQ (componentAt (row.bounds.getPosition() + row.hitPoint), &key) << row.name;
    }
}

TEST_F (PanelControls, MovingASliderMovesItsParameterInOneGestureAndTheParameterMovesTheSlider)
{
    guitest::GestureLog gestures (processor);

    for (const auto& row : sliderRows)
    {
        auto& slider = row.get (panel());
        auto& p = parameter (row.parameterId);
        const float before = p.getValue();
        gestures.clear();

        moveFar (slider);
        EXPECT_NE (p.getValue(), before) << row.name;
        // The tolerance is a thousandth of the parameter's range, so that it suits every unit:
        // 0.024 for a range of 24 semitones, several hertz for a filter.
        EXPECT_NEAR (slider.getValue(), p.convertFrom0to1 (p.getValue()), 1.0e-3 * p.getNormalisableRange().getRange().getLength())
            << row.name;
        EXPECT_EQ (gestures.begunFor (p.getParameterIndex()), 1) << row.name;
        EXPECT_EQ (gestures.endedFor (p.getParameterIndex()), 1) << row.name;

        // The way back: a change from the host, without the mouse, has to move the slider.
        p.setValueNotifyingHost (0.3f);
        EXPECT_NEAR (slider.getValue(), p.convertFrom0to1 (p.getValue()), 1.0e-3 * p.getNormalisableRange().getRange().getLength())
            << row.name;
    }
}

TEST_F (PanelControls, ClickingAKeyFlipsItsParameterInOneGestureAndTheParameterMovesTheKey)
{
    guitest::GestureLog gestures (processor);

    for (const auto& row : keyRows)
    {
        auto& key = row.get (panel());
        auto& p = parameter (row.parameterId);
        // Taking the half as the limit lets one test read on/off parameters and two-way selectors
        // such as RAM alike.
        const bool before = p.getValue() > 0.5f;
        gestures.clear();

        guitest::click (key);
        EXPECT_EQ (p.getValue() > 0.5f, ! before) << row.name;
        EXPECT_EQ (key.getToggleState(), ! before) << row.name;
        EXPECT_EQ (gestures.begunFor (p.getParameterIndex()), 1) << row.name;
        EXPECT_EQ (gestures.endedFor (p.getParameterIndex()), 1) << row.name;

        // From the host: an attached key follows at once, a switch key at the panel's next tick.
        p.setValueNotifyingHost (before ? 1.0f : 0.0f);

        if (row.followsSwitchState)
            panel().timerCallback();

        // The host's value is the one from before the click, so the key has to return to where it
        // began and the next row meets it untouched.
        EXPECT_EQ (key.getToggleState(), before) << row.name;
    }
}

//==================================================================================================
TEST_F (PanelControls, DoubleClicksReturnToThePanelsValuesAndAltClickResetsNothing)
{
    struct Case
    {
        Slider& (*get) (N75Panel&);
        const char* parameterId;
        double expected;            // in the parameter's own units
    };

    // The expected values are the panel's own and can differ from the parameter's default. Output
    // mix B shows which of the two wins: a double click gives 0.8, where the default would give
    // 0.6.
    const Case cases[] {
        { N75_SLIDER (outputIn), "ct_n75_outmixin_s", 0.593 },
        { N75_SLIDER (outputA), "ct_n75_outmixa_s", 0.8 },
        { N75_SLIDER (outputB), "ct_n75_outmixb_s", 0.8 },        // its parameter's default is 0.6
        { N75_SLIDER (panA), "ct_n75_pana_s", -1.0 },
        { N75_SLIDER (panB), "ct_n75_panb_s", 1.0 },
        { N75_SLIDER (inputIn), "ct_n75_inmixin_s", 0.75 },
        { N75_SLIDER (adjust), "ct_n75_adjust_s", 0.0 },
        { N75_SLIDER (delayA), "ct_n75_delaya_s", 60.0 },          // the parameter's default
    };

    for (const auto& c : cases)
    {
        auto& slider = c.get (panel());
        auto& p = parameter (c.parameterId);
        // Moves the parameter away first, so that the double click has something to undo.
        p.setValueNotifyingHost (0.5f);
        const float moved = p.getValue();

        // Alt is the fine drag, never a reset.
        press (slider, { slider.getWidth() / 2, slider.getHeight() / 2 }, left (juce::ModifierKeys::altModifier));
        release (slider, { slider.getWidth() / 2, slider.getHeight() / 2 }, left (juce::ModifierKeys::altModifier));
        EXPECT_FLOAT_EQ (p.getValue(), moved) << c.parameterId;

        // Handed over directly with a click count of 2, so the result does not depend on the
        // system's double-click timing.
        slider.mouseDoubleClick (guitest::mouseAt (slider, { 5, 5 }, left(), 2));
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), c.expected, 1.0e-3) << c.parameterId;
    }

    // The shape selector has no value to return to: a double click must leave it alone.
    const double shape = panel().vcoShape.getValue();
    panel().vcoShape.mouseDoubleClick (guitest::mouseAt (panel().vcoShape, { 5, 5 }, left(), 2));
    EXPECT_EQ (panel().vcoShape.getValue(), shape);
}

TEST_F (PanelControls, TheShapeSelectorRunsFromZeroAtTheTopToThreeAtTheBottomInWholeSteps)
{
    auto& shape = panel().vcoShape;
    const auto track = getSliderLAF (shape)->getSliderLayout (shape).sliderBounds;
    auto& p = parameter ("ct_n75_lfoshape_s");

    struct Case { int value; int anchorY; };

    // The anchors are 55 units apart, one for each whole value, and grow downwards with it: 32,
    // 87, 142, 197.
    for (const auto& c : { Case { 0, 32 }, Case { 1, 87 }, Case { 2, 142 }, Case { 3, 197 } })
    {
        p.setValueNotifyingHost (p.convertTo0to1 ((float) c.value));
        EXPECT_NEAR (shape.getPositionOfValue (shape.getValue()), c.anchorY, 0.5) << c.value;
    }

    // A press between two positions lands on the nearer one.
    press (shape, { 38, track.getY() + 60 });
    release (shape, { 38, track.getY() + 60 });
    EXPECT_EQ (shape.getValue(), 1.0);
    EXPECT_EQ (p.convertFrom0to1 (p.getValue()), 1.0f);
}

TEST_F (PanelControls, SnapModeSetsThePitchSlidersStepFromStartOnAndAtEachChange)
{
    setParameter ("ct_n75_snapmode_b", 1.0f);
    // A new editor is built while snap mode is already on, so the step has to be read at the start
    // and not just at a change. The old panel is gone after close(), which is why panel() is asked
    // again on each line.
    close();
    open();
    EXPECT_EQ (panel().pitch.getInterval(), 1.0);
    EXPECT_EQ (panel().pitch.getMinimum(), -12.0);
    EXPECT_EQ (panel().pitch.getMaximum(), 12.0);

    setParameter ("ct_n75_snapmode_b", 0.0f);             // from the host
    EXPECT_EQ (panel().pitch.getInterval(), 0.01);

    guitest::click (panel().snapModeKey);                 // from the panel
    EXPECT_EQ (panel().pitch.getInterval(), 1.0);

    // With whole steps 3.4 is rounded to 3; with the step of 0.01 it would stay.
    panel().pitch.setValue (3.4, juce::sendNotificationSync);
    EXPECT_EQ (panel().pitch.getValue(), 3.0);
}

TEST_F (PanelControls, ASwitchKeyBringsBackAStateThatMidiFlippedWithoutAGesture)
{
    guitest::GestureLog gestures (processor);
    setParameter ("ct_n75_hold_b", 1.0f);
    panel().timerCallback();
    ASSERT_TRUE (panel().holdKey.getToggleState());

    // A MIDI note turned the processor-side state off; the parameter still reads on.
    processor.parameterValues.set (indexOfParameterId ("ct_n75_hold_b"), 0.0f);
    panel().timerCallback();
    // The key has to show off before the click below, since a click turns over what the key shows;
    // were it still on, the click would ask for off.
    ASSERT_FALSE (panel().holdKey.getToggleState());
    gestures.clear();

    guitest::click (panel().holdKey);
    EXPECT_TRUE (processor.getSwitchState ("ct_n75_hold_b"));
    // The parameter already stood at 1, so there was nothing to change for the host and no gesture
    // may be begun. What the click restores is the processor's switch state.
    EXPECT_EQ (gestures.begunFor (indexOf ("ct_n75_hold_b")), 0);
    EXPECT_EQ (rawValue ("ct_n75_hold_b"), 1.0f);
}

TEST_F (PanelControls, ShiftLinksTheTwoOutputMutesAndNoOtherKeys)
{
    // currentModifiers is one static value for the whole process: it is saved here and put back at
    // the end, or later tests would run with Shift held.
    const auto previous = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    guitest::click (panel().muteAKey);
    EXPECT_EQ (rawValue ("ct_n75_muteouta_b"), 1.0f);
    EXPECT_EQ (rawValue ("ct_n75_muteoutb_b"), 1.0f);

    // The click on B turns both off: the link works from either key, and the partner takes the
    // clicked key's new state.
    guitest::click (panel().muteBKey);
    EXPECT_EQ (rawValue ("ct_n75_muteouta_b"), 0.0f);
    EXPECT_EQ (rawValue ("ct_n75_muteoutb_b"), 0.0f);

    guitest::click (panel().phaseAKey);
    EXPECT_EQ (rawValue ("ct_n75_phasea_b"), 1.0f);
    EXPECT_EQ (rawValue ("ct_n75_phaseb_b"), 0.0f);

    // The mutes are both off again by now, so without Shift A alone goes on and B stays.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    guitest::click (panel().muteAKey);
    EXPECT_EQ (rawValue ("ct_n75_muteouta_b"), 1.0f);
    EXPECT_EQ (rawValue ("ct_n75_muteoutb_b"), 0.0f);

    juce::ModifierKeys::currentModifiers = previous;
}

TEST_F (PanelControls, TheDelayLabelsFollowSyncAndMemorySizeWithoutMovingTheKnobs)
{
    guitest::snapshot (*editor);                           // the first paint gives the knobs their labels
    // The value label is the knob's first child; the cast gives null if another component takes
    // that place, and the test stops at the check below.
    auto* label = dynamic_cast<juce::Label*> (panel().delayA.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    const auto stepText = label->getText();
    const double value = panel().delayA.getValue();

    // Each setting is switched on and back off before the next, so both are compared with the same
    // starting text.
    for (const auto* id : { "ct_n75_delaysync_b", "ct_n75_ram_s" })
    {
        setParameter (id, 1.0f);
        // The new text is written in an async update. Running the pending one here saves the test
        // from needing a message loop.
        panel().delayTextRefresh.handleUpdateNowIfNeeded();
        EXPECT_EQ (label->getText(), parameter ("ct_n75_delaya_s").getCurrentValueAsText()) << id;
        EXPECT_NE (label->getText(), stepText) << id;
        // The same knob position reads as another time, so the text changes while the value stays
        // exactly as it was.
        EXPECT_EQ (panel().delayA.getValue(), value) << id;
        setParameter (id, 0.0f);
        panel().delayTextRefresh.handleUpdateNowIfNeeded();
    }

    EXPECT_EQ (label->getText(), stepText);
}

//==================================================================================================
TEST_F (PanelControls, TheConcentricPairSplitsTheMouseBetweenRingAndCentre)
{
    struct Case
    {
        const char* where;
        juce::Point<int> at;        // panel units; RATE's centre is (769.5, 552.5)
        const char* expected;       // "DEPTH", "RATE" or "" (neither)
    };

    // RATE's circle has a radius of 67.5 and DEPTH's one of 39. A point 37 up is still DEPTH, one
    // 45 up is RATE. The two points 62 away are equally far from the centre, so it is the angle
    // alone that leaves the bottom one out.
    const Case cases[] {
        { "the centre", { 770, 553 }, "DEPTH" },
        { "the edge of the inner disc", { 770, 553 - 37 }, "DEPTH" },
        { "the ring above it", { 770, 553 - 45 }, "RATE" },
        { "the outer band at the side", { 770 + 62, 553 }, "RATE" },
        { "the outer band at the bottom, in the gap", { 770, 553 + 62 }, "" },
        { "beyond the outer band", { 770 + 68, 553 + 68 }, "" },
    };

    for (const auto& c : cases)
    {
        auto* hit = componentAt (c.at);
        const juce::String name = hit == &panel().depth ? "DEPTH" : hit == &panel().rate ? "RATE" : "";
        EXPECT_EQ (name, juce::String (c.expected)) << c.where;
    }
}

TEST_F (PanelControls, AClickOnARoundKeyOutsideItsHitRectangleDoesNothing)
{
    for (auto* key : { &panel().holdKey, &panel().muteKey, &panel().reverseKey, &panel().delaySyncKey, &panel().vcoSyncKey })
    {
        EXPECT_EQ (key->hitRect, juce::Rectangle<int> (30, 2, 46, 46));

        // The key's left edge, and just below its face: drawn as the key's box, but no key face.
        for (const auto local : { juce::Point<int> (5, 36), juce::Point<int> (53, 60) })
        {
            const auto at = key->getPosition() + local;
            auto* target = componentAt (at);
            EXPECT_NE (target, key);

            const bool before = key->getToggleState();
            // The press goes to whatever really lies at that point, in that component's own
            // coordinates, as a true click would.
            press (*target, target->getLocalPoint (&panel(), at));
            release (*target, target->getLocalPoint (&panel(), at));
            EXPECT_EQ (key->getToggleState(), before);
        }
    }
}

TEST_F (PanelControls, TheRollOffAndLowCutOfOneTrackShareItsMouseAndKeepTheirOrder)
{
    auto& rolloff = panel().rolloffA;
    auto& lowCut = panel().lowCutA;
    EXPECT_EQ (lowCut.partner, &rolloff);
    EXPECT_TRUE (lowCut.isLowCut);

    // The scale: 800 Hz at 12/67 of the track from either side, 15000 Hz at its end.
    EXPECT_NEAR (N75Panel::BandSlider::proportionOfFrequency (800.0), 12.0 / 67.0, 1.0e-12);
    EXPECT_NEAR (N75Panel::BandSlider::frequencyAtProportion (12.0 / 67.0), 800.0, 1.0e-9);
    EXPECT_NEAR (N75Panel::BandSlider::proportionOfFrequency (15000.0), 1.0, 1.0e-12);

    // The pair starts inside its rule that the low cut is at most half the roll-off: 500 against a
    // limit of 1000.
    setParameter ("ct_n75_rolloffa_s", 2000.0f);
    setParameter ("ct_n75_lowcuta_s", 500.0f);

    // Each cap takes the mouse on its own side of the middle between them.
    const int rolloffX = juce::roundToInt (rolloff.getPositionOfValue (rolloff.getValue()));
    const int lowCutX = juce::roundToInt (lowCut.getPositionOfValue (lowCut.getValue()));
    EXPECT_EQ (componentAt (rolloff.getPosition() + juce::Point<int> (rolloffX - 3, 39)), &rolloff);
    EXPECT_EQ (componentAt (rolloff.getPosition() + juce::Point<int> (lowCutX + 3, 39)), &lowCut);

    // A low cut pulled past half its roll-off stops there; a roll-off stops at twice its low cut.
    press (lowCut, { lowCutX, 39 });
    // x 240 lies near the right end of the 246-wide box, far beyond the limit, so the low cut
    // stops at 2000 / 2 = 1000.
    drag (lowCut, { 240, 39 });
    release (lowCut, { 240, 39 });
    EXPECT_NEAR (rawValue ("ct_n75_lowcuta_s"), 1000.0f, 1.0f);

    press (rolloff, { rolloffX, 39 });
    // The low cut now stands at 1000, so the lowest roll-off allowed is 2 * 1000 = 2000, where it
    // already is: it does not move, and rolloffX still fits for the next press.
    drag (rolloff, { 0, 39 });
    release (rolloff, { 0, 39 });
    EXPECT_NEAR (rawValue ("ct_n75_rolloffa_s"), 2000.0f, 1.0f);

    // With the low cut off (20 Hz), the roll-off goes down to its own end.
    setParameter ("ct_n75_lowcuta_s", 20.0f);
    press (rolloff, { rolloffX, 39 });
    drag (rolloff, { 0, 39 });
    release (rolloff, { 0, 39 });
    EXPECT_NEAR (rawValue ("ct_n75_rolloffa_s"), 800.0f, 1.0f);
}

TEST_F (PanelControls, AScaleLegendSetsItsKnobInOneGestureOrArmsLearnOnIt)
{
    guitest::GestureLog gestures (processor);

    struct Case { const char* legend; const char* parameterId; float expected; };

    // A legend's text is not always the value it sets: "1.5X" stands for -50 on ADJUST and "8X"
    // for position 3 on MULTIPLY, while "256Hz" sets 256 as printed.
    for (const auto& c : { Case { "(cal) 1X", "ct_n75_adjust_s", 0.0f }, Case { "1.5X", "ct_n75_adjust_s", -50.0f },
                           Case { "8X", "ct_n75_multiply_s", 3.0f }, Case { "256Hz", "ct_n75_lforate_s", 256.0f } })
    {
        N75Panel::ScaleLabel* legend = nullptr;

        for (auto* l : panel().scaleLabels)
            if (l->text == c.legend)
                legend = l;

        ASSERT_NE (legend, nullptr) << c.legend;
        EXPECT_EQ (componentAt (legend->getBounds().getCentre()), legend) << c.legend;
        gestures.clear();

        // There is no release on purpose: the press alone sets the value, and its gesture must be
        // closed by the time it returns.
        press (*legend, { 5, 5 });
        EXPECT_NEAR (rawValue (c.parameterId), c.expected, 0.01f) << c.legend;
        EXPECT_EQ (gestures.begunFor (indexOf (c.parameterId)), 1) << c.legend;
        EXPECT_EQ (gestures.endedFor (indexOf (c.parameterId)), 1) << c.legend;
    }

    int armed = 0;
    panel().adjust.learnActive = [] { return true; };
    panel().adjust.learnClick = [&armed] { ++armed; };
    // Puts the knob at a value away from the legends checked above, so that a press which still
    // set it would show.
    setParameter ("ct_n75_adjust_s", 20.0f);
    // Entry 1 is a legend of ADJUST: it is this knob's learn click that gets counted. The index
    // depends on the order in which the panel builds its legends.
    press (*panel().scaleLabels[1], { 5, 5 });
    EXPECT_EQ (armed, 1);
    EXPECT_NEAR (rawValue ("ct_n75_adjust_s"), 20.0f, 0.01f);
}

TEST_F (PanelControls, ACapOnAMultiplyLegendTakesThePressAndTheLegendKeepsTheRest)
{
    // ROLLOFF B's cap stands over "2X": its lower rim reaches into the legend's area.
    auto& rolloff = panel().rolloffB;
    setParameter ("ct_n75_rolloffb_s", 1215.0f);
    const auto* twoX = [this]
    {
        for (auto* l : panel().scaleLabels)
            if (l->text == "2X")
                return l;

        // The cast gives both returns the same pointer type, without which the lambda's return
        // type could not be deduced.
        return (N75Panel::ScaleLabel*) nullptr;
    }();
    ASSERT_NE (twoX, nullptr);

    // The cap's centre lies 29.5 below the top of the slider's box, at 364 + 29.5 = 393.5, and the
    // point 14 further down at about 408, within the legend's height.
    const auto capCentre = rolloff.getPosition().toFloat() + juce::Point<float> ((float) rolloff.getPositionOfValue (1215.0), 29.5f);
    const auto rim = (capCentre + juce::Point<float> (0.0f, 14.0f)).roundToInt();
    // Makes sure the point belongs to both areas; otherwise the check after it would say nothing
    // about which of them goes first.
    ASSERT_TRUE (twoX->getBounds().contains (rim)) << rim.toString() << " " << twoX->getBounds().toString();
    EXPECT_EQ (componentAt (rim), &rolloff);

    // Beside the cap, the legend's own click sets MULTIPLY.
    const juce::Point<int> besideCap (twoX->getRight() - 2, twoX->getBottom() - 2);
    // The legend's corner has to lie outside the cap's circle, or the cap would rightly take that
    // press as well.
    ASSERT_GT (besideCap.toFloat().getDistanceFrom (capCentre), N75Panel::BandSlider::capRadius);
    EXPECT_EQ (componentAt (besideCap), twoX);
    EXPECT_EQ (componentAt (panel().scaleLabels[5]->getBounds().getCentre()), panel().scaleLabels[5]);     // "4X"
}

//==================================================================================================
TEST_F (PanelControls, AltDragsAreFinerAndKnobDistancesHoldAtEveryWindowScale)
{
    struct Case
    {
        int windowWidth;
        int alt;                    // modifier flags held in the drag
        double expectedStep;        // PAN A's proportion after 25 window pixels up
    };

    // A full turn takes 250 window pixels, or 2000 with Alt, an eighth of the speed: 25 pixels
    // give 0.1 and 0.0125. The same results are expected at twice the window width.
    const Case cases[] {
        { 1142, 0, 25.0 / 250.0 },
        { 1142, juce::ModifierKeys::altModifier, 25.0 / 2000.0 },
        { 2284, 0, 25.0 / 250.0 },
        { 2284, juce::ModifierKeys::altModifier, 25.0 / 2000.0 },
    };

    for (const auto& c : cases)
    {
        openAt (c.windowWidth);
        auto& pan = panel().panA;
        // PAN A starts at the bottom of its range, so its proportion after the drag is the step
        // itself.
        pan.setValue (-1.0, juce::sendNotificationSync);
        // The drag is given in the panel's units, so the 25 window pixels are converted: in a
        // window twice as wide they are half as many units.
        const int localPixels = juce::roundToInt (25.0 * N75Panel::panelWidth / c.windowWidth);

        pressDragRelease (pan, { 22, 30 }, { 22, 30 - localPixels }, left (c.alt));
        EXPECT_NEAR (pan.valueToProportionOfLength (pan.getValue()), c.expectedStep, 0.002) << c.windowWidth << " " << c.alt;
    }
}

TEST_F (PanelControls, AnAltPressOnAFaderKeepsItsCapAndMovesItAtAnEighthOfTheSpeed)
{
    auto& fader = panel().inputAux;
    const auto track = getSliderLAF (fader)->getSliderLayout (fader).sliderBounds;
    // The figures below rest on this height. A change to the track should stop the test here and
    // not show up as an odd value.
    ASSERT_EQ (track.getHeight(), 144);
    fader.setValue (0.0, juce::sendNotificationSync);

    // Alt: the press at the track's top leaves the cap where it is; 72 units up move it 1/16.
    const auto alt = left (juce::ModifierKeys::altModifier);
    // The fader stands at 0, at the foot of the track, and the press is at its top: a jump would
    // give 1, so 0 shows that the cap stayed.
    press (fader, { 38, track.getY() }, alt);
    EXPECT_EQ (fader.getValue(), 0.0);
    drag (fader, { 38, track.getY() - 72 }, alt);
    release (fader, { 38, track.getY() - 72 }, alt);
    // 72 units are half the track, and an eighth of that is 72 / 1152 = 0.0625.
    EXPECT_NEAR (fader.getValue(), 72.0 / (8.0 * 144.0), 0.002);

    // Without it the cap jumps to the mouse.
    pressDragRelease (fader, { 38, track.getY() }, { 38, track.getY() });
    EXPECT_NEAR (fader.getValue(), 1.0, 0.002);
}

//==================================================================================================
TEST_F (PanelControls, WhileLearnIsOnAPressOnlyArmsLearnAndItsReleaseDoesNothing)
{
    int armed = 0;
    auto& slider = panel().delayA;
    auto& key = panel().phaseInKey;

    slider.learnActive = [] { return true; };
    slider.learnClick = [&armed] { ++armed; };
    key.learnActive = [] { return true; };
    key.learnClick = [&armed] { ++armed; };

    const double value = slider.getValue();
    // A drag of 62 units that would turn the knob at any other time. Nothing may be left open
    // either, since learn took the press before a drag began.
    pressDragRelease (slider, { 62, 62 }, { 62, 0 });
    EXPECT_EQ (slider.getValue(), value);
    EXPECT_FALSE (slider.isDragOpen());

    key.mouseDown (guitest::mouseAt (key, { 75, 30 }, left()));
    key.mouseUp (guitest::mouseAt (key, { 75, 30 }, left()));
    EXPECT_FALSE (key.getToggleState());
    // One for the slider's press and one for the key's; the releases add nothing.
    EXPECT_EQ (armed, 2);
}

TEST_F (PanelControls, RightPressesGoToTheMenuOrTheKeysActionAndNeverToggle)
{
    auto& key = panel().holdKey;
    int actions = 0;
    bool menuOpens = false;
    key.rightClickAction = [&actions] { ++actions; };
    // The hook's answer tells the key whether a menu really opened. On false the key falls back to
    // its own action, on true it leaves it at the menu.
    key.rightClickMenu = [&menuOpens] { return menuOpens; };

    key.mouseDown (guitest::mouseAt (key, { 53, 25 }, right()));      // the menu opens nothing
    key.mouseUp (guitest::mouseAt (key, { 53, 25 }, right()));
    EXPECT_EQ (actions, 1);
    EXPECT_FALSE (key.getToggleState());

    menuOpens = true;
    key.mouseDown (guitest::mouseAt (key, { 53, 25 }, right()));
    // Still the one action from before: the open menu took this press.
    EXPECT_EQ (actions, 1);

    // A slider whose menu opened keeps still for the rest of that press, also after an earlier
    // left press whose drag state the slider still holds.
    guitest::GestureLog gestures (processor);
    auto& slider = panel().adjust;
    // A plain click first, so that the right press below meets a slider that has already been
    // through a drag.
    pressDragRelease (slider, { 43, 44 }, { 43, 44 });
    slider.rightClickMenu = [] { return true; };
    const double value = slider.getValue();
    gestures.clear();

    // Moves 56 units with the menu up. Neither the value nor the gesture log may change, or the
    // host would record a move the user never made.
    pressDragRelease (slider, { 43, 44 }, { 43, 100 }, right());
    EXPECT_EQ (slider.getValue(), value);
    EXPECT_TRUE (gestures.begun.empty());
}

TEST_F (PanelControls, ARightClickMovesNoFaderPitchOrBandSliderAndARightDragMovesThemByVelocity)
{
    guitest::GestureLog gestures (processor);

    struct Case
    {
        const char* name;
        Slider& (*get) (N75Panel&);
        const char* parameterId;
        float start;            // in the parameter's own units
        juce::Point<int> at;    // far from the cap: a jump to the mouse would show
    };

    const Case cases[] {
        { "input mix AUX", N75_SLIDER (inputAux), "ct_n75_inmixaux_s", 0.0f, { 38, 40 } },
        { "input mix MASTER", N75_SLIDER (inputMaster), "ct_n75_inmixmaster_s", 0.75f, { 38, 200 } },
        { "pitch SLIDER", N75_SLIDER (pitch), "ct_n75_pitch_s", 0.0f, { 82, 20 } },
        { "ROLLOFF A", N75_SLIDER (rolloffA), "ct_n75_rolloffa_s", 15000.0f, { 40, 39 } },
        { "LOW CUT B", N75_SLIDER (lowCutB), "ct_n75_lowcutb_s", 20.0f, { 40, 39 } },
    };

    // Both modes are run because snap mode changes the pitch slider's step, and with whole steps
    // even a small stray move could jump a full semitone.
    for (const bool snapMode : { false, true })
    {
        setParameter ("ct_n75_snapmode_b", snapMode ? 1.0f : 0.0f);

        for (const auto& c : cases)
        {
            auto& slider = c.get (panel());
            // Each case starts from its own value in both rounds, since the right drag of the
            // first round may have moved the control.
            setParameter (c.parameterId, c.start);
            const float before = rawValue (c.parameterId);
            gestures.clear();

            pressDragRelease (slider, c.at, c.at, right());
            EXPECT_EQ (rawValue (c.parameterId), before) << c.name << " snap " << snapMode;

            // A right drag moves the control from where it stood, a little at a time.
            press (slider, c.at, right());

            // Four moves of 6 units, 24 in all, along the slider's own axis: downwards on a
            // vertical one, to the right on a horizontal one.
            for (int step = 1; step <= 4; ++step)
                drag (slider, c.at + juce::Point<int> (slider.isVertical() ? 0 : 6 * step, slider.isVertical() ? 6 * step : 0), right());

            release (slider, c.at, right());
            EXPECT_EQ (gestures.openGestures(), 0) << c.name;
            // Compared on the 0 to 1 scale, so one limit fits every unit. The AUX fader starts at
            // 0 and is pressed near the top of its box: a jump there would cover far more than
            // 0.3.
            EXPECT_LT (std::abs (parameter (c.parameterId).getValue() - parameter (c.parameterId).convertTo0to1 (before)), 0.3f)
                << c.name << " snap " << snapMode;
        }
    }
}

TEST_F (PanelControls, ARightDragOnAnUnmappedKnobChangesItInOneClosedGesture)
{
    guitest::GestureLog gestures (processor);
    auto& slider = panel().adjust;
    const double value = slider.getValue();

    // The right button always drags by velocity, slowly.
    press (slider, { 43, 44 }, right());

    // Five moves of 10 units from y 44 down to 94. Downwards lowers the value, and by velocity the
    // 50 units may cost less than 10 of ADJUST's units.
    for (int y = 54; y <= 94; y += 10)
        drag (slider, { 43, y }, right());

    release (slider, { 43, 94 }, right());
    EXPECT_LT (slider.getValue(), value);
    EXPECT_GT (slider.getValue(), value - 10.0);
    EXPECT_EQ (gestures.begunFor (indexOf ("ct_n75_adjust_s")), 1);
    EXPECT_EQ (gestures.openGestures(), 0);
}

//==================================================================================================
TEST_F (PanelControls, TheHiddenInfoDumpKeyIsNeverShownNorReached)
{
    auto& key = panel().infoDumpKey;
    EXPECT_FALSE (key.isVisible());
    // Both start as true, so the false read below must have been written by the call.
    bool clicks = true, childClicks = true;
    key.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_TRUE (key.getBounds().isEmpty());
}

TEST_F (PanelControls, TheLampsShowTheirKeysAtTheNextTickAndLeaveTheMouseToWhatLiesBelow)
{
    struct Case { N75Panel::Lamp& lamp; juce::Button& key; juce::Rectangle<int> bounds; };

    const Case cases[] {
        { panel().holdLamp, panel().holdKey, { 466, 94, 62, 62 } },
        { panel().muteLamp, panel().muteKey, { 547, 94, 62, 62 } },
        { panel().reverseLamp, panel().reverseKey, { 175, 262, 62, 62 } },
        { panel().delaySyncLamp, panel().delaySyncKey, { 513, 262, 62, 62 } },
        { panel().vcoSyncLamp, panel().vcoSyncKey, { 780, 262, 62, 62 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.lamp.getBounds(), c.bounds);
        // The lamp is drawn over other components, so even its centre has to let the mouse
        // through.
        EXPECT_NE (componentAt (c.bounds.getCentre()), &c.lamp);

        const auto unlit = guitest::snapshot (c.lamp).getPixelAt (31, 31);
        guitest::click (c.key);
        // The click itself leaves the lamp dark: lastState is brought up to date by the panel's
        // timer callback, called on the next line.
        EXPECT_FALSE (c.lamp.lastState);
        panel().timerCallback();
        EXPECT_TRUE (c.lamp.lastState);
        const auto lit = guitest::snapshot (c.lamp).getPixelAt (31, 31);
        // Compares one lamp's centre pixel, (31, 31) of 62 by 62, before and after. A margin of 60
        // in red tells a lit lamp from a small change in drawing without fixing exact colours.
        EXPECT_GT (lit.getRed(), unlit.getRed() + 60) << c.bounds.toString();
    }
}

TEST_F (PanelControls, ThePanelDrawsItsBackgroundAndASecondWindowDecodesNoneAgain)
{
    const auto image = guitest::snapshot (panel());
    const auto& background = panel().backgroundImage;
    ASSERT_TRUE (background.isValid());
    EXPECT_EQ (image.getPixelAt (1000, 700), background.getPixelAt (1000, 700));

    PluginProcessor other;
    N75Panel second (other);
    const juce::Image::BitmapData a (background, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData b (second.backgroundImage, juce::Image::BitmapData::readOnly);
    // Equal addresses mean that both panels use the same pixels in memory; a second decoding would
    // give an equal picture at another address.
    EXPECT_EQ (a.data, b.data);
}

TEST_F (PanelControls, ClosingTheWindowDuringADragClosesTheGesture)
{
    guitest::GestureLog gestures (processor);
    auto& fader = panel().outputMaster;

    // The press and drag are left without a release, so the gesture is still open when the window
    // closes.
    press (fader, { 38, 100 });
    drag (fader, { 38, 120 });
    ASSERT_TRUE (fader.isDragOpen());
    ASSERT_EQ (gestures.openGestures(), 1);

    // Destroys the panel and its fader, so the reference above must not be used from here on. The
    // host has to receive the end of the gesture, or it would go on treating the parameter as
    // held.
    close();
    EXPECT_EQ (gestures.openGestures(), 0);
    EXPECT_EQ (gestures.begunFor (indexOf ("ct_n75_outmixmaster_s")), 1);
}

TEST_F (PanelControls, TheOverrideHighlightOfARollOffFollowsItsCapAndLeavesTheLowCut)
{
    setParameter ("ct_n75_rolloffa_s", 2000.0f);
    // Bit 15 is ROLLOFF A; the second call comes 300 ms later, past the 250 ms of rest the
    // override needs.
    panel().updateOverrideMask (true, true, 15, 10000);
    panel().updateOverrideMask (true, true, 15, 10300);
    ASSERT_EQ (processor.overrideMask.load(), 1 << 15);

    const auto image = guitest::render (N75Panel::panelWidth, N75Panel::panelHeight,
                                        [&] (juce::Graphics& g) { panel().paintOverChildren (g); });
    // The cap's position is relative to the slider, so the slider's x is added to get a point of
    // the panel's image.
    const auto capX = panel().rolloffA.getX() + juce::roundToInt (panel().rolloffA.getPositionOfValue (2000.0));
    const auto lowCutX = panel().lowCutA.getX() + juce::roundToInt (panel().lowCutA.getPositionOfValue (panel().lowCutA.getValue()));
    EXPECT_GT (image.getPixelAt (capX, 296 + 29).getAlpha(), 100);
    // The two sliders share one box, so a highlight that filled the box would darken this point as
    // well. It has to be drawn round the roll-off's cap.
    EXPECT_EQ (image.getPixelAt (lowCutX, 296 + 29).getAlpha(), 0);
}
