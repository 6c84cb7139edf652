#include "storage/LoopWavFile.h"

#include "storage/AiffLayout.h"
#include "storage/OggLayout.h"
#include "storage/Platform.h"
#include "storage/RiffChunks.h"
#include "storage/ScreenedXml.h"
#include "storage/Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
    constexpr uint32_t exactCopyChunkId = riffId ("N75w");
    constexpr uint32_t exactCopyVersion = 1;

    //==============================================================================
    // Fixed notation through std::to_chars: unlike printf it ignores the host's C locale, which
    // could otherwise turn the decimal point into a comma.
    void appendFixed (juce::String& text, double value, int decimals)
    {
        char buffer[128];
        const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);

        if (result.ec == std::errc())
            text += juce::String (buffer, (size_t) (result.ptr - buffer));
    }

    // The value after the first ";key=" up to the next ';', read leniently; false when absent.
    bool findHeaderValue (const juce::String& text, const char* key, double& value)
    {
        const auto marker = ";" + juce::String (key) + "=";
        const auto at = text.indexOf (marker);

        if (at < 0)
            return false;

        const auto start = at + marker.length();
        auto end = text.indexOfChar (start, ';');

        if (end < 0)
            end = text.length();

        value = platform::readDouble (text.substring (start, end));
        return true;
    }

    // Limits are applied in double before any conversion, so that neither a huge value nor a
    // NaN is ever converted to an integer or a float.
    int32_t truncatedInRange (double value, int32_t low, int32_t high, int32_t fallback)
    {
        if (! std::isfinite (value))
            return fallback;

        return (int32_t) std::clamp (value, (double) low, (double) high);
    }

    float limitedToRange (double value, double low, double high, float fallback)
    {
        if (! std::isfinite (value))
            return fallback;

        return (float) std::clamp (value, low, high);
    }

    // Trim window of a header: start within [0, 1], end within [start, 1], defaults for values
    // that are not finite.
    void limitedTrim (float start, float end, float& outStart, float& outEnd)
    {
        outStart = std::isfinite (start) ? std::clamp (start, 0.0f, 1.0f) : 0.0f;
        outEnd = std::max (outStart, std::isfinite (end) ? std::min (end, 1.0f) : 1.0f);
    }

    //==============================================================================
    juce::String couldNotWrite (const juce::File& file)
    {
        return "Could not write " + file.getFullPathName();
    }

    // Mono 32 kHz 32-bit float WAV built in memory by JUCE's writer. The writer owns and deletes
    // its stream; writing into our own block keeps the bytes after it is gone.
    juce::String renderWav (juce::MemoryBlock& dest, const float* samples, int numSamples,
                            const juce::StringPairArray& metadata)
    {
        dest.reset();
        auto* stream = new juce::MemoryOutputStream (dest, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, (double) loopFileSampleRate,
                                                                              1, 32, metadata, 0));

        if (writer == nullptr)
        {
            delete stream;
            return "Could not create WAV writer.";
        }

        if (samples != nullptr && numSamples > 0 && ! writer->writeFromFloatArrays (&samples, 1, numSamples))
            return "WAV write failed.";

        writer.reset();
        return {};
    }

    // Writes the bytes as the whole content of the file. opened tells a file that could not be
    // opened from one whose bytes did not all reach the disk.
    bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& bytes, bool& opened)
    {
        opened = false;

        {
            juce::FileOutputStream out (file, 32768);

            if (out.failedToOpen())
                return false;

            opened = true;

            if (! out.setPosition (0) || out.truncate().failed())
                return false;

            if (! out.write (bytes.getData(), bytes.getSize()))
                return false;

            out.flush();

            if (out.getStatus().failed())
                return false;
        }

        // A short write while flushing is not reported by the stream: the length on disk is.
        return file.getSize() == (juce::int64) bytes.getSize();
    }

    juce::StringPairArray loopMetadata (int numSamples, const LoopCaptureHeader& header)
    {
        float start = 0.0f, end = 1.0f;
        limitedTrim (header.trimStart, header.trimEnd, start, end);
        const auto last = (float) std::max (0, numSamples - 1);

        juce::StringPairArray metadata;
        metadata.set ("NumSampleLoops", "1");
        metadata.set ("Loop0Identifier", "0");
        metadata.set ("Loop0Type", "0");
        metadata.set ("Loop0Start", juce::String ((juce::int64) std::lroundf (last * start)));
        metadata.set ("Loop0End", juce::String ((juce::int64) std::lroundf (last * end)));
        metadata.set ("Manufacturer", "0");
        metadata.set ("Product", "0");
        metadata.set ("SamplePeriod", "31250");
        // JUCE 7.0.5 reads and writes the unity note under this spelling only.
        metadata.set ("MidiUnityNote", "60");
        metadata.set (juce::WavAudioFormat::riffInfoComment, formatLoopCaptureHeader (header));
        metadata.set (juce::WavAudioFormat::riffInfoSoftware, loopSoftwareName);
        return metadata;
    }

    //==============================================================================
    // Chunks that JUCE's WAV reader loads whole by their size field, or walks by the sizes
    // inside them: one reaching past the end of the file could make it allocate gigabytes or
    // loop forever on the bytes beyond the end.
    bool isChunkLoadedWhole (uint32_t id) noexcept
    {
        return id == riffId ("bext") || id == riffId ("smpl") || id == riffId ("inst") || id == riffId ("INST")
            || id == riffId ("cue ") || id == riffId ("LIST");
    }

    bool isSampleRateAccepted (double rate) noexcept
    {
        return rate >= minLoopSourceSampleRate && rate <= maxLoopSourceSampleRate;
    }

    bool readsFormType (juce::InputStream& stream, uint32_t formType)
    {
        uint32_t id = 0;
        return readRiffUint32 (stream, id) && id == formType;
    }

    // An XML chunk JUCE's parser can take: inside the file, and text that passes the screen
    // (JUCE's parser hangs on some processing instructions and recurses once per level of
    // nesting). JUCE reads the chunk as text up to its first zero byte.
    bool isXmlSafeForJuce (juce::InputStream& stream, uint32_t size, juce::int64 inside)
    {
        if ((juce::int64) size > inside)
            return false;

        juce::MemoryBlock text;

        if (size > 0 && stream.readIntoMemoryBlock (text, (ssize_t) size) != (size_t) size)
            return false;

        return screenXml (text.getData(), text.getSize(), XmlZeroByte::endsText).passes (maxXmlNestingDepth);
    }

    // Whether JUCE's reading of an INFO list would meet a text that is nothing but a UTF-8 byte
    // order mark: its text conversion then reads one byte past the end of the entry. For the size
    // field at q, JUCE reads min(size field, list end - q) bytes from q + 4, which may reach up to
    // four bytes beyond the list; the entries of exactly the three mark bytes are the ones meant.
    // start: where the list's form type begins.
    bool holdsBareByteOrderMark (juce::InputStream& stream, juce::int64 start, uint32_t size)
    {
        juce::MemoryBlock list;

        if (size < 4 || ! stream.setPosition (start) || stream.readIntoMemoryBlock (list, (ssize_t) size + 4) < 4)
            return false;

        const auto* b = static_cast<const uint8_t*> (list.getData());
        const auto available = (juce::int64) list.getSize();

        if (std::memcmp (b, "INFO", 4) != 0 && std::memcmp (b, "info", 4) != 0)
            return false;

        for (juce::int64 q = 8; q + 7 <= available; ++q)
        {
            const auto* text = b + q + 4;

            if (text[0] != 0xef || text[1] != 0xbb || text[2] != 0xbf)
                continue;

            const auto field = (int32_t) ((uint32_t) b[q] | (uint32_t) b[q + 1] << 8 | (uint32_t) b[q + 2] << 16
                                          | (uint32_t) b[q + 3] << 24);
            const auto left = (juce::int64) size - q;

            if ((field == 3 && left >= 3) || (left == 3 && field >= 3))
                return true;
        }

        return false;
    }

    //==============================================================================
    // The check of a RIFF/RF64 WAVE file's chunks before JUCE's reader sees them.

    // Where the first chunk's data begins: the 12-byte form header, then an 8-byte chunk header.
    constexpr juce::int64 firstChunkDataStart = 20;

    // What the walk has learnt of the file so far.
    struct WavLayout
    {
        bool isRF64 = false;
        juce::int64 total = 0;              // the file's length
        juce::int64 rf64DataLength = -1;    // from the ds64 chunk
        juce::int64 dataStart = -1, dataLength = 0;
        int bytesPerFrame = 0;
        bool sawFormat = false;
    };

    uint32_t littleEndian (const uint8_t* b, int bytes) noexcept
    {
        uint32_t value = 0;

        for (int i = bytes; --i >= 0;)
            value = (value << 8) | b[i];

        return value;
    }

    // JUCE takes an RF64 file's data length from a ds64 chunk only when it comes first, and
    // without one it walks the chunks from a different offset than this check does.
    bool readDs64 (const RiffChunk& chunk, juce::InputStream& stream, WavLayout& layout)
    {
        uint32_t words[4] = {};

        if (chunk.id != riffId ("ds64") || chunk.size < 28)
            return false;

        for (auto& w : words)
            if (! readRiffUint32 (stream, w))
                return false;

        layout.rf64DataLength = (juce::int64) (((uint64_t) words[3] << 32) | words[2]);
        return true;
    }

    // A format JUCE's reader handles, within the limits of a loop source.
    bool readFormat (const RiffChunk& chunk, juce::InputStream& stream, WavLayout& layout)
    {
        uint8_t fmt[16] = {};

        if (chunk.size < 16 || stream.read (fmt, 16) != 16)
            return false;

        const auto format = littleEndian (fmt, 2);
        const auto channels = (int) littleEndian (fmt + 2, 2);
        const auto rate = (double) littleEndian (fmt + 4, 4);
        const auto bits = (int) littleEndian (fmt + 14, 2);
        const bool pcmBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
        const bool knownFormat = format == 1 || format == 0xfffe || (format == 3 && bits == 32);

        if (channels < 1 || channels > maxLoopSourceChannels || ! isSampleRateAccepted (rate) || ! pcmBits
            || ! knownFormat)
            return false;

        layout.bytesPerFrame = channels * bits / 8;
        layout.sawFormat = true;
        return true;
    }

    void takeDataChunk (RiffChunk& chunk, juce::int64 inside, WavLayout& layout)
    {
        // JUCE moves past an RF64 data chunk by the ds64 length whatever its size field says; the
        // walk must land where JUCE's does.
        if (layout.isRF64 && layout.rf64DataLength > 0)
            chunk.length = layout.rf64DataLength;

        // A recording cut short may claim more than it holds: only what is there counts.
        layout.dataStart = chunk.dataStart;
        layout.dataLength = std::clamp<juce::int64> (chunk.length, 0, std::max<juce::int64> (0, inside));
    }

    // Whether JUCE can open a file holding this chunk (inside: the bytes from its data to the end
    // of the file) without allocating without bound, looping forever or reading past an end.
    bool isChunkSafeForJuce (const RiffChunk& chunk, juce::InputStream& stream, juce::int64 inside)
    {
        const bool isList = chunk.id == riffId ("LIST");

        if (isChunkLoadedWhole (chunk.id) && (juce::int64) chunk.size > inside)
            return false;

        // JUCE walks an "adtl" list up to its padded end, and never leaves it when that end lies
        // one byte beyond the file.
        if (isList && chunk.size >= 4 && (juce::int64) chunk.size + 1 > inside && (chunk.size & 1) != 0
            && readsFormType (stream, riffId ("adtl")))
            return false;

        if (isList && holdsBareByteOrderMark (stream, chunk.dataStart, chunk.size))
            return false;

        // JUCE parses these as XML while opening the file.
        if (chunk.id == riffId ("iXML") || chunk.id == riffId ("axml"))
            return isXmlSafeForJuce (stream, chunk.size, inside);

        return true;
    }

    bool visitWavChunk (RiffChunk& chunk, juce::InputStream& stream, WavLayout& layout)
    {
        const auto inside = layout.total - chunk.dataStart;

        if (layout.isRF64 && chunk.dataStart == firstChunkDataStart)
            return readDs64 (chunk, stream, layout);

        if (chunk.id == riffId ("fmt "))
            return readFormat (chunk, stream, layout);

        if (chunk.id == riffId ("data"))
        {
            takeDataChunk (chunk, inside, layout);
            return true;
        }

        return isChunkSafeForJuce (chunk, stream, inside);
    }

    // Checks a RIFF/RF64 WAVE file before JUCE's reader sees it. framesInFile: the frames the
    // last data chunk really holds within the file.
    bool checkWavLayout (juce::InputStream& in, bool isRF64, juce::int64& framesInFile)
    {
        WavLayout layout;
        layout.isRF64 = isRF64;
        layout.total = in.getTotalLength();
        bool ok = true;

        walkRiffChunks (in, [&] (RiffChunk& chunk, juce::InputStream& stream)
        {
            return ok = visitWavChunk (chunk, stream, layout);
        });

        if (! ok || ! layout.sawFormat || layout.bytesPerFrame <= 0)
            return false;

        framesInFile = layout.dataStart >= 0 ? layout.dataLength / layout.bytesPerFrame : 0;
        return true;
    }
}

//==============================================================================
juce::String formatLoopCaptureHeader (const LoopCaptureHeader& h)
{
    juce::String text ("N75SL;v=1");
    text << ";mult=" << (int) h.multiply << ";ram=" << (int) h.ramMode << ";algo=" << (int) h.algorithm;
    text << ";recA=";  appendFixed (text, h.recirculateA, 4);
    text << ";recB=";  appendFixed (text, h.recirculateB, 4);
    text << ";rolA=";  appendFixed (text, h.rolloffHzA, 1);
    text << ";rolB=";  appendFixed (text, h.rolloffHzB, 1);
    text << ";lcA=";   appendFixed (text, h.lowCutHzA, 1);
    text << ";lcB=";   appendFixed (text, h.lowCutHzB, 1);
    text << ";dep=";   appendFixed (text, h.lfoDepth, 4);
    text << ";rate=";  appendFixed (text, h.lfoRateHz, 3);
    text << ";shape=" << (int) h.lfoShape;
    text << ";adj=";   appendFixed (text, h.adjust, 2);
    text << ";lsync=" << (h.lfoSync ? 1 : 0);
    text << ";ts=";    appendFixed (text, h.trimStart, 9);
    text << ";te=";    appendFixed (text, h.trimEnd, 9);
    return text;
}

LoopCaptureHeader parseLoopCaptureHeader (const juce::String& text)
{
    LoopCaptureHeader h;

    // JUCE keeps the comment's bytes as they are in the file; text that is not valid UTF-8 would
    // send the searches below past its end.
    if (! holdsValidUtf8 (text) || ! text.startsWith ("N75SL;"))
        return h;

    h.valid = true;

    // Each field starts from its default, which a missing or non-finite value keeps. The ranges
    // of the float fields are those of the parameters they are restored into.
    double v = 0.0;
    const auto intField = [&] (const char* key, int32_t& field, int32_t low, int32_t high)
    {
        if (findHeaderValue (text, key, v))
            field = truncatedInRange (v, low, high, field);
    };
    const auto floatField = [&] (const char* key, float& field, double low, double high)
    {
        if (findHeaderValue (text, key, v))
            field = limitedToRange (v, low, high, field);
    };

    intField ("mult", h.multiply, 1, 8);
    intField ("ram", h.ramMode, 0, 1);
    intField ("algo", h.algorithm, 0, 5);
    floatField ("recA", h.recirculateA, 0.0, 1.0);
    floatField ("recB", h.recirculateB, 0.0, 1.0);
    floatField ("rolA", h.rolloffHzA, 800.0, 15000.0);
    floatField ("rolB", h.rolloffHzB, 800.0, 15000.0);
    floatField ("lcA", h.lowCutHzA, 20.0, 2000.0);
    floatField ("lcB", h.lowCutHzB, 20.0, 2000.0);
    floatField ("dep", h.lfoDepth, 0.0, 1.0);
    floatField ("rate", h.lfoRateHz, 0.1, 256.0);
    intField ("shape", h.lfoShape, 0, 3);
    floatField ("adj", h.adjust, -50.0, 50.0);

    if (findHeaderValue (text, "lsync", v))
        h.lfoSync = v > 0.5;

    float start = h.trimStart, end = h.trimEnd;

    if (findHeaderValue (text, "ts", v))
        start = std::isfinite (v) ? (float) std::clamp (v, 0.0, 1.0) : h.trimStart;

    if (findHeaderValue (text, "te", v))
        end = std::isfinite (v) ? (float) std::clamp (v, 0.0, 1.0) : h.trimEnd;

    limitedTrim (start, end, h.trimStart, h.trimEnd);
    return h;
}

//==============================================================================
bool appendExactCopyChunk (const juce::File& file, const float* samples, int count)
{
    // A count the reader refuses would only be a file that claims an exact copy it cannot give.
    if (samples == nullptr || count <= 0 || count > maxExactCopySamples)
        return false;

    juce::MemoryOutputStream payload ((size_t) count * 4 + 8);
    payload.writeInt ((int) exactCopyVersion);
    payload.writeInt (count);

    for (int i = 0; i < count; ++i)
        payload.writeFloat (samples[i]);

    return appendRiffChunk (file, exactCopyChunkId, payload.getData(), payload.getDataSize(), 16384);
}

juce::Array<float> readExactCopyChunk (const juce::File& file)
{
    juce::Array<float> result;
    const auto opened = platform::openFileForReading (file);
    RiffForm form;

    if (opened == nullptr || opened->getTotalLength() < 12 || ! readRiffForm (*opened, form))
        return result;

    auto& in = *opened;

    if (form.id != riffId ("RIFF") || form.formType != riffId ("WAVE"))
        return result;

    const auto total = in.getTotalLength();

    walkRiffChunks (in, [&] (RiffChunk& chunk, juce::InputStream& stream)
    {
        if (chunk.id != exactCopyChunkId || chunk.size <= 7)
            return true;

        uint32_t version = 0, count = 0;

        if (! readRiffUint32 (stream, version) || ! readRiffUint32 (stream, count))
            return false;

        const auto sampleBytes = (juce::int64) count * 4;

        if (version != exactCopyVersion || count < 1 || count > (uint32_t) maxExactCopySamples
            || (juce::int64) chunk.size < sampleBytes + 8 || chunk.dataStart + 8 + sampleBytes > total)
            return false;

        juce::HeapBlock<uint8_t> bytes ((size_t) sampleBytes);

        if (stream.read (bytes.get(), (int) sampleBytes) != (int) sampleBytes)
            return false;

        result.resize ((int) count);

        for (int i = 0; i < (int) count; ++i)
        {
            const auto* b = bytes.get() + 4 * i;
            const uint32_t bits = (uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            result.setUnchecked (i, std::isfinite (value) ? value : 0.0f);
        }

        return false;
    });

    return result;
}

//==============================================================================
juce::String writeLoopWav (const juce::File& file, const float* audio, int numAudioSamples,
                           const LoopCaptureHeader& header, const float* exact, int numExactSamples)
{
    if (file == juce::File())
        return couldNotWrite (file);

    const auto numSamples = audio != nullptr ? std::max (0, numAudioSamples) : 0;
    juce::MemoryBlock wav;

    if (auto error = renderWav (wav, audio, numSamples, loopMetadata (numSamples, header)); error.isNotEmpty())
        return error;

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool opened = false;

    if (! writeWholeFile (temp.getFile(), wav, opened))
        return opened ? juce::String ("WAV write failed.") : couldNotWrite (file);

    // The audio alone is still a good loop: a failed append is undone by writing it again.
    const bool exactSaved = appendExactCopyChunk (temp.getFile(), exact, numExactSamples);

    if (! exactSaved && ! writeWholeFile (temp.getFile(), wav, opened))
        return "WAV write failed.";

    // One rename: JUCE's replace would copy over the target when the rename fails, and a copy cut
    // short would destroy the earlier file.
    if (! platform::replaceFileAtomically (temp.getFile(), file))
        return couldNotWrite (file);

    return exactSaved ? juce::String() : juce::String ("Loop saved, but its exact copy could not be written.");
}

juce::String writePlainWav (const juce::File& file, const float* samples, int numSamples)
{
    if (file == juce::File())
        return couldNotWrite (file);

    file.getParentDirectory().createDirectory();

    // No metadata for JUCE's writer, which would add a sampler chunk: the INFO list follows.
    juce::MemoryBlock wav;

    if (auto error = renderWav (wav, samples, samples != nullptr ? std::max (0, numSamples) : 0, {}); error.isNotEmpty())
        return error;

    juce::StringPairArray info;
    info.set (juce::WavAudioFormat::riffInfoSoftware, loopSoftwareName);
    const auto list = makeRiffInfoList (info);

    if (! appendRiffChunk (wav, riffId ("LIST"), list.getData(), list.getSize()))
        return "WAV write failed.";

    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    bool opened = false;

    if (! writeWholeFile (temp.getFile(), wav, opened))
        return opened ? juce::String ("WAV write failed.") : couldNotWrite (file);

    // One rename: JUCE's replace would copy over the target when the rename fails, and a copy cut
    // short would destroy the earlier file.
    if (! platform::replaceFileAtomically (temp.getFile(), file))
        return couldNotWrite (file);

    return {};
}

//==============================================================================
std::unique_ptr<juce::AudioFormatReader> openLoopAudioReader (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 checkedFrames = -1;

    {
        // Never a blocking open: a named pipe or a device under the name is no audio file.
        auto stream = platform::openFileForReading (file);
        RiffForm form;

        if (stream == nullptr)
            return {};

        const bool isWave = readRiffForm (*stream, form) && form.formType == riffId ("WAVE")
                         && (form.id == riffId ("RIFF") || form.id == riffId ("RF64"));

        // The checked stream itself goes to the reader, whatever the file's extension says.
        if (isWave)
        {
            if (! checkWavLayout (*stream, form.id == riffId ("RF64"), checkedFrames) || ! stream->setPosition (0))
                return {};

            reader.reset (juce::WavAudioFormat().createReaderFor (stream.release(), true));
        }
        else if (isAiffForm (*stream))
        {
            if (! checkAiffLayout (*stream, checkedFrames) || ! stream->setPosition (0))
                return {};

            reader.reset (juce::AiffAudioFormat().createReaderFor (stream.release(), true));
        }
        else if (isOggStream (*stream))
        {
            if (! checkOggLayout (*stream) || ! stream->setPosition (0))
                return {};

            reader.reset (juce::OggVorbisAudioFormat().createReaderFor (stream.release(), true));

            if (reader == nullptr)
                return {};
        }
    }

    // Any other format JUCE knows, from a descriptor opened the same way.
    if (reader == nullptr && checkedFrames < 0)
    {
        if (auto stream = platform::openFileForReading (file))
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            reader.reset (formats.createReaderFor (std::move (stream)));
        }
    }

    if (reader == nullptr)
        return {};

    const auto rate = reader->sampleRate;
    const bool rateOk = rate == 0.0 || (std::isfinite (rate) && isSampleRateAccepted (rate));
    const bool channelsOk = reader->numChannels >= 1 && reader->numChannels <= (unsigned int) maxLoopSourceChannels;

    if (! rateOk || ! channelsOk || reader->lengthInSamples < 0)
        return {};

    if (checkedFrames >= 0)
        reader->lengthInSamples = std::min (reader->lengthInSamples, checkedFrames);

    return reader;
}

juce::Array<float> readMonoMix (juce::AudioFormatReader& reader, juce::int64 numFrames)
{
    juce::Array<float> mono;
    const auto channels = (int) reader.numChannels;

    if (channels < 1 || channels > maxLoopSourceChannels)
        return mono;

    const auto limit = std::min (std::max<juce::int64> (0, reader.lengthInSamples), maxLoopSourceFrames);
    const auto frames = (int) std::clamp<juce::int64> (numFrames, 0, limit);

    if (frames == 0)
        return mono;

    constexpr int blockFrames = 4096;
    juce::AudioBuffer<float> block (channels, blockFrames);
    const float scale = 1.0f / (float) channels;
    mono.resize (frames);

    for (int done = 0; done < frames;)
    {
        const auto count = std::min (blockFrames, frames - done);

        if (! reader.read (block.getArrayOfWritePointers(), channels, done, count))
            return {};

        for (int i = 0; i < count; ++i)
        {
            // Starting from the first channel keeps a mono file's samples bit for bit (-0 too).
            float sum = block.getSample (0, i) * scale;

            for (int ch = 1; ch < channels; ++ch)
                sum += block.getSample (ch, i) * scale;

            // A damaged float file may hold NaN or infinities; one of them would set the level of
            // the whole import, so they read as silence, as in the exact copy.
            mono.setUnchecked (done + i, std::isfinite (sum) ? sum : 0.0f);
        }

        done += count;
    }

    return mono;
}
