#include "storage/AiffLayout.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    constexpr double minRate = 1000.0, maxRate = 768000.0;
    constexpr int maxChannels = 64;

    // The size of JUCE's InstChunk, and the most an INST chunk may claim before it is plainly not one.
    constexpr uint32_t instBytes = 20, maxInstBytes = 1024;

    // Far beyond the few hundred bytes of a real category chunk; JUCE reads it whole.
    constexpr uint32_t maxCategoryBytes = 65536;

    uint32_t chunkName (const char (&text)[5]) noexcept
    {
        return (uint32_t) (uint8_t) text[0] << 24 | (uint32_t) (uint8_t) text[1] << 16
             | (uint32_t) (uint8_t) text[2] << 8 | (uint32_t) (uint8_t) text[3];
    }

    uint32_t bigEndian32 (const uint8_t* p) noexcept
    {
        return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | (uint32_t) p[3];
    }

    uint16_t bigEndian16 (const uint8_t* p) noexcept
    {
        return (uint16_t) (p[0] << 8 | p[1]);
    }

    // Reads exactly n bytes at position; false when the stream holds fewer.
    bool readAt (juce::InputStream& in, juce::int64 position, void* dest, int n)
    {
        return in.setPosition (position) && in.read (dest, n) == n;
    }

    struct Format
    {
        int channels = 0;
        int bits = 0;
    };

    // The COMM chunk's fields as JUCE reads them: channels, frames, bits, the 80-bit rate and,
    // when the chunk is longer than 18 bytes, the compression type.
    bool readFormat (juce::InputStream& in, juce::int64 dataStart, uint32_t size, Format& format)
    {
        uint8_t comm[22] = {};

        if (size < 18 || ! readAt (in, dataStart, comm, size > 18 ? 22 : 18))
            return false;

        const auto channels = (int16_t) bigEndian16 (comm);
        const auto frames = (int32_t) bigEndian32 (comm + 2);
        const auto bits = (int16_t) bigEndian16 (comm + 6);
        const uint8_t* rate = comm + 8;

        // JUCE reads only exponents 0x4000 to 0x401c (2 to 2^29 Hz) and reads the rest as no rate.
        if (rate[0] != 0x40 || rate[1] > 0x1c)
            return false;

        const auto hz = (double) (bigEndian32 (rate + 2) >> (16414 - bigEndian16 (rate)));
        bool floating = false;

        if (size > 18)
        {
            const auto compression = bigEndian32 (comm + 18);
            floating = compression == chunkName ("fl32") || compression == chunkName ("FL32");

            if (! floating && compression != chunkName ("NONE") && compression != chunkName ("twos")
                  && compression != chunkName ("sowt"))
                return false;
        }

        const bool bitsOk = floating ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

        if (channels < 1 || channels > maxChannels || frames < 0 || ! bitsOk || hz < minRate || hz > maxRate)
            return false;

        format = { channels, bits };
        return true;
    }

    // Entries of a MARK chunk (id, position, a Pascal string padded to an even length) or a COMT
    // chunk (time, marker, a counted text padded to even): they must all lie inside the chunk.
    bool entriesFit (juce::InputStream& in, juce::int64 dataStart, uint32_t size, bool markers)
    {
        uint8_t countBytes[2];

        if (size < 2 || ! readAt (in, dataStart, countBytes, 2))
            return false;

        const auto count = bigEndian16 (countBytes);
        const auto end = dataStart + size;
        auto position = dataStart + 2;

        for (int i = 0; i < count; ++i)
        {
            uint8_t head[8];
            const int headBytes = markers ? 7 : 8;

            if (position + headBytes > end || ! readAt (in, position, head, headBytes))
                return false;

            const juce::int64 textBytes = markers ? head[6] : bigEndian16 (head + 6);
            position += headBytes + textBytes + (markers ? (textBytes & 1) == 0 : (textBytes & 1));

            if (position > end)
                return false;
        }

        return true;
    }

    // JUCE's reading of an Apple loop category chunk: four bytes skipped, then tags of three
    // letters (upper, lower, lower) at steps of 50 bytes, or 118 after a genre name. Its tag test
    // reads three bytes wherever the walk stands, so the walk must never stand within two bytes
    // of the end.
    bool isAsciiUpper (uint8_t c) noexcept { return c >= 'A' && c <= 'Z'; }
    bool isAsciiLower (uint8_t c) noexcept { return c >= 'a' && c <= 'z'; }

    bool isTag (const uint8_t* p) noexcept
    {
        return isAsciiUpper (p[0]) && isAsciiLower (p[1]) && isAsciiLower (p[2]);
    }

    bool isGenre (const uint8_t* p, size_t available) noexcept
    {
        static const char* const genres[] = { "Rock/Blues", "Electronic/Dance", "Jazz", "Urban", "World/Ethnic",
                                              "Cinematic/New Age", "Orchestral", "Country/Folk", "Experimental",
                                              "Other Genre" };

        const auto* zero = static_cast<const uint8_t*> (std::memchr (p, 0, available));
        const auto length = zero != nullptr ? (size_t) (zero - p) : available;

        for (const char* genre : genres)
            if (std::strlen (genre) == length && std::memcmp (genre, p, length) == 0)
                return true;

        return false;
    }

    bool categoryTagsFit (juce::InputStream& in, juce::int64 dataStart, uint32_t size, juce::int64 total)
    {
        if (size < 4 || size > maxCategoryBytes || dataStart + size > total)
            return false;

        const size_t n = size - 4;
        std::vector<uint8_t> data (n);

        if (n > 0 && ! readAt (in, dataStart + 4, data.data(), (int) n))
            return false;

        for (size_t d = 0; d < n;)
        {
            if (n - d < 3)
                return false;

            d += isTag (data.data() + d) && isGenre (data.data() + d, n - d) ? 118 : 50;

            if (d < n && data[d] == 0)
            {
                if (d + 52 < n && isTag (data.data() + d + 50))        d += 50;
                else if (d + 120 < n && isTag (data.data() + d + 118)) d += 118;
                else if (d + 170 < n && isTag (data.data() + d + 168)) d += 168;
            }
        }

        return true;
    }
}

bool isAiffForm (juce::InputStream& in)
{
    uint8_t head[12];

    if (! readAt (in, 0, head, 12))
        return false;

    const auto type = bigEndian32 (head + 8);
    return bigEndian32 (head) == chunkName ("FORM") && (type == chunkName ("AIFF") || type == chunkName ("AIFC"));
}

bool checkAiffLayout (juce::InputStream& in, juce::int64& framesInFile)
{
    framesInFile = 0;

    const auto total = in.getTotalLength();
    uint8_t head[12];

    if (! readAt (in, 0, head, 12))
        return false;

    // JUCE walks while its position is below 8 + the FORM size (a signed field).
    const auto formEnd = std::min<juce::int64> (8 + (int32_t) bigEndian32 (head + 4), total);
    juce::int64 soundStart = -1, soundEnd = 0;
    Format format;

    for (juce::int64 position = 12; position + 8 <= formEnd;)
    {
        uint8_t chunk[8];

        if (! readAt (in, position, chunk, 8))
            return false;

        const auto type = bigEndian32 (chunk);
        const auto size = bigEndian32 (chunk + 4);
        const auto dataStart = position + 8;
        const auto dataEnd = dataStart + (juce::int64) size;
        bool ok = true;

        if (type == chunkName ("COMM"))
        {
            ok = readFormat (in, dataStart, size, format);
        }
        else if (type == chunkName ("SSND"))
        {
            uint8_t offset[4];
            ok = size >= 8 && readAt (in, dataStart, offset, 4);

            // JUCE takes the samples from the offset on, a signed field.
            const auto skip = (int32_t) bigEndian32 (offset);
            ok = ok && skip >= 0 && (juce::int64) skip <= (juce::int64) size - 8;
            soundStart = dataStart + 8 + skip;
            soundEnd = std::min (dataEnd, total);
        }
        else if (type == chunkName ("INST"))
        {
            ok = size >= instBytes && size <= maxInstBytes && dataEnd <= total;
        }
        else if (type == chunkName ("MARK") || type == chunkName ("COMT"))
        {
            ok = entriesFit (in, dataStart, size, type == chunkName ("MARK"));
        }
        else if (type == chunkName ("cate"))
        {
            ok = categoryTagsFit (in, dataStart, size, total);
        }

        if (! ok)
            return false;

        position = dataEnd + (dataEnd & 1);
    }

    if (format.channels == 0 || soundStart < 0)
        return false;

    const auto bytesPerFrame = format.channels * format.bits / 8;
    framesInFile = std::max<juce::int64> (0, soundEnd - soundStart) / bytesPerFrame;
    return true;
}
