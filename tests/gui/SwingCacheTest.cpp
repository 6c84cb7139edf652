#include "panel/SwingCache.h"

#include "engine/EngineParams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    SwingInputs sineAt (double depth, double delayMs, bool modern)
    {
        SwingInputs in;
        in.modern = modern;
        in.shape = 3;
        in.multiply = 1;
        in.ramIndex = 0;
        in.depth = depth;
        in.rateHz = 1.0;
        in.delayMs = delayMs;
        return in;
    }

    double centsOf (double highest, double lowest) { return 1200.0 * std::log2 (highest / lowest); }

    // A tape driven sample by sample over a few periods: the echo heard at time s was written
    // when the tape stood the head distance behind where it stands at s.
    double bruteForceTapeSwing (const SwingInputs& in)
    {
        TapeTransport curve;
        const double period = 32000.0 / in.rateHz;
        const double o = in.depth / ((1.0 - in.depth) / 2.2 + in.depth);
        const auto speedAt = [&] (double t)
        {
            const double x = t / period - std::floor (t / period);
            return curve.speedForControl ((SwingCache::waveform (in.shape, x) * 0.5 + 0.5) * o);
        };

        const int samples = (int) period * 3;
        std::vector<double> position ((size_t) samples + 1, 0.0);

        for (int i = 0; i < samples; ++i)
            position[(size_t) i + 1] = position[(size_t) i] + speedAt (i + 0.5);

        const double headDistance = in.delayMs * 32.0 * in.multiply;
        double highest = 0.0, lowest = 1.0e9;

        for (int s = 2 * (int) period; s < samples; ++s)
        {
            const double behind = position[(size_t) s] - headDistance;
            const auto it = std::upper_bound (position.begin(), position.end(), behind);
            const int k = (int) (it - position.begin()) - 1;
            const double written = k + (behind - position[(size_t) k]) / (position[(size_t) k + 1] - position[(size_t) k]);
            const double ratio = speedAt (s) / speedAt (written);
            highest = std::max (highest, ratio);
            lowest = std::min (lowest, ratio);
        }

        return centsOf (highest, lowest);
    }
}

TEST (SwingCache, DelayTimesForTheSwing)
{
    EXPECT_DOUBLE_EQ (getDelayTimeMs (67, true, 0, 120.0), 3000.0);     // 1/1 D: six beats
    EXPECT_DOUBLE_EQ (getDelayTimeMs (1, true, 0, 120.0), 31.25);       // 1/64
    EXPECT_DOUBLE_EQ (getDelayTimeMs (60, false, 1, 120.0), 8.0 * getDelayTimeMs (60, false, 0, 120.0));
    EXPECT_DOUBLE_EQ (getDelayTimeMs (60, false, 0, 120.0), 128.0);
}

TEST (SwingCache, NoDepthOrNoDelayMeansNoSwing)
{
    SwingCache cache;

    for (const bool modern : { false, true })
    {
        EXPECT_EQ (cache.computeSwingCents (sineAt (0.0, 128.0, modern)), 0.0) << modern;
        EXPECT_EQ (cache.computeSwingCents (sineAt (0.5, 0.0, modern)), 0.0) << modern;
        EXPECT_GT (cache.computeSwingCents (sineAt (0.5, 128.0, modern)), 0.0) << modern;
    }
}

TEST (SwingCache, ComputesOnlyWhenAnInputChanged)
{
    SwingCache cache;
    const auto a = sineAt (0.3, 128.0, true);
    auto b = sineAt (0.3, 20.0, true);

    const auto first = cache.get (a, b);
    const auto again = cache.get (a, b);
    EXPECT_EQ (cache.getComputationCount(), 1);
    EXPECT_EQ (again.centsA, first.centsA);
    EXPECT_EQ (again.centsB, first.centsB);

    b.delayMs = 40.0;
    const auto changed = cache.get (a, b);
    EXPECT_EQ (cache.getComputationCount(), 2);
    EXPECT_EQ (changed.centsA, first.centsA);
    EXPECT_GT (changed.centsB, first.centsB);

    b.modern = false;
    cache.get (a, b);
    EXPECT_EQ (cache.getComputationCount(), 3);
}

TEST (SwingCache, PointsAreUniformWithExtraOnesAfterTheJumps)
{
    struct Case { int shape; double edgeSpan; int count; };

    const double period = 32000.0;

    for (const auto& c : { Case { 1, 100.0, 512 }, Case { 3, 100.0, 512 }, Case { 0, 100.0, 560 },
                           Case { 2, 100.0, 608 }, Case { 0, period, 512 + 23 }, Case { 2, period / 2.0, 512 + 47 + 23 } })
    {
        std::vector<double> points;
        EXPECT_EQ (SwingCache::buildSamplePoints (points, period, c.shape, c.edgeSpan), c.count) << c.shape << " " << c.edgeSpan;
        ASSERT_EQ ((int) points.size(), c.count + 1);
        EXPECT_TRUE (std::is_sorted (points.begin(), points.end()));
        EXPECT_EQ (points.front(), 0.0);
        EXPECT_EQ (points.back(), period);
        EXPECT_LT (points[points.size() - 2], period);
    }
}

// A slow sine moves the read position smoothly: the echo's speed is 1 minus the slope of the delay,
// 1 +- (depth / 2) x 2 pi x delay x rate.
TEST (SwingCache, ModernFollowsTheSlopeOfTheReadPosition)
{
    for (const double delayMs : { 20.0, 128.0, 200.0 })
    {
        const double swing = 0.1 * 0.5 * 2.0 * std::numbers::pi * delayMs / 1000.0;
        EXPECT_NEAR (SwingCache::computeSwingCentsModern (sineAt (0.1, delayMs, true)), centsOf (1.0 + swing, 1.0 - swing), 0.05) << delayMs;
    }

    // At 2X the memory runs at half the speed, so the same step is an echo twice as far back,
    // and it swings twice as far.
    auto twice = sineAt (0.1, 128.0, true);
    twice.multiply = 2;
    const double swing = 0.1 * 0.5 * 2.0 * std::numbers::pi * 0.256;
    EXPECT_NEAR (SwingCache::computeSwingCentsModern (twice), centsOf (1.0 + swing, 1.0 - swing), 0.05);
}

TEST (SwingCache, HardwareMatchesATapeDrivenSampleBySample)
{
    SwingCache cache;

    for (const auto& [shape, depth, delayMs] : { std::tuple { 3, 0.2, 128.0 }, std::tuple { 1, 0.5, 60.0 }, std::tuple { 3, 0.8, 250.0 } })
    {
        auto in = sineAt (depth, delayMs, false);
        in.shape = shape;
        const double expected = bruteForceTapeSwing (in);
        EXPECT_NEAR (cache.computeSwingCentsHardware (in), expected, std::max (0.5, expected * 0.01)) << shape << " " << depth << " " << delayMs;
    }
}

TEST (SwingCache, HardwareSwingGrowsWithDepthAndAnEchoBeyondTheMemoryDoesNotSwing)
{
    SwingCache cache;
    double previous = 0.0;

    for (const double depth : { 0.1, 0.3, 0.6, 0.9 })
    {
        const double cents = cache.computeSwingCentsHardware (sineAt (depth, 128.0, false));
        EXPECT_GT (cents, previous) << depth;
        previous = cents;
    }

    // 600 ms of tape at 1X is older than the 256 ms memory at any speed: nothing reads as moved.
    EXPECT_EQ (cache.computeSwingCentsHardware (sineAt (0.5, 600.0, false)), 0.0);
}

// The ramp's and the square's jumps are slewed, and the read position never moves faster than
// half a sample per sample: the echo's speed stays within 0.5 .. 1.5.
TEST (SwingCache, ModernJumpsAreSlewedWithinTheReadLimit)
{
    const double limit = centsOf (1.5, 0.5);

    for (const int shape : { 0, 2 })
        for (const double depth : { 0.2, 1.0 })
        {
            auto in = sineAt (depth, 128.0, true);
            in.shape = shape;
            const double cents = SwingCache::computeSwingCentsModern (in);
            EXPECT_GT (cents, 0.0) << shape << " " << depth;
            EXPECT_LE (cents, limit + 1.0e-6) << shape << " " << depth;
        }
}
