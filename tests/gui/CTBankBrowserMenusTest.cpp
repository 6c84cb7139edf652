/*
 * Checks the browser's menus in two settings. BankMenus puts the browser into an EditorDouble,
 * which records the menu it is asked to show and every request to open something on the desktop;
 * choose then plays the user's pick. MenusInWindow repeats the right click in a real PluginEditor,
 * with only the desktop opener replaced, and reads the editor's own menu and toast. Rows are
 * looked up by path once the bank has been read, because their numbers depend on which folders and
 * presets exist.
 */
#include "BankFixture.h"
#include "EditorDouble.h"
#include "EditorFixture.h"

#include "storage/Platform.h"

#include <gtest/gtest.h>

// The preset and folder context menus: opened by right clicks, long presses and clicks below the
// rows, shown through the editor (a double that keeps the menu), and each chosen item acted on.

namespace
{
    using Id = CTBankBrowser::PresetMenuId;
    using FolderId = CTBankBrowser::FolderMenuId;

    const auto right = juce::ModifierKeys::rightButtonModifier;

    struct BankMenus : guitest::BankFixture
    {
        // The browser belongs to the base fixture; addChildComponent neither takes it over nor
        // makes it visible, which is left to open().
        BankMenus() { editor.addChildComponent (*browser); }
        // editor is destroyed before the base fixture's browser, so the browser is taken out of it
        // first.
        ~BankMenus() override { editor.removeChildComponent (browser.get()); }

        // The bank is read before the browser is shown, so that the files a test has just written
        // have rows to click.
        void open()
        {
            browser->refreshBank();
            browser->setOpen (true);
        }

        static juce::File bank (const juce::String& relative) { return getBankRoot().getChildFile (relative); }

        // Favorites is row 0 and Search is row 1, so the folder with index 0 is found on row 2.
        int folderRow (const juce::File& folder) const
        {
            return browser->getFolderIndex (folder.getFullPathName()) + 2;
        }

        // Gives -1 for a preset that is not in the current listing, so a test first clicks the
        // folder that holds it.
        int presetRow (const juce::File& preset) const
        {
            return browser->listing.listedPaths().indexOf (preset.getFullPathName());
        }

        // editor.menu is an optional and must hold a menu here; the tests reset it when they need
        // to see a new one arrive.
        const guitest::EditorDouble::ShownMenu& menu() const { return *editor.menu; }

        // The ids of the menu's enabled items, in order.
        std::vector<int> enabledIds() const
        {
            // Headers and separators are left out even when they count as enabled, since neither
            // can be chosen.
            std::vector<int> ids;

            for (const auto& item : menu().items)
                if (item.enabled && ! item.isHeader && ! item.isSeparator)
                    ids.push_back (item.id);

            return ids;
        }

        juce::String said() const { return browser->status.statusText(); }

        guitest::EditorDouble editor;
    };
}

//==================================================================================================
// The preset menu.

TEST_F (BankMenus, ARightClickOnAPresetOpensItsMenuAtThePointer)
{
    const auto pad = addPreset ("Keys/Pad");
    open();
    // Lists the presets of Keys and makes the folder list the active one, which the right click
    // below has to change.
    clickRow (browser->cats, folderRow (bank ("Keys")));
    EXPECT_TRUE (browser->folderListActive);

    clickRow (browser->files, presetRow (pad), { 120, 12 }, right);

    ASSERT_TRUE (editor.menu.has_value());
    EXPECT_EQ (menu().header(), "Pad");
    // The position is relative to the row that was clicked, and source names that row.
    EXPECT_EQ (menu().position, juce::Point<int> (120, 12));
    EXPECT_EQ (menu().source, rowComponentOf (browser->files, presetRow (pad)));

    const std::pair<int, const char*> items[] {
        { Id::loadPresetItem, "Load preset" }, { Id::saveHereItem, "Save here..." }, { Id::renamePresetItem, "Rename..." },
        { Id::editDescriptionItem, "Edit description and tags..." }, { Id::tagsItem, "Tags" }, { Id::deletePresetItem, "Delete" },
        { Id::saveStartupDefaultItem, "Save these settings as the startup default" },
        { Id::showPresetItem, "Show in the file manager" },
    };

    for (const auto& [id, text] : items)
    {
        EXPECT_EQ (menu().textOf (id), text) << id;
        EXPECT_TRUE (menu().isEnabled (id)) << id;
    }

    // The right click selected the row and made the preset list the active one, loading nothing.
    EXPECT_EQ (browser->getSelectedPresetRow(), presetRow (pad));
    EXPECT_FALSE (browser->folderListActive);
    EXPECT_TRUE (loads.isEmpty());

    // So Delete deletes the preset, not the folder clicked before.
    editor.choose (Id::deletePresetItem);
    EXPECT_EQ (browser->warningPanel.message, "Delete \"Pad\"?");
}

TEST_F (BankMenus, APressHeldOnAnUnselectedRowOpensTheMenuAndLoadsNothing)
{
    const auto held = addPreset ("Held", "Held long.");
    open();
    const int row = presetRow (held);
    // The case is about an unselected row, so the test stops here if the row is selected from the
    // start.
    ASSERT_NE (browser->getSelectedPresetRow(), row);

    // A press a while ago, so that the click after it is a press of its own.
    auto* rowComponent = rowComponentOf (browser->files, row);
    const auto now = guitest::mouseAt (*rowComponent, { 120, 12 }, juce::ModifierKeys::leftButtonModifier);
    const auto pressed = now.eventTime - juce::RelativeTime::seconds (5.0);
    // The event's fields are constant, so one with another time has to be built anew. Both times
    // are set five seconds back, with a click count of 1 and no dragging.
    const juce::MouseEvent down (now.source, now.position, now.mods, now.pressure, 0.0f, 0.0f, 0.0f, 0.0f, now.eventComponent,
                                 now.originalComponent, pressed, now.mouseDownPosition, pressed, 1, false);
    // This is one value for the whole process, which real input would keep up to date. It says the
    // button is down while the hold is judged, and is cleared right after.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
    rowComponent->mouseDown (down);
    // The row and the hold watcher are both sent the press, and later the release.
    browser->filesHold.mouseDown (down);
    EXPECT_TRUE (loads.isEmpty());

    // Called directly in place of waiting for the hold time to run out.
    browser->filesHold.timerCallback();
    juce::ModifierKeys::currentModifiers = {};
    ASSERT_TRUE (editor.menu.has_value());
    EXPECT_EQ (menu().header(), "Held");
    EXPECT_EQ (browser->getSelectedPresetRow(), row);

    rowComponent->mouseUp (releaseOf (down));
    browser->filesHold.mouseUp (releaseOf (down));
    // On an ordinary press the release is what loads, as the end of this test shows. After a hold
    // the same release must do nothing, or opening the menu would also change the sound.
    EXPECT_TRUE (loads.isEmpty());
    EXPECT_NE (loadedPath(), held.getFullPathName());

    // A press that is not held loads on its release.
    editor.menu.reset();
    clickRow (browser->files, presetRow (getDefaultPresetFile()));
    EXPECT_EQ (loadedPath(), getDefaultPresetFile().getFullPathName());
    EXPECT_FALSE (editor.menu.has_value());
}

TEST_F (BankMenus, ChosenPresetItemsStartTheirOperations)
{
    const auto pad = addPreset ("Keys/Pad", "Soft.", { "warm" });
    open();
    clickRow (browser->cats, folderRow (bank ("Keys")));

    struct Case
    {
        const char* what;
        int id;
        std::function<bool()> started;
    };

    // Each check asks for something only its own operation leaves behind. For Tags a recorded menu
    // is not enough, as the preset menu was recorded just before; that one had the clicked row as
    // its source, and the tags menu has none.
    const Case cases[] {
        { "Rename...", Id::renamePresetItem, [&] { return browser->savePanel.isVisible() && browser->savePanel.renaming; } },
        { "Edit description and tags...", Id::editDescriptionItem,
          [&] { return browser->savePanel.isVisible() && browser->savePanel.editingDescription; } },
        { "Save here...", Id::saveHereItem,
          [&] { return browser->savePanel.isVisible() && ! browser->savePanel.isNameLocked(); } },
        { "Delete", Id::deletePresetItem, [&] { return browser->warningPanel.isVisible(); } },
        { "Tags", Id::tagsItem, [&] { return editor.menu.has_value() && editor.menu->source == nullptr; } },
    };

    for (const auto& c : cases)
    {
        clickRow (browser->files, presetRow (pad), { 60, 8 }, right);
        editor.choose (c.id);
        EXPECT_TRUE (c.started()) << c.what;
        // Panels and menu are cleared after each case, so that the next check cannot pass on what
        // this one left.
        browser->resetInlinePanels();
        editor.menu.reset();
    }

    // Tags opens where the preset menu stood.
    clickRow (browser->files, presetRow (pad), { 60, 8 }, right);
    // Read before choosing, since the tags menu then takes the preset menu's place.
    const auto stood = editor.getInlineMenuPlacementPoint();
    editor.choose (Id::tagsItem);
    EXPECT_EQ (editor.getInlineMenuPlacementPoint(), stood);

    // A browser made lower while the menu is open takes the clicked row away; Tags still opens.
    for (int i = 1; i <= 7; ++i)
        addPreset ("Keys/Zither " + juce::String (i));

    // The seven files were written straight to disk and get rows only through this refresh.
    browser->refreshBank();
    const auto last = browser->listing.listedPaths().size() - 1;
    // A SafePointer turns null when its component is deleted. The assertion after the resize uses
    // that to prove that the clicked row is really gone; otherwise the case would test nothing.
    juce::Component::SafePointer<juce::Component> clicked (rowComponentOf (browser->files, last));
    clickRow (browser->files, last, { 60, 8 }, right);
    browser->setBounds (0, 0, 720, 100);
    ASSERT_EQ (clicked.getComponent(), nullptr);
    editor.choose (Id::tagsItem);
    EXPECT_TRUE (editor.menu.has_value());
    editor.menu.reset();
    // Back to a height that shows the preset's row for the last click.
    browser->setBounds (0, 0, 720, 338);

    // Load preset loads and closes.
    clickRow (browser->files, presetRow (pad), { 60, 8 }, right);
    editor.choose (Id::loadPresetItem);
    EXPECT_EQ (loadedPath(), pad.getFullPathName());
    EXPECT_FALSE (browser->isVisible());
}

TEST_F (BankMenus, LoadPresetOfARowThatVanishedSaysSoAndLoadsNothing)
{
    const auto pad = addPreset ("Pad");
    open();
    clickRow (browser->files, presetRow (pad), { 60, 8 }, right);
    ASSERT_TRUE (pad.deleteFile());
    // The list changes while the menu is open, so the row number clicked may now belong to another
    // preset. The item has to act on the preset it was opened for, and report that it is missing.
    browser->refreshBank();

    editor.choose (Id::loadPresetItem);
    EXPECT_EQ (said(), "Moved or vanished; nothing loaded.");
    EXPECT_TRUE (browser->isVisible());
    EXPECT_TRUE (loads.isEmpty());
}

TEST_F (BankMenus, BelowTheRowsThePresetMenuOffersOnlyWhatNeedsNoPreset)
{
    addPreset ("Keys/Pad");
    open();
    clickRow (browser->cats, folderRow (bank ("Keys")));

    // Keys holds a single preset, so this point is below the last row. No row component is there
    // to hear the click, and it goes to the list itself.
    browser->files.mouseUp (guitest::mouseAt (browser->files, { 200, 200 }, right));
    ASSERT_TRUE (editor.menu.has_value());
    EXPECT_EQ (menu().header(), "Keys");
    // Saving here and showing need only the folder, and the startup default only the current
    // settings. Whatever acts on a preset is off.
    EXPECT_EQ (enabledIds(), (std::vector<int> { Id::saveHereItem, Id::saveStartupDefaultItem, Id::showPresetItem }));

    editor.choose (Id::showPresetItem);
    ASSERT_EQ (editor.openings.size(), 1u);
    EXPECT_EQ (editor.openings[0].target, bank ("Keys").getFullPathName());
    EXPECT_EQ (editor.openings[0].what, "\"Keys\" in the file manager");

    // The root's own name heads it at the top of the bank; in the views their names, and no saving here.
    clickRow (browser->cats, folderRow (getBankRoot()));
    browser->files.mouseUp (guitest::mouseAt (browser->files, { 200, 200 }, right));
    EXPECT_EQ (menu().header(), "Presets");

    clickRow (browser->cats, 0);
    browser->files.mouseUp (guitest::mouseAt (browser->files, { 200, 200 }, right));
    EXPECT_EQ (menu().header(), "Favorites");
    // Favorites is a view and not a folder: there is nowhere to save, and showing falls back to
    // the bank's root.
    EXPECT_EQ (enabledIds(), (std::vector<int> { Id::saveStartupDefaultItem, Id::showPresetItem }));
    editor.choose (Id::showPresetItem);
    EXPECT_EQ (editor.openings.back().target, getBankRoot().getFullPathName());
    EXPECT_EQ (editor.openings.back().what, "the preset bank in the file manager");

    // An item that needs a preset does nothing without one.
    browser->files.mouseUp (guitest::mouseAt (browser->files, { 200, 200 }, right));
    // Delete is not among the enabled items, but its id is sent all the same: the browser itself
    // has to notice that there is no preset, and open no warning.
    editor.choose (Id::deletePresetItem);
    EXPECT_FALSE (browser->isInlinePanelOpen());
}

TEST_F (BankMenus, ShowInTheFileManagerOpensThePresetsFolderOrSaysItIsGone)
{
    const auto pad = addPreset ("Keys/Pad");
    open();
    clickRow (browser->cats, folderRow (bank ("Keys")));

    clickRow (browser->files, presetRow (pad), { 60, 8 }, right);
    editor.choose (Id::showPresetItem);
    ASSERT_EQ (editor.openings.size(), 1u);
    // What is opened is the folder around the preset, never the preset file; the second text is
    // the wording used in messages.
    EXPECT_EQ (editor.openings[0].target, bank ("Keys").getFullPathName());
    EXPECT_EQ (editor.openings[0].what, "the folder of \"Pad\" in the file manager");

    clickRow (browser->files, presetRow (pad), { 60, 8 }, right);
    // Deleted between opening the menu and choosing, so the check has to be made when the item is
    // chosen.
    ASSERT_TRUE (pad.deleteFile());
    editor.choose (Id::showPresetItem);
    EXPECT_EQ (said(), "\"Pad\" is gone (deleted or moved outside N75), so there is nothing to show.");
    // Still the one opening from the first half of the test.
    EXPECT_EQ (editor.openings.size(), 1u);
}

TEST_F (BankMenus, TheSaveItemsSaveHereAndAsTheStartupDefault)
{
    addPreset ("Keys/Pad");
    open();
    clickRow (browser->cats, folderRow (bank ("Keys")));

    browser->files.mouseUp (guitest::mouseAt (browser->files, { 200, 200 }, right));
    editor.choose (Id::saveHereItem);
    auto& panel = browser->savePanel;
    ASSERT_TRUE (panel.isVisible());
    // false sends no change message; the Return key that follows is what confirms the name and
    // saves.
    panel.nameEditor.setText ("Fresh", false);
    guitest::pressKey (panel.nameEditor, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (bank ("Keys/Fresh.N75Preset").existsAsFile());

    const auto before = platform::modificationTimeMs (getDefaultPresetFile());
    // Set five seconds back, so that a rewrite shows as a later time however coarse the file
    // system's clock is. The settings are saved at once, without a panel that asks first.
    setFileTimeMs (getDefaultPresetFile(), before - 5000);
    browser->files.mouseUp (guitest::mouseAt (browser->files, { 200, 200 }, right));
    editor.choose (Id::saveStartupDefaultItem);
    EXPECT_GT (platform::modificationTimeMs (getDefaultPresetFile()), before - 5000);
    EXPECT_FALSE (browser->isInlinePanelOpen());
}

//==================================================================================================
// The folder menu.

TEST_F (BankMenus, TheFolderMenuFitsTheRowItOpensOn)
{
    // Deep lies one folder further down and still counts for Bass, which makes the 2 in its delete
    // item.
    addPreset ("Bass/Sub/Deep");
    addPreset ("Bass/Low");
    ASSERT_TRUE (bank ("Empty").createDirectory());
    // A file that is no preset is not counted, so the delete item of this folder shows no number.
    ASSERT_TRUE (bank ("Empty/notes.txt").replaceWithText ("not a preset"));
    addPreset ("Keys/Only");
    open();

    struct Case
    {
        const char* what;
        int row;
        juce::String header;
        std::vector<std::pair<int, juce::String>> items;
    };

    // The two views offer only the file manager, and the bank root can be neither renamed nor
    // deleted. Real folders get all four items, with the count of presets in the delete text.
    const Case cases[] {
        { "Favorites", 0, "Favorites", { { FolderId::showFolderItem, "Show preset bank in the file manager" } } },
        { "Search", 1, "Search", { { FolderId::showFolderItem, "Show preset bank in the file manager" } } },
        { "the bank root", folderRow (getBankRoot()), "Preset bank",
          { { FolderId::newFolderItem, "New folder..." }, { FolderId::showFolderItem, "Show in the file manager" } } },
        { "a folder with presets inside", folderRow (bank ("Bass")), "Bass",
          { { FolderId::newFolderItem, "New folder..." }, { FolderId::renameFolderItem, "Rename folder..." },
            { FolderId::deleteFolderItem, "Delete folder (2 presets)..." }, { FolderId::showFolderItem, "Show in the file manager" } } },
        { "a folder with one preset", folderRow (bank ("Keys")), "Keys",
          { { FolderId::newFolderItem, "New folder..." }, { FolderId::renameFolderItem, "Rename folder..." },
            { FolderId::deleteFolderItem, "Delete folder (1 presets)..." }, { FolderId::showFolderItem, "Show in the file manager" } } },
        { "a folder with other files only", folderRow (bank ("Empty")), "Empty",
          { { FolderId::newFolderItem, "New folder..." }, { FolderId::renameFolderItem, "Rename folder..." },
            { FolderId::deleteFolderItem, "Delete folder..." }, { FolderId::showFolderItem, "Show in the file manager" } } },
    };

    for (const auto& c : cases)
    {
        // Cleared in each round, so that the check after the click proves this click opened a
        // menu.
        editor.menu.reset();
        clickRow (browser->cats, c.row, { 20, 12 }, right);
        ASSERT_TRUE (editor.menu.has_value()) << c.what;
        EXPECT_EQ (menu().header(), c.header) << c.what;

        std::vector<std::pair<int, juce::String>> shown;

        for (const auto& item : menu().items)
            if (! item.isHeader && ! item.isSeparator)
                shown.push_back ({ item.id, item.text });

        // Compares ids, texts and order at once, so an extra item fails as surely as a missing
        // one.
        EXPECT_EQ (shown, c.items) << c.what;
        // Equal counts mean that every item shown can also be chosen.
        EXPECT_EQ (enabledIds().size(), c.items.size()) << c.what;
    }

    // Below the rows: as for the bank root.
    browser->cats.mouseUp (guitest::mouseAt (browser->cats, { 20, 210 }, right));
    EXPECT_EQ (menu().header(), "Preset bank");
}

TEST_F (BankMenus, ChosenFolderItemsActOnTheFolderClicked)
{
    addPreset ("Bass/Low");
    open();
    // Nothing below creates, renames or removes a folder, as each panel is closed before it is
    // confirmed. One row number therefore serves all the clicks on Bass.
    const int bass = folderRow (bank ("Bass"));

    clickRow (browser->cats, bass, { 20, 12 }, right);
    editor.choose (FolderId::newFolderItem);
    // Right-clicking Bass also decides where the new folder goes, and the panel's text says so.
    EXPECT_EQ (browser->savePanel.explanation,
               "The new folder goes inside \"Bass\". Right-click a folder to create one inside that folder instead.");
    browser->resetInlinePanels();

    clickRow (browser->cats, bass, { 20, 12 }, right);
    editor.choose (FolderId::renameFolderItem);
    // The panel keeps the folder's full path beside the name in its editor, so the folder stays
    // known while its name is being typed over.
    EXPECT_EQ (browser->savePanel.pendingFolderPath, bank ("Bass").getFullPathName());
    EXPECT_EQ (browser->savePanel.nameEditor.getText(), "Bass");
    browser->resetInlinePanels();

    clickRow (browser->cats, bass, { 20, 12 }, right);
    editor.choose (FolderId::deleteFolderItem);
    EXPECT_TRUE (browser->warningPanel.message.startsWith ("Move the folder \"Bass\" to the Trash?"));
    EXPECT_TRUE (bank ("Bass").isDirectory());       // nothing goes before OK
    browser->resetInlinePanels();

    clickRow (browser->cats, bass, { 20, 12 }, right);
    editor.choose (FolderId::showFolderItem);
    ASSERT_EQ (editor.openings.size(), 1u);
    EXPECT_EQ (editor.openings[0].target, bank ("Bass").getFullPathName());

    clickRow (browser->cats, 0, { 20, 12 }, right);
    editor.choose (FolderId::showFolderItem);
    EXPECT_EQ (editor.openings.back().target, getBankRoot().getFullPathName());
    EXPECT_EQ (editor.openings.back().what, "the preset bank in the file manager");
}

TEST_F (BankMenus, WithoutAnEditorNoMenuOpens)
{
    const auto pad = addPreset ("Pad");
    // Taken out before open(), so the browser has no editor above it when the click arrives.
    editor.removeChildComponent (browser.get());
    open();

    clickRow (browser->files, presetRow (pad), { 60, 8 }, right);
    EXPECT_EQ (editor.menusShown, 0);
    // Without an editor the position is simply the event's own point within the list.
    EXPECT_EQ (browser->getMenuPosition (guitest::mouseAt (browser->files, { 7, 9 })), juce::Point<float> (7.0f, 9.0f));
    // Put back, so that the fixture's destructor finds the browser where the constructor left it.
    editor.addChildComponent (*browser);
}

//==================================================================================================
// In the window: the editor's own menu, and the desktop's opener behind "Show in the file manager".

namespace
{
    struct MenusInWindow : guitest::EditorOverEmptyBank
    {
        // Builds the editor with the given opener in place of the desktop's, so that no file
        // manager starts during a test. The opener has to be in the surroundings before the editor
        // is constructed from them.
        CTBankBrowser& openBrowser (std::function<platform::DesktopOpening (const juce::String&)> opener)
        {
            auto s = surroundings();
            s.startDesktopOpen = std::move (opener);
            editor = std::make_unique<PluginEditor> (processor, s);
            editor->setVisible (true);
            editor->bankBar->onNameClicked();
            return *editor->bankBrowser;
        }

        // A right click on a row of the preset list, as the row hears it.
        void rightClick (CTBankBrowser& browser, int row)
        {
            auto* rowComponent = guitest::BankFixture::rowComponentOf (browser.files, row);
            // A missing row ends this helper only; the test then fails at its own check for an
            // open menu.
            ASSERT_NE (rowComponent, nullptr);
            const auto down = guitest::mouseAt (*rowComponent, { 60, 8 }, right);
            rowComponent->mouseDown (down);
            rowComponent->mouseUp (guitest::BankFixture::releaseOf (down));
        }
    };
}

TEST_F (MenusInWindow, ARightClickOpensTheEditorsMenuAndShowSaysWhenNoOpenerIsThere)
{
    const auto pad = getBankRoot().getChildFile (juce::String ("Pad") + presetFileExtension);
    // Written before the browser opens, so that the list has a row for it.
    ASSERT_TRUE (writePresetFile (pad, processor.capturePresetData ("Pad", {}), &processor));
    juce::StringArray opened;
    auto& browser = openBrowser ([&] (const juce::String& target)
                                 {
                                     opened.add (target);
                                     // The answer is given at once as already finished, so the
                                     // message can be checked right after the choice.
                                     return platform::DesktopOpening::finished (platform::DesktopOpening::Outcome::noOpener);
                                 });
    const int row = browser.listing.listedPaths().indexOf (pad.getFullPathName());

    rightClick (browser, row);
    ASSERT_TRUE (editor->inlineMenu.isOpen());
    EXPECT_EQ (editor->inlineMenu.getPages()[0].front().text, "Pad");
    EXPECT_FALSE (browser.outsideCatcher.hitTest (5, 5));          // the menu takes the clicks

    // Tags opens where the preset menu stood.
    const auto stood = editor->inlineMenu.getLastPlacementPoint();
    editor->inlineMenu.choose (CTBankBrowser::tagsItem);
    ASSERT_TRUE (editor->inlineMenu.isOpen());
    EXPECT_TRUE (editor->inlineMenu.getPages()[0].front().text.startsWith ("Pad"));
    EXPECT_EQ (editor->inlineMenu.getLastPlacementPoint(), stood);
    // The tags menu is closed first, so that the second right click starts without an open menu.
    editor->inlineMenu.dismiss();

    rightClick (browser, row);
    editor->inlineMenu.choose (CTBankBrowser::showPresetItem);
    // One entry means that the opener was called exactly once, with the folder holding the preset,
    // here the bank root.
    EXPECT_EQ (opened, juce::StringArray (getBankRoot().getFullPathName()));
    // The opener's outcome appears in the panel's toast, with the same wording for the target that
    // the editor double records.
    EXPECT_EQ (editor->panel.toast.getText(),
               "Could not open the folder of \"Pad\" in the file manager: neither xdg-open nor gio is installed.");
}
