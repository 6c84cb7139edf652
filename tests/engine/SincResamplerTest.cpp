#include "engine/ConverterModel.h"
#include "engine/SincResampler.h"
#include "engine/WideVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    std::vector<double> sine (double freq, double rate, int length, double amplitude = 1.0)
    {
        std::vector<double> v ((size_t) length);

        for (int i = 0; i < length; ++i)
            v[(size_t) i] = amplitude * std::sin (2.0 * pi * freq * i / rate);

        return v;
    }

    // Feeds the whole input in blocks of blockSize, taking every ready output.
    std::vector<double> resampleAll (SincResampler& r, const std::vector<double>& in, int blockSize)
    {
        std::vector<double> out;
        std::vector<double> buffer ((size_t) (blockSize / r.getRatio()) + 8);

        for (size_t pos = 0; pos < in.size(); pos += (size_t) blockSize)
        {
            const int n = (int) std::min ((size_t) blockSize, in.size() - pos);
            const int got = r.process (buffer.data(), (int) buffer.size(), in.data() + pos, n);
            out.insert (out.end(), buffer.begin(), buffer.begin() + got);
        }

        return out;
    }

    // Amplitude of one frequency in a Hann-windowed stretch of a signal.
    double toneAmplitude (const std::vector<double>& y, size_t start, size_t count, double freq, double rate)
    {
        std::complex<double> acc;
        double windowSum = 0.0;

        for (size_t i = 0; i < count; ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) count);
            acc += w * y[start + i] * std::polar (1.0, -2.0 * pi * freq * (double) (start + i) / rate);
            windowSum += w;
        }

        return 2.0 * std::abs (acc) / windowSum;
    }

    double toDb (double gain) { return 20.0 * std::log10 (gain); }
}

// Kernel length from the Kaiser formula (86.74 dB, 8000 Hz transition at the source rate) and the
// cutoff at 16 kHz as a fraction of the source Nyquist frequency.
TEST (SincResampler, KernelDesignPerRate)
{
    struct Case { double source, target; int halfTaps; double cutoff; };
    const double nan = std::nan ("");
    const Case cases[] = {
        { 48000.0, 32000.0, 17, 2.0 / 3.0 },     { 44100.0, 32000.0, 16, 32000.0 / 44100.0 },
        { 96000.0, 32000.0, 33, 1.0 / 3.0 },     { 192000.0, 32000.0, 66, 1.0 / 6.0 },
        { 88200.0, 32000.0, 31, 32000.0 / 88200.0 },
        { 32000.0, 44100.0, 11, 1.0 },           { 32000.0, 48000.0, 11, 1.0 },
        { 32000.0, 96000.0, 11, 1.0 },           { 32000.0, 192000.0, 11, 1.0 },
        { 32000.0, 32000.0, 11, 1.0 },
        { 22050.0, 32000.0, 8, 1.0 },            // cutoff above the source Nyquist is limited to 1
        { 16000.0, 32000.0, 6, 1.0 },
        { 8000.0, 32000.0, 4, 1.0 },             // (M + 1) / 2 = 3 is below 5: 4
        { 768000.0, 32000.0, 264, 0.05 },        // cutoff limited to 0.05
        { 0.0, 48000.0, 11, 1.0 },               // unusable rates count as 32000 Hz
        { nan, 48000.0, 11, 1.0 },
        { -44100.0, 48000.0, 11, 1.0 },
    };

    for (const auto& c : cases)
    {
        SincResampler r (c.source, c.target);
        const double source = c.source > 0.0 ? c.source : 32000.0;
        EXPECT_EQ (r.getHalfTaps(), c.halfTaps) << c.source;
        EXPECT_NEAR (r.getCutoff(), c.cutoff, 1.0e-12) << c.source;
        EXPECT_DOUBLE_EQ (r.getRatio(), source / c.target) << c.source;
        EXPECT_DOUBLE_EQ (r.getReadPosition(), c.halfTaps + 8.0) << c.source;
    }
}

// At equal rates row 0 of the kernel is a unit impulse: the input comes out exactly, N + 2 late.
TEST (SincResampler, EqualRatesDelayByHalfTapsPlusTwo)
{
    SincResampler r (32000.0, 32000.0);
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> in (3000);
    for (auto& v : in)
        v = dist (rng);

    const auto out = resampleAll (r, in, 333);
    ASSERT_GE (out.size(), in.size() - 20);

    for (size_t m = 0; m < out.size(); ++m)
        ASSERT_NEAR (out[m], m < 13 ? 0.0 : in[m - 13], 1.0e-12) << m;
}

TEST (SincResampler, DelayOffsetAddsFractionalDelay)
{
    struct Case { double requested, applied; };
    const Case cases[] = { { 0.0, 0.0 }, { 0.5, 0.5 }, { 2.25, 2.25 }, { 8.0, 8.0 },
                           { 9.5, 8.0 }, { -1.0, 0.0 }, { std::nan (""), 0.0 } };
    const double freq = 1000.0;

    for (const auto& c : cases)
    {
        SincResampler r (32000.0, 32000.0);
        r.setDelayOffset (c.requested);
        EXPECT_DOUBLE_EQ (r.getDelayOffset(), c.applied);

        const auto out = resampleAll (r, sine (freq, 32000.0, 4000), 256);
        ASSERT_GT (out.size(), 3000u);

        for (size_t m = 200; m < out.size(); ++m)
            ASSERT_NEAR (out[m], std::sin (2.0 * pi * freq * ((double) m - 13.0 - c.applied) / 32000.0), 1.0e-4)
                << "offset " << c.requested << " sample " << m;
    }
}

// Tones up to 12 kHz pass untouched; tones from 20 kHz (the edge of the 8 kHz transition band
// around 16 kHz) come out at the design's stop-band attenuation or below, as aliases going down
// and as images going up.
TEST (SincResampler, PassbandAndStopband)
{
    struct Case { double source, target, toneHz, measuredHz; bool passes; };
    const Case cases[] = {
        { 44100.0, 32000.0, 1000.0, 1000.0, true },    { 44100.0, 32000.0, 12000.0, 12000.0, true },
        { 48000.0, 32000.0, 1000.0, 1000.0, true },    { 48000.0, 32000.0, 12000.0, 12000.0, true },
        { 96000.0, 32000.0, 10000.0, 10000.0, true },  { 192000.0, 32000.0, 12000.0, 12000.0, true },
        { 32000.0, 44100.0, 12000.0, 12000.0, true },  { 32000.0, 48000.0, 1000.0, 1000.0, true },
        { 32000.0, 96000.0, 10000.0, 10000.0, true },  { 32000.0, 192000.0, 12000.0, 12000.0, true },
        { 44100.0, 32000.0, 21000.0, 11000.0, false }, { 48000.0, 32000.0, 21000.0, 11000.0, false },
        { 48000.0, 32000.0, 20000.0, 12000.0, false }, { 96000.0, 32000.0, 21000.0, 11000.0, false },
        { 96000.0, 32000.0, 40000.0, 8000.0, false },  { 192000.0, 32000.0, 21000.0, 11000.0, false },
        { 192000.0, 32000.0, 70000.0, 6000.0, false },
        { 32000.0, 44100.0, 11000.0, 21000.0, false }, { 32000.0, 48000.0, 12000.0, 20000.0, false },
        { 32000.0, 48000.0, 1000.0, 31000.0, false },  { 32000.0, 96000.0, 10000.0, 22000.0, false },
        { 32000.0, 192000.0, 12000.0, 20000.0, false },
    };

    for (const auto& c : cases)
    {
        SincResampler r (c.source, c.target);
        const auto out = resampleAll (r, sine (c.toneHz, c.source, (int) c.source), 512);
        const auto window = (size_t) (c.target / 2);
        ASSERT_GT (out.size(), window + 4000);

        const double db = toDb (toneAmplitude (out, 2000, window, c.measuredHz, c.target));

        if (c.passes)
            EXPECT_NEAR (db, 0.0, 0.005) << c.source << " -> " << c.target << " at " << c.toneHz;
        else
            EXPECT_LT (db, -84.0) << c.source << " -> " << c.target << " at " << c.toneHz;
    }
}

// Host -> 32 kHz -> host, as the engine runs it: the sine returns at full amplitude, late by
// (Nin + 2) host samples plus (Nout + 2) internal samples.
TEST (SincResampler, RoundTripArrivesAtTheLatency)
{
    struct Case { double host; int inHalfTaps; double latencyHostSamples; };
    const Case cases[] = {
        { 44100.0, 16, 18.0 + 13.0 * 44100.0 / 32000.0 },    // 35.915625
        { 48000.0, 17, 19.0 + 19.5 },
        { 96000.0, 33, 35.0 + 39.0 },
        { 192000.0, 66, 68.0 + 78.0 },
    };

    for (const auto& c : cases)
    {
        for (double freq : { 997.0, 5000.0 })
        {
            SincResampler down (c.host, 32000.0), up (32000.0, c.host);
            EXPECT_EQ (down.getHalfTaps(), c.inHalfTaps);
            EXPECT_EQ (up.getHalfTaps(), 11);

            const double amplitude = 0.8;
            const auto in = sine (freq, c.host, (int) (c.host / 4), amplitude);
            const auto out = resampleAll (up, resampleAll (down, in, 480), 321);
            ASSERT_GT (out.size(), in.size() - 200);

            double worst = 0.0;
            for (size_t m = 400; m < out.size(); ++m)
            {
                const double expected = amplitude * std::sin (2.0 * pi * freq * ((double) m - c.latencyHostSamples) / c.host);
                worst = std::max (worst, std::abs (out[m] - expected));
            }

            EXPECT_LT (worst, 2.0e-4) << c.host << " Hz host, " << freq << " Hz tone";
        }
    }
}

// A short maxOut stops a call early; the following calls carry on where it stopped, so the
// stream is exactly the one that unlimited calls give. The history must keep the unread input.
TEST (SincResampler, ShortMaxOutContinuesTheStream)
{
    struct Case { double source, target, delayOffset; std::vector<int> maxOuts; };
    const Case cases[] = {
        { 48000.0, 32000.0, 0.0, { 0, 1, 700 } },
        { 32000.0, 48000.0, 3.7, { 2, 0, 0, 1500 } },
        { 44100.0, 32000.0, 8.0, { 5, 900 } },
        { 32000.0, 192000.0, 0.5, { 1, 3, 0, 2500 } },
        { 192000.0, 32000.0, 1.25, { 0, 0, 300 } },
        { 32000.0, 32000.0, 0.0, { 1, 0, 800 } },
    };

    std::mt19937 rng (11);
    std::uniform_int_distribution<int> sizes (1, 150);
    std::uniform_real_distribution<double> noise (-1.0, 1.0);

    for (const auto& c : cases)
    {
        std::vector<double> in (20000);
        for (auto& v : in)
            v = noise (rng);

        SincResampler reference (c.source, c.target);
        reference.setDelayOffset (c.delayOffset);
        std::vector<double> expected ((size_t) (in.size() / reference.getRatio()) + 16);
        // One call far beyond the reserved block also checks that large blocks are split cleanly.
        expected.resize ((size_t) reference.process (expected.data(), (int) expected.size(), in.data(), (int) in.size()));

        SincResampler limited (c.source, c.target);
        limited.setDelayOffset (c.delayOffset);
        std::vector<double> got, buffer (4000);
        size_t pos = 0;

        for (size_t call = 0; pos < in.size(); ++call)
        {
            const int n = std::min (sizes (rng), (int) (in.size() - pos));
            const int maxOut = c.maxOuts[call % c.maxOuts.size()];
            const int written = limited.process (buffer.data(), maxOut, in.data() + pos, n);
            ASSERT_LE (written, std::max (maxOut, 0));
            got.insert (got.end(), buffer.begin(), buffer.begin() + written);
            pos += (size_t) n;
        }

        ASSERT_GT (got.size(), expected.size() - (size_t) (600 / reference.getRatio()));
        for (size_t m = 0; m < std::min (got.size(), expected.size()); ++m)
            ASSERT_EQ (got[m], expected[m]) << c.source << " -> " << c.target << " output " << m;
    }
}

// A caller that keeps taking fewer outputs than are ready, with every size and offset changing,
// must never make the resampler read outside its buffer (run under AddressSanitizer) or put out
// anything but the band-limited input.
TEST (SincResampler, StarvedAndIrregularCallsStayBounded)
{
    const double rates[][2] = { { 48000.0, 32000.0 }, { 32000.0, 44100.0 }, { 32000.0, 192000.0 },
                                { 192000.0, 32000.0 }, { 32000.0, 32000.0 } };
    std::mt19937 rng (5);
    std::uniform_int_distribution<int> sizes (-2, 1400);
    std::uniform_int_distribution<int> limits (0, 4);
    std::uniform_real_distribution<double> offsets (-1.0, 9.0);

    for (const auto& rate : rates)
    {
        SincResampler r (rate[0], rate[1]);
        r.reserve (64);
        std::vector<double> in (1400), out (20000, 0.0);
        int total = 0, phase = 0;

        for (int call = 0; call < 3000; ++call)
        {
            r.setDelayOffset (offsets (rng));
            const int n = sizes (rng);
            for (int i = 0; i < n; ++i, ++phase)
                in[(size_t) i] = std::sin (2.0 * pi * 440.0 * phase / rate[0]);

            const int maxOut = call % 50 == 49 ? 20000 : limits (rng);
            const int written = r.process (out.data(), maxOut, in.data(), n);
            ASSERT_GE (written, 0);
            ASSERT_LE (written, maxOut);
            total += written;

            for (int i = 0; i < written; ++i)
                ASSERT_TRUE (std::abs (out[(size_t) i]) < 1.5) << out[(size_t) i];   // overshoot at drops

            ASSERT_GE (r.getReadPosition() - r.getDelayOffset(), (double) r.getHalfTaps());
        }

        EXPECT_GT (total, 0);
    }
}

TEST (SincResampler, EmptyCallsChangeNothing)
{
    SincResampler touched (44100.0, 32000.0), untouched (44100.0, 32000.0);
    const auto in = sine (3000.0, 44100.0, 900);
    double out[64] {};

    for (auto* r : { &touched, &untouched })
        EXPECT_GT (r->process (out, 64, in.data(), 70), 0);

    const double position = touched.getReadPosition();
    EXPECT_EQ (touched.process (out, 64, in.data(), 0), 0);
    EXPECT_EQ (touched.process (out, 64, in.data(), -5), 0);
    EXPECT_EQ (touched.process (out, 64, nullptr, 10), 0);
    EXPECT_DOUBLE_EQ (touched.getReadPosition(), position);

    double a[700], b[700];
    const int na = touched.process (a, 700, in.data() + 70, 800);
    const int nb = untouched.process (b, 700, in.data() + 70, 800);
    ASSERT_EQ (na, nb);
    for (int i = 0; i < na; ++i)
        EXPECT_EQ (a[i], b[i]) << i;
}

// The read position counts from the kept history, however the stream was cut into calls (the
// history moves to the front of the buffer only now and then, not after every call). Its
// fraction is where the outputs written leave it: the count times the ratio's numerator, modulo
// its denominator, over the denominator (the whole part moves with the history).
TEST (SincResampler, ReadPositionDoesNotDependOnTheCalls)
{
    struct Rate { double source, target; int numerator, denominator; };
    const Rate rates[] = { { 48000.0, 32000.0, 3, 2 }, { 32000.0, 48000.0, 2, 3 }, { 44100.0, 32000.0, 441, 320 },
                           { 32000.0, 32000.0, 1, 1 } };
    std::mt19937 rng (3);
    std::uniform_int_distribution<int> sizes (1, 150);

    for (const auto& rate : rates)
    {
        const auto in = sine (1000.0, rate.source, 7000);
        SincResampler whole (rate.source, rate.target), cut (rate.source, rate.target);
        std::vector<double> out (20000);
        const int written = whole.process (out.data(), (int) out.size(), in.data(), (int) in.size());
        const double position = whole.getReadPosition();
        EXPECT_NEAR (position - std::floor (position),
                     (double) ((written * rate.numerator) % rate.denominator) / rate.denominator, 1.0e-9)
            << rate.source << " -> " << rate.target << ", " << written << " written";

        for (size_t pos = 0; pos < in.size();)
        {
            const int n = std::min (sizes (rng), (int) (in.size() - pos));
            cut.process (out.data(), (int) out.size(), in.data() + pos, n);
            pos += (size_t) n;
        }

        EXPECT_EQ (cut.getReadPosition(), whole.getReadPosition()) << rate.source << " -> " << rate.target;
    }
}

TEST (SincResampler, ResetAndPrepareClearTheHistory)
{
    const auto noise = sine (7777.0, 48000.0, 2000, 0.9);
    const auto in = sine (500.0, 48000.0, 2000);
    const auto fresh = [&] { SincResampler r (48000.0, 32000.0); return resampleAll (r, in, 256); }();

    SincResampler r (48000.0, 32000.0);
    r.setDelayOffset (2.0);
    resampleAll (r, noise, 100);
    r.setDelayOffset (0.0);
    r.reset();
    EXPECT_EQ (resampleAll (r, in, 256), fresh);

    resampleAll (r, noise, 100);
    r.prepare (96000.0, 32000.0);
    r.prepare (48000.0, 32000.0);
    EXPECT_EQ (resampleAll (r, in, 256), fresh);
}

// Two resamplers fed alike run as one pair and give exactly what each gives on its own, whatever
// the blocks, with one stream silent for a while and a delay offset that changes; a pair that is
// not in step (here: different offsets) falls back to two calls. Input written straight into the
// pair's input space gives the same as input the calls copy.
TEST (SincResampler, PairedStreamsMatchSeparateOnes)
{
    // inPlace: the pair's input is written straight into its input space, the separate ones copy.
    struct Case { double source, target; double offsetB; bool inPlace; };
    const Case cases[] { { 48000.0, 32000.0, 0.0, false }, { 32000.0, 44100.0, 0.0, false }, { 32000.0, 96000.0, 0.0, false },
                         { 44100.0, 32000.0, 0.0, false }, { 32000.0, 48000.0, 1.5, false },
                         { 32000.0, 48000.0, 0.0, true }, { 48000.0, 32000.0, 0.0, true }, { 32000.0, 44100.0, 1.5, true } };

    for (const auto& c : cases)
    {
        SincResampler a (c.source, c.target), b (c.source, c.target), soloA (c.source, c.target), soloB (c.source, c.target);

        for (auto* r : { &a, &b, &soloA, &soloB })
            r->reserve (512);

        std::vector<double> outA (2048), outB (2048), expectedA (2048), expectedB (2048);
        uint64_t noise = 77;
        int block = 1;

        for (int call = 0; call < 300; ++call)
        {
            block = (block * 7 + 13) % 512 + 1;
            std::vector<double> inA ((size_t) block), inB ((size_t) block);

            for (int i = 0; i < block; ++i)
            {
                inA[(size_t) i] = ConverterModel::nextTriangular (noise);
                inB[(size_t) i] = (call > 100 && call < 180) ? 0.0 : 0.5 * ConverterModel::nextTriangular (noise);
            }

            const double offset = call < 150 ? 2.25 : 0.75;
            a.setDelayOffset (offset);
            soloA.setDelayOffset (offset);
            b.setDelayOffset (offset + c.offsetB);
            soloB.setDelayOffset (offset + c.offsetB);

            const double* feedA = inA.data();
            const double* feedB = inB.data();

            if (c.inPlace)
            {
                double* const spaceA = a.inputSpace (block);
                double* const spaceB = b.inputSpace (block);
                ASSERT_TRUE (spaceA != nullptr && spaceB != nullptr) << c.source << " call " << call;
                feedA = std::copy (inA.begin(), inA.end(), spaceA) - block;
                feedB = std::copy (inB.begin(), inB.end(), spaceB) - block;
            }

            int writtenA = 0, writtenB = 0;
            SincResampler::processPair (a, b, outA.data(), outB.data(), 2048, feedA, feedB, block, writtenA, writtenB);
            ASSERT_EQ (writtenA, soloA.process (expectedA.data(), 2048, inA.data(), block)) << c.source << " call " << call;
            ASSERT_EQ (writtenB, soloB.process (expectedB.data(), 2048, inB.data(), block)) << c.source << " call " << call;

            for (int i = 0; i < writtenA; ++i)
                ASSERT_EQ (std::bit_cast<uint64_t> (outA[(size_t) i]), std::bit_cast<uint64_t> (expectedA[(size_t) i]))
                    << c.source << " call " << call << " sample " << i;

            for (int i = 0; i < writtenB; ++i)
                ASSERT_EQ (std::bit_cast<uint64_t> (outB[(size_t) i]), std::bit_cast<uint64_t> (expectedB[(size_t) i]))
                    << c.source << " call " << call << " sample " << i;
        }
    }
}

// The AVX2 form of the paired pass gives the SSE2 form's output bit for bit: kernels whose length
// is a multiple of four taps and kernels with two taps left over, a silent stretch in one stream.
TEST (SincResampler, WidePathsMatchTheReference)
{
    if (! widevectors::available())
        GTEST_SKIP() << "the processor has no AVX2";

    struct Case { double source, target; };
    const Case cases[] { { 48000.0, 32000.0 }, { 32000.0, 48000.0 }, { 44100.0, 32000.0 }, { 32000.0, 96000.0 } };

    const auto render = [] (const Case& c, bool wide)
    {
        widevectors::setAllowed (wide);
        SincResampler a (c.source, c.target), b (c.source, c.target);
        a.reserve (512);
        b.reserve (512);
        a.setDelayOffset (1.75);
        b.setDelayOffset (1.75);

        std::vector<double> out, outA (2048), outB (2048);
        uint64_t noise = 5;

        for (int call = 0; call < 100; ++call)
        {
            std::vector<double> inA (384), inB (384);

            for (size_t i = 0; i < inA.size(); ++i)
            {
                inA[i] = ConverterModel::nextTriangular (noise);
                inB[i] = (call > 30 && call < 60) ? 0.0 : ConverterModel::nextTriangular (noise);
            }

            int writtenA = 0, writtenB = 0;
            SincResampler::processPair (a, b, outA.data(), outB.data(), 2048, inA.data(), inB.data(), 384, writtenA, writtenB);
            out.insert (out.end(), outA.begin(), outA.begin() + writtenA);
            out.insert (out.end(), outB.begin(), outB.begin() + writtenB);
        }

        widevectors::setAllowed (true);
        return out;
    };

    for (const auto& c : cases)
    {
        const auto reference = render (c, false), wide = render (c, true);
        ASSERT_EQ (reference.size(), wide.size());

        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_EQ (std::bit_cast<uint64_t> (wide[i]), std::bit_cast<uint64_t> (reference[i])) << c.source << " at " << i;
    }
}

// A pair that ran in step keeps its shortcut only until one of the two changes outside the pair:
// after each change, made to either one, the pair's output still equals what each gives alone,
// bit for bit, and so do the counts written.
TEST (SincResampler, PairLeavesStepWhenOneChanges)
{
    using Change = void (*) (SincResampler& r, const SincResampler& earlier);
    struct Case { const char* name; Change change; };
    static const std::vector<double> solo (200, 0.25);
    const Case cases[] {
        { "reset", [] (SincResampler& r, const SincResampler&) { r.reset(); } },
        { "new delay offset", [] (SincResampler& r, const SincResampler&) { r.setDelayOffset (3.5); } },
        { "call of its own", [] (SincResampler& r, const SincResampler&)
          {
              std::vector<double> out (400);
              r.process (out.data(), (int) out.size(), solo.data(), (int) solo.size());
          } },
        { "prepared again", [] (SincResampler& r, const SincResampler&) { r.prepare (48000.0, 32000.0); r.reserve (512); } },
        { "other rates", [] (SincResampler& r, const SincResampler&) { r.prepare (44100.0, 32000.0); r.reserve (512); } },
        { "reserved again", [] (SincResampler& r, const SincResampler&) { r.reserve (256); } },
        { "copy of an earlier state", [] (SincResampler& r, const SincResampler& earlier) { r = earlier; } },
        { "moved from an earlier state", [] (SincResampler& r, const SincResampler& earlier) { r = SincResampler (earlier); } },
    };

    for (const auto& c : cases)
        for (int changed = 0; changed < 2; ++changed)
        {
            SincResampler pair[2] { SincResampler (48000.0, 32000.0), SincResampler (48000.0, 32000.0) };
            SincResampler alone[2] { SincResampler (48000.0, 32000.0), SincResampler (48000.0, 32000.0) };

            for (auto* r : { &pair[0], &pair[1], &alone[0], &alone[1] })
                r->reserve (512);

            SincResampler earlierPair, earlierAlone;
            std::vector<double> out[2], expected[2];

            for (auto& v : out)
                v.resize (2048);

            for (auto& v : expected)
                v.resize (2048);

            uint64_t noise = 91;

            for (int call = 0; call < 40; ++call)
            {
                if (call == 10)
                {
                    earlierPair = pair[changed];
                    earlierAlone = alone[changed];
                }

                if (call == 20)
                {
                    c.change (pair[changed], earlierPair);
                    c.change (alone[changed], earlierAlone);
                }

                const int block = 64 + (call * 37) % 200;
                std::vector<double> in[2] { std::vector<double> ((size_t) block), std::vector<double> ((size_t) block) };

                for (int i = 0; i < block; ++i)
                    for (auto& v : in)
                        v[(size_t) i] = ConverterModel::nextTriangular (noise);

                int written[2] {};
                SincResampler::processPair (pair[0], pair[1], out[0].data(), out[1].data(), 2048, in[0].data(),
                                            in[1].data(), block, written[0], written[1]);

                for (int s = 0; s < 2; ++s)
                {
                    ASSERT_EQ (written[s], alone[s].process (expected[s].data(), 2048, in[s].data(), block))
                        << c.name << ", stream " << s << " changed " << changed << ", call " << call;

                    for (int i = 0; i < written[s]; ++i)
                        ASSERT_EQ (std::bit_cast<uint64_t> (out[s][(size_t) i]), std::bit_cast<uint64_t> (expected[s][(size_t) i]))
                            << c.name << ", stream " << s << " changed " << changed << ", call " << call << ", sample " << i;
                }
            }
        }
}
