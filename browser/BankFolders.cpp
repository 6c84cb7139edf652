/*
 * Keeps a listing for each folder of a tree and reads a folder again only when its modification
 * time no longer fits the kept listing. An update walks down from the root, carries over the
 * listings that still hold and drops folders it no longer reaches, then refreshes the sorted paths
 * and the too-long ones. Listings made elsewhere can be merged in between, and the next update
 * checks them like its own.
 */
#include "browser/BankFolders.h"

#include "storage/Platform.h"

#include <vector>

//==================================================================================================
FolderListing BankFolders::currentListing (const juce::String& path, BankIndex::FolderListings& known)
{
    const juce::File folder (path);

    // The listing is moved out, so the entry left in known is hollow: callers must replace it
    // before it is read again.
    if (const auto found = known.find (path);
        found != known.end() && found->second.holdsWhileTimeIs (platform::modificationTimeMs (folder)))
        return std::move (found->second);

    return bankindex::listFolder (folder);
}

void BankFolders::update (const juce::File& root)
{
    rootPath = root.getFullPathName();
    BankIndex::FolderListings current;
    current.max_load_factor (1.0f);
    current.reserve (listings.size() + 1);

    // The tree from the root down, each folder once.
    std::vector<juce::String> pending { rootPath };

    while (! pending.empty())
    {
        const auto path = std::move (pending.back());
        pending.pop_back();

        // A path reached twice must stop here, as its old listing has already been moved away.
        if (current.count (path) != 0)
            continue;

        auto listing = currentListing (path, listings);

        for (const auto& inside : listing.folders)
            pending.push_back (inside);

        current.emplace (path, std::move (listing));
    }

    listings = std::move (current);
    sortWhenTreeChanged();
}

void BankFolders::sortWhenTreeChanged()
{
    // The root is in listings but not in sorted: with three folders below it, 4 == 3 + 1. A
    // renamed folder keeps the count but fails the lookup.
    const bool sameTree = (int) listings.size() == sorted.size() + 1
                       && std::all_of (sorted.begin(), sorted.end(),
                                       [this] (const juce::String& path) { return listings.count (path) != 0; });

    if (! sameTree)
    {
        sorted.clearQuick();

        for (const auto& [path, listing] : listings)
            if (path != rootPath)
                sorted.add (path);

        bankindex::sortPaths (sorted);
    }

    // Rebuilt even for an unchanged tree, since a fresh listing may carry a different flag.
    tooDeep.clearQuick();

    for (const auto& path : sorted)
        if (listings.at (path).pathTooLong)
            tooDeep.add (path);
}

const juce::StringArray& BankFolders::presetsIn (const juce::String& folderPath)
{
    // The returned reference points into listings, so it must not be held across an update, which
    // replaces the map.
    auto listing = currentListing (folderPath, listings);
    auto& kept = listings[folderPath];
    kept = std::move (listing);
    return kept.presets;
}

bool BankFolders::rootHasVisibleEntries() const
{
    const auto found = listings.find (rootPath);
    return found != listings.end() && found->second.hasVisibleEntries;
}

void BankFolders::takeNewerListings (const BankIndex::FolderListings& fromPass)
{
    // Folders the tree does not reach (yet) are kept too: the next update reaches them through
    // their parent's newer listing, or forgets them.
    for (const auto& [path, theirs] : fromPass)
    {
        auto [found, added] = listings.try_emplace (path, theirs);

        // On equal ticks the kept listing stays.
        if (! added && theirs.listedTicks > found->second.listedTicks)
            found->second = theirs;
    }
}
