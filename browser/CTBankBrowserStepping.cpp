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
}

//==================================================================================================
juce::String CTBankBrowser::getStepOrderKey() const
{
    if (viewMode == favouritesView)
        return "*";

    if (viewMode == searchView)
        return searchBox.getText() + "?";

    return "walk";
}

juce::String CTBankBrowser::getViewName() const
{
    return viewMode == favouritesView ? "Favorites" : "Search";
}

bool CTBankBrowser::isSamePresetName (const juce::String& name, const juce::String& path)
{
    return sanitiseDisplayText (bankindex::presetNameOf (path)) == name;
}

void CTBankBrowser::updateStepNeighbours (int row)
{
    if (! juce::isPositiveAndBelow (row, listedPaths.size()))
    {
        prevStepPath.clear();
        nextStepPath.clear();
        stepOrderKey.clear();
        return;
    }

    if (viewMode == folderView)
    {
        const auto order = stepOrderList != nullptr ? *stepOrderList : collectAllPresets();

        if (const int i = order.indexOf (listedPaths[row]); i >= 0)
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
        // A closed browser steps through the bank as it is on disk now.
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
