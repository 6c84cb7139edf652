/*
 * Holds the theme's colours and the look's drawing to fixed expectations. The ramp and palette
 * tests compare against literal colour values; the look tests then take their expected colours
 * from the theme and the ramp, so they check which level is used where. Slider tests render a
 * component into an image and probe single pixels, with a tolerance where edges are blended. The
 * last test covers how a link and its theme let go of each other, whichever is destroyed first.
 */
#include "GuiTest.h"

#include "windowkit/PhosphorLookAndFeel.h"
#include "windowkit/PhosphorTheme.h"
#include "windowkit/UiPalette.h"

#include <gtest/gtest.h>

#include <limits>

TEST (PhosphorRamp, LevelsGiveTheirColours)
{
    // The ramp is flat below 0.18 and a negative level gives the same lowest colour. 0.95 is a
    // special value, not a stop: 0.94 and 0.96 on either side both give the colour of 0.85, so
    // nothing blends towards it. NaN also ends at the 0.85 colour.
    const struct { float level; juce::uint32 argb; } cases[] {
        { 0.0f, 0xff14384f },  { 0.18f, 0xff14384f }, { -5.0f, 0xff14384f },
        { 0.30f, 0xff1a5f94 }, { 0.40f, 0xff2b77b6 }, { 0.55f, 0xff3a8fd8 }, { 0.70f, 0xff6fb4e8 },
        { 0.85f, 0xff9fd0f2 }, { 1.0f, 0xff9fd0f2 },  { 0.94f, 0xff9fd0f2 }, { 0.96f, 0xff9fd0f2 },
        { 0.95f, 0xffc8e4fa }, { std::numeric_limits<float>::quiet_NaN(), 0xff9fd0f2 },
    };

    PhosphorTheme theme;

    // The lookups go through a theme object here; the tests further down call the static
    // rampColour instead.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (theme.getPhosphorColour (c.level).getARGB(), c.argb);
    }

    EXPECT_EQ (theme.baseColour.getARGB(), 0xff0a0800u);
}

TEST (PhosphorRamp, BetweenStopsBlendsPerChannel)
{
    // 0.35 lies halfway between 0.30 (0x1a5f94) and 0.40 (0x2b77b6).
    const auto mid = PhosphorTheme::rampColour (0.35f);
    // The channels work out as 0x22, 0x6b and 0xa5. Red is really 34.5 and the integer division
    // drops the half, so the tolerance of 1 lets the ramp round either way.
    EXPECT_TRUE (guitest::colourNear (mid, juce::Colour ((juce::uint8) ((0x1a + 0x2b) / 2), (juce::uint8) ((0x5f + 0x77) / 2),
                                                        (juce::uint8) ((0x94 + 0xb6) / 2), (juce::uint8) 0xff), 1));

    // Close to a stop the blend is close to that stop.
    EXPECT_TRUE (guitest::colourNear (PhosphorTheme::rampColour (0.699f), juce::Colour (0xff6fb4e8), 1));
    // 0.551 is 0.001 into a span of 0.15, under 1 % of the way to 0.70. Red, which moves furthest
    // from 0x3a to 0x6f, changes by less than half a step.
    EXPECT_TRUE (guitest::colourNear (PhosphorTheme::rampColour (0.551f), juce::Colour (0xff3a8fd8), 1));
}

// Pins the number behind each listed entry as well as its colour, so inserting or reordering
// entries in the enum fails here even when the colours still follow their names.
TEST (UiPalette, EntriesThatPartsReadHaveTheirValuesAtTheirFixedIndices)
{
    using P = UiPalette;
    // Alpha is the first byte. disabledText, for example, is the grey of dimText at alpha 0x8c,
    // 140 of 255 or about 55 %, so it depends on what lies behind it.
    const struct { P::Entry entry; int index; juce::uint32 argb; } cases[] {
        { P::inlinePanelFill, 3, 0xff2a2a2a },  { P::browserFill, 4, 0xff252525 },     { P::fieldFill, 5, 0xff323232 },
        { P::menuFill, 6, 0xff2a2a2a },         { P::buttonFill, 7, 0xff3a3a3a },      { P::wellFill, 8, 0xff0a0a0a },
        { P::panelFieldFill, 10, 0x0fffffff },  { P::lookButtonFill, 13, 0xff3a3a3a }, { P::lookButtonOnFill, 14, 0xff4a4a4a },
        { P::scrimShade, 15, 0xff000000 },      { P::mainText, 21, 0xffe8e8e8 },       { P::dimText, 22, 0xff888888 },
        { P::disabledText, 23, 0x8c888888 },    { P::placeholderText, 24, 0xcc888888 }, { P::statusLineText, 25, 0xff6fb4e8 },
        { P::lookButtonText, 26, 0xffe8e8e8 },  { P::readOnlyText, 31, 0x8cffffff },   { P::accent, 38, 0xff1a5f94 },
        { P::changedMark, 39, 0x00000000 },     { P::brightAccent, 40, 0xff3a8fd8 },   { P::selectionFill, 43, 0x381a5f94 },
        { P::dropHighlight, 44, 0x4c1a5f94 },   { P::menuHighlight, 46, 0x381a5f94 },  { P::outline, 59, 0xff555555 },
        { P::divider, 60, 0x73555555 },         { P::arrowOutline, 63, 0xff555555 },
    };

    const auto& palette = getUiPalette();
    // Both calls must return the same object, not an equal copy.
    EXPECT_EQ (&palette, &getUiPalette());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ ((int) c.entry, c.index);
        EXPECT_EQ (palette[c.entry].getARGB(), c.argb);
    }

    // The last slot is reached by a cast from the count, and it reads as fully transparent black.
    EXPECT_EQ (palette[(P::Entry) (UiPalette::numColours - 1)].getARGB(), 0u);
}

//==================================================================================================
TEST (PhosphorLookAndFeel, AppliesTheColourTableAndTypeface)
{
    // Declared before the look, so it is destroyed after the look that was built on it.
    PhosphorTheme theme;
    PhosphorLookAndFeel look (theme);
    const auto ramp = [] (float level) { return PhosphorTheme::rampColour (level); };

    const struct { int id; juce::Colour colour; } cases[] {
        { juce::ResizableWindow::backgroundColourId, theme.baseColour },
        { juce::DocumentWindow::textColourId, ramp (0.7f) },
        { juce::Label::textColourId, ramp (0.7f) },
        { juce::Label::backgroundColourId, juce::Colour (0x00000000) },
        { juce::TextButton::buttonColourId, theme.baseColour },
        { juce::TextButton::textColourOffId, ramp (0.7f) },
        { juce::TextButton::textColourOnId, ramp (0.85f) },
        { juce::Slider::textBoxTextColourId, ramp (0.7f) },
        { juce::Slider::textBoxBackgroundColourId, theme.baseColour },
        { juce::Slider::textBoxOutlineColourId, ramp (0.3f) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id), c.colour) << "colour id " << c.id;

    // Compares typeface pointers, so the look must hand out the theme's own typeface object even
    // for a font that did not ask for it.
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (12.0f)), theme.getTypeface());

    juce::TextButton button;
    // A very low and a very tall button get the same font height: the button's height does not
    // scale its text.
    for (const auto height : { 10, 60 })
    {
        const auto font = look.getTextButtonFont (button, height);
        EXPECT_NEAR (font.getHeight(), 16.284f, 1.0e-4f);
        EXPECT_EQ (font.getTypefacePtr(), theme.getTypeface());
    }
}

namespace
{
    // Renders one slider off screen in the given look. The range is -1 to 1, so the value 0 lies
    // in the middle of the track.
    juce::Image drawSlider (juce::LookAndFeel& look, juce::Slider::SliderStyle style, double value,
                            juce::Rectangle<int> bounds)
    {
        juce::Slider slider (style, juce::Slider::NoTextBox);
        slider.setLookAndFeel (&look);
        // The range comes before the value because JUCE clamps a value to the range in force when
        // it is set.
        slider.setRange (-1.0, 1.0);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (bounds);
        auto image = guitest::snapshot (slider);
        // A component does not own its look, so the slider drops the pointer before it goes out of
        // scope.
        slider.setLookAndFeel (nullptr);
        return image;
    }
}

// A horizontal slider is a centred track with a bipolar fill; at its centre it has no fill.
TEST (PhosphorLookAndFeel, HorizontalSliderFillsFromTheCentre)
{
    PhosphorTheme theme;
    PhosphorLookAndFeel look (theme);
    const auto fill = PhosphorTheme::rampColour (0.7f);
    const auto track = PhosphorTheme::rampColour (0.3f);

    // 200 x 20: the track runs at y 10; JUCE's slider inset puts the value 1.0 near x 190.
    const auto atCentre = drawSlider (look, juce::Slider::LinearHorizontal, 0.0, { 0, 0, 200, 21 });
    const auto right = drawSlider (look, juce::Slider::LinearHorizontal, 1.0, { 0, 0, 200, 21 });

    // Row 10 is the middle of a slider 21 pixels high, whose rows run from 0 to 20.
    const auto probe = [] (const juce::Image& image, int x) { return image.getPixelAt (x, 10); };
    // x 140 lies between the centre at 100 and the end of the travel, so it is bare at 0 and
    // filled at 1. Fill and track differ by 84 or 85 in each channel, so a tolerance of 40 allows
    // for blended edges without taking one for the other.
    EXPECT_TRUE (guitest::colourNear (probe (atCentre, 140), track, 40));
    EXPECT_FALSE (guitest::colourNear (probe (atCentre, 140), fill, 40));
    EXPECT_TRUE (guitest::colourNear (probe (right, 140), fill, 40));
    EXPECT_TRUE (guitest::colourNear (probe (right, 60), track, 40));       // left of the centre: no fill

    // The needle and thumb sit at the value, in the brightest ramp colour.
    const auto needle = PhosphorTheme::rampColour (0.85f);
    // Needle and track lie 94 to 133 apart per channel, so the wider tolerance of 60 still tells
    // them apart.
    EXPECT_TRUE (guitest::colourNear (atCentre.getPixelAt (100, 10), needle, 60));
}

TEST (PhosphorLookAndFeel, OtherSliderStylesAreJucesOwn)
{
    PhosphorTheme theme;
    PhosphorLookAndFeel look (theme);
    // The reference: an unmodified JUCE look that draws the same slider at the same size and
    // value.
    juce::LookAndFeel_V4 plain;

    for (const auto style : { juce::Slider::LinearVertical, juce::Slider::TwoValueHorizontal })
    {
        const auto ours = drawSlider (look, style, 0.3, { 0, 0, 30, 120 });
        const auto juces = drawSlider (plain, style, 0.3, { 0, 0, 30, 120 });

        // The match is exact, which covers the colours these styles draw with as well as their
        // shapes. ASSERT stops at the first differing pixel instead of reporting up to 3600 of
        // them.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ (ours.getPixelAt (x, y), juces.getPixelAt (x, y)) << x << ", " << y;
    }
}

TEST (PhosphorLookAndFeel, RotarySliderDrawsItsArcPointerAndDot)
{
    PhosphorTheme theme;
    PhosphorLookAndFeel look (theme);

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    // The travel is 1.5 pi, so the value 0.5 lands at 1.25 pi + 0.75 pi = 2 pi.
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.setValue (0.5, juce::dontSendNotification);   // pointer straight up (angle 2 pi)
    knob.setBounds (0, 0, 100, 100);
    const auto image = guitest::snapshot (knob);
    knob.setLookAndFeel (nullptr);

    // R = 46: the value arc covers the upper left, the rest of the travel the upper right.
    const auto at = [&] (float angle, float radius)
    {
        return image.getPixelAt (juce::roundToInt (50.0f + std::sin (angle) * radius),
                                 juce::roundToInt (50.0f - std::cos (angle) * radius));
    };

    const auto pi = juce::MathConstants<float>::pi;
    // The dot is solid at its centre, so 8 is enough here; the arcs and the pointer below get 40
    // for their blended edges.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (50, 50), PhosphorTheme::rampColour (0.85f), 8));
    EXPECT_TRUE (guitest::colourNear (at (0.0f, 25.0f), PhosphorTheme::rampColour (0.85f), 40));     // pointer
    // -0.5 pi is the same direction as 1.5 pi, between the start at 1.25 pi and the value at 2 pi.
    // The next probe, 0.5 pi, stands for 2.5 pi, between the value and the end at 2.75 pi.
    EXPECT_TRUE (guitest::colourNear (at (-0.5f * pi, 46.0f), PhosphorTheme::rampColour (0.7f), 40)); // value arc
    EXPECT_TRUE (guitest::colourNear (at (0.5f * pi, 46.0f), PhosphorTheme::rampColour (0.3f), 40));  // rest
}

//==================================================================================================
// A part that keeps the theme registers as its listener and lets go in either order of destruction.
TEST (PhosphorTheme, LinksRegisterAndSurviveTheThemeGoingFirst)
{
    // Counts change calls, to show that neither registering nor the theme's destruction is
    // reported as a change.
    struct Counter : PhosphorTheme::Listener
    {
        void phosphorThemeChanged() override { ++calls; }
        int calls = 0;
    } listener;

    // Held by pointer so that the theme can be destroyed while a link to it still exists.
    auto theme = std::make_unique<PhosphorTheme>();

    {
        // The link registers the listener when it is built and removes it at the end of this
        // block.
        PhosphorTheme::Link link (*theme, &listener);
        EXPECT_EQ (theme->getNumListeners(), 1);
        EXPECT_EQ (link.get(), theme.get());
    }

    EXPECT_EQ (theme->getNumListeners(), 0);

    auto outliving = std::make_unique<PhosphorTheme::Link> (*theme, &listener);
    theme.reset();
    // The link notices that its theme has gone and returns null, so whoever holds one has to check
    // get() before using it.
    EXPECT_EQ (outliving->get(), nullptr);
    outliving.reset();     // nothing left to deregister from
    EXPECT_EQ (listener.calls, 0);
}
