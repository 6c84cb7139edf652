#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// An independent minimal RIFF reader for tests: what any other program sees in a WAV file. It
// shares no code with the program's own chunk helper on purpose.
namespace testsupport
{
    using Bytes = std::vector<uint8_t>;

    inline uint32_t u32 (const Bytes& b, size_t at)
    {
        return (uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16) | ((uint32_t) b[at + 3] << 24);
    }

    inline uint16_t u16 (const Bytes& b, size_t at) { return (uint16_t) (b[at] | (b[at + 1] << 8)); }

    inline float f32 (const Bytes& b, size_t at)
    {
        const auto bits = u32 (b, at);
        float f;
        std::memcpy (&f, &bits, 4);
        return f;
    }

    inline bool sameBits (float a, float b) { return std::memcmp (&a, &b, 4) == 0; }

    struct Chunk { std::string id; uint32_t size; size_t data; };

    struct Riff
    {
        bool ok = false;          // RIFF/WAVE, its size field is the length - 8, the chunks tile it exactly
        std::vector<Chunk> chunks;

        const Chunk* find (const std::string& id) const
        {
            for (auto& c : chunks)
                if (c.id == id)
                    return &c;
            return nullptr;
        }
    };

    inline Riff parseRiff (const Bytes& b)
    {
        Riff r;

        if (b.size() < 12 || std::string (b.begin(), b.begin() + 4) != "RIFF"
            || std::string (b.begin() + 8, b.begin() + 12) != "WAVE" || u32 (b, 4) != b.size() - 8)
            return r;

        size_t at = 12;

        while (at + 8 <= b.size())
        {
            Chunk c { std::string (b.begin() + (long) at, b.begin() + (long) at + 4), u32 (b, at + 4), at + 8 };

            if (c.data + c.size > b.size())
                return r;

            r.chunks.push_back (c);
            at = c.data + c.size + (c.size & 1);
        }

        r.ok = at == b.size();
        return r;
    }

    // INFO list entries of a LIST chunk as key -> text (up to the first zero).
    inline std::map<std::string, std::string> infoEntries (const Bytes& b, const Chunk& list)
    {
        std::map<std::string, std::string> entries;

        if (list.size < 4 || std::string (b.begin() + (long) list.data, b.begin() + (long) list.data + 4) != "INFO")
            return entries;

        for (size_t at = list.data + 4; at + 8 <= list.data + list.size;)
        {
            const auto size = u32 (b, at + 4);
            std::string text (b.begin() + (long) at + 8, b.begin() + (long) (at + 8 + size));
            entries[std::string (b.begin() + (long) at, b.begin() + (long) at + 4)] = text.substr (0, text.find ('\0'));
            at += 8 + size + (size & 1);
        }

        return entries;
    }

    inline Bytes readBytes (const juce::File& f)
    {
        juce::MemoryBlock mb;
        f.loadFileAsData (mb);
        return Bytes ((const uint8_t*) mb.getData(), (const uint8_t*) mb.getData() + mb.getSize());
    }
}
