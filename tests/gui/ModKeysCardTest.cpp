/*
 * Checks a card that lists mouse and modifier gestures in columns: its content, measuring, choice
 * of text size, opening and closing, and painting. The fixture fills the card from
 * buildModKeysSections, and tests that need exact small numbers swap in a single section.
 * setSections empties the layout; measure fills it again for a given text height and sets the row
 * metrics, so widths and positions are read after it. getFittedSize also leaves its chosen text
 * height and row height in the card, so later expectations depend on which call ran last.
 */
#include "GuiTest.h"

#include "editor/ModKeysCard.h"
#include "windowkit/UiPalette.h"

#include <gtest/gtest.h>

namespace
{
    using Gesture = ModKeysCard::Gesture;

    // Gives the card one column, so expected heights need only one title band and one run of rows.
    // With the footer left out, the card gets no footer row.
    ModKeysCard::Content oneSection (std::vector<Gesture> gestures, juce::String footer = {})
    {
        return { { { "Title", std::move (gestures) } }, std::move (footer) };
    }

    struct CardFixture : ::testing::Test
    {
        CardFixture() { card.setSections (buildModKeysSections()); }

        // Declared before the card, so it is constructed first and destroyed after the card.
        guitest::DefaultFontLook defaults;
        ModKeysCard card;
    };
}

TEST_F (CardFixture, ContentListsThePanelsGestures)
{
    const auto& content = card.content;
    ASSERT_EQ (content.sections.size(), 3u);
    EXPECT_EQ (content.sections[0].title, "Knobs and faders");
    EXPECT_EQ (content.sections[1].title, "ROLLOFF and LOW CUT");
    EXPECT_EQ (content.sections[2].title, "Everything else");
    EXPECT_EQ (content.sections[0].gestures.size(), 6u);
    EXPECT_EQ (content.sections[1].gestures.size(), 7u);
    EXPECT_EQ (content.sections[2].gestures.size(), 7u);
    EXPECT_EQ (content.footer, "Or map a MIDI controller: gear menu, MIDI.");

    const auto& trim = content.sections[2].gestures[0];
    // The modifiers are flags joined with |, so comparing the whole value also fails if another
    // modifier is added.
    EXPECT_EQ (trim.modifiers, ModKeysCard::shift);
    EXPECT_EQ (trim.kind, ModKeysCard::drag);
    EXPECT_EQ (trim.where, "on TRIM");
    EXPECT_EQ (trim.action, "The clip goes to the DAW");
    EXPECT_EQ (card.getLegendTexts(), juce::StringArray ({ "Left click", "Right click", "Twice" }));
}

// A chip is the modifiers, the gesture and the place, each after one space; mouse symbols take
// 0.15 h of space and a square of 0.95 h.
TEST_F (CardFixture, ChipWidthsFollowTheirParts)
{
    const auto t = 14.4f;
    const juce::Font font (t);
    const auto w = [&] (const juce::String& s) { return font.getStringWidthFloat (s); };
    const auto space = w (" ");
    // 0.15 h of space plus the 0.95 h square, which is 15.84 at this text height.
    const auto mouse = 1.1f * t;
    // The literal is split because a hex escape takes every hex digit that follows, so an unsplit
    // "2" would be read as part of \x97.
    const juce::String twiceMark (juce::CharPointer_UTF8 ("\xc3\x97" "2"));

    // Spaces are counted per part: three modifiers, a gesture and a place have four gaps, three
    // before "held" and one after it. A mouse symbol follows its letter with no full space. Both
    // ctrl and control are drawn as "Ctrl".
    const struct { Gesture gesture; float width; } cases[] {
        { { ModKeysCard::shift, ModKeysCard::drag, {}, "x" }, w ("Shift") + space + w ("Drag") },
        { { ModKeysCard::shift | ModKeysCard::ctrl | ModKeysCard::alt, ModKeysCard::held, "on X", "x" },
          w ("Shift") + w ("Ctrl") + w ("Alt") + 3 * space + w ("held") + space + w ("on X") },
        { { ModKeysCard::control, ModKeysCard::leftClick, {}, "x" }, w ("Ctrl") + space + w ("L") + mouse },
        { { 0, ModKeysCard::rightClick, {}, "x" }, w ("R") + mouse },
        { { 0, ModKeysCard::twice, {}, "x" }, w ("L") + mouse + space + w (twiceMark) },
    };

    for (const auto& c : cases)
    {
        // New sections drop the old layout, so each case has to be measured before its widths are
        // read.
        card.setSections (oneSection ({ c.gesture }));
        card.measure (t);
        ASSERT_EQ (card.layout.size(), 1u);
        EXPECT_NEAR (card.layout[0].chipWidth, c.width, 0.01f);
        EXPECT_NEAR (card.layout[0].actionWidth, w ("x"), 0.01f);
    }
}

TEST_F (CardFixture, MeasureSetsTheRowMetricsAndTheSize)
{
    const auto size = card.measure (14.4f);
    EXPECT_EQ (card.rowHeight, 21);
    EXPECT_EQ (card.titleHeight, 20);
    // 7 rows, the title band, margins, half a row, the legend and the footer.
    EXPECT_EQ (size.getHeight(), 7 * 21 + 20 + 2 * 14 + 10 + 21 + 21);

    float columns = 0.0f;

    for (const auto& column : card.layout)
        columns += column.columnWidth;

    // Three columns have two gaps of 24 between them. The fractional sum is rounded up before the
    // two margins of 14 are added.
    EXPECT_EQ (size.getWidth(), (int) std::ceil (columns + 2.0f * 24.0f) + 2 * 14);
    EXPECT_NEAR (card.layout[0].x, 14.0f, 0.01f);
    EXPECT_NEAR (card.layout[1].x, card.layout[0].x + card.layout[0].columnWidth + 24.0f, 0.01f);

    card.measure (12.0f);
    EXPECT_EQ (card.rowHeight, 17);
}

TEST_F (CardFixture, LegendAndFooterRowsOnlyWhenThereIsSomethingToShow)
{
    // A drag has no mouse symbol, so on its own it brings no legend row.
    const Gesture dragOnly { ModKeysCard::shift, ModKeysCard::drag, {}, "Move" };
    const Gesture rightClick { 0, ModKeysCard::rightClick, {}, "Menu" };
    const Gesture click { 0, ModKeysCard::leftClick, {}, "Press" };

    card.setSections (oneSection ({ dragOnly }));
    EXPECT_TRUE (card.getLegendTexts().isEmpty());
    // One row, the title band and both margins make 69. The half row of 10 is absent too, since it
    // comes only with a legend or a footer: the footer below raises the height by 31, to 100.
    EXPECT_EQ (card.measure (14.4f).getHeight(), 21 + 20 + 28);

    card.setSections (oneSection ({ dragOnly }, "Footer"));
    EXPECT_EQ (card.measure (14.4f).getHeight(), 21 + 20 + 28 + 10 + 21);

    card.setSections (oneSection ({ click, dragOnly }));
    EXPECT_EQ (card.getLegendTexts(), juce::StringArray ({ "Left click" }));
    EXPECT_EQ (card.measure (14.4f).getHeight(), 2 * 21 + 20 + 28 + 10 + 21);

    card.setSections (oneSection ({ rightClick }));
    EXPECT_EQ (card.getLegendTexts(), juce::StringArray ({ "Right click" }));
}

// The largest text height whose card leaves 8 units on each side.
TEST_F (CardFixture, FittedSizeStepsDownToTwelve)
{
    const auto at13 = card.measure (13.0f);
    // Exactly 8 units to spare on each side at 13, so any larger text that makes the card wider or
    // taller no longer fits.
    const juce::Rectangle<int> snug (0, 0, at13.getWidth() + 16, at13.getHeight() + 16);

    EXPECT_EQ (card.getFittedSize (snug), at13);
    EXPECT_FLOAT_EQ (card.textHeight, 13.0f);

    EXPECT_EQ (card.getFittedSize ({ 0, 0, 4000, 2000 }), card.measure (14.4f));
    // Both calls in the line above change the card, and their order is unspecified. Fitting once
    // more makes sure the values read next come from getFittedSize.
    card.getFittedSize ({ 0, 0, 4000, 2000 });
    EXPECT_FLOAT_EQ (card.textHeight, 14.4f);
    EXPECT_EQ (card.rowHeight, 21);

    // The pixel face leaves the whole card inside the window at its design size.
    const auto design = card.getFittedSize ({ 0, 0, 1142, 372 });
    EXPECT_LE (design.getWidth(), 1142 - 16);
    EXPECT_LE (design.getHeight(), 372 - 16);

    // The text stops at 12 even when the card still does not fit, so the result is wider than the
    // space available.
    const auto tiny = card.getFittedSize ({ 0, 0, 100, 50 });
    EXPECT_FLOAT_EQ (card.textHeight, 12.0f);
    EXPECT_EQ (card.rowHeight, 17);
    EXPECT_GT (tiny.getWidth(), 100 - 16);

    // The origin is not zero, so centring that ignored the area's position would fail.
    const juce::Rectangle<int> area (10, 20, 1142, 372);
    card.centreInArea (area);
    const auto fitted = card.getFittedSize (area);
    EXPECT_EQ (card.getBounds(), juce::Rectangle<int> (10 + 571 - fitted.getWidth() / 2, 20 + 186 - fitted.getHeight() / 2,
                                                       fitted.getWidth(), fitted.getHeight()));
    EXPECT_EQ (card.backdrop.getBounds(), area);
}

TEST_F (CardFixture, PressesCloseTheCardAndRunTheHookOnlyWhenItWasOpen)
{
    juce::Component editor;
    editor.addChildComponent (card.backdrop);
    editor.addChildComponent (card);
    int closes = 0;
    card.onClose = [&] { ++closes; };

    // The card starts hidden, so this must not run the hook.
    card.hide();
    EXPECT_EQ (closes, 0);

    card.show();
    EXPECT_TRUE (card.isVisible());
    EXPECT_TRUE (card.backdrop.isVisible());
    // The backdrop is child 0 and the card child 1, so the card lies in front and gets the presses
    // that land on it.
    EXPECT_EQ (editor.getIndexOfChildComponent (&card), 1);
    card.mouseDown (guitest::mouseAt (card, { 5, 5 }));
    EXPECT_FALSE (card.isVisible());
    EXPECT_FALSE (card.backdrop.isVisible());
    EXPECT_EQ (closes, 1);

    card.show();
    card.backdrop.mouseDown (guitest::mouseAt (card.backdrop, { 500, 300 }));
    EXPECT_FALSE (card.isVisible());
    EXPECT_EQ (closes, 2);
}

TEST_F (CardFixture, PaintsTheCardAndDividersAsLongAsTheirLeftSection)
{
    const auto& palette = getUiPalette();
    card.setBounds (card.measure (14.4f));
    const auto image = guitest::snapshot (card);
    const auto background = palette[UiPalette::menuFill];

    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (4, card.getHeight() / 2), background, 1));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (1, card.getHeight() / 2), palette[UiPalette::outline], 60));

    // The divider's length: inked rows in a narrow band around its x, above the legend.
    const auto dividerLength = [&] (size_t rightSection)
    {
        // The divider runs down the middle of the 24 wide gap, 12 to the left of the section's x.
        const auto x = (int) std::floor (card.layout[rightSection].x - 12.0f);
        int rows = 0;

        // Starts inside the outline and ends 3 pixels below the seventh row, so a divider that
        // runs too long is counted as well.
        for (int y = 3; y < 14 + 20 + 7 * 21 + 3; ++y)
        {
            bool ink = false;

            // The divider's x can be fractional, so its ink may fall on a neighbouring pixel.
            for (int px = x - 1; px <= x + 1; ++px)
                ink = ink || ! guitest::colourNear (image.getPixelAt (px, y), background, 3);

            rows += ink ? 1 : 0;
        }

        return rows;
    };

    // Six rows on the left of the first divider, seven on the left of the second.
    EXPECT_NEAR (dividerLength (1), 20 + 6 * 21, 1);
    EXPECT_NEAR (dividerLength (2), 20 + 7 * 21, 1);

    // Rows are drawn in the row colour, titles in grey.
    int bright = 0;

    // Scans the first gesture row of the first section, just below the margin and title band, for
    // pixels brighter than the grey of the titles.
    for (int y = 14 + 20; y < 14 + 20 + 21; ++y)
        for (int x = 14; x < 200; ++x)
            bright += image.getPixelAt (x, y).getRed() > 0xc8 ? 1 : 0;

    EXPECT_GT (bright, 10);
}

TEST_F (CardFixture, NewSectionsAreMeasuredAtTheNextPaint)
{
    // Fills the layout first, so finding it empty afterwards shows that setSections cleared it.
    card.measure (14.4f);
    card.setSections (oneSection ({ { 0, ModKeysCard::drag, {}, "Only" } }));
    EXPECT_TRUE (card.layout.empty());

    card.setBounds (0, 0, 300, 100);
    guitest::snapshot (card);
    EXPECT_EQ (card.layout.size(), 1u);
}
