/*
 * Checks writing and reading of WAV loops: the comment text that stores capture settings, the
 * sampler and software metadata, the extra chunk with an exact copy of the samples, and what
 * happens when a save fails. Builders assemble RIFF and AIFF bytes by hand, with sizes and counts
 * that may contradict the data, and the fixture stores them in a folder of its own. The opening
 * function must then either refuse the file or deliver just the frames that are really there,
 * leaving the bytes untouched. Written files are checked by separate parsing as well as through
 * JUCE's readers.
 */
#include "storage/LoopWavFile.h"

#include "support/FileLimits.h"
#include "support/RiffReader.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
    using namespace testsupport;

    //==============================================================================
    // Builder of crafted RIFF files.
    struct Piece { std::string id; Bytes data; int64_t declaredSize = -1; bool pad = true; };

    // Shifting the value makes the byte order independent of the host: the lowest byte comes
    // first.
    void put32 (Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back ((uint8_t) (v >> (8 * i))); }
    void put16 (Bytes& b, uint16_t v) { b.push_back ((uint8_t) v); b.push_back ((uint8_t) (v >> 8)); }
    // Copies the bit pattern, so NaN, infinities and negative zero arrive in the file unchanged.
    void putF (Bytes& b, float f) { uint32_t bits; std::memcpy (&bits, &f, 4); put32 (b, bits); }

    // Builds the 16-byte format chunk. Byte rate and frame size are derived: 32000 Hz, one channel
    // and 32 bits give 128000 and 4. For absurd rates the unsigned product simply wraps, and an
    // oversized frame size keeps its low 16 bits.
    Bytes fmtData (uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        Bytes d;
        put16 (d, format); put16 (d, channels); put32 (d, rate);
        put32 (d, rate * channels * bits / 8); put16 (d, (uint16_t) (channels * bits / 8)); put16 (d, bits);
        return d;
    }

    Bytes floatData (std::initializer_list<float> values)
    {
        Bytes d;
        for (auto v : values)
            putF (d, v);
        return d;
    }

    // Version and count are written as given, not taken from samples, so a case can claim more or
    // fewer samples than it holds. The true size is 8 bytes plus 4 for each sample.
    Bytes exactData (uint32_t version, uint32_t count, const std::vector<float>& samples)
    {
        Bytes d;
        put32 (d, version); put32 (d, count);
        for (auto s : samples)
            putF (d, s);
        return d;
    }

    void putBE32 (Bytes& b, uint32_t v) { for (int i = 3; i >= 0; --i) b.push_back ((uint8_t) (v >> (8 * i))); }
    void putBE16 (Bytes& b, uint16_t v) { b.push_back ((uint8_t) (v >> 8)); b.push_back ((uint8_t) v); }

    // A form of chunks: RIFF-style little-endian sizes, or AIFF-style big-endian ones. The form's
    // size field is the length - 8.
    Bytes makeForm (const std::vector<Piece>& pieces, const char* id, const char* type, bool bigEndian)
    {
        const auto putSize = [bigEndian] (Bytes& b, uint32_t v) { bigEndian ? putBE32 (b, v) : put32 (b, v); };
        Bytes b (id, id + 4);
        // Holds the place of the form's size, which is known only when the pieces have been added
        // and is then copied over bytes 4 to 7.
        putSize (b, 0);
        b.insert (b.end(), type, type + 4);

        for (auto& p : pieces)
        {
            b.insert (b.end(), p.id.begin(), p.id.end());
            // A declaredSize of 0 or more goes into the header in place of the true length; this
            // is how cases state a size that the data does not have. It is kept in 64 bits so that
            // 0xfffffff0 stays positive and does not look like the -1 default.
            putSize (b, p.declaredSize >= 0 ? (uint32_t) p.declaredSize : (uint32_t) p.data.size());
            b.insert (b.end(), p.data.begin(), p.data.end());

            // Chunks start at even offsets. The pad byte follows the real data length and is not
            // counted in the chunk's own size.
            if (p.pad && (p.data.size() & 1) != 0)
                b.push_back (0);
        }

        Bytes size;
        putSize (size, (uint32_t) (b.size() - 8));
        std::copy (size.begin(), size.end(), b.begin() + 4);
        return b;
    }

    // Another form id, such as RF64 or RIFX, changes only the first four bytes; the sizes stay
    // little-endian.
    Bytes makeRiff (const std::vector<Piece>& pieces, const char* form = "RIFF") { return makeForm (pieces, form, "WAVE", false); }

    // A small valid mono float WAV at 32 kHz.
    std::vector<Piece> basicWav()
    {
        // Tests pick the pieces by index: 0 is the format and 1 the data.
        return { { "fmt ", fmtData (3, 1, 32000, 32) }, { "data", floatData ({ 0.5f, -0.25f, 0.125f, 1.0f }) } };
    }

    //==============================================================================
    // Builder of crafted AIFF files: big-endian fields, chunk sizes as in Piece.
    // channels, frames, bits and the rate as an 80-bit float; a compression type when given.
    Bytes commData (uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate, const char* compression = nullptr)
    {
        Bytes d;
        putBE16 (d, channels); putBE32 (d, frames); putBE16 (d, bits);
        // Finds the highest set bit of the rate, stopping at 0. For 44100 that is bit 15, worth
        // 32768.
        int e = 31;
        while (e > 0 && (rate >> e) == 0)
            --e;
        // The exponent has a bias of 16383, and the 64-bit mantissa stores its leading 1
        // explicitly, so the rate is shifted until its highest bit is bit 63. 44100 (0xAC44) gives
        // exponent 16398 and mantissa 0xAC44000000000000.
        putBE16 (d, (uint16_t) (16383 + e));
        const auto mantissa = (uint64_t) rate << (63 - e);
        putBE32 (d, (uint32_t) (mantissa >> 32)); putBE32 (d, (uint32_t) mantissa);

        // Only the AIFC form has this field; it extends the chunk from 18 to 22 bytes.
        if (compression != nullptr)
            d.insert (d.end(), compression, compression + 4);

        return d;
    }

    // Offset and block size, then the sample bytes.
    Bytes ssndData (const Bytes& samples, uint32_t offset = 0)
    {
        // The offset is written as given even when it points beyond the samples. The two header
        // fields take 8 bytes, so the four-frame sound makes a chunk of 16.
        Bytes d;
        putBE32 (d, offset); putBE32 (d, 0);
        d.insert (d.end(), samples.begin(), samples.end());
        return d;
    }

    // A MARK or COMT chunk that claims count entries and holds none.
    Bytes countOnly (uint16_t count) { Bytes d; putBE16 (d, count); return d; }

    Bytes makeAiff (const std::vector<Piece>& pieces, const char* form = "AIFF") { return makeForm (pieces, "FORM", form, true); }

    // Four frames of 16-bit mono.
    const Bytes fourAiffFrames { 0x40, 0, 0xe0, 0, 0x10, 0, 0x7f, 0xff };

    //==============================================================================

    void writeBytes (const juce::File& f, const Bytes& b)
    {
        // JUCE's replaceWithData() deletes the file when it is given no bytes, so an empty file is
        // created in a separate step.
        ASSERT_TRUE (f.replaceWithData (b.data(), b.size()) || b.empty());
        if (b.empty())
            f.create();
    }


    // Needs n of at least 4, since the first four samples are overwritten. They hold negative
    // zero, a denormal and both full-scale values, which a detour through integers or flushing to
    // zero would alter; the rest is a sine within 0.8. Different seeds keep two signals in one
    // test apart.
    std::vector<float> testAudio (int n, float seed)
    {
        std::vector<float> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = std::sin ((float) i * seed) * 0.8f;
        v[0] = -0.0f;
        v[1] = 1.0e-40f;    // denormal
        v[2] = 1.0f;
        v[3] = -1.0f;
        return v;
    }

    class LoopWavTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Below this process's own temporary HOME: the shared temp folder races with parallel runs.
            dir = juce::File (testsupport::temporaryHome()).getNonexistentChildFile ("loopwav", "");
            ASSERT_TRUE (dir.createDirectory());
        }

        void TearDown() override { dir.deleteRecursively(); }

        // Cases that use the same name overwrite one another, so a file returned earlier holds the
        // newest bytes.
        juce::File crafted (const Bytes& bytes, const char* name = "crafted.wav")
        {
            auto f = dir.getChildFile (name);
            writeBytes (f, bytes);
            return f;
        }

        // Opens bytes as the named file: frames -1 means the file must be refused; otherwise the
        // reader must report and deliver that many frames. The file stays as it was either way.
        void expectOpening (const Bytes& bytes, const char* fileName, juce::int64 frames, const char* what)
        {
            const auto file = crafted (bytes, fileName);
            auto reader = openLoopAudioReader (file);
            // Checked before the result is looked at, so it covers refused files as well as opened
            // ones.
            EXPECT_EQ (readBytes (file), bytes) << what;

            if (frames < 0)
            {
                EXPECT_EQ (reader, nullptr) << what;
                return;
            }

            ASSERT_NE (reader, nullptr) << what;
            EXPECT_EQ (reader->lengthInSamples, frames) << what;
            // The limit is as large as it can be, so only the reader's own length bounds the
            // result. A length taken from an untrue header would show here.
            EXPECT_EQ (readMonoMix (*reader, std::numeric_limits<juce::int64>::max()).size(), (int) frames) << what;
        }

        juce::File dir;
    };

    // The values differ from the defaults, apart from rolloffHzB and lowCutHzA, so a field lost on
    // the way is noticed. The adjust value has one decimal more than the text keeps, which brings
    // rounding into the tests.
    LoopCaptureHeader sampleHeader()
    {
        LoopCaptureHeader h;
        h.valid = true;
        h.multiply = 2; h.ramMode = 0; h.algorithm = 3;
        h.recirculateA = 0.25f; h.recirculateB = 0.125f;
        h.rolloffHzA = 8000.5f; h.rolloffHzB = 15000.0f;
        h.lowCutHzA = 20.0f; h.lowCutHzB = 1999.9f;
        h.lfoDepth = 0.3333f; h.lfoRateHz = 2.5f; h.lfoShape = 3; h.adjust = -12.345f;
        h.lfoSync = true; h.trimStart = 0.25f; h.trimEnd = 0.75f;
        return h;
    }

    // The first argument is the actual header, the second the expected one. Floats are compared to
    // within a few units in the last place because they may have passed through decimal text.
    // EXPECT is used throughout, so one failure reports each differing field.
    void expectSameHeader (const LoopCaptureHeader& a, const LoopCaptureHeader& e, const std::string& where)
    {
        EXPECT_EQ (a.valid, e.valid) << where;
        EXPECT_EQ (a.multiply, e.multiply) << where;
        EXPECT_EQ (a.ramMode, e.ramMode) << where;
        EXPECT_EQ (a.algorithm, e.algorithm) << where;
        EXPECT_FLOAT_EQ (a.recirculateA, e.recirculateA) << where;
        EXPECT_FLOAT_EQ (a.recirculateB, e.recirculateB) << where;
        EXPECT_FLOAT_EQ (a.rolloffHzA, e.rolloffHzA) << where;
        EXPECT_FLOAT_EQ (a.rolloffHzB, e.rolloffHzB) << where;
        EXPECT_FLOAT_EQ (a.lowCutHzA, e.lowCutHzA) << where;
        EXPECT_FLOAT_EQ (a.lowCutHzB, e.lowCutHzB) << where;
        EXPECT_FLOAT_EQ (a.lfoDepth, e.lfoDepth) << where;
        EXPECT_FLOAT_EQ (a.lfoRateHz, e.lfoRateHz) << where;
        EXPECT_EQ (a.lfoShape, e.lfoShape) << where;
        EXPECT_FLOAT_EQ (a.adjust, e.adjust) << where;
        EXPECT_EQ (a.lfoSync, e.lfoSync) << where;
        EXPECT_FLOAT_EQ (a.trimStart, e.trimStart) << where;
        EXPECT_FLOAT_EQ (a.trimEnd, e.trimEnd) << where;
    }

    using testsupport::FileSizeLimit;
}

//==============================================================================
TEST (LoopCaptureHeaderText, FormatsEveryKeyWithItsDecimals)
{
    EXPECT_EQ (formatLoopCaptureHeader ({}),
               "N75SL;v=1;mult=1;ram=1;algo=0;recA=0.0000;recB=0.0000;rolA=15000.0;rolB=15000.0;lcA=20.0;lcB=20.0;"
               "dep=0.0000;rate=1.000;shape=1;adj=0.00;lsync=0;ts=0.000000000;te=1.000000000");

    // Each key has a fixed number of decimals, from one for the Hz values to nine for the trim
    // points. The adjust value of -12.345 is printed as -12.35.
    EXPECT_EQ (formatLoopCaptureHeader (sampleHeader()),
               "N75SL;v=1;mult=2;ram=0;algo=3;recA=0.2500;recB=0.1250;rolA=8000.5;rolB=15000.0;lcA=20.0;lcB=1999.9;"
               "dep=0.3333;rate=2.500;shape=3;adj=-12.35;lsync=1;ts=0.250000000;te=0.750000000");
}

TEST (LoopCaptureHeaderText, ParsesLenientlyAndLimitsEveryValue)
{
    using Edit = std::function<void (LoopCaptureHeader&)>;
    struct Case { const char* text; Edit expected; };
    // Builds the edit for a text that is a header: it sets valid and then applies the given
    // change. The change is captured by copy because the argument is gone when the case runs. A
    // row with plain {} has no edit at all and expects the untouched default, which is no header.
    const auto valid = [] (Edit more) { return [more] (LoopCaptureHeader& h) { h.valid = true; if (more) more (h); }; };

    // Numbers are cut to integers where needed and then limited: 2.9 gives 2, 12 gives 8, and a
    // roll-off of 50 gives 800. The trim end is never before the start, so 0.7 and 0.2 give 0.7
    // twice, and key order does not matter. Text after a number is ignored, so " 4x" is 4. An
    // empty value reads as 0 and is then limited, which makes the rate 0.1. The sync flag needs
    // more than 0.5.
    const Case cases[] = {
        { "N75SL;v=1", valid ({}) },
        { "n75sl;v=1;mult=4", {} },                                       // the tag is case-sensitive
        { "", {} },
        { "X;N75SL;mult=4", {} },
        { "N75SL;mult=12", valid ([] (auto& h) { h.multiply = 8; }) },
        { "N75SL;mult=2.9", valid ([] (auto& h) { h.multiply = 2; }) },
        { "N75SL;mult=-3;ram=0.99;algo=7;shape=-1", valid ([] (auto& h) { h.multiply = 1; h.ramMode = 0; h.algorithm = 5; h.lfoShape = 0; }) },
        { "N75SL;ts=0.7;te=0.2", valid ([] (auto& h) { h.trimStart = 0.7f; h.trimEnd = 0.7f; }) },
        { "N75SL;te=0.4;shape=2;ts=0.1;ram=0", valid ([] (auto& h) { h.trimStart = 0.1f; h.trimEnd = 0.4f; h.lfoShape = 2; h.ramMode = 0; }) },
        { "N75SL;ts=-2;te=9", valid ({}) },
        // Values that are not finite keep their defaults; huge ones are limited, never converted.
        { "N75SL;mult=nan;ram=inf;algo=-inf;recA=nan;rolA=1e400;adj=-1e400;rate=NaN;ts=nan;te=inf;lsync=nan", valid ({}) },
        { "N75SL;mult=1e300;algo=-1e300;shape=99999999999;ts=1e300", valid ([] (auto& h) { h.multiply = 8; h.lfoShape = 3; h.trimStart = 1.0f; }) },
        { "N75SL;recA=2;recB=-1;rolA=50;rolB=1e30;lcA=0;lcB=99999;dep=-1;rate=1000;adj=-70",
          valid ([] (auto& h) { h.recirculateA = 1.0f; h.recirculateB = 0.0f; h.rolloffHzA = 800.0f; h.lowCutHzB = 2000.0f; h.lfoRateHz = 256.0f; h.adjust = -50.0f; }) },
        { "N75SL;mult= 4x;dep=abc;lsync=0.6;rate=", valid ([] (auto& h) { h.multiply = 4; h.lfoSync = true; h.lfoRateHz = 0.1f; }) },
        { "N75SL;lsync=0.5", valid ({}) },
        { "N75SL;mult=2;mult=8", valid ([] (auto& h) { h.multiply = 2; }) },   // the first occurrence counts
        { "N75SL;xmult=8;other=3;te=0.5", valid ([] (auto& h) { h.trimEnd = 0.5f; }) },
    };

    for (const auto& c : cases)
    {
        // Starts from the defaults, so a row lists only the fields its text should change.
        LoopCaptureHeader expected;

        if (c.expected)
            c.expected (expected);

        expectSameHeader (parseLoopCaptureHeader (c.text), expected, c.text);
    }
}

// Both texts start with a valid tag and a multiply of 4, so the default header is expected only
// because the bytes further on are invalid: a sequence cut off at the very end, and an overlong
// form.
TEST (LoopCaptureHeaderText, TextThatIsNotUtf8IsNoHeader)
{
    // JUCE keeps a comment's bytes as the file holds them; its searches step past the end of a
    // sequence cut short.
    for (const std::string& bytes : { std::string ("N75SL;v=1;mult=4;adj=\xe2"), std::string ("N75SL;mult=4;\xc1\x85") })
        expectSameHeader (parseLoopCaptureHeader (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())), {}, bytes.c_str());
}

TEST (LoopCaptureHeaderText, FormattedTextParsesBack)
{
    auto expected = sampleHeader();
    // Only adjust differs from sampleHeader(), since two decimals turn -12.345 into -12.35. The
    // other three assignments repeat its values, which their decimals hold without loss.
    expected.rolloffHzA = 8000.5f; expected.lowCutHzB = 1999.9f; expected.lfoDepth = 0.3333f; expected.adjust = -12.35f;
    expectSameHeader (parseLoopCaptureHeader (formatLoopCaptureHeader (sampleHeader())), expected, "round trip");
}

//==============================================================================
TEST_F (LoopWavTest, LoopFileHasEveryChunkAndReadsBackBitExactly)
{
    const auto audio = testAudio (1000, 0.01f);
    // A different length and seed from the audio, so that swapping the two signals could not go
    // unnoticed.
    const auto exact = testAudio (500, 0.037f);
    const auto header = sampleHeader();
    const auto file = dir.getChildFile ("loop.wav");

    // An empty string means success; otherwise the result is a message for the user.
    ASSERT_EQ (writeLoopWav (file, audio.data(), 1000, header, exact.data(), 500), "");
    // The first count leaves hidden files out and the second includes them, so a hidden temporary
    // would show up in the second.
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);   // no temporary left

    const auto b = readBytes (file);
    const auto riff = parseRiff (b);
    ASSERT_TRUE (riff.ok);

    const auto* fmt = riff.find ("fmt ");
    ASSERT_NE (fmt, nullptr);
    // Only the first 16 bytes are checked; a writer may append extension fields to a format chunk.
    ASSERT_GE (fmt->size, 16u);
    EXPECT_EQ (u16 (b, fmt->data), 3);            // IEEE float
    EXPECT_EQ (u16 (b, fmt->data + 2), 1);        // mono
    EXPECT_EQ (u32 (b, fmt->data + 4), 32000u);
    EXPECT_EQ (u32 (b, fmt->data + 8), 128000u);
    EXPECT_EQ (u16 (b, fmt->data + 12), 4);
    EXPECT_EQ (u16 (b, fmt->data + 14), 32);

    const auto* smpl = riff.find ("smpl");
    ASSERT_NE (smpl, nullptr);
    ASSERT_EQ (smpl->size, 60u);
    // Fifteen 32-bit words make the 60 bytes. 31250 is the sample period in nanoseconds, 10^9 /
    // 32000, followed by the MIDI note 60, and the 1 is the number of loops. The loop points are
    // fractions of the last index, 999, rounded to nearest: 249.75 gives 250 and 749.25 gives 749.
    const uint32_t smplExpected[] = { 0, 0, 31250, 60, 0, 0, 0, 1, 0, 0, 0, 250, 749, 0, 0 };   // 999 x 0.25, 999 x 0.75

    for (size_t i = 0; i < std::size (smplExpected); ++i)
        EXPECT_EQ (u32 (b, smpl->data + 4 * i), smplExpected[i]) << "smpl word " << i;

    const auto* list = riff.find ("LIST");
    ASSERT_NE (list, nullptr);
    auto info = infoEntries (b, *list);
    EXPECT_EQ (info["CMNT"], formatLoopCaptureHeader (header).toStdString());
    EXPECT_EQ (info["ISFT"], "Corvane Tessly N75 Skylane");

    const auto* data = riff.find ("data");
    ASSERT_NE (data, nullptr);
    ASSERT_EQ (data->size, 4000u);

    // Bits are compared because == would take negative zero for zero. ASSERT stops at the first
    // mismatch, so a wrong file does not report a thousand lines.
    for (size_t i = 0; i < audio.size(); ++i)
        ASSERT_TRUE (sameBits (f32 (b, data->data + 4 * i), audio[i])) << "audio sample " << i;

    // The exact copy must be the last chunk and end exactly at the end of the file. Its size is
    // 500 x 4 bytes of samples plus 8 for the version and the count.
    const auto& last = riff.chunks.back();
    ASSERT_EQ (last.id, "N75w");
    EXPECT_EQ (last.size, 500u * 4 + 8);
    EXPECT_EQ (last.data + last.size, b.size());
    EXPECT_EQ (u32 (b, last.data), 1u);
    EXPECT_EQ (u32 (b, last.data + 4), 500u);

    const auto read = readExactCopyChunk (file);
    ASSERT_EQ (read.size(), 500);

    for (int i = 0; i < 500; ++i)
        ASSERT_TRUE (sameBits (read[i], exact[(size_t) i])) << "exact sample " << i;
}

TEST_F (LoopWavTest, JuceReadsTheLoopFileAndItsMetadata)
{
    const auto audio = testAudio (777, 0.02f);
    const auto exact = testAudio (64, 0.5f);
    const auto file = dir.getChildFile ("loop.wav");
    ASSERT_EQ (writeLoopWav (file, audio.data(), 777, sampleHeader(), exact.data(), 64), "");

    // The same checks run on JUCE's plain reader and on the one from openLoopAudioReader(), so the
    // added checks must not change what a good file delivers.
    for (bool checked : { false, true })
    {
        std::unique_ptr<juce::AudioFormatReader> reader;

        if (checked)
            reader = openLoopAudioReader (file);
        else
            reader.reset (juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true));

        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 32000.0);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_TRUE (reader->usesFloatingPointData);
        ASSERT_EQ (reader->lengthInSamples, 777);

        juce::AudioBuffer<float> buffer (1, 777);
        ASSERT_TRUE (reader->read (buffer.getArrayOfWritePointers(), 1, 0, 777));

        for (int i = 0; i < 777; ++i)
            ASSERT_TRUE (sameBits (buffer.getSample (0, i), audio[(size_t) i])) << i;

        const auto& m = reader->metadataValues;
        EXPECT_EQ (m.getValue ("MidiUnityNote", ""), "60");
        EXPECT_EQ (m.getValue ("MIDIUnityNote", ""), "60");   // the keys compare without case
        EXPECT_EQ (m.getValue ("NumSampleLoops", ""), "1");
        EXPECT_EQ (m.getValue ("Loop0Type", ""), "0");
        EXPECT_EQ (m.getValue ("Loop0Start", ""), "194");    // 776 x 0.25
        EXPECT_EQ (m.getValue ("Loop0End", ""), "582");      // 776 x 0.75
        EXPECT_EQ (m.getValue ("SamplePeriod", ""), "31250");
        EXPECT_EQ (m.getValue ("ISFT", ""), "Corvane Tessly N75 Skylane");
        EXPECT_EQ (m.getValue ("CMNT", ""), formatLoopCaptureHeader (sampleHeader()));
        // Closes the circle: the comment written from the header is still recognised as one after
        // passing through JUCE's metadata.
        EXPECT_TRUE (parseLoopCaptureHeader (m.getValue ("CMNT", "")).valid);
    }
}

TEST_F (LoopWavTest, PlainExportCarriesOnlyTheSoftwareName)
{
    const auto audio = testAudio (301, 0.03f);
    // The Loops folder does not exist yet, so writePlainWav() has to create it. writeLoopWav()
    // behaves differently and reports a missing folder as an error.
    const auto file = dir.getChildFile ("Loops").getChildFile ("export.wav");
    ASSERT_EQ (writePlainWav (file, audio.data(), 301), "");

    const auto b = readBytes (file);
    const auto riff = parseRiff (b);
    ASSERT_TRUE (riff.ok);
    EXPECT_EQ (riff.find ("smpl"), nullptr);
    EXPECT_EQ (riff.find ("N75w"), nullptr);
    ASSERT_NE (riff.find ("LIST"), nullptr);

    const auto info = infoEntries (b, *riff.find ("LIST"));
    // The software name is the only entry, so an exported file has no settings comment that a
    // later import could pick up.
    ASSERT_EQ (info.size(), 1u);
    EXPECT_EQ (info.at ("ISFT"), "Corvane Tessly N75 Skylane");
    EXPECT_EQ (u16 (b, riff.find ("fmt ")->data), 3);
    EXPECT_EQ (riff.find ("data")->size, 301u * 4);
    EXPECT_TRUE (readExactCopyChunk (file).isEmpty());

    auto reader = openLoopAudioReader (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->metadataValues.getValue ("ISFT", ""), "Corvane Tessly N75 Skylane");
    EXPECT_EQ (reader->metadataValues.getValue ("NumSampleLoops", "none"), "none");
    // The second argument is an upper limit, not a request: a file of 301 frames gives 301
    // samples.
    const auto mono = readMonoMix (*reader, 1 << 30);
    ASSERT_EQ (mono.size(), 301);

    // With a single channel the average must leave the samples bit for bit as they were, including
    // the negative zero at the start.
    for (int i = 0; i < 301; ++i)
        ASSERT_TRUE (sameBits (mono[i], audio[(size_t) i])) << i;
}

//==============================================================================
TEST_F (LoopWavTest, ExactCopyReaderRefusesMalformedChunks)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Appends the pieces to a complete valid WAV, so a rejected case fails because of its extra
    // chunks and not because of the audio.
    auto with = [] (std::vector<Piece> extra)
    {
        auto pieces = basicWav();
        pieces.insert (pieces.end(), extra.begin(), extra.end());
        return makeRiff (pieces);
    };

    struct Case { const char* name; Bytes bytes; std::vector<float> expected; };
    // An empty list means nothing may be read. Three samples need 3 x 4 + 8 = 20 bytes, so a
    // declared size of 12 contradicts the count, and a declared 20 with one sample present runs
    // past the end of the file. A chunk of 4 bytes cannot hold version and count and is passed
    // over, so the next one with the same id is used. A false size in an earlier chunk ends the
    // search.
    const Case cases[] = {
        { "valid", with ({ { "N75w", exactData (1, 3, { 0.5f, -0.5f, 0.25f }) } }), { 0.5f, -0.5f, 0.25f } },
        { "non-finite samples read 0", with ({ { "N75w", exactData (1, 3, { nan, inf, -inf }) } }), { 0.0f, 0.0f, 0.0f } },
        { "count 0", with ({ { "N75w", exactData (1, 0, {}) } }), {} },
        { "count 70000", with ({ { "N75w", exactData (1, 70000, { 1.0f }), 70000 * 4 + 8 } }), {} },
        { "version 2", with ({ { "N75w", exactData (2, 1, { 1.0f }) } }), {} },
        { "size below the count", with ({ { "N75w", exactData (1, 3, { 1.0f, 2.0f, 3.0f }), 12 } }), {} },
        { "samples cut off", with ({ { "N75w", exactData (1, 3, { 1.0f }), 20 } }), {} },
        { "odd chunk with pad before", with ({ { "odd ", { 1, 2, 3 } }, { "N75w", exactData (1, 1, { 2.0f }) } }), { 2.0f } },
        { "size 4 is skipped", with ({ { "N75w", { 9, 9, 9, 9 } }, { "N75w", exactData (1, 1, { 3.0f }) } }), { 3.0f } },
        { "huge size before", with ({ { "big ", { 0, 0, 0, 0 }, 0xfffffff0 }, { "N75w", exactData (1, 1, { 1.0f }) } }), {} },
        { "size past the end before", with ({ { "past", { 0, 0 }, 1000 }, { "N75w", exactData (1, 1, { 1.0f }) } }), {} },
        { "not RIFF", makeRiff ({ { "N75w", exactData (1, 1, { 1.0f }) } }, "RIFX"), {} },
        { "shorter than 12 bytes", Bytes { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V' }, {} },
        { "empty", Bytes {}, {} },
    };

    for (const auto& c : cases)
    {
        const auto read = readExactCopyChunk (crafted (c.bytes));
        // ASSERT keeps the loop below from reading past the end of a result that is too short.
        ASSERT_EQ (read.size(), (int) c.expected.size()) << c.name;

        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (read[(int) i], c.expected[i]) << c.name;
    }

    EXPECT_TRUE (readExactCopyChunk (dir.getChildFile ("missing.wav")).isEmpty());
}

TEST_F (LoopWavTest, AppendingExtendsTheRiffAndRefusesWhatNoReaderAccepts)
{
    const auto file = crafted (makeRiff (basicWav()));
    const auto before = readBytes (file);
    // One sample more than the limit, so the same buffer serves for the refused length and,
    // further down, for the largest accepted one.
    const std::vector<float> big ((size_t) maxExactCopySamples + 1, 0.5f);

    EXPECT_FALSE (appendExactCopyChunk (file, big.data(), 0));
    EXPECT_FALSE (appendExactCopyChunk (file, big.data(), -1));
    EXPECT_FALSE (appendExactCopyChunk (file, nullptr, 4));
    EXPECT_FALSE (appendExactCopyChunk (file, big.data(), maxExactCopySamples + 1));
    // A missing file is refused and must not be created by the attempt, which the next line
    // checks.
    EXPECT_FALSE (appendExactCopyChunk (dir.getChildFile ("missing.wav"), big.data(), 4));
    EXPECT_FALSE (dir.getChildFile ("missing.wav").exists());
    // One comparison covers the four refusals on this file above: none of them may have written
    // anything.
    EXPECT_EQ (readBytes (file), before);

    // Twelve bytes, as long as a RIFF header, so the refusal must come from the content and not
    // from the length.
    const auto text = crafted (Bytes { 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!' }, "text.wav");
    EXPECT_FALSE (appendExactCopyChunk (text, big.data(), 4));
    EXPECT_EQ (text.getSize(), 12);

    ASSERT_TRUE (appendExactCopyChunk (file, big.data(), maxExactCopySamples));
    const auto after = readBytes (file);
    const auto riff = parseRiff (after);
    // The enclosing size has to grow with the appended chunk, otherwise the strict parse would
    // fail.
    ASSERT_TRUE (riff.ok);
    EXPECT_EQ (riff.chunks.back().id, "N75w");
    EXPECT_EQ (readExactCopyChunk (file).size(), maxExactCopySamples);
}

//==============================================================================
TEST_F (LoopWavTest, FailedWritesKeepTheEarlierFile)
{
    const auto file = dir.getChildFile ("loop.wav");
    const auto small = testAudio (100, 0.1f);
    ASSERT_EQ (writeLoopWav (file, small.data(), 100, sampleHeader(), small.data(), 100), "");
    const auto earlier = readBytes (file);

    // 20000 float samples take 80000 bytes, far above the limit of 16384, so both writers run out
    // of room while writing the audio.
    const auto large = testAudio (20000, 0.2f);
    {
        FileSizeLimit limit (16384);
        EXPECT_EQ (writeLoopWav (file, large.data(), 20000, sampleHeader(), large.data(), 20000), "WAV write failed.");
        EXPECT_EQ (writePlainWav (file, large.data(), 20000), "WAV write failed.");
    }

    // The earlier loop must be unchanged byte for byte, with no temporary left next to it.
    EXPECT_EQ (readBytes (file), earlier);
    EXPECT_EQ (dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // writeLoopWav() does not create the folder. The message differs from that of a write that
    // breaks off, and it names the path.
    const auto missingFolder = dir.getChildFile ("no such folder").getChildFile ("loop.wav");
    EXPECT_EQ (writeLoopWav (missingFolder, small.data(), 100, sampleHeader(), small.data(), 100),
               "Could not write " + missingFolder.getFullPathName());
}

TEST_F (LoopWavTest, FailedExactCopyStillSavesAPlayableLoop)
{
    const auto audio = testAudio (2000, 0.05f);
    const auto probe = dir.getChildFile ("probe.wav");
    const auto file = dir.getChildFile ("loop.wav");
    const auto message = juce::String ("Loop saved, but its exact copy could not be written.");

    // Without exact samples there is nothing to append: the size of the audio-only file.
    ASSERT_EQ (writeLoopWav (probe, audio.data(), 2000, sampleHeader(), nullptr, 0), message);
    const auto audioOnly = probe.getSize();

    {
        // Leaves 100 bytes beyond the audio-only file. The exact copy needs 2000 x 4 + 8 bytes
        // plus its chunk header, so the audio fits and the appended chunk does not.
        FileSizeLimit limit ((rlim_t) audioOnly + 100);
        EXPECT_EQ (writeLoopWav (file, audio.data(), 2000, sampleHeader(), audio.data(), 2000), message);
    }

    const auto b = readBytes (file);
    ASSERT_TRUE (parseRiff (b).ok);
    // The size equals that of the audio-only file, so a partly appended chunk has been taken off
    // again and the enclosing size still matches.
    EXPECT_EQ ((juce::int64) b.size(), audioOnly);
    EXPECT_EQ (parseRiff (b).find ("N75w"), nullptr);
    EXPECT_TRUE (readExactCopyChunk (file).isEmpty());
    EXPECT_NE (openLoopAudioReader (file), nullptr);
}

//==============================================================================
TEST_F (LoopWavTest, CraftedWavFactsAreBoundedBeforeReading)
{
    const auto fourFrames = floatData ({ 0.5f, -0.25f, 0.125f, 1.0f });
    Bytes adtl { 'a', 'd', 't', 'l' };
    // Seven 32-bit words, 28 bytes. The 64-bit sizes are stored low word first, so 0 followed by
    // 0x100 means 256 x 2^32 = 2^40.
    Bytes rf64Size;
    put32 (rf64Size, 0xffffffff); put32 (rf64Size, 0);           // RIFF size
    put32 (rf64Size, 0); put32 (rf64Size, 0x100);                 // data size 2^40 bytes
    put32 (rf64Size, 0); put32 (rf64Size, 0); put32 (rf64Size, 0);

    struct Case { const char* name; Bytes bytes; juce::int64 frames; };   // frames -1: refused
    // The 16 data bytes make four frames, as mono floats of 4 bytes or as stereo 16-bit frames of
    // 4 bytes. A data size beyond the end is tolerated and limited to the bytes present, also when
    // an RF64 header claims 2^40. A metadata chunk with such a size makes the whole file refused,
    // as do rates, channel counts and sample widths outside the accepted range.
    const Case cases[] = {
        { "valid", makeRiff (basicWav()), 4 },
        { "rate 2^31 - 1", makeRiff ({ { "fmt ", fmtData (3, 1, 0x7fffffff, 32) }, { "data", fourFrames } }), -1 },
        { "rate 500", makeRiff ({ { "fmt ", fmtData (3, 1, 500, 32) }, { "data", fourFrames } }), -1 },
        { "no channels", makeRiff ({ { "fmt ", fmtData (1, 0, 32000, 16) }, { "data", fourFrames } }), -1 },
        { "65535 channels", makeRiff ({ { "fmt ", fmtData (1, 65535, 32000, 16) }, { "data", fourFrames } }), -1 },
        { "12 bits", makeRiff ({ { "fmt ", fmtData (1, 1, 32000, 12) }, { "data", fourFrames } }), -1 },
        { "no format", makeRiff ({ { "data", fourFrames } }), -1 },
        { "smpl of 4 GB", makeRiff ({ basicWav()[0], { "smpl", Bytes (60, 0), 0xfffffff0 }, basicWav()[1] }), -1 },
        { "LIST past the end", makeRiff ({ basicWav()[0], basicWav()[1], { "LIST", adtl, 100000 } }), -1 },
        { "data size past the end", makeRiff ({ basicWav()[0], { "data", fourFrames, 0xffffffff } }), 4 },
        { "odd chunk with pad", makeRiff ({ { "odd ", { 7 } }, basicWav()[0], basicWav()[1] }), 4 },
        { "stereo 16 bit", makeRiff ({ { "fmt ", fmtData (1, 2, 44100, 16) }, { "data", fourFrames } }), 4 },
        { "RF64 claiming 2^40 bytes", makeRiff ({ { "ds64", rf64Size }, basicWav()[0], { "data", fourFrames, 0xffffffff } }, "RF64"), 4 },
        { "truncated header", Bytes { 'R', 'I', 'F', 'F', 0, 0, 0, 0 }, -1 },
        { "empty", Bytes {}, -1 },
        { "text", Bytes { 'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', ' ', 'a', 't', ' ', 'a', 'l', 'l' }, -1 },
    };

    for (const auto& c : cases)
        expectOpening (c.bytes, "crafted.wav", c.frames, c.name);
}

TEST_F (LoopWavTest, CraftedAiffIsRefusedBeforeJuceReadsIt)
{
    const Piece comm { "COMM", commData (1, 4, 16, 44100) };
    const Piece ssnd { "SSND", ssndData (fourAiffFrames) };
    Bytes oneMarker;
    // One marker: a count of 1, id 1 and position 2, then a length byte and the name, 2 + 2 + 4 +
    // 1 + 5 = 14 bytes. Declaring only 10 of them, as a case below does, leaves room for one
    // letter of the five.
    putBE16 (oneMarker, 1); putBE16 (oneMarker, 1); putBE32 (oneMarker, 2);
    oneMarker.insert (oneMarker.end(), { 5, 'S', 't', 'a', 'r', 't' });
    // Four frames of two channels with 4 bytes each.
    Bytes fourStereoFloatFrames (32, 0);

    // Four skipped bytes and one 50-byte tag field, plus the start of a second tag when cut.
    const auto categoryTags = [] (bool cut)
    {
        Bytes d (4, 0);
        d.insert (d.end(), { 'A', 'b', 'c' });
        // The resize fills the rest of the 50-byte field with zeros. The whole chunk has 54 bytes;
        // the cut one has 56, which is too few for a second field.
        d.resize (54, 0);
        if (cut)
            d.insert (d.end(), { 'A', 'b' });
        return d;
    };

    struct Case { const char* name; Bytes bytes; juce::int64 frames; };   // frames -1: refused
    // Frame counts and sound sizes that exceed the file are limited to the four frames present,
    // and the sound may come before the format. Refused are fields that cannot hold together: an
    // fl32 type with 16 bits, an offset of 9 into 8 sample bytes, or a format of 16 bytes where 18
    // are needed. A frame count of 0x80000000 is negative as a signed 32-bit number.
    const Case cases[] = {
        { "valid", makeAiff ({ comm, ssnd }), 4 },
        { "valid with a marker and an instrument", makeAiff ({ comm, { "MARK", oneMarker }, { "INST", Bytes (20, 0) }, ssnd }), 4 },
        { "sound before the format", makeAiff ({ ssnd, comm }), 4 },
        { "valid with a category", makeAiff ({ comm, { "cate", categoryTags (false) }, ssnd }), 4 },
        { "AIFC little-endian", makeAiff ({ { "COMM", commData (1, 4, 16, 44100, "sowt") }, ssnd }, "AIFC"), 4 },
        { "AIFC float", makeAiff ({ { "COMM", commData (2, 4, 32, 48000, "fl32") }, { "SSND", ssndData (fourStereoFloatFrames) } }, "AIFC"), 4 },
        { "frames claimed beyond the file", makeAiff ({ { "COMM", commData (1, 0x7fffffff, 16, 44100) }, ssnd }), 4 },
        { "sound size beyond the file", makeAiff ({ comm, { "SSND", ssndData (fourAiffFrames), 0x7ffffff0 } }), 4 },
        // JUCE divides by the frame size (crash), allocates the INST size (4 GB) or walks 65535
        // entries whatever the chunk holds (seconds, twice per import) on these.
        { "0 bits", makeAiff ({ { "COMM", commData (1, 4, 0, 44100) }, ssnd }), -1 },
        { "INST of 4 GB", makeAiff ({ comm, { "INST", Bytes (20, 0), 0xfffffff0 }, ssnd }), -1 },
        { "MARK claiming 65535 markers", makeAiff ({ comm, { "MARK", countOnly (65535) }, ssnd }), -1 },
        { "COMT claiming 65535 comments", makeAiff ({ comm, { "COMT", countOnly (65535) }, ssnd }), -1 },
        { "marker text past its chunk", makeAiff ({ comm, { "MARK", oneMarker, 10 }, ssnd }), -1 },
        { "INST shorter than its fields", makeAiff ({ comm, { "INST", Bytes (8, 0) }, ssnd }), -1 },
        { "category tags read past its end", makeAiff ({ comm, { "cate", categoryTags (true) }, ssnd }), -1 },
        { "category shorter than its skip", makeAiff ({ comm, { "cate", Bytes (2, 0) }, ssnd }), -1 },
        { "12 bits", makeAiff ({ { "COMM", commData (1, 4, 12, 44100) }, ssnd }), -1 },
        { "16-bit float", makeAiff ({ { "COMM", commData (1, 4, 16, 44100, "fl32") }, ssnd }, "AIFC"), -1 },
        { "no channels", makeAiff ({ { "COMM", commData (0, 4, 16, 44100) }, ssnd }), -1 },
        { "65535 channels", makeAiff ({ { "COMM", commData (65535, 4, 16, 44100) }, ssnd }), -1 },
        { "65 channels", makeAiff ({ { "COMM", commData (65, 4, 16, 44100) }, ssnd }), -1 },
        { "negative frames", makeAiff ({ { "COMM", commData (1, 0x80000000u, 16, 44100) }, ssnd }), -1 },
        { "rate 500", makeAiff ({ { "COMM", commData (1, 4, 16, 500) }, ssnd }), -1 },
        { "rate 2^29", makeAiff ({ { "COMM", commData (1, 4, 16, 1u << 29) }, ssnd }), -1 },
        { "compressed", makeAiff ({ { "COMM", commData (1, 4, 16, 44100, "ima4") }, ssnd }, "AIFC"), -1 },
        { "format cut short", makeAiff ({ { "COMM", Bytes (comm.data.begin(), comm.data.begin() + 16) }, ssnd }), -1 },
        { "sound offset past its chunk", makeAiff ({ comm, { "SSND", ssndData (fourAiffFrames, 9) } }), -1 },
        { "no sound", makeAiff ({ comm }), -1 },
        { "no format", makeAiff ({ ssnd }), -1 },
    };

    for (const auto& c : cases)
        expectOpening (c.bytes, "crafted.aif", c.frames, c.name);

    // The same refusal whatever the file is called.
    EXPECT_EQ (openLoopAudioReader (crafted (makeAiff ({ { "COMM", commData (1, 4, 0, 44100) }, ssnd }), "crafted.wav")), nullptr);

    // An AIFF as JUCE writes it, with markers, comments and an instrument, still opens.
    juce::StringPairArray metadata;
    // JUCE turns these keys into marker, comment and instrument chunks, so the checks meet real
    // ones that they must let through.
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>> {
             { "MetaDataSource", "AIFF" }, { "MidiUnityNote", "60" }, { "NumCuePoints", "1" }, { "Cue0Identifier", "1" },
             { "Cue0Offset", "2" }, { "NumCueLabels", "1" }, { "CueLabel0Identifier", "1" }, { "CueLabel0Text", "Start" },
             { "NumCueNotes", "1" }, { "CueNote0Identifier", "1" }, { "CueNote0Text", "A note" } })
        metadata.set (key, value);

    const auto written = dir.getChildFile ("written.aif");
    {
        // The writer takes over the stream that is released to it. The braces destroy the writer
        // before the file is opened again, so its header is complete by then.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::AiffAudioFormat().createWriterFor (
            written.createOutputStream().release(), 48000.0, 2, 24, metadata, 0));
        ASSERT_NE (writer, nullptr);
        const auto audio = testAudio (100, 0.1f);
        const float* channels[] = { audio.data(), audio.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 2, 100));
    }

    auto reader = openLoopAudioReader (written);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 100);
    // The marker text also has to survive, so the metadata chunks are really read and not just
    // skipped.
    EXPECT_EQ (reader->metadataValues["CueLabel0Text"], "Start");
}

TEST_F (LoopWavTest, ChainedOggStreamsMustKeepTheirChannelCount)
{
    // Encodes 2000 samples into an Ogg stream in memory, with the same signal in each channel.
    const auto ogg = [] (int channels)
    {
        juce::MemoryBlock block;
        // Allocated with new because the writer owns the stream and deletes it.
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::OggVorbisAudioFormat().createWriterFor (stream, 44100.0,
                                                                                                     (unsigned int) channels, 16, {}, 0));
        const auto audio = testAudio (2000, 0.05f);
        const std::vector<const float*> data ((size_t) channels, audio.data());
        writer->writeFromFloatArrays (data.data(), channels, (int) audio.size());
        // Destroying the writer finishes the Ogg stream and releases the memory stream, which
        // brings the block to its final size. Reading the block earlier would miss the end.
        writer.reset();
        const auto* bytes = static_cast<const uint8_t*> (block.getData());
        return Bytes (bytes, bytes + block.getSize());
    };

    // The first argument is taken by value, so the original streams stay intact for the other
    // cases.
    const auto joined = [] (Bytes a, const Bytes& b) { a.insert (a.end(), b.begin(), b.end()); return a; };
    const auto mono = ogg (1), stereo = ogg (2);

    // JUCE's reader sizes its buffers by the first stream and copies a later one's channels into
    // them as if it had as many: stereo then mono reads past the end of the decoder's list.
    struct Case { const char* name; Bytes bytes; bool opens; };
    // A second stream is accepted when it has the same channel count. The last case puts 100 bytes
    // that are not Ogg between the two, so the search for later streams must go on past them.
    const Case cases[] = {
        { "mono", mono, true },
        { "stereo", stereo, true },
        { "mono then mono", joined (mono, mono), true },
        { "stereo then mono", joined (stereo, mono), false },
        { "mono then stereo", joined (mono, stereo), false },
        { "stereo then mono behind junk", joined (joined (stereo, Bytes (100, 'x')), mono), false },
    };

    for (const auto& c : cases)
    {
        const auto file = crafted (c.bytes, "crafted.ogg");
        auto reader = openLoopAudioReader (file);
        EXPECT_EQ (reader != nullptr, c.opens) << c.name;
        EXPECT_EQ (readBytes (file), c.bytes) << c.name;

        if (reader != nullptr)
        {
            // A lower bound and not an exact count, so one check serves the single streams and the
            // joined one.
            EXPECT_GT (readMonoMix (*reader, std::numeric_limits<juce::int64>::max()).size(), 1900) << c.name;
        }
    }
}

TEST_F (LoopWavTest, MonoMixAveragesTheChannels)
{
    // Stereo float frames (0.5, 0.25) and (-1, 1): averages 0.375 and 0.
    const auto file = crafted (makeRiff ({ { "fmt ", fmtData (3, 2, 48000, 32) }, { "data", floatData ({ 0.5f, 0.25f, -1.0f, 1.0f }) } }));
    auto reader = openLoopAudioReader (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 48000.0);

    // These values and their averages are exact in binary, so the results can be compared with
    // plain equality.
    const auto mono = readMonoMix (*reader, 2);
    ASSERT_EQ (mono.size(), 2);
    EXPECT_EQ (mono[0], 0.375f);
    EXPECT_EQ (mono[1], 0.0f);
    // The limit also cuts a longer file short, and a negative one gives an empty result.
    EXPECT_EQ (readMonoMix (*reader, 1).size(), 1);
    EXPECT_TRUE (readMonoMix (*reader, -5).isEmpty());
}
