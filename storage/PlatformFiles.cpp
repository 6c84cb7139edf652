#include "storage/Platform.h"
#include "storage/PlatformNative.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The platform module's file operations: renames that never replace, the atomic replace and the
// safe save, the file checks, and writing to a descriptor.

namespace platform
{
namespace
{
    using namespace native;

    // One rename that refuses an existing target: with the kernel's no-replace flag, or, where the
    // file system lacks it, by looking first (the only form left there; it never deletes a file).
    bool renameOnce (const char* from, const char* to, bool haveNoReplaceFlag) noexcept
    {
        if (haveNoReplaceFlag)
            return ::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;

        struct stat existing;

        if (lstatPath (to, existing))
        {
            errno = EEXIST;
            return false;
        }

        return ::rename (from, to) == 0;
    }

    juce::String randomHex()
    {
        return juce::String::toHexString ((juce::int64) juce::Random().nextInt64() & 0x7fffffffffffffffLL);
    }

    // The target is the source's own entry under another spelling (a case-insensitive file system):
    // a direct rename would change nothing or be refused, so step through a fresh temporary name.
    // Should the second step fail, the entry goes back to its old name.
    bool renameThroughTemporary (const juce::File& from, const juce::File& to, bool haveNoReplaceFlag)
    {
        const NativePath source (from), target (to);

        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const NativePath temporary (from.getParentDirectory().getChildFile (".n75-rename-" + randomHex()));

            if (! renameOnce (source.get(), temporary.get(), haveNoReplaceFlag))
            {
                if (errno == EEXIST)
                    continue;

                return false;
            }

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
                ok = errno == EINTR;
                continue;
            }

            ok = writeAll (out, buffer, (size_t) got);
            copied += got;
        }

        ::close (in);
        ok = ok && copied == sourceInfo.st_size && ::fchmod (out, sourceInfo.st_mode & 07777) == 0 && ::fsync (out) == 0;
        ok = (::close (out) == 0) && ok;

        if (! ok)
            ::unlink (NativePath (to).get());

        return ok;
    }

    // A file on another volume: copy it next to the target under a temporary name, put the copy in
    // place without replacing anything, then remove the original. Folders are not moved this way.
    bool moveFileAcrossVolumes (const juce::File& from, const juce::File& to)
    {
        struct stat info;

        if (! lstatPath (NativePath (from).get(), info) || ! S_ISREG (info.st_mode))
            return false;

        const auto temporary = to.getParentDirectory().getChildFile (".n75-move-" + randomHex());

        if (! copyFileChecked (from, temporary, info))
            return false;

        if (! renameNoReplace (temporary, to))
        {
            temporary.deleteFile();
            return false;
        }

        if (from.deleteFile())
            return true;

        to.deleteFile();    // the copy we just made; the original stays where it was
        return false;
    }

    // An existing entry of the kind asked for, with no write permission for anyone or none for us.
    bool isMarkedReadOnly (const juce::File& entry, bool folder)
    {
        struct stat info;
        const NativePath native (entry);

        if (entry.getFullPathName().isEmpty() || ::stat (native.get(), &info) != 0
            || ! (folder ? S_ISDIR (info.st_mode) : S_ISREG (info.st_mode)))
            return false;

        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access (native.get(), W_OK) != 0;
    }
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

    if (from.getFullPathName() == to.getFullPathName())
        return true;

    if (::renameat2 (AT_FDCWD, source.get(), AT_FDCWD, target.get(), RENAME_NOREPLACE) == 0)
        return true;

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
            if (::unlink (source.get()) == 0)
                return true;

            ::unlink (target.get());
            return false;
        }

        if (errno == EEXIST)
            return false;

        if (errno == EXDEV)
            return moveFileAcrossVolumes (from, to);
    }

    return renameOnce (source.get(), target.get(), false);
}

bool replaceFileAtomically (const juce::File& replacement, const juce::File& target)
{
    if (replacement.getFullPathName().isEmpty() || target.getFullPathName().isEmpty()
          || replacement.getParentDirectory() != target.getParentDirectory())
        return false;

    if (::rename (NativePath (replacement).get(), NativePath (target).get()) != 0)
        return false;

    // The rename itself must survive a power cut too, not only the file's bytes.
    const int folder = ::open (NativePath (target.getParentDirectory()).get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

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
        juce::FileOutputStream out (tempFile, 16384);

        if (! out.openedOk())
            return false;

        const bool written = size == 0 || out.write (data, size);
        out.flush();    // the buffer, then fsync

        if (! written || out.getStatus().failed())
            return false;
    }

    return tempFile.getSize() == (juce::int64) size && replaceFileAtomically (tempFile, target);
}

bool isReadOnlyFile (const juce::File& file)
{
    return isMarkedReadOnly (file, false);
}

bool isReadOnlyFolder (const juce::File& folder)
{
    return isMarkedReadOnly (folder, true);
}

//==================================================================================================
bool writeAll (int fd, const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const char*> (data);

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
}
