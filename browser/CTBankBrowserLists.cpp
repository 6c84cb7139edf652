#include "browser/CTBankBrowser.h"

#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

// The browser's lists of folders and presets, loading a listed preset and stepping through them.

namespace
{
    juce::String presetNameOf (const juce::String& path)
    {
        return juce::File (path).getFileNameWithoutExtension();
    }

    bool isSamePresetName (const juce::String& name, const juce::String& path)
    {
        return sanitiseDisplayText (presetNameOf (path)) == name;
    }

    juce::String parentFolderOf (const juce::String& path)
    {
        return juce::File (path).getParentDirectory().getFullPathName();
    }

    int wrapIndex (int index, int size) noexcept
    {
        return index < 0 ? size - 1 : index >= size ? 0 : index;
    }

    // The index of text in list, the first or the last match; an empty text matches nothing.
    int findExact (const juce::StringArray& list, const juce::String& text, bool lastMatch)
    {
        if (text.isEmpty())
            return -1;

        if (! lastMatch)
            return list.indexOf (text);

        for (int i = list.size(); --i >= 0;)
            if (list[i] == text)
                return i;

        return -1;
    }

    juce::String describeLoadFailure (const juce::String& path)
    {
        return juce::File (path).existsAsFile() ? juce::String ("Could not read that file.")
                                                : juce::String ("Moved or vanished; nothing loaded.");
    }

    bool rootHoldsVisibleEntries (const juce::File& root)
    {
        if (! root.isDirectory())
            return false;

        for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*",
                                                                juce::File::findFilesAndDirectories
                                                                    | juce::File::ignoreHiddenFiles))
        {
            juce::ignoreUnused (entry);
            return true;
        }

        return false;
    }
}

//==================================================================================================
// Folders and lists.

void CTBankBrowser::collectBankFolders (const juce::File& folder, juce::StringArray& list)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*",
                                                            juce::File::findDirectories | juce::File::ignoreHiddenFiles))
    {
        const auto child = entry.getFile();

        if (child.isSymbolicLink() || child.getFileName().startsWithChar ('.'))
            continue;

        list.add (child.getFullPathName());
        collectBankFolders (child, list);
    }
}

juce::StringArray CTBankBrowser::listPresetsInFolder (const juce::String& folderPath)
{
    juce::Array<juce::File> files;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (folderPath), false, "*", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        if (name.endsWithIgnoreCase (presetFileExtension) && ! name.startsWith ("._"))
            files.add (entry.getFile());
    }

    sortPathsNaturally (files);

    for (int i = 1; i < files.size(); ++i)
    {
        if (files[i].getFileNameWithoutExtension().equalsIgnoreCase ("Default"))
        {
            files.move (i, 0);
            break;
        }
    }

    juce::StringArray paths;

    for (const auto& file : files)
        paths.add (file.getFullPathName());

    return paths;
}

juce::StringArray CTBankBrowser::collectAllPresets() const
{
    juce::StringArray all;

    for (const auto& folder : folderPaths)
        all.addArray (listPresetsInFolder (folder));

    return all;
}

void CTBankBrowser::refreshBank()
{
    const auto rememberedFolder = folderPaths[currentFolder];
    const auto rememberedSelection = listedPaths[selectedRow];

    folderPaths.clear();
    listedPaths.clear();
    selectedRow = -1;

    auto root = getBankRoot();

    if (root.getFullPathName().isNotEmpty() && ! root.exists())
        root.createDirectory();

    juce::StringArray found;
    collectBankFolders (root, found);

    juce::Array<juce::File> folders;

    for (const auto& path : found)
        folders.add (juce::File (path));

    sortPathsNaturally (folders);
    folderPaths.add (root.getFullPathName());

    for (const auto& folder : folders)
        folderPaths.add (folder.getFullPathName());

    currentFolder = juce::jmax (0, folderPaths.indexOf (rememberedFolder, true));
    bankHasEntries = rootHoldsVisibleEntries (root);

    pruneMissingFavourites (bankHasEntries);
    favourites = loadFavouritesList();

    if (viewMode == favouritesView)
        showFavourites();
    else
        showFolder (currentFolder);

    if (rememberedSelection.isNotEmpty())
        selectedRow = listedPaths.indexOf (rememberedSelection, true);
}

void CTBankBrowser::showFolder (int folderIndex)
{
    if (folderIndex < 0 || folderIndex >= folderPaths.size())
        return;

    viewMode = folderView;
    currentFolder = folderIndex;
    listedPaths = listPresetsInFolder (folderPaths[folderIndex]);
    selectedRow = -1;
    selectionHint.clear();
    repaint();
}

void CTBankBrowser::showFavourites()
{
    viewMode = favouritesView;
    listedPaths.clear();

    for (const auto& file : getFavouriteFiles())
        listedPaths.add (file.getFullPathName());

    selectedRow = -1;
    selectionHint.clear();
    repaint();
}

bool CTBankBrowser::showFolderOfPath (const juce::String& path)
{
    const int index = folderPaths.indexOf (parentFolderOf (path));

    if (index < 0)
        return false;

    if (index != currentFolder)
        showFolder (index);

    return true;
}

bool CTBankBrowser::selectPresetPath (const juce::String& path)
{
    const int row = listedPaths.indexOf (path, true);

    if (row >= 0)
        selectedRow = row;

    return row >= 0;
}

//==================================================================================================
// Loading.

bool CTBankBrowser::loadPresetAtRow (int row, bool closeAfter)
{
    if (row < 0 || row >= listedPaths.size() || processor == nullptr)
        return false;

    const auto path = listedPaths[row];
    PresetData data;

    if (! readPresetFile (juce::File (path), data))
    {
        showStatus (describeLoadFailure (path));
        return false;
    }

    loadedName = presetNameOf (path);
    processor->applyPresetData (data, loadedName);
    processor->setLoadedPreset (path, loadedName);

    if (savePanel.isVisible())
        closeSavePanel();

    selectedRow = row;
    updateStepNeighbours (row);

    if (onPresetLoaded)
        onPresetLoaded (loadedName);

    if (onStatus && data.note.isNotEmpty())
        onStatus (fitToHelpLine (data.note, fitsHelpLine));

    if (closeAfter)
        setOpen (false);

    repaint();
    return true;
}

juce::String CTBankBrowser::fitToHelpLine (const juce::String& text, const std::function<bool (const juce::String&)>& fits)
{
    if (! fits || text.isEmpty() || fits (text))
        return text;

    // Whole sentences, as many as fit.
    juce::String best;
    const int length = text.length();

    for (int k = 1; k <= length; ++k)
    {
        const auto c = text[k - 1];

        if ((c == '.' || c == '!' || c == '?') && (k == length || juce::CharacterFunctions::isWhitespace (text[k])))
        {
            const auto candidate = text.substring (0, k).trim();

            if (! fits (candidate))
                break;

            best = candidate;
        }
    }

    if (best.isNotEmpty())
        return best;

    // Else whole words, without a trailing comma, semicolon or colon.
    const auto words = juce::StringArray::fromTokens (text, " ", "");
    juce::String sum, accepted;

    for (const auto& word : words)
    {
        if (word.isEmpty())
            continue;

        const auto next = sum.isEmpty() ? word : sum + " " + word;
        const auto offered = next.trimCharactersAtEnd (",;:");

        if (! fits (offered))
            break;

        sum = next;
        accepted = offered;
    }

    if (accepted.isNotEmpty())
        return accepted;

    for (const auto& word : words)
        if (word.isNotEmpty())
            return word;

    return text;
}

//==================================================================================================
// Stepping.

juce::String CTBankBrowser::getStepOrderKey() const
{
    return viewMode == favouritesView ? juce::String ("*") : juce::String ("walk");
}

juce::String CTBankBrowser::getViewName() const
{
    return viewMode == favouritesView ? "Favorites" : "Search";
}

void CTBankBrowser::updateStepNeighbours (int row)
{
    if (row < 0 || row >= listedPaths.size())
    {
        prevStepPath.clear();
        nextStepPath.clear();
        stepOrderKey.clear();
        return;
    }

    if (viewMode == folderView)
    {
        const auto order = stepOrderList != nullptr ? *stepOrderList : collectAllPresets();
        const int i = order.indexOf (listedPaths[row]);

        if (i >= 0)
        {
            const int m = order.size();
            prevStepPath = order[(i + m - 1) % m];
            nextStepPath = order[(i + 1) % m];
            stepOrderKey = getStepOrderKey();
            return;
        }
    }

    const int k = listedPaths.size();
    prevStepPath = listedPaths[(row + k - 1) % k];
    nextStepPath = listedPaths[(row + 1) % k];
    stepOrderKey = getStepOrderKey();
}

int CTBankBrowser::findByNeighbours (const juce::StringArray& order, int delta, bool lastMatch) const
{
    const bool known = stepOrderKey.isNotEmpty() && stepOrderKey == getStepOrderKey();
    const int p = known ? findExact (order, prevStepPath, lastMatch) : -1;
    const int q = known ? findExact (order, nextStepPath, lastMatch) : -1;

    // Where the lost preset stood: back lands on its predecessor, on lands on its successor.
    if (delta < 1)
        return p >= 0 ? p : q < 0 ? order.size() - 1 : q - 1;

    return q >= 0 ? q : p < 0 ? 0 : p + 1;
}

void CTBankBrowser::stepPreset (int delta)
{
    if (processor == nullptr)
        return;

    if (! isVisible())
    {
        refreshBank();

        const auto path = processor->getLoadedPresetPath();

        if (viewMode == folderView && path.isNotEmpty() && juce::File (path).existsAsFile()
            && ! listedPaths.contains (path))
            showFolderOfPath (path);
    }

    if (viewMode == folderView)
        stepAcrossBank (delta);
    else
        stepInList (delta);
}

void CTBankBrowser::stepInList (int delta)
{
    const int n = listedPaths.size();

    if (n == 0)
    {
        showStatus (getViewName() + " is empty. Pick a folder.");
        return;
    }

    int current = findExact (listedPaths, processor->getLoadedPresetPath(), true);
    const auto name = sanitiseDisplayText (loadedName);

    if (current < 0 && name.isNotEmpty())
        for (int i = n; --i >= 0 && current < 0;)
            if (isSamePresetName (name, listedPaths[i]))
                current = i;

    int target;

    if (current >= 0)
    {
        updateStepNeighbours (current);
        target = current + delta;
    }
    else
    {
        target = findByNeighbours (listedPaths, delta, true);
    }

    loadPresetAtRow (wrapIndex (target, n), false);
}

int CTBankBrowser::findInBank (const juce::StringArray& all, const juce::String& loadedPath) const
{
    if (loadedPath.isNotEmpty())
        if (const int i = all.indexOf (loadedPath); i >= 0)
            return i;

    const auto name = sanitiseDisplayText (loadedName);

    if (name.isEmpty())
        return -1;

    const auto firstWhere = [&all] (auto&& accept)
    {
        for (int i = 0; i < all.size(); ++i)
            if (accept (all[i]))
                return i;

        return -1;
    };

    // The loaded file was renamed or moved away: a same-named preset in its folder.
    if (loadedPath.isNotEmpty())
    {
        const auto folder = parentFolderOf (loadedPath);
        return firstWhere ([&] (const juce::String& entry)
                           { return parentFolderOf (entry) == folder && isSamePresetName (name, entry); });
    }

    const int inFolderOnShow = firstWhere ([&] (const juce::String& entry)
                                           { return listedPaths.contains (entry) && isSamePresetName (name, entry); });

    return inFolderOnShow >= 0 ? inFolderOnShow
                               : firstWhere ([&] (const juce::String& entry) { return isSamePresetName (name, entry); });
}

void CTBankBrowser::stepAcrossBank (int delta)
{
    const auto all = collectAllPresets();
    const int n = all.size();

    if (n == 0)
    {
        showStatus ("The bank has no presets.");
        return;
    }

    if (n == 1)
    {
        const bool onlyDefault = all[0] == getDefaultPresetFile().getFullPathName();
        showStatus (onlyDefault ? "Only the Default is in the bank." : "No other preset in the bank.");
        return;
    }

    const int current = findInBank (all, processor->getLoadedPresetPath());
    const int target = wrapIndex (current >= 0 ? current + delta : findByNeighbours (all, delta, false), n);
    const auto path = all[target];

    // A target that vanished before its folder was listed loads nothing.
    if (! showFolderOfPath (path))
        return;

    const int row = listedPaths.indexOf (path);

    if (row < 0)
        return;

    stepOrderList = &all;
    loadPresetAtRow (row, false);
    stepOrderList = nullptr;
}
