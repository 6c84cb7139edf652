#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
    // A fresh folder below parent for one test, removed with everything in it (links not
    // followed) when the test ends.
    class ScratchFolder
    {
    public:
        explicit ScratchFolder (const juce::File& parent)
            : folder (parent.getNonexistentChildFile ("scratch", {}, false))
        {
            folder.createDirectory();
        }

        ~ScratchFolder() { folder.deleteRecursively (false); }

        ScratchFolder (const ScratchFolder&) = delete;
        ScratchFolder& operator= (const ScratchFolder&) = delete;

        const juce::File& get() const noexcept { return folder; }

        juce::File path (const juce::String& relative) const
        {
            return juce::File (folder.getFullPathName() + "/" + relative);
        }

        // Writes a file (with its folders) and answers it.
        juce::File write (const juce::String& relative, const juce::String& content = "x") const
        {
            const auto f = path (relative);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (content, false, false, "\n");
            return f;
        }

        juce::File makeFolder (const juce::String& relative) const
        {
            const auto f = path (relative);
            f.createDirectory();
            return f;
        }

        // A symbolic link at relative pointing to target.
        juce::File link (const juce::String& relative, const juce::File& target) const
        {
            const auto f = path (relative);
            f.getParentDirectory().createDirectory();
            ::symlink (target.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8());
            return f;
        }

    private:
        juce::File folder;
    };

    // Sets a file's modification time to the second and nanosecond given.
    inline bool setModificationTime (const juce::File& f, long long seconds, long nanoseconds)
    {
        const struct timespec times[2] = { { (time_t) seconds, nanoseconds }, { (time_t) seconds, nanoseconds } };
        return ::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, 0) == 0;
    }

    inline juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}
