#include "storage/Platform.h"
#include "storage/PlatformNative.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The platform module's reading of files from outside: opened without blocking, checked on the
// open descriptor, read from it.

namespace platform
{
namespace
{
    using namespace native;

    constexpr size_t readChunkBytes = 65536;

    // A descriptor of a regular file, or why there is none.
    struct OpenedFile
    {
        int fd = -1;
        ReadStatus status = ReadStatus::failed;
        juce::int64 size = 0;
    };

    ReadStatus statusOfFailedOpen (int error) noexcept
    {
        if (error == ENOENT || error == ENOTDIR)
            return ReadStatus::missing;

        // O_NOFOLLOW meeting a link, or a chain of links too long to follow.
        return error == ELOOP ? ReadStatus::notRegular : ReadStatus::failed;
    }

    OpenedFile openRegularFile (const juce::File& file, Links links)
    {
        if (file.getFullPathName().isEmpty())
            return { -1, ReadStatus::missing };

        // Without O_NONBLOCK, opening a named pipe waits for a writer; O_NOCTTY keeps a terminal
        // from becoming this process's.
        const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
        const NativePath path (file);
        int fd = -1;

        do
            fd = ::open (path.get(), flags);
        while (fd < 0 && errno == EINTR);

        if (fd < 0)
            return { -1, statusOfFailedOpen (errno) };

        struct stat info {};
        const bool described = ::fstat (fd, &info) == 0;

        if (! described || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            return { -1, described ? ReadStatus::notRegular : ReadStatus::failed };
        }

        // Reads from a regular file never wait; plain reads from here on.
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
        return { fd, ReadStatus::read, (juce::int64) info.st_size };
    }

    // Up to limit bytes appended to bytes; false on a read error.
    bool readUpTo (int fd, juce::MemoryBlock& bytes, size_t limit)
    {
        while (bytes.getSize() < limit)
        {
            const auto start = bytes.getSize();
            const auto wanted = std::min (readChunkBytes, limit - start);
            bytes.setSize (start + wanted);
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + start, wanted);

            if (got < 0 && errno == EINTR)
            {
                bytes.setSize (start);
                continue;
            }

            bytes.setSize (start + (size_t) std::max<ssize_t> (got, 0));

            if (got < 0)
                return false;

            if (got == 0)
                break;
        }

        return true;
    }

    // JUCE's stream interface over an open descriptor, which it owns.
    class DescriptorInputStream final : public juce::InputStream
    {
    public:
        explicit DescriptorInputStream (int descriptor) noexcept : fd (descriptor) {}
        ~DescriptorInputStream() override { ::close (fd); }

        juce::int64 getTotalLength() override
        {
            struct stat info;
            return ::fstat (fd, &info) == 0 ? (juce::int64) info.st_size : -1;
        }

        bool isExhausted() override { return position >= getTotalLength(); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            if (destBuffer == nullptr || maxBytesToRead <= 0)
                return 0;

            ssize_t got = 0;

            do
                got = ::read (fd, destBuffer, (size_t) maxBytesToRead);
            while (got < 0 && errno == EINTR);

            if (got <= 0)
                return 0;

            position += got;
            return (int) got;
        }

        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (newPosition < 0 || ::lseek (fd, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
                return false;

            position = newPosition;
            return true;
        }

    private:
        const int fd;
        juce::int64 position = 0;
    };
}

//==================================================================================================
FileBytes readFileBytes (const juce::File& file, size_t maxBytes, bool allowCut, Links links)
{
    FileBytes result;
    const auto opened = openRegularFile (file, links);
    result.status = opened.status;
    result.sizeWhenOpened = opened.size;

    if (opened.fd < 0)
        return result;

    if (! allowCut && opened.size > (juce::int64) maxBytes)
    {
        ::close (opened.fd);
        result.status = ReadStatus::tooLarge;
        return result;
    }

    // One byte beyond the limit tells a file at the limit from a larger (or grown) one.
    const bool complete = readUpTo (opened.fd, result.bytes, maxBytes + 1);
    ::close (opened.fd);

    if (! complete)
    {
        result.bytes.reset();
        result.status = ReadStatus::failed;
    }
    else if (result.bytes.getSize() > maxBytes)
    {
        result.cut = allowCut;
        result.bytes.setSize (allowCut ? maxBytes : 0);
        result.status = allowCut ? ReadStatus::read : ReadStatus::tooLarge;
    }

    return result;
}

std::unique_ptr<juce::InputStream> openFileForReading (const juce::File& file, Links links, ReadStatus* status)
{
    const auto opened = openRegularFile (file, links);

    if (status != nullptr)
        *status = opened.status;

    if (opened.fd < 0)
        return nullptr;

    return std::make_unique<DescriptorInputStream> (opened.fd);
}
}
