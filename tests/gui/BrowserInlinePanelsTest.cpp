/*
 * Drives the browser's save and warning panels the way a user does, with clicks, key presses and a
 * mouse position, and checks what the components then show. The fixture opens the browser before
 * each test, and the tests reach into its panels, lists and buttons directly, often replacing a
 * button's action with a counter so that nothing is really saved or deleted. Time and mouse are
 * plain variables of the fixture, so a test moves them and calls the timer's tick itself. Expected
 * positions are for a browser of 720 by 338 unless a test resizes it.
 */
#include "BankFixture.h"

#include "storage/PresetNames.h"

#include <gtest/gtest.h>

// The browser's inline panels and keys: the SavePanel and the WarningInlinePanel with their
// layout, counters, lock, scrim and Tab order, the field hints on the panel's status line, and
// the keyboard rules with and without an open panel, driven through the components' own key
// handling as the window delivers keys (the focused component first, then its parents).

namespace
{
    using Key = juce::KeyPress;

    // The 0 leaves the text character open, and JUCE's key comparison lets that match whatever
    // character the other key carries.
    const Key escape { Key::escapeKey }, enter { Key::returnKey }, tab { Key::tabKey },
              backTab { Key::tabKey, juce::ModifierKeys::shiftModifier, 0 };

    // Counters are dim up to their limit and accent above it. The panel's fill is the background
    // against which the lock's pixels are counted.
    const juce::Colour dim (0xff888888), accent (0xff1a5f94), panelFill (0xff2a2a2a);

    struct InlinePanels : guitest::BankFixture
    {
        // A closed browser takes no keys, so each test begins with an open one.
        InlinePanels() { browser->setOpen (true); }

        CTBankBrowser::SavePanel& panel() { return browser->savePanel; }
        CTBankBrowser::WarningInlinePanel& warning() { return browser->warningPanel; }

        // SAVE AS in the folder shown: the panel opens with an editable, empty NAME.
        CTBankBrowser::SavePanel& openSaveAs()
        {
            // Goes through the real button, so the browser's own handler prepares the panel.
            guitest::click (browser->saveAsButton);
            EXPECT_TRUE (panel().isVisible());
            return panel();
        }

        // Fills the panel by hand, without the browser action that would normally ask. Left out,
        // onCancel stays empty, and cancelling then hides the panel.
        void openWarning (std::function<void()> onConfirm, std::function<void()> onCancel = {})
        {
            warning().message = "Delete \"Pad\"?";
            warning().confirmHook = std::move (onConfirm);
            warning().cancelHook = std::move (onCancel);
            warning().setVisible (true);
            // Comes after setVisible because JUCE gives the focus only to a component that is
            // showing. It also lifts the warning over a save panel that is already open.
            warning().toFront (true);
        }

        // The panel's own line after the timer's tick, with the mouse over a point of the panel.
        juce::String panelHintAt (juce::Point<int> inPanel)
        {
            // The mouse is kept in the browser's coordinates. The middle of the NAME field is
            // (227, 35) in the panel, and with the panel at (120, 42) that becomes (347, 77).
            mouse = inPanel + panel().getPosition();
            browser->timerCallback();
            return panel().statusText;
        }
    };
}

//==================================================================================================
// Layout and drawing.

TEST_F (InlinePanels, TheSavePanelLaysOutItsFormAtItsDesignSize)
{
    auto& p = openSaveAs();
    // Centred in the browser: (720 - 480) / 2 is 120 and (338 - 254) / 2 is 42.
    ASSERT_EQ (p.getBounds(), juce::Rectangle<int> (120, 42, 480, 254));

    // Holds the component by reference, so one table serves both layouts and reads the bounds as
    // they are at each check.
    struct Case
    {
        const char* what;
        juce::Component& component;
        juce::Rectangle<int> oneLine, twoLines;
    };

    // With two lines of explanation the DESCRIPTION field gives up 12 of its 64 pixels of height
    // and the tag rows move up by those 12. The name and the buttons stay where they are.
    const Case cases[] {
        { "NAME label", p.nameLabel, { 12, 10, 456, 14 }, { 12, 10, 456, 14 } },
        { "NAME field", p.nameEditor, { 12, 24, 430, 22 }, { 12, 24, 430, 22 } },
        { "DESCRIPTION label", p.descriptionLabel, { 12, 52, 400, 14 }, { 12, 52, 400, 14 } },
        { "description counter", p.descriptionCounter, { 412, 52, 56, 14 }, { 412, 52, 56, 14 } },
        { "DESCRIPTION field", p.descriptionEditor, { 12, 66, 456, 64 }, { 12, 66, 456, 52 } },
        { "TAGS label", p.tagsLabel, { 12, 136, 400, 14 }, { 12, 124, 400, 14 } },
        { "tag counter", p.tagCounter, { 412, 136, 56, 14 }, { 412, 124, 56, 14 } },
        { "TAGS field", p.tagsEditor, { 12, 150, 456, 22 }, { 12, 138, 456, 22 } },
        { "action", p.actionButton, { 280, 220, 90, 24 }, { 280, 220, 90, 24 } },
        { "CANCEL", p.cancelButton, { 378, 220, 90, 24 }, { 378, 220, 90, 24 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.oneLine) << c.what;

    // The lock fills the gap the NAME field leaves: 12 + 430 is 442, and 442 + 26 is 468, the
    // right edge of the other fields.
    EXPECT_EQ (p.lockBox, juce::Rectangle<int> (442, 24, 26, 22));
    EXPECT_EQ (p.getStatusArea(), juce::Rectangle<int> (12, 176, 456, 24));
    EXPECT_EQ (p.getExplanationArea(), juce::Rectangle<int> (12, 202, 456, 16));

    // An explanation too wide for one line takes two and pushes the form up.
    p.explanation = "The new folder goes inside \"Bass \xc2\xb7 Deep\". Right-click a folder to create one inside "
                    "that folder instead.";
    // Setting the text alone moves nothing, so the layout is asked for here.
    p.resized();

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.twoLines) << c.what;

    // The explanation keeps its bottom edge at 218 and grows upwards by 15 pixels. The status area
    // makes room by moving up 12 and losing 3 of its height.
    EXPECT_EQ (p.getExplanationArea(), juce::Rectangle<int> (12, 187, 456, 31));
    EXPECT_EQ (p.getStatusArea(), juce::Rectangle<int> (12, 164, 456, 21));

    // Twice the width, twice every size.
    browser->setBounds (0, 0, 1440, 676);
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (240, 84, 960, 508));
    EXPECT_EQ (p.actionButton.getBounds(), juce::Rectangle<int> (560, 440, 180, 48));
}

TEST_F (InlinePanels, TheWarningPanelPutsItsButtonsAtTheBottomRight)
{
    openWarning ([] {});
    // Centred as well: (338 - 135) / 2 is 101.5, cut to 101. CANCEL ends at 560, 16 short of the
    // right edge, and both buttons end 12 above the bottom.
    EXPECT_EQ (warning().getBounds(), juce::Rectangle<int> (72, 101, 576, 135));
    EXPECT_EQ (warning().actionButton.getBounds(), juce::Rectangle<int> (372, 99, 90, 24));
    EXPECT_EQ (warning().cancelButton.getBounds(), juce::Rectangle<int> (470, 99, 90, 24));
}

TEST_F (InlinePanels, AFixedNameShowsTheLockBesideIt)
{
    auto& p = openSaveAs();

    // Counts the pixels of the lock's box that differ from the panel's fill by more than the
    // tolerance of 8. The panel is drawn anew on each call, so the count follows the state at that
    // moment.
    const auto inkInLockBox = [&p]
    {
        const auto image = guitest::snapshot (p);
        int inked = 0;

        for (int y = p.lockBox.getY(); y < p.lockBox.getBottom(); ++y)
            for (int x = p.lockBox.getX(); x < p.lockBox.getRight(); ++x)
                inked += guitest::colourNear (image.getPixelAt (x, y), panelFill, 8) ? 0 : 1;

        return inked;
    };

    EXPECT_EQ (inkInLockBox(), 0);

    p.setNameEditable (false);
    EXPECT_TRUE (p.isNameLocked());
    // The box has 26 x 22 = 572 pixels. The bound asks for a visible drawing without fixing its
    // shape.
    EXPECT_GT (inkInLockBox(), 40);
    EXPECT_EQ (p.nameEditor.findColour (juce::TextEditor::textColourId), juce::Colour (0x8cffffff));

    p.setNameEditable (true);
    EXPECT_EQ (inkInLockBox(), 0);

    // Inside a disabled parent the name cannot be edited either.
    p.setEnabled (false);
    EXPECT_TRUE (p.isNameLocked());
}

//==================================================================================================
// Counters.

TEST_F (InlinePanels, TheCountersShowWhatIsLeftAndTurnBlueOverTheLimit)
{
    auto& p = openSaveAs();

    // The count is taken after trimming: 199 letters with two blanks on either side leave 1, not
    // -3. Exactly 200 is still within the limit, so the colour turns at 201.
    const struct
    {
        juce::String description;
        const char* left;
        juce::Colour colour;
    } descriptions[] {
        { {}, "200", dim },
        { juce::String::repeatedString ("a", 200), "0", dim },
        { juce::String::repeatedString ("a", 201), "-1", accent },
        { "  " + juce::String::repeatedString ("a", 199) + "  ", "1", dim },
        { juce::String::fromUTF8 ("\xc3\xa9\xc3\xa9"), "198", dim },        // characters, not bytes
    };

    for (const auto& d : descriptions)
    {
        p.descriptionEditor.setText (d.description, false);
        // The false above keeps JUCE from announcing the change, so the handler that updates the
        // counter is called by hand.
        p.descriptionEditor.onTextChange();
        EXPECT_EQ (p.descriptionCounter.getText(), d.left) << d.description;
        EXPECT_EQ (p.descriptionCounter.findColour (juce::Label::textColourId), d.colour) << d.description;
    }

    // Blank pieces between commas are no tags, so "a, ,b,, c" counts 3. Twelve is still allowed
    // and thirteen turns the colour.
    const struct
    {
        juce::String tags;
        const char* shown;
        juce::Colour colour;
    } tags[] {
        { {}, "0 / 12", dim },
        { "a, ,b,, c", "3 / 12", dim },
        { "a,b,c,d,e,f,g,h,i,j,k,l", "12 / 12", dim },
        { "a,b,c,d,e,f,g,h,i,j,k,l,m", "13 / 12", accent },
    };

    for (const auto& t : tags)
    {
        p.tagsEditor.setText (t.tags, false);
        p.tagsEditor.onTextChange();
        EXPECT_EQ (p.tagCounter.getText(), t.shown) << t.tags;
        EXPECT_EQ (p.tagCounter.findColour (juce::Label::textColourId), t.colour) << t.tags;
    }
}

//==================================================================================================
// The scrim.

TEST_F (InlinePanels, AnOpenPanelLiesOverADimmedPictureThatTakesEveryClickBesideIt)
{
    EXPECT_FALSE (browser->scrim.isVisible());
    auto& p = openSaveAs();
    auto& scrim = browser->scrim;

    ASSERT_TRUE (scrim.isVisible());
    EXPECT_EQ (scrim.getBounds(), browser->getLocalBounds());
    // JUCE keeps children from back to front, so an index one lower means directly behind the
    // panel. Anything between the two would stay undimmed.
    EXPECT_EQ (browser->getIndexOfChildComponent (&scrim), browser->getIndexOfChildComponent (&p) - 1);
    // The picture is a quarter of the browser's size: 720 / 4 is 180, and 338 / 4 is 84.5, cut to
    // 84.
    EXPECT_EQ (scrim.snapshot.getBounds(), juce::Rectangle<int> (0, 0, 180, 84));
    EXPECT_EQ (scrim.panelBounds, p.getBounds());

    // A click beside the panel lands on the scrim, which does nothing with it; none reaches a list.
    EXPECT_EQ (browser->getComponentAt (30, 100), &scrim);
    // The centre falls on one of the panel's fields, so the test asks for a component inside the
    // panel and not for the panel itself.
    EXPECT_TRUE (p.isParentOf (browser->getComponentAt (p.getBounds().getCentre())));

    // Dimmed: the browser's grey background comes out darker.
    const auto dimmed = guitest::render (720, 338, [&scrim] (juce::Graphics& g) { scrim.paint (g); });
    // The point lies left of the panel, which starts at 120, and below it, as it ends at 296. Only
    // the dimmed picture is there.
    EXPECT_LT (dimmed.getPixelAt (15, 330).getBrightness(), juce::Colour (0xff252525).getBrightness());

    // The warning panel in front takes the scrim with it; the scrim goes with the last panel.
    openWarning ([] {});
    EXPECT_EQ (browser->getOpenInlinePanel(), &warning());
    // The save panel is still open but now lies behind the scrim, so clicks reach the warning
    // alone.
    EXPECT_EQ (browser->getIndexOfChildComponent (&scrim), browser->getIndexOfChildComponent (&warning()) - 1);

    // Closing the front panel must hand the scrim back to the one behind, with that panel's
    // bounds. Only when the last panel closes is the picture let go.
    warning().setVisible (false);
    EXPECT_TRUE (scrim.isVisible());
    EXPECT_EQ (scrim.panelBounds, p.getBounds());

    browser->closeSavePanel();
    EXPECT_FALSE (scrim.isVisible());
    EXPECT_FALSE (scrim.snapshot.isValid());
}

TEST_F (InlinePanels, ABrowserOfNoSizeStillGetsAPicture)
{
    browser->setBounds (0, 0, 0, 0);
    openSaveAs();
    // A quarter of nothing would be an image without pixels, so one pixel is the least the picture
    // may have.
    EXPECT_EQ (browser->scrim.snapshot.getBounds(), juce::Rectangle<int> (0, 0, 1, 1));
}

//==================================================================================================
// Tab.

TEST_F (InlinePanels, TabWalksTheFieldsThenTheButtonsAndSkipsAFixedName)
{
    auto& p = openSaveAs();
    std::vector<juce::Component*> walk;
    juce::Component* at = &p.nameEditor;

    // Each answer is the next question. Five steps from NAME must end at NAME again, which shows
    // that the order wraps round.
    for (int i = 0; i < 5; ++i)
        walk.push_back (at = browser->getPanelFocusOrder (at, true));

    EXPECT_EQ (walk, (std::vector<juce::Component*> { &p.descriptionEditor, &p.tagsEditor, &p.actionButton,
                                                       &p.cancelButton, &p.nameEditor }));
    EXPECT_EQ (browser->getPanelFocusOrder (&p.nameEditor, false), &p.cancelButton);
    // With nothing focused, Tab starts at the first stop and Shift+Tab at the last.
    EXPECT_EQ (browser->getPanelFocusOrder (nullptr, true), &p.nameEditor);
    EXPECT_EQ (browser->getPanelFocusOrder (nullptr, false), &p.cancelButton);

    // A fixed name is no stop.
    p.setNameEditable (false);
    EXPECT_EQ (browser->getPanelFocusOrder (&p.cancelButton, true), &p.descriptionEditor);

    // Tab makes a button want the focus it is given; hiding the panel takes that back.
    EXPECT_TRUE (guitest::pressKey (p.tagsEditor, backTab));
    EXPECT_TRUE (p.cancelButton.getWantsKeyboardFocus());
    browser->closeSavePanel();
    EXPECT_FALSE (p.cancelButton.getWantsKeyboardFocus());

    // Without an open panel there is no order to give.
    EXPECT_EQ (browser->getPanelFocusOrder (nullptr, true), nullptr);
}

TEST_F (InlinePanels, TabAlternatesBetweenTheWarningPanelsButtons)
{
    openWarning ([] {});
    auto& w = warning();
    // With only two stops, forwards and backwards lead to the same button.
    EXPECT_EQ (browser->getPanelFocusOrder (&w.actionButton, true), &w.cancelButton);
    EXPECT_EQ (browser->getPanelFocusOrder (&w.cancelButton, true), &w.actionButton);
    EXPECT_EQ (browser->getPanelFocusOrder (&w.actionButton, false), &w.cancelButton);
    // A click on a button must not take the focus away from where it was.
    EXPECT_FALSE (w.actionButton.getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE (w.cancelButton.getMouseClickGrabsKeyboardFocus());
}

//==================================================================================================
// Keys while a panel is open.

TEST_F (InlinePanels, ReturnConfirmsFromAOneLineFieldAndEscapeCancels)
{
    auto& p = openSaveAs();
    int confirmed = 0;
    // Stands in for the real save. Return confirms through the button's onClick, so the counter
    // sees each confirmation, and the panel stays open because closing it is up to the action.
    p.actionButton.onClick = [&confirmed] { ++confirmed; };

    // Return in the DESCRIPTION starts a new line.
    guitest::typeText (p.descriptionEditor, "Warm");
    EXPECT_TRUE (guitest::pressKey (p.descriptionEditor, enter));
    guitest::typeText (p.descriptionEditor, "pad");
    EXPECT_EQ (p.descriptionEditor.getText(), "Warm\npad");
    EXPECT_EQ (confirmed, 0);

    for (auto* field : { &p.nameEditor, &p.tagsEditor })
        EXPECT_TRUE (guitest::pressKey (*field, enter));

    // Return confirms even from CANCEL, which makes three: NAME, TAGS and this one.
    EXPECT_TRUE (guitest::pressKey (p.cancelButton, enter));     // whichever has the focus
    EXPECT_EQ (confirmed, 3);
    EXPECT_TRUE (p.isVisible());

    // Browser actions wait: nothing but the panel hears them.
    const Key save ('s', juce::ModifierKeys::ctrlModifier, 0), deleteKey (Key::deleteKey), down (Key::downKey);

    // Handled means taken: true keeps the key from travelling on to a parent, while the count of
    // confirmations and the open panel stay as they are.
    for (const auto& key : { save, deleteKey, down })
    {
        EXPECT_TRUE (browser->handleKey (key, &browser->files));
        EXPECT_TRUE (browser->handleKey (key, &browser->searchBox));
    }

    EXPECT_EQ (confirmed, 3);
    // Changes of key state are taken as well while a panel is open. After it closes they are
    // passed on again.
    EXPECT_TRUE (browser->keyStateChanged (true));

    // Set by hand, so that the check after Escape shows the mode ends together with the panel.
    p.renaming = true;
    EXPECT_TRUE (guitest::pressKey (p.nameEditor, escape));
    EXPECT_FALSE (p.isVisible());
    EXPECT_FALSE (p.renaming);
    EXPECT_FALSE (browser->keyStateChanged (true));
    EXPECT_TRUE (browser->isVisible());
}

TEST_F (InlinePanels, ReturnWithoutAnActionLeavesThePanelOpen)
{
    auto& p = openSaveAs();
    // Calling an empty std::function throws, so Return has to check for an action first. The key
    // still counts as taken.
    p.actionButton.onClick = nullptr;
    EXPECT_TRUE (guitest::pressKey (p.nameEditor, enter));
    EXPECT_TRUE (p.isVisible());
}

TEST_F (InlinePanels, TheWarningPanelConfirmsOnReturnAndCancelsOnEscape)
{
    int confirmed = 0, cancelled = 0;
    openWarning ([&confirmed] { ++confirmed; }, [&cancelled] { ++cancelled; });

    EXPECT_TRUE (guitest::pressKey (warning().cancelButton, enter));
    EXPECT_TRUE (guitest::pressKey (warning().actionButton, escape));
    EXPECT_EQ (confirmed, 1);
    EXPECT_EQ (cancelled, 1);
    // With hooks set, the panel leaves hiding itself to them, so it is still open after a confirm
    // and a cancel that only count.
    EXPECT_TRUE (warning().isVisible());

    // Without a cancel hook, Escape and CANCEL hide the panel.
    warning().cancelHook = nullptr;
    EXPECT_TRUE (guitest::pressKey (warning().actionButton, escape));
    EXPECT_FALSE (warning().isVisible());

    openWarning ({});
    EXPECT_TRUE (guitest::pressKey (warning().actionButton, enter));      // no confirm hook: nothing
    EXPECT_TRUE (warning().isVisible());
    warning().cancelButton.onClick();
    EXPECT_FALSE (warning().isVisible());
}

//==================================================================================================
// The panel's status line.

TEST_F (InlinePanels, TheFieldUnderTheMouseExplainsItselfOnThePanelsLine)
{
    guitest::HelpLinesSwitch helpLines (true);
    auto& p = openSaveAs();
    const auto overName = p.nameEditor.getBounds().getCentre(), overTags = p.tagsEditor.getBounds().getCentre();

    EXPECT_EQ (panelHintAt (overName), "The name of the new preset. It is also its file name.");
    EXPECT_EQ (panelHintAt (p.descriptionEditor.getBounds().getCentre()),
               "Up to 200 characters, read in the browser before loading.");
    EXPECT_EQ (panelHintAt (overTags), "Up to 12 tags, 24 characters each, comma separated. Search #warm to find them.");
    // A component without a hint empties the line, so the previous field's text does not linger.
    EXPECT_EQ (panelHintAt (p.actionButton.getBounds().getCentre()), "");

    // The same NAME field explains itself differently in each mode. The flags are set directly and
    // cleared before the next check, so that no mode leaks into another.
    p.editingDescription = true;
    EXPECT_EQ (panelHintAt (overName), "Edit the description and tags here. Use Rename to change the name.");
    p.editingDescription = false;
    p.folderPanel = true;
    EXPECT_EQ (panelHintAt (overName), "The folder is created inside whichever folder is selected on the left.");
    p.folderPanel = false;

    // A message holds the line until it ends; then the hint is back.
    browser->showStatus ("\"pad\" is taken here. Pick another name, or rename the other one first.");
    // The hold includes its last millisecond: at exactly statusHoldMs the message still stands,
    // and one millisecond later the hint under the mouse returns.
    clock += CTBankBrowser::statusHoldMs;
    EXPECT_EQ (panelHintAt (overTags), "\"pad\" is taken here. Pick another name, or rename the other one first.");
    clock += 1;
    EXPECT_EQ (panelHintAt (overTags), CTBankBrowser::getSavePanelHintText (CTBankBrowser::tagsHint));
}

//==================================================================================================
// Keys without a panel.

TEST_F (InlinePanels, TheSearchBoxHandsReturnAndDownToThePresetListAndEscapeClearsThenCloses)
{
    addPreset ("Warm Pad", "Slow swell.");
    // The file was written behind the browser's back, so the list is read again before the keys
    // are tried.
    browser->refreshBank();
    auto& box = browser->searchBox;

    box.setText ("warm", false);
    EXPECT_TRUE (guitest::pressKey (box, escape));
    EXPECT_TRUE (box.getText().isEmpty());
    EXPECT_TRUE (browser->isVisible());

    EXPECT_TRUE (guitest::pressKey (box, Key (Key::downKey)));
    EXPECT_EQ (browser->getSelectedPresetRow(), 0);
    EXPECT_FALSE (browser->folderListActive);

    guitest::typeText (box, "a");
    EXPECT_EQ (box.getText(), "a");             // other keys edit the box
    // Emptied first, because Escape in a box with text would only clear it and leave the browser
    // open.
    box.clear();

    EXPECT_TRUE (guitest::pressKey (box, escape));
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (InlinePanels, ThePresetListsKeysLoadCloseAndMoveToTheFolders)
{
    const auto warm = addPreset ("Warm Pad");
    browser->refreshBank();
    auto& files = browser->files;
    ASSERT_EQ (browser->listing.listedPaths().size(), 2);

    // Left: the folder list takes over with the current folder's row; no preset stays selected.
    files.selectRow (1);
    // The folder list starts with no selection, so the row found below can only come from the Left
    // key.
    browser->cats.deselectAllRows();
    EXPECT_TRUE (guitest::pressKey (files, Key (Key::leftKey)));
    EXPECT_EQ (browser->cats.getSelectedRow(), 2);
    EXPECT_TRUE (browser->folderListActive);
    EXPECT_EQ (files.getSelectedRow(), -1);

    // Right from the folder list selects the first preset and loads it.
    EXPECT_TRUE (guitest::pressKey (browser->cats, Key (Key::rightKey)));
    EXPECT_EQ (loadedPath(), getDefaultPresetFile().getFullPathName());
    EXPECT_TRUE (browser->isVisible());

    // Up leaves the list for the search box only from the top of search results.
    EXPECT_FALSE (browser->handleKey (Key (Key::upKey), &files));

    // Return loads and closes.
    files.selectRow (browser->listing.listedPaths().indexOf (warm.getFullPathName()));
    EXPECT_TRUE (guitest::pressKey (files, enter));
    EXPECT_EQ (loadedPath(), warm.getFullPathName());
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (InlinePanels, UpFromTheFirstSearchResultGoesToTheSearchBox)
{
    addPreset ("Warm Pad");
    addPreset ("Warm Lead");
    // Opening the browser started a pass that may have run before the two presets were written.
    // Its result is thrown away, and a new pass gives the search an index that holds both.
    awaitPass();
    dropPosted();
    runPass();
    browser->searchBox.setText ("warm", false);
    // The box was filled without a notification, so the search is started by hand.
    browser->runSearch();
    ASSERT_EQ (browser->listing.listedPaths().size(), 2);

    browser->files.selectRow (1);
    // From the second row Up is an ordinary move that the list makes itself. Only the first row
    // hands over to the search box.
    EXPECT_FALSE (browser->handleKey (Key (Key::upKey), &browser->files));
    browser->files.selectRow (0);
    EXPECT_TRUE (browser->handleKey (Key (Key::upKey), &browser->files));
}

TEST_F (InlinePanels, SaveKeysAndEscapeWorkFromEitherList)
{
    for (auto* list : { static_cast<juce::Component*> (&browser->files), static_cast<juce::Component*> (&browser->cats) })
    {
        EXPECT_TRUE (guitest::pressKey (*list, Key ('s', juce::ModifierKeys::ctrlModifier, 0)));
        EXPECT_EQ (browser->status.statusText(), "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).");
        EXPECT_FALSE (panel().isVisible());

        EXPECT_TRUE (guitest::pressKey (*list, Key ('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_TRUE (panel().isVisible());
        // Label and editable field together show that the panel opened for SAVE AS and not in a
        // mode with a fixed name.
        EXPECT_TRUE (panel().nameLabel.getText() == "NAME" && ! panel().nameEditor.isReadOnly());
        EXPECT_TRUE (guitest::pressKey (panel().nameEditor, escape));

        EXPECT_TRUE (guitest::pressKey (*list, escape));
        EXPECT_FALSE (browser->isVisible());
        // Escape has just closed the browser. The next list, and the Delete checks after the loop,
        // need it open.
        browser->setOpen (true);
    }

    // Delete tells the DELETE button which list was acted on last.
    bool deleted = false;
    // Replaces the button's action, so no file is deleted. The flag is already true when Backspace
    // is pressed, so that second press is judged by the active list alone.
    browser->deleteButton.onClick = [&deleted] { deleted = true; };
    EXPECT_TRUE (guitest::pressKey (browser->cats, Key (Key::deleteKey)));
    EXPECT_TRUE (deleted && browser->folderListActive);
    EXPECT_TRUE (guitest::pressKey (browser->files, Key (Key::backspaceKey)));
    EXPECT_FALSE (browser->folderListActive);

    // A closed browser takes no keys.
    browser->setOpen (false);
    // Even Escape is passed on, so the window around a closed browser can still use it.
    EXPECT_FALSE (browser->handleKey (escape, nullptr));
}
