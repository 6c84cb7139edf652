#pragma once

#include "browser/BankIndex.h"

#include <juce_core/juce_core.h>

//==================================================================================================
// The bank's folders and the presets in each, as the browser last listed them, kept so that a
// look at the bank costs one time check per folder instead of a walk over every file: a folder is
// listed again only when its time on disk says its entries changed (or its listing is too young
// to be trusted, FolderListing), a folder new to the tree is listed, one gone from it is
// forgotten. The poll's passes hand over the listings of their walks, which replace older ones.
//
// Message thread only.
class BankFolders
{
public:
    // Every folder below root, and root, brought up to date with the disk.
    void update (const juce::File& root);

    // The preset files directly in a folder as they are on disk now, in list order; the folder is
    // listed when it is not known yet. Valid until the next call.
    const juce::StringArray& presetsIn (const juce::String& folderPath);

    // The folders below the root at the last update, in the folder list's order.
    const juce::StringArray& sortedFolders() const noexcept      { return sorted; }

    // The folders of the last update that could not be listed because they lie too deep, in the
    // folder list's order.
    const juce::StringArray& foldersTooDeep() const noexcept     { return tooDeep; }

    // Whether the root held any entry whose name does not begin with "." at the last update.
    bool rootHasVisibleEntries() const;

    // Where a pass listed a folder later than this did, its listing replaces this one.
    void takeNewerListings (const BankIndex::FolderListings& fromPass);

private:
    // The folder's listing, listed again unless the one known still holds (moved out of known).
    static FolderListing currentListing (const juce::String& path, BankIndex::FolderListings& known);
    void sortWhenTreeChanged();

    BankIndex::FolderListings listings;
    juce::String rootPath;
    juce::StringArray sorted, tooDeep;
};
