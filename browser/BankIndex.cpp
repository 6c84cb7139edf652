/*
 * Turns a bank folder on disk into sorted, searchable data. build walks the tree depth first
 * through walkFolder, which adds each visible entry to a wrapping sum and hands preset files to
 * addPresetEntry; that reuses an entry of the previous index, reads the file, or lists it unread
 * once the budget is spent. One Walk carries the budget and the stop flag through the recursion,
 * so a stop at any depth unwinds every level. Sorting, the path map and the tag counts follow a
 * complete walk, in that order. The remaining functions list a single folder and give the path
 * orders and lookups that the browser's lists share.
 */
#include "browser/BankIndex.h"

#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "storage/TextCompare.h"

#include <algorithm>

namespace
{
    // One walk's state: the exit check is asked until it first says stop, and never again.
    struct Walk
    {
        // These refer to the caller's objects, so a Walk must not outlive the call that made it;
        // budget counts down in the caller's own variable.
        const juce::File& root;
        const bankindex::ExitCheck& shouldExit;
        BankIndex* index;
        const BankIndex* previous;
        int& budget;
        bool stopped = false;

        bool stop()
        {
            // An empty shouldExit is not called, so such a walk runs to its end.
            if (! stopped && shouldExit)
                stopped = shouldExit();

            return stopped;
        }
    };

    // A folder's text in the index: empty for the root, else its path below the root.
    juce::String folderTextOf (const juce::File& folder, const juce::File& root)
    {
        if (folder == root)
            return {};

        // relativeToBank is empty outside the bank, so a walk over another root takes the path
        // below that root instead.
        return root == getBankRoot() ? bankindex::relativeToBank (folder) : folder.getRelativePathFrom (root);
    }

    void addPresetEntry (Walk& walk, const juce::File& file, const juce::String& folderText)
    {
        auto& index = *walk.index;
        const auto path = file.getFullPathName();
        const auto name = bankindex::presetNameOf (path);

        // What an interrupted safe save left behind is no preset (it still counts in the fingerprint).
        if (isLeftoverTempFile (name))
            return;

        // Taken before the file is read: if the file is saved during the read, the entry keeps the
        // older time and the next pass reads it again.
        const auto modTimeMs = platform::modificationTimeMs (file);

        if (walk.previous != nullptr)
        {
            // An entry listed over the budget has parsed false and is not reused, which lets a
            // later pass read it. A refused file has parsed true, so it is not tried again until
            // its time changes.
            if (const auto* known = walk.previous->find (path); known != nullptr && known->parsed && known->modTimeMs == modTimeMs)
            {
                index.entries.push_back (*known);
                return;
            }
        }

        // With 2500 new files and a budget of 2000, the last 500 are entered here and unreadCount
        // ends at 500. Reused entries returned above, so they cost no budget.
        if (walk.budget <= 0)
        {
            index.entries.push_back (bankindex::makeEntry (path, modTimeMs, name, folderText, nullptr, false));
            ++index.unreadCount;
            return;
        }

        if (walk.stop())
            return;

        // Spent before the outcome is known: a refused file uses up budget too.
        --walk.budget;
        PresetData data;
        juce::String ignored;
        const bool readOk = readPresetFile (file, data, ignored, platform::Links::refuse);

        // A refused file leaves data fresh: no description, no tags.
        index.entries.push_back (bankindex::makeEntry (path, modTimeMs, name, folderText, &data, readOk));
    }

    // A subfolder's sum is added into its parent's. Addition gives the same result in any order,
    // so the fingerprint does not depend on how the file system orders a listing. A stop answers
    // 0, which a folder without visible entries gives as well; build tells the two apart by
    // walk.stopped.
    juce::int64 walkFolder (Walk& walk, const juce::File& folder)
    {
        // Unsigned, so that the sum wraps as it is meant to.
        juce::uint64 sum = 0;
        // The same for every file of the folder, so it is worked out once, and not at all on a
        // walk that only wants the fingerprint.
        const auto folderText = walk.index != nullptr ? folderTextOf (folder, walk.root) : juce::String();
        std::vector<platform::FolderEntry> entries;

        // With an index, the folder's listing goes with it, so that the browser need not list it again.
        if (walk.index != nullptr)
            walk.index->folders[folder.getFullPathName()] = bankindex::listFolder (folder, &entries);
        else
            entries = platform::listFolder (folder);

        for (const auto& entry : entries)
        {
            if (walk.stop())
                return 0;

            if (! bankindex::isVisibleEntry (entry))
                continue;

            const auto& file = entry.file;
            // A rename changes the path's hash and a save changes the time. Folders and files that
            // are no presets count as well.
            sum += (juce::uint64) file.getFullPathName().hashCode64() + (juce::uint64) platform::modificationTimeMs (file);

            if (entry.isFolder)
                sum += (juce::uint64) walkFolder (walk, file);
            else if (walk.index != nullptr && file.hasFileExtension (presetFileExtension))
                addPresetEntry (walk, file, folderText);

            // A stop inside the subfolder or before a file read must end this level too, or a
            // partial sum would be passed up as a whole one.
            if (walk.stopped)
                return 0;
        }

        return (juce::int64) sum;
    }
}

//==================================================================================================
const BankIndexEntry* BankIndex::find (const juce::String& path) const
{
    const auto found = indexByPath.find (path);

    // The map holds positions, so one that lies outside entries counts as not found instead of
    // being read.
    if (found == indexByPath.end() || ! juce::isPositiveAndBelow (found->second, (int) entries.size()))
        return nullptr;

    // Points into the vector: it holds only while entries is not changed.
    return &entries[(size_t) found->second];
}

//==================================================================================================
bool bankindex::isVisibleEntry (const platform::FolderEntry& entry)
{
    return ! entry.isSymbolicLink && ! entry.isHidden();
}

// Unlike build, this leaves new entries in walk order and does not fill indexByPath, so find does
// not see them. Without an index no file is read and budget stays as it was.
juce::int64 bankindex::scanFolder (const juce::File& root, const juce::File& folder, const ExitCheck& shouldExit,
                                   BankIndex* index, const BankIndex* previous, int& budget)
{
    Walk walk { root, shouldExit, index, previous, budget };
    return walkFolder (walk, folder);
}

bool bankindex::build (const juce::File& root, const ExitCheck& shouldExit, BankIndex& index, const BankIndex* previous)
{
    if (! root.isDirectory())
        return false;

    // previous must be another object than index, because index is emptied here before the walk
    // looks anything up in previous.
    index = BankIndex();
    int budget = parseBudgetPerPass;
    Walk walk { root, shouldExit, &index, previous, budget };
    index.fingerprint = walkFolder (walk, root);

    // After a stop index holds part of the bank, unsorted and without a path map, so the caller
    // must not use it.
    if (walk.stopped)
        return false;

    std::sort (index.entries.begin(), index.entries.end(),
               [] (const BankIndexEntry& a, const BankIndexEntry& b) { return compareWholePaths (a.path, b.path) < 0; });

    // Set before reserve, which works out the number of buckets from it; the map then fills
    // without rehashing.
    index.indexByPath.max_load_factor (1.0f);
    index.indexByPath.reserve (index.entries.size());

    // Must follow the sort, since the map stores each entry's position.
    for (size_t i = 0; i < index.entries.size(); ++i)
        index.indexByPath.emplace (index.entries[i].path, (int) i);

    // Counted over the sorted entries, so the spelling kept for a tag is the first in path order,
    // whatever order the disk listed the files in.
    countTags (index.entries, index.tagCounts);
    index.tagsCounted = true;
    return true;
}

void bankindex::countTags (const std::vector<BankIndexEntry>& entries, std::vector<BankTagCount>& counts)
{
    // Gives each folded tag its position in counts. The positions hold because counts only grows
    // until the last lookup; sorting it earlier would break them.
    std::unordered_map<juce::String, size_t, BankIndex::PathHash> positionOf;
    counts.clear();

    for (const auto& entry : entries)
    {
        for (int i = 0; i < entry.tags.size(); ++i)
        {
            // A pass folded each tag already.
            const auto& tag = entry.tags.getReference (i);
            const auto folded = i < entry.lowerTags.size() ? entry.lowerTags[i] : foldForSearch (tag);

            if (folded.isEmpty())
                continue;

            // "Warm" in one entry and "warm" in a later one fold to the same text: the first adds
            // a row spelled "Warm" with count 1, the second raises it to 2.
            if (const auto [found, added] = positionOf.try_emplace (folded, counts.size()); added)
                counts.push_back ({ folded, tag, 1 });
            else
                ++counts[found->second].count;
        }
    }

    // compareTagCounts folds case once more and can find two different tags equal. The folded
    // texts then decide, as std::sort promises no order among equals.
    std::sort (counts.begin(), counts.end(), [] (const BankTagCount& a, const BankTagCount& b)
               { return compareTagCounts (a, b) || (! compareTagCounts (b, a) && a.folded < b.folded); });
}

bool bankindex::compareTagCounts (const BankTagCount& a, const BankTagCount& b)
{
    if (a.count != b.count)
        return a.count > b.count;

    return platform::foldCase (a.folded).compare (platform::foldCase (b.folded)) < 0;
}

void bankindex::collectFolders (const juce::File& folder, juce::StringArray& list)
{
    for (const auto& entry : platform::listFolder (folder))
    {
        // Skipping symbolic links also keeps a link to a parent folder from making the recursion
        // endless.
        if (! entry.isFolder || ! isVisibleEntry (entry))
            continue;

        list.add (entry.file.getFullPathName());
        collectFolders (entry.file, list);
    }
}

FolderListing bankindex::listFolder (const juce::File& folder, std::vector<platform::FolderEntry>* entries)
{
    // The folder's time first: a change while the folder is listed then shows as a new time.
    const auto modTimeMs = platform::modificationTimeMs (folder);
    // Also read before the listing, so that a slow one does not look older than it is. A folder
    // changed at 10,000 ms and listed from 11,500 ms on has a gap of 1,500, below trustAfterMs,
    // and is not yet taken on trust.
    const auto listedAtMs = juce::Time::currentTimeMillis();
    const auto listedTicks = juce::Time::getHighResolutionTicks();

    auto failure = platform::ListingFailure::none;
    auto found = platform::listFolder (folder, &failure);
    auto listing = makeListing (found);
    listing.modTimeMs = modTimeMs;
    listing.listedAtMs = listedAtMs;
    listing.listedTicks = listedTicks;
    // holdsWhileTimeIs refuses a listing with this flag, even when the folder's time has stayed
    // the same.
    listing.pathTooLong = failure == platform::ListingFailure::pathTooLong;

    // Given away only now, since makeListing had to read it first; the listing holds its own
    // texts.
    if (entries != nullptr)
        *entries = std::move (found);

    return listing;
}

FolderListing bankindex::makeListing (const std::vector<platform::FolderEntry>& entries)
{
    FolderListing listing;

    // The presets by name: with the folder the same, the order of comparePaths is the names' order.
    struct Named
    {
        // Points at the name inside entries, which must stay unchanged while the presets are
        // sorted.
        const juce::String* name;
        juce::String path;
    };

    std::vector<Named> presets;

    for (const auto& entry : entries)
    {
        // Judged by the name alone: a symbolic link counts here although it is not listed as a
        // folder.
        listing.hasVisibleEntries = listing.hasVisibleEntries || ! entry.isHidden();

        // Asked before the extension, so a folder named like a preset file is not listed as a
        // preset.
        if (entry.isFolder)
        {
            if (isVisibleEntry (entry))
                listing.folders.add (entry.file.getFullPathName());
        }
        else if (entry.name.endsWithIgnoreCase (presetFileExtension) && ! entry.name.startsWith ("._"))
        {
            // "._" files are the resource forks another system leaves beside each file.
            presets.push_back ({ &entry.name, entry.file.getFullPathName() });
        }
    }

    std::sort (presets.begin(), presets.end(), [] (const Named& a, const Named& b)
               {
                   const int natural = platform::compareNatural (*a.name, *b.name);
                   return natural != 0 ? natural < 0 : a.name->compare (*b.name) < 0;
               });

    // The Default to the front of its folder. Two spellings of it can stand side by side on this
    // file system: the exact "Default" (the startup preset, in the root) wins, else the first.
    const auto isDefault = [&presets] (size_t i, bool ignoringCase)
    {
        const auto& name = *presets[i].name;
        // The stem ends at the last dot. "Default.x" has its dot at 7 and a stem of 7 letters, so
        // the prefix test covers the whole stem; "Default 2.x" has a stem of 9 and fails.
        const int dot = name.lastIndexOfChar ('.');
        const int stemLength = dot > 0 ? dot : name.length();
        return stemLength == 7 && (ignoringCase ? platform::startsWithIgnoringCase (name, "Default") : name.startsWith ("Default"));
    };

    int defaultRow = -1;

    for (size_t i = 0; i < presets.size() && defaultRow < 0; ++i)
        if (isDefault (i, false))
            defaultRow = (int) i;

    for (size_t i = 1; i < presets.size() && defaultRow < 0; ++i)
        if (isDefault (i, true))
            defaultRow = (int) i;

    listing.presets.ensureStorageAllocated ((int) presets.size());

    // With defaultRow at 3 the rows come out as 3, 0, 1, 2, 4. At 0 or -1 nothing is moved and the
    // loop below adds every row as sorted.
    if (defaultRow > 0)
        listing.presets.add (presets[(size_t) defaultRow].path);

    for (size_t i = 0; i < presets.size(); ++i)
        if (defaultRow <= 0 || (int) i != defaultRow)
            listing.presets.add (std::move (presets[i].path));

    return listing;
}

BankIndexEntry bankindex::makeEntry (const juce::String& path, juce::int64 modTimeMs, const juce::String& name,
                                     const juce::String& folderText, const PresetData* data, bool readOk)
{
    BankIndexEntry entry;
    entry.path = path;
    entry.modTimeMs = modTimeMs;

    if (data == nullptr)
    {
        entry.searchText = foldForSearch (name + " " + folderText);
        return entry;
    }

    // parsed says that a read was made, readOk whether it succeeded, so a refused file is parsed
    // without being readOk.
    entry.parsed = true;
    entry.readOk = readOk;
    entry.description = data->note;
    entry.tags = data->tags;

    // One folded text per tag, empty ones included: countTags pairs the two lists by position.
    for (const auto& tag : entry.tags)
        entry.lowerTags.add (foldForSearch (tag));

    // The spaces keep the end of one part and the start of the next from running together into a
    // false match.
    entry.searchText = foldForSearch (name + " " + folderText + " " + entry.description + " "
                                      + entry.tags.joinIntoString (" "));
    return entry;
}

//==================================================================================================
int bankindex::comparePaths (const juce::String& a, const juce::String& b)
{
    if (const int natural = comparePathsNaturally (a, b); natural != 0)
        return natural;

    return a.compare (b);
}

void bankindex::sortPaths (juce::StringArray& paths)
{
    // Each path split into its levels once, as comparePathsNaturally splits it.
    struct Keyed
    {
        juce::StringArray levels;
        juce::String path;
    };

    std::vector<Keyed> keyed;
    keyed.reserve ((size_t) paths.size());

    for (const auto& path : paths)
        keyed.push_back ({ juce::StringArray::fromTokens (path, juce::File::getSeparatorString(), {}), path });

    const auto compareKeyed = [] (const Keyed& a, const Keyed& b)
    {
        const int common = juce::jmin (a.levels.size(), b.levels.size());

        // The levels of the root are the same in every path: equal texts compare equal at once.
        for (int i = 0; i < common; ++i)
            if (a.levels[i] != b.levels[i])
                if (const int result = platform::compareNatural (a.levels[i], b.levels[i]); result != 0)
                    return result;

        // With all common levels equal the shorter path goes first, so a folder stands before what
        // lies inside it: "a/b" before "a/b/c".
        if (a.levels.size() != b.levels.size())
            return a.levels.size() < b.levels.size() ? -1 : 1;

        // Reached by paths that differ only in case, for example; without it their order would be
        // left to chance.
        return a.path.compare (b.path);
    };

    std::sort (keyed.begin(), keyed.end(), [&] (const Keyed& a, const Keyed& b) { return compareKeyed (a, b) < 0; });

    for (int i = 0; i < paths.size(); ++i)
        paths.getReference (i) = std::move (keyed[(size_t) i].path);
}

// "/" is compared as part of the text here, so the result can differ from comparePaths; a list
// sorted by one order is not necessarily sorted by the other.
int bankindex::compareWholePaths (const juce::String& a, const juce::String& b)
{
    if (const int natural = platform::compareNatural (a, b); natural != 0)
        return natural;

    return a.compare (b);
}

int bankindex::indexOfPath (const juce::StringArray& paths, const juce::String& path)
{
    if (path.isEmpty())
        return -1;

    // The whole list is tried for the exact text first, or "bass" would land on a "Bass" that
    // stands earlier.
    if (const int exact = paths.indexOf (path); exact >= 0)
        return exact;

    for (int i = 0; i < paths.size(); ++i)
        if (platform::equalsIgnoringCase (paths[i], path))
            return i;

    return -1;
}

int bankindex::findExactPath (const juce::StringArray& paths, const juce::String& path, bool lastMatch)
{
    if (path.isEmpty())
        return -1;

    if (! lastMatch)
        return paths.indexOf (path);

    for (int i = paths.size(); --i >= 0;)
        if (paths[i] == path)
            return i;

    return -1;
}

juce::String bankindex::presetNameOf (const juce::String& path)
{
    const auto fileName = path.fromLastOccurrenceOf ("/", false, false);
    const int dot = fileName.lastIndexOfChar ('.');
    // "a.b.x" gives "a.b", while ".x" stays whole because its only dot is at 0.
    return dot > 0 ? fileName.substring (0, dot) : fileName;
}

juce::String bankindex::folderNameOf (const juce::String& path)
{
    return path.fromLastOccurrenceOf ("/", false, false);
}

juce::String bankindex::inQuotes (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String bankindex::relativeToBank (const juce::File& file)
{
    if (auto relative = getBankRelativePath (file); relative.isNotEmpty())
        return relative;

    const auto root = getBankRoot();
    // Without the isAChildOf test the root would come out as "." and a file outside it as a path
    // with "..".
    return file.isAChildOf (root) ? file.getRelativePathFrom (root) : juce::String();
}
