/*
 * Puts the browser inside a test editor, works it with clicks and key presses, and compares the
 * status sentence with what is then on disk. A test writes its files, calls open so that they are
 * listed, picks a preset or a folder, presses a button and answers the panel that appears; Return
 * confirms and Escape backs out. Whether a button means the preset or the folder rests on the
 * selection and on which list was used last, so the order of clicks matters. Where an action must
 * fail midway, the disk is changed while the panel is open and put back afterwards.
 */
#include "BankFixture.h"
#include "EditorDouble.h"

#include "browser/CTBankBar.h"
#include "storage/Platform.h"
#include "support/FileLimits.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Renaming presets and folders, deleting them to the desktop's Trash and new folders, driven as a
// user would: the bottom buttons, the keys, the inline panels' fields and Return, in a bank and a
// home of the test's own.

namespace
{
    using Key = juce::KeyPress;
    const Key enter { Key::returnKey }, escape { Key::escapeKey }, deleteKey { Key::deleteKey };

    // Both folders hang off the temporary home, so the Trash looked at here is the test's and not
    // the user's.
    juce::File homeFolder() { return juce::File (juce::String (testsupport::temporaryHome())); }
    // This is the usual freedesktop place below the home folder. Trashed items lie in files/, and
    // info/ holds a .trashinfo record for each.
    juce::File trashFolder() { return homeFolder().getChildFile (".local/share/Trash"); }

    struct BankOrganising : guitest::BankFixture
    {
        BankOrganising()
        {
            // A Pad left in the Trash by an earlier test would hold the name files/Pad.N75Preset,
            // and the next Pad could not go in under it. Emptying the Trash first keeps the names
            // that the tests look for predictable.
            trashFolder().deleteRecursively();
            // Added without being made visible; open shows it once the files are in place.
            editor.addChildComponent (*browser);
        }

        // The editor belongs to this class and the browser to the base, so the editor is destroyed
        // first. The browser is taken out while both still exist.
        ~BankOrganising() override { editor.removeChildComponent (browser.get()); }

        // Call it after the files are written: the browser reads the bank again before it opens,
        // so later lookups by path can find them.
        void open()
        {
            browser->refreshBank();
            browser->setOpen (true);
        }

        static juce::File bank (const juce::String& relative) { return getBankRoot().getChildFile (relative); }

        // The folder is shown first, so that the preset is among the listed rows when it is
        // selected. A failed ASSERT leaves only this helper, not the test that called it.
        void select (const juce::File& preset)
        {
            browser->showFolderOfPath (preset.getFullPathName());
            ASSERT_TRUE (browser->selectPresetPath (preset.getFullPathName())) << preset.getFullPathName();
        }

        // The first two rows are views, so a folder's row is its index plus 2. Going through a
        // click also makes the folder list the one used last, which the buttons take into account.
        void chooseFolder (const juce::File& folder)
        {
            clickRow (browser->cats, browser->getFolderIndex (folder.getFullPathName()) + 2);
        }

        // The NAME field's text replaced as typed, then Return.
        void typeNameAndReturn (const juce::String& name)
        {
            // Selecting everything first makes the typed text replace the old name instead of
            // adding to it: with Pad in the field, typing Soft gives Soft. Return confirms the
            // whole panel, so the other fields have to be filled before this call. The caller must
            // have opened the panel.
            auto& field = browser->savePanel.nameEditor;
            field.selectAll();
            guitest::typeText (field, name);
            guitest::pressKey (field, enter);
        }

        juce::String said() const { return browser->status.statusText(); }


        guitest::EditorDouble editor;
    };
}

//==================================================================================================
// Deleting.

TEST_F (BankOrganising, DeleteAsksThenMovesThePresetAndItsInformationIntoTheTrash)
{
    const auto pad = addPreset ("Keys/Pad", "Soft.");
    juce::MemoryBlock bytes;
    // The bytes are kept so that the file found in the Trash can be compared in full, not just by
    // name.
    ASSERT_TRUE (pad.loadFileAsData (bytes));
    juce::String error;
    ASSERT_TRUE (toggleFavourite (pad, error));
    // The bar shares the processor and the browser with the test, and has to exist before the
    // delete so that it can be seen to react.
    CTBankBar bar (&processor, browser.get());
    editor.addChildComponent (bar);
    open();
    chooseFolder (bank ("Keys"));
    // Clicking a row does more than select: it loads the preset, so the delete below hits the
    // loaded one.
    clickRow (browser->files, 0);
    ASSERT_EQ (loadedPath(), pad.getFullPathName());

    // Escape at the question deletes nothing.
    EXPECT_TRUE (guitest::pressKey (browser->files, deleteKey));
    EXPECT_TRUE (browser->warningPanel.isVisible());
    EXPECT_EQ (browser->warningPanel.message, "Delete \"Pad\"?");
    EXPECT_TRUE (guitest::pressKey (browser->warningPanel.actionButton, escape));
    EXPECT_TRUE (pad.existsAsFile());

    // Escape ended the first question, so it has to be asked anew before Return can confirm it.
    guitest::pressKey (browser->files, deleteKey);
    EXPECT_TRUE (guitest::pressKey (browser->warningPanel.actionButton, enter));

    EXPECT_EQ (said(), "Deleted (moved to the Trash).");
    EXPECT_FALSE (pad.exists());
    const auto trashed = trashFolder().getChildFile ("files/Pad.N75Preset");
    juce::MemoryBlock inTrash;
    ASSERT_TRUE (trashed.loadFileAsData (inTrash));
    EXPECT_EQ (inTrash, bytes);

    const auto info = trashFolder().getChildFile ("info/Pad.N75Preset.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=")) << info;
    // The record holds the original path percent-encoded. Only spaces are encoded here, so /My
    // Bank/Pad would read /My%20Bank/Pad; the comparison holds as long as the path has no other
    // character that needs encoding.
    EXPECT_TRUE (info.contains ("Path=" + pad.getFullPathName().replace (" ", "%20") + "\n")) << info;
    EXPECT_TRUE (info.contains ("\nDeletionDate=")) << info;

    // The loaded preset is gone: the bar says so at once, the star went with it, and the list too.
    EXPECT_EQ (loadedPath(), "");
    // The path passes from loaded to unresolved: the first turns empty, and the second keeps the
    // full path of the deleted file.
    EXPECT_EQ (processor.getUnresolvedPresetPath(), pad.getFullPathName());
    EXPECT_TRUE (bar.fileMissing);
    EXPECT_TRUE (loadFavouritesList().isEmpty());
    EXPECT_TRUE (browser->listing.listedPaths().isEmpty());
    EXPECT_TRUE (browser->isChangedSinceIndex (pad.getFullPathName()));
    // The bar is a local and is destroyed before the editor, so it is taken out by hand.
    editor.removeChildComponent (&bar);
}

TEST_F (BankOrganising, AFolderGoesToTheTrashWithWhatItHoldsButNotWhatItsLinksLeadTo)
{
    const auto deep = addPreset ("Bass/Sub/Deep");
    addPreset ("Bass/Low");
    ASSERT_TRUE (bank ("Bass/readme.txt").replaceWithText ("notes"));
    const auto elsewhere = homeFolder().getChildFile ("Linked presets");
    ASSERT_TRUE (elsewhere.createDirectory());
    ASSERT_TRUE (elsewhere.getChildFile ("Far.N75Preset").replaceWithText ("far"));
    // The link sits in Bass and leads to a folder outside the bank, so a delete or a count that
    // followed it would reach Far.
    ASSERT_TRUE (elsewhere.createSymbolicLink (bank ("Bass/Link"), true));
    processor.setLoadedPreset (deep.getFullPathName(), "Deep");
    juce::String error;
    ASSERT_TRUE (toggleFavourite (deep, error));
    open();
    chooseFolder (bank ("Bass"));

    guitest::click (browser->deleteButton);
    // The counts take in subfolders: Deep and Low make 2 presets, and readme.txt is the 1 other
    // file. Sub, the link and Far behind it are not counted. Three items together ask for the
    // plural "go".
    EXPECT_EQ (browser->warningPanel.message,
               "Move the folder \"Bass\" to the Trash?\n\nIt contains 2 presets and 1 other file, which go with it. "
               "You can put them back from the Trash.");
    guitest::pressKey (browser->warningPanel.actionButton, enter);

    EXPECT_EQ (said(), "Folder \"Bass\" moved to the Trash.");
    EXPECT_FALSE (bank ("Bass").exists());
    // The folder goes over as one item: Deep keeps its place below files/Bass/Sub, and the record
    // bears the name of the folder, not of the preset.
    EXPECT_TRUE (trashFolder().getChildFile ("files/Bass/Sub/Deep.N75Preset").existsAsFile());
    EXPECT_TRUE (trashFolder().getChildFile ("info/Bass.trashinfo").existsAsFile());
    EXPECT_EQ (elsewhere.getChildFile ("Far.N75Preset").loadFileAsString(), "far");
    // Deep was loaded from inside the folder, so it has to be let go just as if it had been
    // deleted by itself.
    EXPECT_EQ (loadedPath(), "");
    EXPECT_EQ (processor.getUnresolvedPresetPath(), deep.getFullPathName());
    EXPECT_TRUE (loadFavouritesList().isEmpty());
    // The folder on show no longer exists, so the listing falls back to index 0 and the folder
    // list stops being the one in use.
    EXPECT_EQ (browser->listing.currentFolder(), 0);
    EXPECT_FALSE (browser->folderListActive);
    elsewhere.deleteRecursively();
}

TEST_F (BankOrganising, TheFolderQuestionCountsWhatIsInside)
{
    addPreset ("One/Sub/Only");
    ASSERT_TRUE (bank ("Other").createDirectory());
    ASSERT_TRUE (bank ("Other/notes.txt").replaceWithText ("n"));
    ASSERT_TRUE (bank ("Empty").createDirectory());
    open();

    // The verb follows the total, not the presets alone: 1 preset gives "goes", and so do 0
    // presets and 1 other file. The preset of One lies in a subfolder and is still counted, while
    // an empty folder gets a sentence of its own.
    const std::pair<const char*, const char*> cases[] {
        { "One", "It contains 1 preset, which goes with it. You can put them back from the Trash." },
        { "Other", "It contains 0 presets and 1 other file, which goes with it. You can put them back from the Trash." },
        { "Empty", "It is empty." },
    };

    for (const auto& [folder, contents] : cases)
    {
        chooseFolder (bank (folder));
        guitest::click (browser->deleteButton);
        EXPECT_EQ (browser->warningPanel.message,
                   "Move the folder \"" + juce::String (folder) + "\" to the Trash?\n\n" + contents);
        // Escape leaves the folder alone and ends the question, so the next pass starts afresh.
        guitest::pressKey (browser->warningPanel.actionButton, escape);
        EXPECT_TRUE (bank (folder).isDirectory());
    }
}

//==================================================================================================
// The startup preset.

TEST_F (BankOrganising, TheStartupPresetCanBeNeitherRenamedNorDeleted)
{
    const auto defaultFile = getDefaultPresetFile();
    juce::MemoryBlock before;
    // The bytes are taken before both attempts, so the comparison further down shows that neither
    // of them changed the file.
    ASSERT_TRUE (defaultFile.loadFileAsData (before));
    open();
    select (defaultFile);

    guitest::click (browser->renameButton);
    // The refusal comes at the button, before a panel opens, unlike a bad name, which is refused
    // on Return.
    EXPECT_EQ (said(), "\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name.");
    EXPECT_FALSE (browser->isInlinePanelOpen());

    guitest::click (browser->deleteButton);
    EXPECT_EQ (said(), "\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new "
                       "instance starts with.");
    EXPECT_FALSE (browser->isInlinePanelOpen());

    juce::MemoryBlock after;
    ASSERT_TRUE (defaultFile.loadFileAsData (after));
    EXPECT_EQ (after, before);

    // A "default" beside it is a preset of its own on this file system.
    const auto lower = addPreset ("default");
    browser->refreshBank();
    select (lower);
    // The protection goes by the exact spelling: RENAME opens its panel for default but not for
    // Default.
    guitest::click (browser->renameButton);
    EXPECT_TRUE (browser->savePanel.isVisible());
}

//==================================================================================================
// Renaming a preset.

TEST_F (BankOrganising, ARenameCarriesTheStarTheLoadedPresetAndTheNewTexts)
{
    const auto pad = addPreset ("Keys/pad", "Old words.", { "old" });
    juce::String error;
    ASSERT_TRUE (toggleFavourite (pad, error));
    juce::StringArray renamedTo;
    // The callback holds the array by reference, so no rename may follow once the body of this
    // test has ended. Collecting the names, not just the last one, shows how often it was called.
    browser->onPresetNameChanged = [&] (const juce::String& name) { renamedTo.add (name); };
    open();
    chooseFolder (bank ("Keys"));
    // The click loads the preset as well as selecting it, so the rename has to carry the loaded
    // path and the selected row along.
    clickRow (browser->files, 0);

    guitest::click (browser->renameButton);
    auto& panel = browser->savePanel;
    ASSERT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.renaming);
    EXPECT_EQ (panel.nameEditor.getText(), "pad");
    EXPECT_EQ (panel.descriptionEditor.getText(), "Old words.");
    EXPECT_EQ (panel.tagsEditor.getText(), "old");

    // Only the case changes: one file, with the new name.
    panel.descriptionEditor.setText ("New words.", false);
    // False keeps the field from sending a change message; its text is taken up on Return. The
    // name is typed last because Return confirms all the fields at once.
    panel.tagsEditor.setText ("new, warm", false);
    typeNameAndReturn ("Pad");

    const auto renamed = bank ("Keys/Pad.N75Preset");
    EXPECT_EQ (said(), "Renamed to Pad");
    EXPECT_FALSE (panel.isVisible());
    // The folder is listed, not probed by name: the listing shows the stored spelling, and would
    // also show a second file left behind under the old one.
    EXPECT_EQ (platform::listFolder (bank ("Keys")).size(), 1u);
    EXPECT_EQ (platform::listFolder (bank ("Keys")).front().name, "Pad.N75Preset");
    EXPECT_EQ (loadedPath(), renamed.getFullPathName());
    // One element means one call, made with the new name.
    EXPECT_EQ (renamedTo, juce::StringArray ("Pad"));
    EXPECT_EQ (browser->getLoadedName(), "Pad");
    EXPECT_EQ (loadFavouritesList(), juce::StringArray ("Keys/Pad.N75Preset"));
    EXPECT_EQ (browser->listing.listedPaths()[browser->getSelectedPresetRow()], renamed.getFullPathName());

    PresetData read;
    ASSERT_TRUE (readPresetFile (renamed, read));
    EXPECT_EQ (read.note, "New words.");
    // The text "new, warm" is split at the comma and trimmed, which gives two tags.
    EXPECT_EQ (read.tags, juce::StringArray ("new", "warm"));
}

TEST_F (BankOrganising, ARenameOntoATwinInOtherLetterCaseIsRefusedAndBothStay)
{
    // Going from pad to Pad is not a mere change of case here, because Pad is another file that a
    // rename could overwrite. The test needs a file system that keeps the two apart.
    const auto lower = addPreset ("pad", "the lower one");
    const auto upper = addPreset ("Pad", "the upper one");
    open();
    select (lower);
    const auto before = bankOnDisk();

    guitest::click (browser->renameButton);
    typeNameAndReturn ("Pad");

    EXPECT_EQ (said(), "\"Pad\" already exists there. Nothing was renamed.");
    EXPECT_TRUE (browser->savePanel.isVisible());
    EXPECT_EQ (bankOnDisk(), before);
}

// Each refusal at OK says why, leaves the panel open and the bank as it was on disk.
TEST_F (BankOrganising, EveryRefusedRenameSaysWhyAndChangesNothingOnDisk)
{
    const auto lead = addPreset ("Locked/Lead", "in a locked folder");
    const auto organ = addPreset ("Keys/Organ", "in Keys");
    addPreset ("Keys/Piano");
    open();

    struct Case
    {
        const char* what;
        juce::File preset;
        std::function<void()> afterOpening;      // what happens on disk while the panel is open
        juce::String name, message;
        // Reverses afterOpening once the refusal has been checked; empty where nothing has to be
        // put back.
        std::function<void()> undo;
    };

    // The first cases fail on the name alone; three spaces count as empty, and PIANO is refused
    // although a case-sensitive file system could hold it beside Piano. The later ones disturb the
    // disk while the panel is open. Adding 2000 ms to the file's time shows even where times are
    // kept in whole seconds, and needs no undo, because the next RENAME starts from the new time.
    // A missing file, a folder in its place and a missing parent folder get three different
    // sentences.
    const Case cases[] {
        { "a path separator", organ, {}, "Organ/Two", "Names cannot contain  / \\ : * ? \" < > |", {} },
        { "reserved characters", organ, {}, "Organ?", "Names cannot contain  / \\ : * ? \" < > |", {} },
        { "a reserved name", organ, {}, "CON", "That name is reserved on Windows.", {} },
        { "an empty name", organ, {}, "   ", "The name is empty.", {} },
        { "another preset's name", organ, {}, "Piano", "\"Piano\" already exists there. Nothing was renamed.", {} },
        { "another preset's name in other letter case", organ, {}, "PIANO",
          "\"PIANO\" already exists there. Nothing was renamed.", {} },
        { "a read-only folder", lead,
          [&] { ::chmod (bank ("Locked").getFullPathName().toRawUTF8(), 0555); }, "Solo",
          "Could not rename that file to \"Solo\". Something took that name just now, or the folder refused the write. "
          "Nothing was renamed.",
          [&] { ::chmod (bank ("Locked").getFullPathName().toRawUTF8(), 0755); } },
        { "the file changed by another instance", organ,
          [&] { setFileTimeMs (organ, platform::modificationTimeMs (organ) + 2000); }, "Organ 2",
          "\"Organ\" changed on disk since you opened RENAME (another instance, or the file manager). Nothing was "
          "renamed - close this and reopen RENAME to work from the current contents.", {} },
        { "the file vanished", organ, [&] { organ.moveFileTo (bank ("Organ aside.N75Preset")); }, "Organ 2",
          "\"Organ\" is gone (moved or deleted outside N75). Nothing was renamed.",
          [&] { bank ("Organ aside.N75Preset").moveFileTo (organ); } },
        { "a folder took its place", organ,
          [&] { organ.moveFileTo (bank ("Organ aside.N75Preset")); organ.createDirectory(); }, "Organ 2",
          "A folder now has the name \"Organ\". The preset file is gone. Nothing was renamed.",
          [&] { organ.deleteRecursively(); bank ("Organ aside.N75Preset").moveFileTo (organ); } },
        { "its folder vanished", organ, [&] { bank ("Keys").moveFileTo (bank ("Keys aside")); }, "Organ 2",
          "The folder that held \"Organ\" was renamed, moved or deleted outside N75. N75 does not guess which folder "
          "it became. Nothing was renamed - close this, find the preset in the browser and rename it there.",
          [&] { bank ("Keys aside").moveFileTo (bank ("Keys")); } },
    };

    for (const auto& c : cases)
    {
        select (c.preset);
        guitest::click (browser->renameButton);
        ASSERT_TRUE (browser->savePanel.isVisible()) << c.what;

        if (c.afterOpening)
            c.afterOpening();

        // The snapshot is taken after the disturbance, so that only what the rename itself does
        // would show as a difference.
        const auto before = bankOnDisk();
        typeNameAndReturn (c.name);

        EXPECT_EQ (said(), c.message) << c.what;
        EXPECT_TRUE (browser->savePanel.isVisible()) << c.what;
        EXPECT_EQ (bankOnDisk(), before) << c.what;

        // Close first, then undo, then refresh: the panel is still open after the refusal, and the
        // next case can select its preset only once the files are back and listed.
        guitest::pressKey (browser->savePanel.nameEditor, escape);

        if (c.undo)
            c.undo();

        browser->refreshBank();
    }
}

// A full disk while the new texts are written: the file has its new name, the old texts are kept
// whole (the safe save leaves no part-written file), and the sentence says so.
TEST_F (BankOrganising, ARenameWhoseTextsCannotBeWrittenKeepsTheOldTextsAndSaysSo)
{
    const auto pad = addPreset ("Pad", "Old words.");
    open();
    select (pad);
    guitest::click (browser->renameButton);
    browser->savePanel.descriptionEditor.setText ("New words.", false);
    {
        // The limit of 16 is too small for a preset, so writing the new texts fails, while the
        // rename, which writes no file contents, succeeds. The inner block lifts the limit before
        // the test reads the file again.
        testsupport::FileSizeLimit full (16);
        typeNameAndReturn ("Soft");
    }

    const auto renamed = bank ("Soft.N75Preset");
    EXPECT_EQ (said(), "Renamed to Soft, but could not update the file's contents - its description and tags are still "
                       "the old ones.");
    PresetData read;
    ASSERT_TRUE (readPresetFile (renamed, read));
    EXPECT_EQ (read.note, "Old words.");
    EXPECT_EQ (platform::listFolder (getBankRoot()).size(), 2u);     // the Default and Soft
}

//==================================================================================================
// Deleting fails safe.

TEST_F (BankOrganising, ADeleteThatCannotUseTheTrashDeletesNothingAndSaysSo)
{
    const auto locked = addPreset ("Locked/Kept");
    const auto pad = addPreset ("Pad");
    open();

    struct Case
    {
        const char* what;
        juce::File preset;
        // arrange runs while the question is open and before Return, so the obstacle appears
        // between asking and doing.
        std::function<void()> arrange, undo;
        juce::String message;
    };

    // Moving a file out of a folder needs write permission on that folder, which 0555 takes away
    // from users other than root. In the second case a plain file sits where the Trash folder
    // belongs, so no folder can be made there. In the third the preset has already left its path,
    // and the message must not claim that this delete put it in the Trash.
    const Case cases[] {
        { "a read-only folder", locked, [&] { ::chmod (bank ("Locked").getFullPathName().toRawUTF8(), 0555); },
          [&] { ::chmod (bank ("Locked").getFullPathName().toRawUTF8(), 0755); },
          "Could not move that preset to the Trash (permissions?). It was NOT deleted." },
        { "no Trash can be made", pad,
          [&] { trashFolder().getParentDirectory().createDirectory(); trashFolder().replaceWithText ("not a folder"); },
          [&] { trashFolder().deleteFile(); },
          "Could not move that preset to the Trash (permissions?). It was NOT deleted." },
        { "the preset vanished", pad, [&] { pad.moveFileTo (bank ("Pad aside.N75Preset")); },
          [&] { bank ("Pad aside.N75Preset").moveFileTo (pad); },
          "\"Pad\" is already gone (deleted or moved outside N75). It was NOT moved to the Trash." },
    };

    for (const auto& c : cases)
    {
        select (c.preset);
        guitest::click (browser->deleteButton);
        c.arrange();
        // Taken with the obstacle in place, because arrange itself may alter the bank, as when it
        // moves Pad aside.
        const auto before = bankOnDisk();
        guitest::pressKey (browser->warningPanel.actionButton, enter);

        EXPECT_EQ (said(), c.message) << c.what;
        EXPECT_EQ (bankOnDisk(), before) << c.what;
        c.undo();
        // The next case selects by path, so the restored files have to be listed again.
        browser->refreshBank();
    }

    // Both presets have to be at their first paths after the whole run, whichever way the deletes
    // failed.
    EXPECT_TRUE (locked.existsAsFile());
    EXPECT_TRUE (pad.existsAsFile());
}

//==================================================================================================
// Folders.

TEST_F (BankOrganising, NewFolderGoesInsideTheFolderOnShowAndIsShownAfterwards)
{
    addPreset ("Keys/Organ");
    open();

    guitest::click (browser->newFolderButton);
    auto& panel = browser->savePanel;
    ASSERT_TRUE (panel.isVisible());
    // The panel that takes preset names also serves for new folders: the label changes and the
    // description field is hidden.
    EXPECT_EQ (panel.nameLabel.getText(), "FOLDER NAME");
    EXPECT_FALSE (panel.descriptionEditor.isVisible());
    EXPECT_EQ (panel.explanation,
               "The new folder goes inside the top of the bank. Right-click a folder to create one inside that folder instead.");
    typeNameAndReturn ("Pads");

    EXPECT_EQ (said(), "Folder \"Pads\" ready; Save will put presets in it.");
    EXPECT_TRUE (bank ("Pads").isDirectory());
    // The index is looked up after the folder is made, since a new folder can shift the ones
    // behind it. The selected row is again 2 higher than the index.
    const int pads = browser->getFolderIndex (bank ("Pads").getFullPathName());
    EXPECT_EQ (browser->listing.currentFolder(), pads);
    EXPECT_EQ (browser->cats.getSelectedRow(), pads + 2);

    chooseFolder (bank ("Keys"));
    guitest::click (browser->newFolderButton);
    EXPECT_EQ (panel.explanation,
               "The new folder goes inside \"Keys\". Right-click a folder to create one inside that folder instead.");

    const std::pair<const char*, const char*> refusals[] {
        { "", "The name is empty." },
        { "a/b", "Names cannot contain  / \\ : * ? \" < > |" },
    };

    // Neither refusal closes the panel, so the same one takes the next name, and Soft below still
    // goes into Keys as announced.
    for (const auto& [name, message] : refusals)
    {
        typeNameAndReturn (name);
        EXPECT_EQ (said(), message);
        EXPECT_TRUE (panel.isVisible());
    }

    typeNameAndReturn ("Soft");
    EXPECT_TRUE (bank ("Keys/Soft").isDirectory());

    // Making Soft also put it on show, so Keys has to be chosen again; otherwise the second Soft
    // would go inside the first and clash with nothing.
    chooseFolder (bank ("Keys"));
    guitest::click (browser->newFolderButton);
    typeNameAndReturn ("Soft");
    EXPECT_EQ (said(), "Folder \"Soft\" already exists.");

    ::chmod (bank ("Keys").getFullPathName().toRawUTF8(), 0555);
    // The panel is still open after the refusal and still means Keys, which has just been made
    // read-only.
    typeNameAndReturn ("Hard");
    EXPECT_EQ (said(), "Could not create that folder (permissions?)");
    EXPECT_FALSE (bank ("Keys/Hard").exists());
    ::chmod (bank ("Keys").getFullPathName().toRawUTF8(), 0755);
}

TEST_F (BankOrganising, AFolderRenameTakesItsPresetsStarsLoadedPresetAndSlotsAlong)
{
    const auto organ = addPreset ("Keys/Organ");
    addPreset ("Pads/Soft");
    juce::String error;
    ASSERT_TRUE (toggleFavourite (organ, error));
    processor.setLoadedPreset (organ.getFullPathName(), "Organ");
    // The star, the loaded preset and slot 1 all hold the old folder in their paths, so each shows
    // on its own whether the folder rename reaches it.
    processor.abSlots.infos[1].path = organ.getFullPathName();
    open();

    // The loaded preset is selected, so RENAME renames it, even with the folder list acted on last.
    chooseFolder (bank ("Keys"));
    guitest::click (browser->renameButton);
    EXPECT_TRUE (browser->savePanel.renaming);
    // Escape backs out with nothing renamed, so the same button can be tried again below with only
    // the selection changed.
    guitest::pressKey (browser->savePanel.nameEditor, escape);

    // Left hands the keys to the folder list and leaves no preset selected: now the folder is meant.
    EXPECT_TRUE (guitest::pressKey (browser->files, Key (Key::leftKey)));
    guitest::click (browser->renameButton);
    auto& panel = browser->savePanel;
    // The same button and the same panel now rename the folder; the label and the name in the
    // field tell the two uses apart.
    EXPECT_EQ (panel.nameLabel.getText(), "RENAME FOLDER");
    EXPECT_EQ (panel.nameEditor.getText(), "Keys");
    EXPECT_EQ (panel.explanation, "Rename the folder. The presets inside keep their own names untouched.");

    typeNameAndReturn ("Keys");                       // its own name: the panel closes, nothing said
    EXPECT_FALSE (panel.isVisible());

    guitest::click (browser->renameButton);
    // Pads is the name of another folder, so it is refused and the panel stays open for the next
    // try.
    typeNameAndReturn ("Pads");
    EXPECT_EQ (said(), "\"Pads\" already exists.");

    typeNameAndReturn ("keys");                       // only the letter case changes
    const auto moved = bank ("keys/Organ.N75Preset");
    EXPECT_EQ (said(), "Folder renamed to \"keys\".");
    EXPECT_TRUE (moved.existsAsFile());
    // On a case-sensitive file system Keys and keys are two names, so the old one has to be gone
    // and not remain beside the new one.
    EXPECT_FALSE (bank ("Keys").exists());
    EXPECT_EQ (loadedPath(), moved.getFullPathName());
    EXPECT_EQ (processor.abSlots.infos[1].path, moved.getFullPathName());
    // Only the folder part of the entry changes: Keys/Organ.N75Preset becomes
    // keys/Organ.N75Preset.
    EXPECT_EQ (loadFavouritesList(), juce::StringArray ("keys/Organ.N75Preset"));
    EXPECT_EQ (browser->listing.currentFolder(), browser->getFolderIndex (bank ("keys").getFullPathName()));
}

TEST_F (BankOrganising, RenameAndDeleteSayWhatTheyActOnWhenTheyCannot)
{
    open();

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        // A reference, because a component cannot be copied and the click has to reach the
        // browser's own button.
        juce::TextButton& button;
        juce::String message;
    };

    // For "nothing selected", clearing the preset rows is not enough: folderListActive has to be
    // off too, or the buttons could still mean the folder. RENAME of the root also clears the
    // preset rows, since a selected preset would be renamed instead, while DELETE goes by the
    // folder list just clicked. Row 0 is Favorites, which has no folder on disk behind it, so
    // there is nothing to rename or delete and no place to put a new folder.
    const Case cases[] {
        { "RENAME with nothing selected", [&] { browser->files.deselectAllRows(); browser->folderListActive = false; },
          browser->renameButton, "Select a preset to rename, or pick a folder on the left." },
        { "DELETE with nothing selected", [&] { browser->files.deselectAllRows(); browser->folderListActive = false; },
          browser->deleteButton, "Select a preset to delete, or pick a folder on the left." },
        { "RENAME of the bank itself", [&] { chooseFolder (getBankRoot()); browser->files.deselectAllRows(); },
          browser->renameButton, "That is the preset bank itself, not a folder. Select a folder to rename it." },
        { "DELETE of the bank itself", [&] { chooseFolder (getBankRoot()); },
          browser->deleteButton, "That is the preset bank itself, not a folder. Select a folder to delete it." },
        { "RENAME of a view", [&] { clickRow (browser->cats, 0); },
          browser->renameButton, "Favorites is a view, not a folder. Click a preset to rename it, or pick a folder on the left." },
        { "DELETE of a view", [&] { clickRow (browser->cats, 0); },
          browser->deleteButton, "Favorites is a view, not a folder. Click a preset to delete it, or pick a folder on the left." },
        { "NEW FOLDER in a view", [&] { clickRow (browser->cats, 0); },
          browser->newFolderButton, "Pick a folder on the left first; Favorites is a view, not a place a folder can go inside." },
    };

    for (const auto& c : cases)
    {
        // The state is built right before the click, because the previous case leaves its own
        // selection behind.
        c.arrange();
        guitest::click (c.button);
        EXPECT_EQ (said(), c.message) << c.what;
        // A refusal at the button opens no panel, so the cases need no Escape between them.
        EXPECT_FALSE (browser->isInlinePanelOpen()) << c.what;
    }
}
