#pragma once

#include "storage/Platform.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <unordered_map>
#include <vector>

struct PresetData;

//==================================================================================================
// The browser's snapshot of the preset bank: every visible preset file with its description, tags
// and a folded search line, and one 64-bit fingerprint of everything visible below the bank root.
// The bank poll thread builds a new one per pass; once handed over an index is never changed, so
// the message thread reads it without a lock.
//
// Visible means: not a symbolic link, and a name that does not begin with "." (the hidden files
// of this platform). Nothing inside an invisible folder is visited. Paths use "/" throughout.

struct BankIndexEntry
{
    juce::String path;                  // full path of the preset file
    juce::int64 modTimeMs = 0;          // last modification, ms since 1970; 0 when unreadable
    juce::String searchText;            // folded: name, folder, description and tags
    juce::String description;           // as read; empty when not parsed
    juce::StringArray tags;             // as read, in file order; empty when not parsed
    juce::StringArray lowerTags;        // each tag folded, same order
    bool parsed = false;                // read in some pass (false: listed over the read budget)
    bool readOk = false;                // the reader accepted the file
};

// One folder as one listing of it saw it: the folders and the preset files directly inside, and
// the folder's own time read before the listing. A folder's time changes whenever an entry is
// added to it, removed or renamed, so while the time stays the listing stays true; but a change
// within one tick of the file system's clock can leave the time as it was, so a listing is only
// taken on trust once its start lies well past the folder's time.
struct FolderListing
{
    // More than the coarsest clock of a file system the bank may lie on (two seconds), and a
    // little for the clocks of a network share.
    static constexpr juce::int64 trustAfterMs = 3000;

    juce::int64 modTimeMs = 0;          // the folder's time, read before it was listed; 0 unreadable
    juce::int64 listedAtMs = 0;         // the wall clock when the listing began, ms since 1970
    juce::int64 listedTicks = 0;        // the same on the monotonic clock: the newer of two listings
    juce::StringArray folders;          // visible folders directly inside, full paths, unsorted
    juce::StringArray presets;          // preset files directly inside, in list order
    bool hasVisibleEntries = false;     // any entry whose name does not begin with "."
    bool pathTooLong = false;           // could not be listed: nested deeper than the system opens

    // Still true when the folder's time on disk is modTimeMs.
    bool holdsWhileTimeIs (juce::int64 timeOnDiskMs) const noexcept
    {
        return ! pathTooLong && timeOnDiskMs == modTimeMs && modTimeMs != 0 && listedAtMs - modTimeMs >= trustAfterMs;
    }
};

// A tag of the bank, by its folded form (so "Warm", "warm" and "wärm" count as one), with the
// form met first in the index's order and how many presets carry it.
struct BankTagCount
{
    juce::String folded, spelling;
    int count = 0;
};

struct BankIndex
{
    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    using FolderListings = std::unordered_map<juce::String, FolderListing, PathHash>;

    std::vector<BankIndexEntry> entries;                            // sorted by path, natural order
    std::unordered_map<juce::String, int, PathHash> indexByPath;    // exact (case-sensitive) paths
    int unreadCount = 0;                                            // listed but not read this pass
    juce::int64 fingerprint = 0;
    FolderListings folders;                                         // every folder the pass listed, by path
    std::vector<BankTagCount> tagCounts;                            // most used first (bankindex::countTags)
    bool tagsCounted = false;                                       // tagCounts holds every entry's tags

    // The entry of exactly this path, or null.
    const BankIndexEntry* find (const juce::String& path) const;
};

namespace bankindex
{
    // Preset files read per pass at most; later passes read the rest.
    inline constexpr int parseBudgetPerPass = 2000;

    // Asked before every directory entry and before every file read; true stops the walk.
    using ExitCheck = std::function<bool()>;

    // Not a symbolic link, and a name that does not begin with ".".
    bool isVisibleEntry (const platform::FolderEntry& entry);

    // The walk below folder (root is the bank root, for the folder texts). Adds the hash of every
    // visible entry's full path plus its modification time in ms to the fingerprint; with an index,
    // lists every preset file (not the leftovers of an interrupted safe save), reusing an entry of
    // previous whose path and time are unchanged and reading new ones while budget lasts. Answers
    // the fingerprint, or 0 when shouldExit said so. shouldExit may be empty.
    juce::int64 scanFolder (const juce::File& root, const juce::File& folder, const ExitCheck& shouldExit,
                            BankIndex* index, const BankIndex* previous, int& budget);

    // Fills index afresh from the root (entries sorted, the path map built); false, with index
    // untouched, when the root is not a folder, and false when shouldExit stopped the walk.
    bool build (const juce::File& root, const ExitCheck& shouldExit, BankIndex& index, const BankIndex* previous);

    // Every visible folder below folder, each before the folders inside it. Unsorted.
    void collectFolders (const juce::File& folder, juce::StringArray& list);

    // The tags of entries by folded form, empty forms skipped, the larger count first and equal
    // counts by their folded texts ignoring case. A pass counts them once for the tags menus.
    void countTags (const std::vector<BankIndexEntry>& entries, std::vector<BankTagCount>& counts);
    bool compareTagCounts (const BankTagCount& a, const BankTagCount& b);

    // A folder listed now, its time read first; entries, when given, receives what it holds.
    FolderListing listFolder (const juce::File& folder, std::vector<platform::FolderEntry>* entries = nullptr);

    // The listing of what a folder holds: its visible folders, and its preset files (hidden ones
    // too, but not the "._" files another system leaves beside each file) in natural order with
    // "Default" first.
    FolderListing makeListing (const std::vector<platform::FolderEntry>& entries);

    // The entry for one preset file as a pass makes it: data is the file as read (null when it was
    // listed over the budget), readOk whether the reader accepted it.
    BankIndexEntry makeEntry (const juce::String& path, juce::int64 modTimeMs, const juce::String& name,
                              const juce::String& folderText, const PresetData* data, bool readOk);

    //==============================================================================================
    // Orders. Natural order ignores case, so "Default" and "default" compare equal: the exact
    // texts then decide, so that every listing comes out the same on every file system.

    // Full paths level by level, number-aware, ignoring case; then the exact texts. sortPaths
    // splits each path into its levels once, not at every comparison.
    int comparePaths (const juce::String& a, const juce::String& b);
    void sortPaths (juce::StringArray& paths);

    // Whole paths as one text, number-aware, ignoring case; then the exact texts (the index order).
    int compareWholePaths (const juce::String& a, const juce::String& b);

    // Where path stands in paths: the exact text, else the first that differs only in case; -1.
    int indexOfPath (const juce::StringArray& paths, const juce::String& path);

    // Where path stands in paths exactly, the first or the last time; an empty path matches nothing.
    int findExactPath (const juce::StringArray& paths, const juce::String& path, bool lastMatch);

    //==============================================================================================
    // Names and texts.

    // The file name up to its last "." (all of it when no "." follows its first character).
    juce::String presetNameOf (const juce::String& path);

    // The last level of a path: a folder's own name.
    juce::String folderNameOf (const juce::String& path);

    // The text between double quotes, as messages name presets and folders.
    juce::String inQuotes (const juce::String& text);

    // file's path below the bank root with "/" between levels; empty for the root itself and for
    // anything outside it. Through the storage module's bank-relative path, and where that refuses
    // a name it cannot store (a backslash) the plain path below the root, so that a label still
    // shows.
    juce::String relativeToBank (const juce::File& file);
}
