/*
 * Turns a drop on the folder list into a star, a refusal or a move on disk. handleCatListDrop
 * sorts the drop by row and by what is dragged, then hands it to starDroppedPreset, movePreset or
 * moveFolder. Both moves run in the same order: look at the disk again, get a destination from
 * findMoveDestination, refuse a taken name, rename, and only after the rename has succeeded update
 * the processor, the stars and the list. A refusal before the rename leaves the stars and the
 * processor's paths as they were.
 */
#include "browser/CTBankBrowser.h"

#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/Platform.h"
#include "storage/PresetBank.h"

// Moving presets and folders by dropping them on the folder list, and starring a preset by
// dropping it on Favorites. Every move renames without replacing anything (renamePresetFile), and
// the stars, the loaded preset, the A/B slots and the records of the browser's own changes follow.

using bankindex::inQuotes;

namespace
{
    constexpr const char* folderGoneText = "That folder is no longer in the bank. Nothing was moved.";

    // Whether a dragged path is a bank entry: inside the root once every symbolic link is
    // resolved, so a drag from elsewhere, or a link that leads out, moves nothing.
    bool isInsideBank (const juce::File& entry)
    {
        return platform::isInsideResolvingLinks (entry, getBankRoot());
    }

    // A destination the bank still holds: the root, or an existing folder inside it.
    bool isBankFolder (const juce::File& folder)
    {
        const auto root = getBankRoot();
        return folder.isDirectory() && (folder == root || platform::isInsideResolvingLinks (folder, root));
    }

}

//==================================================================================================
void CTBankBrowser::handleCatListDrop (const juce::String& description, int row)
{
    const bool isFolderToken = description.startsWith (CatListBox::folderDragPrefix);

    if (row == 0)
    {
        if (isFolderToken)
            showStatus ("Folders cannot be favorites. Star the presets inside it instead.");
        else
            starDroppedPreset (description);

        return;
    }

    if (row == 1)
    {
        showStatus ("Search is a view, not a place. Drop it on a folder, or on Favorites to star it.");
        return;
    }

    // Rows 0 and 1 are the two views, so folder indexes start at row 2: a drop on row 2 gives
    // index 0, the bank root, and row 5 gives index 3. A row of -1 would give -3, which
    // findMoveDestination refuses.
    if (isFolderToken)
        moveFolder (description.fromFirstOccurrenceOf (CatListBox::folderDragPrefix, false, false), row - 2);
    else
        movePreset (description, row - 2);
}

void CTBankBrowser::starDroppedPreset (const juce::String& presetPath)
{
    const auto name = bankindex::presetNameOf (presetPath);
    const juce::File file (presetPath);

    if (! presetIsStillThere (presetPath, inQuotes (name) + " is gone (deleted or moved outside N75). It was not starred."))
        return;

    if (isFavourite (file))
    {
        showStatus (inQuotes (name) + " is already a favorite. Click its star to remove it.");
        return;
    }

    juce::String error;
    // This call toggles, so a preset that has its star already must be turned away above, or the
    // drop would take the star off.
    toggleFavourite (file, error);

    if (error.isNotEmpty())
    {
        showStatus (error);
        return;
    }

    reloadFavourites();

    if (listing.viewMode() != folderView)
        postViewRefresh();

    cats.repaint();
    files.repaint();
    showStatus (inQuotes (name) + " is now a favorite; the file did not move.");
}

//==================================================================================================
juce::File CTBankBrowser::findMoveDestination (const juce::File& dragged, const juce::String& name, int folderIndex)
{
    if (! isInsideBank (dragged))
    {
        showStatus (inQuotes (name) + " is not in the preset bank. Nothing was moved.");
        return {};
    }

    // juce::StringArray gives an empty string for an index out of range, so this lookup may come
    // before the range check.
    const juce::File destination (listing.folderPaths()[folderIndex]);

    if (folderIndex < 0 || ! isBankFolder (destination))
    {
        showStatus (folderGoneText);
        refreshBank();
        return {};
    }

    return destination;
}

void CTBankBrowser::movePreset (const juce::String& presetPath, int folderIndex)
{
    const auto name = bankindex::presetNameOf (presetPath);
    const juce::File preset (presetPath);

    if (! presetIsStillThere (presetPath, inQuotes (name) + " is gone (deleted or moved outside N75). Nothing was moved."))
        return;

    if (isDefaultPresetFile (presetPath))
    {
        showStatus ("\"Default\" is the startup preset and stays in the bank root. Nothing was moved.");
        return;
    }

    const auto destination = findMoveDestination (preset, name, folderIndex);

    // An empty file means findMoveDestination refused and has already told the user why.
    if (destination == juce::File())
        return;

    const auto place = folderIndex == 0 ? juce::String (bankTopText) : inQuotes (destination.getFileName());

    // Exact paths: "Bass" and "bass" are two folders on this file system.
    if (preset.getParentDirectory() == destination)
    {
        showStatus (inQuotes (name) + " is already in " + place + ".");
        return;
    }

    // The file name stays the same, so only the destination can hold a rival. No entry is excluded
    // from the search below, because the preset being moved is known to lie in another folder.
    const auto target = platform::childFile (destination, preset.getFileName());

    // Taken in any letter case: the bank never gets a second spelling of a name.
    if (findOtherEntryNamedAlike (target, {}) != juce::File())
    {
        showStatus (place + " already has a " + inQuotes (name) + ". Rename one of them first; nothing was moved.");
        return;
    }

    // The search above gives the clear message; the rename is what guards the file, since another
    // program can take the name between the two.
    if (! renamePresetFile (preset, target))
    {
        showStatus ("Could not move " + inQuotes (name) + " to " + place
                    + ". Something took that name just now, or the folder refused the write. Nothing was moved.");
        return;
    }

    const auto targetPath = target.getFullPathName();

    if (processor != nullptr)
    {
        // Without this the processor would go on naming a path where no file is left.
        if (processor->getLoadedPresetPath() == presetPath)
            processor->setLoadedPreset (targetPath, bankindex::presetNameOf (targetPath));

        processor->updatePresetPathsAfterMove (presetPath, targetPath);
    }

    juce::String starError;
    const int starsMoved = moveFavourites (preset, target, starError);
    noteFileChanged (presetPath);
    listing.setCurrentFolder (folderIndex);
    refreshBank();
    // Selecting comes after refreshBank, because the new path is not a row in the list until the
    // list is rebuilt.
    selectPresetPath (targetPath);

    auto report = "Moved " + inQuotes (name) + " to " + place + ".";

    // A negative count means stars the list could not store under the new path; starError is the
    // separate case of a list that could not be saved.
    if (starsMoved < 0)
        report << " ITS STAR DID NOT FOLLOW: that folder's name holds a character the favorites list cannot store. "
                  "Rename the folder and star it again.";

    if (starError.isNotEmpty())
        report << " ITS STAR DID NOT FOLLOW: the favorites list could not be saved.";

    showStatus (report);
}

//==================================================================================================
void CTBankBrowser::moveFolder (const juce::String& folderPath, int folderIndex)
{
    const auto name = bankindex::folderNameOf (folderPath);
    const juce::File folder (folderPath);

    if (folderPath.isEmpty() || ! folder.isDirectory())
    {
        showStatus ("The folder " + inQuotes (name) + " is gone (renamed, moved or deleted outside N75). Nothing was moved.");
        noteFolderChanged (folderPath);
        refreshBank();
        return;
    }

    const auto destination = findMoveDestination (folder, name, folderIndex);

    if (destination == juce::File())
        return;

    // A folder cannot be renamed into its own subtree: /bank/A dropped on /bank/A/B stops here,
    // while a drop on /bank/AB goes on, since isAChildOf compares whole path parts.
    if (destination == folder || destination.isAChildOf (folder))
    {
        showStatus ("Cannot move " + inQuotes (name) + " inside itself.");
        return;
    }

    const auto place = folderIndex == 0 ? juce::String (bankTopText) : inQuotes (getFolderLabel (folderIndex));

    if (folder.getParentDirectory() == destination)
    {
        showStatus (inQuotes (name) + " is already in " + place + ".");
        return;
    }

    const auto target = platform::childFile (destination, folder.getFileName());

    if (findOtherEntryNamedAlike (target, {}) != juce::File())
    {
        showStatus (place + " already has a folder called " + inQuotes (name)
                    + ". Rename one of them first; nothing was moved.");
        return;
    }

    if (! renamePresetFile (folder, target))
    {
        showStatus ("Could not move folder " + inQuotes (name) + " to " + place
                    + ". Something took that name just now, or the folder refused the write. Nothing was moved.");
        return;
    }

    followFolderMove (folderPath, target.getFullPathName());

    juce::String starError;
    const int starsMoved = moveFavourites (folder, target, starError);
    noteFolderChanged (folderPath);
    listing.setCurrentFolder (folderIndex);
    refreshBank();

    auto report = "Moved folder " + inQuotes (name) + " to " + place + ", with everything in it.";

    // The count comes back negated, so -3 is reported as 3 stars.
    if (starsMoved < 0)
        report << " " << juce::String (-starsMoved)
               << " star(s) inside DID NOT FOLLOW: the destination folder's name holds a character the favorites list "
                  "cannot store. Rename it and star them again.";

    if (starError.isNotEmpty())
        report << " The stars inside DID NOT FOLLOW: the favorites list could not be saved.";

    showStatus (report);
}

void CTBankBrowser::followFolderMove (const juce::String& oldFolder, const juce::String& newFolder)
{
    if (processor == nullptr)
        return;

    // The slash keeps a sibling out: with /bank/Bass moved, /bank/Bass 2/Sub must not match.
    const auto inside = oldFolder + "/";

    // Only the folder part is replaced: moving /bank/A to /bank/B/A turns /bank/A/Lead into
    // /bank/B/A plus "/Lead", the text from position 7 on. The preset's own name is unchanged, so
    // it is passed back as it was.
    if (const auto loaded = processor->getLoadedPresetPath(); loaded.startsWith (inside))
        processor->setLoadedPreset (newFolder + loaded.substring (oldFolder.length()), processor->getLoadedPresetName());

    // Runs even when the loaded preset lies elsewhere, as other remembered paths may still point
    // into the folder.
    processor->updatePresetPathsAfterMove (oldFolder, newFolder);
}
