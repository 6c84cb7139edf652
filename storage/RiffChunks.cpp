/*
 * Reads and writes RIFF chunks, handling ids and sizes as little-endian 32-bit values. Both append
 * functions check the form id, refuse a result the 32-bit size field cannot describe, write the
 * chunk through writeRiffChunk and set the size field last. makeRiffInfoList builds a payload that
 * a caller can pass to them under the id "LIST".
 */
#include "storage/RiffChunks.h"

#include "storage/Platform.h"

namespace
{
    void storeUint32 (uint8_t* dest, uint32_t value) noexcept
    {
        for (int i = 0; i < 4; ++i)
            dest[i] = (uint8_t) (value >> (8 * i));
    }

    uint32_t loadUint32 (const uint8_t* src) noexcept
    {
        // Each byte is widened before its shift: as a promoted int, a byte of 0x80 or more shifted
        // by 24 would reach the sign bit.
        return (uint32_t) src[0] | ((uint32_t) src[1] << 8) | ((uint32_t) src[2] << 16) | ((uint32_t) src[3] << 24);
    }

    // The size field leaves out the first 8 bytes of the file, hence the 8 on top. The cast comes
    // first because the 32-bit sum would wrap to 7.
    constexpr juce::int64 maxRiffLength = (juce::int64) 0xffffffffu + 8;
}

bool readRiffUint32 (juce::InputStream& in, uint32_t& value)
{
    uint8_t bytes[4] = {};

    if (in.read (bytes, 4) != 4)
        return false;

    value = loadUint32 (bytes);
    return true;
}

bool readRiffForm (juce::InputStream& in, RiffForm& form)
{
    form = {};
    return in.setPosition (0) && readRiffUint32 (in, form.id) && readRiffUint32 (in, form.size)
        && readRiffUint32 (in, form.formType);
}

bool writeRiffChunk (juce::OutputStream& out, uint32_t id, const void* data, size_t numBytes)
{
    if (numBytes > 0xffffffffu || (numBytes > 0 && data == nullptr))
        return false;

    uint8_t header[8];
    storeUint32 (header, id);
    storeUint32 (header + 4, (uint32_t) numBytes);

    if (! out.write (header, sizeof (header)))
        return false;

    if (numBytes > 0 && ! out.write (data, numBytes))
        return false;

    // The size field counts the data without the pad: 5 data bytes store 5 and take 8 + 5 + 1 = 14
    // bytes.
    return (numBytes & 1) == 0 || out.writeByte (0);
}

bool appendRiffChunk (juce::MemoryBlock& riffFile, uint32_t id, const void* data, size_t numBytes)
{
    const auto oldSize = riffFile.getSize();

    if (oldSize < 12 || loadUint32 ((const uint8_t*) riffFile.getData()) != riffId ("RIFF"))
        return false;

    const auto newSize = (juce::int64) oldSize + 8 + (juce::int64) numBytes + (juce::int64) (numBytes & 1);

    if (newSize > maxRiffLength || (numBytes > 0 && data == nullptr))
        return false;

    {
        juce::MemoryOutputStream out (riffFile, true);

        if (! writeRiffChunk (out, id, data, numBytes))
            return false;
    }

    // Runs after the stream's scope, because its destructor trims the block, which may have grown
    // in larger steps, to the bytes written. A 44-byte block plus a 3-byte chunk gives 56, stored
    // as 48.
    storeUint32 ((uint8_t*) riffFile.getData() + 4, (uint32_t) (riffFile.getSize() - 8));
    return true;
}

bool appendRiffChunk (const juce::File& riffFile, uint32_t id, const void* data, size_t numBytes, int bufferSize)
{
    if (! riffFile.existsAsFile() || (numBytes > 0 && data == nullptr))
        return false;

    {
        // Rewriting offset 4 of anything but a RIFF file would damage it.
        const auto in = platform::openFileForReading (riffFile);
        RiffForm form;

        if (in == nullptr || ! readRiffForm (*in, form) || form.id != riffId ("RIFF"))
            return false;
    }

    const auto expectedChunkBytes = (juce::int64) numBytes + 8 + (juce::int64) (numBytes & 1);
    juce::int64 expectedLength = 0;

    {
        juce::FileOutputStream out (riffFile, (size_t) juce::jmax (bufferSize, 16));

        if (out.failedToOpen())
            return false;

        // FileOutputStream opens an existing file at its end, so this is the old length.
        const auto start = out.getPosition();
        expectedLength = start + expectedChunkBytes;

        if (expectedLength > maxRiffLength)
            return false;

        if (! writeRiffChunk (out, id, data, numBytes) || out.getPosition() - start != expectedChunkBytes)
            return false;

        // The buffered bytes go out before the header is touched: a write error found here leaves
        // the old RIFF size in place.
        out.flush();

        if (out.getStatus().failed() || ! out.setPosition (4))
            return false;

        if (! out.writeInt ((int) (uint32_t) (expectedLength - 8)))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // A short write while flushing is not reported by the stream: the length on disk is.
    return riffFile.getSize() == expectedLength;
}

juce::MemoryBlock makeRiffInfoList (const juce::StringPairArray& entries)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) riffId ("INFO"));

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto key = entries.getAllKeys()[i];
        const auto text = entries.getAllValues()[i];

        if (key.length() != 4)
            continue;

        // The terminating zero counts: "ab" takes 3 bytes, padded to 4, while "abc" takes 4 and
        // needs no pad.
        const auto textBytes = text.getNumBytesAsUTF8() + 1;
        const auto paddedBytes = textBytes + (textBytes & 1);
        const char* keyChars = key.toRawUTF8();

        out.write (keyChars, 4);
        out.writeInt ((int) paddedBytes);
        out.write (text.toRawUTF8(), textBytes);

        if (paddedBytes != textBytes)
            out.writeByte (0);
    }

    return out.getMemoryBlock();
}
