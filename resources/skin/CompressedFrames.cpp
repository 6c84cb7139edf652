/*
 * Decodes single frames of the embedded skin images on demand. A caller looks up an image with
 * find, then passes it to decompressFrame, which checks the index and hands over to one
 * Decompressor shared by the whole process. Its mutex lets one decode run at a time, because the
 * zstd context and both scratch buffers are reused between calls. releaseResidentPages works on
 * the table alone and leaves those buffers allocated.
 */
#include "CompressedFrames.h"

#include <zstd.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace compressedframes
{
    // The table the skin generator writes (N75SkinFrames.cpp).
    extern const Image images[];
    // A const at namespace scope is private to its source file unless declared extern.
    extern const int imageCount;

    namespace
    {
        struct ContextDeleter
        {
            void operator() (ZSTD_DCtx* context) const noexcept { ZSTD_freeDCtx (context); }
        };

        // The extra last offset gives the last frame an end too. With offsets 0, 900, 1300, frame
        // 1 starts at 900 and is 400 bytes long.
        const unsigned char* compressedFrame (const Image& image, int index, size_t& size) noexcept
        {
            size = (size_t) (image.frameOffsets[index + 1] - image.frameOffsets[index]);
            return reinterpret_cast<const unsigned char*> (image.data) + image.frameOffsets[index];
        }

        // One decompression context, kept between frames (making one per frame costs more than
        // decompressing a small frame), and the room for the first frame of a strip whose other
        // frames refer to it.
        class Decompressor
        {
        public:
            bool decompressFrame (const Image& image, int index, unsigned char* dest, size_t lineStride)
            {
                const std::scoped_lock held (lock);

                // zstd returns null when it cannot allocate a context.
                if (context == nullptr)
                    return false;

                const auto rowSize = (size_t) image.width * (size_t) image.pixelStride;
                const auto frameSize = rowSize * (size_t) image.frameHeight;
                const unsigned char* prefix = nullptr;

                if (image.framesReferToFirst && index > 0)
                {
                    // Decoded anew for each later frame: the buffer serves several images and does
                    // not record whose pixels it holds.
                    firstFrame.resize (frameSize);

                    if (! decompress (image, 0, firstFrame.data(), frameSize, nullptr))
                        return false;

                    prefix = firstFrame.data();
                }

                // Without padding the frame goes straight to dest, with no second copy.
                if (lineStride == rowSize)
                    return decompress (image, index, dest, frameSize, prefix);

                // Rows padded to a wider stride: through room of the frame's own rows.
                rows.resize (frameSize);

                if (! decompress (image, index, rows.data(), frameSize, prefix))
                    return false;

                // Padding bytes in dest keep their old content.
                for (int y = 0; y < image.frameHeight; ++y)
                    std::memcpy (dest + (size_t) y * lineStride, rows.data() + (size_t) y * rowSize, rowSize);

                return true;
            }

        private:
            // Exactly frameSize bytes, referring to prefix (frameSize bytes) when there is one.
            bool decompress (const Image& image, int index, unsigned char* to, size_t frameSize, const unsigned char* prefix)
            {
                size_t fromSize = 0;
                const auto* from = compressedFrame (image, index, fromSize);
                // Drops whatever state a failed decode left behind. zstd applies a prefix to one
                // decompression only, so it is set again below.
                ZSTD_DCtx_reset (context.get(), ZSTD_reset_session_only);

                if (prefix != nullptr && ZSTD_isError (ZSTD_DCtx_refPrefix (context.get(), prefix, frameSize)))
                    return false;

                const auto written = ZSTD_decompressDCtx (context.get(), to, frameSize, from, fromSize);
                return ! ZSTD_isError (written) && written == frameSize;
            }

            std::mutex lock;
            std::unique_ptr<ZSTD_DCtx, ContextDeleter> context { ZSTD_createDCtx() };
            std::vector<unsigned char> firstFrame, rows;
        };

        Decompressor& decompressor()
        {
            // Built on first use, and C++ makes that initialisation thread-safe.
            static Decompressor shared;
            return shared;
        }
    }

    const Image* find (const void* png) noexcept
    {
        for (int i = 0; i < imageCount; ++i)
            if (images[i].png == png)
                return &images[i];

        return nullptr;
    }

    bool decompressFrame (const Image& image, int index, unsigned char* dest, size_t lineStride) noexcept
    {
        // Must come first: the index reads frameOffsets unchecked.
        if (index < 0 || index >= image.frameCount)
            return false;

        // The buffers' resize can throw, which would end the process in a noexcept function.
        try
        {
            return decompressor().decompressFrame (image, index, dest, lineStride);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }

    void releaseResidentPages() noexcept
    {
        const auto page = (uintptr_t) sysconf (_SC_PAGESIZE);

        // Only the whole pages inside each image's frames.
        for (int i = 0; i < imageCount; ++i)
        {
            const auto start = (uintptr_t) images[i].data;
            // Rounds inwards, since edge pages may hold other data. With 4096-byte pages, 5000 to
            // 13000 gives 8192 to 12288.
            const auto first = (start + page - 1) & ~(page - 1);
            const auto end = (start + (uintptr_t) images[i].frameOffsets[images[i].frameCount]) & ~(page - 1);

            // An image may span no whole page; the unsigned difference would then wrap around.
            if (end > first)
                madvise (reinterpret_cast<void*> (first), end - first, MADV_DONTNEED);
        }
    }
}
