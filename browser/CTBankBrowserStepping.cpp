#include "browser/CTBankBrowser.h"

#include "processor/PluginProcessor.h"
#include "storage/PresetBank.h"
#include "storage/PresetNames.h"

#include <optional>

// Stepping to the previous or next preset (the preset bar's arrows): through the whole bank in
// folder view, through the list on show in the favourites and search views, wrapping at both ends
// and landing where the loaded preset stood when it was renamed or deleted.

namespace
{
    int wrapIndex (int index, int size) noexcept
    {
        return index < 0 ? size - 1 : index >= size ? 0 : index;
    }

    // Where the loaded preset stands in the whole-bank order: by its path, else a preset of its
    // name (in its own folder when it was renamed or moved away, else first in the folder on show,
    // else first in the bank).
    int findInBank (const BrowserListing& listing, const BrowserListing::BankOrder& order,
                    const juce::String& loadedPath, const juce::String& loadedName)
    {
        if (loadedPath.isNotEmpty())
            if (const int i = listing.findInBankOrder (order, loadedPath); i >= 0)
                return i;

        const auto name = sanitiseDisplayText (loadedName);

        if (name.isEmpty())
            return -1;

        const auto& all = order.paths;
        const auto firstWhere = [&all] (int from, int to, auto&& accept)
        {
            for (int i = from; i < to; ++i)
                if (accept (all[i]))
                    return i;

            return -1;
        };

        const auto sameName = [&name] (const juce::String& entry) { return CTBankBrowser::isSamePresetName (name, entry); };

        // The presets of one folder stand together in the order.
        if (loadedPath.isNotEmpty())
        {
            const int folder = listing.getFolderOf (loadedPath);
            return folder < 0 ? -1 : firstWhere (order.folderStarts[(size_t) folder], order.folderStarts[(size_t) folder + 1], sameName);
        }

        int inFolderOnShow = -1;

        for (const auto& entry : listing.listedPaths())
            if (sameName (entry))
                if (const int i = listing.findInBankOrder (order, entry); i >= 0 && (inFolderOnShow < 0 || i < inFolderOnShow))
                    inFolderOnShow = i;

        return inFolderOnShow >= 0 ? inFolderOnShow : firstWhere (0, all.size(), sameName);
    }

    // The text of a path between its last "/" and its extension's dot, when no character of it
    // needs the display text's sanitising (printable ASCII and letters below U+0600, no blank at
    // either end, short); else nothing, and the name must go through sanitiseDisplayText.
    std::optional<juce::String::CharPointerType> plainNameStart (const juce::String& path, int& length)
    {
        const int slash = path.lastIndexOfChar ('/');
        const int dot = path.lastIndexOfChar ('.');
        const int end = dot > slash + 1 ? dot : path.length();
        length = end - slash - 1;

        if (length <= 0 || length * 4 > maxDisplayTextBytes)
            return std::nullopt;

        const auto start = path.getCharPointer() + (slash + 1);
        auto p = start;

        for (int i = 0; i < length; ++i, ++p)
        {
            const auto c = *p;
            const bool edge = i == 0 || i == length - 1;

            if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c >= 0x600 || (edge && (c == ' ' || c >= 0x7f)))
                return std::nullopt;
        }

        return start;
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
    // A whole bank is searched by name: a plain name is its own display text, compared in place.
    int length = 0;

    if (const auto start = plainNameStart (path, length))
    {
        auto p = *start;
        auto q = name.getCharPointer();

        for (int i = 0; i < length; ++i)
            if (p.getAndAdvance() != q.getAndAdvance())
                return false;

        return q.isEmpty();
    }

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
    const auto order = listing.collectBankOrder();
    const auto& all = order.paths;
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

    const int current = findInBank (listing, order, processor->getLoadedPresetPath(), loadedName);
    const int target = wrapIndex (current >= 0 ? current + delta : listing.findByNeighbours (order, delta, getStepOrderKey()), n);
    const auto path = all[target];

    // A target that vanished before its folder was listed loads nothing.
    if (! showFolderOfPath (path))
        return;

    const int row = listing.listedPaths().indexOf (path);

    if (row < 0)
        return;

    listing.lendStepOrder (&order);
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
