/*
 * Drives the browser through its public members and checks the results as numbers, text and
 * pixels. The tests replace mouse position and clock with fixture values, then call handlers such
 * as updateHint and timerCallback by hand, so nothing waits for real time or a real pointer. Most
 * tests run the browser alone on a temporary fixture bank; the last group opens it through the
 * editor's bank bar, where the outside catcher and the bar's marks come into play. Presets are
 * usually written before the browser opens, so that its listing already holds them when rows are
 * looked up.
 */
#include "BankFixture.h"
#include "EditorFixture.h"

#include "EditorDouble.h"
#include "processor/ParameterLayout.h"
#include "storage/Platform.h"

#include <gtest/gtest.h>

// The browser as a window: its layout at any width, what it paints, the status line with its
// hints, the click on the status name, the outside click, and the browser inside the editor.

namespace
{
    // Adds geometry, pixel and hover helpers to the bank fixture. Points and rectangles are in
    // browser coordinates, which is also what a snapshot of the browser uses, so one rectangle
    // serves both for hovering and for reading pixels.
    struct BrowserWindow : guitest::BankFixture
    {
        // Pixels near colour in area.
        static int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
        {
            // The right and bottom edges are exclusive, as in any juce::Rectangle. The area is not
            // clipped to the image: JUCE reads a pixel outside it as transparent.
            int count = 0;

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    count += guitest::colourNear (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;

            return count;
        }

        // A row of the preset list in browser coordinates (the list's outline is one pixel).
        juce::Rectangle<int> presetRowArea (int row) const
        {
            // Row 0 is taken to sit at the top of the list, so the result holds only while the
            // list is not scrolled. At the design size the list is at 208, 38, its inside starts
            // at 209, 39, and row 2 starts at y = 39 + 2 * 24 = 87.
            const auto list = browser->files.getBounds().reduced (1);
            const int h = browser->files.getRowHeight();
            return { list.getX(), list.getY() + row * h, list.getWidth(), h };
        }

        juce::Point<int> overPresetRow (int row) const { return presetRowArea (row).getCentre(); }

        // Moves the test's mouse and asks for the hint at once. It returns the hover text alone,
        // even when a message currently covers it on the status line; tests of what is really
        // shown use getStatusLineText.
        juce::String hoverAt (juce::Point<int> p)
        {
            // The point must be set first, because updateHint works from the current mouse
            // position.
            mouse = p;
            browser->updateHint();
            return browser->status.hoverHint();
        }
    };

    // Compared with a tolerance, since the edges of drawn shapes blend into their background.
    const juce::Colour blue (0xff1a5f94), grey (0xff888888), light (0xffe8e8e8);
}

//==================================================================================================
// Layout.

TEST_F (BrowserWindow, LaysOutAtTheDesignSizeAndScalesWithItsWidth)
{
    // Holds a reference to the component, so the same table can be checked again after the resize.
    struct Case
    {
        const char* what;
        juce::Component& component;
        juce::Rectangle<int> at720, at1440;
    };

    auto& b = *browser;
    // Panels are centred: at 720 by 338 the SavePanel starts at (720 - 480) / 2 = 120 and (338 -
    // 254) / 2 = 42. The second column is not simply twice the first, because fractions are
    // dropped late: the warning panel's top is 101.5, which gives 101 here and 203 at double size.
    // A button 111 wide becomes 223 for the same reason.
    const Case cases[] {
        { "search box", b.searchBox, { 10, 10, 474, 22 }, { 20, 20, 948, 44 } },
        { "TAGS", b.tagsButton, { 492, 10, 90, 22 }, { 984, 20, 180, 44 } },
        { "star", b.starButton, { 590, 10, 22, 22 }, { 1180, 20, 44, 44 } },
        { "count", b.searchCountLabel, { 620, 10, 90, 22 }, { 1240, 20, 180, 44 } },
        { "folders", b.cats, { 10, 38, 190, 216 }, { 20, 76, 380, 432 } },
        { "presets", b.files, { 208, 38, 502, 216 }, { 416, 76, 1004, 432 } },
        { "NEW FOLDER", b.newFolderButton, { 10, 304, 111, 24 }, { 20, 608, 223, 48 } },
        { "SAVE", b.saveButton, { 127, 304, 111, 24 }, { 255, 608, 223, 48 } },
        { "CLOSE", b.closeButton, { 595, 304, 111, 24 }, { 1195, 608, 223, 48 } },
        { "SavePanel", b.savePanel, { 120, 42, 480, 254 }, { 240, 84, 960, 508 } },
        { "WarningInlinePanel", b.warningPanel, { 72, 101, 576, 135 }, { 144, 203, 1152, 270 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.at720) << c.what;

    EXPECT_EQ (b.getStatusBand(), juce::Rectangle<int> (10, 260, 700, 38));
    EXPECT_EQ (b.files.getRowHeight(), 24);
    EXPECT_EQ (b.searchBox.getTopIndent(), 4);

    // Twice 720 by 338, so the scale is exactly 2.
    b.setSize (1440, 676);

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.at1440) << c.what;

    EXPECT_EQ (b.files.getRowHeight(), 48);
}

TEST_F (BrowserWindow, AtNoWidthEverySizeIsZeroButTheRowsKeepOnePixel)
{
    // The height stays at 338, which shows that the sizes follow the width alone.
    browser->setSize (0, 338);

    for (auto* c : std::initializer_list<juce::Component*> { &browser->searchBox, &browser->starButton, &browser->cats,
                                                             &browser->files, &browser->closeButton })
        EXPECT_EQ (c->getWidth(), 0) << c->getName();

    EXPECT_EQ (browser->files.getRowHeight(), 1);
    EXPECT_EQ (browser->getStatusBand().getWidth(), 0);
    // The picture is thrown away. The call is there to run every paint routine with empty bounds,
    // where a division by the width or an empty path would show itself.
    guitest::render (1, 338, [&] (juce::Graphics& g) { browser->paintEntireComponent (g, true); });
}

//==================================================================================================
// Painting.

TEST_F (BrowserWindow, PaintsStarsGlyphsAndTheFolderColumnWhereTheyBelong)
{
    juce::String error;
    const auto starred = addPreset ("Keys/Starred"), plain = addPreset ("Keys/Plain");
    // Starred before the browser opens, so the first listing already knows the favourite.
    ASSERT_TRUE (toggleFavourite (starred, error));
    browser->setOpen (true);
    browser->showFolderOfPath (starred.getFullPathName());
    const int starredRow = browser->listing.listedPaths().indexOf (starred.getFullPathName());
    const int plainRow = browser->listing.listedPaths().indexOf (plain.getFullPathName());

    // The star box is given relative to its row, for a row height of 24, so the row's position is
    // added to reach browser coordinates.
    const auto starBoxOf = [&] (int row) { return browser->getStarBoxBounds (24) + presetRowArea (row).getPosition(); };
    const auto columnOf = [&] (int row) { return presetRowArea (row).removeFromRight (120); };

    auto image = guitest::snapshot (*browser);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (starBoxOf (starredRow).getCentreX(), starBoxOf (starredRow).getCentreY()), blue, 8));
    // The plain row has a grey star outline: some grey must be there, and no blue at all.
    EXPECT_GT (countNear (image, starBoxOf (plainRow), grey), 10);
    EXPECT_EQ (countNear (image, starBoxOf (plainRow), blue), 0);
    // In a folder view the right-hand column must stay empty. Pixels of the row's own fill count
    // as ink too, so they are subtracted; anything left over would be a folder name.
    EXPECT_EQ (guitest::countInkedPixels (image, columnOf (starredRow)) - countNear (image, columnOf (starredRow), juce::Colour (0xff323232), 3), 0);

    // The folder list's Favorites row leads with a drawn star, and the search row with its sign.
    const auto cats = browser->cats.getBounds().reduced (1);
    // The glyph is 12 pixels square, centred in a 24 pixel row: 6 above, 12, 6 below. Moving it
    // down by 24 gives the same spot in the next row.
    const juce::Rectangle<int> favouritesGlyph (cats.getX() + 10, cats.getY() + 6, 12, 12);
    EXPECT_GT (countNear (image, favouritesGlyph, blue), 10);
    EXPECT_GT (countNear (image, favouritesGlyph.translated (0, 24), grey), 5);

    // In the favourites view each row names its folder on the right.
    browser->showFavourites();
    // A snapshot is a still picture, so each change of view or state needs a new one.
    image = guitest::snapshot (*browser);
    EXPECT_GT (countNear (image, columnOf (0), grey), 10);

    // The star button: blue while lit, light while off.
    const auto starCentre = browser->starButton.getBounds().getCentre();
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (starCentre.x, starCentre.y), light, 8));
    // Changes the look alone: without a notification the button's click handler does not run and
    // the listing stays as it is.
    browser->starButton.setToggleState (true, juce::dontSendNotification);
    image = guitest::snapshot (*browser);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (starCentre.x, starCentre.y), blue, 8));
}

TEST (BrowserLooks, TheColourSchemeDerivesTheScrollBarFromThePalette)
{
    CTBankBrowser::BrowserLAF look;
    EXPECT_EQ (look.findColour (juce::ScrollBar::thumbColourId), juce::Colour (0xff6b6b6b));
    EXPECT_EQ (look.findColour (juce::ScrollBar::trackColourId), juce::Colour (0xff282828));
    // The palette's blue at alpha 0x66, which is 102 of 255 or 40 percent, so selected text stays
    // readable through it.
    EXPECT_EQ (look.findColour (juce::TextEditor::highlightColourId), juce::Colour (0x661a5f94));

    juce::TextButton button;
    // A button 30 high gets an 18 point high font, 0.6 of its height.
    EXPECT_EQ (look.getTextButtonFont (button, 30).getHeight(), 18.0f);
}

TEST (BrowserLooks, PanelButtonsFillOnlyWhereTheirKindAndStateSay)
{
    juce::TextButton button;
    button.setSize (90, 24);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3a8fd8));

    struct Case
    {
        bool primary, over, down;
        juce::Colour centre;        // transparent: no body
    };

    // A primary button is always filled: lighter under the mouse, and at 0.8 of each channel when
    // pressed (0xd8 is 216, and 216 * 0.8 gives 172, 0xac). The other kind has no body at rest, a
    // quarter-strength fill of alpha 0x40 under the mouse, and the full colour when pressed.
    const Case cases[] {
        { true, false, false, juce::Colour (0xff3a8fd8) },
        { true, true, false, juce::Colour (0xff4f9adc) },
        { true, false, true, juce::Colour (0xff2e72ac) },
        { false, false, false, juce::Colour (0x00000000) },
        { false, true, false, juce::Colour (0x403a8fd8) },
        { false, false, true, juce::Colour (0xff3a8fd8) },
    };

    for (const auto& c : cases)
    {
        CTBankBrowser::EdgeButtonLAF look (c.primary);
        const auto image = guitest::render (90, 24, [&] (juce::Graphics& g)
                                            { look.drawButtonBackground (g, button, {}, c.over, c.down); });
        // The middle of a 90 by 24 button shows its body; the pixel at y = 0 below shows the
        // outline, which must be there even when the body is transparent.
        EXPECT_TRUE (guitest::colourNear (image.getPixelAt (45, 12), c.centre, 3))
            << c.primary << c.over << c.down << " " << image.getPixelAt (45, 12).toDisplayString (true);
        EXPECT_GT (image.getPixelAt (45, 0).getAlpha(), 0) << "the outline";
    }
}

//==================================================================================================
// The status line.

TEST_F (BrowserWindow, TheStatusLineShowsAMessageThenTheHoverThenTheSelectionThenTheSummary)
{
    const auto described = addPreset ("Described", "What it does.");
    browser->setOpen (true);
    // All the layers are filled before the first check: selection, message and hover. The test
    // then takes them away from the top down, so each step uncovers the next.
    browser->selectPresetPath (described.getFullPathName());
    browser->updateSelectionHint (browser->getSelectedPresetRow());
    browser->showStatus ("A message.");
    mouse = overPresetRow (browser->getSelectedPresetRow());
    browser->updateHint();

    EXPECT_EQ (browser->getStatusLineText(), "A message.");

    // One millisecond past the hold, because a message still stands when exactly statusHoldMs have
    // gone by. Moving the clock is not enough: the timer callback is what removes the message.
    clock += CTBankBrowser::statusHoldMs + 1;
    browser->timerCallback();
    // The bytes c2 b7 are a middle dot in UTF-8. They go through fromUTF8 because a plain char
    // literal is expected to be ASCII.
    EXPECT_EQ (browser->getStatusLineText(), juce::String::fromUTF8 ("Described  \xc2\xb7  What it does."));

    // A point outside the browser, so there is nothing to hover over and the selected preset's
    // description comes through.
    hoverAt ({ -5, -5 });
    EXPECT_EQ (browser->getStatusLineText(), "What it does.");

    // Row -1 stands for no selection and clears the selection's text, leaving the summary of the
    // view.
    browser->updateSelectionHint (-1);
    EXPECT_EQ (browser->getStatusLineText(), "hover a preset to read what it does. Click loads; double-click loads and closes.");
}

TEST_F (BrowserWindow, AMessageWhileTheSavePanelIsOpenShowsOnItTooUntilItEnds)
{
    browser->setOpen (true);
    // The panel has to be visible before the message is shown for this test to see it copied
    // there.
    browser->savePanel.setVisible (true);

    browser->showStatus ("Saved \"Warm\".");
    EXPECT_EQ (browser->status.statusText(), "Saved \"Warm\".");
    EXPECT_EQ (browser->savePanel.statusText, "Saved \"Warm\".");

    // Exactly at the hold the message is still up in both places; one millisecond later both are
    // cleared together.
    clock += CTBankBrowser::statusHoldMs;
    browser->timerCallback();
    EXPECT_EQ (browser->savePanel.statusText, "Saved \"Warm\".");

    clock += 1;
    browser->timerCallback();
    EXPECT_TRUE (browser->savePanel.statusText.isEmpty());
    EXPECT_TRUE (browser->status.statusText().isEmpty());
}

TEST_F (BrowserWindow, TheSearchSummarySaysHowFarTheBankWasRead)
{
    browser->setOpen (true);
    // Lets the reading pass finish and then discards what it posted, so the browser is left
    // without an index. The last check of this test depends on that.
    awaitPass();
    dropPosted();

    // The entries stay blank: the summary needs their number and the unread count, while the
    // matches are given separately.
    const auto indexOf = [] (int entries, int unread)
    {
        auto index = std::make_shared<BankIndex>();
        index->entries.resize ((size_t) entries);
        index->unreadCount = unread;
        return index;
    };

    struct Case
    {
        // Keeps the index alive for the whole loop, since the view gets a plain pointer that owns
        // nothing.
        std::shared_ptr<BankIndex> index;
        int matches;
        bool starLit;
        const char* summary;
    };

    // With no match, unread presets turn "nothing matches" into "no match yet"; with matches, they
    // add a closing sentence. The limit is tested on both sides: 500 matches still fit and get the
    // ordinary text, 501 are reported as the first 500.
    const Case cases[] {
        { nullptr, 0, false, "still reading the bank - \"pad\" will be answered as soon as the first pass finishes." },
        { indexOf (4500, 2500), 0, false, "no match yet for \"pad\" - still reading 2500 of 4500 presets." },
        { indexOf (10, 0), 0, false,
          "nothing matches \"pad\". Descriptions and tags are searched too; type #tag to search tags only." },
        { indexOf (10, 0), 0, true,
          "nothing matches \"pad\". Descriptions and tags are searched too; type #tag to search tags only. "
          "The star is lit, so only favorites were considered." },
        { indexOf (10, 0), 1, false, "1 match for \"pad\" - the folder each one lives in is on the right." },
        { indexOf (10, 3), 2, false, "2 matches for \"pad\" - the folder each one lives in is on the right. Still reading 3 presets." },
        { indexOf (900, 0), 500, false, "500 matches for \"pad\" - the folder each one lives in is on the right." },
        { indexOf (900, 0), 501, false, "showing the first 500 of 501 matches - type another word." },
    };

    for (const auto& c : cases)
    {
        BrowserStatus::ViewSummary view;
        view.searching = true;
        view.query = "pad";
        view.index = c.index.get();
        view.matches = c.matches;
        view.favouritesOnly = c.starLit;
        view.listLimit = CTBankBrowser::searchListLimit;
        EXPECT_EQ (BrowserStatus::describeView (view), c.summary);
    }

    // The browser hands over its view: the search box's text trimmed, no index before a pass came.
    browser->searchBox.setText ("  pad ", false);
    // The text was set without a change message, so the handler is called by hand to start the
    // search.
    browser->searchBox.onTextChange();
    ASSERT_EQ (browser->listing.viewMode(), CTBankBrowser::searchView);
    EXPECT_EQ (browser->getStatusText(), cases[0].summary);
}

TEST_F (BrowserWindow, APresetUnderTheMouseNamesItselfWithItsTagsAndDescription)
{
    addPreset ("Warm Pad", "Slow swell.", { "pad", "warm" });
    addPreset ("Bare");
    const auto broken = getBankRoot().getChildFile ("Broken.N75Preset");
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    browser->setOpen (true);

    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    const std::pair<const char*, juce::String> cases[] {
        { "Warm Pad", "Warm Pad" + dot + "pad, warm" + dot + "Slow swell." },
        { "Bare", "Bare  (no description)" },
        { "Broken", "Broken  (unreadable preset)" },
    };

    for (const auto& [name, hint] : cases)
    {
        // Found by name, so the test does not depend on the sort order or on presets the bank
        // already holds.
        const int row = namesOf (browser->listing.listedPaths()).indexOf (name);
        ASSERT_GE (row, 0) << name;
        EXPECT_EQ (hoverAt (overPresetRow (row)), hint) << name;
    }

    // Read once per version of the file: a new time reads it again.
    const int brokenRow = namesOf (browser->listing.listedPaths()).indexOf ("Broken");
    // The file is rewritten with readable contents but given its old time back, so the hint must
    // still be the remembered one. Only the time moved on by 3 ms makes the browser read the new
    // contents.
    const auto time = platform::modificationTimeMs (broken);
    addPreset ("Broken", "Mended.");
    setFileTimeMs (broken, time);
    EXPECT_EQ (hoverAt (overPresetRow (brokenRow)), "Broken  (unreadable preset)");
    setFileTimeMs (broken, time + 3);
    EXPECT_EQ (hoverAt (overPresetRow (brokenRow)), "Broken" + dot + "Mended.");
}

TEST_F (BrowserWindow, ControlsExplainThemselvesWhileTheEditorSaysHelpLinesAreOn)
{
    addPreset ("Listed");
    browser->setOpen (true);
    // Bounds are relative to the parent, so for the browser's direct children the centre is
    // already in browser coordinates.
    const auto over = [] (juce::Component& c) { return c.getBounds().getCentre(); };

    // Without an editor there is no switch to ask: help lines count as on.
    EXPECT_EQ (hoverAt (over (browser->saveAsButton)), "Names a new preset.");

    guitest::EditorDouble editor;
    // The browser finds its editor through its parent. Adding it this way hands over no ownership
    // and leaves its visibility alone.
    editor.addChildComponent (*browser);

    EXPECT_EQ (hoverAt (over (browser->saveAsButton)), "Names a new preset.");
    EXPECT_EQ (hoverAt (over (browser->deleteButton)), "Moves the selected preset to the Trash.");
    // The same button acts on the folder or on the preset, depending on which list was used last,
    // and its hint has to follow.
    browser->folderListActive = true;
    EXPECT_EQ (hoverAt (over (browser->deleteButton)), "Moves the selected folder and everything in it to the Trash.");
    EXPECT_TRUE (hoverAt (over (browser->cats)).startsWith ("Click a folder to show its presets."));
    // Row 8 lies below the last preset but still inside the list: its centre is 8 * 24 + 12 = 204
    // pixels down, in a list 214 high inside its outline. The list's own hint is given there
    // instead of a preset's.
    EXPECT_TRUE (hoverAt (presetRowArea (8).getCentre()).startsWith ("Click to load; double-click"));
    EXPECT_EQ (hoverAt ({ 360, 280 }), "");                  // the status band

    // With help lines off only a preset under the mouse still names itself.
    editor.helpLinesOn = false;
    EXPECT_EQ (hoverAt (over (browser->saveAsButton)), "");
    EXPECT_TRUE (hoverAt (overPresetRow (0)).startsWith ("Default"));

    // The double is a local and is destroyed before the fixture's browser, so the browser is
    // detached first.
    editor.removeChildComponent (browser.get());
}

TEST_F (BrowserWindow, TheStatusNameTakesTheHandOnlyWhileItShowsTheSelectedPreset)
{
    const auto listed = addPreset ("Listed", "Its description.");
    browser->setOpen (true);
    // A point well inside the status band, which covers x 10 to 709 and y 260 to 297.
    const juce::Point<int> onName (360, 280);

    struct Case
    {
        const char* what;
        std::function<void()> arrange, undo;
        bool overName;
    };

    // Each case after the first breaks one condition for the hand and then restores it, so a
    // failure points to that condition alone.
    const Case cases[] {
        { "a selected preset", [] {}, [] {}, true },
        { "a live message", [&] { browser->showStatus ("Saved."); }, [&] { browser->status.clearMessage(); }, false },
        { "a hover hint", [&] { browser->status.setHoverHint ("Names a new preset."); }, [&] { browser->status.setHoverHint ({}); }, false },
        { "an open inline panel", [&] { browser->warningPanel.setVisible (true); }, [&] { browser->warningPanel.setVisible (false); }, false },
        { "no selection", [&] { browser->files.deselectAllRows(); },
          [&] { browser->selectPresetPath (listed.getFullPathName()); }, false },
    };

    // The first case arranges nothing, so the selection must be in place before the loop.
    browser->selectPresetPath (listed.getFullPathName());

    for (const auto& c : cases)
    {
        c.arrange();
        EXPECT_EQ (browser->isOverStatusName (onName), c.overName) << c.what;
        // The cursor changes in the mouse handler, not when the state changes, so a move is needed
        // in every case.
        browser->mouseMove (guitest::mouseAt (*browser, onName));
        EXPECT_EQ (browser->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.overName) << c.what;
        c.undo();
    }

    // Just outside the band: y = 250 is above its top at 260, and x = 710 is the first pixel past
    // its right edge, 10 + 700.
    EXPECT_FALSE (browser->isOverStatusName ({ 360, 250 }));
    EXPECT_FALSE (browser->isOverStatusName ({ 710, 280 }));

    // A click on the name renames the selected preset, even after the folder list was clicked.
    browser->folderListActive = true;
    browser->mouseUp (guitest::mouseAt (*browser, onName));
    EXPECT_FALSE (browser->folderListActive);
    EXPECT_TRUE (browser->savePanel.isVisible());
    EXPECT_TRUE (browser->savePanel.renaming);
    EXPECT_EQ (browser->savePanel.nameEditor.getText(), "Listed");
}

//==================================================================================================
// Inside the editor: the outside click, loading, the changed and missing marks.

namespace
{
    // Opens the browser as a user does, through the name on the bar. The editor owns both, so the
    // returned reference is valid only while the editor is open.
    struct BrowserInEditor : guitest::EditorOverEmptyBank
    {
        CTBankBrowser& openBrowser()
        {
            auto& e = open();
            // The clock is replaced before the browser opens, so no time stamp comes from the real
            // one.
            e.bankBrowser->millisecondCounter = [this] { return clock; };
            e.bankBar->onNameClicked();
            return *e.bankBrowser;
        }
    };
}

TEST_F (BrowserInEditor, AClickElsewhereInTheWindowClosesTheBrowserAndSwallowsTheRestOfADoubleClick)
{
    auto& browser = openBrowser();
    auto& e = *editor;
    auto& catcher = browser.outsideCatcher;
    // Given in the bar's own coordinates and converted, so it stays on the bar wherever the editor
    // places it.
    const auto barPoint = e.getLocalPoint (e.bankBar.get(), juce::Point<int> (140, 10));

    ASSERT_EQ (catcher.getParentComponent(), editor.get());
    EXPECT_TRUE (catcher.isVisible());
    EXPECT_EQ (catcher.getBounds(), e.getLocalBounds());
    // Directly behind the browser and in front of its other siblings: clicks on the browser still
    // reach it, and the catcher gets the rest.
    EXPECT_EQ (e.getIndexOfChildComponent (&catcher), e.getIndexOfChildComponent (&browser) - 1);

    // The bar lies under the catcher: a click on it closes the browser and neither steps nor reopens.
    EXPECT_EQ (e.getComponentAt (barPoint), &catcher);

    // The window's own menu takes its clicks; an inline panel keeps the browser open.
    e.inlineMenu.setVisible (true);
    // A failed hit test makes JUCE look further for the component under the mouse, so the click
    // reaches the menu.
    EXPECT_FALSE (catcher.hitTest (5, 5));
    e.inlineMenu.setVisible (false);

    browser.warningPanel.setVisible (true);
    catcher.mouseDown (guitest::mouseAt (catcher, { 5, 5 }));
    EXPECT_TRUE (browser.isVisible());
    browser.warningPanel.setVisible (false);

    catcher.mouseDown (guitest::mouseAt (catcher, { 5, 5 }));
    EXPECT_FALSE (browser.isVisible());
    EXPECT_FALSE (browser.isTimerRunning());
    // The catcher outlives the browser for a moment. Without it, the second click of a
    // double-click would land on the bar and could open the browser again.
    EXPECT_TRUE (catcher.isVisible());
    EXPECT_EQ (e.getComponentAt (barPoint), &catcher);

    // The catcher still takes clicks at 400 ms and lets them through at 401. From then on the hit
    // test alone opens the way, even before the timer callback hides the component.
    clock += 400;
    EXPECT_TRUE (catcher.hitTest (5, 5));
    clock += 1;
    EXPECT_FALSE (catcher.hitTest (5, 5));
    catcher.timerCallback();
    EXPECT_FALSE (catcher.isVisible());
    EXPECT_NE (e.getComponentAt (barPoint), &catcher);
}

TEST_F (BrowserInEditor, HelpLinesFollowTheSettingsSwitchThroughTheEditor)
{
    auto& browser = openBrowser();
    const auto overSaveAs = browser.saveAsButton.getBounds().getCentre();
    // The point is captured by value, because the function is kept in the browser and called
    // later.
    browser.mousePosition = [overSaveAs] { return overSaveAs; };

    // Off and on again, so a setting read once and remembered would fail the test.
    for (const bool on : { true, false, true })
    {
        guitest::HelpLinesSwitch helpLines (on);
        EXPECT_EQ (editor->areHelpLinesOn(), on);
        browser.updateHint();
        EXPECT_EQ (browser.status.hoverHint(), on ? "Names a new preset." : "") << on;
    }
}

TEST_F (BrowserInEditor, AClickLoadsAPresetThatTheBarNamesMarksChangedAndMissing)
{
    const auto file = getBankRoot().getChildFile ("Loud.N75Preset");
    // Starts from the processor's current values, so the file differs from them in one parameter.
    // 0.375 and 0.5 are exact in binary and survive being stored without rounding.
    auto data = processor.capturePresetData ("Loud", {});
    data.values[ParamIds::recircA] = 0.375f;
    ASSERT_TRUE (writePresetFile (file, data, &processor));

    auto& browser = openBrowser();
    const int row = browser.listing.listedPaths().indexOf (file.getFullPathName());
    ASSERT_GE (row, 0);
    // Loads with the second argument true, after which the browser is closed, as checked below.
    ASSERT_TRUE (browser.loadPresetAtRow (row, true));

    EXPECT_FLOAT_EQ (rawValue (ParamIds::recircA), 0.375f);
    EXPECT_EQ (editor->bankBar->presetName, "Loud");
    EXPECT_FALSE (editor->bankBar->changedMark);
    EXPECT_FALSE (browser.isVisible());

    setParameter (ParamIds::recircA, 0.5f);
    // The bar does not notice the new value by itself; the tick gives it the chance to compare
    // with the loaded preset.
    tick();
    EXPECT_TRUE (editor->bankBar->changedMark);

    ASSERT_TRUE (file.deleteFile());
    // The missing file is noticed in the bar's own timer callback, so the mark appears after that
    // call and not at the moment of deletion.
    editor->bankBar->timerCallback();
    EXPECT_TRUE (editor->bankBar->fileMissing);
}
