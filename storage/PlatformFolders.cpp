/*
 * Composes the paths of the program's data and document folders, reads file times and listings
 * through POSIX calls, and compares paths by what they name on disk. The folder functions only
 * build paths from two JUCE special locations; they create nothing and do not check that anything
 * exists. An empty path is turned away before it reaches a system call. isInsideResolvingLinks
 * rests on canonicalPath, which follows links, whereas areSameEntry looks at the entries
 * themselves and does not.
 */
#include "storage/Platform.h"
#include "storage/PlatformNative.h"
#include "storage/Utf8Text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

// The platform module's folders: where the program's files live, file times, folder listings and
// how paths compare.

namespace platform
{
namespace
{
    using namespace native;

    //==============================================================================================
    juce::File folderFrom (const juce::File& base, std::initializer_list<const char*> names)
    {
        auto result = base;

        for (auto* name : names)
            result = result.getChildFile (juce::String (name));

        return result;
    }

    //==============================================================================================
    // The canonical form of a path: every symbolic link resolved. A tail that does not exist yet is
    // appended to its deepest existing ancestor; a dangling link gives an empty result.
    juce::String canonicalPath (const juce::File& file)
    {
        // Climbs from the path towards the root until something exists, remembering the names
        // passed. For "/a/link/new/x", where "link" leads to "/b" and "new" is missing, the tail
        // collects "x" and "new", realpath turns "/a/link" into "/b", and the result is
        // "/b/new/x".
        auto existing = file;
        juce::StringArray tail;

        for (;;)
        {
            struct stat info;
            const NativePath native (existing);

            // lstat also finds a link whose target is missing, so realpath then fails and the
            // result is empty. With stat, such a link would pass for a missing name and be
            // appended unresolved.
            if (lstatPath (native.get(), info))
            {
                char* resolved = ::realpath (native.get(), nullptr);

                if (resolved == nullptr)
                    return {};

                // A name that is not valid text cannot be compared: it resolves to nothing.
                const auto decoded = textFromUtf8 (resolved, std::strlen (resolved));
                // realpath allocated this buffer; it is released before the early return below so
                // that both ways out free it.
                std::free (resolved);

                if (! decoded.has_value())
                    return {};

                auto result = *decoded;

                // The tail was gathered from the leaf upwards, so it is appended backwards. The
                // slash test matters when the ancestor is "/" itself, which would otherwise give
                // "//name".
                for (int i = tail.size(); --i >= 0;)
                    result = (result.endsWithChar ('/') ? result : result + "/") + tail[i];

                return result;
            }

            const auto parent = existing.getParentDirectory();

            // The root is its own parent; without this test the loop would never end there.
            if (parent == existing)
                return {};

            tail.add (existing.getFileName());
            existing = parent;
        }
    }
}

//==================================================================================================
juce::File userAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File commonDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File makerAppDataFolder()     { return folderFrom (userAppDataFolder(), { makerName }); }
juce::File productAppDataFolder()   { return folderFrom (userAppDataFolder(), { makerName, productName }); }
juce::File settingsFolder()         { return productAppDataFolder().getChildFile ("Settings"); }
juce::File midiMapFolder()          { return folderFrom (userAppDataFolder(), { "Corvane Tessly MIDI", productName }); }
juce::File supportFolder()          { return folderFrom (userAppDataFolder(), { "Application Support", makerName, productName }); }
juce::File footswitchFile()         { return supportFolder().getChildFile ("Footswitch.txt"); }
juce::File recentLoopsFile()        { return supportFolder().getChildFile ("Recent Loops.txt"); }

juce::File propertiesFile (const juce::String& folderName, const juce::String& applicationName,
                           const juce::String& filenameSuffix)
{
    auto folder = userAppDataFolder();

    // Empty parts are skipped, so "Maker//App" leads to the same folder as "Maker/App".
    for (const auto& part : juce::StringArray::fromTokens (folderName, "/", {}))
        if (part.isNotEmpty())
            folder = folder.getChildFile (part);

    // The suffix may come with or without its dot: "Tool" with "settings" or ".settings" gives
    // "Tool.settings". An empty suffix adds no dot.
    const auto suffix = filenameSuffix.trimCharactersAtStart (".");
    return folder.getChildFile (suffix.isEmpty() ? applicationName : applicationName + "." + suffix);
}

juce::File productDocumentsFolder() { return folderFrom (commonDocumentsFolder(), { makerName, productName }); }
juce::File bankRootFolder()         { return productDocumentsFolder().getChildFile ("Presets"); }
juce::File loopsFolder()            { return productDocumentsFolder().getChildFile ("Loops"); }
juce::File userGuidesFolder()       { return productDocumentsFolder().getChildFile ("User Guides"); }

juce::File userGuideFile (const juce::String& suffix)
{
    return userGuidesFolder().getChildFile (juce::String (productName) + " User Guide-" + suffix);
}

//==================================================================================================
juce::int64 modificationTimeNs (const juce::File& file)
{
    struct stat info;

    // Zero stands for an empty path or a failed stat. stat follows links, so a link reports its
    // target's time.
    if (file.getFullPathName().isEmpty() || ::stat (NativePath (file).get(), &info) != 0)
        return 0;

    return (juce::int64) info.st_mtim.tv_sec * 1000000000LL + (juce::int64) info.st_mtim.tv_nsec;
}

juce::int64 modificationTimeMs (const juce::File& file)
{
    const auto ns = modificationTimeNs (file);
    // Rounds down for times before 1970 too: -1500000 ns gives -2. Plain division would cut
    // towards zero and turn -1 ns into 0, the value that stands for a failure.
    return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
}

//==================================================================================================
namespace
{
    juce::String joinedPath (const juce::String& base, const juce::String& name)
    {
        return base.endsWithChar ('/') ? base + name : base + "/" + name;
    }
}

std::vector<FolderEntry> listFolder (const juce::File& folder, ListingFailure* failure)
{
    std::vector<FolderEntry> entries;
    // An empty path never reaches opendir, so an ENAMETOOLONG left over from an earlier call could
    // otherwise be reported as the reason.
    errno = 0;
    DIR* const dir = folder.getFullPathName().isEmpty() ? nullptr : ::opendir (NativePath (folder).get());

    if (failure != nullptr)
        *failure = dir != nullptr ? ListingFailure::none
                 : errno == ENAMETOOLONG ? ListingFailure::pathTooLong
                                         : ListingFailure::unreadable;

    if (dir == nullptr)
        return entries;

    // This descriptor belongs to the directory stream: closedir closes it, so it must not be
    // closed separately. The stat calls below look names up relative to it rather than through the
    // full path.
    const int dirFd = ::dirfd (dir);

    while (const auto* found = ::readdir (dir))
    {
        const auto length = std::strlen (found->d_name);

        // Skips "." and "..", and with them longer names made only of dots. A name such as
        // ".hidden" is kept.
        if (std::strspn (found->d_name, ".") == length)
            continue;

        // Decided on the bytes, before JUCE makes a string of them.
        auto name = textFromUtf8 (found->d_name, length);

        if (! name.has_value())
            continue;

        // The folder's path is a File's, and a name read from the folder is one plain level: what
        // JUCE's parsing of the joined path would give, without its searches through the text.
        FolderEntry entry;
        // The path must be built before the next line moves the name away.
        entry.file = juce::File::createFileWithoutCheckingPath (joinedPath (folder.getFullPathName(), *name));
        entry.name = std::move (*name);

        struct stat info;
        const bool typeUnknown = found->d_type == DT_UNKNOWN;
        // Some file systems give no entry type, and only then is the entry itself examined here,
        // without following it.
        entry.isSymbolicLink = found->d_type == DT_LNK
                            || (typeUnknown && ::fstatat (dirFd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                                && S_ISLNK (info.st_mode));
        // Flag 0 follows links, so a link to a folder is marked both as link and as folder, and a
        // dangling link is not a folder. Entries with a known type other than link need no stat
        // call.
        entry.isFolder = found->d_type == DT_DIR
                      || ((entry.isSymbolicLink || typeUnknown) && ::fstatat (dirFd, found->d_name, &info, 0) == 0
                          && S_ISDIR (info.st_mode));

        entries.push_back (std::move (entry));
    }

    ::closedir (dir);
    return entries;
}

//==================================================================================================
juce::File childFile (const juce::File& folder, const juce::String& name)
{
    // Joins the text before JUCE parses it. File::getChildFile would take a name starting with "~"
    // for an absolute path, while here it stays below the folder.
    return juce::File (joinedPath (folder.getFullPathName(), name));
}

bool areSameEntry (const juce::File& a, const juce::File& b)
{
    // lstat keeps a link distinct from its target. Two spellings of one file on a case-insensitive
    // file system compare as the same entry, as do two hard links.
    struct stat first, second;
    return a.getFullPathName().isNotEmpty() && b.getFullPathName().isNotEmpty()
        && lstatPath (NativePath (a).get(), first) && lstatPath (NativePath (b).get(), second)
        && sameEntry (first, second);
}

bool isInsideResolvingLinks (const juce::File& file, const juce::File& folder)
{
    if (file.getFullPathName().isEmpty() || folder.getFullPathName().isEmpty())
        return false;

    const auto inner = canonicalPath (file);
    auto outer = canonicalPath (folder);

    // A path that cannot be resolved, such as one through a dangling link, counts as outside.
    if (inner.isEmpty() || outer.isEmpty())
        return false;

    // The closing slash makes the prefix end at a whole level: "/a/Bank2/x" is not inside
    // "/a/Bank". It also keeps the folder from counting as inside itself.
    if (! outer.endsWithChar ('/'))
        outer += "/";

    return inner.length() > outer.length() && inner.startsWith (outer);
}
}
