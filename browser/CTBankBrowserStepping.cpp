#include "browser/CTBankBrowser.h"

#include "processor/PluginProcessor.h"
#include "storage/PresetBank.h"
#include "storage/PresetNames.h"

// Stepping to the previous or next preset (the preset bar's arrows): through the whole bank in
// folder view, through the list on show in the favourites and search views, wrapping at both ends
// and landing where the loaded preset stood when it was renamed or deleted.

namespace
{
    juce::String parentFolderOf (const juce::String& path)
    {
        return path.upToLastOccurrenceOf ("/", false, false);
    }

    int wrapIndex (int index, int size) noexcept
    {
        return index < 0 ? size - 1 : index >= size ? 0 : index;
    }

    // Where the loaded preset stands in the whole-bank order: by its path, else a preset of its
    // name (in its own folder when it was renamed or moved away, else first in the folder on show).
    int findInBank (const juce::StringArray& all, const juce::String& loadedPath, const juce::String& loadedName,
                    const juce::StringArray& onShow)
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

        if (loadedPath.isNotEmpty())
        {
            const auto folder = parentFolderOf (loadedPath);
            return firstWhere ([&] (const juce::String& entry)
                               { return parentFolderOf (entry) == folder && CTBankBrowser::isSamePresetName (name, entry); });
        }

        const int inFolderOnShow = firstWhere ([&] (const juce::String& entry)
                                               { return onShow.contains (entry) && CTBankBrowser::isSamePresetName (name, entry); });

        return inFolderOnShow >= 0
                 ? inFolderOnShow
                 : firstWhere ([&] (const juce::String& entry) { return CTBankBrowser::isSamePresetName (name, entry); });
    }
}

//==================================================================================================
juce::String CTBankBrowser::getStepOrderKey() const
{
    if (listing.viewMode() == favouritesView)
        return "*";

    if (listing.viewMode() == searchView)
        return searchBox.getText() + "?";

    return "walk";
}

juce::String CTBankBrowser::getViewName() const
{
    return listing.viewMode() == favouritesView ? "Favorites" : "Search";
}

bool CTBankBrowser::isSamePresetName (const juce::String& name, const juce::String& path)
{
    return sanitiseDisplayText (bankindex::presetNameOf (path)) == name;
}

bool CTBankBrowser::isDefaultPresetFile (const juce::String& path)
{
    return path == getDefaultPresetFile().getFullPathName();
}

void CTBankBrowser::stepPreset (int delta)
{
    if (processor == nullptr)
        return;

    if (! isVisible())
    {
        // A closed browser steps through the bank as it is on disk now.
        refreshBank();

        const auto path = processor->getLoadedPresetPath();

        if (listing.viewMode() == folderView && path.isNotEmpty() && juce::File (path).existsAsFile()
            && ! listing.listedPaths().contains (path))
            showFolderOfPath (path);
    }

    if (listing.viewMode() == folderView)
        stepAcrossBank (delta);
    else
        stepInList (delta);
}

void CTBankBrowser::stepInList (int delta)
{
    const auto& listed = listing.listedPaths();
    const int n = listed.size();

    if (n == 0)
    {
        showStatus (getViewName() + " is empty. Pick a folder.");
        return;
    }

    int current = bankindex::findExactPath (listed, processor->getLoadedPresetPath(), true);
    const auto name = sanitiseDisplayText (loadedName);

    if (current < 0 && name.isNotEmpty())
        for (int i = n; --i >= 0 && current < 0;)
            if (isSamePresetName (name, listed[i]))
                current = i;

    int target;

    if (current >= 0)
    {
        updateStepNeighbours (current);
        target = current + delta;
    }
    else
    {
        target = listing.findByNeighbours (listed, delta, true, getStepOrderKey());
    }

    loadPresetAtRow (wrapIndex (target, n), false);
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
        const bool onlyDefault = isDefaultPresetFile (all[0]);
        showStatus (onlyDefault ? "Only the Default is in the bank." : "No other preset in the bank.");
        return;
    }

    const int current = findInBank (all, processor->getLoadedPresetPath(), loadedName, listing.listedPaths());
    const int target = wrapIndex (current >= 0 ? current + delta
                                               : listing.findByNeighbours (all, delta, false, getStepOrderKey()), n);
    const auto path = all[target];

    // A target that vanished before its folder was listed loads nothing.
    if (! showFolderOfPath (path))
        return;

    const int row = listing.listedPaths().indexOf (path);

    if (row < 0)
        return;

    listing.lendStepOrder (&all);
    loadPresetAtRow (row, false);
    listing.lendStepOrder (nullptr);
}

//==================================================================================================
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
