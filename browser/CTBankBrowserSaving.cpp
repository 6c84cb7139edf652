/*
 * Turns the panel's fields into preset files and keeps the loaded preset, the list and the status
 * line in step with them. Opening goes in a fixed order: resetInlinePanels clears the last use,
 * the fields are filled, the action button gets a handler that remembers the mode or path, and
 * openSavePanel shows the result. That handler checks the fields, writes, and then tells the
 * processor about the file before the panel closes. The processor may be null, and the code here
 * tests for that before using it.
 */
#include "browser/CTBankBrowser.h"
#include "browser/BankIndex.h"

#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

// The operations that write presets: SAVE over the loaded preset, SAVE AS a new one in the folder
// shown, the startup Default, and the description and tags of one preset. Each looks at the disk
// again right before it writes and answers with one sentence; a refusal at OK keeps the panel
// open so the user can correct the fields.

using bankindex::inQuotes;

namespace
{
    constexpr const char* nothingLoadedText = "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).";
    constexpr const char* nothingLoadedAnyMoreText =
        "There is nothing loaded to overwrite any more (the host restored this session's state). Use SAVE AS.";
    constexpr const char* startupDefaultNote = "Loaded on every new instance of N75.";
    constexpr const char* saveNameLabel = "NAME (fixed - a different name is SAVE AS or RENAME)";
    constexpr const char* editNameLabel = "NAME (fixed - this edits the description and tags only)";

    // Two paths name one preset: the same text, or the same entry on disk under another spelling
    // (never one of two files whose names differ only in case).
    bool isSamePreset (const juce::String& a, const juce::String& b)
    {
        // Two empty paths do not match, so having nothing loaded is never taken for a preset.
        // Equal text answers without asking the disk and also holds for a file that is gone.
        return a.isNotEmpty() && (a == b || platform::areSameEntry (juce::File (a), juce::File (b)));
    }
}

//==================================================================================================
juce::String CTBankBrowser::getLoadFailureText (const juce::String& path, const juce::String& whatHappened)
{
    // A file that is still there must have failed in the reading; otherwise whatHappened completes
    // the sentence, as in "Moved or vanished; nothing changed."
    if (path.isNotEmpty() && juce::File (path).existsAsFile())
        return "Could not read that file.";

    return "Moved or vanished; " + whatHappened + ".";
}

bool CTBankBrowser::isLoadedPreset (const juce::String& path) const
{
    return processor != nullptr && isSamePreset (processor->getLoadedPresetPath(), path);
}

// Returns true if the text may be saved; otherwise the reason is already in the status line and
// the caller just stops.
bool CTBankBrowser::checkDescriptionField (const juce::String& text)
{
    const auto error = describeNoteOverflow (text);

    if (error.isNotEmpty())
        showStatus (capitaliseFirstLetter (error));

    return error.isEmpty();
}

bool CTBankBrowser::checkTagsField (const juce::String& text)
{
    const auto error = validateTagList (text);

    if (error.isNotEmpty())
        showStatus (capitaliseFirstLetter (error));

    return error.isEmpty();
}

//==================================================================================================
// The panel.

void CTBankBrowser::resetInlinePanels()
{
    // Runs before a panel is set up, so nothing from an earlier use shows through. The name and
    // description texts are not cleared here; whoever opens the panel sets them.
    warningPanel.setVisible (false);
    closeSavePanel();
    savePanel.pendingFolderPath.clear();
    savePanel.newFolderParent.clear();

    savePanel.setNameEditable (true);
    savePanel.nameLabel.setText ("NAME", juce::dontSendNotification);
    savePanel.showPresetFields (true);

    savePanel.tagsEditor.clear();
    // clear() does not call onTextChange, so the counter has to be refreshed by hand.
    updateTagCounter();

    savePanel.explanation.clear();
    // Removes the previous handler, which may still hold the path of another preset. The caller
    // must set a new one before opening the panel.
    savePanel.actionButton.onClick = nullptr;
}

void CTBankBrowser::setUpPresetFields (const juce::String& description, const juce::String& tagsText)
{
    savePanel.descriptionEditor.setText (description, false);
    savePanel.tagsEditor.setText (tagsText, false);
    // The setText calls above pass false and send no change message, so the counters would keep
    // their old numbers without these updates.
    updateDescriptionCounter();
    updateTagCounter();
}

void CTBankBrowser::fillNameFromLoadedPreset()
{
    const auto path = processor != nullptr ? processor->getLoadedPresetPath() : juce::String();
    savePanel.nameEditor.setText (withModeSuffix (bankindex::presetNameOf (path), false, 0), false);
}

//==================================================================================================
// SAVE and SAVE AS.

void CTBankBrowser::saveClicked (bool saveAs)
{
    // SAVE AS writes into the folder being shown, which a view does not have; SAVE goes by the
    // loaded preset's path. Refusing before the reset leaves a panel that is already open as it
    // was.
    if (saveAs && listing.viewMode() != folderView)
    {
        showStatus ("Pick a folder on the left to save into; " + getViewName()
                    + " is a view, not a folder. SAVE (overwrite the loaded preset) still works from here.");
        return;
    }

    resetInlinePanels();
    juce::String description, tagsText;

    if (! saveAs)
    {
        const auto loaded = processor != nullptr ? processor->getLoadedPresetPath() : juce::String();

        if (loaded.isEmpty())
        {
            showStatus (nothingLoadedText);
            return;
        }

        if (! juce::File (loaded).existsAsFile())
        {
            showStatus (describeMissingLoadedPreset (juce::File (loaded)));
            return;
        }

        // A file that exists but cannot be read does not stop the save: the panel opens with an
        // empty description and no tags.
        if (PresetData data; readPresetFile (juce::File (loaded), data))
        {
            description = withModeNote (data.note, false, 0);
            tagsText = joinTags (data.tags);
        }
    }

    savePanel.setNameEditable (saveAs);
    savePanel.nameLabel.setText (saveAs ? "NAME" : saveNameLabel, juce::dontSendNotification);

    if (saveAs)
        savePanel.nameEditor.clear();
    else
        fillNameFromLoadedPreset();

    setUpPresetFields (description, tagsText);
    // saveAs is captured by value, so the button keeps the mode the panel was opened in.
    savePanel.actionButton.onClick = [this, saveAs] { confirmSavePanel (saveAs); };
    // With SAVE the name is locked, so the cursor goes to the first field that can be edited.
    openSavePanel (saveAs ? savePanel.nameEditor : savePanel.descriptionEditor);
}

void CTBankBrowser::confirmSavePanel (bool saveAs)
{
    juce::String name;

    if (saveAs)
    {
        name = savePanel.nameEditor.getText().trim();

        if (const auto error = validatePresetName (name); error.isNotEmpty())
        {
            showStatus (capitaliseFirstLetter (error));
            return;
        }
    }
    else
    {
        // Asks the processor again instead of reading the locked field, because the loaded preset
        // may have changed while the panel was open.
        name = bankindex::presetNameOf (processor != nullptr ? processor->getLoadedPresetPath() : juce::String());
    }

    if (name.isEmpty())
    {
        showStatus (nothingLoadedAnyMoreText);
        // Closes the panel, unlike the field errors, since no correction in the fields could help
        // here.
        closeSavePanel();
        return;
    }

    const auto description = savePanel.descriptionEditor.getText();
    const auto tagsText = savePanel.tagsEditor.getText();

    // The tags are checked only if the description passes, so the status line shows the first
    // problem and is not overwritten by a second.
    if (checkDescriptionField (description) && checkTagsField (tagsText))
        commitSave (name, description, tagsText, saveAs);
}

// Captures the sound, settles the target, then either writes straight to it or writes to the old
// file and renames that. Everything that reports success (loaded preset, list, selection,
// callback, status) comes after the disk work. Failures up to the first write return with the
// panel still open.
void CTBankBrowser::commitSave (const juce::String& name, const juce::String& description,
                                const juce::String& tagsText, bool saveAs)
{
    if (processor == nullptr)
        return;

    auto data = processor->capturePresetData (name, description);
    data.tags = splitTags (tagsText);

    const auto& folders = listing.folderPaths();
    // The index may lie outside the list when no folder is selected; an empty File then stands for
    // no folder.
    const auto folder = juce::isPositiveAndBelow (listing.currentFolder(), folders.size())
                            ? juce::File (folders[listing.currentFolder()]) : juce::File();
    const auto loaded = processor->getLoadedPresetInfo();
    const auto resolved = resolveSaveTarget (juce::File (loaded.path), loaded.modTimeMs, folder, saveAs, data.name);

    if (resolved.error.isNotEmpty())
    {
        showStatus (resolved.error);
        return;
    }

    const auto& target = resolved.target;
    const auto& renameFrom = resolved.renameFrom;
    // Compares the path texts, because juce::File ignores case on some platforms and a change from
    // "Bass" to "bass" would not count as a rename.
    const bool renames = renameFrom != juce::File() && renameFrom.getFullPathName() != target.getFullPathName();
    juce::String favouritesError;

    if (renames)
    {
        // The new values go into the old file first, so a failed rename loses nothing.
        if (! writePresetFile (renameFrom, data, nullptr))
        {
            showStatus ("Could not write that file. Nothing was changed.");
            return;
        }

        if (! renamePresetFile (renameFrom, target))
        {
            // The new values are already in the old file, so this counts as a save under the old
            // name: the loaded preset stays at the old path, the panel closes and the callback
            // still runs.
            loadedName = bankindex::presetNameOf (renameFrom.getFullPathName());
            processor->setLoadedPreset (renameFrom.getFullPathName(), loadedName);
            closeSavePanel();
            refreshBank();

            if (onPresetLoaded)
                onPresetLoaded (loadedName);

            showStatus ("Saved, but could not rename the file to " + inQuotes (data.name)
                        + " (something took that name, or permissions). The name will follow on the next save.");
            return;
        }

        // Failing to move the star does not undo the save; it just adds a sentence to the final
        // status.
        moveFavourites (renameFrom, target, favouritesError);
        noteFileChanged (renameFrom.getFullPathName());
    }
    else if (! writePresetFile (target, data, nullptr))
    {
        showStatus ("Could not write that file.");
        return;
    }

    // Done after the write, so that what the processor records matches the file now on disk. The
    // list is then refreshed before the selection, because a new or renamed file has no row until
    // then.
    processor->setLoadedPreset (target.getFullPathName(), data.name);
    loadedName = data.name;
    closeSavePanel();
    refreshBank();
    selectPresetPath (target.getFullPathName());

    if (onPresetLoaded)
        onPresetLoaded (loadedName);

    // A SAVE over "Default 2" beside the startup Default: say the Default itself is untouched.
    const auto defaultFile = getDefaultPresetFile();
    // True for a plain SAVE over "Default 2" in the Default's own folder, false for the Default
    // itself, a rename or a SAVE AS. The name test is a mere prefix, so "Default Pad" counts too.
    const bool besideTheDefault = ! saveAs && ! renames && target != defaultFile
                                && target.getParentDirectory() == defaultFile.getParentDirectory()
                                && target.getFileNameWithoutExtension().startsWith ("Default");

    showStatus ("Saved " + data.name + (besideTheDefault ? " - your startup Default is kept unchanged" : "")
                + (favouritesError.isNotEmpty()
                       ? " Its star DID NOT FOLLOW the new name: the favorites list could not be saved." : ""));
}

//==================================================================================================
// The startup Default.

void CTBankBrowser::saveAsStartupDefault()
{
    if (processor == nullptr)
        return;

    auto data = processor->capturePresetData ("Default", startupDefaultNote);
    const auto defaultFile = getDefaultPresetFile();

    // The Default keeps its tags, and its description unless that is blank.
    if (PresetData current; readPresetFile (defaultFile, current))
    {
        data.tags = current.tags;

        // The standard note from above therefore remains just when there was no readable Default
        // or its description was blank.
        if (current.note.trim().isNotEmpty())
            data.note = current.note;
    }

    if (! writePresetFile (defaultFile, data, processor))
    {
        showStatus ("Could not write the startup default.");
        return;
    }

    // When the Default is itself the loaded preset, its file has just changed, so it is registered
    // again, keeping the path spelling and name it had.
    if (const auto loaded = processor->getLoadedPresetInfo(); isSamePreset (loaded.path, defaultFile.getFullPathName()))
        processor->setLoadedPreset (loaded.path, loaded.name);

    // The list is rebuilt and the folder shown before the preset is selected, since selecting
    // needs its row to be listed.
    refreshBank();
    showFolder (0);
    cats.selectRow (2);
    selectPresetPath (defaultFile.getFullPathName());
    showStatus ("Saved as the startup default (in the bank root); every new insert of N75 starts here. Save over it "
                "again to change it.");
}

//==================================================================================================
// The description and tags of one preset.

void CTBankBrowser::showEditDescriptionPanel()
{
    const int row = getSelectedPresetRow();

    if (row < 0)
    {
        showStatus ("Select a preset first, then EDIT DESCRIPTION AND TAGS.");
        return;
    }

    const auto path = listing.listedPaths()[row];
    PresetData data;

    // The file is read before resetInlinePanels, so a failure leaves the panels untouched.
    if (! readPresetFile (juce::File (path), data))
    {
        showStatus (getLoadFailureText (path, "nothing changed"));
        return;
    }

    resetInlinePanels();
    // Must come after resetInlinePanels, which clears this flag through closeSavePanel.
    savePanel.editingDescription = true;
    savePanel.setNameEditable (false);
    savePanel.nameLabel.setText (editNameLabel, juce::dontSendNotification);
    savePanel.nameEditor.setText (bankindex::presetNameOf (path), false);
    setUpPresetFields (withModeNote (data.note, false, 0), joinTags (data.tags));
    // The path is copied into the handler, so OK writes to the preset the panel was opened for
    // even if another row is selected meanwhile.
    savePanel.actionButton.onClick = [this, path] { writeDescriptionAndTags (path); };
    openSavePanel (savePanel.descriptionEditor);
}

void CTBankBrowser::writeDescriptionAndTags (const juce::String& path)
{
    const auto description = savePanel.descriptionEditor.getText();
    const auto tagsText = savePanel.tagsEditor.getText();

    // Both fields are checked before the disk is touched. This and the failures below return
    // without closing the panel, so the typed text is kept.
    if (! checkDescriptionField (description) || ! checkTagsField (tagsText))
        return;

    const auto name = bankindex::presetNameOf (path);

    // The preset was there when the panel opened but may have gone since, so it is looked up again
    // just before the update.
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
    {
        showStatus (inQuotes (name) + " is gone (moved or deleted outside N75). Nothing was written.");
        return;
    }

    if (! updatePresetNoteAndTags (juce::File (path), description, splitTags (tagsText)))
    {
        showStatus ("Could not update that preset's description and tags.");
        return;
    }

    // The rewrite is the browser's own: the loaded preset's recorded time follows it.
    if (const auto loaded = processor != nullptr ? processor->getLoadedPresetInfo() : LoadedPresetInfo();
        isSamePreset (loaded.path, path))
        processor->setLoadedPreset (loaded.path, loaded.name);

    closeSavePanel();
    updateSelectionHint (getSelectedPresetRow());

    if (listing.viewMode() != folderView)
        postViewRefresh();

    showStatus ("Description and tags updated for " + inQuotes (name) + ".");
}
