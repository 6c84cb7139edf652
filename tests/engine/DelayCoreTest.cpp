#include "engine/CalibrationDesign.h"
#include "engine/DelayCore.h"
#include "engine/WideVectors.h"
#include "support/CoreDriver.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <vector>

using testsupport::CoreSettings;
using testsupport::makePreparedCore;
using testsupport::run;

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double fbScale = 43.0 / 110.0;
    constexpr int memoryTicks = 131328;

    std::vector<double> silence (int n) { return std::vector<double> ((size_t) n, 0.0); }

    // Distinct values, none of them zero.
    std::vector<double> ramp (int n, double step = 1.0 / 128.0)
    {
        std::vector<double> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = (double) (i + 1) * step;
        return v;
    }

    // The windowed-sinc read kernel at fraction f, from the Kaiser window's textbook form.
    std::vector<double> kaiserSincKernel (double f)
    {
        std::vector<double> k (16);
        double sum = 0.0;

        for (int t = 0; t < 16; ++t)
        {
            const double b = (double) (t - 7) - f;
            const double sinc = b == 0.0 ? 1.0 : std::sin (pi * b) / (pi * b);
            const double r = b / 8.0;
            const double w = std::abs (r) < 1.0 ? std::cyl_bessel_i (0.0, 5.0 * std::sqrt (1.0 - r * r))
                                                      / std::cyl_bessel_i (0.0, 5.0)
                                                : 0.0;
            k[(size_t) t] = sinc * w;
            sum += k[(size_t) t];
        }

        for (auto& e : k)
            e /= sum;

        return k;
    }

    // Sum of the four recorded samples from `at` on, less the level just before: the size of a
    // recorded echo whatever the roll-off spreads over its first samples.
    double echoAt (const std::vector<double>& channel, int at)
    {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
            sum += channel[(size_t) (at + k)] - channel[(size_t) (at - 1)];
        return sum;
    }

    double rms (const std::vector<double>& v, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += v[(size_t) i] * v[(size_t) i];
        return std::sqrt (sum / (double) (to - from));
    }
}

// A click comes back exactly one tap delay later, stretched by MULTIPLY and shortened by the
// output latency; the outputs lag their memory tick by one internal sample. HARDWARE quantises a
// click on its 1/512 grid exactly, so the echo can be compared exactly.
TEST (DelayCoreEcho, ClickReturnsAfterTheTapDelay)
{
    struct Case { int multiply; double delayA, delayB, latency; double ticksA, ticksB; };
    const Case cases[] = {
        { 1, 1.0, 2.0, 0.0, 1.0, 2.0 },
        { 1, 100.0, 257.0, 0.0, 100.0, 257.0 },
        { 2, 100.0, 31.0, 0.0, 100.0, 31.0 },
        { 4, 37.0, 100.0, 0.0, 37.0, 100.0 },
        { 8, 10.0, 64.0, 0.0, 10.0, 64.0 },
        { 1, 100.0, 257.0, 10.0, 90.0, 247.0 },
        { 4, 5.0, 40.0, 10.0, 1.0, 30.0 },          // output read held at one tick
        { 1, 0.5, -3.0, 0.0, 1.0, 1.0 },            // delays below one tick clamp to one
        { 1, 8190.0, 1.0e9, 0.0, 8190.0, memoryTicks - 2.0 },
        { 8, 65534.0, 3.0, 0.0, 65534.0, 3.0 },
    };

    for (const auto& c : cases)
    {
        auto core = makePreparedCore (true);
        CoreSettings s;
        s.multiply = c.multiply;
        s.delayA = c.delayA;
        s.delayB = c.delayB;
        s.latencyTicks = c.latency;

        // The click sits on the first memory tick, which is the m-th internal sample.
        const int m = c.multiply;
        const double longest = std::max (c.ticksA, c.ticksB);
        auto input = silence ((int) ((longest + 3.0) * m));
        input[(size_t) (m - 1)] = 0.25;
        const auto out = run (*core, s, input);

        const auto checkTap = [&] (const std::vector<double>& tap, double ticks, const char* name)
        {
            const auto first = (size_t) ((ticks + 1.0) * m);
            for (size_t i = first; i < first + (size_t) m; ++i)
                EXPECT_EQ (tap[i], 0.25) << name << " m " << m << " delay " << ticks << " at " << i;
            EXPECT_LT (std::abs (tap[first - 1]), 0.01) << name << " m " << m << " delay " << ticks;
            EXPECT_LT (std::abs (tap[first + (size_t) m]), 0.01) << name << " m " << m << " delay " << ticks;
        };

        checkTap (out.a, c.ticksA, "A");
        checkTap (out.b, c.ticksB, "B");
    }
}

// With MULTIPLY m the memory is clocked every m-th internal sample: one sample written and the
// reads renewed per memory tick, held in between.
TEST (DelayCoreEcho, MemoryClockHoldsReadsBetweenTicks)
{
    for (const int m : { 2, 4, 8 })
    {
        auto core = makePreparedCore();
        const auto loop = ramp (64);
        core->writeMemory (loop.data(), 64, 64);

        CoreSettings s;
        s.multiply = m;
        s.delayA = 20.0;
        const auto out = run (*core, s, silence (25 * m));

        // Memory tick k (at internal sample (k + 1) m - 1) reads 20 ticks behind the write head.
        for (int k = 0; k < 19; ++k)
            for (int r = 0; r < m; ++r)
                EXPECT_EQ (out.a[(size_t) ((k + 1) * m + r)], loop[(size_t) (44 + k)]) << "m " << m << " k " << k;

        EXPECT_EQ (core->writePos, 25) << m;
    }
}

// Whole delays read the stored sample; below 9 ticks the read is linear; from 9 ticks on it is
// the 16-tap Kaiser-windowed sinc (beta 5), each row normalised to unity gain. The loop is
// placed across the end of the memory so that the reads wrap.
TEST (DelayCoreRead, InterpolatesAsItsKernelsSay)
{
    auto core = makePreparedCore();
    core->writePos = 4;

    std::vector<double> loop (64);
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] = std::sin (0.7 * (double) i) + 0.3 * std::cos (2.1 * (double) i);
    core->writeMemory (loop.data(), 64, 64);

    // Memory position writePos - d holds loop[64 - d].
    const auto at = [&] (int back) { return loop[(size_t) (64 - back)]; };

    struct Case { double delay; double tolerance; };
    const Case cases[] = { { 1.0, 0.0 }, { 5.0, 0.0 }, { 33.0, 0.0 },
                           { 1.25, 1e-15 }, { 8.5, 1e-15 },
                           { 9.5, 1e-12 }, { 20.25, 1e-12 }, { 30.125, 1e-12 },
                           { 40.3, 2e-5 } };

    for (const auto& c : cases)
    {
        const double p = -c.delay;
        const int n = (int) std::floor (p);
        const double f = p - n;
        double expected;

        if (f == 0.0)
            expected = at (-n);
        else if (c.delay < 9.0)
            expected = (1.0 - f) * at (-n) + f * at (-n - 1);
        else
        {
            const auto kernel = kaiserSincKernel (f);
            expected = 0.0;
            for (int t = 0; t < 16; ++t)
                expected += kernel[(size_t) t] * at (-(n - 7 + t));
        }

        for (const int channel : { 0, 1 })
        {
            const double got = core->readInterpolated (channel, c.delay);

            if (c.tolerance == 0.0)
                EXPECT_EQ (got, expected) << c.delay;
            else
                EXPECT_NEAR (got, expected, c.tolerance) << c.delay;
        }
    }
}

// With output latency a tap's output reads the memory that many ticks ahead of its feedback
// read. At fractional delays both reads take the kernel (blended once for the two, as they share
// their fraction of a sample) and must give exactly what the one read gives, also while the
// kernel's window wraps over the ends of the memory.
TEST (DelayCoreRead, OutputReadsAheadOfTheFeedbackByTheLatency)
{
    auto core = makePreparedCore();
    std::vector<double> noise ((size_t) core->memorySize);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = std::sin (0.37 * (double) i) * std::cos (0.011 * (double) i);
    core->writeMemory (noise.data(), core->memorySize, core->memorySize);
    core->writePos = 0;

    CoreSettings s;
    s.delayA = 20.37;
    s.delayB = 35.625;
    s.latencyTicks = 3.0;
    double expectedA = 0.0, expectedB = 0.0;

    for (int i = 0; i < 60; ++i)
    {
        s.applyTo (*core);
        const double nextA = core->readInterpolated (0, s.delayA - s.latencyTicks);
        const double nextB = core->readInterpolated (1, s.delayB - s.latencyTicks);
        double a, b;
        core->tick (0.0, a, b);

        // Each tick's outputs are the reads of the tick before.
        ASSERT_EQ (a, expectedA) << "tick " << i;
        ASSERT_EQ (b, expectedB) << "tick " << i;
        expectedA = nextA;
        expectedB = nextB;
    }
}

// Each routing algorithm records the input, the pad send and each tap's feedback
// (recirc x 43/110, polarity applied) into the channels its table names; the input master scales
// input and feedback, the input fade everything, and in Series tap A's voiced signal reaches
// channel 1 at unity.
TEST (DelayCoreRouting, EachAlgorithmRecordsWhatItsTableSays)
{
    // Share of x, fbA, fbB, pad send in channel 0; of x, fbA, fbB, pad send, vA in channel 1.
    struct Row { int algorithm; double c0[4]; double c1[5]; };
    const Row rows[] = {
        { DelayCore::classic,  { 1, 1, 1, 1 }, { 1, 1, 1, 1, 0 } },
        { DelayCore::reverb,   { 1, 1, 1, 1 }, { 1, 1, 1, 1, 0 } },
        { DelayCore::parallel, { 1, 1, 0, 1 }, { 1, 0, 1, 1, 0 } },
        { DelayCore::series,   { 1, 1, 0, 1 }, { 0, 0, 1, 0, 1 } },
        { DelayCore::pingPong, { 1, 0, 1, 1 }, { 0, 1, 0, 0, 0 } },
        { DelayCore::crissX,   { 1, 0, 1, 1 }, { 1, 1, 0, 1, 0 } },
    };

    constexpr double click = 0.8, pad = 0.4, master = 0.5, fade = 0.75;
    constexpr int dA = 300, dB = 470, padAt = 50;
    const double signA = -1.0, gainA = 1.2 * fbScale * signA, gainB = 0.6 * fbScale;

    for (const auto& row : rows)
    {
        auto core = makePreparedCore();
        CoreSettings s;
        s.algorithm = row.algorithm;
        s.delayA = dA;
        s.delayB = dB;
        s.recircA = 1.2f;
        s.recircB = 0.6f;
        s.phaseSignA = signA;
        s.inputMaster = master;

        for (int i = 0; i < 560; ++i)
        {
            s.inputFade = fade;
            s.triggerSend = i == padAt ? pad : 0.0;
            s.applyTo (*core);
            double a, b;
            core->tick (i == 0 ? click : 0.0, a, b);
        }

        const auto& ch0 = core->memory[0];
        const auto& ch1 = core->memory[1];
        const double in0 = row.c0[0] * master * fade * click;
        const double in1 = row.c1[0] * master * fade * click;
        const double tol = 4e-3;
        const auto name = "algorithm " + std::to_string (row.algorithm);

        EXPECT_NEAR (ch0[0], in0, tol) << name;
        EXPECT_NEAR (ch1[0], in1, tol) << name;
        EXPECT_NEAR (ch0[padAt], row.c0[3] * fade * pad, tol) << name;
        EXPECT_NEAR (ch1[padAt], row.c1[3] * fade * pad, tol) << name;

        // Tap A reads channel 0 at dA, tap B channel 1 at dB.
        EXPECT_NEAR (echoAt (ch0, dA), row.c0[1] * master * fade * gainA * in0, tol) << name;
        EXPECT_NEAR (echoAt (ch1, dA), (row.c1[1] * master * gainA + row.c1[4] * signA) * fade * in0, tol) << name;
        EXPECT_NEAR (echoAt (ch0, dB), row.c0[2] * master * fade * gainB * in1, tol) << name;
        EXPECT_NEAR (echoAt (ch1, dB), row.c1[2] * master * fade * gainB * in1, tol) << name;
    }
}

// In Classic and Reverb under HARDWARE both channels get one dither value and the second
// converter takes the first one's, so the channels are identical; the other algorithms
// dither each channel on its own.
TEST (DelayCoreRouting, HardwareSharesDitherOnlyWhereTheChannelsAreOne)
{
    for (int algorithm = 0; algorithm < 6; ++algorithm)
    {
        auto core = makePreparedCore (true);
        CoreSettings s;
        s.algorithm = algorithm;
        s.delayA = 100.0;
        s.delayB = 100.0;
        s.recircA = 0.5f;
        s.recircB = 0.5f;

        std::vector<double> input (3000);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.3 * std::sin (0.05 * (double) i) * std::sin (0.0013 * (double) i);
        run (*core, s, input);

        int differing = 0;
        for (int i = 0; i < 3000; ++i)
            differing += core->memory[0][(size_t) i] != core->memory[1][(size_t) i] ? 1 : 0;

        if (algorithm == DelayCore::classic || algorithm == DelayCore::reverb)
            EXPECT_EQ (differing, 0) << algorithm;
        else
            EXPECT_GT (differing, 100) << algorithm;
    }
}

// The roll-off is unity at DC and, at 12 kHz, exactly as loud as an analogue one-pole low pass
// with the same corner; corners below 20 Hz count as 20, above 0.49 x rate as 15680 Hz.
TEST (DelayCoreFilters, RolloffMatchesTheAnalogueOnePoleAt12kHz)
{
    DelayCore core;
    struct Case { float hz; double corner; };
    const Case cases[] = { { 5.0f, 20.0 }, { 100.0f, 100.0 }, { 1000.0f, 1000.0 }, { 2000.0f, 2000.0 },
                           { 4000.0f, 4000.0 }, { 8000.0f, 8000.0 }, { 15000.0f, 15000.0 },
                           { 22000.0f, 15680.0 } };

    for (const auto& c : cases)
    {
        double gain, zero, pole;
        core.setRolloff (c.hz, gain, zero, pole);

        const auto response = [&] (double hz)
        {
            const auto z1 = std::polar (1.0, -2.0 * pi * hz / 32000.0);
            return std::abs (gain * (1.0 + zero * z1) / (1.0 - pole * z1));
        };

        EXPECT_NEAR (response (0.0), 1.0, 1e-12) << c.hz;
        EXPECT_NEAR (response (12000.0), 1.0 / std::sqrt (1.0 + std::pow (12000.0 / c.corner, 2.0)), 1e-9) << c.hz;
        EXPECT_NEAR (pole, std::exp (-2.0 * pi * c.corner / 32000.0), 1e-15) << c.hz;
    }
}

namespace
{
    // Records a 1600-sample sine burst into channel 0 (Parallel, tap A at 2000 ticks, recirc 1)
    // and returns the RMS of the recorded echo over that of the recorded burst, divided by the
    // feedback scale: the feedback path's magnitude at the burst's frequency.
    double feedbackMagnitude (double sineHz, float rolloffHz, float lowCutHz)
    {
        auto core = makePreparedCore();
        CoreSettings s;
        s.algorithm = DelayCore::parallel;
        s.delayA = 2000.0;
        s.recircA = 1.0f;
        s.rolloffHzA = rolloffHz;
        s.lowCutHzA = lowCutHz;

        // Let the low-cut mix settle before anything is recorded.
        run (*core, s, silence (200));
        const int start = core->writePos;

        std::vector<double> input (3600, 0.0);
        for (int i = 0; i < 1600; ++i)
            input[(size_t) i] = 0.5 * std::sin (2.0 * pi * sineHz * i / 32000.0);
        run (*core, s, input);

        std::vector<double> recorded (core->memory[0].begin() + start, core->memory[0].begin() + start + 3600);
        // Whole periods of every frequency used here fit into 960 samples.
        return rms (recorded, 2600, 3560) / rms (recorded, 600, 1560) / fbScale;
    }
}

TEST (DelayCoreFilters, RolloffActsAtItsCorner)
{
    struct Case { float hz; };
    for (const auto& c : { Case { 2000.0f }, Case { 4000.0f }, Case { 12000.0f }, Case { 15000.0f } })
    {
        const double expected = 1.0 / std::sqrt (1.0 + std::pow (12000.0 / c.hz, 2.0));
        EXPECT_NEAR (feedbackMagnitude (12000.0, c.hz, 0.0f), expected, 0.02 * expected) << c.hz;
        EXPECT_NEAR (feedbackMagnitude (200.0, c.hz, 0.0f), 1.0, 0.02) << c.hz;
    }
}

// The low cut (a bilinear one-pole high pass, -3 dB at its corner) replaces the roll-off's
// output once switched on; its corner is held at half the roll-off and within 24..2000 Hz.
TEST (DelayCoreFilters, LowCutActsAtItsHeldCorner)
{
    struct Case { float rolloffHz, lowCutHz; double cornerHz; };
    const Case cases[] = { { 15000.0f, 100.0f, 100.0 }, { 15000.0f, 1000.0f, 1000.0 },
                           { 1000.0f, 1500.0f, 500.0 }, { 15000.0f, 5000.0f, 2000.0 } };

    for (const auto& c : cases)
    {
        const double ratio = feedbackMagnitude (c.cornerHz, c.rolloffHz, c.lowCutHz)
                           / feedbackMagnitude (c.cornerHz, c.rolloffHz, 0.0f);
        EXPECT_NEAR (ratio, std::sqrt (0.5), 0.015) << c.lowCutHz;

        // An octave above the corner it passes nearly everything: 2 / sqrt(5) for a one-pole.
        const double above = feedbackMagnitude (c.cornerHz * 2.0, c.rolloffHz, c.lowCutHz)
                           / feedbackMagnitude (c.cornerHz * 2.0, c.rolloffHz, 0.0f);
        EXPECT_NEAR (above, 2.0 / std::sqrt (5.0), 0.02) << c.lowCutHz;
    }
}

// Switching the low cut on (24 Hz or more) or off (below 24 Hz) crossfades over 5 ms.
TEST (DelayCoreFilters, LowCutSwitchFadesOver5ms)
{
    auto core = makePreparedCore();
    CoreSettings s;

    s.lowCutHzA = 24.0f;
    run (*core, s, silence (80));
    EXPECT_NEAR (core->lowCutA.mix, 0.5, 1e-12);
    run (*core, s, silence (80));
    EXPECT_NEAR (core->lowCutA.mix, 1.0, 1e-12);
    run (*core, s, silence (1));
    EXPECT_EQ (core->lowCutA.mix, 1.0);

    s.lowCutHzA = 23.0f;
    run (*core, s, silence (159));
    EXPECT_GT (core->lowCutA.mix, 0.006);
    run (*core, s, silence (2));
    EXPECT_EQ (core->lowCutA.mix, 0.0);
    EXPECT_EQ (core->lowCutB.mix, 0.0);
}

// REVERB's normaliser: gain toward 0.5 / peak falls within about 1 ms, the held peak decays
// with 150 ms and the gain recovers with 50 ms once the peak is below 0.5.
TEST (DelayCoreNormaliser, ReverbLevelTimings)
{
    auto core = makePreparedCore();
    std::vector<double> loud (6000, 0.6);
    core->writeMemory (loud.data(), 6000, 6000);

    CoreSettings s;
    s.algorithm = DelayCore::reverb;
    s.delayA = 5000.0;
    s.delayB = 5000.0;

    // The first tick reads 0.6 in both channels; from the next one on the peak is 1.2.
    run (*core, s, silence (1));
    const double target = 0.5 / 1.2;
    run (*core, s, silence (32));
    EXPECT_NEAR (core->normGain, target + (1.0 - target) * std::exp (-1.0), 2e-4);
    run (*core, s, silence (300));
    EXPECT_NEAR (core->normGain, target, 1e-4);

    // The loud stretch ends 5000 ticks behind the head: from then on the reads are silent.
    run (*core, s, silence (5001 - 333));
    const double peakStart = core->normPeak;
    EXPECT_NEAR (peakStart, 1.2, 1e-3);
    run (*core, s, silence (4800));
    EXPECT_NEAR (core->normPeak, peakStart * std::exp (-1.0), 1e-9);

    // The peak is now below 0.5, so the gain heads for 1 with a 50 ms time constant.
    const double before = 1.0 - core->normGain;
    run (*core, s, silence (1600));
    EXPECT_NEAR ((1.0 - core->normGain) / before, std::exp (-1.0), 1e-6);

    // Any other algorithm leaves the level alone.
    s.algorithm = DelayCore::classic;
    run (*core, s, silence (1));
    EXPECT_EQ (core->normGain, 1.0);
}

// Calibration coefficients are rounded to single precision, the record path uses the voicing
// set and the record filter of the MULTIPLY in force, and installing a table reloads filters
// that are already loaded. Until a table is installed the core holds the identity.
TEST (DelayCoreCalibration, RecordPathUsesTheRoundedSectionsOfItsMultiply)
{
    {
        DelayCore core;
        core.prepare();
        CoreSettings s;
        s.applyTo (core);
        double a, b;
        core.tick (0.8, a, b);
        EXPECT_EQ (core.recordPeak, 0.8);
    }

    struct Case { int multiply; int section; double expectedPeak; };
    const Case cases[] = { { 1, 0, (double) 0.1f }, { 1, 3, 1.0 }, { 2, 3, (double) 0.1f },
                           { 4, 7, (double) 0.1f }, { 8, 11, (double) 0.1f }, { 3, 2, (double) 0.1f },
                           { 1, 12, (double) 0.1f }, { 2, 15, (double) 0.1f }, { 2, 14, 1.0 },
                           { 8, 17, (double) 0.1f }, { 8, 13, 1.0 } };

    for (const auto& c : cases)
    {
        auto core = makePreparedCore();
        CoreSettings s;
        s.multiply = c.multiply;
        s.applyTo (*core);

        auto table = CalibrationTable::identity();
        table.values[(size_t) (6 * c.section)] = 0.1;
        core->setCalibration (table);

        double a, b;
        core->tick (1.0, a, b);
        EXPECT_EQ (core->recordPeak, c.expectedPeak) << "m " << c.multiply << " section " << c.section;
    }
}

// prepare sizes the memory once; preparing again and resetting keep what it holds.
TEST (DelayCoreLifecycle, PrepareAndResetKeepTheMemory)
{
    auto core = makePreparedCore();
    ASSERT_EQ (core->memorySize, memoryTicks);
    ASSERT_EQ (core->memory[0].size(), (size_t) memoryTicks);
    ASSERT_EQ (core->memory[1].size(), (size_t) memoryTicks);

    const auto loop = ramp (100);
    core->writePos = 1234;
    core->writeMemory (loop.data(), 100, 100);

    core->prepare();
    core->reset();

    EXPECT_EQ (core->writePos, 1234);
    std::vector<double> back;
    core->readMemory (back, 100);
    EXPECT_EQ (back, loop);
}

TEST (DelayCoreMemory, WriteAndReadTheSpanBehindTheHead)
{
    auto core = makePreparedCore();
    core->writePos = 10;
    const auto values = ramp (40);

    struct Case { int count, length; int written; int fromValues; };
    const Case cases[] = { { 10, 10, 16, 10 },   // short loops are padded to 16 samples
                           { 40, 20, 20, 20 },   // only `length` values are taken
                           { 5, 30, 30, 5 },     // missing values are zeros
                           { -3, 20, 20, 0 } };

    for (const auto& c : cases)
    {
        // Mark the samples just before the span, which must stay.
        core->memory[0][(size_t) (10 - c.written - 1 + memoryTicks) % memoryTicks] = 9.0;
        core->loopPhase = 3.0;
        core->writeMemory (values.data(), c.count, c.length);
        EXPECT_EQ (core->loopPhase, 0.0);
        EXPECT_EQ (core->writePos, 10);

        std::vector<double> back;
        core->readMemory (back, c.written + 1);
        ASSERT_EQ (back.size(), (size_t) c.written + 1);
        EXPECT_EQ (back[0], 9.0) << c.length;

        for (int i = 0; i < c.written; ++i)
        {
            const double expected = i < c.fromValues ? values[(size_t) i] : 0.0;
            EXPECT_EQ (back[(size_t) i + 1], expected) << c.length << " at " << i;
            EXPECT_EQ (core->memory[1][(size_t) (10 - c.written + i + memoryTicks) % memoryTicks], expected);
        }
    }

    std::vector<double> one;
    core->readMemory (one, 0);
    ASSERT_EQ (one.size(), 1u);
    EXPECT_EQ (one[0], core->memory[0][9]);

    std::vector<double> all;
    core->readMemory (all, 1000000);
    EXPECT_EQ (all.size(), (size_t) memoryTicks);
}

// The AVX2 kernel reads (four taps per register) give the SSE2 reads' values bit for bit: a tap
// whose delay moves between samples, read once and, with the output latency, twice with one
// kernel, near the memory's end where the kernel's window wraps around.
TEST (DelayCore, WideKernelReadsMatchTheReference)
{
    if (! widevectors::available())
        GTEST_SKIP() << "the processor has no AVX2";

    const auto render = [] (bool wide)
    {
        widevectors::setAllowed (wide);
        auto core = makePreparedCore();
        core->writePos = core->memorySize - 300;
        CoreSettings settings;
        settings.recircA = settings.recircB = 0.8f;
        std::vector<double> out;

        for (int i = 0; i < 4000; ++i)
        {
            settings.delayA = 40.0 + 25.0 * std::sin (0.003 * i);
            settings.delayB = 200.25 + 0.5 * std::sin (0.01 * i);
            settings.latencyTicks = i < 2000 ? 0.0 : 3.0;
            settings.applyTo (*core);
            double a = 0.0, b = 0.0;
            core->tick (std::sin (0.05 * i) * std::sin (0.0007 * i), a, b);
            out.push_back (a);
            out.push_back (b);
        }

        widevectors::setAllowed (true);
        return out;
    };

    const auto reference = render (false), wide = render (true);

    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_EQ (std::bit_cast<uint64_t> (wide[i]), std::bit_cast<uint64_t> (reference[i])) << i;
}

namespace
{
    struct QueueCase { int multiply; int algorithm; bool hardware; double latency; bool hold; };

    // Down to a delay of 9 ticks and up to 160, the short one whole or between samples, the
    // queue finished now and then; the taps, the record level and the whole memory after it.
    // A prepared core for a case, and the case's settings (full feedback, both filters acting).
    std::unique_ptr<DelayCore> makeQueueCaseCore (const QueueCase& c, CoreSettings& settings)
    {
        auto core = makePreparedCore (c.hardware);
        core->setCalibration (designedCalibrationTable());
        core->recordLevel.decay = 0.999;
        settings.multiply = c.multiply;
        settings.algorithm = c.algorithm;
        settings.latencyTicks = c.latency;
        settings.recircA = settings.recircB = 1.0f;
        settings.rolloffHzA = 6000.0f;
        settings.lowCutHzA = settings.lowCutHzB = 120.0f;
        return core;
    }

    std::vector<double> renderQueueCase (const QueueCase& c, bool queued)
    {
        CoreSettings settings;
        auto core = makeQueueCaseCore (c, settings);
        std::vector<double> out;

        for (int i = 0; i < 6000; ++i)
        {
            settings.delayA = 9.0 + 75.0 * (1.0 + std::sin (0.002 * i));
            settings.delayB = i % 3000 < 1500 ? std::floor (settings.delayA) + 1.0 : 12.5 + 0.25 * std::sin (0.01 * i);
            settings.hold = c.hold && i >= 2500 && i < 4000;
            settings.applyTo (*core);
            const double x = std::sin (0.05 * i) * std::sin (0.0007 * i) + (i % 997 == 0 ? 0.9 : 0.0);
            double a = 0.0, b = 0.0;

            if (queued)
                core->queueTick (x, a, b);
            else
                core->tick (x, a, b);

            if (queued && i % 512 == 511)
                core->finishTicks();

            out.push_back (a);
            out.push_back (b);
        }

        core->finishTicks();
        out.push_back (core->recordPeak);
        out.push_back (core->recordLevel.envelope);

        for (const auto& channel : core->memory)
            out.insert (out.end(), channel.begin(), channel.end());

        return out;
    }

    const QueueCase queueCases[] = { { 1, DelayCore::classic, false, 0.0, false }, { 1, DelayCore::series, true, 3.0, false },
                                     { 3, DelayCore::pingPong, false, 2.0, false }, { 2, DelayCore::reverb, true, 0.0, true },
                                     { 1, DelayCore::crissX, false, 5.0, true } };
}

// Queued ticks (the filters run over many samples at once) give what ticks one at a time give,
// bit for bit, also where the delays come near the queue's length, the memory clock divides,
// the output reads ahead, the routing crosses the channels, and a hold starts and ends.
TEST (DelayCoreQueue, QueuedTicksGiveWhatSingleTicksGive)
{
    for (const auto& c : queueCases)
    {
        const auto render = [&c] (bool queued) { return renderQueueCase (c, queued); };
        const auto single = render (false), queued = render (true);
        ASSERT_EQ (single.size(), queued.size());

        for (size_t i = 0; i < single.size(); ++i)
            ASSERT_EQ (std::bit_cast<uint64_t> (queued[i]), std::bit_cast<uint64_t> (single[i]))
                << "value " << i << ", multiply " << c.multiply << ", algorithm " << c.algorithm;
    }
}

// Runs of ticks queued in one call, with the settings changed only between runs as the engine
// does, give what single ticks give, bit for bit: runs of every length from one tick to more than
// the queue holds, delays down to the queue's bound, whole and between samples, and the runs that
// take the general tick (a divided memory clock, the normaliser, a hold and its release). Also
// with delays that move on every tick of a run (the LFO), taken by the run or tick by tick.
TEST (DelayCoreQueue, RunsOfTicksGiveWhatSingleTicksGive)
{
    const auto render = [] (const QueueCase& c, bool inRuns, bool delaysMove)
    {
        CoreSettings settings;
        auto core = makeQueueCaseCore (c, settings);
        std::vector<double> out, x, a, b, delaysA, delaysB;
        int tick = 0;

        for (int run = 0; run < 120; ++run)
        {
            const int length = 1 + (run * 37) % 90;
            settings.delayA = run % 4 == 0 ? 9.0 + run % 5 : 20.0 + 3.5 * (run % 30);
            settings.delayB = run % 3 == 0 ? 150.25 : 12.0 + run % 7;
            settings.hold = c.hold && run >= 40 && run < 70;
            settings.applyTo (*core);
            x.resize ((size_t) length);
            a.assign ((size_t) length, 0.0);
            b.assign ((size_t) length, 0.0);
            delaysA.resize ((size_t) length);
            delaysB.resize ((size_t) length);

            for (int i = 0; i < length; ++i, ++tick)
            {
                x[(size_t) i] = std::sin (0.05 * tick) * std::sin (0.0007 * tick) + (tick % 997 == 0 ? 0.9 : 0.0);
                delaysA[(size_t) i] = settings.delayA + (delaysMove ? 4.0 * std::sin (0.01 * tick) : 0.0);
                delaysB[(size_t) i] = settings.delayB + (delaysMove ? 0.3 * std::sin (0.003 * tick) : 0.0);
            }

            if (inRuns && delaysMove)
            {
                a = delaysA;
                b = delaysB;
                core->queueTicksAtDelays (x.data(), a.data(), b.data(), a.data(), b.data(), length);
            }
            else if (inRuns)
            {
                core->queueTicks (x.data(), a.data(), b.data(), length);
            }
            else
            {
                for (int i = 0; i < length; ++i)
                {
                    settings.delayA = delaysA[(size_t) i];
                    settings.delayB = delaysB[(size_t) i];
                    settings.applyTo (*core);
                    core->tick (x[(size_t) i], a[(size_t) i], b[(size_t) i]);
                }
            }

            out.insert (out.end(), a.begin(), a.end());
            out.insert (out.end(), b.begin(), b.end());
        }

        core->finishTicks();
        out.push_back (core->recordPeak);

        for (const auto& channel : core->memory)
            out.insert (out.end(), channel.begin(), channel.end());

        return out;
    };

    for (const auto& c : queueCases)
    {
        for (const bool delaysMove : { false, true })
        {
            const auto single = render (c, false, delaysMove), runs = render (c, true, delaysMove);
            ASSERT_EQ (single.size(), runs.size());

            for (size_t i = 0; i < single.size(); ++i)
                ASSERT_EQ (std::bit_cast<uint64_t> (runs[i]), std::bit_cast<uint64_t> (single[i]))
                    << "value " << i << ", multiply " << c.multiply << ", algorithm " << c.algorithm
                    << ", delays move " << delaysMove;
        }
    }
}

// The AVX2 form of the queued record path (its sections two to a register, each run's first and
// last steps with sections that have no sample) gives the SSE2 form's memory and taps bit for
// bit, for runs of every length down to single ticks.
TEST (DelayCoreQueue, WideRecordPathMatchesTheReference)
{
    if (! widevectors::available())
        GTEST_SKIP() << "the processor has no AVX2";

    for (const auto& c : queueCases)
    {
        for (const bool queued : { true, false })
        {
            widevectors::setAllowed (false);
            const auto reference = renderQueueCase (c, queued);
            widevectors::setAllowed (true);
            const auto wide = renderQueueCase (c, queued);
            ASSERT_EQ (wide.size(), reference.size());

            for (size_t i = 0; i < wide.size(); ++i)
                ASSERT_EQ (std::bit_cast<uint64_t> (wide[i]), std::bit_cast<uint64_t> (reference[i]))
                    << "value " << i << ", multiply " << c.multiply << ", algorithm " << c.algorithm << ", queued " << queued;
        }
    }
}
