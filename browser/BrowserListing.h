#pragma once

#include "browser/BankFolders.h"
#include "browser/BankIndex.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_map>
#include <vector>

//==================================================================================================
// What the bank browser lists, without drawing any of it: the bank's folders (index 0 the bank
// root) with their paths below the root, the presets on show and the view they belong to (one
// folder, the favourites, or the matches of a search with the star's filter), the browser's copy
// of the favourites list, and the step neighbours of the last loaded preset. The browser shows
// what this holds and re-reads it after every change it makes to the bank. What the folders hold
// comes from BankFolders, which lists a folder again only when the disk says it changed.
//
// Paths use "/" between levels. Message thread only.
class BrowserListing
{
public:
    enum ViewMode
    {
        folderView = 0,
        favouritesView = 1,
        searchView = 2
    };

    static constexpr int searchListLimit = 500;          // matches listed; the rest are only counted

    explicit BrowserListing (ViewMode startView = folderView) : view (startView) {}

    //==============================================================================================
    // Folders.

    // Re-reads the folders below root (which must exist) and the favourites, keeping the current
    // folder by its path (else the root), and empties the list on show until a view is listed again.
    void reread (const juce::File& root);

    // The listings a pass of the poll made of the bank's folders, kept where they are newer.
    void takeNewerListings (const BankIndex::FolderListings& fromPass) { onDisk.takeNewerListings (fromPass); }

    // Whether the disk now holds other folders than the list shows, or, in folder view, other
    // presets in the folder on show.
    bool differsFromDisk (const juce::File& root);

    // The folders of the last reread that lie too deep to be listed, in list order.
    const juce::StringArray& foldersTooDeep() const noexcept   { return onDisk.foldersTooDeep(); }

    const juce::StringArray& folderPaths() const noexcept      { return folders; }
    int currentFolder() const noexcept                         { return shownFolder; }

    // The folder folder view shows (the root for an index out of range); the view itself stays.
    // The next reread keeps it by its path.
    void setCurrentFolder (int folderIndex) noexcept
    {
        shownFolder = juce::isPositiveAndBelow (folderIndex, folders.size()) ? folderIndex : 0;
    }

    // The folder's index: its exact path, else one that differs only in case; -1 when absent.
    int getFolderIndex (const juce::String& path) const;

    // The index of the folder that holds presetPath, compared exactly; -1 when it is not listed.
    int getFolderOf (const juce::String& presetPath) const;

    // 0 for the root and anything out of range; else 1 + the levels below the root's children.
    int getFolderDepth (int folderIndex) const;

    // The folder as messages name it: "All / root", or its levels joined by " · ".
    juce::String getFolderLabel (int folderIndex) const;

    // The folder column of a row outside folder view: "root", or the parent's levels joined by " · ".
    juce::String getFolderColumnText (const juce::String& presetPath) const;

    //==============================================================================================
    // The presets on show.

    // The preset files directly in a folder, in natural order with "Default" first.
    static juce::StringArray listPresetsInFolder (const juce::String& folderPath);

    // Every preset of the bank in step order: the folders as folderPaths lists them, each folder's
    // presets in list order, as the disk holds them at the call.
    juce::StringArray collectAllPresets() const;

    // The same order with where each folder's presets begin in it.
    struct BankOrder
    {
        juce::StringArray paths;
        std::vector<int> folderStarts;      // per folder of folderPaths, then the end
    };

    BankOrder collectBankOrder() const;

    // Where path stands in order, exactly; -1 when it does not.
    int findInBankOrder (const BankOrder& order, const juce::String& path) const;

    ViewMode viewMode() const noexcept                         { return view; }
    const juce::StringArray& listedPaths() const noexcept      { return listed; }
    bool isListedRow (int row) const noexcept                  { return juce::isPositiveAndBelow (row, listed.size()); }

    // Each of these replaces the list on show and switches to its view; a folder out of range
    // changes nothing (false).
    bool listFolder (int folderIndex);
    void listFavourites();

    // The matches of every word over the index in index order: entries isStale accepts are left
    // out, and with the star's filter on, presets that are not starred. At most searchListLimit
    // are listed; searchMatchCount counts them all.
    void listSearchMatches (const BankIndex* index, const juce::StringArray& words,
                            const std::function<bool (const juce::String&)>& isStale);

    // The search view's figures: every match of the last search (0 after leaving it) and whether
    // the star keeps the search to favourites.
    int searchMatchCount() const noexcept                      { return matchCount; }
    void forgetSearchMatches() noexcept                        { matchCount = 0; }
    bool favouritesOnly() const noexcept                       { return starFilter; }
    void setFavouritesOnly (bool on) noexcept                  { starFilter = on; }

    //==============================================================================================
    // Favourites.

    const juce::StringArray& favourites() const noexcept       { return starred; }
    void reloadFavourites();

    // Whether the bank root held a visible file or folder at the last reread.
    bool bankHasEntries() const noexcept                       { return rootHasEntries; }

    bool isStarred (const juce::String& path) const;
    bool isRowStarred (int row) const;

    //==============================================================================================
    // Step neighbours: the presets before and after the last loaded one in the order it was
    // stepped or loaded from, kept so that a step still lands where it stood after it was renamed
    // or deleted.

    struct StepNeighbours
    {
        juce::String prevStepPath, nextStepPath;
        juce::String stepOrderKey;          // the order they came from; empty: none known
    };

    const StepNeighbours& stepNeighbours() const noexcept      { return neighbours; }

    // From a row on show: in folder view from the whole-bank order (the one lent, else read
    // afresh), else, and when the row is not in that order, from the list on show. A row outside
    // the list forgets them.
    void updateStepNeighbours (int row, const juce::String& orderKey);

    // Where a step lands in order when the loaded preset is no longer in it: back on its old
    // predecessor, on to its old successor, found as the first or the last match (in the bank's
    // order, the only one).
    int findByNeighbours (const juce::StringArray& order, int delta, bool lastMatch, const juce::String& orderKey) const;
    int findByNeighbours (const BankOrder& order, int delta, const juce::String& orderKey) const;

    // The whole-bank order a walk has just read, lent while it loads its target so that the
    // neighbour update need not read the bank again; null takes it back.
    void lendStepOrder (const BankOrder* order) noexcept       { stepOrderList = order; }

private:
    void rebuildFolderCaches();
    juce::String getRelativePath (const juce::String& presetPath) const;
    int landByNeighbours (int size, int delta, int prev, int next) const;

    mutable BankFolders onDisk;                                  // a cache: the disk decides what it holds

    juce::StringArray folders;                                   // index 0 the bank root
    juce::StringArray folderRelative;                            // per folder: its path below the root
    std::unordered_map<juce::String, int, BankIndex::PathHash> folderIndexByPath;
    int shownFolder = 0;

    ViewMode view;
    juce::StringArray listed;
    int matchCount = 0;
    bool starFilter = false;

    juce::StringArray starred;                                   // bank-relative paths
    bool rootHasEntries = false;

    StepNeighbours neighbours;
    const BankOrder* stepOrderList = nullptr;
};
