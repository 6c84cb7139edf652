/*
 * Renames, deletes and creates bank entries in two steps. A click handler checks the selection,
 * opens the save panel or the warning panel and stores the work as a callback; the commit or
 * delete method runs from that callback and looks at the disk again, since time has passed. After
 * a rename or delete succeeds, the stars, the browser's change records and the processor's loaded
 * preset are brought into line and the list is refreshed. That order matters: a failed disk step
 * returns before the follow-up, and a new path can be selected only once the list holds it.
 */
#include "browser/CTBankBar.h"
#include "browser/CTBankBrowser.h"

#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

// Renaming presets and folders, deleting them to the desktop's Trash after a confirmation, and
// new folders. Each looks at the disk again before it acts; a refusal at OK leaves the panel open
// so the name can be mended. The startup preset "Default" is never renamed or deleted here.
// Letter case counts: "Pad" and "pad" can be two presets on this file system, and neither is ever
// taken for the other.

using bankindex::inQuotes;

namespace
{
    juce::String gonePhrase()
    {
        return "is gone (renamed, moved or deleted outside N75).";
    }

    // Whether anything but entry itself carries target's name in any letter case: "Pad" beside
    // "pad" is another preset here, and the bank never gets a second spelling of a name.
    bool isTakenByAnother (const juce::File& target, const juce::File& entry)
    {
        // Leaving entry itself out lets a preset be renamed from "Pad" to "pad"; without that it
        // would be refused as its own rival.
        return findOtherEntryNamedAlike (target, entry) != juce::File();
    }

    juce::String plural (int n)
    {
        return n == 1 ? juce::String() : juce::String ("s");
    }

    // What the question before a folder's delete says about what goes with it.
    juce::String describeFolderContents (int presets, int others)
    {
        if (presets == 0 && others == 0)
            return "It is empty.";

        auto text = "It contains " + juce::String (presets) + " preset" + plural (presets);

        if (others > 0)
            text << " and " << juce::String (others) << " other file" << plural (others);

        // The verb follows the sum, not either count: 0 presets and 1 other file give "which goes
        // with it", 2 presets and 1 other file give "which go with it".
        text << (presets + others == 1 ? ", which goes with it." : ", which go with it.");
        return text + " You can put them back from the Trash.";
    }
}

//==================================================================================================
// Renaming a preset.

void CTBankBrowser::renameClicked()
{
    const int row = getSelectedPresetRow();

    // A selected preset wins over the folder list, so the folder branch is taken only when no
    // preset row is selected.
    if (folderListActive && row < 0)
    {
        if (listing.viewMode() != folderView)
            showStatus (getViewName() + " is a view, not a folder. Click a preset to rename it, or pick a folder on the left.");
        else if (! isFolderBelowTheRoot (listing.currentFolder()))
            showStatus ("That is the preset bank itself, not a folder. Select a folder to rename it.");
        else
            showRenameFolderPanel (listing.folderPaths()[listing.currentFolder()]);

        return;
    }

    if (row < 0)
    {
        showStatus ("Select a preset to rename, or pick a folder on the left.");
        return;
    }

    resetInlinePanels();
    savePanel.renaming = true;
    const auto path = listing.listedPaths()[row];

    if (isDefaultPresetFile (path))
    {
        showStatus ("\"Default\" is the startup preset and cannot be renamed. Every new instance looks for it by that name.");
        resetInlinePanels();
        return;
    }

    PendingRename pending;
    pending.path = path;
    pending.oldName = bankindex::presetNameOf (path);
    // Taken before the contents are read. A write that lands between the two leaves an older time
    // here, so commitRenamePreset refuses instead of working from stale contents.
    pending.modTimeMs = platform::modificationTimeMs (juce::File (path));

    if (! readPresetFile (juce::File (path), pending.data))
    {
        showStatus (getLoadFailureText (path, "nothing renamed"));
        resetInlinePanels();
        return;
    }

    savePanel.nameEditor.setText (pending.oldName, false);
    // The description is shown with the channel mode turned off in the call; commitRenamePreset
    // calls withModeNote again with the preset's own mode.
    setUpPresetFields (withModeNote (pending.data.note, false, 0), joinTags (pending.data.tags));
    // The callback holds its own copy of pending, so selecting another row while the panel is open
    // does not change which preset is renamed.
    savePanel.actionButton.onClick = [this, pending] { commitRenamePreset (pending); };
    openSavePanel (savePanel.nameEditor);
}

void CTBankBrowser::commitRenamePreset (const PendingRename& pending)
{
    const auto typedName = savePanel.nameEditor.getText().trim();

    if (const auto error = validatePresetName (typedName); error.isNotEmpty())
    {
        showStatus (capitaliseFirstLetter (error));
        return;
    }

    const auto descriptionText = savePanel.descriptionEditor.getText();
    const auto tagsText = savePanel.tagsEditor.getText();

    if (! checkDescriptionField (descriptionText) || ! checkTagsField (tagsText))
        return;

    const juce::File file (pending.path);
    const auto& oldName = pending.oldName;

    // A folder of that name also fails existsAsFile. The missing parent is tested first, because
    // then the preset may still exist under a folder name N75 does not know.
    if (! file.existsAsFile())
    {
        if (! file.getParentDirectory().isDirectory())
            showStatus ("The folder that held " + inQuotes (oldName) + " was renamed, moved or deleted outside N75. N75 does "
                        "not guess which folder it became. Nothing was renamed - close this, find the preset in the "
                        "browser and rename it there.");
        else if (file.isDirectory())
            showStatus ("A folder now has the name " + inQuotes (oldName) + ". The preset file is gone. Nothing was renamed.");
        else
            showStatus (inQuotes (oldName) + " is gone (moved or deleted outside N75). Nothing was renamed.");

        return;
    }

    // pending.data dates from the click on rename, and its description and tags are written back
    // later; without this test they could replace a newer edit made elsewhere.
    if (hasChangedOnDisk (file, pending.modTimeMs))
    {
        showStatus (inQuotes (oldName) + " changed on disk since you opened RENAME (another instance, or "
                    + platform::fileManagerName()
                    + "). Nothing was renamed - close this and reopen RENAME to work from the current contents.");
        return;
    }

    // A preset that carries a channel mode keeps its mark in the name and its sentence in the description.
    auto renamed = pending.data;
    renamed.name = withModeSuffix (typedName, renamed.applyMode, renamed.channelMode);
    renamed.note = withModeNote (descriptionText, renamed.applyMode, renamed.channelMode);
    renamed.tags = splitTags (tagsText);

    // The mode suffix was not part of the first check and can turn an accepted name into a refused
    // one, so the final name is checked as well.
    if (const auto error = validatePresetName (renamed.name); error.isNotEmpty())
    {
        showStatus (capitaliseFirstLetter (error));
        return;
    }

    const auto target = platform::childFile (file.getParentDirectory(), renamed.name + presetFileExtension);

    // Only the preset itself may carry the new name, in any letter case.
    if (isTakenByAnother (target, file))
    {
        showStatus (inQuotes (renamed.name) + " already exists there. Nothing was renamed.");
        return;
    }

    if (! renamePresetFile (file, target))
    {
        showStatus ("Could not rename that file to " + inQuotes (renamed.name)
                    + ". Something took that name just now, or the folder refused the write. Nothing was renamed.");
        return;
    }

    finishPresetRename (pending, renamed, target);
}

void CTBankBrowser::finishPresetRename (const PendingRename& pending, const PresetData& renamed, const juce::File& target)
{
    const juce::File file (pending.path);
    const auto targetPath = target.getFullPathName();

    juce::String starError;
    moveFavourites (file, target, starError);
    noteFileChanged (pending.path);
    // Written into the file at its new place. A failure here does not undo the rename; the report
    // says that the description and tags are still the old ones.
    const bool contentsUpdated = rewritePresetMetadata (target, renamed);

    // Unlike a move, a rename leaves the A/B slots' paths as they were.
    const auto loadedPath = processor != nullptr ? processor->getLoadedPresetPath() : juce::String();
    const bool loadedWasRenamed = loadedPath.isNotEmpty() && loadedPath == pending.path;

    if (loadedWasRenamed)
        processor->setLoadedPreset (targetPath, renamed.name);

    // With no loaded path there is only the name to go by: if the browser shows "Pad" as loaded
    // and "Pad" becomes "Pad 2", the shown name follows. A loaded path that differs means another
    // preset, even one of the same name, and is left alone.
    if (loadedWasRenamed || (loadedPath.isEmpty() && loadedName == pending.oldName))
    {
        loadedName = renamed.name;

        if (onPresetNameChanged)
            onPresetNameChanged (renamed.name);
    }

    closeSavePanel();
    refreshBank();
    selectPresetPath (targetPath);

    auto report = "Renamed to " + renamed.name;

    if (! contentsUpdated)
        report << ", but could not update the file's contents - its description and tags are still the old ones.";

    if (starError.isNotEmpty())
        report << " Its star DID NOT FOLLOW: the favorites list could not be saved.";

    showStatus (report);
}

//==================================================================================================
// Deleting.

void CTBankBrowser::deleteClicked()
{
    // The folder list is asked first, so while it is active Delete means the folder, not a preset
    // row that may still be selected.
    if (folderListActive)
    {
        if (listing.viewMode() != folderView)
            showStatus (getViewName() + " is a view, not a folder. Click a preset to delete it, or pick a folder on the left.");
        else if (! isFolderBelowTheRoot (listing.currentFolder()))
            showStatus ("That is the preset bank itself, not a folder. Select a folder to delete it.");
        else
            confirmDeleteFolder (listing.folderPaths()[listing.currentFolder()]);

        return;
    }

    const int row = getSelectedPresetRow();

    if (row < 0)
    {
        showStatus ("Select a preset to delete, or pick a folder on the left.");
        return;
    }

    const auto path = listing.listedPaths()[row];

    if (isDefaultPresetFile (path))
    {
        showStatus ("\"Default\" is the startup preset and cannot be deleted here. Save over it to change what a new "
                    "instance starts with.");
        return;
    }

    // Nothing is deleted yet. The callback keeps the path by value, so the confirmed preset is the
    // one named in the question, whatever is selected by then.
    showWarningPanel ("Delete " + inQuotes (bankindex::presetNameOf (path)) + "?", [this, path] { deletePresetToTrash (path); });
}

void CTBankBrowser::deletePresetToTrash (const juce::String& path)
{
    const auto name = bankindex::presetNameOf (path);
    const juce::File file (path);

    if (! presetIsStillThere (path, inQuotes (name) + " is already gone (deleted or moved outside N75). It was NOT moved to the Trash."))
        return;

    // Into the desktop's Trash, from where it can be put back; never removed outright.
    if (! movePresetToTrash (file))
    {
        showStatus ("Could not move that preset to the Trash (permissions?). It was NOT deleted.");
        return;
    }

    if (processor != nullptr && processor->getLoadedPresetPath() == path)
        handleLoadedPresetDeleted (path, processor->getLoadedPresetName());

    juce::String starError;
    removeFromFavourites (file, starError);
    noteFileChanged (path);
    refreshBank();

    showStatus (juce::String ("Deleted (moved to the Trash).")
                + (starError.isNotEmpty() ? " Its star is still listed: the favorites list could not be saved." : ""));
}

void CTBankBrowser::handleLoadedPresetDeleted (const juce::String& path, const juce::String& name)
{
    if (processor == nullptr)
        return;

    // The preset stops being the loaded one, but its path and name are kept as unresolved. Both
    // are passed in by the caller, so they do not have to be read from the processor after the
    // clear.
    processor->clearLoadedPreset();
    processor->setUnresolvedPreset (path, name);

    // The preset bar shows the name as deleted at once, not at its next check.
    std::function<void (juce::Component&)> checkBars = [&checkBars] (juce::Component& c)
    {
        // The function captures itself by reference to recurse through the children; that holds
        // because it is a local that outlives the walk below.
        if (auto* bar = dynamic_cast<CTBankBar*> (&c))
            bar->timerCallback();

        for (auto* child : c.getChildren())
            checkBars (*child);
    };

    // Starting at the top-level component reaches a bar that sits outside the browser's own
    // children.
    checkBars (*getTopLevelComponent());
}

void CTBankBrowser::confirmDeleteFolder (const juce::String& folder)
{
    const auto name = bankindex::folderNameOf (folder);

    if (! juce::File (folder).isDirectory())
    {
        showStatus ("The folder " + inQuotes (name) + " " + gonePhrase() + " Nothing was deleted.");
        noteFolderChanged (folder);
        refreshBank();
        return;
    }

    // Links inside are not followed: what they lead to stays where it is.
    int presets = 0, others = 0;
    countFolderContents (juce::File (folder), presets, others);

    showWarningPanel ("Move the folder " + inQuotes (name) + " to the Trash?\n\n" + describeFolderContents (presets, others),
                      [this, folder] { deleteFolderToTrash (folder); });
}

void CTBankBrowser::deleteFolderToTrash (const juce::String& folder)
{
    const auto name = bankindex::folderNameOf (folder);
    const juce::File folderFile (folder);

    // The question can stay open for a while, so the folder is looked up again; if it is gone, the
    // list moves to its parent and the stars stay.
    if (! folderFile.isDirectory())
    {
        showStatus ("The folder " + inQuotes (name) + " " + gonePhrase()
                    + " It was NOT moved to the Trash, and no stars were changed.");
        noteFolderChanged (folder);
        showParentAfterFolderGone (folderFile);
        return;
    }

    if (! movePresetToTrash (folderFile))
    {
        showStatus ("Could not move that folder to the Trash.");
        return;
    }

    // The slash limits this to presets inside the folder: deleting /bank/Bass does not touch a
    // loaded /bank/Bass 2/Sub.
    if (processor != nullptr)
        if (const auto loaded = processor->getLoadedPresetPath(); loaded.startsWith (folder + "/"))
            handleLoadedPresetDeleted (loaded, processor->getLoadedPresetName());

    juce::String starError;
    removeFromFavourites (folderFile, starError);
    noteFolderChanged (folder);
    showParentAfterFolderGone (folderFile);

    showStatus ("Folder " + inQuotes (name) + " moved to the Trash."
                + (starError.isNotEmpty() ? " Its stars are still listed: the favorites list could not be saved." : ""));
}

void CTBankBrowser::showParentAfterFolderGone (const juce::File& folder)
{
    // Deleting /bank/A/B shows /bank/A. A parent that is not in the list gives a negative index,
    // which becomes 0, the bank root.
    listing.setCurrentFolder (juce::jmax (0, getFolderIndex (folder.getParentDirectory().getFullPathName())));
    // With the folder list still active, the next click on Delete would ask about the parent
    // folder now shown.
    folderListActive = false;
    refreshBank();
}

//==================================================================================================
// Folders.

bool CTBankBrowser::isFolderBelowTheRoot (int folderIndex) const
{
    // Index 0 is the bank root. With three entries in the list, 1 and 2 pass while -1, 0 and 3 do
    // not.
    return folderIndex >= 1 && folderIndex < listing.folderPaths().size();
}

void CTBankBrowser::newFolderClicked()
{
    if (listing.viewMode() != folderView)
    {
        showStatus ("Pick a folder on the left first; " + getViewName() + " is a view, not a place a folder can go inside.");
        return;
    }

    resetInlinePanels();
    savePanel.folderPanel = true;
    const int current = listing.currentFolder();
    // The parent is fixed when the panel opens, so picking another folder before OK does not by
    // itself send the new folder there.
    savePanel.newFolderParent = listing.folderPaths()[current];

    const auto place = current == 0 ? juce::String (bankTopText) : inQuotes (getFolderLabel (current));
    savePanel.explanation = "The new folder goes inside " + place
                          + ". Right-click a folder to create one inside that folder instead.";
    savePanel.showPresetFields (false);
    savePanel.nameLabel.setText ("FOLDER NAME", juce::dontSendNotification);
    savePanel.nameEditor.clear();
    savePanel.actionButton.onClick = [this] { commitFolderPanel(); };
    openSavePanel (savePanel.nameEditor);
}

void CTBankBrowser::showRenameFolderPanel (const juce::String& folder)
{
    newFolderClicked();

    // Outside folder view the panel did not open: nothing to rename into.
    if (! savePanel.folderPanel)
        return;

    // A path here is what tells commitFolderPanel to rename; while it is empty, the same button
    // creates a folder.
    savePanel.pendingFolderPath = folder;
    savePanel.nameEditor.setText (bankindex::folderNameOf (folder), false);
    savePanel.explanation = "Rename the folder. The presets inside keep their own names untouched.";
    savePanel.nameLabel.setText ("RENAME FOLDER", juce::dontSendNotification);
    savePanel.repaint();
}

void CTBankBrowser::commitFolderPanel()
{
    const auto name = savePanel.nameEditor.getText().trim();
    // Read before anything is refreshed or renamed, so renameFolder can select the same preset
    // again under its new path.
    const auto selectedPreset = getSelectedPresetPath();

    if (const auto error = validatePresetName (name); error.isNotEmpty())
    {
        showStatus (capitaliseFirstLetter (error));
        return;
    }

    // This refers to the panel's own field, which renameFolder clears; the juce::File built below
    // is a separate copy and keeps the old path.
    const auto& pending = savePanel.pendingFolderPath;

    if (pending.isEmpty())
        createFolder (name);
    else
        renameFolder (juce::File (pending), name, selectedPreset);
}

void CTBankBrowser::createFolder (const juce::String& name)
{
    const auto parent = savePanel.newFolderParent.isNotEmpty() ? juce::File (savePanel.newFolderParent) : getBankRoot();
    const auto target = platform::childFile (parent, name);

    if (findOtherEntryNamedAlike (target, {}).isDirectory())
    {
        showStatus ("Folder " + inQuotes (name) + " already exists.");
        return;
    }

    // The call returns an error text, so an empty string means the folder is there.
    if (createMissingBankFolders (target).isNotEmpty())
    {
        showStatus ("Could not create that folder (permissions?)");
        return;
    }

    closeSavePanel();
    refreshBank();
    showCreatedFolder (target);
    showStatus ("Folder " + inQuotes (name) + " ready; Save will put presets in it.");
}

void CTBankBrowser::renameFolder (const juce::File& folder, const juce::String& name, const juce::String& selectedPreset)
{
    // The comparison is exact: "Bass" to "Bass" just closes the panel, while "Bass" to "bass" goes
    // on to a real rename.
    if (name == folder.getFileName())
    {
        closeSavePanel();
        return;
    }

    const auto target = platform::childFile (folder.getParentDirectory(), name);

    // A change of letter case only goes ahead; any other entry of that name refuses it.
    if (isTakenByAnother (target, folder))
    {
        showStatus (inQuotes (name) + " already exists.");
        return;
    }

    if (! renamePresetFile (folder, target))
    {
        showStatus ("Could not rename that folder to " + inQuotes (name)
                    + ". Something took that name just now, or the bank refused the write.");
        return;
    }

    const auto oldPath = folder.getFullPathName();
    const auto newPath = target.getFullPathName();
    juce::String starError;
    moveFavourites (folder, target, starError);
    noteFolderChanged (oldPath);
    // The processor's paths follow a folder rename just as they follow a folder move, A/B slots
    // included.
    followFolderMove (oldPath, newPath);

    // Cleared so that the panel no longer counts as a rename.
    savePanel.pendingFolderPath.clear();
    closeSavePanel();
    refreshBank();
    showCreatedFolder (target);

    // Renaming /bank/Old to /bank/New turns the selected /bank/Old/Lead into /bank/New plus
    // "/Lead", the text from position 9 on. A preset outside the folder keeps its path and is not
    // selected again here.
    if (selectedPreset.startsWith (oldPath + "/"))
        selectPresetPath (newPath + selectedPreset.substring (oldPath.length()));

    showStatus ("Folder renamed to " + inQuotes (name) + "."
                + (starError.isNotEmpty() ? " The stars inside DID NOT FOLLOW: the favorites list could not be saved." : ""));
}

void CTBankBrowser::showCreatedFolder (const juce::File& folder)
{
    const auto& folders = listing.folderPaths();

    for (int i = 0; i < folders.size(); ++i)
    {
        // The match is by exact path; if the refreshed list lacks the folder, nothing is shown or
        // selected here.
        if (folders[i] == folder.getFullPathName())
        {
            showFolder (i);
            // Two view rows stand above the folders, so folder index 3 is row 5.
            cats.selectRow (i + 2);
        }
    }
}

//==================================================================================================
void CTBankBrowser::showWarningPanel (const juce::String& message, std::function<void()> onConfirm)
{
    closeSavePanel();
    warningPanel.resized();
    warningPanel.confirmHook = [this, onConfirm = std::move (onConfirm)]
    {
        // The action may open the next question, which replaces this hook while it runs.
        const auto action = onConfirm;
        // Hidden before the action runs: done afterwards, it would also hide a further question
        // that the action had opened.
        warningPanel.setVisible (false);

        if (action)
            action();
    };
    warningPanel.cancelHook = [this] { warningPanel.setVisible (false); };
    warningPanel.message = message;
    warningPanel.setVisible (true);
    warningPanel.repaint();
    warningPanel.toFront (true);
}
