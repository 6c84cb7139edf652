/*
 * Tests the editor window's size twice over: as plain functions of stored widths and a display
 * area, and through a real editor opened by the fixture. The rule tests are tables whose numbers
 * follow from a design size of 1142 x 372, a minimum of half that and a maximum of 90 % of the
 * display. The editor tests set up the state, the Default preset or userArea where they need to,
 * then open, resize or move the editor and read its bounds, so input has to be in place before the
 * step that reads it.
 */
#include "EditorFixture.h"

#include "editor/EditorSizing.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
    struct EditorSize : guitest::EditorFixture {};

    // Default-constructed, so 0 x 0: an empty area is how a caller says there is no display.
    const juce::Rectangle<int> noDisplay;
    const juce::Rectangle<int> largeDisplay { 0, 0, 2560, 1400 };
}

//==================================================================================================
// The rules themselves, for any display.

TEST (EditorSizeRules, OpeningSizeFromStoredWidthsAndTheDisplay)
{
    struct Case
    {
        const char* what;
        int stored, defaultPreset;
        juce::Rectangle<int> area;
        juce::Point<int> expected;
    };

    // Heights are width * 372 / 1142, so 1500 gives 488.6 and then 489. Where the height is the
    // limit the sum runs the other way: 90 % of 300 is 270, and 270 * 1142 / 372 is 828.9.
    const Case cases[] {
        { "nothing stored: the design size", 0, 0, largeDisplay, { 1142, 372 } },
        { "a stored width, height rounded (260.6)", 800, 0, largeDisplay, { 800, 261 } },
        { "a stored width below the minimum", 300, 0, largeDisplay, { 571, 186 } },
        { "the Default preset's width when the state has none", 0, 900, largeDisplay, { 900, 293 } },
        { "the state's width wins over the Default's", 1500, 900, largeDisplay, { 1500, 489 } },
        { "90 % of a narrow display, height truncated (293.2)", 1142, 0, { 0, 0, 1000, 700 }, { 900, 293 } },
        { "90 % of a low display, width truncated (828.9)", 1142, 0, { 0, 0, 2560, 300 }, { 828, 270 } },
        { "no display: no maximum", 2000, 0, noDisplay, { 2000, 651 } },
        { "no display, nothing stored", 0, 0, noDisplay, { 1142, 372 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (editorsize::computeInitialSize (c.stored, c.defaultPreset, c.area), c.expected) << c.what;
}

TEST (EditorSizeRules, LimitsFromTheDisplaysUserArea)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> area;
        int minW, minH, maxW, maxH;
    };

    // Width and height are limited separately, so the maximum need not have the window's ratio. At
    // 500 x 150 the maximum of 450 x 135 falls below 571 x 186, and the minimum comes down with it
    // so that it does not exceed the maximum.
    const Case cases[] {
        { "no display keeps the minimum and sets no maximum", noDisplay, 571, 186, editorsize::noMaximum,
          editorsize::noMaximum },
        { "a display of 1000 x 700", { 0, 0, 1000, 700 }, 571, 186, 900, 630 },
        { "a display of 2560 x 300", { 100, 50, 2560, 300 }, 571, 186, 2304, 270 },
        { "a display smaller than the minimum lowers it", { 0, 0, 500, 150 }, 450, 135, 450, 135 },
    };

    for (const auto& c : cases)
    {
        const auto limits = editorsize::computeLimits (c.area);
        EXPECT_EQ (limits.minimumWidth, c.minW) << c.what;
        EXPECT_EQ (limits.minimumHeight, c.minH) << c.what;
        EXPECT_EQ (limits.maximumWidth, c.maxW) << c.what;
        EXPECT_EQ (limits.maximumHeight, c.maxH) << c.what;
    }
}

TEST (EditorSizeRules, ShrinkingToTheLimitsKeepsTheRatio)
{
    struct Case
    {
        const char* what;
        juce::Point<int> size;
        juce::Rectangle<int> area;
        // Empty when no resize is needed.
        std::optional<juce::Point<int>> expected;
    };

    // The third row needs both steps: 90 % of 1500 is 1350, which still gives a height of about
    // 440, above the 270 allowed, so the height then decides and the width becomes 828.
    const Case cases[] {
        { "too wide", { 1142, 372 }, { 0, 0, 1000, 700 }, juce::Point<int> (900, 293) },
        { "too high", { 1142, 372 }, { 0, 0, 2560, 300 }, juce::Point<int> (828, 270) },
        { "too wide, and then still too high", { 2000, 651 }, { 0, 0, 1500, 300 }, juce::Point<int> (828, 270) },
        { "fits", { 800, 261 }, { 0, 0, 1000, 700 }, std::nullopt },
        { "no display never shrinks", { 5000, 1629 }, noDisplay, std::nullopt },
        { "a window without a size yet", { 0, 0 }, { 0, 0, 1000, 700 }, std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (editorsize::shrinkToLimits (c.size, editorsize::computeLimits (c.area)), c.expected) << c.what;
}

//==================================================================================================
// The editor applying them.

TEST_F (EditorSize, OpensAtTheWidthStoredInTheState)
{
    processor.apvts.state.setProperty (PresetKeys::windowWidth, 800, nullptr);
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 800);
    EXPECT_EQ (e.getHeight(), 261);
    EXPECT_FLOAT_EQ (e.uiScale, 800.0f / 1142.0f);
}

TEST_F (EditorSize, OpensAtTheDefaultPresetsWidthWhenTheStateHasNone)
{
    // Ends the test if the preset could not be written, since open() would then have no 900 to
    // find.
    ASSERT_TRUE (storeDefaultWindowWidth (900));
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (e.getHeight(), 293);

    // The bank is shared by every test of this run.
    getDefaultPresetFile().deleteFile();
}

TEST_F (EditorSize, WithoutADisplayTheWindowKeepsItsSizeAndItsMinimum)
{
    userArea = {};
    auto& e = open();

    EXPECT_EQ (e.getWidth(), 1142);
    EXPECT_EQ (e.getHeight(), 372);

    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 571);
    EXPECT_EQ (constrainer->getMinimumHeight(), 186);
    EXPECT_GE (constrainer->getMaximumWidth(), 100000);
    EXPECT_TRUE (e.isResizable());

    // 300 x 98 has the right ratio but lies under the minimum, so both sides come back as the
    // minimum.
    e.setBoundsConstrained ({ 0, 0, 300, 98 });
    EXPECT_EQ (e.getWidth(), 571);
    EXPECT_EQ (e.getHeight(), 186);
}

TEST_F (EditorSize, AHostResizeKeepsTheRatio)
{
    auto& e = open();

    // A height of 100 suits none of these widths (640 needs about 208), so the constrainer has to
    // correct the bounds. The tolerance of 1 covers rounding to whole pixels.
    for (const int width : { 640, 1000, 1333, 1700 })
    {
        e.setBoundsConstrained ({ 0, 0, width, 100 });
        EXPECT_NEAR (e.getHeight(), e.getWidth() * 372.0 / 1142.0, 1.0) << width;
    }
}

TEST_F (EditorSize, ADisplayChangeReappliesTheLimitsAtOnceAndOnTheTimer)
{
    auto& e = open();
    ASSERT_EQ (e.getWidth(), 1142);

    e.setSize (1000, 326);
    e.moved();                                  // same display: nothing changes
    EXPECT_EQ (e.getWidth(), 1000);

    // The offset of 1920 has no influence on the limits: 90 % of 1000 is 900.
    userArea = { 1920, 0, 1000, 700 };          // now on a smaller display
    e.moved();
    EXPECT_EQ (e.getWidth(), 900);
    EXPECT_EQ (e.getHeight(), 293);
    EXPECT_EQ (e.getConstrainer()->getMaximumWidth(), 900);

    // The window is 900 x 293 by now and 90 % of 300 is 270, so this time the height has to
    // shrink.
    userArea = { 0, 0, 2560, 300 };             // the timer notices without a move
    tick (PluginEditor::displayTimerId);
    EXPECT_EQ (e.getHeight(), 270);
    EXPECT_EQ (e.getConstrainer()->getMaximumHeight(), 270);
}

TEST_F (EditorSize, EverySizeIsStoredInTheStateAndReopensThere)
{
    auto& e = open();
    e.setSize (700, 228);
    // Read while the editor is still open: the width is written on the resize, not on closing. The
    // height follows from it on reopening, as 700 * 372 / 1142 is 228.0.
    EXPECT_EQ ((int) processor.apvts.state.getProperty (PresetKeys::windowWidth), 700);

    close();
    auto& reopened = open();
    EXPECT_EQ (reopened.getWidth(), 700);
    EXPECT_EQ (reopened.getHeight(), 228);
}
