#include "panel/LazySkinImage.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace lazyskin
{
    namespace
    {
        class LazyFrame;

        // Decoded pixels in pages of their own, which go back to the system the moment they are
        // let go of: inside the heap, the holes they left would keep a closed window's skin in
        // the host's memory.
        class Pages
        {
        public:
            Pages() = default;
            ~Pages() { release(); }
            Pages (const Pages&) = delete;
            Pages& operator= (const Pages&) = delete;

            bool allocate (size_t bytes)
            {
                release();
                void* mapped = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

                if (mapped == MAP_FAILED)
                    return false;

                start = static_cast<juce::uint8*> (mapped);
                size = bytes;
                return true;
            }

            void release() noexcept
            {
                if (start != nullptr)
                    munmap (start, size);

                start = nullptr;
                size = 0;
            }

            juce::uint8* get() const noexcept { return start; }
            bool operator== (std::nullptr_t) const noexcept { return start == nullptr; }

        private:
            juce::uint8* start = nullptr;
            size_t size = 0;
        };

        // What every frame shares: the frames alive (for sharing), the strip frames holding decoded
        // pixels with the most recently drawn first, and the byte counts. Made once and never
        // destroyed, so that an image released while the process ends can still leave it.
        struct Store
        {
            std::recursive_mutex lock;
            std::map<std::pair<const compressedframes::Image*, int>, LazyFrame*> alive;
            std::list<LazyFrame*> recentStripFrames;
            size_t decodedBytes = 0, decodedStripFrameBytes = 0;

            void letGoOfLeastRecentStripFrames();
        };

        Store& store()
        {
            static auto* shared = new Store();
            return *shared;
        }

        // Software image data whose pixels are decoded on the first read and, for a strip frame
        // that nothing reads or writes, may be let go until the next.
        class LazyFrame final : public juce::ImagePixelData
        {
        public:
            LazyFrame (const compressedframes::Image& from, int frameIndex)
                : ImagePixelData (from.pixelStride == 3 ? juce::Image::RGB : juce::Image::ARGB, from.width, from.frameHeight),
                  source (from),
                  index (frameIndex),
                  pixelStride (from.pixelStride),
                  lineStride ((pixelStride * juce::jmax (1, width) + 3) & ~3),   // as JUCE's own software images
                  isStripFrame (from.frameCount > 2)
            {
            }

            ~LazyFrame() override
            {
                auto& shared = store();
                const std::scoped_lock held (shared.lock);
                const auto key = std::make_pair (&source, index);

                if (const auto found = shared.alive.find (key); found != shared.alive.end() && found->second == this)
                    shared.alive.erase (found);

                const bool heldPixels = pixels != nullptr;
                letGoOfPixels();

                // The last decoded pixels are gone: so may the compressed ones read for them.
                if (heldPixels && shared.decodedBytes == 0)
                    compressedframes::releaseResidentPages();
            }

            std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
            {
                {
                    const std::scoped_lock held (store().lock);
                    decodeIfNeeded();
                    keepPixels();
                }

                sendDataChangeMessage();
                return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (Ptr (this)));
            }

            Ptr clone() override
            {
                juce::Image copy (pixelFormat, width, height, false, juce::SoftwareImageType());
                const juce::Image::BitmapData to (copy, juce::Image::BitmapData::writeOnly);
                const juce::Image::BitmapData from (juce::Image (Ptr (this)), juce::Image::BitmapData::readOnly);

                for (int y = 0; y < height; ++y)
                    std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (width * pixelStride));

                return copy.getPixelData();
            }

            std::unique_ptr<juce::ImageType> createType() const override
            {
                return std::make_unique<juce::SoftwareImageType>();
            }

            void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                       juce::Image::BitmapData::ReadWriteMode mode) override
            {
                {
                    const std::scoped_lock held (store().lock);
                    decodeIfNeeded();

                    if (mode != juce::Image::BitmapData::readOnly)
                        keepPixels();

                    ++readers;
                }

                const auto offset = (size_t) x * (size_t) pixelStride + (size_t) y * (size_t) lineStride;
                bitmap.data = pixels.get() + offset;
                bitmap.size = (size_t) height * (size_t) lineStride - offset;
                bitmap.pixelFormat = pixelFormat;
                bitmap.lineStride = lineStride;
                bitmap.pixelStride = pixelStride;
                bitmap.dataReleaser = std::make_unique<Reader> (*this);

                if (mode != juce::Image::BitmapData::readOnly)
                    sendDataChangeMessage();
            }

            // Store's lock held.
            bool canLetGo() const noexcept { return readers == 0 && ! keepsPixels; }

            void letGoOfPixels()
            {
                if (pixels == nullptr)
                    return;

                auto& shared = store();
                shared.decodedBytes -= byteCount();

                if (inRecentList)
                {
                    shared.recentStripFrames.erase (recentPosition);
                    shared.decodedStripFrameBytes -= byteCount();
                    inRecentList = false;
                }

                pixels.release();
            }

            size_t byteCount() const noexcept { return (size_t) lineStride * (size_t) height; }

        private:
            // Keeps the pixels of a BitmapData in place while it lives.
            struct Reader : juce::Image::BitmapData::BitmapDataReleaser
            {
                explicit Reader (LazyFrame& f) : frame (&f) {}

                ~Reader() override
                {
                    const std::scoped_lock held (store().lock);
                    --frame->readers;
                }

                juce::ReferenceCountedObjectPtr<LazyFrame> frame;
            };

            // Store's lock held.
            void decodeIfNeeded()
            {
                auto& shared = store();

                if (pixels == nullptr)
                {
                    if (! pixels.allocate (byteCount()))
                        throw std::bad_alloc();

                    // The table is written by the generator from these very frames: a frame that
                    // does not decompress is a fault of the build, and shows as transparent.
                    const bool decoded = compressedframes::decompressFrame (source, index, pixels.get(), (size_t) lineStride);
                    jassert (decoded);

                    if (! decoded)
                        std::fill_n (pixels.get(), byteCount(), (juce::uint8) 0);

                    shared.decodedBytes += byteCount();

                    if (isStripFrame && ! keepsPixels)
                    {
                        shared.recentStripFrames.push_front (this);
                        recentPosition = shared.recentStripFrames.begin();
                        inRecentList = true;
                        shared.decodedStripFrameBytes += byteCount();
                        shared.letGoOfLeastRecentStripFrames();
                    }
                }
                else if (inRecentList)
                {
                    shared.recentStripFrames.splice (shared.recentStripFrames.begin(), shared.recentStripFrames, recentPosition);
                }
            }

            // Store's lock held.
            void keepPixels()
            {
                keepsPixels = true;

                if (inRecentList)
                {
                    auto& shared = store();
                    shared.recentStripFrames.erase (recentPosition);
                    shared.decodedStripFrameBytes -= byteCount();
                    inRecentList = false;
                }
            }

            const compressedframes::Image& source;
            const int index, pixelStride, lineStride;
            const bool isStripFrame;
            Pages pixels;                                   // null while not decoded
            int readers = 0;                                // BitmapData objects reading or writing now
            bool keepsPixels = false;                       // drawn into, or not a strip frame's
            bool inRecentList = false;
            std::list<LazyFrame*>::iterator recentPosition;
        };

        void Store::letGoOfLeastRecentStripFrames()
        {
            // From the least recently drawn on; the newest frame stays even when it alone is over
            // the budget. Letting go takes a frame out of the list and leaves `after` valid.
            auto after = recentStripFrames.end();

            while (decodedStripFrameBytes > stripFrameCacheBytes && after != recentStripFrames.begin()
                   && std::prev (after) != recentStripFrames.begin())
            {
                auto* candidate = *std::prev (after);

                if (candidate->canLetGo())
                    candidate->letGoOfPixels();
                else
                    --after;
            }
        }
    }

    juce::Image getFrame (const compressedframes::Image& source, int index)
    {
        if (index < 0 || index >= source.frameCount)
            return {};

        auto& shared = store();
        const std::scoped_lock held (shared.lock);
        auto& frame = shared.alive[std::make_pair (&source, index)];

        // A frame whose last image is going is on its way out: a new one takes its place.
        if (frame == nullptr || frame->getReferenceCount() == 0)
            frame = new LazyFrame (source, index);

        return juce::Image (juce::ImagePixelData::Ptr (frame));
    }

    size_t getDecodedBytes()
    {
        const std::scoped_lock held (store().lock);
        return store().decodedBytes;
    }

    size_t getDecodedStripFrameBytes()
    {
        const std::scoped_lock held (store().lock);
        return store().decodedStripFrameBytes;
    }
}
