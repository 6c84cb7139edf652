/*
 * Checks a sample converter that adds dither, rounds to steps and switches its input gain by
 * signal level. A reference generator from JUCE predicts each dither value, which lets the tests
 * expect exact outputs instead of statistics. process runs one sample through gain, quantiser and
 * range logic, while quantise gives the HARDWARE conversion by itself. Generator state, quiet
 * count and range index carry over from call to call, so most tests build a fresh converter and
 * watch how many samples they feed it. The last tests cover passing dither between converters and
 * repeating a run after reset.
 */
#include "engine/ConverterModel.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr double sqrt10 = 3.1622776601683795;
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    // The emulation flag is set before prepare, which leaves it as it is. The converter comes back
    // at 0 dB with its generator at the seed.
    ConverterModel makeConverter (bool hardware, uint64_t seed = 0x5eed0075a, double rate = 32000.0)
    {
        ConverterModel c;
        c.hardware = hardware;
        c.prepare (rate, seed);
        return c;
    }

    // The dither values u1 - u2 that a converter seeded with `seed` uses, one per conversion,
    // taken from juce::Random as an independent source of the same generator.
    std::vector<double> referenceDither (uint64_t seed, int count)
    {
        juce::Random r ((juce::int64) seed);
        std::vector<double> d ((size_t) count);

        for (auto& e : d)
        {
            // Two statements fix the order of the draws. In a single expression the compiler could
            // evaluate either call first, which could flip the sign of the dither.
            const double u1 = r.nextDouble();
            e = u1 - r.nextDouble();
        }

        return d;
    }
}

TEST (ConverterGenerator, MatchesTheFirstStatesOfItsSeed)
{
    // (0x5eed0075 * 0x5deece66d + 11) mod 2^48 and on, worked out by hand.
    const uint64_t states[] { 0x609c3b2e4fdc, 0xc6ef3547a8b7, 0x2ba94bcb3ff6, 0x11d22bc93fc9 };
    const double values[] { 0.37738389847800136, 0.7770875261630863, 0.17055200296454132, 0.06961320550180972 };

    uint64_t state = ConverterModel::defaultSeed;

    for (size_t i = 0; i < 4; ++i)
    {
        // The state advances first, then its upper 32 bits of 48 become the fraction: 0x609c3b2e /
        // 2^32 = 0.377384. The state is passed by reference, so each pass continues from the last.
        EXPECT_DOUBLE_EQ (ConverterModel::nextUniform (state), values[i]) << i;
        EXPECT_EQ (state, states[i]) << i;
    }
}

TEST (ConverterGenerator, IsTheSameSequenceAsJuceRandom)
{
    // Zero and the largest 48-bit number mark the ends of the seed range; a wrong mask or a signed
    // shift would show up here.
    for (const uint64_t seed : { (uint64_t) 0x5eed0075, (uint64_t) 0x5eed0075a, (uint64_t) 0x5eed0075b,
                                 (uint64_t) 0, (uint64_t) 0xffffffffffff })
    {
        juce::Random reference ((juce::int64) seed);
        uint64_t state = seed;

        for (int i = 0; i < 5000; ++i)
        {
            const double u = ConverterModel::nextUniform (state);
            ASSERT_EQ (u, reference.nextDouble()) << "seed " << seed << " step " << i;
            // Equal outputs alone could hide a difference in the low 16 bits, which do not reach
            // the output until later steps, so the states are compared too.
            ASSERT_EQ (state, (uint64_t) reference.getSeed());
            ASSERT_GE (u, 0.0);
            ASSERT_LT (u, 1.0);
        }
    }
}

TEST (ConverterModel, PrepareSetsTheWindowSeedAndAmplitudeButNotTheEmulation)
{
    struct Case { double rate; int window; };
    // The window is 25 ms in samples, rounded: 44100 * 0.025 = 1102.5 gives 1103.
    const Case cases[] { { 32000.0, 800 }, { 44100.0, 1103 }, { 48000.0, 1200 }, { 8000.0, 200 } };

    for (const auto& c : cases)
    {
        ConverterModel m;
        EXPECT_EQ (m.seed, 0x5eed0075u);
        EXPECT_EQ (m.quietWindow, 800);
        // Every running field gets a value that differs from its start, so the checks below show
        // that prepare really resets it.
        m.hardware = true;
        m.rangeIndex = 2;
        m.quietCount = 17;
        m.rangeDownPending = true;
        m.handedOver = true;
        m.lastDither = 0.5;

        m.prepare (c.rate, 0x5eed0075b);
        EXPECT_EQ (m.quietWindow, c.window) << c.rate;
        EXPECT_EQ (m.seed, 0x5eed0075bu);
        EXPECT_EQ (m.generatorState, 0x5eed0075bu);
        // This comes to about 1.257e-4, or 0.064 of a 1/512 step. The raw dither lies between -1
        // and 1, so HARDWARE dither moves an input by less than 0.07 of a step.
        EXPECT_DOUBLE_EQ (m.ditherAmplitude, std::pow (10.0, -4.29) / 0.408);
        EXPECT_TRUE (m.hardware);
        EXPECT_EQ (m.rangeIndex, 0);
        EXPECT_EQ (m.quietCount, 0);
        EXPECT_FALSE (m.rangeDownPending);
        EXPECT_FALSE (m.handedOver);
        EXPECT_EQ (m.lastDither, 0.0);
    }
}

TEST (ConverterModel, EachConversionTakesTwoStepsWithTheFirstValueAsMinuend)
{
    auto c = makeConverter (true, 0x5eed0075a);
    const auto dither = referenceDither (0x5eed0075a, 200);
    juce::Random reference ((juce::int64) 0x5eed0075a);

    for (size_t i = 0; i < dither.size(); ++i)
    {
        c.quantise (0.1);
        ASSERT_EQ (c.lastDither, dither[i]) << i;
        // Two draws are thrown away for each conversion to keep the reference generator level with
        // the converter's.
        reference.nextDouble();
        reference.nextDouble();
        ASSERT_EQ (c.generatorState, (uint64_t) reference.getSeed());
    }

    // The MODERN quantiser advances the generator by the same two steps.
    auto modern = makeConverter (false, 0x5eed0075a);
    for (int i = 0; i < 200; ++i)
        modern.process (0.1);
    // Equal states after equally many conversions mean that switching the emulation does not shift
    // the dither sequence.
    EXPECT_EQ (modern.generatorState, c.generatorState);
}

TEST (ConverterModel, HardwareQuantiserSteps)
{
    // Dither stays below 0.07 of a step here, so these inputs convert the same for any seed.
    struct Case { double x; double expected; };
    // The range is lopsided: the top code is 511 / 512 = 0.998046875, while the bottom one reaches
    // -512 / 512. Larger and infinite inputs stop at these ends, and NaN becomes 0. Within the
    // range, 0.3 * 512 = 153.6 rounds to 154.
    const Case cases[] {
        { 1.0, 0.998046875 },            { -1.0, -1.0 },          { 0.999, 0.998046875 },
        { 5.0, 0.998046875 },            { -5.0, -1.0 },          { inf, 0.998046875 },
        { -inf, -1.0 },                  { notANumber, 0.0 },     { 0.3, 154.0 / 512 },
        { -0.3, -154.0 / 512 },          { 0.0001, 0.0 },         { 0.875, 448.0 / 512 },
        { 100.3 / 512, 100.0 / 512 },    { 100.7 / 512, 101.0 / 512 }, { -100.7 / 512, -101.0 / 512 },
    };

    for (const uint64_t seed : { (uint64_t) 0x5eed0075a, (uint64_t) 0x5eed0075b, (uint64_t) 12345 })
    {
        for (const auto& c : cases)
        {
            // A new converter for each case keeps the gain at 0 dB and starts each conversion at
            // the first dither value of the seed.
            auto m = makeConverter (true, seed);
            EXPECT_EQ (m.process (c.x), c.expected) << "x " << c.x << " seed " << seed;
            auto direct = makeConverter (false, seed);
            EXPECT_EQ (direct.quantise (c.x), c.expected) << "quantise ignores the flag, x " << c.x;
        }
    }
}

TEST (ConverterModel, HardwareDitherDecidesSamplesOnAHalfStep)
{
    // 0.5/512 lies exactly between two steps: the sign of the dither picks the step. The first
    // 800 conversions run at 0 dB before the quiet window raises the gain.
    const auto dither = referenceDither (0x5eed0075b, 799);
    auto c = makeConverter (true, 0x5eed0075b);
    int ups = 0;

    for (size_t i = 0; i < dither.size(); ++i)
    {
        // Zero dither leaves the input on the half step, which rounds away from zero, so 0 belongs
        // to the upper step.
        const double expected = dither[i] >= 0.0 ? 1.0 / 512 : 0.0;
        ASSERT_EQ (c.process (0.5 / 512), expected) << i;
        ups += expected > 0.0 ? 1 : 0;
    }

    // The dither is symmetrical about zero, so about half of the 799 samples should round up.
    EXPECT_GT (ups, 300);
    EXPECT_LT (ups, 500);
}

TEST (ConverterModel, HalvesRoundAwayFromZero)
{
    // HARDWARE: a handed-over dither of 0 leaves the input itself on the half step.
    struct Case { double x; double expected; };
    const Case hardwareCases[] { { 0.5 / 512, 1.0 / 512 }, { 2.5 / 512, 3.0 / 512 }, { -2.5 / 512, -3.0 / 512 },
                                 { 101.5 / 512, 102.0 / 512 }, { -100.5 / 512, -101.0 / 512 } };

    for (const auto& c : hardwareCases)
    {
        auto m = makeConverter (true);
        // The handed value replaces the converter's own dither for one conversion, so it has to be
        // set right before process.
        m.handOverDither (0.0);
        EXPECT_EQ (m.process (c.x), c.expected) << c.x * 512 << " steps";
    }

    // MODERN: each input is placed so that input plus the coming dither lands on a half step.
    const auto dither = referenceDither (0x5eed0075a, 500);
    // The inputs are quiet, but 500 conversions stay below the window of 800, so the gain remains
    // at 0 dB.
    auto m = makeConverter (false, 0x5eed0075a);

    for (size_t i = 0; i < dither.size(); ++i)
    {
        const double k = (i % 2 == 0) ? 100.5 : -100.5;
        // The dither values are multiples of 2^-32, so subtracting one here and adding it back in
        // the converter is exact and really ends on the half step. 100.5 then gives 101 and -100.5
        // gives -101.
        ASSERT_EQ (m.process ((k - dither[i]) / 1024), (k > 0 ? 101.0 : -101.0) / 1024) << i;
    }
}

TEST (ConverterModel, ModernFullScaleDropsOneStepOnlyForLowDither)
{
    // Full scale is 1024 steps. Dither of -0.6 makes that 1023.4, which rounds to 1023; exactly
    // -0.5 makes 1023.5, which still rounds to 1024, hence the strict comparison. The negative
    // side mirrors this.
    struct Case { double x; double normal; double dithered; bool drops (double d) const { return x > 0 ? d < -0.5 : d > 0.5; } };
    // An input of 3.0 drops a step just as 1.0 does, so the limit has to act before the dither is
    // added. Were it added first, 3.0 would stay pinned at full scale.
    const Case cases[] { { 1.0, 1.0, 1023.0 / 1024 }, { -1.0, -1.0, -1023.0 / 1024 },
                         { 3.0, 1.0, 1023.0 / 1024 }, { -inf, -1.0, -1023.0 / 1024 } };

    for (const auto& c : cases)
    {
        const auto dither = referenceDither (0x5eed0075a, 2000);
        auto m = makeConverter (false, 0x5eed0075a);
        int drops = 0;

        // Full scale keeps the gain at 0 dB, so every conversion sees the same rule.
        for (size_t i = 0; i < dither.size(); ++i)
        {
            const bool drop = c.drops (dither[i]);
            ASSERT_EQ (m.process (c.x), drop ? c.dithered : c.normal) << "x " << c.x << " at " << i;
            drops += drop ? 1 : 0;
        }

        EXPECT_GT (drops, 150) << c.x;   // 1/8 of triangular dither lies beyond half a step
        EXPECT_LT (drops, 350) << c.x;
    }
}

TEST (ConverterModel, NaNConvertsToSilenceInBothQuantisers)
{
    for (const bool hardware : { false, true })
    {
        auto m = makeConverter (hardware);

        for (int i = 0; i < 1000; ++i)
        {
            const double y = m.process (notANumber);
            ASSERT_TRUE (std::isfinite (y));
            // NaN is converted as zero, but MODERN dither can still tip zero to one step either
            // way, so the bound is 1/1024 rather than 0.
            ASSERT_LE (std::abs (y), 1.0 / 1024) << "hardware " << hardware;
        }
    }
}

TEST (ConverterRange, QuietWindowsRaiseTheGainUpToThirtyDecibels)
{
    struct Case { bool hardware; double rate; int window; };
    const Case cases[] { { false, 32000.0, 800 }, { true, 32000.0, 800 }, { true, 44100.0, 1103 } };

    for (const auto& c : cases)
    {
        auto m = makeConverter (c.hardware, 0x5eed0075a, c.rate);
        // The sample that completes a window raises the gain, so window - 1 samples leave it
        // alone. Each further 10 dB takes a whole new window, and the index stops at 3, which is
        // 30 dB.
        const int checkpoints[] { c.window - 1, c.window, 2 * c.window, 3 * c.window, 5 * c.window };
        const int expectedIndex[] { 0, 1, 2, 3, 3 };
        int done = 0;

        for (size_t k = 0; k < 5; ++k)
        {
            // done carries on between checkpoints, so the samples form one uninterrupted quiet
            // stretch.
            for (; done < checkpoints[k]; ++done)
                m.process (0.0);

            EXPECT_EQ (m.rangeIndex, expectedIndex[k]) << "after " << done << " quiet samples, hardware " << c.hardware;
        }
    }
}

TEST (ConverterRange, FullScaleStepsDownFromTheNextSample)
{
    for (const bool hardware : { false, true })
    {
        auto m = makeConverter (hardware);

        for (int i = 0; i < 800; ++i)
            m.process (0.0);
        ASSERT_EQ (m.rangeIndex, 1);

        // Still converted at 10 dB: the loud sample comes back divided by sqrt(10).
        const double loud = m.process (1.0);
        // The gain is taken back out after conversion, so one output step is 1/512 divided by
        // sqrt(10). HARDWARE falls one such step short of full scale, and the tolerance of 1.5
        // steps allows for it.
        EXPECT_NEAR (loud, 1.0 / sqrt10, 1.5 / 512 / sqrt10) << hardware;
        // The step down is noted now and carried out at the start of the next sample, so the index
        // still reads 1 here.
        EXPECT_TRUE (m.rangeDownPending);
        EXPECT_EQ (m.rangeIndex, 1);

        // 0.5 at 10 dB would clip to 1/sqrt(10); at 0 dB it converts to itself.
        EXPECT_NEAR (m.process (0.5), 0.5, 1.0 / 512) << hardware;
        EXPECT_EQ (m.rangeIndex, 0);
        EXPECT_FALSE (m.rangeDownPending);
        // 0.5 is neither loud nor quiet. It asks for no further step down, and it keeps the quiet
        // count at 0.
        EXPECT_EQ (m.quietCount, 0);
    }
}

TEST (ConverterRange, ThresholdsActOnTheQuantisedValue)
{
    // Inputs placed so that no dither value can move the quantised value across a threshold:
    // HARDWARE dither is below 0.07 of a step at 0 dB, MODERN dither at most one step.
    struct Case { bool hardware; double x; bool stepsDown; bool quiet; };
    // The gain steps down above 0.875 and a sample is quiet below 0.25; the exact limits do
    // neither. HARDWARE turns 0.877 into 449 steps, above the limit of 448, and 0.248 into 127,
    // below 128. MODERN inputs keep one step of distance: 895 can reach 896 at most, and 898
    // cannot fall below 897.
    const Case cases[] {
        { true, 0.875, false, false },        { true, 0.877, true, false },       { true, -0.877, true, false },
        { true, 0.25, false, false },         { true, 0.248, false, true },       { true, -0.248, false, true },
        { false, 895.0 / 1024, false, false }, { false, 898.0 / 1024, true, false }, { false, -898.0 / 1024, true, false },
        { false, 254.0 / 1024, false, true }, { false, 257.0 / 1024, false, false }, { false, -254.0 / 1024, false, true },
    };

    for (const auto& c : cases)
    {
        for (const uint64_t seed : { (uint64_t) 1, (uint64_t) 0x5eed0075a, (uint64_t) 0x5eed0075b })
        {
            auto m = makeConverter (c.hardware, seed);

            for (int i = 0; i < 50; ++i)
            {
                // Starting from 5 tells the two outcomes apart, 6 for quiet and 0 for not quiet,
                // and stops the count from ever filling a window.
                m.quietCount = 5;
                m.rangeDownPending = false;
                m.process (c.x);
                ASSERT_EQ (m.rangeDownPending, c.stepsDown) << "x " << c.x << " hardware " << c.hardware;
                ASSERT_EQ (m.quietCount, c.quiet ? 6 : 0) << "x " << c.x << " hardware " << c.hardware;
                ASSERT_EQ (m.rangeIndex, 0);
            }
        }
    }
}

TEST (ConverterRange, IndexOutsideTheTableUsesTheNearestGain)
{
    // 0.05 clips only at 30 dB; 0.3 converts to itself only at 0 dB.
    struct Case { int index; double x; double expected; };
    // Index 7 acts as 30 dB, where 0.05 * 31.62 = 1.58 clips to the top code and is divided by the
    // gain again. Index -2 acts as 0 dB, so 0.3 converts to 154 steps.
    const Case cases[] {
        { 7, 0.05, 0.998046875 / 31.622776601683793 },
        { -2, 0.3, 154.0 / 512 },
    };

    for (const auto& c : cases)
    {
        auto m = makeConverter (true);
        m.rangeIndex = c.index;
        EXPECT_DOUBLE_EQ (m.process (c.x), c.expected) << c.index;
        EXPECT_EQ (m.rangeIndex, c.index) << "a single sample moves no gain";
    }
}

TEST (ConverterDither, HardwareDitherIsTriangularOverOneUnit)
{
    auto m = makeConverter (true, 0x5eed0075b);
    constexpr int n = 200000;
    double sum = 0.0, sumSquares = 0.0, lowest = 1.0, highest = -1.0;
    int inner = 0;

    for (int i = 0; i < n; ++i)
    {
        m.process (0.1);
        // lastDither holds the raw difference of the two draws, before it is scaled to the
        // converter's amplitude, so it spans nearly -1 to 1.
        const double e = m.lastDither;
        sum += e;
        sumSquares += e * e;
        lowest = std::min (lowest, e);
        highest = std::max (highest, e);
        inner += std::abs (e) < 0.5 ? 1 : 0;
    }

    EXPECT_GT (lowest, -1.0);
    EXPECT_LT (highest, 1.0);
    EXPECT_NEAR (sum / n, 0.0, 0.005);
    EXPECT_NEAR (sumSquares / n, 1.0 / 6.0, 0.003);     // the variance of u1 - u2
    EXPECT_NEAR ((double) inner / n, 0.75, 0.005);      // a triangle puts 3/4 within half its width
}

TEST (ConverterDither, ModernDitherLeavesNoBiasBelowOneStep)
{
    // Triangular dither of one step peak makes the quantiser's mean exact; without it 0.3 of a
    // step at 30 dB would come back 1.5e-5 low.
    for (const double x : { 0.3 / 1024, -0.3 / 1024, 0.0007 })
    {
        auto m = makeConverter (false, 0x5eed0075a);
        // Three windows of 800 samples bring the gain to 30 dB, and the measurement begins after
        // that. Even at that gain these inputs stay below 0.25, so the range holds.
        constexpr int settle = 2400, n = 400000;
        double sum = 0.0, worst = 0.0;

        for (int i = 0; i < settle; ++i)
            m.process (x);
        ASSERT_EQ (m.rangeIndex, 3);

        const double gain = 31.622776601683793;

        for (int i = 0; i < n; ++i)
        {
            const double y = m.process (x);
            sum += y;
            // Multiplying by the gain and by 1024 expresses the error in steps at the quantiser,
            // where the bound of 1.5 applies.
            worst = std::max (worst, std::abs (y - x) * gain * 1024.0);
        }

        // For the first input, 0.3 * 31.62 = 9.49 steps would round to 9 without dither, an error
        // of 1.5e-5. The tolerance is a hundred times smaller.
        EXPECT_NEAR (sum / n, x, 1.5e-7) << x;
        EXPECT_LE (worst, 1.5) << "the error stays within one step of dither plus half a step";
    }
}

TEST (ConverterHandOver, TwoConvertersGiveTheSameHardwareValue)
{
    auto a = makeConverter (true, 0x5eed0075a);
    auto b = makeConverter (true, 0x5eed0075b);
    // This one has the same seed as b but receives no dither, and shows how b would have converted
    // by itself.
    auto lone = makeConverter (true, 0x5eed0075b);
    juce::Random bGenerator ((juce::int64) 0x5eed0075b);
    int differences = 0;

    // A half-step input, where the dither alone decides the step, at 0 dB.
    for (int i = 0; i < 700; ++i)
    {
        const double x = 0.5 / 512;
        const double ya = a.quantise (x);
        // The order matters: a converts first, which sets its lastDither, and b receives that
        // value before converting the same input.
        b.handOverDither (a.lastDither);
        ASSERT_EQ (b.quantise (x), ya) << i;
        ASSERT_FALSE (b.handedOver);
        ASSERT_EQ (b.lastDither, a.lastDither);

        // The receiver's own generator keeps moving under the handed value.
        bGenerator.nextDouble();
        bGenerator.nextDouble();
        // If a handed value paused the generator, the receiver's later dither would depend on how
        // often it had been handed one.
        ASSERT_EQ (b.generatorState, (uint64_t) bGenerator.getSeed());

        // The two seeds give unrelated signs, so about half of the 700 conversions should differ.
        differences += lone.quantise (x) != ya ? 1 : 0;
    }

    EXPECT_GT (differences, 100) << "without the hand-over the two would differ";

    // Once used, the handed value is gone: the next conversion draws its own dither.
    const double u1 = bGenerator.nextDouble();
    // The reference has followed b's generator through the loop, so these are the two draws b
    // makes next.
    const double u2 = bGenerator.nextDouble();
    b.quantise (0.1);
    EXPECT_EQ (b.lastDither, u1 - u2);
}

TEST (ConverterModel, ResetRepeatsThePreparedSequence)
{
    for (const bool hardware : { false, true })
    {
        auto m = makeConverter (hardware, 0x5eed0075a);
        std::vector<double> first, again;

        // This signal is quiet enough to raise the gain to 30 dB within 2400 samples. There its
        // peak of about 0.32 is no longer quiet but well below the 0.875 that steps down, so reset
        // finds a range index of 3 to undo.
        for (int i = 0; i < 3000; ++i)
            first.push_back (m.process (0.01 * std::sin (i * 0.01)));

        // The run leaves neither of these flags set, so they are set by hand to make reset clear
        // them.
        m.rangeDownPending = true;
        m.handOverDither (0.9);
        m.reset();
        EXPECT_EQ (m.generatorState, 0x5eed0075au);
        EXPECT_EQ (m.rangeIndex, 0);
        EXPECT_EQ (m.quietCount, 0);
        EXPECT_FALSE (m.rangeDownPending);
        EXPECT_FALSE (m.handedOver);
        EXPECT_EQ (m.lastDither, 0.0);
        // The window and the emulation flag are settings rather than running state, so reset keeps
        // them.
        EXPECT_EQ (m.quietWindow, 800);
        EXPECT_EQ (m.hardware, hardware);

        for (int i = 0; i < 3000; ++i)
            again.push_back (m.process (0.01 * std::sin (i * 0.01)));

        // Exact equality over all 3000 outputs means that dither, quiet count and gain steps all
        // fall on the same samples again.
        EXPECT_EQ (first, again) << hardware;
    }
}
