/*
 * Drives an InlineMenu through its own key and mouse handlers, without a window or a message loop.
 * The fixture holds a bare parent, the menu, the id its callback delivered and the help lines it
 * sent; a test opens the menu, feeds it events and reads the state back. Choosing a row or a live
 * segment closes the menu and then delivers its id, while a link changes the page and delivers
 * nothing. Later tests cover size, placement and painted pixels. Mouse positions come from
 * rowCentre(), which depends on the page shown at that moment.
 */
#include "GuiTest.h"

#include "windowkit/EmbeddedFonts.h"
#include "windowkit/InlineMenu.h"
#include "windowkit/UiPalette.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    using Item = InlineMenu::Item;
    using Segment = InlineMenu::Segment;

    // Page 0 has every kind of row: rows 0 header, 1 "One" (id 1), 2 separator, 3 disabled, 4 link
    // to page 1, 5 link to page 2, 6 segments (inert, 11, 12, inert, 13), 7 all-inert segments,
    // 8 "Last" (id 3, ticked), 9 separator. Pages 1 and 2 start with a link back to page 0.
    InlineMenu::Pages makePages()
    {
        // Link ids count down from -100 by page number, so -101 opens page 1 and -100 leads back
        // to page 0. Segments with an id of 0 or below are inert. In row 6 index and id differ:
        // index 1 is id 11, index 2 is id 12 and index 4 is id 13.
        return {
            { Item::header ("Title"),
              Item (1, "One", true, false, "help one"),
              Item::separator(),
              Item (2, "Disabled", false, false, "help disabled"),
              Item (-101, "More", true, false, "help more"),
              Item (-102, "Deep", true, false, {}),
              Item::segmented ({ Segment (0, "off", false, {}), Segment (11, "A", true, "help A"),
                                 Segment (12, "B", false, "help B"), Segment (-1, "x", false, {}),
                                 Segment (13, "C", false, "help C") }),
              Item::segmented ({ Segment (0, "a", false, {}), Segment (-5, "b", false, {}) }),
              Item (3, "Last", true, true, "help last"),
              Item::separator() },
            { Item (-100, "Back", true, false, {}), Item (21, "P1", true, false, {}) },
            { Item (-100, "Back", true, false, {}), Item (31, "P2", true, false, {}) },
        };
    }

    // GoogleTest builds a new fixture for each test, so chosen starts empty and helpLines without
    // entries; cases looped over inside one test share them.
    struct MenuFixture : ::testing::Test
    {
        MenuFixture()
        {
            parent.setBounds (0, 0, 1142, 348);
            menu.onHighlight = [this] (const juce::String& text) { helpLines.add (text); };
        }

        // Opens the menu with a callback that just records the id, so an empty chosen means that
        // nothing was chosen. The default pages are built anew for each call, because show takes
        // them by move.
        void open (InlineMenu::Pages pages = makePages(), juce::Point<int> anchor = { 100, 50 },
                   juce::Rectangle<int> area = { 0, 0, 1142, 348 })
        {
            menu.show (parent, anchor, area, std::move (pages), [this] (int id) { chosen = id; });
        }

        bool press (const juce::KeyPress& key) { return menu.keyPressed (key); }

        // The centre of a row of the current page, in the menu's coordinates.
        juce::Point<int> rowCentre (int row) const
        {
            // Starts below the top margin of 4 and adds the heights of the rows before. On page 0
            // the top of row 1 is 4 + 18 = 22 and its centre 22 + 11 = 33. The x is the middle of
            // the menu, which in row 6 falls into the third of five segments.
            int top = 4;

            for (int r = 0; r < row; ++r)
                top += menu.getRowHeight (r);

            return { menu.getWidth() / 2, top + menu.getRowHeight (row) / 2 };
        }

        juce::Component parent;
        InlineMenu menu;
        std::optional<int> chosen;
        juce::StringArray helpLines;
    };

    const juce::KeyPress up (juce::KeyPress::upKey), down (juce::KeyPress::downKey),
        home (juce::KeyPress::homeKey), end (juce::KeyPress::endKey), left (juce::KeyPress::leftKey),
        right (juce::KeyPress::rightKey), enter (juce::KeyPress::returnKey), escape (juce::KeyPress::escapeKey),
        shiftEscape (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0),
        letter ('a', juce::ModifierKeys(), 'a');
}

//==================================================================================================
TEST_F (MenuFixture, ShowOpensPageZeroOverABackdropAndDismissKeepsBothAsChildren)
{
    open();
    EXPECT_TRUE (menu.isVisible());
    EXPECT_TRUE (menu.backdrop.isVisible());
    EXPECT_EQ (menu.getParentComponent(), &parent);
    EXPECT_EQ (menu.backdrop.getParentComponent(), &parent);
    // The backdrop fills the area passed to show, so a press beside the menu lands on it.
    EXPECT_EQ (menu.backdrop.getBounds(), juce::Rectangle<int> (0, 0, 1142, 348));
    EXPECT_EQ (parent.getIndexOfChildComponent (&menu), parent.getNumChildComponents() - 1);   // menu on top
    EXPECT_EQ (menu.getCurrentPage(), 0);
    EXPECT_EQ (menu.getHighlightedRow(), -1);

    menu.dismiss();
    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.backdrop.isVisible());
    EXPECT_FALSE (menu.isOpen());
    EXPECT_EQ (menu.getParentComponent(), &parent);

    // An empty list of pages has no page 0 to show, so the menu has to stay hidden.
    menu.show (parent, {}, parent.getLocalBounds(), {}, [this] (int id) { chosen = id; });   // no pages
    EXPECT_FALSE (menu.isVisible());
}

// Each case presses its keys on a freshly opened menu.
TEST_F (MenuFixture, KeyboardNavigation)
{
    // lastResult is what the final key returned, where false means that the menu did not use it.
    // The page and row are read after that key, with -1 for no highlight; closing puts them back
    // to page 0 and -1.
    struct Case
    {
        const char* what;
        std::vector<juce::KeyPress> keys;
        bool lastResult;
        int page, row, segment;
        std::optional<int> chosen;
        bool open = true;
    };

    // Four Downs visit rows 1, 4, 5 and 6, passing the separator at 2 and the disabled row 3. Row
    // 6 starts at segment 1, since 0 is inert; Right goes to 2 and then, past the inert 3, to 4. A
    // fifth Down passes row 7 and reaches 8. Up without a highlight counts as used although it
    // selects nothing.
    const Case cases[] {
        { "Down selects the first selectable row", { down }, true, 0, 1, -1, {} },
        { "Up with no highlight selects nothing", { up }, true, 0, -1, -1, {} },
        { "Down skips separators and disabled rows", { down, down }, true, 0, 4, -1, {} },
        { "Up moves back", { down, down, up }, true, 0, 1, -1, {} },
        { "Up at the first row stays", { down, up }, true, 0, 1, -1, {} },
        { "a segmented row takes its first live segment", { down, down, down, down }, true, 0, 6, 1, {} },
        { "a row of inert segments is skipped", { down, down, down, down, down }, true, 0, 8, -1, {} },
        { "Down at the last row stays", { end, down }, true, 0, 8, -1, {} },
        { "End selects the last selectable row", { end }, true, 0, 8, -1, {} },
        { "Home selects the first", { end, home }, true, 0, 1, -1, {} },
        { "Right moves to the next live segment", { down, down, down, down, right }, true, 0, 6, 2, {} },
        { "Right skips inert segments", { down, down, down, down, right, right }, true, 0, 6, 4, {} },
        { "Right at the last segment is unused", { down, down, down, down, right, right, right }, false, 0, 6, 4, {} },
        { "Left moves to the previous live segment", { down, down, down, down, right, left }, true, 0, 6, 1, {} },
        { "Left at the first segment on page 0 is unused", { down, down, down, down, left }, false, 0, 6, 1, {} },
        { "Right on a plain row is unused", { down, right }, false, 0, 1, -1, {} },
        { "Return with no highlight is unused", { enter }, false, 0, -1, -1, {} },
        { "Return chooses a plain row", { down, enter }, true, 0, -1, -1, 1, false },
        { "Return chooses the segment", { down, down, down, down, right, enter }, true, 0, -1, -1, 12, false },
        { "Return on a link opens its page", { down, down, enter }, true, 1, -1, -1, {} },
        { "Right on a link opens its page", { down, down, right }, true, 1, -1, -1, {} },
        { "Left goes back to page 0 from any page", { down, down, down, enter, left }, true, 0, -1, -1, {} },
        { "Left on page 0 is unused", { down, left }, false, 0, 1, -1, {} },
        { "the link back opens page 0", { down, down, enter, down, enter }, true, 0, -1, -1, {} },
        { "Return on a page row chooses it", { down, down, enter, down, down, enter }, true, 0, -1, -1, 21, false },
        { "Escape closes without choosing", { down, escape }, true, 0, -1, -1, {}, false },
        { "Shift+Escape is unused", { shiftEscape }, false, 0, -1, -1, {} },
        { "other keys are unused", { letter }, false, 0, -1, -1, {} },
        { "keys after closing are unused", { escape, down }, false, 0, -1, -1, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one fixture, so a choice made by the case before has to be wiped.
        chosen.reset();
        open();
        bool result = false;

        for (const auto& key : c.keys)
            result = press (key);

        EXPECT_EQ (result, c.lastResult);
        EXPECT_EQ (menu.isOpen(), c.open);
        EXPECT_EQ (menu.isVisible(), c.open);
        EXPECT_EQ (menu.getCurrentPage(), c.page);
        EXPECT_EQ (menu.getHighlightedRow(), c.row);

        // Without a highlighted row the segment is left unchecked.
        if (c.row >= 0)
        {
            EXPECT_EQ (menu.getHighlightedSegment(), c.segment);
        }

        EXPECT_EQ (chosen, c.chosen);
        menu.dismiss();
    }
}

TEST_F (MenuFixture, APageWithoutSelectableRowsSelectsAndChoosesNothing)
{
    // Four kinds of row that cannot be selected: a caption, a separator, a disabled item and a row
    // of labels.
    open ({ { Item::header ("Only a caption"), Item::separator(), Item (7, "off", false, false, {}),
              Item::labelRow ({ "Col 1", "Col 2" }) } });

    // The navigation keys count as used even when no row can take the highlight, so they do not
    // travel on to a parent component. Return, below, is left unused.
    for (const auto& key : { down, up, home, end })
    {
        EXPECT_TRUE (press (key));
        EXPECT_EQ (menu.getHighlightedRow(), -1);
    }

    EXPECT_FALSE (press (enter));

    // Goes over the four rows of the page above: a release on them must neither choose nor close.
    for (int row = 0; row < 4; ++row)
    {
        menu.mouseUp (guitest::mouseAt (menu, rowCentre (row)));
        EXPECT_EQ (menu.getRowAt (rowCentre (row)), -1);
    }

    EXPECT_FALSE (chosen.has_value());
    EXPECT_TRUE (menu.isOpen());
}

TEST_F (MenuFixture, HighlightSendsTheHelpLineOfTheRowOrSegment)
{
    open();
    // Drops whatever opening the menu may have sent, so that the comparison starts with the first
    // key.
    helpLines.clear();

    press (down);
    press (down);
    press (down);
    press (down);
    press (right);
    // The keys visit rows 1, 4, 5 and 6 and then the next segment of row 6. Row 5 has no help text
    // and still sends an empty line, which replaces the line of the row before.
    EXPECT_EQ (helpLines, juce::StringArray ({ "help one", "help more", "", "help A", "help B" }));

    // Moving the mouse over a separator clears the highlight and sends an empty line.
    helpLines.clear();
    menu.mouseMove (guitest::mouseAt (menu, rowCentre (1)));
    menu.mouseMove (guitest::mouseAt (menu, rowCentre (1) + juce::Point<int> (3, 1)));    // same row: nothing
    menu.mouseMove (guitest::mouseAt (menu, rowCentre (2)));
    EXPECT_EQ (helpLines, juce::StringArray ({ "help one", "" }));
    EXPECT_EQ (menu.getHighlightedRow(), -1);

    menu.mouseMove (guitest::mouseAt (menu, rowCentre (8)));
    helpLines.clear();
    // Leaving the menu acts like moving onto a separator: the highlight goes and one empty line is
    // sent.
    menu.mouseExit (guitest::mouseAt (menu, { -5, -5 }));
    EXPECT_EQ (menu.getHighlightedRow(), -1);
    EXPECT_EQ (helpLines, juce::StringArray ({ "" }));

    // A page change clears the highlight and the line.
    helpLines.clear();
    menu.showPage (1);
    EXPECT_EQ (helpLines, juce::StringArray ({ "" }));
}

TEST_F (MenuFixture, ClicksChooseOnReleaseAndFollowLinks)
{
    open();
    const auto segmentRow = rowCentre (6);
    // The segments lie between x = 2 and W - 2, each a whole number of pixels wide. What the
    // division by 5 leaves over goes to the last segment, so W - 3 still belongs to segment 4.
    const auto segmentWidth = (menu.getWidth() - 4) / 5;
    const auto segmentX = [&] (int i) { return 2 + i * segmentWidth + segmentWidth / 2; };

    EXPECT_EQ (menu.getRowAt (rowCentre (0)), -1);                               // header
    EXPECT_EQ (menu.getRowAt (rowCentre (3)), -1);                               // disabled
    // Over an inert segment the row counts as not hit, although the same row answers over a live
    // one.
    EXPECT_EQ (menu.getRowAt ({ segmentX (0), segmentRow.y }), -1);              // inert segment
    EXPECT_EQ (menu.getRowAt ({ segmentX (2), segmentRow.y }), 6);
    EXPECT_EQ (menu.getSegmentAt (6, segmentX (2)), 2);
    EXPECT_EQ (menu.getSegmentAt (6, menu.getWidth() - 3), 4);                   // the last reaches W - 2
    EXPECT_EQ (menu.getSegmentAt (6, 1), -1);
    EXPECT_EQ (menu.getSegmentAt (6, menu.getWidth() - 2), -1);
    EXPECT_EQ (menu.getRowAt ({ 10, 2 }), -1);                                   // top margin
    EXPECT_EQ (menu.getRowAt ({ -1, rowCentre (1).y }), -1);

    menu.mouseMove (guitest::mouseAt (menu, { segmentX (4), segmentRow.y }));
    EXPECT_EQ (menu.getHighlightedRow(), 6);
    EXPECT_EQ (menu.getHighlightedSegment(), 4);

    menu.mouseUp (guitest::mouseAt (menu, rowCentre (3)));          // disabled: nothing
    menu.mouseUp (guitest::mouseAt (menu, rowCentre (4)));          // link
    EXPECT_EQ (menu.getCurrentPage(), 1);
    // Following a link is navigation and not a choice, so the callback has not run.
    EXPECT_FALSE (chosen.has_value());

    menu.mouseUp (guitest::mouseAt (menu, rowCentre (0)));          // link back
    EXPECT_EQ (menu.getCurrentPage(), 0);

    menu.mouseUp (guitest::mouseAt (menu, { segmentX (4), segmentRow.y }));
    // The callback receives the segment's id, 13, and not its index, 4.
    EXPECT_EQ (chosen, 13);
    EXPECT_FALSE (menu.isVisible());
}

TEST_F (MenuFixture, APressOnTheBackdropClosesWithoutChoosing)
{
    open();
    // The press alone closes the menu, while rows wait for the release.
    menu.backdrop.mouseDown (guitest::mouseAt (menu.backdrop, { 900, 300 }));
    EXPECT_FALSE (menu.isVisible());
    EXPECT_FALSE (menu.backdrop.isVisible());
    EXPECT_FALSE (chosen.has_value());
}

// The callback runs with the menu already closed, so it may open the next menu.
TEST_F (MenuFixture, ChoosingClosesTheMenuBeforeTheCallbackRuns)
{
    // Starts as true so that the check below also fails if the callback does not run.
    bool wasOpenInCallback = true;

    menu.show (parent, { 10, 10 }, parent.getLocalBounds(), makePages(), [&] (int id)
    {
        wasOpenInCallback = menu.isOpen() || menu.isVisible();
        // Puts in new pages and a new callback while the first callback is still running, so
        // choose() must not rely on the old ones once it has made the call.
        menu.show (parent, { 20, 20 }, parent.getLocalBounds(), { { Item (id + 100, "next", true, false, {}) } },
                   [this] (int next) { chosen = next; });
    });

    menu.choose (1);
    EXPECT_FALSE (wasOpenInCallback);
    EXPECT_TRUE (menu.isOpen());
    EXPECT_TRUE (menu.isVisible());

    // Down highlights the single row of the second menu and Return chooses it. The first callback
    // does not write chosen, so 101 there shows that the second one has taken over.
    press (down);
    press (enter);
    EXPECT_EQ (chosen, 101);
}

//==================================================================================================
TEST_F (MenuFixture, SizeFollowsTheRowsAndTheLongestText)
{
    open ({ { Item (1, "x", true, false, {}) } });
    // 150 is the minimum width, used here because the text is short. The height is one row of 22
    // with a margin of 4 above and below.
    EXPECT_EQ (menu.getWidth(), 150);
    EXPECT_EQ (menu.getHeight(), 8 + 22);

    open();
    // The header takes 18, a separator 7 and the other rows 22, which with the margins makes 194.
    EXPECT_EQ (menu.getHeight(), 8 + 18 + 22 + 7 + 22 + 22 + 22 + 22 + 22 + 22 + 7);

    const auto longText = juce::String::repeatedString ("a long menu text ", 10);
    open ({ { Item (1, longText, true, false, {}) } });
    // The text would need more, but 380 is the upper limit.
    EXPECT_EQ (menu.getWidth(), 380);

    open ({ { Item (1, longText, true, false, {}) } }, { 0, 0 }, { 0, 0, 300, 348 });
    // A narrow area lowers that limit: 300 less 4 on both sides is 292.
    EXPECT_EQ (menu.getWidth(), 292);

    // Segmented rows: the widest segment times the number of segments, plus 4.
    open ({ { Item::segmented ({ Segment (1, juce::String::repeatedString ("w", 20), false, {}),
                                 Segment (2, "b", false, {}) }) } });
    // Both segments get the width of the longer text plus 30, although the second holds a single
    // letter, and the sum is still held to 380.
    const auto widest = (int) std::ceil (juce::Font (uiTextHeight).getStringWidthFloat (juce::String::repeatedString ("w", 20)));
    EXPECT_EQ (menu.getWidth(), std::min (380, 2 * (widest + 30) + 4));
}

TEST_F (MenuFixture, PlacementStaysInsideTheArea)
{
    const juce::Rectangle<int> area (0, 0, 1142, 348);
    const auto pages = [] { return InlineMenu::Pages { { Item (1, "One", true, false, {}), Item (2, "Two", true, false, {}) } }; };
    const auto height = 8 + 2 * 22;

    struct Case
    {
        const char* what;
        juce::Point<int> anchor;
        juce::Point<int> topLeft;
    };

    // The menu keeps 4 from the edges, so its x can be at most 1142 - 4 - 150 = 988. From y = 340
    // it would reach down to 392, past 344, so it opens upwards from 288. From 346 it would end at
    // 346 even when opened upwards, so it is pushed up to 292.
    const Case cases[] {
        { "below and right of the anchor", { 100, 50 }, { 100, 50 } },
        { "near the right edge: moved left", { 1100, 50 }, { 1142 - 4 - 150, 50 } },
        { "near the bottom: opens upwards", { 100, 340 }, { 100, 340 - height } },
        { "bottom-right corner: up and left", { 1140, 346 }, { 1142 - 4 - 150, 348 - 4 - height } },
        { "above the top: kept at 4", { -50, -50 }, { 4, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open (pages(), c.anchor, area);
        EXPECT_EQ (menu.getPosition(), c.topLeft);
        EXPECT_TRUE (area.reduced (4).contains (menu.getBounds()));
    }

    // Neither below nor above the anchor fits: the menu goes beside it, at the bottom of the area.
    const juce::Rectangle<int> flat (0, 0, 1142, 80);
    // The menu is 52 high: below the anchor it would end at 92, past 76, and above it would start
    // at -12. It goes 4 to the right of the anchor instead, with its top at 24.
    open (pages(), { 200, 40 }, flat);
    EXPECT_EQ (menu.getPosition(), juce::Point<int> (204, 80 - 4 - height));
    // On the right it would end at 1104 + 150 = 1254, outside the area, so it goes to the left, at
    // x = 946.
    open (pages(), { 1100, 40 }, flat);
    EXPECT_EQ (menu.getPosition(), juce::Point<int> (1100 - 150 - 4, 80 - 4 - height));
}

TEST_F (MenuFixture, ThePlacementPointIsTheAnchorInParentCoordinatesAndOutlivesTheMenu)
{
    // At half scale a point in the menu's units lies half as far out in the parent, so the anchor
    // 102, 60 becomes 51, 30. The backdrop gets the same transform, so that both measure in the
    // same units.
    menu.setTransform (juce::AffineTransform::scale (0.5f));
    menu.backdrop.setTransform (juce::AffineTransform::scale (0.5f));
    open (makePages(), { 102, 60 });
    EXPECT_EQ (menu.getLastPlacementPoint(), juce::Point<int> (51, 30));

    press (down);
    press (enter);
    EXPECT_EQ (chosen, 1);
    EXPECT_EQ (menu.getLastPlacementPoint(), juce::Point<int> (51, 30));
}

//==================================================================================================
TEST_F (MenuFixture, PaintsHighlightTicksAndChevronsInThePaletteColours)
{
    guitest::DefaultFontLook defaults;
    const auto& palette = getUiPalette();
    open();
    // Highlights row 1 before the snapshot is taken; row 8 stays without a highlight for
    // comparison.
    menu.mouseMove (guitest::mouseAt (menu, rowCentre (1)));
    const auto image = guitest::snapshot (menu);
    const auto background = palette[UiPalette::menuFill];
    // The expected colour is the highlight blended over the fill, not the palette's highlight
    // colour by itself.
    const auto highlighted = background.overlaidWith (palette[UiPalette::menuHighlight]);
    const auto w = menu.getWidth();

    // w - 6 lies to the right of the place for chevrons, so the pixel shows the row's background.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (w - 6, rowCentre (1).y), highlighted, 1));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (w - 6, rowCentre (8).y), background, 1));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (w / 2, 1), palette[UiPalette::outline], 40));      // border

    // Counts the pixels in the box that differ from the plain fill. The box is relative to the top
    // of the row, taken as the centre less 11, so it suits rows that are 22 high. On the
    // highlighted row 1 the highlight itself would count as ink.
    const auto inked = [&] (int row, juce::Rectangle<int> box)
    {
        const auto y = rowCentre (row).y - 11;
        int count = 0;

        for (int py = y + box.getY(); py < y + box.getBottom(); ++py)
            for (int px = box.getX(); px < box.getRight(); ++px)
                count += guitest::colourNear (image.getPixelAt (px, py), background, 6) ? 0 : 1;

        return count;
    };

    // The tick's place is at the left edge and the chevron's at the right. The counts of zero show
    // that a row without the mark leaves its place blank.
    const juce::Rectangle<int> tickBox (5, 5, 13, 13), chevronBox (w - 15, 5, 8, 12);
    EXPECT_GT (inked (8, tickBox), 0);          // "Last" is ticked
    EXPECT_EQ (inked (4, tickBox), 0);
    EXPECT_GT (inked (4, chevronBox), 0);       // link deeper into the menu
    EXPECT_GT (inked (5, chevronBox), 0);
    EXPECT_EQ (inked (8, chevronBox), 0);

    // Inert segments are not drawn; live ones are.
    const auto segmentWidth = (w - 4) / 5;
    EXPECT_EQ (inked (6, { 2, 1, segmentWidth, 20 }), 0);
    EXPECT_GT (inked (6, { 2 + segmentWidth, 1, segmentWidth, 20 }), 0);
    EXPECT_EQ (inked (7, { 4, 1, w - 8, 20 }), 0);

    // Enabled text is bright, disabled text grey.
    const auto brightest = [&] (int row)
    {
        // Red stands in for brightness. The columns from 22 to 79 start to the right of the tick,
        // so it is the text that is measured.
        const auto y = rowCentre (row).y;
        int best = 0;

        for (int py = y - 8; py < y + 8; ++py)
            for (int px = 22; px < 80; ++px)
                best = std::max (best, (int) image.getPixelAt (px, py).getRed());

        return best;
    };

    EXPECT_GT (brightest (8), 0xc0);
    // Disabled text has to fall between two limits: below 0x70 to be clearly dimmer than enabled
    // text, above 0x40 to remain visible.
    EXPECT_LT (brightest (3), 0x70);
    EXPECT_GT (brightest (3), 0x40);

    // A link back to a lower page has no chevron.
    menu.showPage (1);
    // The snapshot and the width are taken again, because the page change alters what is drawn and
    // may alter the size.
    const auto page1 = guitest::snapshot (menu);
    const auto w1 = menu.getWidth();
    int backChevron = 0;

    // This is the chevron's place in row 0 written out: the row starts at 4, so y runs from 4 + 5
    // = 9 up to 9 + 12 = 21.
    for (int py = 9; py < 21; ++py)
        for (int px = w1 - 15; px < w1 - 7; ++px)
            backChevron += guitest::colourNear (page1.getPixelAt (px, py), background, 6) ? 0 : 1;

    EXPECT_EQ (backChevron, 0);
}
