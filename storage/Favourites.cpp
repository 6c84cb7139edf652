#include "storage/Favourites.h"

#include "storage/GlobalSettings.h"
#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "storage/TextCompare.h"

namespace
{
    // The settings file stores a value that parses as XML as an element and reads back only that
    // element, so a list whose first entry began with '<' would lose every other entry.
    bool isStorable (const juce::String& relativePath)
    {
        return ! relativePath.trimStart().startsWithChar ('<');
    }

    int indexIgnoringCase (const juce::StringArray& list, const juce::String& entry)
    {
        for (int i = 0; i < list.size(); ++i)
            if (platform::equalsIgnoringCase (list[i], entry))
                return i;

        return -1;
    }

    juce::StringArray cleaned (const juce::StringArray& entries)
    {
        juce::StringArray result;

        for (const auto& entry : entries)
            if (entry.containsNonWhitespaceChars() && isStorable (entry)
                  && resolveBankRelativePath (entry) != juce::File() && indexIgnoringCase (result, entry) < 0)
                result.add (entry);

        return result;
    }

    juce::StringArray parseList (const juce::String& value)
    {
        juce::StringArray lines;
        lines.addLines (value);
        return cleaned (lines);
    }

    bool isExistingFile (const juce::File& file)
    {
        return file != juce::File() && file.existsAsFile();
    }

    // Whether a star goes with a preset or folder that was just renamed, moved or deleted: its own
    // spelling (or a path inside it) always; another spelling only when it names nothing on disk,
    // or the very entry the star now follows to. On a case-sensitive file system "Pad" beside
    // "pad" is a twin of its own, whose star stays.
    bool goesWith (const juce::String& entry, const juce::String& fromPath, const juce::File& followedTo)
    {
        if (entry == fromPath || entry.startsWith (fromPath + "/"))
            return true;

        if (! isSameOrInside (entry, fromPath))
            return false;

        const auto onDisk = resolveBankRelativePath (entry);

        if (onDisk == juce::File() || ! onDisk.exists())
            return true;

        const auto movedEntry = followedTo.getFullPathName() + entry.substring (fromPath.length());
        return followedTo != juce::File() && platform::areSameEntry (onDisk, juce::File (movedEntry));
    }

    // One access: the list as the file holds it now, written back through the same open file.
    struct FavouritesAccess
    {
        std::unique_ptr<juce::PropertiesFile> settings = openGlobalSettings();
        juce::StringArray list = parseList (settings->getValue (favouritesSettingKey));

        bool save (const juce::StringArray& newList)
        {
            const auto value = cleaned (newList).joinIntoString ("\n");

            if (value == settings->getValue (favouritesSettingKey))
                return true;

            return setAndSaveGlobalSetting (*settings, favouritesSettingKey, value);
        }
    };
}

//==================================================================================================
juce::StringArray loadFavouritesList()
{
    return FavouritesAccess().list;
}

bool saveFavouritesList (const juce::StringArray& list)
{
    return FavouritesAccess().save (list);
}

bool isFavourite (const juce::File& file)
{
    const auto relative = getBankRelativePath (file);
    return relative.isNotEmpty() && indexIgnoringCase (loadFavouritesList(), relative) >= 0;
}

bool isSameOrInside (const juce::String& entry, const juce::String& relativePath)
{
    if (relativePath.isEmpty())
        return false;

    return platform::equalsIgnoringCase (entry, relativePath) || platform::startsWithIgnoringCase (entry, relativePath + "/");
}

bool toggleFavourite (const juce::File& file, juce::String& errorOut)
{
    errorOut = {};
    const auto relative = getBankRelativePath (file);

    if (relative.isEmpty() || ! isStorable (relative))
    {
        errorOut = favouriteCannotBeStarredText;
        return false;
    }

    FavouritesAccess access;
    auto list = access.list;
    const auto index = indexIgnoringCase (list, relative);
    const bool wasStarred = index >= 0;

    if (wasStarred)
        list.remove (index);
    else
        list.add (relative);

    if (! access.save (list))
    {
        errorOut = favouritesNotSavedText;
        return wasStarred;
    }

    return ! wasStarred;
}

int removeFromFavourites (const juce::File& fileOrFolder, juce::String& errorOut)
{
    errorOut = {};
    const auto relative = getBankRelativePath (fileOrFolder);

    if (relative.isEmpty())
        return 0;

    FavouritesAccess access;
    juce::StringArray kept;
    int removed = 0;

    for (const auto& entry : access.list)
    {
        if (goesWith (entry, relative, {}))
            ++removed;
        else
            kept.add (entry);
    }

    if (removed > 0 && ! access.save (kept))
        errorOut = favouritesNotSavedText;

    return removed;
}

int moveFavourites (const juce::File& from, const juce::File& to, juce::String& errorOut)
{
    errorOut = {};
    const auto fromPath = getBankRelativePath (from);

    if (fromPath.isEmpty())
        return 0;

    const auto toPath = getBankRelativePath (to);
    FavouritesAccess access;

    if (toPath.isEmpty() || ! isStorable (toPath))
    {
        int lost = 0;

        for (const auto& entry : access.list)
            if (goesWith (entry, fromPath, {}))
                ++lost;

        return -lost;
    }

    if (fromPath == toPath)
        return 0;

    auto list = access.list;
    int rewritten = 0;

    for (auto& entry : list)
    {
        if (goesWith (entry, fromPath, to))
        {
            entry = toPath + entry.substring (fromPath.length());
            ++rewritten;
        }
    }

    // Saving cleans the list, which drops entries that became equal ignoring case (first kept).
    if (rewritten > 0 && ! access.save (list))
        errorOut = favouritesNotSavedText;

    return rewritten;
}

juce::Array<juce::File> getFavouriteFiles()
{
    juce::Array<juce::File> files;

    for (const auto& entry : loadFavouritesList())
    {
        const auto file = resolveBankRelativePath (entry);

        if (isExistingFile (file))
            files.add (file);
    }

    if (files.size() >= 2)
        sortPathsNaturally (files);

    return files;
}

int pruneMissingFavourites (bool enabled)
{
    if (! enabled)
        return 0;

    FavouritesAccess access;
    juce::StringArray present;

    for (const auto& entry : access.list)
        if (isExistingFile (resolveBankRelativePath (entry)))
            present.add (entry);

    const int total = access.list.size();
    const int missing = total - present.size();

    if (missing == 0)
        return 0;

    if (! (missing == 1 || 2 * missing < total))
        return 0;

    return access.save (present) ? missing : 0;
}
