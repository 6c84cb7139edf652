#include "CompressedFrames.h"

#include <zstd.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace compressedframes
{
    // The table the skin generator writes (N75SkinFrames.cpp).
    extern const Image images[];
    extern const int imageCount;

    namespace
    {
        struct ContextDeleter
        {
            void operator() (ZSTD_DCtx* context) const noexcept { ZSTD_freeDCtx (context); }
        };

        // One decompression context, kept between frames (making one per frame costs more than
        // decompressing a small frame).
        struct Decompressor
        {
            std::mutex lock;
            std::unique_ptr<ZSTD_DCtx, ContextDeleter> context { ZSTD_createDCtx() };

            bool decompress (const unsigned char* from, size_t fromSize, unsigned char* to, size_t toSize)
            {
                const std::scoped_lock held (lock);

                if (context == nullptr)
                    return false;

                const auto written = ZSTD_decompressDCtx (context.get(), to, toSize, from, fromSize);
                return ! ZSTD_isError (written) && written == toSize;
            }
        };

        Decompressor& decompressor()
        {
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
        if (index < 0 || index >= image.frameCount)
            return false;

        const auto rowSize = (size_t) image.width * (size_t) image.pixelStride;
        const auto frameSize = rowSize * (size_t) image.frameHeight;
        const auto* from = reinterpret_cast<const unsigned char*> (image.data) + image.frameOffsets[index];
        const auto fromSize = (size_t) (image.frameOffsets[index + 1] - image.frameOffsets[index]);

        if (lineStride == rowSize)
            return decompressor().decompress (from, fromSize, dest, frameSize);

        // Rows padded to a wider stride: through a buffer of the frame's own rows.
        std::unique_ptr<unsigned char[]> rows (new (std::nothrow) unsigned char[frameSize]);

        if (rows == nullptr || ! decompressor().decompress (from, fromSize, rows.get(), frameSize))
            return false;

        for (int y = 0; y < image.frameHeight; ++y)
            std::memcpy (dest + (size_t) y * lineStride, rows.get() + (size_t) y * rowSize, rowSize);

        return true;
    }
}
