/*
 * Walks a stream page by page and refuses a file whose Vorbis streams disagree on their channel
 * count. checkOggLayout drives the walk: readPage loads and verifies one page, nextCapture looks
 * for the next candidate when that fails, and vorbisChannels takes the count from a page that
 * opens a stream. A verified page is stepped over whole, so an "OggS" inside its payload is not
 * taken for a page.
 */
#include "storage/OggLayout.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    constexpr int pageHeaderBytes = 27;
    constexpr uint8_t firstPageOfStream = 0x02;

    // The page checksum: CRC-32 with the polynomial 0x04c11db7, no reflection, starting from 0.
    const std::array<uint32_t, 256>& crcTable()
    {
        static const auto table = []
        {
            std::array<uint32_t, 256> t {};

            for (uint32_t i = 0; i < 256; ++i)
            {
                // The index sits in the top byte and is shifted out bit by bit. For i = 1 the set
                // bit reaches the top after seven shifts, and the eighth yields t[1] = 0x04c11db7.
                uint32_t r = i << 24;

                for (int bit = 0; bit < 8; ++bit)
                    r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;

                t[i] = r;
            }

            return t;
        }();

        return table;
    }

    uint32_t pageChecksum (const uint8_t* page, size_t size)
    {
        const auto& table = crcTable();
        uint32_t crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            // The checksum field itself counts as zeros.
            const uint8_t b = i >= 22 && i < 26 ? 0 : page[i];
            crc = (crc << 8) ^ table[((crc >> 24) ^ b) & 0xff];
        }

        return crc;
    }

    uint32_t littleEndian32 (const uint8_t* p) noexcept
    {
        return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24;
    }

    // Reads the page at position into page when one is there whole and its checksum matches.
    bool readPage (juce::InputStream& in, juce::int64 position, std::vector<uint8_t>& page)
    {
        uint8_t header[pageHeaderBytes];

        if (! in.setPosition (position) || in.read (header, pageHeaderBytes) != pageHeaderBytes
              || std::memcmp (header, "OggS", 4) != 0 || header[4] != 0)
            return false;

        // One byte holds the count, so the table has at most 255 entries of at most 255 each: the
        // payload cannot exceed 65025 bytes, which bounds the resize below.
        const int segments = header[26];
        page.assign (header, header + pageHeaderBytes);
        page.resize ((size_t) (pageHeaderBytes + segments));

        if (in.read (page.data() + pageHeaderBytes, segments) != segments)
            return false;

        int payload = 0;

        for (int i = 0; i < segments; ++i)
            payload += page[(size_t) (pageHeaderBytes + i)];

        page.resize (page.size() + (size_t) payload);

        return in.read (page.data() + pageHeaderBytes + segments, payload) == payload
            && pageChecksum (page.data(), page.size()) == littleEndian32 (page.data() + 22);
    }

    // The position of the next "OggS" at or after from, or -1.
    juce::int64 nextCapture (juce::InputStream& in, juce::int64 from)
    {
        constexpr int window = 65536;
        std::vector<char> buffer ((size_t) window);

        for (auto start = from; in.setPosition (start);)
        {
            const int got = in.read (buffer.data(), window);

            if (got < 4)
                return -1;

            for (int i = 0; i + 4 <= got; ++i)
                if (std::memcmp (buffer.data() + i, "OggS", 4) == 0)
                    return start + i;

            // Steps back three bytes so that a pattern split between two windows is found: a full
            // window moves start by 65533. As got is at least 4 here, start moves forward each
            // time.
            start += got - 3;
        }

        return -1;
    }

    // The channel count of a Vorbis identification header starting the page's first packet; 0
    // for a packet that is none, -1 for one that names no channels.
    int vorbisChannels (const std::vector<uint8_t>& page)
    {
        const size_t segments = page[26];
        const auto* packet = page.data() + pageHeaderBytes + segments;
        size_t length = 0;

        // A packet ends at the first segment shorter than 255: sizes 255, 45 make a packet of 300
        // bytes. A packet running on into the next page counts with its part in this one.
        for (size_t i = 0; i < segments; ++i)
        {
            length += page[pageHeaderBytes + i];

            if (page[pageHeaderBytes + i] < 255)
                break;
        }

        // The channel count is at offset 11, after seven signature bytes and a four-byte version,
        // hence the minimum of 12.
        if (length < 12 || std::memcmp (packet, "\x01vorbis", 7) != 0)
            return 0;

        return packet[11] == 0 ? -1 : packet[11];
    }
}

bool isOggStream (juce::InputStream& in)
{
    char magic[4] = {};
    return in.setPosition (0) && in.read (magic, 4) == 4 && std::memcmp (magic, "OggS", 4) == 0;
}

bool checkOggLayout (juce::InputStream& in)
{
    std::vector<uint8_t> page;
    int channels = 0;

    for (juce::int64 position = 0; position >= 0;)
    {
        if (! readPage (in, position, page))
        {
            // Starting one byte further keeps the rejected position from being found again; -1
            // ends the loop.
            position = nextCapture (in, position + 1);
            continue;
        }

        if ((page[5] & firstPageOfStream) != 0)
        {
            const int streamChannels = vorbisChannels (page);

            // A count of 0 means another kind of stream and is passed over. Counts of 0, 2, 2 are
            // accepted, while 2, 1 is refused at the second stream.
            if (streamChannels < 0 || (streamChannels > 0 && channels != 0 && streamChannels != channels))
                return false;

            if (channels == 0)
                channels = streamChannels;
        }

        position += (juce::int64) page.size();
    }

    return true;
}
