/*
 * Drives the strip's text changes by calling its timer callback by hand, so the fades are counted
 * in ticks and no test waits for real time. A change fades the old text out, swaps the text at
 * zero alpha and fades the new one in; immediate and empty texts skip this. Further tests render
 * the strip to an image to check the bar and its text, and the last one checks the word wrapping
 * on its own, without a strip.
 */
#include "GuiTest.h"

#include "windowkit/PhosphorTheme.h"
#include "windowkit/TooltipStrip.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
    struct StripFixture : ::testing::Test
    {
        StripFixture()
        {
            strip.setBounds (0, 0, 2057, 42);
            // The flag is read when the strip asks, so a test can switch the help lines after this
            // is set.
            strip.helpLinesOn = [] { return tooltipsEnabled.load(); };     // as the editor sets it
        }

        // Each tick first requires a running timer, so a fade that ends too early fails here. The
        // ASSERT only leaves this helper; the calling test carries on.
        void tick (int times = 1)
        {
            for (int i = 0; i < times; ++i)
            {
                ASSERT_TRUE (strip.isTimerRunning (TooltipStrip::fadeTimerId));
                strip.timerCallback (TooltipStrip::fadeTimerId);
            }
        }

        void showAtOnce (const juce::String& text) { strip.setText (text, true); }

        // Members are built in this order and destroyed in reverse, so the strip goes before the
        // theme it refers to.
        guitest::DefaultFontLook defaults;
        PhosphorTheme theme;
        TooltipStrip strip { theme };
    };

    using guitest::HelpLinesSwitch;
}

//==================================================================================================
TEST_F (StripFixture, ANewTextFadesTheOldOneOutThenFadesIn)
{
    strip.setText ("first", false);     // from an empty strip: at once
    EXPECT_EQ (strip.getCurrentText(), "first");
    EXPECT_FALSE (strip.isTimerRunning (TooltipStrip::fadeTimerId));

    strip.setText ("second", false);
    EXPECT_TRUE (strip.isFadingOut());
    EXPECT_EQ (strip.getTimerInterval (TooltipStrip::fadeTimerId), 10);

    // The fade-out takes ten steps of 0.1: after nine the old text is still current, at 0.1. The
    // tenth swaps the text at alpha 0 and turns the fade round, without brightening the new text
    // yet.
    tick (9);
    EXPECT_EQ (strip.getCurrentText(), "first");
    EXPECT_NEAR (strip.getAlpha(), 0.1f, 1.0e-5f);
    tick();
    EXPECT_EQ (strip.getCurrentText(), "second");
    EXPECT_FLOAT_EQ (strip.getAlpha(), 0.0f);
    EXPECT_FALSE (strip.isFadingOut());

    // The way in is slower, 18 steps of 1/18 against 10 on the way out. The timer stops itself on
    // the last step.
    tick (17);
    EXPECT_NEAR (strip.getAlpha(), 17.0f / 18.0f, 1.0e-5f);
    tick();
    EXPECT_FLOAT_EQ (strip.getAlpha(), 1.0f);
    EXPECT_FALSE (strip.isTimerRunning (TooltipStrip::fadeTimerId));

    strip.timerCallback (3);            // other ids are not the strip's
    EXPECT_FLOAT_EQ (strip.getAlpha(), 1.0f);
}

TEST_F (StripFixture, RequestsDuringAFadeOut)
{
    struct Case
    {
        const char* what;
        std::vector<juce::String> requests;     // after "A" is shown
        // Counted from the start of the fade-out, so it includes the four ticks run before the
        // later requests. 0 marks the case that turns back and never swaps.
        int ticksToSwap;                        // fade-out ticks until the next text is current
        juce::String shownAfterFade;
    };

    const Case cases[] {
        { "the same text twice does nothing the second time", { "B", "B" }, 10, "B" },
        { "back to the shown text fades it back in, B never shows", { "B", "A" }, 0, "A" },
        { "a third text follows the fade-out, B never shows", { "B", "C" }, 10, "C" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears what the previous case left, so that "A" starts each case at full strength with
        // no fade running.
        showAtOnce ({});
        showAtOnce ("A");
        strip.setText (c.requests[0], false);
        tick (4);
        // Four ticks of 0.1 have passed, so this is about 0.6.
        const auto alphaMidFade = strip.getAlpha();

        for (size_t i = 1; i < c.requests.size(); ++i)
            strip.setText (c.requests[i], false);

        if (c.ticksToSwap == 0)
        {
            // The turn happens in setText itself, before any tick, and the next tick brightens
            // from the present alpha instead of starting again at 0.
            EXPECT_FALSE (strip.isFadingOut());
            tick();
            EXPECT_GT (strip.getAlpha(), alphaMidFade);
            EXPECT_EQ (strip.getCurrentText(), "A");
        }
        else
        {
            // With 10 this runs 5 ticks, 9 in all, and the text must still be the old one; the
            // single tick after it is the tenth. A later request therefore replaces the waiting
            // text without restarting the fade.
            tick (c.ticksToSwap - 5);
            EXPECT_EQ (strip.getCurrentText(), "A");
            tick();
        }

        EXPECT_EQ (strip.getCurrentText(), c.shownAfterFade);

        // Runs the fade to its end, to show that the replaced request does not turn up afterwards.
        while (strip.isTimerRunning (TooltipStrip::fadeTimerId))
            strip.timerCallback (TooltipStrip::fadeTimerId);

        EXPECT_EQ (strip.getCurrentText(), c.shownAfterFade);
        EXPECT_FLOAT_EQ (strip.getAlpha(), 1.0f);
    }
}

TEST_F (StripFixture, ImmediateAndEmptyTextsShowAtOnce)
{
    showAtOnce ("A");
    strip.setText ("B", false);
    tick (3);

    // The immediate text also discards "B", which was still waiting for its fade-out to end.
    strip.setText ("C", true);
    EXPECT_EQ (strip.getCurrentText(), "C");
    EXPECT_FLOAT_EQ (strip.getAlpha(), 1.0f);
    EXPECT_FALSE (strip.isTimerRunning (TooltipStrip::fadeTimerId));

    strip.setText ("D", false);
    tick (2);
    // An empty text takes effect at once even without the immediate flag, and it drops the waiting
    // "D".
    strip.setText ({}, false);
    EXPECT_EQ (strip.getCurrentText(), "");
    EXPECT_FALSE (strip.isFadingOut());
    EXPECT_FALSE (strip.isTimerRunning (TooltipStrip::fadeTimerId));
}

//==================================================================================================
TEST_F (StripFixture, PaintsADarkBarWithTheTextUnlessEmptyAndSwitchedOff)
{
    const auto bar = juce::Colour (0xcc252525);
    // Counts the pixels in the text area that differ from the plain bar. A missing bar would count
    // as ink too, so a result of 0 means the bar is there and no text is on it.
    const auto inkInText = [&]
    {
        const auto image = guitest::snapshot (strip);
        int ink = 0;

        for (int y = 2; y < 40; ++y)
            for (int x = 18; x < 400; ++x)
                ink += guitest::colourNear (image.getPixelAt (x, y), bar, 4) ? 0 : 1;

        return ink;
    };

    {
        HelpLinesSwitch off (false);
        showAtOnce ({});
        const auto image = guitest::snapshot (strip);
        // With help lines off and no text, not even the bar is painted.
        EXPECT_EQ (guitest::countInkedPixels (image, image.getBounds()), 0);

        showAtOnce ("Status while help is off");     // messages still show
        EXPECT_GT (inkInText(), 100);
    }

    HelpLinesSwitch on (true);
    showAtOnce ({});
    // With help lines on, the empty strip keeps its bar.
    EXPECT_TRUE (guitest::colourNear (guitest::snapshot (strip).getPixelAt (1000, 21), bar, 1));
    EXPECT_EQ (inkInText(), 0);

    showAtOnce ("Help line");
    EXPECT_GT (inkInText(), 100);

    // Halfway through a change the old text is gone and the new one not yet in.
    strip.setText ("Next", false);
    // The tenth tick leaves the new text at alpha 0. Only the text fades; the bar stays, or its
    // absence would be counted.
    tick (10);
    EXPECT_EQ (inkInText(), 0);
}

TEST_F (StripFixture, TakesNoClicksAndFollowsTheTheme)
{
    juce::Component parent;
    parent.setBounds (0, 0, 2200, 100);
    parent.setVisible (true);
    // The parent does not own the strip. It is destroyed at the end of the test, before the
    // fixture's strip, and JUCE detaches its children then.
    parent.addAndMakeVisible (strip);
    // The point lies inside the strip, yet the search finds the parent behind it.
    EXPECT_EQ (parent.getComponentAt (100, 20), &parent);
    EXPECT_EQ (theme.getNumListeners(), 1);
}

TEST (TooltipStripLifetime, AStripThatOutlivesItsThemeDrawsNothing)
{
    auto theme = std::make_unique<PhosphorTheme>();
    TooltipStrip strip (*theme);
    strip.setBounds (0, 0, 300, 42);
    strip.setText ("text", true);
    // The strip still has its text and bounds, so only the missing theme can keep it from
    // painting.
    theme.reset();

    const auto image = guitest::snapshot (strip);
    EXPECT_EQ (guitest::countInkedPixels (image, image.getBounds()), 0);
}

//==================================================================================================
TEST (TooltipStripLayout, WordsFillTwoLines)
{
    guitest::DefaultFontLook defaults;
    const auto font = TooltipStrip::makeStripFont();
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 34.0f);

    // Limits are measured with the strip's own font, so the cases do not depend on the widths of a
    // particular typeface.
    const auto width = [&] (const char* s) { return font.getStringWidthFloat (s); };

    struct Case
    {
        const char* what;
        juce::String text;
        float maxWidth;
        float extra;
        // False when words had to be left out.
        bool fits;
        juce::String line1, line2;
    };

    const auto two = width ("aaa bbb");
    const Case cases[] {
        { "fits on one line", "aaa bbb", two, 0.0f, true, "aaa bbb", "" },
        { "extra spaces are dropped", "  aaa   bbb ", two, 0.0f, true, "aaa bbb", "" },
        { "the rest goes to line 2", "aaa bbb ccc", two, 0.0f, true, "aaa bbb", "ccc" },
        { "a word wider than the line stands alone", "enormousword", 10.0f, 0.0f, true, "enormousword", "" },
        { "more than two lines end in dots", "aaa bbb ccc ddd eee", two, 0.0f, false, "aaa bbb", "ccc ddd..." },
        { "extra per character narrows the line", "aaa bbb", two, 1.0f, true, "aaa", "bbb" },
        { "empty", "", 100.0f, 0.0f, true, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both lines start with old content, so a case with an empty line shows that layoutText
        // clears it rather than leaving it untouched.
        juce::String line1 ("stale"), line2 ("stale");
        EXPECT_EQ (TooltipStrip::layoutText (font, c.text, c.maxWidth, c.extra, line1, line2), c.fits);
        EXPECT_EQ (line1, c.line1);
        EXPECT_EQ (line2, c.line2);
    }
}

