/*
 * Keeps the browser's folder list, the presets on show and the stars, and works out which presets
 * come before and after a row. reread takes the folders from the disk and refills the two caches
 * behind the folder queries, so it has to run before them. listFolder, listFavourites and
 * listSearchMatches each set view and fill listed. The bank order joins the presets of the folders
 * in list order; updateStepNeighbours notes the paths around a row, and findByNeighbours later
 * places a step by those paths, without needing the preset itself.
 */
#include "browser/BrowserListing.h"

#include "storage/Favourites.h"
#include "storage/Platform.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "storage/TextCompare.h"

#include <algorithm>

namespace
{
    constexpr const char* rootLabel = "All / root";

    juce::String parentPathOf (const juce::String& path)
    {
        return path.upToLastOccurrenceOf ("/", false, false);
    }

    juce::String fileNameOf (const juce::String& path)
    {
        return path.fromLastOccurrenceOf ("/", false, false);
    }

    // Levels of a path below the root, as messages and the folder column name them.
    juce::String withDotSeparators (const juce::String& relativePath)
    {
        return relativePath.replace ("/", juce::String::fromUTF8 (" \xc2\xb7 "));
    }

}

//==================================================================================================
// Folders.

void BrowserListing::reread (const juce::File& root)
{
    // Remembered as a path, because the same index can mean another folder once the list has
    // changed.
    const auto rememberedFolder = folders[shownFolder];
    listed.clear();
    onDisk.update (root);

    juce::StringArray found;
    // The root takes row 0; the depth, the label and the prefix of the relative paths all count on
    // that.
    found.add (root.getFullPathName());
    found.addArray (onDisk.sortedFolders());

    if (found != folders)
    {
        folders = std::move (found);
        rebuildFolderCaches();
    }

    // A folder that is gone gives -1, and the root is shown instead.
    shownFolder = juce::jmax (0, getFolderIndex (rememberedFolder));
    rootHasEntries = onDisk.rootHasVisibleEntries();

    // Pruned before the reload, so that starred is loaded from what pruning left.
    pruneMissingFavourites (rootHasEntries);
    reloadFavourites();
}

bool BrowserListing::differsFromDisk (const juce::File& root)
{
    onDisk.update (root);

    // sortedFolders leaves out the root, hence the 1 more here and the shift by one in the loop
    // below.
    if (folders.size() != onDisk.sortedFolders().size() + 1 || folders[0] != root.getFullPathName())
        return true;

    for (int i = 1; i < folders.size(); ++i)
        if (folders[i] != onDisk.sortedFolders()[i - 1])
            return true;

    // Favourites and search results do not mirror one folder, so in those views only the folder
    // list is compared.
    return view == folderView && listed != onDisk.presetsIn (folders[shownFolder]);
}

void BrowserListing::rebuildFolderCaches()
{
    // Both caches are refilled together: folderRelative has one text per folder in the same rows
    // as folders, and the map gives the row for a path.
    folderRelative.clearQuick();
    folderIndexByPath.clear();

    // The folders were found below the root, so their paths below it are what follows its path
    // (as the storage module's bank-relative path gives it, without resolving every level again).
    const auto rootPrefix = folders[0] + "/";

    for (int i = 0; i < folders.size(); ++i)
    {
        // With the root at "/b", the folder "/b/Bass/Sub" is kept as "Bass/Sub".
        const auto& folder = folders.getReference (i);
        folderRelative.add (i == 0                            ? juce::String()
                            : folder.startsWith (rootPrefix) ? folder.substring (rootPrefix.length())
                                                              : bankindex::relativeToBank (juce::File (folder)));
        folderIndexByPath.emplace (folder, i);
    }
}

int BrowserListing::getFolderIndex (const juce::String& path) const
{
    // "Bass" and "bass" can both be folders here: the exact one first.
    return bankindex::indexOfPath (folders, path);
}

int BrowserListing::getFolderOf (const juce::String& presetPath) const
{
    // Matches the parent's exact spelling, unlike getFolderIndex; a path spelt in another case
    // gives -1.
    const auto found = folderIndexByPath.find (parentPathOf (presetPath));
    return found != folderIndexByPath.end() ? found->second : -1;
}

int BrowserListing::getFolderDepth (int folderIndex) const
{
    if (folderIndex <= 0 || folderIndex >= folderRelative.size())
        return 0;

    const auto& relative = folderRelative.getReference (folderIndex);
    int depth = 1;

    // "Bass" has no "/" and depth 1, "Bass/Sub" has one and depth 2.
    for (auto p = relative.getCharPointer(); ! p.isEmpty(); ++p)
        depth += *p == '/' ? 1 : 0;

    return depth;
}

juce::String BrowserListing::getFolderLabel (int folderIndex) const
{
    if (folderIndex <= 0 || folderIndex >= folderRelative.size())
        return rootLabel;

    return withDotSeparators (folderRelative[folderIndex]);
}

juce::String BrowserListing::getRelativePath (const juce::String& presetPath) const
{
    const int folder = getFolderOf (presetPath);

    if (folder < 0)
        return bankindex::relativeToBank (juce::File (presetPath));

    const auto& relative = folderRelative.getReference (folder);
    // A preset in the root has an empty folder text, and joining it would put a "/" in front of
    // the name.
    return relative.isEmpty() ? fileNameOf (presetPath) : relative + "/" + fileNameOf (presetPath);
}

juce::String BrowserListing::getFolderColumnText (const juce::String& presetPath) const
{
    const auto parent = parentPathOf (presetPath);

    // Case is ignored here because getFolderOf would miss a root spelt differently.
    if (platform::equalsIgnoringCase (parent, folders[0]))
        return "root";

    const int folder = getFolderOf (presetPath);
    return withDotSeparators (folder >= 0 ? folderRelative[folder] : bankindex::relativeToBank (juce::File (parent)));
}

//==================================================================================================
// The presets on show.

juce::StringArray BrowserListing::listPresetsInFolder (const juce::String& folderPath)
{
    // Goes past onDisk: each call lists the folder again and leaves the kept listings as they
    // were.
    return bankindex::listFolder (juce::File (folderPath)).presets;
}

juce::StringArray BrowserListing::collectAllPresets() const
{
    return collectBankOrder().paths;
}

// folder i fills the rows from folderStarts[i] up to, but not including, folderStarts[i + 1].
// Folders with 3, 0 and 2 presets give the starts 0, 3, 3, 5; the extra number at the end closes
// the last folder.
BrowserListing::BankOrder BrowserListing::collectBankOrder() const
{
    BankOrder order;
    order.folderStarts.reserve ((size_t) folders.size() + 1);

    for (const auto& folder : folders)
    {
        order.folderStarts.push_back (order.paths.size());
        order.paths.addArray (onDisk.presetsIn (folder));
    }

    order.folderStarts.push_back (order.paths.size());
    return order;
}

int BrowserListing::findInBankOrder (const BankOrder& order, const juce::String& path) const
{
    // A listed file lies in its folder's part of the order, and only there (every path of a folder's
    // listing is the folder's path, "/" and the file's name).
    const int folder = getFolderOf (path);

    // The second test covers an order made from a shorter folder list, whose starts would
    // otherwise be read past their end.
    if (folder < 0 || folder + 1 >= (int) order.folderStarts.size())
        return -1;

    for (int i = order.folderStarts[(size_t) folder]; i < order.folderStarts[(size_t) folder + 1]; ++i)
        if (order.paths[i] == path)
            return i;

    return -1;
}

bool BrowserListing::listFolder (int folderIndex)
{
    // Refused before anything is set, so the view on show stays as it is.
    if (! juce::isPositiveAndBelow (folderIndex, folders.size()))
        return false;

    view = folderView;
    shownFolder = folderIndex;
    // Copied, as the reference from presetsIn is valid only until its next call.
    listed = onDisk.presetsIn (folders[folderIndex]);
    return true;
}

void BrowserListing::listFavourites()
{
    view = favouritesView;
    listed.clearQuick();

    for (const auto& file : getFavouriteFiles())
        listed.add (file.getFullPathName());
}

void BrowserListing::listSearchMatches (const BankIndex* index, const juce::StringArray& words,
                                        const std::function<bool (const juce::String&)>& isStale)
{
    view = searchView;
    listed.clearQuick();
    matchCount = 0;

    // The view and the count are already reset, so without an index the search shows nothing
    // rather than older results.
    if (index == nullptr)
        return;

    for (const auto& entry : index->entries)
    {
        if ((isStale && isStale (entry.path)) || (starFilter && ! isStarred (entry.path)))
            continue;

        // all_of is true for an empty list, so without words every entry that passed the filters
        // matches.
        const bool matchesAll = std::all_of (words.begin(), words.end(), [&entry] (const juce::String& word)
                                             { return matchesSearchWord (word, entry.searchText, entry.lowerTags); });

        if (! matchesAll)
            continue;

        // Counting goes on beyond searchListLimit, so matchCount is the full number of matches
        // while listed stops at the limit.
        if (++matchCount <= searchListLimit)
            listed.add (entry.path);
    }
}

//==================================================================================================
// Favourites.

void BrowserListing::reloadFavourites()
{
    starred = loadFavouritesList();
}

bool BrowserListing::isStarred (const juce::String& path) const
{
    const auto relative = getRelativePath (path);

    // An empty text names no preset in the bank, so it is not compared with the stored stars.
    if (relative.isEmpty())
        return false;

    return std::any_of (starred.begin(), starred.end(),
                        [&relative] (const juce::String& entry) { return platform::equalsIgnoringCase (entry, relative); });
}

bool BrowserListing::isRowStarred (int row) const
{
    return isListedRow (row) && isStarred (listed[row]);
}

//==================================================================================================
// Step neighbours.

void BrowserListing::updateStepNeighbours (int row, const juce::String& orderKey)
{
    if (! isListedRow (row))
    {
        // Clears the order key as well, and findByNeighbours then ignores the neighbours.
        neighbours = {};
        return;
    }

    if (view == folderView)
    {
        BankOrder read;
        // read keeps a freshly collected order alive for the reference; a stepOrderList that is
        // set saves collecting it.
        const auto& order = stepOrderList != nullptr ? *stepOrderList : (read = collectBankOrder());

        if (const int i = findInBankOrder (order, listed[row]); i >= 0)
        {
            const int m = order.paths.size();
            // Adding m first keeps the index from going below 0: with m = 5, row 0 gets the
            // neighbours 4 and 1.
            neighbours = { order.paths[(i + m - 1) % m], order.paths[(i + 1) % m], orderKey };
            return;
        }
    }

    // Also reached when the bank order does not hold the folder view's row. The list wraps round,
    // and a single row is its own neighbour on both sides.
    const int k = listed.size();
    neighbours = { listed[(row + k - 1) % k], listed[(row + 1) % k], orderKey };
}

int BrowserListing::findByNeighbours (const juce::StringArray& order, int delta, bool lastMatch,
                                      const juce::String& orderKey) const
{
    // Neighbours mean something only in the order they were taken from; with another key, or none,
    // both places stay -1.
    const bool known = neighbours.stepOrderKey.isNotEmpty() && neighbours.stepOrderKey == orderKey;
    const int p = known ? bankindex::findExactPath (order, neighbours.prevStepPath, lastMatch) : -1;
    const int q = known ? bankindex::findExactPath (order, neighbours.nextStepPath, lastMatch) : -1;
    return landByNeighbours (order.size(), delta, p, q);
}

int BrowserListing::findByNeighbours (const BankOrder& order, int delta, const juce::String& orderKey) const
{
    const bool known = neighbours.stepOrderKey.isNotEmpty() && neighbours.stepOrderKey == orderKey;
    const int p = known ? findInBankOrder (order, neighbours.prevStepPath) : -1;
    const int q = known ? findInBankOrder (order, neighbours.nextStepPath) : -1;
    return landByNeighbours (order.paths.size(), delta, p, q);
}

int BrowserListing::landByNeighbours (int size, int delta, int p, int q) const
{
    // Stepping back, the previous neighbour is the target itself. If only the next one is left,
    // say at row 4, the step lands on row 3; with neither it starts from the end. The forward case
    // below mirrors this and starts from row 0.
    if (delta < 1)
        return p >= 0 ? p : q < 0 ? size - 1 : q - 1;

    return q >= 0 ? q : p < 0 ? 0 : p + 1;
}
