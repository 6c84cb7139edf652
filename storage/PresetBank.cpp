/*
 * Translates between preset files and bank-relative paths, looks up, renames and trashes presets,
 * and decides where a save may go. The bank root is computed once per process, and getBankRoot
 * tries to create it on first use. A relative path must pass tests on its text and then a check
 * that it still lies in the bank once links are resolved. Name lookups ignore letter case but
 * prefer the exact spelling. resolveSaveTarget only decides: it returns a target or an error text,
 * and changes no preset.
 */
#include "storage/PresetBank.h"

#include "storage/Platform.h"
#include "storage/PresetNames.h"
#include "storage/TextCompare.h"

#include <algorithm>

namespace
{
    const juce::File& cachedBankRoot()
    {
        // Initialised on first use and kept until the process ends, so a location that changes
        // later is not noticed.
        static const juce::File root = computeBankRoot();
        return root;
    }

    juce::String inQuotes (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // Texts that cannot stand in a bank-relative path: the favourites list is one path per line,
    // and a backslash reads as a separator on Windows.
    bool isRepresentable (const juce::String& relativePath) noexcept
    {
        // Tabs and line breaks lie below 0x20 and are refused; a space is 0x20 and passes.
        for (auto p = relativePath.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20 || *p == '\\')
                return false;

        return true;
    }

    // Forms that name a place of their own rather than one below the root: a home folder ("~",
    // "~user") or a Windows drive ("C:").
    bool looksRooted (const juce::String& relativePath) noexcept
    {
        if (relativePath.startsWithChar ('~'))
            return true;

        const auto first = relativePath[0];
        // A letter must stand before the colon: "D:Pads" is refused, "1:Pads" is not.
        return relativePath[1] == ':' && ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'));
    }
}

//==================================================================================================
juce::File computeBankRoot()
{
    return platform::bankRootFolder();
}

juce::File ensureBankRoot()
{
    // Must use the cached root, not getBankRoot: that function calls this one while initialising
    // its static, and calling back would re-enter the initialisation.
    const auto& root = cachedBankRoot();

    // A failure stays silent: later reads find nothing and writes fail with their own texts.
    if (! root.exists())
        root.createDirectory();

    return root;
}

juce::File getBankRoot()
{
    // The comma expression runs the creation once per process. A root deleted afterwards is not
    // made again here, only by a direct call to ensureBankRoot.
    static const bool ensured = (ensureBankRoot(), true);
    juce::ignoreUnused (ensured);
    return cachedBankRoot();
}

juce::File getDefaultPresetFile()
{
    return getBankRoot().getChildFile (juce::String ("Default") + presetFileExtension);
}

//==================================================================================================
juce::File resolveBankRelativePath (const juce::String& relativePath)
{
    // An empty File is the answer for each refusal. The ".." test looks at the first characters
    // only, so a name such as "..x" is refused as well.
    if (relativePath.isEmpty() || relativePath.startsWith ("..") || relativePath.startsWithChar ('/')
          || looksRooted (relativePath) || ! isRepresentable (relativePath))
        return {};

    // Refuses "a//b" and also "a/../b", although the latter would stay inside the bank.
    for (const auto& element : juce::StringArray::fromTokens (relativePath, "/", {}))
        if (element.isEmpty() || element == "." || element == "..")
            return {};

    const auto root = getBankRoot();
    const auto file = platform::childFile (root, relativePath);

    // Text alone cannot tell where a path leads: a symbolic link inside the bank may point out.
    if (! platform::isInsideResolvingLinks (file, root))
        return {};

    return file;
}

juce::String getBankRelativePath (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return {};

    const auto root = getBankRoot();

    if (! file.isAChildOf (root))
        return {};

    // The extra 1 skips the separator: with the root "/x/Presets", "/x/Presets/Pads/A" gives
    // "Pads/A". The test above guarantees that the root's path is a prefix.
    const auto relative = file.getFullPathName().substring (root.getFullPathName().length() + 1);

    // Applies the text tests of resolveBankRelativePath, so that a path it would turn away is not
    // handed out here.
    if (relative.isEmpty() || relative.startsWith ("..") || looksRooted (relative) || ! isRepresentable (relative))
        return {};

    if (! platform::isInsideResolvingLinks (file, root))
        return {};

    return relative;
}

juce::String createMissingBankFolders (const juce::File& folder)
{
    auto existing = folder;

    // Finds the nearest ancestor that exists, which is where the first missing folder would be
    // created. Comparing with the parent ends the climb at the root.
    while (! existing.exists() && existing.getParentDirectory() != existing)
        existing = existing.getParentDirectory();

    // If the folder itself exists, nothing has to be created, so its being read-only is no error
    // here.
    if (existing != folder && platform::isReadOnlyFolder (existing))
        return "The folder " + inQuotes (existing.getFileName()) + " is read-only.";

    // The message is empty on success, which is how the caller recognises it.
    return folder.createDirectory().getErrorMessage();
}

void countFolderContents (const juce::File& folder, int& presets, int& otherFiles)
{
    // Both counts are reset on entry, including for a path that is no folder. The recursion below
    // therefore needs counters of its own: passing these on would wipe the running totals.
    presets = 0;
    otherFiles = 0;

    if (! folder.isDirectory())
        return;

    // Hidden entries are not counted, nor is anything inside a hidden folder or behind a link to
    // a folder.
    for (const auto& entry : platform::listFolder (folder))
    {
        if (entry.isHidden())
            continue;

        if (entry.isFolder)
        {
            // A link to a folder adds to neither count, and not following it keeps a link to a
            // parent folder from recursing endlessly. A link to a file is counted like a file.
            if (! entry.isSymbolicLink)
            {
                int innerPresets = 0, innerOthers = 0;
                countFolderContents (entry.file, innerPresets, innerOthers);
                presets += innerPresets;
                otherFiles += innerOthers;
            }
        }
        else if (entry.file.hasFileExtension (presetFileExtension))
            ++presets;
        else
            ++otherFiles;
    }
}

//==================================================================================================
int comparePathsNaturally (const juce::String& a, const juce::String& b)
{
    // Paths are compared level by level, so the separator is never weighed against a character
    // within a name.
    const auto separator = juce::File::getSeparatorString();
    const auto first = juce::StringArray::fromTokens (a, separator, {});
    const auto second = juce::StringArray::fromTokens (b, separator, {});
    const int common = std::min (first.size(), second.size());

    for (int i = 0; i < common; ++i)
        if (const int result = platform::compareNatural (first[i], second[i]); result != 0)
            return result;

    // When the shared levels tie, the shorter path comes first: "Pads" before "Pads/Warm".
    return first.size() < second.size() ? -1 : (first.size() > second.size() ? 1 : 0);
}

int comparePathsNaturally (const juce::File& a, const juce::File& b)
{
    return comparePathsNaturally (a.getFullPathName(), b.getFullPathName());
}

void sortPathsNaturally (juce::Array<juce::File>& files)
{
    // Paths that compare as equal keep their previous order.
    std::stable_sort (files.begin(), files.end(),
                      [] (const juce::File& a, const juce::File& b) { return comparePathsNaturally (a, b) < 0; });
}

//==================================================================================================
bool renamePresetFile (const juce::File& from, const juce::File& to)
{
    // An unchanged path succeeds at once, even in a read-only folder.
    if (from.getFullPathName() == to.getFullPathName())
        return true;

    // A rename removes an entry from one folder and adds one to the other, so both must be
    // writable.
    if (platform::isReadOnlyFolder (from.getParentDirectory()) || platform::isReadOnlyFolder (to.getParentDirectory()))
        return false;

    // A change of case only: the platform rename takes it on a case-insensitive file system and,
    // on a case-sensitive one, refuses when a distinct file already has the new spelling.
    if (platform::equalsIgnoringCase (from.getFullPathName(), to.getFullPathName()))
        return platform::renameNoReplace (from, to);

    // Must come after the change-of-case branch: on a case-insensitive file system "pad" already
    // exists when "Pad" is to become "pad", and this test would refuse it.
    if (to.exists())
        return false;

    return platform::renameNoReplace (from, to);
}

bool movePresetToTrash (const juce::File& fileOrFolder)
{
    // Trashing takes the entry out of its parent, so the parent's state decides, not that of the
    // entry.
    if (! fileOrFolder.exists() || platform::isReadOnlyFolder (fileOrFolder.getParentDirectory()))
        return false;

    return platform::moveToTrash (fileOrFolder);
}

juce::File findPresetIgnoringCase (const juce::File& file)
{
    // The exact path is tried first, which spares listing the folder.
    if (file.existsAsFile())
        return file;

    const auto onDisk = getOnDiskFileName (file);

    if (onDisk.isEmpty())
        return {};

    const auto found = platform::childFile (file.getParentDirectory(), onDisk);
    // The name found may belong to a folder; that gives an empty File, as does finding no match.
    return found.existsAsFile() ? found : juce::File();
}

juce::File findOtherEntryNamedAlike (const juce::File& file, const juce::File& self)
{
    const auto name = file.getFileName();
    const auto isSelf = [&self] (const juce::File& entry)
    {
        // The entry comparison recognises self when the listing spells it differently. An empty
        // self excludes nothing.
        return self != juce::File() && (entry == self || platform::areSameEntry (entry, self));
    };

    juce::File alike;

    for (const auto& entry : platform::listFolder (file.getParentDirectory()))
    {
        if (! platform::equalsIgnoringCase (entry.name, name) || isSelf (entry.file))
            continue;

        // An exact match ends the search; otherwise the last entry that differs only in case is
        // returned. Folders count here as well as files.
        if (entry.name == name)
            return entry.file;

        alike = entry.file;
    }

    return alike;
}

juce::String getOnDiskFileName (const juce::File& file)
{
    const auto name = file.getFileName();
    const auto folder = file.getParentDirectory();

    if (name.isEmpty() || ! folder.isDirectory())
        return {};

    juce::String lastMatch;

    for (const auto& entry : platform::listFolder (folder))
    {
        const auto& entryName = entry.name;

        // The spelling returned is the one the folder holds, which can differ from the one asked
        // for even where the file system would open both. With several near matches and no exact
        // one, the last listed wins.
        if (entryName == name)
            return entryName;

        if (platform::equalsIgnoringCase (entryName, name))
            lastMatch = entryName;
    }

    return lastMatch;
}

bool hasChangedOnDisk (const juce::File& file, juce::int64 modTimeMs)
{
    // Zero is what modificationTimeMs gives when it cannot read a time, so there is nothing to
    // compare against.
    if (modTimeMs == 0)
        return false;

    const auto onDisk = platform::modificationTimeMs (file);

    // Any difference counts, an older time included, as when an earlier copy was put back. A file
    // that is gone reads as 0 and counts as changed.
    if (onDisk == 0 || onDisk != modTimeMs)
        return true;

    // Renaming a file leaves its modification time alone. A change from "Pad" to "pad" on a
    // case-insensitive file system therefore shows only in the listed name.
    const auto name = getOnDiskFileName (file);
    return name.isNotEmpty() && name != file.getFileName();
}

//==================================================================================================
SaveTarget resolveSaveTarget (const juce::File& loadedFile, juce::int64 loadedModTimeMs, const juce::File& folder,
                              bool saveAs, const juce::String& name)
{
    // Each way out sets either error or target. renameFrom is filled only when the loaded file is
    // to take the new name.
    SaveTarget result;

    if (const auto error = validatePresetName (name); error.isNotEmpty())
    {
        result.error = capitaliseFirstLetter (error);
        return result;
    }

    const auto fileName = name + presetFileExtension;
    const bool nothingLoaded = loadedFile.getFullPathName().isEmpty();
    const auto loadedPath = loadedFile.getFullPathName();

    // A name is taken by a preset of that name in any letter case: here "Pad" and "pad" could
    // otherwise stand side by side, which no other file system can hold. The exact spelling is
    // the one looked at first.
    const auto isTheLoadedFile = [&] (const juce::File& f)
    {
        return ! nothingLoaded && (f.getFullPathName() == loadedPath || platform::areSameEntry (f, loadedFile));
    };

    if (saveAs)
    {
        // Only SAVE AS uses the folder argument; a plain SAVE stays in the loaded file's own
        // folder.
        const auto target = platform::childFile (folder, fileName);
        const auto holder = findPresetIgnoringCase (target);

        if (holder == juce::File())
            result.target = target;
        else if (isTheLoadedFile (holder))
            result.error = "That IS the loaded preset. Use SAVE.";
        else
            result.error = inQuotes (name) + " is taken here. Pick another name, or rename the other one first.";

        return result;
    }

    if (nothingLoaded)
    {
        result.error = "Nothing loaded to overwrite. Use SAVE AS (or load a preset first).";
        return result;
    }

    // Must precede the change test, which also reports a missing file as changed and would give
    // the wrong message.
    if (! loadedFile.existsAsFile())
    {
        result.error = describeMissingLoadedPreset (loadedFile);
        return result;
    }

    if (hasChangedOnDisk (loadedFile, loadedModTimeMs))
    {
        result.error = "Changed on disk since you loaded it (another instance, or " + platform::fileManagerName()
                     + "). Reload it, or use SAVE AS.";
        return result;
    }

    const auto target = platform::childFile (loadedFile.getParentDirectory(), fileName);
    const auto targetPath = target.getFullPathName();

    // With the name unchanged the loaded file is simply the target, and no rename is requested.
    if (targetPath == loadedPath)
    {
        result.target = target;
        return result;
    }

    // When "Pad" is saved as "pad", the lookup finds the loaded file itself, which must not block
    // its own renaming.
    if (const auto holder = findPresetIgnoringCase (target); holder != juce::File() && ! isTheLoadedFile (holder))
    {
        result.error = "Renaming to " + inQuotes (name) + " would overwrite an existing preset. Rename or delete it first.";
        return result;
    }

    // With "Pad" loaded and the name "Lead", the target is "Lead" in the same folder and
    // renameFrom is "Pad". With the Default loaded, renameFrom stays empty.
    result.target = target;

    // A SAVE of the Default under another name writes a new preset and keeps the Default; a change
    // of case only renames it.
    if (platform::equalsIgnoringCase (targetPath, loadedPath) || ! isTheLoadedFile (getDefaultPresetFile()))
        result.renameFrom = loadedFile;

    return result;
}

juce::String describeMissingLoadedPreset (const juce::File& loadedFile)
{
    // Asked from the outside in: without its folder the file is missing too, and the last text
    // would hide the real cause.
    if (! loadedFile.getParentDirectory().isDirectory())
        return "The folder that held the loaded preset was renamed, moved or deleted outside N75. "
               "N75 does not guess which folder it became. Open the preset again, or use SAVE AS.";

    if (loadedFile.isDirectory())
        return "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.";

    return "The loaded preset's file is gone (moved or deleted outside N75). Use SAVE AS.";
}

bool isLeftoverTempFile (const juce::String& nameWithoutExtension)
{
    const int at = nameWithoutExtension.lastIndexOf ("_temp");

    // Covers both a missing marker (-1) and a name that begins with it (0), which has nothing in
    // front.
    if (at < 1)
        return false;

    const auto rest = nameWithoutExtension.substring (at + 5);
    // "Pad_temp1f" matches: the marker is at 3 and "1f" follows it. "Pad_temp", "Pad_tempo" and
    // "Pad_temp1F" do not, since one to eight lower-case hexadecimal digits must make up the rest.
    return rest.length() >= 1 && rest.length() <= 8 && rest.containsOnly ("0123456789abcdef");
}
