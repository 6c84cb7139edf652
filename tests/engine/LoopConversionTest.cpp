#include "engine/LoopConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // Identity everywhere except plain gains on the sections that tell the paths apart: the
    // first section of voicing set k has gain voicingGain[k], the playback section 0.75, the
    // record section 0.5 and record-by-MULTIPLY section 14 + k the gain recordGain[k].
    constexpr double voicingGain[4] { 0.5, 0.25, 2.0, 4.0 };
    constexpr double recordGain[4] { 1.0, 1.5, 3.0, 0.125 };

    CalibrationTable gainTable()
    {
        auto t = CalibrationTable::identity();
        for (int k = 0; k < 4; ++k)
        {
            t.values[(size_t) (6 * 3 * k)] = voicingGain[k];
            t.values[(size_t) (6 * (14 + k))] = recordGain[k];
        }
        t.values[6 * 13] = 0.75;
        t.values[6 * 12] = 0.5;
        return t;
    }

    struct FactorCase { int m; int repeats; int set; };
    const FactorCase factorCases[] = { { 1, 1, 0 }, { 2, 2, 1 }, { 3, 3, 0 }, { 4, 4, 2 }, { 5, 5, 0 },
                                       { 8, 8, 3 }, { 0, 1, 0 }, { -2, 1, 0 }, { 16, 8, 3 } };
}

// Each memory sample is held for m internal samples and passes the playback filter and the
// voicing set of m.
TEST (LoopConversion, RenderRepeatsThroughThePlaybackPath)
{
    const std::vector<float> loop { 0.1f, -0.2f, 0.3f, 0.05f };

    for (const auto& c : factorCases)
    {
        const auto out = renderLoopAtMultiply (gainTable(), loop.data(), (int) loop.size(), c.m);
        ASSERT_EQ (out.size(), loop.size() * (size_t) c.repeats) << c.m;

        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ (out[i], (float) ((double) loop[i / (size_t) c.repeats] * 0.75 * voicingGain[c.set])) << c.m;
    }

    EXPECT_TRUE (renderLoopAtMultiply (gainTable(), loop.data(), 0, 4).empty());
    EXPECT_TRUE (renderLoopAtMultiply (gainTable(), loop.data(), -1, 4).empty());
}

// The peak is taken on the record path (voicing, record section, record section of m), once per
// sample: a two-tap record section shows whether samples were repeated.
TEST (LoopConversion, PeakIsMeasuredOnTheRecordPath)
{
    const std::vector<float> loop { 0.5f, -0.5f, 0.25f };
    auto table = gainTable();
    table.values[6 * 12 + 1] = 0.5;   // record section: 0.5 x[n] + 0.5 x[n-1]

    for (const auto& c : factorCases)
    {
        const double expected = 0.5 * 0.5 * voicingGain[c.set] * recordGain[c.set];
        EXPECT_EQ (measureRenderedPeak (table, loop.data(), 3, c.m), expected) << c.m;
    }

    EXPECT_EQ (measureRenderedPeak (table, loop.data(), 0, 1), 0.0);
}

// Of every m converted samples the last one is kept. On HARDWARE's 1/512 grid the converter
// returns loud samples exactly.
TEST (LoopConversion, ConvertKeepsTheLastOfEveryMSamples)
{
    std::vector<float> audio (10);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = (float) (i + 130) / 512.0f;

    struct Case { int m; std::vector<size_t> kept; };
    const Case cases[] = { { 4, { 3, 7 } }, { 3, { 2, 5, 8 } }, { 1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
                           { 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } }, { 8, { 7 } }, { 16, { 7 } } };

    for (const auto& c : cases)
    {
        const auto out = convertImportedAudio (CalibrationTable::identity(), audio.data(), 10, c.m, true);
        ASSERT_EQ (out.size(), c.kept.size()) << c.m;
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ (out[i], audio[c.kept[i]]) << c.m;
    }

    EXPECT_TRUE (convertImportedAudio (CalibrationTable::identity(), audio.data(), 0, 1, true).empty());
}

// Silence raises the converter's gain by 10 dB after every 800 quiet samples, up to 30 dB; from
// then on its dither alone makes whole quantiser steps of 1/512, divided by sqrt(1000).
TEST (LoopConversion, ConvertingSilenceRangesUpTo30dB)
{
    const std::vector<float> zeros (4000, 0.0f);
    const auto out = convertImportedAudio (CalibrationTable::identity(), zeros.data(), 4000, 1, true);
    ASSERT_EQ (out.size(), 4000u);

    const auto steps = [] (float v, double gain) { return (double) v * 512.0 * gain; };
    const auto isWhole = [] (double v) { return std::abs (v - std::round (v)) < 1e-4; };

    for (size_t i = 0; i < 1600; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;   // the dither is below half a step at 0 and 10 dB

    int nonZero20 = 0, nonZero30 = 0, finerThan20 = 0;

    for (size_t i = 1600; i < 2400; ++i)
    {
        ASSERT_TRUE (isWhole (steps (out[i], 10.0))) << i;
        nonZero20 += out[i] != 0.0f ? 1 : 0;
    }

    for (size_t i = 2400; i < 4000; ++i)
    {
        ASSERT_TRUE (isWhole (steps (out[i], std::sqrt (1000.0)))) << i;
        nonZero30 += out[i] != 0.0f ? 1 : 0;
        finerThan20 += isWhole (steps (out[i], 10.0)) ? 0 : 1;
    }

    EXPECT_GT (nonZero20, 0);
    EXPECT_GT (nonZero30, 0);
    EXPECT_GT (finerThan20, 0);
}

// Rendering a loop and converting the result back gives the loop again: the same length and the
// same level, within the converter's step.
TEST (LoopConversion, RenderThenConvertKeepsLengthAndLevel)
{
    std::vector<float> loop (300);
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] = (float) (0.6 * std::sin (0.05 * (double) i) * std::cos (0.013 * (double) i));

    const auto table = CalibrationTable::identity();

    for (const int m : { 1, 2, 3, 4, 8 })
    {
        for (const bool hardware : { false, true })
        {
            const auto rendered = renderLoopAtMultiply (table, loop.data(), (int) loop.size(), m);
            ASSERT_EQ (rendered.size(), loop.size() * (size_t) m);

            const auto back = convertImportedAudio (table, rendered.data(), (int) rendered.size(), m, hardware);
            ASSERT_EQ (back.size(), loop.size());

            const double step = hardware ? 1.0 / 512.0 : 1.0 / 1024.0;
            double peakIn = 0.0, peakOut = 0.0;

            for (size_t i = 0; i < loop.size(); ++i)
            {
                ASSERT_NEAR (back[i], loop[i], 1.5 * step) << m << " " << hardware << " at " << i;
                peakIn = std::max (peakIn, (double) std::abs (loop[i]));
                peakOut = std::max (peakOut, (double) std::abs (back[i]));
            }

            EXPECT_NEAR (peakOut, peakIn, step) << m << " " << hardware;
            EXPECT_NEAR (measureRenderedPeak (table, back.data(), (int) back.size(), m), peakIn, step);
        }
    }
}
