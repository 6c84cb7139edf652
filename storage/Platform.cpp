/*
 * Gives the program its folders, file moves, trash and desktop opening on Linux, with juce::File
 * paths handed to direct system calls. renameNoReplace is the centre of the moves: it tries the
 * kernel's atomic form first, then turns to a temporary name, a hard link or a checked copy,
 * depending on the error; moveToTrash builds on it. Some helpers leave the reason of a failure in
 * errno for their caller, so a call added between the two can change the decision. Desktop opening
 * forks twice: openWithDesktop lets the program go, while startDesktopOpen leaves a watcher that
 * reports through a pipe to DesktopOpening::poll.
 */
#include "storage/Platform.h"

#include "storage/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <unistd.h>

namespace platform
{
namespace
{
    //==============================================================================================
    juce::File folderFrom (const juce::File& base, std::initializer_list<const char*> names)
    {
        auto result = base;

        for (auto* name : names)
            result = result.getChildFile (juce::String (name));

        return result;
    }

    // Keeps the UTF-8 form of a path alive for the system calls below.
    struct NativePath
    {
        explicit NativePath (const juce::File& f) : text (f.getFullPathName()) {}
        // The pointer belongs to text. A temporary NativePath lives to the end of the full
        // expression, which is long enough for one system call but not for storing the pointer.
        const char* get() const noexcept { return text.toRawUTF8(); }
        juce::String text;
    };

    // Looks at the entry itself without following a link, so a dangling link counts as existing.
    bool lstatPath (const char* path, struct stat& info) noexcept
    {
        return ::lstat (path, &info) == 0;
    }

    // An inode number is unique only within its device, so both must match. Hard links to one file
    // compare equal too.
    bool sameEntry (const struct stat& a, const struct stat& b) noexcept
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // One rename that refuses an existing target: with the kernel's no-replace flag, or, where the
    // file system lacks it, by looking first (the only form left there; it never deletes a file).
    bool renameOnce (const char* from, const char* to, bool haveNoReplaceFlag) noexcept
    {
        if (haveNoReplaceFlag)
            return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;

        struct stat existing;

        if (lstatPath (to, existing))
        {
            // Reports the clash as the kernel's no-replace form does, so that
            // renameThroughTemporary can test one errno for both branches.
            errno = EEXIST;
            return false;
        }

        return ::rename (from, to) == 0;
    }

    juce::String randomHex()
    {
        // A random name can still clash. Its users create or rename without replacing, so a clash
        // shows up as an error there.
        return juce::String::toHexString ((juce::int64) juce::Random().nextInt64() & 0x7fffffffffffffffLL);
    }

    // The target is the source's own entry under another spelling (a case-insensitive file system):
    // a direct rename would change nothing or be refused, so step through a fresh temporary name.
    // Should the second step fail, the entry goes back to its old name.
    bool renameThroughTemporary (const juce::File& from, const juce::File& to, bool haveNoReplaceFlag)
    {
        const NativePath source (from), target (to);

        // Only a clash of the temporary name is worth another round; other errors return at once.
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const NativePath temporary (from.getParentDirectory().getChildFile (".n75-rename-" + randomHex()));

            if (! renameOnce (source.get(), temporary.get(), haveNoReplaceFlag))
            {
                if (errno == EEXIST)
                    continue;

                return false;
            }

            // Two hard links in one folder also get here, since they share an inode. The target
            // then still exists, this step is refused, and the source gets its old name back.
            if (renameOnce (temporary.get(), target.get(), haveNoReplaceFlag))
                return true;

            renameOnce (temporary.get(), source.get(), haveNoReplaceFlag);
            return false;
        }

        return false;
    }

    // Copies a regular file to a new path (never over an existing entry), keeping its permissions.
    // True only when every byte was written and flushed to disk: juce::File::copyFileTo ignores a
    // write the disk cuts short and reports the truncated copy as a success.
    bool copyFileChecked (const juce::File& from, const juce::File& to, const struct stat& sourceInfo)
    {
        const int in = ::open (NativePath (from).get(), O_RDONLY | O_CLOEXEC);

        if (in < 0)
            return false;

        // O_EXCL refuses an existing entry, a link included. Mode 0600 keeps the unfinished copy
        // private until fchmod sets the source's permissions.
        const int out = ::open (NativePath (to).get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (out < 0)
        {
            ::close (in);
            return false;
        }

        char buffer[65536];
        off_t copied = 0;
        bool ok = true;

        while (ok)
        {
            const auto got = ::read (in, buffer, sizeof (buffer));

            if (got == 0)
                break;

            if (got < 0)
            {
                // An interrupted read leaves ok true and is repeated; another error makes it
                // false, which ends the loop at its condition.
                ok = errno == EINTR;
                continue;
            }

            ok = writeAll (out, buffer, (size_t) got);
            copied += got;
        }

        ::close (in);
        // The size was taken before copying, so a source that grew or shrank meanwhile fails here.
        // The flush comes last, after the contents and the mode are set.
        ok = ok && copied == sourceInfo.st_size && ::fchmod (out, sourceInfo.st_mode & 07777) == 0 && ::fsync (out) == 0;
        // close stands first so that it runs even when ok is already false; it can also report a
        // late write error.
        ok = (::close (out) == 0) && ok;

        // Removing the target is right at this point because the exclusive open above proves that
        // this call created it.
        if (! ok)
            ::unlink (NativePath (to).get());

        return ok;
    }

    // A file on another volume: copy it next to the target under a temporary name, put the copy in
    // place without replacing anything, then remove the original. Folders are not moved this way.
    bool moveFileAcrossVolumes (const juce::File& from, const juce::File& to)
    {
        struct stat info;

        // lstat reports a symbolic link as a link, so links are turned down here along with
        // folders.
        if (! lstatPath (NativePath (from).get(), info) || ! S_ISREG (info.st_mode))
            return false;

        // The temporary file sits in the target's own folder, so the final rename stays within one
        // file system and does not come back here with EXDEV.
        const auto temporary = to.getParentDirectory().getChildFile (".n75-move-" + randomHex());

        if (! copyFileChecked (from, temporary, info))
            return false;

        if (! renameNoReplace (temporary, to))
        {
            temporary.deleteFile();
            return false;
        }

        // The original goes last, once the complete copy stands under its final name; a failure
        // before this point leaves the source untouched.
        if (from.deleteFile())
            return true;

        to.deleteFile();    // the copy we just made; the original stays where it was
        return false;
    }

    //==============================================================================================
    // The canonical form of a path: every symbolic link resolved. A tail that does not exist yet is
    // appended to its deepest existing ancestor; a dangling link gives an empty result.
    juce::String canonicalPath (const juce::File& file)
    {
        auto existing = file;
        juce::StringArray tail;

        // Climbs until an entry exists. For /a/b/c/d where /a/b is a link to /x and c is missing,
        // tail collects d, then c, and the result is /x/c/d.
        for (;;)
        {
            struct stat info;
            const NativePath native (existing);

            if (lstatPath (native.get(), info))
            {
                char* resolved = ::realpath (native.get(), nullptr);

                if (resolved == nullptr)
                    return {};

                // A name that is not valid text cannot be compared: it resolves to nothing.
                const auto decoded = textFromUtf8 (resolved, std::strlen (resolved));
                // realpath allocated this buffer with malloc. It is freed before the test below so
                // that both ways out release it.
                std::free (resolved);

                if (! decoded.has_value())
                    return {};

                auto result = *decoded;

                // The names were collected from the innermost outwards, so they are appended in
                // reverse. The slash test keeps a root of "/" from giving "//name".
                for (int i = tail.size(); --i >= 0;)
                    result = (result.endsWithChar ('/') ? result : result + "/") + tail[i];

                return result;
            }

            const auto parent = existing.getParentDirectory();

            // The root is its own parent; without this test the climb would not end.
            if (parent == existing)
                return {};

            tail.add (existing.getFileName());
            existing = parent;
        }
    }

    //==============================================================================================
    // The first executable of that name on PATH, or empty.
    std::string findProgram (const char* name)
    {
        const char* path = std::getenv ("PATH");
        // An unset and an empty PATH are treated alike and get the usual system folders.
        const std::string folders = (path != nullptr && *path != 0) ? path : "/usr/local/bin:/usr/bin:/bin";

        // The condition is <= so that an empty entry after a trailing colon is seen: "/bin:" has
        // size 5, and start = 5 yields the empty folder, read as the current one.
        for (size_t start = 0; start <= folders.size();)
        {
            const auto end = std::min (folders.find (':', start), folders.size());
            const auto folder = folders.substr (start, end - start);
            const auto candidate = (folder.empty() ? std::string (".") : folder) + "/" + name;

            if (::access (candidate.c_str(), X_OK) == 0)
                return candidate;

            start = end + 1;
        }

        return {};
    }

    // The argument vector of a program call; the strings must outlive it.
    std::vector<char*> makeArgv (const std::string& program, const std::vector<std::string>& arguments)
    {
        std::vector<char*> argv;
        // execv takes pointers to non-const characters but does not change the strings, which is
        // why the const can be cast away.
        argv.push_back (const_cast<char*> (program.c_str()));

        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));

        // execv finds the end of the list by this null pointer.
        argv.push_back (nullptr);
        return argv;
    }

    // A signal can interrupt waitpid, in which case the wait is repeated. On another error status
    // keeps the value the caller gave it.
    void waitForChild (pid_t child, int& status) noexcept
    {
        while (::waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }

    // Runs a program with these arguments, never through a shell, detached from this process: the
    // intermediate child exits at once and the program is left to init, so no thread of ours waits
    // for it (the plug-in may be unloaded long before it ends) and no zombie stays behind.
    bool spawnDetached (const std::string& program, const std::vector<std::string>& arguments)
    {
        // Built before the fork because allocating memory in the child could deadlock on a lock
        // that another thread held.
        const auto argv = makeArgv (program, arguments);
        const pid_t child = ::fork();

        if (child < 0)
            return false;

        // The child leaves through _exit, which skips exit handlers and stdio flushing that belong
        // to the parent process.
        if (child == 0)
        {
            // Only async-signal-safe calls from here on: this process was forked from a threaded one.
            if (::fork() == 0)
            {
                ::setsid();
                ::execv (argv[0], argv.data());
            }

            ::_exit (0);
        }

        // Reaps the intermediate child, which ends at once. The status is not looked at, so true
        // means that the fork succeeded, not that the program started.
        int status = 0;
        waitForChild (child, status);
        return true;
    }

    // The watcher between this process and the opener: it runs the opener, waits for it and
    // writes its exit status into report. It is a grandchild of ours and so belongs to init once
    // its parent has exited; nothing of this process waits for it. Async-signal-safe calls only.
    [[noreturn]] void runOpenerWatcher (char* const* argv, int report) noexcept
    {
        ::setsid();
        // A second process is needed because execv replaces its caller, and the watcher must
        // remain to collect the exit status.
        const pid_t opener = ::fork();

        if (opener == 0)
        {
            ::execv (argv[0], argv);
            ::_exit (127);
        }

        // Stays 127 when the fork fails, the same value the child gives when execv fails.
        int result = 127;

        if (opener > 0)
        {
            int status = 0;
            waitForChild (opener, status);
            // An opener killed by a signal has no exit code and is reported as -1.
            result = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        // An int is far below the pipe's atomic write limit, so poll receives the whole value or
        // none of it. Nobody is left to tell about a failed write.
        [[maybe_unused]] const auto written = ::write (report, &result, sizeof (result));
        ::_exit (0);
    }

    // Prefers xdg-open; gio needs the extra word "open" before the target. The target is passed as
    // a single argument, so spaces and shell characters have no special effect.
    bool openWithDesktop (const juce::String& target)
    {
        const auto text = target.toStdString();

        if (const auto opener = findProgram ("xdg-open"); ! opener.empty())
            return spawnDetached (opener, { text });

        if (const auto gio = findProgram ("gio"); ! gio.empty())
            return spawnDetached (gio, { "open", text });

        return false;
    }

    //==============================================================================================
    juce::File trashFolder()
    {
        // A relative or undecodable XDG_DATA_HOME is ignored in favour of the folder under home.
        if (const char* dataHome = std::getenv ("XDG_DATA_HOME"); dataHome != nullptr && dataHome[0] == '/')
            if (const auto folder = textFromUtf8 (dataHome, std::strlen (dataHome)))
                return juce::File (*folder).getChildFile ("Trash");

        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
    }

    bool makePrivateFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;

        // Missing parents are made with ordinary permissions; 0700 applies to the last folder
        // alone. A folder that already exists keeps its mode.
        if (! folder.getParentDirectory().createDirectory())
            return false;

        // The second test accepts a folder that another process created after the first look.
        return ::mkdir (NativePath (folder).get(), 0700) == 0 || folder.isDirectory();
    }

    // The path as the trash information file stores it: percent-encoded UTF-8, '/' kept.
    juce::String encodeTrashPath (const juce::String& path)
    {
        juce::String result;
        const char* bytes = path.toRawUTF8();

        // Works on bytes, not characters: "/a é" becomes "/a%20%C3%A9". Padding keeps two digits,
        // so a line feed becomes %0A and cannot break the line-based information file.
        for (size_t i = 0; bytes[i] != 0; ++i)
        {
            const auto c = (unsigned char) bytes[i];

            if (juce::CharacterFunctions::isLetterOrDigit ((char) c) || juce::String ("-_.!~*'()/").containsChar ((juce::juce_wchar) c))
                result += (char) c;
            else
                result += "%" + juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
        }

        return result;
    }

    juce::String localDeletionDate()
    {
        const auto now = std::time (nullptr);
        std::tm parts {};
        // localtime_r fills a local buffer, whereas localtime shares one between threads.
        localtime_r (&now, &parts);
        char text[32] = {};
        std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &parts);
        return text;
    }

    bool writeNewFile (const juce::File& file, const juce::String& content)
    {
        // Creating the file claims its name: an existing one fails with EEXIST, on which
        // moveToTrash goes on to the next number.
        const int fd = ::open (NativePath (file).get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);

        if (fd < 0)
            return false;

        const char* bytes = content.toRawUTF8();
        const bool ok = writeAll (fd, bytes, std::strlen (bytes));
        return (::close (fd) == 0) && ok;
    }
}

//==================================================================================================
juce::File userAppDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

// Despite its name this is the documents folder of the current user.
juce::File commonDocumentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// The functions from here to userGuideFile put paths together and create nothing on disk.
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

    // Empty parts are dropped, so "A//B/" leads to the same folder as "A/B".
    for (const auto& part : juce::StringArray::fromTokens (folderName, "/", {}))
        if (part.isNotEmpty())
            folder = folder.getChildFile (part);

    // The suffix may come with or without its dot: "xml" and ".xml" both turn "Name" into
    // "Name.xml".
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

    // stat follows links, so the time is that of the link's target. A file that cannot be examined
    // gives 0, which is also the time of the epoch itself.
    if (file.getFullPathName().isEmpty() || ::stat (NativePath (file).get(), &info) != 0)
        return 0;

    return (juce::int64) info.st_mtim.tv_sec * 1000000000LL + (juce::int64) info.st_mtim.tv_nsec;
}

juce::int64 modificationTimeMs (const juce::File& file)
{
    const auto ns = modificationTimeNs (file);
    // Rounds down for times before 1970 too, where plain division would round towards zero: -1 ns
    // gives -1 ms, and -1000000 ns gives -1 as well.
    return ns >= 0 ? ns / 1000000 : -((-ns + 999999) / 1000000);
}

//==================================================================================================
std::vector<FolderEntry> listFolder (const juce::File& folder)
{
    // Stays empty both for an empty folder and for one that cannot be opened. Entries come in the
    // order of readdir, which is not sorted.
    std::vector<FolderEntry> entries;
    DIR* const dir = folder.getFullPathName().isEmpty() ? nullptr : ::opendir (NativePath (folder).get());

    if (dir == nullptr)
        return entries;

    // The descriptor belongs to dir and is closed by closedir, so it must not be closed
    // separately.
    const int dirFd = ::dirfd (dir);

    while (const auto* found = ::readdir (dir))
    {
        const auto length = std::strlen (found->d_name);

        // Skips names made of dots alone: "." and "..", but also "...".
        if (std::strspn (found->d_name, ".") == length)
            continue;

        // Decided on the bytes, before JUCE makes a string of them.
        auto name = textFromUtf8 (found->d_name, length);

        // An undecodable name is left out of the result, since no juce::File could be built that
        // leads back to it.
        if (! name.has_value())
            continue;

        FolderEntry entry;
        entry.file = childFile (folder, *name);
        entry.name = std::move (*name);

        struct stat info;
        const bool typeUnknown = found->d_type == DT_UNKNOWN;
        // d_type usually answers without a further system call. File systems that do not fill it
        // in report DT_UNKNOWN, and then the entry itself is examined.
        entry.isSymbolicLink = found->d_type == DT_LNK
                            || (typeUnknown && ::fstatat (dirFd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
                                && S_ISLNK (info.st_mode));
        // Here links are followed, so a link to a folder has both flags set. Code that descends
        // into folders must look at isSymbolicLink to avoid cycles.
        entry.isFolder = found->d_type == DT_DIR
                      || ((entry.isSymbolicLink || typeUnknown) && ::fstatat (dirFd, found->d_name, &info, 0) == 0
                          && S_ISDIR (info.st_mode));

        entries.push_back (std::move (entry));
    }

    ::closedir (dir);
    return entries;
}

//==================================================================================================
bool renameNoReplace (const juce::File& from, const juce::File& to)
{
    if (from.getFullPathName().isEmpty() || to.getFullPathName().isEmpty())
        return false;

    const NativePath source (from), target (to);
    struct stat sourceInfo;

    if (! lstatPath (source.get(), sourceInfo))
        return false;

    // Comes after the lstat, so that a missing source fails even when both paths are equal.
    if (from.getFullPathName() == to.getFullPathName())
        return true;

    if (::renameat2 (AT_FDCWD, source.get(), AT_FDCWD, target.get(), RENAME_NOREPLACE) == 0)
        return true;

    // Saved at once because the lstat calls below may overwrite errno.
    const int error = errno;

    if (error == EEXIST)
    {
        struct stat targetInfo;

        // Only the very same entry under another spelling may "be in the way"; anything else stays.
        if (lstatPath (target.get(), targetInfo) && sameEntry (sourceInfo, targetInfo)
              && from.getParentDirectory() == to.getParentDirectory())
            return renameThroughTemporary (from, to, true);

        return false;
    }

    // These errors say that the kernel or the file system lacks the no-replace rename, not that
    // the move is impossible.
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP)
        return detail::renameNoReplaceFallback (from, to);

    if (error == EXDEV)
        return moveFileAcrossVolumes (from, to);

    return false;
}

bool detail::renameNoReplaceFallback (const juce::File& from, const juce::File& to)
{
    const NativePath source (from), target (to);
    struct stat sourceInfo, targetInfo;

    if (! lstatPath (source.get(), sourceInfo))
        return false;

    // Does by hand what the kernel flag would have done: an existing target is refused unless it
    // is the source's own entry in the same folder.
    if (lstatPath (target.get(), targetInfo))
    {
        if (sameEntry (sourceInfo, targetInfo) && from.getParentDirectory() == to.getParentDirectory())
            return renameThroughTemporary (from, to, false);

        return false;
    }

    // A second name for a file is refused atomically when the target exists; dropping the old
    // name then completes the rename. Folders cannot be linked, and some file systems cannot link.
    if (! S_ISDIR (sourceInfo.st_mode))
    {
        if (::link (source.get(), target.get()) == 0)
        {
            // Between the two calls the file has both names. If the old one cannot be removed, the
            // new one is withdrawn, so a failed rename leaves the source as it was.
            if (::unlink (source.get()) == 0)
                return true;

            ::unlink (target.get());
            return false;
        }

        // The target appeared after the look above; link noticed it, and it stays untouched.
        if (errno == EEXIST)
            return false;

        if (errno == EXDEV)
            return moveFileAcrossVolumes (from, to);
    }

    // Left for folders and for files that could not be linked for some other reason.
    return renameOnce (source.get(), target.get(), false);
}

bool replaceFileAtomically (const juce::File& replacement, const juce::File& target)
{
    // Both must share a folder: rename works within one file system, and the single folder flush
    // below then covers both names.
    if (replacement.getFullPathName().isEmpty() || target.getFullPathName().isEmpty()
          || replacement.getParentDirectory() != target.getParentDirectory())
        return false;

    if (::rename (NativePath (replacement).get(), NativePath (target).get()) != 0)
        return false;

    // The rename itself must survive a power cut too, not only the file's bytes.
    const int folder = ::open (NativePath (target.getParentDirectory()).get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // The flush does not affect the result, because the replacement has already happened.
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return true;
}

bool replaceFileWithData (const juce::File& target, const void* data, size_t size, int temporaryFileOptions)
{
    if (target.getFullPathName().isEmpty())
        return false;

    // Deletes the temporary file on every way out that leaves one.
    juce::TemporaryFile temp (target, temporaryFileOptions);
    const auto& tempFile = temp.getFile();

    {
        // The inner scope closes the stream before the size is checked and the file renamed.
        juce::FileOutputStream out (tempFile, 16384);

        if (! out.openedOk())
            return false;

        // With size 0 nothing is written and data may be null; the target then becomes an empty
        // file.
        const bool written = size == 0 || out.write (data, size);
        out.flush();    // the buffer, then fsync

        if (! written || out.getStatus().failed())
            return false;
    }

    // The length is checked before the rename, so a short temporary file leaves the old target in
    // place.
    return tempFile.getSize() == (juce::int64) size && replaceFileAtomically (tempFile, target);
}

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    // Follows links, so a link to a regular file counts as one.
    return file.getFullPathName().isNotEmpty() && ::stat (NativePath (file).get(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isReadOnlyFile (const juce::File& file)
{
    struct stat info;
    const NativePath native (file);

    if (file.getFullPathName().isEmpty() || ::stat (native.get(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;

    // Two tests, as access alone grants root the right to write: a file of mode 0444 still counts
    // as read-only for root. Otherwise access decides for the current user.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (native.get(), W_OK) != 0;
}

bool isReadOnlyFolder (const juce::File& folder)
{
    struct stat info;
    const NativePath native (folder);

    if (folder.getFullPathName().isEmpty() || ::stat (native.get(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return false;

    // For a folder, write permission means the right to add, rename and remove entries in it.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (native.get(), W_OK) != 0;
}

bool moveToTrash (const juce::File& file)
{
    struct stat info;

    // lstat makes a link an item of its own: the link goes to the trash, even a dangling one, and
    // its target stays.
    if (file.getFullPathName().isEmpty() || ! lstatPath (NativePath (file).get(), info))
        return false;

    const auto trash = trashFolder();
    const auto filesFolder = trash.getChildFile ("files");
    const auto infoFolder = trash.getChildFile ("info");

    if (! makePrivateFolder (trash) || ! makePrivateFolder (filesFolder) || ! makePrivateFolder (infoFolder))
        return false;

    const bool isFolder = S_ISDIR (info.st_mode);
    // A folder's name is not split at a dot. The second "a.txt" becomes "a 2.txt", whereas a
    // second folder "v1.2" becomes "v1.2 2".
    const auto stem = isFolder ? file.getFileName() : file.getFileNameWithoutExtension();
    const auto extension = isFolder ? juce::String() : file.getFileExtension();
    const auto description = "[Trash Info]\nPath=" + encodeTrashPath (file.getFullPathName())
                           + "\nDeletionDate=" + localDeletionDate() + "\n";

    for (int n = 1; n <= 1000; ++n)
    {
        const auto name = (n == 1 ? stem : stem + " " + juce::String (n)) + extension;
        const auto infoFile = infoFolder.getChildFile (name + ".trashinfo");
        const auto trashed = filesFolder.getChildFile (name);

        // The information file comes first, since its exclusive creation reserves the name for the
        // item that follows.
        if (! writeNewFile (infoFile, description))
        {
            if (errno == EEXIST)
                continue;

            return false;
        }

        if (renameNoReplace (file, trashed))
            return true;

        // Withdraws the reservation, so that no information file remains without its item.
        infoFile.deleteFile();

        struct stat existing;

        // Tells the two kinds of failure apart: if something occupies the name under files, the
        // next number is tried; otherwise another name would not help.
        if (! lstatPath (NativePath (trashed).get(), existing))
            return false;    // the move itself failed, not the name
    }

    return false;
}

//==================================================================================================
bool openWithSystem (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && openWithDesktop (file.getFullPathName());
}

bool openUrl (const juce::String& address)
{
    return address.isNotEmpty() && openWithDesktop (address);
}

bool revealInFileManager (const juce::File& fileOrFolder)
{
    // A folder is opened itself; for a file its parent is opened, without selecting the file.
    return openWithSystem (fileOrFolder.isDirectory() ? fileOrFolder : fileOrFolder.getParentDirectory());
}

juce::String fileManagerName()
{
    return "the file manager";
}

//==================================================================================================
DesktopOpening::DesktopOpening (int readEnd, juce::String opener) noexcept
    : fd (readEnd), openerName (std::move (opener))
{
}

// Makes an opening that is over from the start: it holds no descriptor, so poll returns the given
// result at once.
DesktopOpening DesktopOpening::finished (Outcome result, const juce::String& opener, int status)
{
    DesktopOpening opening (-1, opener);
    opening.finish (result, status);
    return opening;
}

// Takes over the descriptor. Non-blocking mode lets poll return immediately while the opener is
// still running.
DesktopOpening DesktopOpening::watching (int reportFd, const juce::String& opener)
{
    if (reportFd >= 0)
        ::fcntl (reportFd, F_SETFL, ::fcntl (reportFd, F_GETFL) | O_NONBLOCK);

    return DesktopOpening (reportFd, opener);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
DesktopOpening::DesktopOpening (DesktopOpening&& other) noexcept
    : fd (std::exchange (other.fd, -1)), outcome (other.outcome), openerName (std::move (other.openerName)),
      exitStatus (other.exitStatus)
{
}

DesktopOpening& DesktopOpening::operator= (DesktopOpening&& other) noexcept
{
    // Without this test, assigning an object to itself would close its own descriptor and then
    // keep the stale number.
    if (this != &other)
    {
        if (fd >= 0)
            ::close (fd);

        fd = std::exchange (other.fd, -1);
        outcome = other.outcome;
        openerName = std::move (other.openerName);
        exitStatus = other.exitStatus;
    }

    return *this;
}

// Dropping an unfinished opening gives up the report, not the opener, which goes on running.
DesktopOpening::~DesktopOpening()
{
    if (fd >= 0)
        ::close (fd);
}

void DesktopOpening::finish (Outcome result, int status) noexcept
{
    if (fd >= 0)
        ::close (fd);

    // -1 marks the result as final: later polls return it without reading again, and the
    // destructor has nothing left to close.
    fd = -1;
    outcome = result;
    exitStatus = status;
}

// Meant to be called repeatedly until the result is no longer running. A complete int is the
// watcher's report, an empty pipe means it is still waiting, and end of file means it died
// silently.
DesktopOpening::Outcome DesktopOpening::poll()
{
    if (fd < 0)
        return outcome;

    int status = 0;
    const auto got = ::read (fd, &status, sizeof (status));

    if (got == (ssize_t) sizeof (status))
        finish (status == 0 ? Outcome::opened : Outcome::failed, status);
    else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return Outcome::running;
    else
        finish (Outcome::failed, -1);    // the watcher ended without a word

    return outcome;
}

// Unlike openWithDesktop, this lets the caller learn how the opener ended. The caller has to keep
// the returned object and poll it.
DesktopOpening startDesktopOpen (const juce::String& target)
{
    const auto text = target.toStdString();
    std::string program;
    std::vector<std::string> arguments;
    juce::String name;

    if (program = findProgram ("xdg-open"); ! program.empty())
    {
        arguments = { text };
        name = "xdg-open";
    }
    else if (program = findProgram ("gio"); ! program.empty())
    {
        arguments = { "open", text };
        name = "gio open";
    }
    else
    {
        return DesktopOpening::finished (DesktopOpening::Outcome::noOpener);
    }

    // Tested after the search, so a system without an opener reports noOpener even for an empty
    // target.
    if (target.isEmpty())
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, -1);

    // Built before forking: the children may only make async-signal-safe calls.
    const auto argv = makeArgv (program, arguments);
    int report[2];

    // O_CLOEXEC closes the pipe in the opener at execv. Otherwise a program it leaves running
    // would hold the write end, and poll would not see end of file if the watcher died.
    if (::pipe2 (report, O_CLOEXEC) != 0)
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, 127);

    const pid_t child = ::fork();

    if (child == 0)
    {
        ::close (report[0]);

        // The grandchild becomes the watcher while its parent exits at once, so the wait below is
        // short.
        if (::fork() == 0)
            runOpenerWatcher (argv.data(), report[1]);

        ::_exit (0);
    }

    ::close (report[1]);

    // The write end is already closed by now, on the good path too: were it kept here, the read
    // end could not reach end of file.
    if (child < 0)
    {
        ::close (report[0]);
        return DesktopOpening::finished (DesktopOpening::Outcome::failed, name, 127);
    }

    int status = 0;
    waitForChild (child, status);
    return DesktopOpening::watching (report[0], name);
}

//==================================================================================================
juce::File childFile (const juce::File& folder, const juce::String& name)
{
    const auto base = folder.getFullPathName();
    // Joined as text because getChildFile would take a name beginning with "~" for an absolute
    // path. The slash test avoids a doubled separator when the folder is the root.
    return juce::File (base.endsWithChar ('/') ? base + name : base + "/" + name);
}

bool areSameEntry (const juce::File& a, const juce::File& b)
{
    // Links are not followed, so a link and its target are different entries, while two hard links
    // to one file are the same.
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

    // A path that cannot be resolved counts as outside.
    if (inner.isEmpty() || outer.isEmpty())
        return false;

    // The closing slash makes the comparison end at a whole name: without it "/a/bc" would seem to
    // lie inside "/a/b".
    if (! outer.endsWithChar ('/'))
        outer += "/";

    // A folder is not inside itself: "/a/b" is shorter than "/a/b/". The comparison is
    // case-sensitive.
    return inner.length() > outer.length() && inner.startsWith (outer);
}

//==================================================================================================
bool writeAll (int fd, const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const char*> (data);

    // write may accept just a part, so the loop continues after the bytes already taken. Size 0
    // succeeds without a call, and a write that takes nothing counts as failure, which keeps the
    // loop from spinning.
    for (size_t done = 0; done < size;)
    {
        const auto put = ::write (fd, bytes + done, size - done);

        if (put > 0)
            done += (size_t) put;
        else if (put < 0 && errno == EINTR)
            continue;
        else
            return false;
    }

    return true;
}

//==================================================================================================
double readDouble (const juce::String& text)
{
    // Numbers are ASCII: the text ends at the first byte that is not. JUCE would decode an
    // overlong form such as "\xc1\x85" as 'E' and read an exponent that the cut below never saw.
    const auto* raw = text.toRawUTF8();
    size_t length = 0;

    while (raw[length] != 0 && (unsigned char) raw[length] < 0x80)
        ++length;

    const std::string_view in (raw, length);

    // Without an exponent there is nothing to shorten, and the number goes straight to JUCE.
    if (in.find_first_of ("eE") == std::string_view::npos)
        return juce::String (raw, length).getDoubleValue();

    std::string out;
    out.reserve (in.size());

    for (size_t i = 0; i < in.size();)
    {
        const char c = in[i++];
        out += c;

        if (c != 'e' && c != 'E')
            continue;

        // The sign is kept apart from the digits, so a huge negative exponent stays negative:
        // "1e-1234567" becomes "1e-99999".
        if (i < in.size() && (in[i] == '+' || in[i] == '-'))
            out += in[i++];

        const size_t digitsStart = i;
        // Leading zeros do not count: "1e0000005" has one significant digit and is copied
        // unchanged.
        size_t significant = 0;

        for (; i < in.size() && in[i] >= '0' && in[i] <= '9'; ++i)
            if (significant > 0 || in[i] != '0')
                ++significant;

        // Six or more significant digits are replaced by the largest five-digit exponent, far
        // outside the range of a double: the result is still infinity or zero for an ordinary
        // mantissa, and the exponent stays small enough for an int.
        if (significant > 5)
            out += "99999";
        else
            out.append (in, digitsStart, i - digitsStart);
    }

    return juce::String (out.data(), out.size()).getDoubleValue();
}
}
