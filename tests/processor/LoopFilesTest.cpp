/*
 * Checks how loops are written to WAV files, read back into the delay engine, exported for
 * dragging and listed as recent, using real files in a scratch folder. The helpers build WAV bytes
 * by hand, where a test needs damaged or odd fields, or through JUCE's writer, where it needs
 * ordinary audio. The fixture joins a parameter-holding processor to a driven engine, and both the
 * save and import calls get at them through one context. A loaded loop is only handed over at
 * first: a block has to run before the engine's memory shows it, so tests call runBlock between
 * loading and reading. Many tests also compare the file, the parameters and the recent list before
 * and after a refusal.
 */
#include "processor/LoopFiles.h"

#include "engine/DelayEngine.h"
#include "processor/ParameterLayout.h"
#include "processor/HostedParameters.h"
#include "support/LayoutProcessor.h"
#include "support/EngineDriver.h"
#include "support/FileLimits.h"
#include "support/RiffReader.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace
{
    using namespace testsupport;

    // Mono 32-bit float at 32 kHz.
    void expectLoopFormat (const Bytes& b, const Chunk* fmt)
    {
        // An ASSERT in a helper returns from the helper alone, so the calling test carries on
        // after a failure here. The null and size checks come first because the last field read,
        // at offset 14, ends at byte 16.
        ASSERT_NE (fmt, nullptr);
        ASSERT_GE (fmt->size, 16u);
        EXPECT_EQ (u16 (b, fmt->data), 3);
        EXPECT_EQ (u16 (b, fmt->data + 2), 1);
        EXPECT_EQ (u32 (b, fmt->data + 4), 32000u);
        EXPECT_EQ (u16 (b, fmt->data + 14), 32);
    }

    //==============================================================================
    // Crafted files.
    void put32 (Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back ((uint8_t) (v >> (8 * i))); }
    // Both put helpers write the low byte first, as RIFF wants, whatever the byte order of the
    // machine: 0x1234 becomes 0x34, 0x12.
    void put16 (Bytes& b, uint16_t v) { b.push_back ((uint8_t) v); b.push_back ((uint8_t) (v >> 8)); }

    // The arguments go in unchecked, so a test can ask for rate 0, no channels or a compressed
    // format. The derived fields follow from them: 32000 Hz, one channel and 32 bits give 128000
    // bytes per second and a 4-byte frame. With extreme values both fields wrap to their width;
    // 65535 channels of 32 bits make 262140 bytes, stored as 65532.
    Bytes fmtChunk (uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        Bytes d { 'f', 'm', 't', ' ' };
        put32 (d, 16);
        put16 (d, format); put16 (d, channels); put32 (d, rate);
        put32 (d, rate * channels * (bits / 8u)); put16 (d, (uint16_t) (channels * bits / 8)); put16 (d, bits);
        return d;
    }

    // RIFF/WAVE around the given chunk bytes; a data chunk with declaredSize and the samples.
    Bytes craftedWav (const Bytes& fmt, uint32_t declaredSize, const std::vector<float>& samples, const Bytes& extra = {})
    {
        // The four zero bytes hold the place of the RIFF size, which is known only once everything
        // has been appended.
        Bytes b { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };
        b.insert (b.end(), fmt.begin(), fmt.end());
        b.insert (b.end(), extra.begin(), extra.end());
        b.insert (b.end(), { 'd', 'a', 't', 'a' });
        // The size is written as given and never compared with the samples, which lets a test
        // claim more data than the file has. The RIFF size below is still the true one.
        put32 (b, declaredSize);

        // The samples are copied as bit patterns, so infinities and NaNs reach the file unchanged.
        for (auto s : samples)
        {
            uint32_t bits;
            std::memcpy (&bits, &s, 4);
            put32 (b, bits);
        }

        // The RIFF size leaves out the id and the size field itself. Four samples with no extra
        // chunk make 12 + 24 + 8 + 16 = 60 bytes, so 52 is stored.
        const auto riffSize = (uint32_t) (b.size() - 8);
        std::memcpy (b.data() + 4, &riffSize, 4);
        return b;
    }

    // A chunk: id, size field, payload (padded when odd, unless the file ends there).
    Bytes chunk (const char* id, uint32_t size, const std::string& payload, bool pad = true)
    {
        // The id must have at least four characters. The size is independent of the payload's
        // length, which is how tests make chunks that stop short of their end or reach past it.
        Bytes b (id, id + 4);
        put32 (b, size);
        b.insert (b.end(), payload.begin(), payload.end());

        if (pad && (payload.size() & 1) != 0)
            b.push_back (0);

        return b;
    }

    // wav with more chunks after its data, the RIFF size fixed up.
    Bytes withTrailingChunk (Bytes wav, const Bytes& more)
    {
        // The argument is a copy, so the caller's bytes stay as they were. The old RIFF size would
        // end the form before the new chunk, which is why it is written again.
        wav.insert (wav.end(), more.begin(), more.end());
        const auto riffSize = (uint32_t) (wav.size() - 8);
        std::memcpy (wav.data() + 4, &riffSize, 4);
        return wav;
    }

    // An RF64 file: ds64 (data length 8), fmt, then a data chunk whose size field says 16. JUCE
    // moves on by the ds64 length, into the samples, which hold a LIST header for it to find.
    Bytes rf64WithDataLengthApart()
    {
        // The size of all ones is RF64's mark that the real length is in the ds64 chunk. That
        // chunk's 28 bytes are three 64-bit values, written low half first, and a 32-bit table
        // length.
        Bytes b { 'R', 'F', '6', '4', 0xff, 0xff, 0xff, 0xff, 'W', 'A', 'V', 'E', 'd', 's', '6', '4' };
        put32 (b, 28);
        put32 (b, 200); put32 (b, 0);    // RIFF size
        put32 (b, 8); put32 (b, 0);      // data length
        put32 (b, 2); put32 (b, 0);      // sample count
        put32 (b, 0);                    // table length
        const auto fmt = fmtChunk (3, 1, 32000, 32);
        b.insert (b.end(), fmt.begin(), fmt.end());
        b.insert (b.end(), { 'd', 'a', 't', 'a' });
        // The 16 bytes counted here are two zero samples, the LIST id and its size. A reader that
        // goes by the ds64 length of 8 lands exactly on LIST, while one that goes by this field
        // lands on the adtl chunk after it.
        put32 (b, 16);
        put32 (b, 0); put32 (b, 0);
        b.insert (b.end(), { 'L', 'I', 'S', 'T' });
        put32 (b, 0xfffffff0u);
        // What this check walks next and JUCE reads as the list's form and first entries.
        const auto tail = chunk ("adtl", 8, std::string (8, '\0'));
        b.insert (b.end(), tail.begin(), tail.end());
        return b;
    }

    // The file is created before any data goes in, so that an empty b still leaves a file of zero
    // length for the test to open.
    juce::File writeBytes (const juce::File& f, const Bytes& b)
    {
        f.deleteFile();
        f.create();

        // JUCE's replaceWithData deletes the file when it is given no bytes, which would turn the
        // zero-length case into a missing file.
        if (! b.empty())
            f.replaceWithData (b.data(), b.size());

        return f;
    }


    //==============================================================================
    // Fixtures made with JUCE's own WAV writer.
    std::vector<float> sine (double seconds, double rate, double hz, float amplitude)
    {
        // The length is rounded, not cut, so a product that falls just below a whole number does
        // not lose a sample. 3.0 s at 44100 Hz gives 132300 samples.
        std::vector<float> v ((size_t) std::llround (seconds * rate));

        for (size_t i = 0; i < v.size(); ++i)
            v[i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / rate);

        return v;
    }

    // Needs at least one channel, and all channels as long as the first, since only the first
    // one's length is passed on. The writer completes the WAV header when it is destroyed, which
    // happens before the caller gets to use the file.
    juce::File writeWav (const juce::File& file, double rate, int bits, const std::vector<std::vector<float>>& channels)
    {
        // A FileOutputStream starts at the end of a file that exists, so an earlier fixture of the
        // same name would otherwise stay in front of the new one.
        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) channels.size(),
                                                                              bits, {}, 0));
        EXPECT_NE (writer, nullptr);

        if (writer == nullptr)
            return file;

        // A writer that was created owns the stream from then on and deletes it. When creation
        // fails the stream is still ours, so it is let go only after the null check.
        stream.release();
        std::vector<const float*> pointers;

        for (auto& c : channels)
            pointers.push_back (c.data());

        EXPECT_TRUE (writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size()));
        return file;
    }

    // Memory samples with the values a copy most easily gets wrong.
    std::vector<float> loopPattern (int n, float step)
    {
        // Needs n of at least 4, because the first four samples are overwritten below. Different
        // steps give different loops, which lets a test tell a new loop from the one before.
        std::vector<float> v ((size_t) n);

        for (int i = 0; i < n; ++i)
            v[(size_t) i] = 0.9f * std::sin ((float) i * step);

        // Negative zero equals zero under ==, so only a comparison of the bits notices a lost
        // sign. The next value is the smallest normal float, and the two after it sit exactly at
        // full scale.
        v[0] = -0.0f;
        v[1] = std::numeric_limits<float>::min();
        v[2] = 1.0f;
        v[3] = -1.0f;
        return v;
    }

    //==============================================================================
    const juce::String nothingCaptured ("Nothing captured yet - engage REPEAT HOLD first.");
    // The first message is for a file that carries a capture header, the second for audio without
    // one. An import's exact message is therefore also how the tests tell which way it went.
    const juce::String loopRestored ("Loaded loop - capture settings restored. Trigger ready.");
    const juce::String audioLoaded ("Loaded audio file - current settings preserved.");

    // The capture settings a test sets before it saves, and the header text they make.
    struct Setting { const char* id; float value; };

    // These are plain values in the parameters' own units, not normalised ones. MULTIPLY and RAM
    // are missing because a save takes them from the captured loop.
    const std::vector<Setting> captureSettings {
        { ParamIds::algo, 3 },          { ParamIds::recircA, 0.25f },   { ParamIds::recircB, 0.125f },
        { ParamIds::rolloffA, 8000 },   { ParamIds::rolloffB, 15000 },  { ParamIds::lowCutA, 20 },
        { ParamIds::lowCutB, 1000 },    { ParamIds::lfoDepth, 0.25f },  { ParamIds::lfoRate, 2.5f },
        { ParamIds::lfoShape, 3 },      { ParamIds::adjust, -12.3f },   { ParamIds::lfoSync, 1 },
        { ParamIds::trimStart, 0.25f }, { ParamIds::trimEnd, 0.75f },
    };

    // mult holds the factor itself, 2 for 2X, while the parameter holds a choice index, 1 for 2X.
    // The number of decimals is part of the expected text: recirculation has four, the trims nine.
    const char* const captureHeaderText =
        "N75SL;v=1;mult=2;ram=0;algo=3;recA=0.2500;recB=0.1250;rolA=8000.0;rolB=15000.0;lcA=20.0;lcB=1000.0;"
        "dep=0.2500;rate=2.500;shape=3;adj=-12.30;lsync=1;ts=0.250000000;te=0.750000000";

    // Each test gets a new processor, engine and scratch folder. The recent list lives outside the
    // scratch folder, so it is deleted on both sides of a test to keep entries from leaking into
    // the next.
    class LoopFilesTest : public ::testing::Test
    {
    protected:
        void SetUp() override { getRecentLoopsFile().deleteFile(); }
        void TearDown() override { getRecentLoopsFile().deleteFile(); }

        // The counters are passed by address, so what an import does to them can be read from the
        // fixture afterwards.
        LoopFileContext context() { return { engine(), processor.state, &depth, &generation, {} }; }
        DelayEngine& engine() { return *driver.engine; }

        // Takes a plain value and converts it, since setValueNotifyingHost expects 0..1. The value
        // stored is the one the parameter's range makes of it.
        void set (const char* id, float plain)
        {
            auto* p = processor.state.getParameter (id);
            p->setValueNotifyingHost (p->convertTo0to1 (plain));
        }

        float value (const char* id) { return processor.state.getRawParameterValue (id)->load(); }

        // The values come in table order, so two results can be compared directly to show that no
        // parameter moved.
        std::vector<float> allValues()
        {
            std::vector<float> values;

            for (auto& row : parameterTable)
                values.push_back (value (row.id));

            return values;
        }

        void resetParameters()
        {
            for (auto& row : parameterTable)
                set (row.id, row.defaultValue);
        }

        // One block: the audio thread takes a pending hand-over.
        void runBlock() { driver.idle (512); }

        // The sample count and the loop length are separate: one test gives 20000 samples for a
        // length of 65536. The block that follows takes the hand-over; while one is pending, a
        // further import is refused as busy.
        void seedLoop (const std::vector<float>& samples, int length, int ram, int multiply)
        {
            ASSERT_TRUE (engine().loadLoop (samples.data(), (int) samples.size(), length, ram, multiply));
            runBlock();
        }

        // The buffer has room for 65536 samples, the longest loop used here, and is then cut to
        // the count the engine reports. That makes the size of the result the length of the
        // memory.
        std::vector<float> padSamples()
        {
            std::vector<float> v (65536);
            v.resize ((size_t) engine().readPadSnapshot (v.data(), 65536));
            return v;
        }

        // The loop every save test writes: 8192 memory samples captured at 2X in "256 ms", saved
        // with the parameters' MULTIPLY and RAM set otherwise, which the captured ones override.
        juce::File saveSampleLoop (const juce::String& name = "saved.wav")
        {
            // The loop goes in first, because the captured 2X and RAM 0 belong to it. The
            // parameters are then moved away from both, so a save that read the parameters would
            // write other values.
            seedLoop (pattern, 8192, 0, 2);
            set (ParamIds::multiply, 3);
            set (ParamIds::ram, 1);

            for (auto& s : captureSettings)
                set (s.id, s.value);

            const auto file = scratch.path (name);
            EXPECT_EQ (saveLoop (context(), file), "Loop saved.");
            return file;
        }

        testsupport::LayoutProcessor processor { "LoopTest" };
        testsupport::EngineDriver driver { 48000.0, 512 };   // identity calibration
        // The tests expect depth to be back at 0 when an import returns, and generation to go up
        // by one for an import that succeeds and not at all for one that is refused.
        std::atomic<int32_t> depth { 0 }, generation { 0 };
        LoopExportCache cache;
        testsupport::ScratchFolder scratch { juce::File (testsupport::temporaryHome()) };
        // The reference for both the saved audio and the exact copy. It is const, so a test cannot
        // change what it compares with.
        const std::vector<float> pattern = loopPattern (8192, 0.013f);
    };
}

//==============================================================================
TEST_F (LoopFilesTest, SavedLoopIsAPlainWavWithItsLoopHeaderAndExactCopy)
{
    const auto file = saveSampleLoop();
    const auto b = readBytes (file);
    const auto riff = parseRiff (b);
    ASSERT_TRUE (riff.ok);
    expectLoopFormat (b, riff.find ("fmt "));

    // The sampler loop of the trim over the 16384 rendered samples: 16383 x 0.25 and x 0.75.
    const auto* smpl = riff.find ("smpl");
    ASSERT_NE (smpl, nullptr);
    ASSERT_EQ (smpl->size, 60u);
    // Word 2 is the length of a sample in nanoseconds, 1000000000 / 32000 = 31250. Words 11 and 12
    // are the loop's ends: 16383 x 0.25 = 4095.75 rounds to 4096, and 16383 x 0.75 = 12287.25 to
    // 12287. The 15 words fill the 60 bytes checked above.
    const uint32_t smplWords[] = { 0, 0, 31250, 60, 0, 0, 0, 1, 0, 0, 0, 4096, 12287, 0, 0 };

    for (size_t i = 0; i < std::size (smplWords); ++i)
        EXPECT_EQ (u32 (b, smpl->data + 4 * i), smplWords[i]) << "smpl word " << i;

    const auto* list = riff.find ("LIST");
    ASSERT_NE (list, nullptr);
    // A key that is missing reads as an empty text from the map, so an absent entry fails the
    // comparison below instead of stopping the test.
    auto info = infoEntries (b, *list);
    EXPECT_EQ (info["CMNT"], captureHeaderText);
    EXPECT_EQ (info["ISFT"], "Corvane Tessly N75 Skylane");

    // With the identity calibration the render holds every memory sample for two samples.
    const auto* data = riff.find ("data");
    ASSERT_NE (data, nullptr);
    ASSERT_EQ (data->size, 16384u * 4);

    for (size_t i = 0; i < 16384; ++i)
        ASSERT_EQ (f32 (b, data->data + 4 * i), pattern[i / 2]) << "audio sample " << i;

    // The exact copy has to be the last chunk. A save that runs out of room there can then drop it
    // and still leave a complete, playable file, as the failed save test shows.
    const auto& last = riff.chunks.back();
    ASSERT_EQ (last.id, "N75w");
    // Two words, the second of them the sample count, come before the samples: 8 + 4 x 8192 =
    // 32776 bytes. The first sample is therefore at offset 8.
    EXPECT_EQ (last.size, 8192u * 4 + 8);
    EXPECT_EQ (u32 (b, last.data), 1u);
    EXPECT_EQ (u32 (b, last.data + 4), 8192u);

    // The bits are compared here, since == would let negative zero come back as zero.
    for (size_t i = 0; i < 8192; ++i)
        ASSERT_TRUE (sameBits (f32 (b, last.data + 8 + 4 * i), pattern[i])) << "exact sample " << i;

    EXPECT_EQ (getRecentLoops(), juce::StringArray (file.getFullPathName()));
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);   // no temporary left

    // 16384 rendered samples at 32000 Hz last 512 ms. The 8192 memory samples alone would give 256
    // ms.
    const auto fileInfo = readLoopFileInfo (file);
    EXPECT_TRUE (fileInfo.readable);
    EXPECT_TRUE (fileInfo.hasCaptureHeader);
    EXPECT_DOUBLE_EQ (fileInfo.durationMs, 512.0);
}

TEST_F (LoopFilesTest, SavingWithNothingCapturedWritesNothing)
{
    // Nothing has been loaded into the engine, so the save must refuse before it touches either
    // the target or the recent list.
    const auto file = scratch.path ("loop.wav");
    EXPECT_EQ (saveLoop (context(), file), nothingCaptured);
    EXPECT_FALSE (file.exists());
    EXPECT_FALSE (getRecentLoopsFile().exists());
}

TEST_F (LoopFilesTest, FailedSaveKeepsTheEarlierFile)
{
    const auto file = saveSampleLoop();
    const auto earlier = readBytes (file);
    // Adding another file moves the saved one off the top. A failed save that listed its file
    // again would change the order, and the comparison of the list's bytes would catch it.
    addToRecentLoops (scratch.path ("other.wav"));
    const auto list = readBytes (getRecentLoopsFile());

    seedLoop (loopPattern (8192, 0.071f), 8192, 0, 2);

    {
        // 16384 bytes are far fewer than the 65536 the audio needs, so the write fails while the
        // audio is going out.
        FileSizeLimit limit (16384);
        EXPECT_EQ (saveLoop (context(), file), "WAV write failed.");
    }

    EXPECT_EQ (readBytes (file), earlier);
    EXPECT_EQ (readBytes (getRecentLoopsFile()), list);
    EXPECT_EQ (scratch.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    // Room for the audio but not the exact copy (8 + 8 + 4 x 8192 bytes): a playable loop
    // without it, and the recent list is left alone.
    {
        // The exact copy takes 32784 bytes at the end of the file. A limit only 100 bytes below
        // the full size leaves the audio whole and cuts into the copy.
        FileSizeLimit limit ((rlim_t) earlier.size() - 100);
        EXPECT_EQ (saveLoop (context(), file), "Loop saved, but its exact copy could not be written.");
    }

    const auto b = readBytes (file);
    const auto riff = parseRiff (b);
    ASSERT_TRUE (riff.ok);
    EXPECT_EQ (b.size(), earlier.size() - (8 + 8 + 4 * 8192));
    EXPECT_EQ (riff.find ("N75w"), nullptr);
    EXPECT_NE (b, Bytes (earlier.begin(), earlier.begin() + (long) b.size()));   // the new loop's audio
    EXPECT_EQ (readBytes (getRecentLoopsFile()), list);
}

TEST_F (LoopFilesTest, OwnLoopFileRestoresItsExactSamplesAndSettings)
{
    const auto file = saveSampleLoop();
    // Parameters, memory length, RAM and MULTIPLY are all moved away from what the file holds, so
    // a match below can only come from the import.
    resetParameters();
    seedLoop (loopPattern (20000, 0.3f), 65536, 1, 1);
    getRecentLoopsFile().deleteFile();
    const auto generationBefore = generation.load();

    EXPECT_EQ (importLoop (context(), file, 0), loopRestored);
    EXPECT_EQ (depth.load(), 0);
    EXPECT_EQ (generation.load(), generationBefore + 1);

    // MULTIPLY is expected as index 1, and the engine's captured factor further down as 2. Both
    // stand for the same 2X.
    const std::vector<Setting> expected {
        { ParamIds::multiply, 1 }, { ParamIds::ram, 0 }, { ParamIds::algo, 3 }, { ParamIds::recircA, 0.25f },
        { ParamIds::recircB, 0.125f }, { ParamIds::rolloffA, 8000 }, { ParamIds::rolloffB, 15000 },
        { ParamIds::lowCutA, 20 }, { ParamIds::lowCutB, 1000 }, { ParamIds::lfoDepth, 0.25f },
        { ParamIds::lfoRate, 2.5f }, { ParamIds::lfoShape, 3 }, { ParamIds::adjust, -12.3f },
        { ParamIds::lfoSync, 1 }, { ParamIds::trimStart, 0.25f }, { ParamIds::trimEnd, 0.75f },
    };

    for (auto& e : expected)
        EXPECT_FLOAT_EQ (value (e.id), e.value) << e.id;

    // The import has only handed the loop over. Without this block the snapshot would still show
    // the 65536-sample loop loaded before.
    runBlock();
    const auto pad = padSamples();
    ASSERT_EQ (pad.size(), 8192u);

    for (size_t i = 0; i < pad.size(); ++i)
        ASSERT_TRUE (sameBits (pad[i], pattern[i])) << "memory sample " << i;

    EXPECT_EQ (engine().capturedMultiply.load(), 2);
    EXPECT_EQ (engine().capturedRamMode.load(), 0);
    EXPECT_EQ (getRecentLoops(), juce::StringArray (file.getFullPathName()));
}

TEST_F (LoopFilesTest, ForeignAudioLandsWithTheLengthAndLevelOfTheMemory)
{
    const auto truncatedTo = [] (const char* text)
    {
        return "Loaded audio file - truncated to " + juce::String (text) + "; current settings preserved.";
    };

    // The trim covers everything the resampler made of the file and the 160 samples that flush
    // it, in memory ticks; the sound itself ends after seconds x 32000 / MULTIPLY ticks.
    const auto fitted = [] (double seconds, double rate, int multiply, int memory)
    {
        return (float) ((seconds * rate + 160.0) * 32000.0 / rate / multiply / memory);
    };

    // choice 0 lets the import pick the MULTIPLY, while 1 and 2 force 1X and 2X. ticks is the
    // number of memory samples that hold sound, and peak the level expected after the channels are
    // mixed.
    struct Case
    {
        const char* name;
        double rate;
        int bits;
        double seconds;
        std::vector<float> amplitudes;   // one per channel
        int ram, choice;
        int multiplyIndex;
        float trimEnd;
        int ticks;
        float peak;
        juce::String message;
    };

    // 3 s make 96000 samples at 32 kHz. RAM 1 holds 65536, so 2X is enough and the sound takes
    // 48000 ticks. RAM 0 holds 8192, so even 8X covers only 65536 samples, about 2.0 s, and the
    // rest is cut. The stereo peak is the mean of 0.5 and 0.3. In the last row 1.5 comes down to
    // 0.99, and 20 x log10 (1.5 / 0.99) is about 3.6 dB.
    const Case cases[] = {
        { "44.1 kHz stereo, 2X", 44100, 16, 3.0, { 0.5f, 0.3f }, 1, 0, 1, fitted (3.0, 44100, 2, 65536), 48000, 0.4f, audioLoaded },
        { "48 kHz 24-bit, 8X truncated", 48000, 24, 3.0, { 0.5f }, 0, 0, 3, 1.0f, 8192, 0.5f, truncatedTo ("2.0 s") },
        { "48 kHz 24-bit, 1X forced", 48000, 24, 1.0, { 0.5f }, 0, 1, 0, 1.0f, 8192, 0.5f, truncatedTo ("256 ms") },
        { "48 kHz 24-bit, 1X", 48000, 24, 0.2, { 0.7f }, 0, 0, 0, fitted (0.2, 48000, 1, 8192), 6400, 0.7f, audioLoaded },
        { "32 kHz float, 2X forced", 32000, 32, 0.1, { 0.6f }, 0, 2, 1, 1600.0f / 8192, 1600, 0.6f, audioLoaded },
        { "44.1 kHz float above full scale", 44100, 32, 1.0, { 1.5f, 1.5f }, 1, 0, 0, fitted (1.0, 44100, 1, 65536), 32000, 0.99f,
          audioLoaded + " Lowered 3.6 dB to avoid clipping." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<std::vector<float>> channels;

        for (auto a : c.amplitudes)
            channels.push_back (sine (c.seconds, c.rate, 220.0, a));

        const auto file = writeWav (scratch.path ("foreign.wav"), c.rate, c.bits, channels);
        set (ParamIds::ram, (float) c.ram);
        // Emptying the list for each case shows that this import added the file, as all the cases
        // use the same name.
        getRecentLoopsFile().deleteFile();

        const auto fileInfo = readLoopFileInfo (file);
        EXPECT_TRUE (fileInfo.readable);
        EXPECT_FALSE (fileInfo.hasCaptureHeader);
        EXPECT_NEAR (fileInfo.durationMs, c.seconds * 1000.0, 1e-6);

        EXPECT_EQ (importLoop (context(), file, c.choice), c.message);
        EXPECT_EQ (value (ParamIds::multiply), (float) c.multiplyIndex);
        EXPECT_EQ (value (ParamIds::ram), (float) c.ram);
        EXPECT_EQ (value (ParamIds::trimStart), 0.0f);
        // A file at 32 kHz needs no resampling, so its trim must match exactly. For the others
        // three memory ticks are allowed, and the size of a tick depends on the RAM. For 0.2 s at
        // 48 kHz the value is (9600 + 160) x 32000 / 48000 / 8192, about 0.794.
        EXPECT_NEAR (value (ParamIds::trimEnd), c.trimEnd, c.rate == 32000 ? 0.0 : 3.0 / (c.ram != 0 ? 65536 : 8192));
        EXPECT_EQ (getRecentLoops(), juce::StringArray (file.getFullPathName()));

        runBlock();
        const auto pad = padSamples();
        ASSERT_EQ (pad.size(), c.ram != 0 ? 65536u : 8192u);

        float peak = 0.0f;
        int lastLoud = -1;

        for (size_t i = 0; i < pad.size(); ++i)
        {
            peak = std::max (peak, std::abs (pad[i]));

            // The threshold follows the expected peak, so faint ringing after the sound is not
            // taken for its end.
            if (std::abs (pad[i]) > 0.05f * c.peak)
                lastLoud = (int) i;
        }

        EXPECT_NEAR (peak, c.peak, 0.01f);
        // ticks is a count and lastLoud an index, hence the minus one. Resampling smears the end
        // of the sound, so those cases get a wider tolerance.
        EXPECT_NEAR (lastLoud, c.ticks - 1, c.rate == 32000 ? 2 : 40);
    }
}

TEST_F (LoopFilesTest, ClaimedLengthBeyondTheFileReadsOnlyWhatIsThere)
{
    // The data chunk claims 0xffffffff bytes where only 16 follow. The last real sample is checked
    // below, so reading too little would fail as well.
    const auto file = writeBytes (scratch.path ("claims.wav"),
                                  craftedWav (fmtChunk (3, 1, 32000, 32), 0xffffffffu, { 0.5f, -0.25f, 0.125f, 0.75f }));

    EXPECT_EQ (importLoop (context(), file, 0), audioLoaded);
    // Four samples of 8192 would be about 0.0005, but the trim end comes out at 0.01.
    EXPECT_FLOAT_EQ (value (ParamIds::trimEnd), 0.01f);
    runBlock();
    const auto pad = padSamples();
    ASSERT_EQ (pad.size(), 8192u);
    EXPECT_NEAR (pad[3], 0.75f, 0.01f);
}

TEST_F (LoopFilesTest, NonFiniteSamplesReadAsSilence)
{
    // One infinity would otherwise set the import's level and silence everything else.
    const auto file = writeBytes (scratch.path ("nonfinite.wav"),
                                  craftedWav (fmtChunk (3, 1, 32000, 32), 16,
                                              { 0.5f, std::numeric_limits<float>::infinity(),
                                                std::numeric_limits<float>::quiet_NaN(), -0.25f }));

    // The exact message matters: had the infinity counted as the peak, the text would go on to
    // report a lowered level.
    EXPECT_EQ (importLoop (context(), file, 0), audioLoaded);
    runBlock();
    const auto pad = padSamples();
    ASSERT_EQ (pad.size(), 8192u);
    EXPECT_NEAR (pad[0], 0.5f, 0.01f);
    EXPECT_NEAR (pad[1], 0.0f, 0.01f);
    EXPECT_NEAR (pad[2], 0.0f, 0.01f);
    EXPECT_NEAR (pad[3], -0.25f, 0.01f);
}

TEST_F (LoopFilesTest, SamplesAtTheEdgeOfTheFloatRangeStayFiniteWhenResampled)
{
    // The resampler's overshoot took them past the largest float: the infinity set the level to
    // zero, silenced the loop and reported "Lowered inf dB".
    const auto big = std::numeric_limits<float>::max();
    // The rate of 44100 Hz makes the resampler run, and samples that swing between the two ends of
    // the range on every step make it overshoot.
    const auto file = writeBytes (scratch.path ("edge.wav"), craftedWav (fmtChunk (3, 1, 44100, 32), 32,
                                                                        { big, -big, big, -big, big, -big, big, -big }));

    const auto loop = readLoopFile (file, 0, 0);
    ASSERT_TRUE (loop.ok);

    for (const auto s : loop.samples)
        ASSERT_TRUE (std::isfinite (s));

    // The finite samples are still far above full scale, so the import has to report a reduction,
    // and the amount must be a number.
    const auto message = importLoop (context(), file, 0);
    EXPECT_TRUE (message.startsWith (audioLoaded + " Lowered ")) << message;
    EXPECT_FALSE (message.containsIgnoreCase ("inf")) << message;
}

TEST_F (LoopFilesTest, UnreadableFilesAreRefusedAndChangeNothing)
{
    const auto saved = readBytes (saveSampleLoop());
    // The loop now in memory is captured at 4X and the algorithm is 2, while the saved file says
    // 2X and 3. Any part of a header applied before a refusal would show.
    seedLoop (loopPattern (8192, 0.05f), 8192, 0, 4);
    set (ParamIds::algo, 2);

    const auto mono = fmtChunk (3, 1, 32000, 32);
    Bytes hugeList { 'L', 'I', 'S', 'T' };
    put32 (hugeList, 0x7ffffff0);
    hugeList.insert (hugeList.end(), { 'I', 'N', 'F', 'O' });

    const juce::String couldNotRead ("Could not read crafted.wav");
    const juce::String noAudio ("File contained no audio.");

    struct Case { const char* name; Bytes bytes; juce::String message; };
    // The cut positions follow from the layout of the saved file and have to move with it if its
    // chunks do. Texts that contain zero bytes are built with an explicit length, as they would
    // otherwise end at the first zero. A file with a usable format but no samples gets its own
    // message.
    const Case cases[] = {
        { "zero length", {}, couldNotRead },
        { "text", Bytes ({ 'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', '\n' }), couldNotRead },
        { "cut after the form", Bytes (saved.begin(), saved.begin() + 12), couldNotRead },
        { "cut before fmt", Bytes (saved.begin(), saved.begin() + 30), couldNotRead },
        { "cut inside fmt", Bytes (saved.begin(), saved.begin() + 84), couldNotRead },
        { "cut after fmt", Bytes (saved.begin(), saved.begin() + 100), noAudio },
        { "cut inside smpl", Bytes (saved.begin(), saved.begin() + 120), couldNotRead },
        { "rate 2^32 - 1", craftedWav (fmtChunk (3, 1, 0xffffffffu, 32), 16, { 0.5f, 0.5f, 0.5f, 0.5f }), couldNotRead },
        { "rate 0", craftedWav (fmtChunk (3, 1, 0, 32), 16, { 0.5f, 0.5f, 0.5f, 0.5f }), couldNotRead },
        { "65535 channels", craftedWav (fmtChunk (3, 65535, 32000, 32), 16, { 0.5f, 0.5f, 0.5f, 0.5f }), couldNotRead },
        { "no channels", craftedWav (fmtChunk (3, 0, 32000, 32), 16, { 0.5f, 0.5f, 0.5f, 0.5f }), couldNotRead },
        { "compressed", craftedWav (fmtChunk (2, 1, 32000, 16), 16, { 0.5f, 0.5f, 0.5f, 0.5f }), couldNotRead },
        { "list beyond the end", craftedWav (mono, 16, { 0.5f, 0.5f, 0.5f, 0.5f }, hugeList), couldNotRead },
        { "empty data", craftedWav (mono, 0, {}), noAudio },
        // JUCE's reader hangs on these while opening them, or overflows its stack.
        { "adtl list one byte short of its pad",
          withTrailingChunk (craftedWav (mono, 16, { 0.5f, 0.5f, 0.5f, 0.5f }), chunk ("LIST", 5, "adtlx", false)), couldNotRead },
        { "iXML with a processing instruction in an element",
          craftedWav (mono, 16, { 0.5f, 0.5f, 0.5f, 0.5f }, chunk ("iXML", 14, "<a><?x?>t</a>")), couldNotRead },
        { "INFO text of only a byte order mark",
          craftedWav (mono, 16, { 0.5f, 0.5f, 0.5f, 0.5f }, chunk ("LIST", 15, std::string ("INFOICMT\x03\0\0\0\xef\xbb\xbf", 15))),
          couldNotRead },
        { "info text of only a byte order mark, reaching past its list",
          withTrailingChunk (craftedWav (mono, 16, { 0.5f, 0.5f, 0.5f, 0.5f }),
                             chunk ("LIST", 14, std::string ("infoICMT\x03\0\0\0\xef\xbb\xbf", 15), false)),
          couldNotRead },
        { "iXML that is not UTF-8 text",
          craftedWav (mono, 16, { 0.5f, 0.5f, 0.5f, 0.5f }, chunk ("iXML", 10, "<a>\xe2</a>")), couldNotRead },
        { "axml nested 200000 deep",
          craftedWav (mono, 16, { 0.5f, 0.5f, 0.5f, 0.5f }, chunk ("axml", 600000, juce::String::repeatedString ("<a>", 200000).toStdString())),
          couldNotRead },
        { "RF64 data length apart from the size field", rf64WithDataLengthApart(), couldNotRead },
    };

    const auto values = allValues();
    // The sequence stands for the memory's content: if it has not moved, no new loop was
    // published.
    const auto sequence = engine().padSnapshot.getSequence();
    const auto list = readBytes (getRecentLoopsFile());
    const auto generationBefore = generation.load();
    const auto file = scratch.path ("crafted.wav");

    const auto expectNothingChanged = [&] (const char* name)
    {
        // A load accepted by mistake would wait for the next block, so one is run before looking.
        runBlock();
        EXPECT_EQ (allValues(), values) << name;
        EXPECT_EQ (engine().padSnapshot.getSequence(), sequence) << name;
        EXPECT_EQ (engine().capturedMultiply.load(), 4) << name;
        EXPECT_EQ (generation.load(), generationBefore) << name;
        EXPECT_EQ (readBytes (getRecentLoopsFile()), list) << name;
    };

    for (const auto& c : cases)
    {
        writeBytes (file, c.bytes);
        EXPECT_EQ (importLoop (context(), file, 0), c.message) << c.name;
        // A file without audio still has a format that can be read, so its info counts as readable
        // although the import refuses it.
        EXPECT_EQ (readLoopFileInfo (file).readable, c.message == noAudio) << c.name;
        expectNothingChanged (c.name);
    }

    // The same path now becomes a folder, which exists but cannot be opened as a file.
    file.deleteFile();
    file.createDirectory();
    EXPECT_EQ (importLoop (context(), file, 0), couldNotRead);
    EXPECT_EQ (readLoopFileInfo (file).error, couldNotRead);
    expectNothingChanged ("folder");

    // A named pipe would block the message thread until a writer came.
    file.deleteRecursively();
    // mkfifo fails when the path is taken, so the folder has to be gone first.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (importLoop (context(), file, 0), couldNotRead);
    expectNothingChanged ("pipe");
}

TEST_F (LoopFilesTest, RecorderMetadataXmlStillImports)
{
    // As field recorders write it: a declaration, an entity, zero padding to a fixed size.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<BWFXML><PROJECT>Take &amp; 1</PROJECT></BWFXML>";
    // The padding is part of the chunk's declared size, so the reader meets zero bytes after the
    // closing tag and has to accept them. The declaration stands outside the root element, unlike
    // the instruction in the case refused above.
    xml.resize (128, '\0');
    const auto file = writeBytes (scratch.path ("recorder.wav"),
                                  craftedWav (fmtChunk (3, 1, 32000, 32), 16, { 0.5f, -0.25f, 0.125f, 0.75f },
                                              chunk ("iXML", (uint32_t) xml.size(), xml)));

    EXPECT_EQ (importLoop (context(), file, 0), audioLoaded);
}

TEST_F (LoopFilesTest, CaptureHeaderValuesOutOfRangeNeverReachAParameter)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    // Each field gets a value outside its range where its type allows one: too large, too small,
    // infinite or not a number. The header must be marked valid, or the import would not restore
    // from it.
    LoopCaptureHeader h;
    h.valid = true;
    h.multiply = 1000; h.ramMode = -3; h.algorithm = 99; h.lfoShape = -7;
    h.recirculateA = nan; h.recirculateB = 7.0f; h.rolloffHzA = inf; h.rolloffHzB = 10.0f; h.lowCutHzA = -inf; h.lowCutHzB = 1e30f;
    h.lfoDepth = nan; h.lfoRateHz = nan; h.adjust = 1e30f; h.lfoSync = true; h.trimStart = nan; h.trimEnd = inf;

    const auto exact = loopPattern (100, 0.1f);
    const auto file = scratch.path ("damaged.wav");
    ASSERT_EQ (writeLoopWav (file, exact.data(), 100, h, exact.data(), 100), "");
    // These two fields hold NaN in the file. Starting from 0.5 shows that the 0 found later was
    // set by the import and was not simply left in place.
    set (ParamIds::recircA, 0.5f);
    set (ParamIds::lfoDepth, 0.5f);

    EXPECT_EQ (importLoop (context(), file, 0), loopRestored);

    // Finite and infinite values stop at the nearer end: 1000X becomes index 3, 10 Hz becomes 800
    // and minus infinity becomes 20. NaN has no nearer end; it gives 0 here, or 1 for the LFO
    // rate.
    const std::vector<Setting> expected {
        { ParamIds::multiply, 3 }, { ParamIds::ram, 0 }, { ParamIds::algo, 5 }, { ParamIds::lfoShape, 0 },
        { ParamIds::recircA, 0 }, { ParamIds::recircB, 1 }, { ParamIds::rolloffA, 15000 }, { ParamIds::rolloffB, 800 },
        { ParamIds::lowCutA, 20 }, { ParamIds::lowCutB, 2000 }, { ParamIds::lfoDepth, 0 }, { ParamIds::lfoRate, 1 },
        { ParamIds::adjust, 50 }, { ParamIds::lfoSync, 1 }, { ParamIds::trimStart, 0 }, { ParamIds::trimEnd, 1 },
    };

    for (auto& e : expected)
        EXPECT_EQ (value (e.id), e.value) << e.id;

    // This covers the whole table, so it includes parameters the header does not carry.
    for (auto& row : parameterTable)
        EXPECT_TRUE (std::isfinite (value (row.id))) << row.id;
}

TEST_F (LoopFilesTest, BusyEngineRefusesTheLoadAfterTheSettingsChanged)
{
    const auto file = writeWav (scratch.path ("foreign.wav"), 48000, 24, { sine (0.2, 48000, 220, 0.5f) });
    set (ParamIds::multiply, 2);
    const auto pending = loopPattern (100, 0.2f);
    // No block runs after this load, so the hand-over stays pending and the engine has no room for
    // another.
    ASSERT_TRUE (engine().loadLoop (pending.data(), 100, 8192, 0, 1));

    EXPECT_EQ (importLoop (context(), file, 0), "Load busy - try again.");
    // MULTIPLY went from 2 to 0, the import's own choice for 0.2 s, although the load was then
    // refused. The settings are written first, and a retry relies on nothing from the failed
    // attempt.
    EXPECT_EQ (value (ParamIds::multiply), 0.0f);
    EXPECT_FALSE (getRecentLoopsFile().exists());

    runBlock();
    EXPECT_EQ (importLoop (context(), file, 0), audioLoaded);
}

//==============================================================================
TEST_F (LoopFilesTest, DragExportWritesTheTrimmedLoopOnceForEachChange)
{
    const auto folder = scratch.path ("Loops");
    juce::File out;
    // With nothing captured the call must return before it creates the folder.
    EXPECT_EQ (exportLoopForDrag (context(), cache, folder, out), nothingCaptured);
    EXPECT_FALSE (folder.exists());

    seedLoop (pattern, 8192, 0, 2);
    set (ParamIds::trimStart, 0.25f);
    set (ParamIds::trimEnd, 0.75f);

    ASSERT_EQ (exportLoopForDrag (context(), cache, folder, out), "");
    EXPECT_EQ (out.getParentDirectory(), folder);
    EXPECT_TRUE (std::regex_match (out.getFileName().toStdString(),
                                   std::regex ("N75 Loop \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.wav")))
        << out.getFileName();
    // The key names all that decides the content of the export: pad or held, the loop, the factor
    // and both trims. The file is reused only while the key stays the same and the file still
    // exists.
    EXPECT_EQ (cache.lastExportKey(), "pad 1 x2 0.250000000 0.750000000");

    // Samples 4096 .. 12286 of the 16384 rendered ones, each memory sample held twice; the
    // software name and nothing else.
    const auto b = readBytes (out);
    const auto riff = parseRiff (b);
    ASSERT_TRUE (riff.ok);
    expectLoopFormat (b, riff.find ("fmt "));
    EXPECT_EQ (riff.find ("smpl"), nullptr);
    EXPECT_EQ (riff.find ("N75w"), nullptr);
    ASSERT_NE (riff.find ("LIST"), nullptr);
    EXPECT_EQ (infoEntries (b, *riff.find ("LIST")),
               (std::map<std::string, std::string> { { "ISFT", "Corvane Tessly N75 Skylane" } }));

    const auto* data = riff.find ("data");
    ASSERT_NE (data, nullptr);
    // The end is exclusive here: 12287 - 4096 = 8191 samples. The first of them is pattern[2048],
    // as sample 4096 is the first half of a held pair.
    ASSERT_EQ (data->size, 8191u * 4);

    for (size_t i = 0; i < 8191; ++i)
        ASSERT_EQ (f32 (b, data->data + 4 * i), pattern[(4096 + i) / 2]) << "sample " << i;

    // Unchanged: the same file. The held loop, another trim, or a vanished file: a new one.
    juce::File again;
    EXPECT_EQ (exportLoopForDrag (context(), cache, folder, again), "");
    EXPECT_EQ (again, out);

    // The same samples may now come from the held loop, but the key's first word changes, and that
    // alone calls for a new file.
    set (ParamIds::hold, 1);
    EXPECT_EQ (exportLoopForDrag (context(), cache, folder, again), "");
    EXPECT_NE (again, out);
    EXPECT_EQ (cache.lastExportKey(), "held 1 x2 0.250000000 0.750000000");

    const auto held = again;
    set (ParamIds::trimEnd, 0.5f);
    EXPECT_EQ (exportLoopForDrag (context(), cache, folder, again), "");
    EXPECT_NE (again, held);
    // 16383 x 0.5 = 8191.5 rounds to 8192, so the export loses 12287 - 8192 = 4095 samples of four
    // bytes. The headers are equally long, so the file sizes differ by just that.
    EXPECT_EQ (readBytes (again).size(), readBytes (out).size() - 4 * (12287 - 8192));

    const auto trimmed = again;
    trimmed.deleteFile();
    // The key has not changed since the last export, so only the check that the file exists can
    // bring it back.
    EXPECT_EQ (exportLoopForDrag (context(), cache, folder, again), "");
    EXPECT_TRUE (again.existsAsFile());

    // 16383 x 0.25 rounds to 4096; 32 samples after it pull out, 31 do not.
    set (ParamIds::trimEnd, 4127.75f / 16383);
    // 4127.75 rounds to 4128 and 4126.75, used next, to 4127. Both lie a quarter away from the
    // rounding edge, so small float errors in the trim cannot flip the result.
    EXPECT_EQ (exportLoopForDrag (context(), cache, folder, again), "");
    set (ParamIds::trimEnd, 4126.75f / 16383);
    EXPECT_EQ (exportLoopForDrag (context(), cache, folder, again), "The trim is too short to pull out.");

    // Pulling a loop out is not a save, so none of the exports may show up in the recent list.
    EXPECT_FALSE (getRecentLoopsFile().exists());
}

//==============================================================================
TEST_F (LoopFilesTest, RecentLoopsKeepTheNewestEightOnce)
{
    EXPECT_TRUE (getRecentLoops().isEmpty());

    const auto path = [] (const juce::String& name) { return "/loops/" + name + ".wav"; };

    // Ten entries go in and eight may stay, so loop0 and loop1 have to fall off the end.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE (addToRecentLoops (juce::File (path ("loop" + juce::String (i)))));

    juce::StringArray expected;

    for (int i = 9; i >= 2; --i)
        expected.add (path ("loop" + juce::String (i)));

    EXPECT_EQ (getRecentLoops(), expected);
    // The file holds the paths newest first with no line end after the last, so its text is the
    // joined list and nothing more.
    EXPECT_EQ (getRecentLoopsFile().loadFileAsString(), expected.joinIntoString ("\r\n"));

    // Again: to the top, never twice. Paths differ by case.
    ASSERT_TRUE (addToRecentLoops (juce::File (path ("loop5"))));
    ASSERT_TRUE (addToRecentLoops (juce::File (path ("LOOP5"))));
    expected.removeString (path ("loop5"));
    expected.insert (0, path ("loop5"));
    expected.insert (0, path ("LOOP5"));
    // With both spellings on top the list has nine entries, and removing from index 8 drops the
    // last, loop2.
    expected.removeRange (8, 10);
    EXPECT_EQ (getRecentLoops(), expected);

    // A path with a line break would become two entries.
    EXPECT_FALSE (addToRecentLoops (juce::File ("/loops/a\n/etc/passwd")));
    EXPECT_EQ (getRecentLoops(), expected);
}

TEST_F (LoopFilesTest, RecentLoopsReadOnlyWhatTheListCanHold)
{
    const auto list = getRecentLoopsFile();
    list.getParentDirectory().createDirectory();

    struct Case { const char* name; std::string text; juce::StringArray expected; };
    // Fifty lines of about 4000 characters make some 200000 bytes. The first eight, about 32000
    // bytes, have to lie within the cap for the expected result to hold.
    const std::string longPath = "/" + std::string (4000, 'p');
    std::string huge;

    for (int i = 0; i < 50; ++i)
        huge += longPath + std::to_string (i) + "\r\n";

    juce::StringArray hugeExpected;

    for (int i = 0; i < 8; ++i)
        hugeExpected.add (juce::String (longPath) + juce::String (i));

    // Empty and relative lines are skipped without using up one of the eight places, and the order
    // in the file is kept.
    const Case cases[] = {
        { "line ends of every kind", "\r\n/a.wav\n\n/b.wav\r/c.wav\r\n", { "/a.wav", "/b.wav", "/c.wav" } },
        { "relative lines", "loop.wav\r\n./x.wav\r\n/d.wav", { "/d.wav" } },
        { "more than eight", "/1\r\n/2\r\n/3\r\n/4\r\n/5\r\n/6\r\n/7\r\n/8\r\n/9", { "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8" } },
        { "larger than the cap", huge, hugeExpected },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (list.replaceWithData (c.text.data(), c.text.size()));
        EXPECT_EQ (getRecentLoops(), c.expected) << c.name;
    }

    // A list cut off at the cap loses the cut line, never reads it half.
    const auto cut = "/first.wav\r\n/" + std::string ((size_t) maxRecentLoopsFileBytes, 'q') + "\r\n/beyond.wav";
    ASSERT_TRUE (list.replaceWithData (cut.data(), cut.size()));
    EXPECT_EQ (getRecentLoops(), juce::StringArray ("/first.wav"));

    // A folder in the list's place: nothing read, nothing written, the folder stays.
    list.deleteFile();
    ASSERT_TRUE (list.createDirectory());
    EXPECT_TRUE (getRecentLoops().isEmpty());
    EXPECT_FALSE (addToRecentLoops (juce::File ("/loops/x.wav")));
    EXPECT_TRUE (list.isDirectory());
    list.deleteRecursively();

    // A failed write keeps the list as it was.
    ASSERT_TRUE (addToRecentLoops (juce::File ("/loops/kept.wav")));
    const auto before = readBytes (list);
    {
        // Four bytes are less than any of these lists needs, so the write is bound to fail.
        FileSizeLimit limit (4);
        EXPECT_FALSE (addToRecentLoops (juce::File ("/loops/lost.wav")));
    }
    EXPECT_EQ (readBytes (list), before);
    // The list must be the only thing in its folder, which shows that the failed write left no
    // temporary file behind.
    EXPECT_EQ (list.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (LoopFilesTest, ARecentLoopsListThatIsNotUtf8TextIsKeptAsItIs)
{
    const auto list = getRecentLoopsFile();
    list.getParentDirectory().createDirectory();

    // JUCE's line splitting walked past the end of such text.
    for (const std::string& text : { std::string ("/loops/a.wav\r\n/loops/b\xcd\xfa.wav"), std::string ("/loops/a.wav\r\n\xcd"),
                                    std::string ("/loops/\xc1\x85.wav") })
    {
        ASSERT_TRUE (list.replaceWithData (text.data(), text.size()));
        EXPECT_TRUE (getRecentLoops().isEmpty());
        // The write is refused because replacing a list that could not be read would lose the
        // user's entries.
        EXPECT_FALSE (addToRecentLoops (juce::File ("/loops/new.wav")));
        EXPECT_EQ (readBytes (list), Bytes (text.begin(), text.end()));
    }

    // A cap that cuts through a character still reads the whole lines before it.
    const auto cut = "/first.wav\r\n/" + std::string ((size_t) maxRecentLoopsFileBytes - 14, 'q') + "\xc3\xa9.wav";
    ASSERT_EQ ((unsigned char) cut[(size_t) maxRecentLoopsFileBytes - 1], 0xc3);
    ASSERT_TRUE (list.replaceWithData (cut.data(), cut.size()));
    EXPECT_EQ (getRecentLoops(), juce::StringArray ("/first.wav"));
}

//==============================================================================
TEST_F (LoopFilesTest, ParameterSetByIdIsOneSnappedGesture)
{
    // The recorder listens from here on, so it hears just the calls made in this test.
    processortests::HostRecorder host (processor);
    const auto indexOf = [&] (const char* id) { return indexOfParameterId (id); };

    // 7 is above the top choice and must arrive as 5, and 8000.4 must snap to 8000. An unknown id
    // and a NaN must cause no call at all, not even an empty gesture.
    setParameterValueById (processor.state, ParamIds::algo, 7.0f);
    setParameterValueById (processor.state, ParamIds::rolloffA, 8000.4f);
    setParameterValueById (processor.state, "ct_n75_nosuch_s", 1.0f);
    setParameterValueById (processor.state, ParamIds::recircA, std::numeric_limits<float>::quiet_NaN());

    EXPECT_EQ (value (ParamIds::algo), 5.0f);
    EXPECT_EQ (value (ParamIds::rolloffA), 8000.0f);
    EXPECT_EQ (value (ParamIds::recircA), 0.0f);

    // Two of the four calls take effect, and each sends begin, value and end: 2 x 3 = 6.
    ASSERT_EQ (host.calls.size(), 6u);
    const char kinds[] = { 'b', 'v', 'e', 'b', 'v', 'e' };

    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (host.calls[i].kind, kinds[i]) << i;
        EXPECT_EQ (host.calls[i].index, indexOf (i < 3 ? ParamIds::algo : ParamIds::rolloffA)) << i;
    }

    // Hosts hear normalised values, so choice 5, the top of its range, arrives as 1.0.
    EXPECT_EQ (host.calls[1].value, 1.0f);
}
