/*
 * Draws panel keys into images and reads pixels back, so that a key's state is judged by what it
 * shows. KeyLook owns one toggle button that most tests share; draw gives it a size and a state
 * and calls the look's drawToggleButton directly, without a window or a mouse. Every sampled point
 * and rectangle assumes the 124 by 46 pixels set there. The last test draws nothing: it sends key
 * presses to a PanelKeyButton and empties the message queue by hand, so that the posted click
 * arrives before it is counted.
 */
#include "GuiTest.h"

#include "panel/ButtonLAF.h"
#include "windowkit/PanelKeyButton.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    struct KeyLook : ::testing::Test
    {
        // down goes to the look as an argument and the button itself is never pressed, so a held
        // key can be drawn in either toggle state. The highlight argument stays false, and
        // dontSendNotification keeps the state change from reaching listeners.
        juce::Image draw (LAFs::ButtonLAF& look, juce::ToggleButton& target, bool on, bool down)
        {
            target.setSize (124, 46);
            target.setToggleState (on, juce::dontSendNotification);
            return guitest::render (124, 46, [&] (juce::Graphics& g) { look.drawToggleButton (g, target, false, down); });
        }

        // Counts the pixels brighter than 0.7 inside area, whose right and bottom edges are
        // exclusive. It tells bright lettering from a darker ground, not one colour from another.
        int inkIn (const juce::Image& image, juce::Rectangle<int> area) const
        {
            int count = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

            return count;
        }

        // Declared before key, so it is set up before the button and destroyed after it.
        guitest::DefaultFontLook fonts;
        juce::ToggleButton key;
    };
}

//==================================================================================================
TEST_F (KeyLook, TheAbKeyLightsTheSegmentOfTheStateItShowsOrWillTake)
{
    LAFs::ButtonLAF look (LAFs::ButtonLAF::abSwitchKey);
    const juce::Colour accent (LAFs::ButtonLAF::accentArgb), body (LAFs::ButtonLAF::bodyArgb);

    struct Case
    {
        bool on, down;
        // Equals on != down in the four cases: a key that is on and held shows the left segment
        // again.
        bool rightLit;
    };

    // Lit is the toggle state unless the key is held down, which previews the other state.
    for (const auto& c : { Case { false, false, false }, Case { true, false, true }, Case { false, true, true },
                           Case { true, true, false } })
    {
        const auto image = draw (look, key, c.on, c.down);
        // x = 8 and x = 116 lie 8 pixels inside either edge of the 124 wide key, at half its
        // height, so there is one point in each segment. Checking both catches a key with both
        // segments lit, or neither.
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (8, 23), c.rightLit ? body : accent, 3)) << c.on << c.down;
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (116, 23), c.rightLit ? accent : body, 3)) << c.on << c.down;
    }
}

TEST_F (KeyLook, TheCopyKeyPointsToTheSlotItCopiesInto)
{
    LAFs::ButtonLAF look (LAFs::ButtonLAF::abCopyKey);
    // The two areas mirror each other about the centre: 124 - 10 - 37 = 77. Ten rows are trimmed
    // off the top and bottom before the ink is counted.
    const juce::Rectangle<int> letterB (77, 0, 37, 46), letterA (10, 0, 37, 46);

    const auto off = draw (look, key, false, false);
    EXPECT_GT (inkIn (off, letterB.withTrimmedTop (10).withTrimmedBottom (10)), 20);
    // The far side must stay empty, or the key would name both slots. The strip starts 2 pixels in
    // from the edges; its mirror image for the other state starts at 124 - 22 = 102.
    EXPECT_EQ (inkIn (off, { 2, 2, 20, 42 }), 0);

    const auto on = draw (look, key, true, false);
    EXPECT_GT (inkIn (on, letterA.withTrimmedTop (10).withTrimmedBottom (10)), 20);
    EXPECT_EQ (inkIn (on, { 102, 2, 20, 42 }), 0);
}

TEST_F (KeyLook, MetricsDefaultToTheKeysSizeAndItsCentre)
{
    LAFs::ButtonLAF look (LAFs::ButtonLAF::abSwitchKey);
    // With no further arguments the legend takes the whole key and is centred by integer division:
    // 83 / 2 gives 41 and 46 / 2 gives 23.
    look.setMetrics (83, 46);
    EXPECT_EQ (look.metrics.legendWidth, 83);
    EXPECT_EQ (look.metrics.legendHeight, 46);
    EXPECT_EQ (look.metrics.centreX, 41);
    EXPECT_EQ (look.metrics.centreY, 23);

    // The order is key width and height, legend width and height, then the centre. key has not
    // been drawn in this test and so has no size; 60 and 30 can only come from the values set
    // here.
    look.setMetrics (83, 46, 60, 40, 30, 20);
    EXPECT_EQ (look.resolveMetrics (key).legendWidth, 60);
    EXPECT_EQ (look.resolveMetrics (key).centreX, 30);
}

TEST_F (KeyLook, ALookForgetsAKeyThatWentFirst)
{
    LAFs::ButtonLAF look (LAFs::ButtonLAF::abSwitchKey);
    // Held by pointers of their own, so that a button can be destroyed while the look lives on.
    auto first = std::make_unique<juce::ToggleButton>();
    draw (look, *first, false, false);
    EXPECT_EQ (look.button.getComponent(), first.get());

    draw (look, key, false, false);          // drawing another key moves the look over to it
    EXPECT_EQ (look.button.getComponent(), &key);

    auto gone = std::make_unique<juce::ToggleButton>();
    draw (look, *gone, false, false);
    // The look drew this button last and still refers to it. Its reference must become null with
    // the button's end, or the next use would reach a deleted component.
    gone.reset();
    EXPECT_EQ (look.button.getComponent(), nullptr);
}

//==================================================================================================
namespace
{
    // Two frames told apart by colour: red for off, green for on.
    juce::Image solid (juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        // The temporary Graphics ends with this statement, so the drawing is finished before the
        // image is returned.
        juce::Graphics (image).fillAll (colour);
        return image;
    }

    const juce::Colour offRed (0xffff0000), onGreen (0xff00ff00);
}

TEST_F (KeyLook, AKeyWithImagesShowsTheFrameItsModeChooses)
{
    struct Case
    {
        LAFs::ButtonLAF::ImageMode mode;
        bool on, down;
        bool showsOnFrame;
    };

    // In these rows followsState shows the on frame when on and down differ, invertsState when
    // they are equal, and showsPress whenever the key is down, whatever its state.
    const Case cases[] {
        { LAFs::ButtonLAF::followsState, false, false, false }, { LAFs::ButtonLAF::followsState, true, false, true },
        { LAFs::ButtonLAF::followsState, false, true, true },   { LAFs::ButtonLAF::followsState, true, true, false },
        { LAFs::ButtonLAF::invertsState, false, false, true },  { LAFs::ButtonLAF::invertsState, true, false, false },
        { LAFs::ButtonLAF::invertsState, false, true, false },
        { LAFs::ButtonLAF::showsPress, true, false, false },    { LAFs::ButtonLAF::showsPress, false, true, true },
        { LAFs::ButtonLAF::showsPress, true, true, true },
    };

    for (const auto& c : cases)
    {
        // A new look for each case, so that no image or mode is left over from the one before.
        LAFs::ButtonLAF look (LAFs::ButtonLAF::outputMuteKey);
        look.setSwitchImages (solid (offRed), solid (onGreen), c.mode);
        const auto image = draw (look, key, c.on, c.down);
        // Each frame is one flat colour, so scaling it to the key blends nothing in the middle and
        // the colours can be compared exactly.
        EXPECT_EQ (image.getPixelAt (60, 23), c.showsOnFrame ? onGreen : offRed) << c.mode << c.on << c.down;
    }

    // Drawn at the opacity the panel gives a disabled ECHO OUT.
    LAFs::ButtonLAF echo (LAFs::ButtonLAF::echoOutKey);
    echo.setSwitchImages (solid (offRed), solid (onGreen), LAFs::ButtonLAF::followsState);
    echo.imageOpacity = 0.4f;
    // 0.4 of 255 is 102. The image's alpha shows it only because nothing opaque is painted beneath
    // the frame.
    EXPECT_NEAR (draw (echo, key, false, false).getPixelAt (60, 23).getAlpha(), 102, 2);
}

TEST_F (KeyLook, TheTwoPositionKeysLightTheSegmentTheyShowOrWillTake)
{
    const juce::Colour accent (LAFs::ButtonLAF::accentArgb);

    struct Case
    {
        int code;
        bool on, down;
        bool rightLit;
    };

    // Holding an unlit RAM key shows "2048 ms" lit until the release toggles it.
    for (const auto& c : { Case { LAFs::ButtonLAF::ramKey, false, false, false }, Case { LAFs::ButtonLAF::ramKey, false, true, true },
                           Case { LAFs::ButtonLAF::ramKey, true, false, true }, Case { LAFs::ButtonLAF::emulationKey, true, false, true },
                           Case { LAFs::ButtonLAF::emulationKey, false, false, false } })
    {
        LAFs::ButtonLAF look (c.code);
        const auto image = draw (look, key, c.on, c.down);
        // Compares two booleans, so the lit side must have the accent and the other side must lack
        // it, without naming the unlit colour. The points lie 6 pixels in from the left and right
        // edges.
        EXPECT_EQ (guitest::colourNear (image.getPixelAt (6, 6), accent, 3), ! c.rightLit) << c.code << c.on << c.down;
        EXPECT_EQ (guitest::colourNear (image.getPixelAt (118, 6), accent, 3), c.rightLit) << c.code << c.on << c.down;
    }
}

TEST_F (KeyLook, TheGainAndSidechainKeysLightWhileOn)
{
    const juce::Colour accent (LAFs::ButtonLAF::accentArgb);
    key.setButtonText ("AUX");

    LAFs::ButtonLAF gain (LAFs::ButtonLAF::gainKey);
    EXPECT_TRUE (guitest::colourNear (draw (gain, key, true, false).getPixelAt (6, 6), accent, 3));
    EXPECT_FALSE (guitest::colourNear (draw (gain, key, false, false).getPixelAt (6, 6), accent, 3));
    EXPECT_GT (inkIn (draw (gain, key, true, false), { 40, 10, 44, 26 }), 10);       // its own text

    // The S/C lamp sits at 0.75 of the width: orange while on, grey while off.
    LAFs::ButtonLAF sidechain (LAFs::ButtonLAF::sidechainKey);
    // 0.75 * 124 = 93, and 23 is half the height.
    EXPECT_TRUE (guitest::colourNear (draw (sidechain, key, true, false).getPixelAt (93, 23), juce::Colour (0xffffa500), 3));
    EXPECT_TRUE (guitest::colourNear (draw (sidechain, key, false, false).getPixelAt (93, 23), juce::Colour (0xff444444), 3));
}

TEST_F (KeyLook, AKeyWhoseImagesAreMissingDrawsALegendThatShowsItsState)
{
    for (const int code : { 36, 37, 38, 39, 40, 41, 44, 45, 47, 48, 52, 56 })
    {
        LAFs::ButtonLAF look (code);
        // A single image must not be used at all: the look has to draw the key itself, as if it
        // had none.
        look.setSwitchImages (solid (offRed), {}, LAFs::ButtonLAF::followsState);      // only one of the two
        // Set in every round, since the shared key would otherwise keep the text from the round
        // before.
        key.setButtonText (code == 37 ? "IN" : "");

        const auto off = draw (look, key, false, false);
        const auto on = draw (look, key, true, false);
        EXPECT_GT (guitest::countInkedPixels (off, { 0, 0, 124, 46 }), 100) << code;
        // Red in the middle would mean that the lone off image had been shown after all.
        EXPECT_NE (off.getPixelAt (60, 23), offRed) << code;

        bool differs = false;

        // Both loops stop at the first differing pixel; one is enough to tell on from off.
        for (int y = 0; y < 46 && ! differs; ++y)
            for (int x = 0; x < 124 && ! differs; ++x)
                differs = off.getPixelAt (x, y) != on.getPixelAt (x, y);

        EXPECT_TRUE (differs) << code << " looks the same on and off";
    }
}

//==================================================================================================
// JUCE's own step of its message loop (declared in its sources, not its headers): delivers the
// click a button posts to itself.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

TEST (PanelKeyButton, SpaceClicksAnEnabledButtonAndIsConsumedByADisabledOne)
{
    juce::Component parent;
    PanelKeyButton<juce::TextButton> button ("SAVE");
    parent.addAndMakeVisible (button);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // The call returns false once nothing is pending, which ends the loop. Until it has run, a
    // click that the key press posted has not reached onClick.
    const auto deliverPostedClicks = [] { while (juce::dispatchNextMessageOnSystemQueue (true)) {} };

    // false leaves a key the button has no use for to other handlers.
    EXPECT_FALSE (button.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    deliverPostedClicks();
    EXPECT_EQ (clicks, 1);

    // JUCE counts a component as disabled when its parent is, so both ways are tried. The key
    // press still returns true, which keeps the space from travelling on, but clicks stays at 1.
    for (auto* disabled : { static_cast<juce::Component*> (&button), &parent })
    {
        disabled->setEnabled (false);
        EXPECT_TRUE (button.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
        deliverPostedClicks();
        EXPECT_EQ (clicks, 1);
        // Enabled again, so that the second round tests the parent's state alone.
        disabled->setEnabled (true);
    }
}
