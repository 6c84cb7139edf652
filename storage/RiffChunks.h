#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdint>

// Small RIFF helpers for the chunks JUCE's WAV writer cannot produce (private chunks, an INFO list
// without the sampler chunk it adds whenever metadata is given) and for walking a file's chunks
// without trusting its size fields.

// A chunk id: four ASCII bytes, read and written as one little-endian 32-bit value.
constexpr uint32_t riffId (const char (&text)[5]) noexcept
{
    return (uint32_t) (uint8_t) text[0] | ((uint32_t) (uint8_t) text[1] << 8)
         | ((uint32_t) (uint8_t) text[2] << 16) | ((uint32_t) (uint8_t) text[3] << 24);
}

// The 12 bytes at the start of a RIFF file: "RIFF" (or "RF64"), the size field and the form type.
struct RiffForm
{
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t formType = 0;
};

// One chunk met by walkRiffChunks. `length` starts as the size field; a visitor may replace it
// (an RF64 data chunk takes its length from the ds64 chunk). The walk continues at
// dataStart + length plus one pad byte when length is odd.
struct RiffChunk
{
    uint32_t id = 0;
    uint32_t size = 0;
    juce::int64 dataStart = 0;
    juce::int64 length = 0;
};

// Reads the form header at offset 0; false when fewer than 12 bytes could be read.
bool readRiffForm (juce::InputStream& in, RiffForm& form);

// Reads one little-endian 32-bit value; false on a short read.
bool readRiffUint32 (juce::InputStream& in, uint32_t& value);

// Visits the chunks from offset 12 for as long as at least 8 bytes remain in the stream. Every
// step moves forward by at least the 8 header bytes, whatever the size fields say, so a crafted
// size can neither send the walk backwards nor keep it going forever; a failed seek ends it.
// A short header read counts as size 0. The visitor answers false to stop.
template <typename Visitor>
void walkRiffChunks (juce::InputStream& in, Visitor&& visit)
{
    const auto total = in.getTotalLength();
    juce::int64 position = 12;

    while (total - position >= 8)
    {
        if (! in.setPosition (position))
            return;

        RiffChunk chunk;
        chunk.dataStart = position + 8;

        if (readRiffUint32 (in, chunk.id) && readRiffUint32 (in, chunk.size))
            chunk.length = (juce::int64) chunk.size;
        else
            chunk.size = 0;

        if (! visit (chunk, in))
            return;

        // A visitor's length is clamped to the stream, so the sum cannot overflow.
        const auto length = std::clamp<juce::int64> (chunk.length, 0, total);
        position = chunk.dataStart + length + (length & 1);
    }
}

// Writes a chunk header, the data and a pad byte when the size is odd; false on a failed write.
bool writeRiffChunk (juce::OutputStream& out, uint32_t id, const void* data, size_t numBytes);

// Appends a chunk to a RIFF file held in memory and rewrites its RIFF size as length - 8.
// False when the block is no RIFF file or would outgrow the 32-bit size field.
bool appendRiffChunk (juce::MemoryBlock& riffFile, uint32_t id, const void* data, size_t numBytes);

// Appends a chunk to the end of an existing RIFF file through a buffered stream, then rewrites
// the RIFF size (offset 4) as the new file length - 8. False when the file is missing, is no
// RIFF file, cannot be opened, or any write, seek or flush fails (what was appended stays).
bool appendRiffChunk (const juce::File& riffFile, uint32_t id, const void* data, size_t numBytes,
                      int bufferSize = 16384);

// The payload of a "LIST" chunk of form "INFO" holding the given four-character keys and texts,
// in order. Each text is stored as UTF-8 with a terminating zero, and each entry's size field
// counts its pad byte, because JUCE's INFO reader does not skip pad bytes between entries.
juce::MemoryBlock makeRiffInfoList (const juce::StringPairArray& entries);
