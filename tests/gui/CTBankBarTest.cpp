/*
 * Runs the preset bar on its own, without an editor, and checks its layout, its clicks, its
 * regular look at the loaded file and the mark for changed settings. The fixture takes the owner's
 * part: it records the steps and name clicks that the bar reports through its callbacks. The tests
 * call mouseDown and timerCallback themselves, so none of them waits for a mouse or a timer.
 */
#include "GuiTest.h"

#include "browser/CTBankBar.h"
#include "processor/PluginProcessor.h"
#include "storage/PresetBank.h"

#include <gtest/gtest.h>

namespace
{
    struct BankBar : ::testing::Test
    {
        BankBar()
        {
            bar.setBounds (0, 0, 276, 21);
            bar.onStep = [this] (int delta) { steps.push_back (delta); };
            bar.onNameClicked = [this] { ++nameClicks; };
        }

        void press (juce::Point<int> p, juce::ModifierKeys mods)
        {
            bar.mouseDown (guitest::mouseAt (bar, p, mods));
        }

        // Pixels of the changed-mark colour in the name box, and the leftmost of them.
        std::pair<int, int> markPixels() const
        {
            // snapshot wants a non-const component, though this helper only looks at the picture.
            const auto image = guitest::snapshot (const_cast<CTBankBar&> (bar));
            // Without a matching pixel the result is 0 and the image's width, so the second number
            // means something only when the first is above 0.
            int count = 0, leftmost = image.getWidth();

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = bar.nameBox.getX(); x < bar.nameBox.getRight(); ++x)
                    if (guitest::colourNear (image.getPixelAt (x, y), juce::Colour (0xff1a5f94), 24))
                    {
                        ++count;
                        leftmost = std::min (leftmost, x);
                    }

            return { count, leftmost };
        }

        guitest::DefaultFontLook fonts;
        PluginProcessor processor;
        // Declared after processor, whose address it takes, and therefore destroyed before it.
        CTBankBar bar { &processor, nullptr };
        std::vector<int> steps;
        int nameClicks = 0;
    };
}

//==================================================================================================
TEST_F (BankBar, ArrowsAndNameBoxFollowTheBarsSize)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> left, name, right;
    };

    // The arrows follow the height: 21 gives 20 and 42 gives 40. The name box keeps a gap of 2 (or
    // 4) on both sides, so 276 - 2 * 22 = 232. At width 30 that would be -14, and the box stops at
    // 0 while the right arrow takes the 10 pixels left beside the left one.
    const Case cases[] {
        { 276, 21, { 0, 0, 20, 21 }, { 22, 0, 232, 21 }, { 256, 0, 20, 21 } },
        { 552, 42, { 0, 0, 40, 42 }, { 44, 0, 464, 42 }, { 512, 0, 40, 42 } },
        { 30, 21, { 0, 0, 20, 21 }, { 22, 0, 0, 21 }, { 20, 0, 10, 21 } },
    };

    for (const auto& c : cases)
    {
        bar.setSize (c.w, c.h);
        EXPECT_EQ (bar.leftArrowBox, c.left) << c.w;
        EXPECT_EQ (bar.nameBox, c.name) << c.w;
        EXPECT_EQ (bar.rightArrowBox, c.right) << c.w;
    }
}

TEST_F (BankBar, ArrowsStepWithAnyButtonAndTheNameOpensOnALeftClick)
{
    const auto left = juce::ModifierKeys::leftButtonModifier, right = juce::ModifierKeys::rightButtonModifier;

    // At 276 wide, x = 10 is in the left arrow, 266 in the right one and 100 in the name box.
    press ({ 10, 10 }, left);
    press ({ 266, 10 }, right);
    press ({ 100, 10 }, right);             // a right click on the name does nothing
    EXPECT_EQ (steps, (std::vector<int> { -1, 1 }));
    EXPECT_EQ (nameClicks, 0);

    press ({ 100, 10 }, left);
    EXPECT_EQ (nameClicks, 1);
    EXPECT_FALSE (bar.getMouseClickGrabsKeyboardFocus());
}

TEST_F (BankBar, TheFileCheckMarksAGoneOrFolderPathAsMissing)
{
    const auto file = getBankRoot().getChildFile ("Checked.N75Preset");
    ASSERT_TRUE (file.replaceWithText ("x"));

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        bool missing;
    };

    // The order matters: the second case deletes the file that the first one loaded, and the last
    // one relies on it still being gone.
    const Case cases[] {
        { "an existing file", [&] { processor.setLoadedPreset (file.getFullPathName(), "Checked"); }, false },
        { "the file deleted", [&] { file.deleteFile(); }, true },
        { "a folder", [&] { processor.setLoadedPreset (getBankRoot().getFullPathName(), "Checked"); }, true },
        { "nothing loaded", [&] { processor.clearLoadedPreset(); }, false },
        { "an unresolved path of the loaded name", [&] { processor.setUnresolvedPreset (file.getFullPathName(), "Checked"); },
          true },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        bar.timerCallback();
        EXPECT_EQ (bar.fileMissing, c.missing) << c.what;
    }

    EXPECT_TRUE (bar.isTimerRunning());
    EXPECT_EQ (bar.getTimerInterval(), 1000);
}

TEST_F (BankBar, TheChangedMarkSitsLeftOfTheNameAndInsideTheBox)
{
    EXPECT_EQ (markPixels().first, 0);

    bar.setChangedMark (true);
    const auto [count, leftmost] = markPixels();
    EXPECT_GT (count, 10);
    // The bar's centre is 276 / 2 = 138. The mark must end up between 100 and 127, clear of the
    // middle where the name is.
    EXPECT_GT (leftmost, 100);              // beside the short centred "INIT"
    EXPECT_LT (leftmost, 138 - 11);

    // A hundred characters are too long for the box, so the mark can move left no further than 5
    // to 7 pixels inside its edge.
    bar.setPresetName (juce::String::repeatedString ("Long Name ", 10));
    EXPECT_GE (markPixels().second, bar.nameBox.getX() + 5);
    EXPECT_LE (markPixels().second, bar.nameBox.getX() + 7);
}
