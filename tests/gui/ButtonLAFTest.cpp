#include "GuiTest.h"

#include "panel/ButtonLAF.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    struct KeyLook : ::testing::Test
    {
        juce::Image draw (LAFs::ButtonLAF& look, juce::ToggleButton& target, bool on, bool down)
        {
            target.setSize (124, 46);
            target.setToggleState (on, juce::dontSendNotification);
            return guitest::render (124, 46, [&] (juce::Graphics& g) { look.drawToggleButton (g, target, false, down); });
        }

        int inkIn (const juce::Image& image, juce::Rectangle<int> area) const
        {
            int count = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;

            return count;
        }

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
        bool rightLit;
    };

    // Lit is the toggle state unless the key is held down, which previews the other state.
    for (const auto& c : { Case { false, false, false }, Case { true, false, true }, Case { false, true, true },
                           Case { true, true, false } })
    {
        const auto image = draw (look, key, c.on, c.down);
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (8, 23), c.rightLit ? body : accent, 3)) << c.on << c.down;
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (116, 23), c.rightLit ? accent : body, 3)) << c.on << c.down;
    }
}

TEST_F (KeyLook, TheCopyKeyPointsToTheSlotItCopiesInto)
{
    LAFs::ButtonLAF look (LAFs::ButtonLAF::abCopyKey);
    const juce::Rectangle<int> letterB (77, 0, 37, 46), letterA (10, 0, 37, 46);

    const auto off = draw (look, key, false, false);
    EXPECT_GT (inkIn (off, letterB.withTrimmedTop (10).withTrimmedBottom (10)), 20);
    EXPECT_EQ (inkIn (off, { 2, 2, 20, 42 }), 0);

    const auto on = draw (look, key, true, false);
    EXPECT_GT (inkIn (on, letterA.withTrimmedTop (10).withTrimmedBottom (10)), 20);
    EXPECT_EQ (inkIn (on, { 102, 2, 20, 42 }), 0);
}

TEST_F (KeyLook, MetricsDefaultToTheKeysSizeAndItsCentre)
{
    LAFs::ButtonLAF look (LAFs::ButtonLAF::abSwitchKey);
    look.setMetrics (83, 46);
    EXPECT_EQ (look.metrics.legendWidth, 83);
    EXPECT_EQ (look.metrics.legendHeight, 46);
    EXPECT_EQ (look.metrics.centreX, 41);
    EXPECT_EQ (look.metrics.centreY, 23);

    look.setMetrics (83, 46, 60, 40, 30, 20);
    EXPECT_EQ (look.resolveMetrics (key).legendWidth, 60);
    EXPECT_EQ (look.resolveMetrics (key).centreX, 30);
}

TEST_F (KeyLook, ALookForgetsAKeyThatWentFirst)
{
    LAFs::ButtonLAF look (LAFs::ButtonLAF::abSwitchKey);
    auto first = std::make_unique<juce::ToggleButton>();
    draw (look, *first, false, false);
    EXPECT_EQ (look.button.getComponent(), first.get());

    draw (look, key, false, false);          // drawing another key moves the look over to it
    EXPECT_EQ (look.button.getComponent(), &key);

    auto gone = std::make_unique<juce::ToggleButton>();
    draw (look, *gone, false, false);
    gone.reset();
    EXPECT_EQ (look.button.getComponent(), nullptr);
}
