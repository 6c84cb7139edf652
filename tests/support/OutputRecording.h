#pragma once

#include "engine/WideVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

// Recorded outputs of fixed scenarios, kept so that a faster engine can be checked against what
// the engine played before. A recording holds the channels interleaved as 24-bit integers over
// +-2 (the output stage never goes beyond that; a step of 2^-22, well under -120 dBFS) and the hash
// of the exact double samples, which tells whether the output is still bit-identical.
//
// Every scenario is rendered on the engine's SSE2 paths and, where the processor has AVX2, on its
// wide paths too (see engine/WideVectors.h); both must give the same output bit for bit.
//
// N75_WRITE_RECORDINGS=1 in the environment writes the recordings instead of comparing with them;
// N75_EXPECT_BIT_EXACT=1 also requires every output to match its recording bit for bit. The test
// programs define N75_RECORDINGS_DIR, the project's folder of recordings.
namespace testsupport
{
    struct Recording
    {
        int channels = 0;
        uint64_t hash = 0;
        std::vector<double> samples;   // interleaved
    };

    // FNV-1a over the bit patterns of the samples.
    inline uint64_t hashSamples (const std::vector<double>& samples) noexcept
    {
        uint64_t h = 0xcbf29ce484222325ull;

        for (const double s : samples)
        {
            const auto bits = std::bit_cast<uint64_t> (s);

            for (int b = 0; b < 8; ++b)
            {
                h ^= (bits >> (8 * b)) & 0xffu;
                h *= 0x100000001b3ull;
            }
        }

        return h;
    }

    inline bool environmentFlag (const char* name)
    {
        const char* value = std::getenv (name);
        return value != nullptr && std::string (value) == "1";
    }

    inline bool writingRecordings()   { return environmentFlag ("N75_WRITE_RECORDINGS"); }

    // The folder of the recordings: N75_RECORDINGS_DIR in the environment (for comparing two
    // builds of the engine with each other), else the project's own.
    inline std::string recordingsFolder()
    {
        const char* folder = std::getenv ("N75_RECORDINGS_DIR");
        return folder != nullptr && *folder != 0 ? std::string (folder) : std::string (N75_RECORDINGS_DIR);
    }
    inline bool expectingBitExact()   { return environmentFlag ("N75_EXPECT_BIT_EXACT"); }

    constexpr double recordingScale = 4194304.0;   // 2^22: +-2 fills 24 bits
    constexpr char recordingMagic[4] { 'N', '7', 'R', '1' };

    inline void putLittleEndian (std::string& out, uint64_t v, int bytes)
    {
        for (int b = 0; b < bytes; ++b)
            out.push_back ((char) ((v >> (8 * b)) & 0xffu));
    }

    inline uint64_t getLittleEndian (const std::string& in, size_t at, int bytes)
    {
        uint64_t v = 0;

        for (int b = 0; b < bytes; ++b)
            v |= (uint64_t) (uint8_t) in[at + (size_t) b] << (8 * b);

        return v;
    }

    inline bool writeRecording (const std::string& path, int channels, const std::vector<double>& samples)
    {
        std::string data (recordingMagic, recordingMagic + 4);
        putLittleEndian (data, (uint64_t) channels, 4);
        putLittleEndian (data, (uint64_t) samples.size(), 4);
        putLittleEndian (data, hashSamples (samples), 8);

        for (const double s : samples)
        {
            const auto q = (int32_t) std::clamp (std::lround (s * recordingScale), -8388608L, 8388607L);
            putLittleEndian (data, (uint64_t) (uint32_t) q, 3);
        }

        std::ofstream file (path, std::ios::binary | std::ios::trunc);
        file.write (data.data(), (std::streamsize) data.size());
        return file.good();
    }

    inline std::optional<Recording> readRecording (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);
        const std::string data ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

        if (data.size() < 20 || ! std::equal (recordingMagic, recordingMagic + 4, data.begin()))
            return std::nullopt;

        Recording recording;
        recording.channels = (int) getLittleEndian (data, 4, 4);
        const auto count = (size_t) getLittleEndian (data, 8, 4);
        recording.hash = getLittleEndian (data, 12, 8);

        if (data.size() != 20 + 3 * count)
            return std::nullopt;

        recording.samples.resize (count);

        for (size_t i = 0; i < count; ++i)
        {
            auto q = (int32_t) getLittleEndian (data, 20 + 3 * i, 3);

            if (q >= 8388608)
                q -= 16777216;

            recording.samples[i] = (double) q / recordingScale;
        }

        return recording;
    }

    // How an output compares with its recording.
    struct RecordingComparison
    {
        bool sameShape = false;      // same channels and length
        bool bitExact = false;
        double peakError = 0.0;      // largest sample difference
        size_t worstIndex = 0;
        size_t changedSamples = 0;   // samples that no longer round to the recorded 24-bit value

        // What a test prints: bit-exact, the same at the recording's resolution, or the peak error.
        std::string describe() const
        {
            if (bitExact)
                return "bit-exact";

            if (changedSamples == 0)
                return "within the recording's 24-bit resolution (-138 dB)";

            return "peak difference " + std::to_string (20.0 * std::log10 (peakError)) + " dB in "
                 + std::to_string (changedSamples) + " samples";
        }
    };

    inline RecordingComparison compareWithRecording (const Recording& recording, int channels,
                                                     const std::vector<double>& samples)
    {
        RecordingComparison result;
        result.sameShape = recording.channels == channels && recording.samples.size() == samples.size();

        if (! result.sameShape)
            return result;

        result.bitExact = hashSamples (samples) == recording.hash;

        for (size_t i = 0; i < samples.size(); ++i)
        {
            // A sample that is not finite counts as the largest error.
            const double e = std::isfinite (samples[i]) ? std::abs (samples[i] - recording.samples[i]) : 1.0e9;

            if (e > result.peakError)
            {
                result.peakError = e;
                result.worstIndex = i;
            }

            if (std::lround (samples[i] * recordingScale) != std::lround (recording.samples[i] * recordingScale))
                ++result.changedSamples;
        }

        return result;
    }

    // Renders on the engine's SSE2 reference paths and, where the processor has AVX2, once more on
    // its wide paths, which must give the same output bit for bit. Answers the reference output.
    inline std::vector<double> renderOnEveryPath (const std::function<std::vector<double>()>& render)
    {
        widevectors::setAllowed (false);
        auto reference = render();
        widevectors::setAllowed (true);

        if (widevectors::available())
        {
            EXPECT_EQ (hashSamples (render()), hashSamples (reference)) << "the AVX2 paths differ from the SSE2 paths";
        }

        return reference;
    }

    // The test of one scenario: render (on every path, and twice when writing, to prove it
    // repeats) and either write the recording at path or compare with it, within -120 dBFS plus
    // the stored samples' half step.
    inline void checkAgainstRecording (const std::string& name, const std::string& path, int channels,
                                       const std::function<std::vector<double>()>& render)
    {
        SCOPED_TRACE (name);
        const auto output = renderOnEveryPath (render);

        if (writingRecordings())
        {
            ASSERT_EQ (hashSamples (output), hashSamples (render())) << "the scenario does not repeat exactly";
            ASSERT_TRUE (writeRecording (path, channels, output));
            return;
        }

        const auto recording = readRecording (path);
        ASSERT_TRUE (recording.has_value()) << path;

        const auto result = compareWithRecording (*recording, channels, output);
        ASSERT_TRUE (result.sameShape);
        std::printf ("  %-30s %s\n", name.c_str(), result.describe().c_str());

        EXPECT_LE (result.peakError, 1.0e-6 + 0.5 / recordingScale)
            << "frame " << result.worstIndex / (size_t) channels << ", channel " << result.worstIndex % (size_t) channels;

        if (expectingBitExact())
        {
            EXPECT_TRUE (result.bitExact);
        }
    }
}
