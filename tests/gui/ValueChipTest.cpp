/*
 * Drives the panel's value chip by hand: enter, exit, press and release play the mouse, and the
 * chip's timer callback is called directly, so fades are counted in ticks instead of measured in
 * time. Typed values go in through setText with a synchronous notification, so the outcome can be
 * read on the next line. Each test compares what the chip or label shows with the parameter's own
 * text, and the typing tests also check the gestures begun or the message pending in the editor's
 * help strip.
 */
#include "PanelFixture.h"

#include <gtest/gtest.h>

// The value chip: where it shows, how it fades, how it follows the control it shows and what a
// typed value does.

namespace
{
    using Chip = N75Panel::ValueChip;

    struct ValueChip : guitest::PanelFixture
    {
        // The bounds expected in the first test are for the editor at this width.
        ValueChip() { openAt (PluginEditor::designWidth); }

        Chip& chip() { return panel().valueChip; }

        // Returns the number of the tick after which done() first holds, counting from 1, or -1 if
        // 50 ticks do not get there. The condition is first tested after a tick, so one that
        // already holds still gives 1.
        int ticksUntil (int timerId, const std::function<bool()>& done)
        {
            for (int tick = 1; tick <= 50; ++tick)
            {
                chip().timerCallback (timerId);

                if (done())
                    return tick;
            }

            return -1;
        }
    };
}

//==================================================================================================
TEST_F (ValueChip, HoveringAControlFadesItsValueInAtItsPlaceAndOutAfterTheMouseLeft)
{
    struct Case
    {
        N75Panel::MappableSlider& slider;
        const char* parameterId;
        juce::Rectangle<int> bounds;
    };

    // One chip serves all these sliders and moves to the one entered. The places of panA and panB
    // overlap: 1746 + 80 = 1826, while panB's starts at 1814.
    const Case cases[] {
        { panel().depth, "ct_n75_lfodepth_s", { 730, 610, 78, 26 } },
        { panel().panA, "ct_n75_pana_s", { 1746, 244, 80, 26 } },
        { panel().panB, "ct_n75_panb_s", { 1814, 244, 80, 26 } },
        { panel().lowCutB, "ct_n75_lowcutb_s", { 1336, 400, 112, 26 } },
        { panel().pitch, "ct_n75_pitch_s", { 98, 495, 130, 26 } },
    };

    for (const auto& c : cases)
    {
        enter (c.slider);
        EXPECT_TRUE (chip().isVisible()) << c.parameterId;
        EXPECT_EQ (chip().getBounds(), c.bounds) << c.parameterId;
        EXPECT_EQ (chip().getText(), parameter (c.parameterId).getCurrentValueAsText()) << c.parameterId;
        // The chip is already visible at alpha 0, so isVisible() alone does not tell that a value
        // can be read.
        EXPECT_EQ (chip().getAlpha(), 0.0f) << c.parameterId;

        EXPECT_EQ (ticksUntil (Chip::fadeInTimerId, [&] { return chip().getAlpha() >= 1.0f; }), 4) << c.parameterId;
        EXPECT_TRUE (chip().isTimerRunning (Chip::hoverTimerId));

        // While it shows it follows the value; once the mouse is off both, it fades in ten ticks.
        parameter (c.parameterId).setValueNotifyingHost (0.25f);
        exit (c.slider);
        EXPECT_FALSE (chip().isTimerRunning (Chip::fadeInTimerId));
        // The mouse has left, but the fade-out is looked for only after a tick of the hover timer,
        // which runs as long as the chip shows.
        chip().timerCallback (Chip::hoverTimerId);
        EXPECT_TRUE (chip().isTimerRunning (Chip::fadeOutTimerId));
        EXPECT_EQ (ticksUntil (Chip::fadeOutTimerId, [&] { return ! chip().isVisible(); }), 10) << c.parameterId;
        EXPECT_EQ (chip().currentSlider.getComponent(), nullptr);
    }
}

TEST_F (ValueChip, MovingBetweenTheTwoSlidersOfOneTrackKeepsItShowing)
{
    enter (panel().rolloffA);
    // The tick count does not matter here; the chip has to be at full alpha so that the next check
    // can tell a chip that stayed from one that started again.
    ticksUntil (Chip::fadeInTimerId, [&] { return chip().getAlpha() >= 1.0f; });

    // There is no exit in between. The alpha stays, but the slider and the parameter id must both
    // change, or typed text would go to the rolloff.
    enter (panel().lowCutA);
    EXPECT_EQ (chip().getAlpha(), 1.0f);
    EXPECT_EQ (chip().currentSlider.getComponent(), &panel().lowCutA);
    EXPECT_EQ (chip().parameterId, "ct_n75_lowcuta_s");

    enter (panel().depth);                                  // elsewhere: it starts from nothing
    EXPECT_EQ (chip().getAlpha(), 0.0f);
}

TEST_F (ValueChip, WithValueLabelsOffHoveringShowsNothingButAPressDoes)
{
    enter (panel().panA);
    ASSERT_TRUE (chip().isVisible());

    // Switching the labels off hides a chip that is already showing at once, with no fade-out
    // tick.
    panel().setValueLabelsShown (false);
    EXPECT_FALSE (chip().isVisible());
    enter (panel().panB);
    EXPECT_FALSE (chip().isVisible());

    press (panel().panB, { 22, 22 });
    EXPECT_TRUE (chip().isVisible());
    EXPECT_EQ (chip().currentSlider.getComponent(), &panel().panB);
    release (panel().panB, { 22, 22 });
}

TEST_F (ValueChip, ATypedValueGoesToTheParameterInOneGestureWithinItsRange)
{
    guitest::GestureLog gestures (processor);
    enter (panel().depth);

    struct Case { const char* typed; float expectedDepth; };

    // Depth is typed in percent and stored as 0 to 1: "50" gives 0.5, while "500" would be 5.0 and
    // ends at the top of the range, 1.0. The chip then shows the limited value, not the typed one.
    for (const auto& c : { Case { "50", 0.5f }, Case { "500", 1.0f } })
    {
        gestures.clear();
        chip().setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (rawValue ("ct_n75_lfodepth_s"), c.expectedDepth, 1.0e-3f) << c.typed;
        EXPECT_EQ (chip().getText(), parameter ("ct_n75_lfodepth_s").getCurrentValueAsText()) << c.typed;
        // One gesture begun and none left open means that the entry closed what it opened.
        EXPECT_EQ (gestures.begunFor (indexOf ("ct_n75_lfodepth_s")), 1) << c.typed;
        EXPECT_EQ (gestures.openGestures(), 0) << c.typed;
    }

    // A chip pointed at no parameter stays empty and changes nothing.
    chip().parameterId = "no_such_parameter";
    gestures.clear();
    chip().setText ("50", juce::sendNotificationSync);
    EXPECT_EQ (chip().getText(), juce::String());
    EXPECT_TRUE (gestures.begun.empty());
}

TEST_F (ValueChip, TextThatReadsAsNoValueChangesNothingAndTheHelpStripSaysSo)
{
    guitest::GestureLog gestures (processor);

    struct Case
    {
        N75Panel::MappableSlider& slider;
        const char* parameterId;
        float start;                // in the parameter's own units
        const char* typed;
        bool refused;
        float expected;
    };

    // Units and words count as values: "2.5 kHz" is 2500, "off" puts the low cut at 20, and "c" or
    // "Centre" puts the pan at 0.
    const Case cases[] {
        { panel().depth, "ct_n75_lfodepth_s", 0.1621f, "abc", true, 0.1621f },
        { panel().rolloffA, "ct_n75_rolloffa_s", 4760.0f, "abc", true, 4760.0f },
        { panel().rolloffA, "ct_n75_rolloffa_s", 4760.0f, "  ", true, 4760.0f },
        { panel().rolloffA, "ct_n75_rolloffa_s", 4760.0f, "2.5 kHz", false, 2500.0f },
        { panel().lowCutA, "ct_n75_lowcuta_s", 400.0f, "off", false, 20.0f },
        { panel().panA, "ct_n75_pana_s", -0.5f, "c", false, 0.0f },
        { panel().panA, "ct_n75_pana_s", -0.5f, "Centre", false, 0.0f },
    };

    for (const auto& c : cases)
    {
        // Rows share parameters, so each sets its own start. The first pan row leaves 0.0, and the
        // second needs -0.5 again to show that "Centre" does something.
        setParameter (c.parameterId, c.start);
        const auto before = parameter (c.parameterId).getCurrentValueAsText();
        editor->showStatusMessage ("earlier", 1);
        clock += 10;
        enter (c.slider);
        // Cleared after the start value is set and the slider entered, so that only gestures from
        // the typed text count.
        gestures.clear();

        chip().setText (c.typed, juce::sendNotificationSync);
        // The tolerance is one percent of the expected value but at least 0.01: 47.6 for 4760, and
        // 0.01 for 0.1621.
        EXPECT_NEAR (rawValue (c.parameterId), c.expected, 0.01f * juce::jmax (1.0f, std::abs (c.expected))) << c.typed;
        EXPECT_EQ (chip().getText(), parameter (c.parameterId).getCurrentValueAsText()) << c.typed;
        EXPECT_EQ (gestures.begun.empty(), c.refused) << c.typed;

        const auto sentence = "\"" + juce::String (c.typed).trim() + "\" is not a value for " + parameter (c.parameterId).getName (64)
                            + ". Nothing was changed: it stays at " + before + ".";
        const bool told = editor->tooltipStrip.getPendingText() == sentence;
        // Blank text is refused like "abc", with no gesture, but must not bring up the sentence.
        // Accepted text must not bring it up either.
        EXPECT_EQ (told, c.refused && juce::String (c.typed).trim().isNotEmpty()) << c.typed << ": " << editor->tooltipStrip.getPendingText();
    }
}

TEST_F (ValueChip, AValueLabelRefusesTextThatReadsAsNoValueAndTakesLevelsDownToSilence)
{
    guitest::snapshot (*editor);                            // the first paint gives the controls their labels
    // Takes the slider's first child as its value label. Any other kind of component gives null,
    // which the assertion in the loop catches.
    const auto labelOf = [] (juce::Slider& s) { return dynamic_cast<juce::Label*> (s.getChildComponent (0)); };

    struct Case { N75Panel::MappableSlider& slider; const char* parameterId; const char* typed; bool refused; float expected; };

    // Adjust is held in percent, so "0.5x" becomes 50. On the output level "-inf" is a value and
    // means 0.0, while "loud" leaves the 0.6 it started with.
    const Case cases[] {
        { panel().adjust, "ct_n75_adjust_s", "abc", true, 20.0f },
        { panel().adjust, "ct_n75_adjust_s", "0.5x", false, 50.0f },
        { panel().outputA, "ct_n75_outmixa_s", "-inf", false, 0.0f },
        { panel().outputA, "ct_n75_outmixa_s", "loud", true, 0.6f },
    };

    for (const auto& c : cases)
    {
        setParameter ("ct_n75_adjust_s", 20.0f);
        setParameter ("ct_n75_outmixa_s", 0.6f);
        auto* label = labelOf (c.slider);
        ASSERT_NE (label, nullptr) << c.parameterId;

        label->setText (c.typed, juce::sendNotificationSync);
        EXPECT_NEAR (rawValue (c.parameterId), c.expected, 0.01f) << c.typed;
        EXPECT_EQ (label->getText(), parameter (c.parameterId).getCurrentValueAsText()) << c.typed;
        EXPECT_EQ (editor->tooltipStrip.getPendingText().startsWith ("\"" + juce::String (c.typed) + "\" is not a value for "), c.refused)
            << c.typed;
        editor->showStatusMessage ({}, 1);
        clock += 10;
    }
}
