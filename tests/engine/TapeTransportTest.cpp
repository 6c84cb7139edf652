#include "engine/TapeTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    // Tape speed at control 0, 0.1, ..., 1.0.
    const double knots[] = { 1.0, 1.0431211498973307, 1.1016427104722792, 1.1745379876796713,
                             1.2679671457905546, 1.3747433264887063, 1.4969199178644763,
                             1.6273100616016427, 1.7535934291581108, 1.879876796714579, 2.0 };

    std::unique_ptr<TapeTransport> makeTransport (int historySize)
    {
        auto t = std::make_unique<TapeTransport>();
        t->prepare (historySize);
        return t;
    }

    // The tape's travel integrated from the speeds alone: the distance over the last k samples,
    // with every sample older than the stored history taken at the first speed ever applied.
    struct ReferenceTape
    {
        int historySize;
        std::vector<double> speeds;

        double speedAtAge (int age) const
        {
            const int stored = std::min ((int) speeds.size(), historySize - 1);
            return age <= stored ? speeds[speeds.size() - (size_t) age] : speeds.front();
        }

        double distance (int k) const
        {
            double sum = 0.0;
            for (int age = 1; age <= k; ++age)
                sum += speedAtAge (age);
            return sum;
        }

        // Fractional age at which the tape had travelled x, limited to the stored history.
        double age (double x) const
        {
            const int last = historySize - 1;
            double below = 0.0;

            for (int c = 0; c < last; ++c)
            {
                const double above = below + speedAtAge (c + 1);
                if (x < above)
                    return c + std::max (0.0, (x - below) / (above - below));
                below = above;
            }

            return last;
        }
    };
}

TEST (TapeTransportCurve, SpeedForControlFollowsTheKnots)
{
    TapeTransport tape;
    tape.prepare (0);

    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR (tape.speedForControl (0.1 * i), knots[i], 1e-14) << "knot " << i;

    // Between the knots (Hermite with harmonic-mean slopes) and beyond both ends.
    struct Case { double control; double speed; };
    const Case cases[] = {
        { 0.05, 1.019781360836289 },   { 0.25, 1.1359688068405074 },  { 0.33, 1.2004787664461175 },
        { 0.62, 1.5225219441411662 },  { 0.77, 1.7158357125256673 },  { 0.95, 1.9406987936344969 },
        { 0.999, 1.9988292531570842 }, { -0.5, 0.822895277207391 },   { -2.0, 0.291581108829564 },
        { -100.0, 0.25 },              { -1.0e300, 0.25 },            { 1.5, 2.0 },
        { 1.0e300, 2.0 },              { std::numeric_limits<double>::quiet_NaN(), 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (tape.speedForControl (c.control), c.speed, 1e-14) << "control " << c.control;

    EXPECT_EQ (tape.speedForControl (0.0), 1.0);
    EXPECT_EQ (tape.speedForControl (0.5), 1.3747433264887063);
    EXPECT_EQ (tape.speedForControl (1.0), 2.0);
}

TEST (TapeTransportCurve, SpeedRisesSteadilyWithoutSteps)
{
    TapeTransport tape;
    double previous = tape.speedForControl (-2.0);

    for (int i = -19999; i <= 10000; ++i)
    {
        const double x = i * 1.0e-4;
        const double s = tape.speedForControl (x);
        ASSERT_GT (s, previous) << "control " << x;
        ASSERT_LT (s - previous, 2.0e-4) << "control " << x;   // steepest slope is about 1.3
        previous = s;
    }
}

TEST (TapeTransportCurve, ControlForSpeedInvertsTheCurve)
{
    TapeTransport tape;
    tape.prepare (0);

    struct Case { double speed; double control; };
    const Case cases[] = {
        { 0.9, -0.28231884057970824 }, { 0.25, -2.1173913043478118 }, { 1.0, 0.0 },
        { 1.02, 0.050503213278761134 }, { 1.25, 0.38190932926049901 }, { 1.5, 0.60243670556494 },
        { 1.75, 0.79715321178573357 }, { 1.99, 0.99147569967630271 }, { 2.0, 1.0 }, { 3.0, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (tape.controlForSpeed (c.speed), c.control, 1e-13) << "speed " << c.speed;

    for (int i = 0; i <= 10; ++i)
        EXPECT_NEAR (tape.controlForSpeed (knots[i]), 0.1 * i, 1e-13) << "knot " << i;

    // Round trip over the curve and its straight extension down to 0.25.
    for (int i = -2000; i <= 1000; ++i)
    {
        const double x = i * 1.0e-3;
        ASSERT_NEAR (tape.controlForSpeed (tape.speedForControl (x)), x, 1e-12) << "control " << x;
    }
}

// Speeds that change every sample, with a few jumps, against the integrated reference; the ring
// is small so that it wraps many times and is checked both before and after it fills.
TEST (TapeTransportHistory, DistancesAndAgesMatchTheIntegratedTape)
{
    constexpr int size = 600;
    auto tape = makeTransport (size);
    ReferenceTape ref { size, {} };
    const double heads[2] = { 137.25, 480.5 };

    for (int n = 0; n < 2500; ++n)
    {
        double s = tape->speedForControl (0.5 + 0.45 * std::sin (n * 0.013));
        if (n % 700 > 650)
            s = 1.9;   // a held speed jump
        tape->advance (s);
        ref.speeds.push_back (s);

        if (n % 37 == 0 || n == size - 3 || n == size - 2 || n == size - 1)
        {
            for (int k : { 0, 1, 2, 50, size / 2, n, n + 1, n + 2, size - 2, size - 1, size, size + 40 })
                ASSERT_NEAR (tape->distanceForAge (k), ref.distance (k), 1e-9) << "n " << n << " age " << k;
        }

        for (int tap = 0; tap < 2; ++tap)
            ASSERT_NEAR (tape->ageForDistance (heads[tap], tap), ref.age (heads[tap]), 1e-7)
                << "n " << n << " tap " << tap;
    }

    EXPECT_EQ (tape->getCount(), size);
}

TEST (TapeTransportHistory, ConstantSpeedGivesTheDistanceAsAge)
{
    constexpr int size = 4096;
    auto tape = makeTransport (size);

    for (int n = 0; n < 3 * size; ++n)
        tape->advance (1.0);

    for (int d : { 0, 1, 7, 8, 9, 100, 2048, size - 2, size - 1 })
        EXPECT_DOUBLE_EQ (tape->ageForDistance (d, 0), d) << "distance " << d;

    EXPECT_DOUBLE_EQ (tape->ageForDistance (size + 50.0, 1), size - 1.0);   // beyond the history
    EXPECT_DOUBLE_EQ (tape->ageForDistance (-3.0, 1), 0.0);
}

// Each tap searches from its own last answer: short moves walk, jumps of more than 8 samples in
// either direction must still land on the right age.
TEST (TapeTransportHistory, AgeSearchFindsTargetsFarFromTheCursor)
{
    constexpr int size = 4096;
    auto tape = makeTransport (size);

    for (int n = 0; n < size; ++n)
        tape->advance (n < size / 2 ? 1.5 : 1.0);   // older half ran faster

    // The newest 2048 samples ran at 1.0 (distance = age), older ones at 1.5.
    struct Query { int tap; double distance; double age; };
    const Query queries[] = {
        { 0, 1000.25, 1000.25 },   // upwards from 0: beyond the walk
        { 0, 1003.5, 1003.5 },     // walk up
        { 0, 1001.0, 1001.0 },     // walk down
        { 0, 992.0, 992.0 },       // exactly nine below the cursor
        { 0, 100.75, 100.75 },     // far downwards
        { 1, 9.5, 9.5 },           // tap B still starts from 0: nine up
        { 1, 3047.0, 2048.0 + 999.0 / 1.5 },
        { 1, 3046.0, 2048.0 + 998.0 / 1.5 },
        { 0, 100.0, 100.0 },       // tap A kept its own cursor
        { 1, 8.0, 8.0 },           // far down through the speed change
        { 1, 0.0, 0.0 },
    };

    for (const auto& q : queries)
        EXPECT_NEAR (tape->ageForDistance (q.distance, q.tap), q.age, 1e-9)
            << "tap " << q.tap << " distance " << q.distance;
}

// A tap whose distance moves every sample (the LFO bending the speed, a delay being turned)
// answers from its last cursor by the shortcuts: one age either way, a walk over the ring, a
// jump. Each answer must be what a scan of the stored distances gives, bit for bit, also where
// the ring wraps and near both ends of the history.
TEST (TapeTransportHistory, MovingDistancesGiveWhatAScanOfTheHistoryGives)
{
    constexpr int size = 1024;
    struct Sweep { const char* name; double start; double step; int queries; };
    const Sweep sweeps[] = {
        { "resting", 400.0, 0.0, 300 },
        { "slow upwards", 300.0, 0.35, 300 },
        { "slow downwards", 700.0, -0.35, 300 },
        { "one age per sample up", 200.0, 1.3, 300 },
        { "one age per sample down", 900.0, -1.3, 300 },
        { "walking up", 20.0, 6.5, 150 },
        { "walking down", 1500.0, -6.5, 150 },
        { "jumping", 50.0, 37.0, 40 },
        { "near the newest ages", 0.5, 0.2, 200 },
        { "near the oldest ages", 1700.0, 0.5, 200 },
    };

    for (const auto& sweep : sweeps)
    {
        auto tape = makeTransport (size);

        // Fill the ring more than once, so that its write index wraps under the queries.
        for (int n = 0; n < 2 * size + 77; ++n)
            tape->advance (tape->speedForControl (0.5 + 0.45 * std::sin (n * 0.021)));

        double distance = sweep.start;

        for (int q = 0; q < sweep.queries; ++q, distance += sweep.step)
        {
            tape->advance (tape->speedForControl (0.5 + 0.45 * std::sin (q * 0.05)));

            // The scan: the last age whose distance does not pass the target, within the history.
            int c = 0;
            while (c < size - 2 && tape->distanceForAge (c + 1) <= distance)
                ++c;

            const double d0 = tape->distanceForAge (c), d1 = tape->distanceForAge (c + 1);
            const double f = (distance - d0) / (d1 - d0);
            const double expected = (double) c + (f > 0.0 ? (f < 1.0 ? f : 1.0) : 0.0);

            ASSERT_EQ (tape->ageForDistance (distance, 0), expected) << sweep.name << ", query " << q;
        }
    }
}

TEST (TapeTransportHistory, PositionWrapIsInvisibleToDistances)
{
    constexpr int size = 4096;
    auto tape = makeTransport (size);
    const int advances = (1 << 23) + 100;   // at speed 2 the position wraps 100 samples ago

    for (int n = 0; n < advances; ++n)
        tape->advance (2.0);

    EXPECT_EQ (tape->getPosition(), 200.0);

    for (int k : { 1, 99, 100, 101, 2000, size - 1, size + 10 })
        EXPECT_DOUBLE_EQ (tape->distanceForAge (k), 2.0 * k) << "age " << k;

    EXPECT_DOUBLE_EQ (tape->ageForDistance (3000.0, 0), 1500.0);
    EXPECT_DOUBLE_EQ (tape->ageForDistance (201.0, 0), 100.5);
}

TEST (TapeTransportHistory, SteadyCountFollowsSpeedChanges)
{
    auto tape = makeTransport (4);

    // The first advance counts as long steady; every change restarts the count, capped at 4.
    struct Step { double speed; int steady; };
    const Step steps[] = {
        { 1.25, 4 }, { 1.25, 4 }, { 1.5, 0 }, { 1.5, 1 }, { 1.5, 2 }, { 1.5, 3 },
        { 1.5, 4 }, { 1.5, 4 }, { 1.25, 0 }, { 1.5, 0 }, { 1.5, 1 },
    };

    for (const auto& s : steps)
    {
        tape->advance (s.speed);
        EXPECT_EQ (tape->getSteadyCount(), s.steady);
        EXPECT_EQ (tape->getLastSpeed(), s.speed);
    }
}

// n advances at one speed at once leave the tape as n single advances: position, history,
// counts, after a change of speed, from a fresh start, past a full history and the wrap, and
// without history.
TEST (TapeTransportHistory, AdvancesAtOneSpeedTogetherGiveWhatSingleAdvancesGive)
{
    struct Case { int historySize; double before; double speed; int n; double startPosition; };
    const Case cases[] = {
        { 64, 1.25, 1.25, 40, 0.0 },   { 64, 1.25, 1.5, 100, 0.0 },  { 64, -1.0, 1.75, 63, 0.0 },
        { 16, 2.0, 2.0, 3, 0.0 },      { 4096, 1.0, 1.0, 1, 0.0 },   { 0, 1.25, 1.5, 9, 0.0 },
        { 32, 1.0, 1.5, 20, TapeTransport::positionWrap - 10.0 },
        { 32, 1.0, std::numeric_limits<double>::quiet_NaN(), 5, 0.0 },
    };

    for (const auto& c : cases)
    {
        auto single = makeTransport (c.historySize), together = makeTransport (c.historySize);

        for (auto* tape : { single.get(), together.get() })
        {
            // A negative speed before means none: the run starts on a fresh transport.
            if (c.before > 0.0)
            {
                tape->advance (c.startPosition > 0.0 ? c.startPosition : c.before);
                for (int k = 0; k < 5; ++k)
                    tape->advance (c.before);
            }
        }

        for (int k = 0; k < c.n; ++k)
            single->advance (c.speed);

        together->advanceBy (c.speed, c.n);

        const auto same = [] (double a, double b) { return a == b || (std::isnan (a) && std::isnan (b)); };
        EXPECT_TRUE (same (together->getPosition(), single->getPosition())) << "history " << c.historySize;
        EXPECT_EQ (together->getCount(), single->getCount()) << "history " << c.historySize;
        EXPECT_EQ (together->getSteadyCount(), single->getSteadyCount()) << "history " << c.historySize;
        EXPECT_TRUE (same (together->getLastSpeed(), single->getLastSpeed())) << "history " << c.historySize;

        for (int age = 0; age <= c.historySize + 2; ++age)
            EXPECT_TRUE (same (together->distanceForAge (age), single->distanceForAge (age)))
                << "history " << c.historySize << " age " << age;
    }
}

TEST (TapeTransportHistory, SmallOrEmptyHistoriesExtrapolateAtTheFirstSpeed)
{
    for (int size : { 0, 1, 2 })
    {
        auto tape = makeTransport (size);

        for (int k : { 0, 1, 10 })
            EXPECT_DOUBLE_EQ (tape->distanceForAge (k), k) << "size " << size << " before advancing";

        for (int n = 0; n < 5; ++n)
            tape->advance (1.25);

        EXPECT_DOUBLE_EQ (tape->getPosition(), 6.25) << "size " << size;

        for (int k : { 0, 1, 2, 10 })
            EXPECT_DOUBLE_EQ (tape->distanceForAge (k), 1.25 * k) << "size " << size << " age " << k;

        const double age = tape->ageForDistance (2.0, 0);
        EXPECT_GE (age, 0.0) << "size " << size;
        EXPECT_LE (age, std::max (size - 1, 1)) << "size " << size;
    }
}

TEST (TapeTransportHistory, RestartAndPrepareForgetThePast)
{
    auto tape = makeTransport (64);

    for (int n = 0; n < 100; ++n)
        tape->advance (1.75);
    tape->ageForDistance (50.0, 0);

    tape->restart();
    EXPECT_EQ (tape->getCount(), 0);
    EXPECT_EQ (tape->getPosition(), 0.0);
    EXPECT_EQ (tape->getLastSpeed(), 1.0);
    EXPECT_EQ (tape->getSteadyCount(), 0);
    EXPECT_DOUBLE_EQ (tape->distanceForAge (5), 5.0);   // nominal speed back to 1

    for (int n = 0; n < 3; ++n)
        tape->advance (1.5);   // the first speed after a restart becomes the extrapolation speed
    EXPECT_DOUBLE_EQ (tape->distanceForAge (40), 60.0);
    EXPECT_DOUBLE_EQ (tape->ageForDistance (3.0, 0), 2.0);

    tape->prepare (64);
    EXPECT_EQ (tape->getHistorySize(), 64);
    EXPECT_EQ (tape->getCount(), 0);
    tape->advance (1.125);
    EXPECT_DOUBLE_EQ (tape->distanceForAge (30), 30 * 1.125);

    tape->prepare (0);
    EXPECT_EQ (tape->getHistorySize(), 0);
    EXPECT_EQ (tape->speedForControl (0.5), 1.3747433264887063);
}
