#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>

// What the files of the platform module share: paths in the form the system calls take, and the
// two stat checks they all make. Only the platform module's own files include this.
namespace platform::native
{
    // Keeps the UTF-8 form of a path alive for the system calls.
    struct NativePath
    {
        explicit NativePath (const juce::File& f) : text (f.getFullPathName()) {}
        const char* get() const noexcept { return text.toRawUTF8(); }
        juce::String text;
    };

    inline bool lstatPath (const char* path, struct stat& info) noexcept
    {
        return ::lstat (path, &info) == 0;
    }

    inline bool sameEntry (const struct stat& a, const struct stat& b) noexcept
    {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
}
