#include "engine/HysteresisModel.h"
#include "engine/HysteresisSolve.h"
#include "engine/WideVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double twoPi = 6.283185307179586;

    using Shape = AdaaSoftClipper::Shape;

    // The clipper's static curve, written out from its definition: flat at L beyond the knee,
    // a quadratic knee of half-width w, the identity below it.
    double staticCurve (double limit, double w, double x)
    {
        const double m = std::abs (x), s = x < 0 ? -1.0 : 1.0;
        if (m <= limit - w)
            return x;
        if (m >= limit + w)
            return s * limit;
        return s * (m - (m - limit + w) * (m - limit + w) / (4.0 * w));
    }

    AdaaSoftClipper makeClipper (const Shape& shape)
    {
        AdaaSoftClipper c;
        c.setShape (shape);
        return c;
    }
}

//==============================================================================
TEST (AdaaSoftClipper, ShapesHaveTheirStatedForm)
{
    struct Case { const Shape& shape; double limit; double w; };
    const Case cases[] { { AdaaSoftClipper::firstStageShape, 2.5, 0.08 },
                         { AdaaSoftClipper::secondStageShape, 2.5 / 1.82, 0.08 / 1.82 } };

    for (const auto& c : cases)
    {
        const auto& s = c.shape;
        EXPECT_DOUBLE_EQ (s.limit, c.limit);
        EXPECT_DOUBLE_EQ (s.kneeHalfWidth, c.w);
        EXPECT_DOUBLE_EQ (s.kneeStart, c.limit - c.w);
        EXPECT_DOUBLE_EQ (s.kneeEnd, c.limit + c.w);
        EXPECT_DOUBLE_EQ (s.kneeCurve, 1.0 / (4.0 * c.w));
        EXPECT_DOUBLE_EQ (s.kneeCurveThird, 1.0 / (12.0 * c.w));
        EXPECT_DOUBLE_EQ (s.kneeEndIntegral, -std::pow (2.0 * c.w, 3.0) / (12.0 * c.w));
    }
}

TEST (AdaaSoftClipper, SteadyInputFollowsTheStaticCurve)
{
    struct Case { const Shape& shape; double x; double expected; };
    const Case cases[] {
        { AdaaSoftClipper::firstStageShape, 2.0, 2.0 },     { AdaaSoftClipper::firstStageShape, 2.42, 2.42 },
        { AdaaSoftClipper::firstStageShape, 2.45, 2.4471875 }, { AdaaSoftClipper::firstStageShape, 2.5, 2.48 },
        { AdaaSoftClipper::firstStageShape, 2.58, 2.5 },    { AdaaSoftClipper::firstStageShape, 3.0, 2.5 },
        { AdaaSoftClipper::firstStageShape, 1e9, 2.5 },     { AdaaSoftClipper::firstStageShape, -2.5, -2.48 },
        { AdaaSoftClipper::firstStageShape, -3.0, -2.5 },
        { AdaaSoftClipper::secondStageShape, 1.3, 1.3 },    { AdaaSoftClipper::secondStageShape, 1.35, 1.3476493818681319 },
        { AdaaSoftClipper::secondStageShape, 1.4, 1.3718681318681318 },
        { AdaaSoftClipper::secondStageShape, -2.0, -1.3736263736263736 },
    };

    for (const auto& c : cases)
    {
        auto clipper = makeClipper (c.shape);

        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (clipper.process (c.x), c.expected, 1e-12) << "x " << c.x << " sample " << i;
    }
}

TEST (AdaaSoftClipper, JumpsGiveTheMeanOfTheCurveOverTheSegment)
{
    struct Case { const Shape& shape; std::vector<double> inputs; double last; };
    const Case cases[] {
        // From 0 to 2.5 in one sample: the mean over the segment, not the static 2.48.
        { AdaaSoftClipper::firstStageShape, { 0.0, 2.5 }, 2.4997866666666666 },
        // From 0 to 3.0: the mean (2.958) is beyond the limit and is held at it.
        { AdaaSoftClipper::firstStageShape, { 0.0, 3.0 }, 2.5 },
        { AdaaSoftClipper::firstStageShape, { 0.0, -2.5 }, -2.4997866666666666 },
        // A sample below the knee takes the shortcut but still becomes the next segment's start.
        { AdaaSoftClipper::firstStageShape, { 0.0, 2.0, 2.5 }, 2.4989333333333335 },
        { AdaaSoftClipper::firstStageShape, { 0.0, -2.0, -2.5 }, -2.4989333333333335 },
        { AdaaSoftClipper::secondStageShape, { 0.0, 1.0, 1.36 }, 1.3598530733003262 },
    };

    for (const auto& c : cases)
    {
        auto clipper = makeClipper (c.shape);
        double y = 0.0;

        for (const double x : c.inputs)
            y = clipper.process (x);

        EXPECT_NEAR (y, c.last, 1e-12) << "last input " << c.inputs.back();
    }
}

// Two clippers run as the lanes of one register give what each gives on its own, bit for bit:
// quiet and loud lanes side by side, a lane that turns loud while the other stays quiet, the
// segment that ends a loud stretch, signed zeros, NaN and infinities, and the history handed back.
TEST (AdaaSoftClipper, LanesGiveWhatEachClipperGives)
{
    struct Case { const char* name; const Shape& shape; std::vector<double> left, right; };
    const Case cases[] {
        { "quiet", AdaaSoftClipper::firstStageShape, { 0.1, -0.0, 2.4, -2.42 }, { 0.0, 1.0, -2.41, 0.3 } },
        { "left loud alone", AdaaSoftClipper::firstStageShape, { 0.0, 2.5, 3.0, 2.0, 0.5 }, { 0.2, 0.3, -0.4, 0.5, 0.6 } },
        { "right loud alone", AdaaSoftClipper::secondStageShape, { 0.2, 0.3, -0.4, 0.5 }, { 1.0, -1.36, -2.0, 0.1 } },
        { "both loud", AdaaSoftClipper::firstStageShape, { 2.43, 2.4300001, 3.0, -3.0 }, { -2.6, -2.5999999, 2.45, 0.0 } },
        { "not finite", AdaaSoftClipper::firstStageShape, { notANumber, 2.5, inf, 0.1 }, { 0.1, -inf, 0.2, notANumber } },
    };

    for (const auto& c : cases)
    {
        auto left = makeClipper (c.shape), right = makeClipper (c.shape);
        auto pairedLeft = makeClipper (c.shape), pairedRight = makeClipper (c.shape);
        // The lanes take over a history already started (here from a first sample of 0).
        for (auto* clipper : { &left, &right, &pairedLeft, &pairedRight })
            clipper->process (0.0);

        SoftClipperLanes lanes (pairedLeft, pairedRight);

        for (size_t i = 0; i < c.left.size(); ++i)
        {
            const DoublePair out = lanes.process (DoublePair { c.left[i], c.right[i] });
            EXPECT_EQ (std::bit_cast<uint64_t> (out[0]), std::bit_cast<uint64_t> (left.process (c.left[i]))) << c.name << ", left " << i;
            EXPECT_EQ (std::bit_cast<uint64_t> (out[1]), std::bit_cast<uint64_t> (right.process (c.right[i]))) << c.name << ", right " << i;
        }

        // Handed back, the history starts the next segment of each clipper.
        lanes.store();
        const double next = 2.45;
        EXPECT_EQ (std::bit_cast<uint64_t> (pairedLeft.process (next)), std::bit_cast<uint64_t> (left.process (next))) << c.name;
        EXPECT_EQ (std::bit_cast<uint64_t> (pairedRight.process (-next)), std::bit_cast<uint64_t> (right.process (-next))) << c.name;
    }
}

TEST (AdaaSoftClipper, RampsAreContinuousAcrossTheKnee)
{
    // Steps of 1e-4 use the antiderivative quotient, steps of 4e-7 the midpoint fallback. Only the
    // correction is averaged over the segment; the input itself passes undelayed, so the output
    // is the curve at the segment's middle plus the half step still ahead of it.
    struct Case { const Shape& shape; double from; double to; double step; };
    const Case cases[] {
        { AdaaSoftClipper::firstStageShape, -3.0, 3.0, 1e-4 },
        { AdaaSoftClipper::firstStageShape, 2.40, 2.60, 4e-7 },
        { AdaaSoftClipper::firstStageShape, -2.40, -2.60, -4e-7 },
        { AdaaSoftClipper::secondStageShape, -1.6, 1.6, 1e-4 },
        { AdaaSoftClipper::secondStageShape, 1.32, 1.43, 4e-7 },
    };

    for (const auto& c : cases)
    {
        auto clipper = makeClipper (c.shape);
        const int n = (int) std::lround ((c.to - c.from) / c.step);
        double previousX = c.from, previousY = clipper.process (c.from);

        for (int i = 1; i <= n; ++i)
        {
            const double x = c.from + i * c.step;
            const double y = clipper.process (x);
            const double mid = 0.5 * (x + previousX);
            const double expected = std::clamp (staticCurve (c.shape.limit, c.shape.kneeHalfWidth, mid) + x - mid,
                                                -c.shape.limit, c.shape.limit);
            ASSERT_NEAR (y, expected, 1e-7) << "x " << x;
            ASSERT_LE (std::abs (y - previousY), std::abs (c.step) * (1.0 + 1e-6)) << "x " << x;
            previousX = x;
            previousY = y;
        }
    }
}

TEST (AdaaSoftClipper, NeverExceedsItsLimitAndRestartsOnReset)
{
    auto clipper = makeClipper (AdaaSoftClipper::firstStageShape);
    uint32_t noise = 12345;

    for (int i = 0; i < 20000; ++i)
    {
        noise = noise * 1664525u + 1013904223u;
        const double x = ((double) noise / 4294967296.0 - 0.5) * 40.0;
        ASSERT_LE (std::abs (clipper.process (x)), 2.5) << x;
    }

    // After a reset the next sample has no segment behind it and takes the static curve.
    clipper.process (0.0);
    clipper.reset();
    EXPECT_NEAR (clipper.process (2.5), 2.48, 1e-12);

    clipper.process (0.0);
    clipper.setShape (AdaaSoftClipper::firstStageShape);
    EXPECT_NEAR (clipper.process (2.5), 2.48, 1e-12);
}

//==============================================================================
TEST (ChannelRampPair, PrepareSetsBothDrivesAtOnce)
{
    ChannelRampPair fresh;
    EXPECT_EQ (fresh.getRate(), 48000.0);
    for (int stage = 0; stage < 2; ++stage)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (fresh.getDrive (stage, ch), 0.0);

    struct Case { double rate; double stored; };
    const Case cases[] { { 44100.0, 44100.0 }, { 192000.0, 192000.0 }, { 4000.0, 8000.0 },
                         { 0.0, 8000.0 }, { notANumber, 8000.0 } };

    for (const auto& c : cases)
    {
        ChannelRampPair pair;
        pair.prepare (c.rate);
        EXPECT_EQ (pair.getRate(), c.stored) << c.rate;

        // No ramp: the very first sample after preparing runs at the final drives.
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (pair.getDrive (0, ch), 0.04);
            EXPECT_EQ (pair.getDrive (1, ch), 0.075);
            EXPECT_NEAR (pair.saturate (1e-6, ch), 1e-6, 1e-15);
        }
    }
}

TEST (ChannelRampPair, CubicSaturationHasUnitSmallSignalGainAndStopsItsDrivenPart)
{
    // Beyond 1/0.04 = 25 both stages are driven into their ceiling of 10^-0.2 and only the
    // undriven parts 0.96 and 0.925 pass the input on.
    const auto bothDriven = [] (double x)
    {
        const double ceiling = std::copysign (0.6309573444801932, x);
        return ((ceiling + 0.96 * x) * 0.925 + ceiling) * 0.8820539496088724;
    };

    struct Case { double x; double expected; double tolerance; };
    const Case cases[] {
        { 1e-6, 1e-6, 1e-15 },   { -1e-6, -1e-6, 1e-15 },  { 1e-3, 1e-3, 1e-8 },
        { 0.0, 0.0, 0.0 },       { 30.0, bothDriven (30.0), 1e-12 },   { -30.0, bothDriven (-30.0), 1e-12 },
        { 1000.0, bothDriven (1000.0), 1e-10 }, { -1e6, bothDriven (-1e6), 1e-6 },
    };

    ChannelRampPair pair;
    pair.prepare (48000.0);

    for (const auto& c : cases)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (pair.saturate (c.x, ch), c.expected, c.tolerance) << "x " << c.x;

    // Odd and rising throughout.
    double previous = pair.saturate (-40.0, 0);
    for (double x = -40.0 + 0.01; x <= 40.0; x += 0.01)
    {
        const double y = pair.saturate (x, 0);
        ASSERT_GT (y, previous) << x;
        ASSERT_DOUBLE_EQ (pair.saturate (-x, 1), -y);
        previous = y;
    }
}

//==============================================================================
namespace
{
    struct SineRun
    {
        double amplitude;
        double frequency;
        double rate;
    };

    // Amplitude of the output at the input frequency, measured over one second after half a
    // second of settling, by correlation with the input's sine and cosine.
    double measuredGain (const SineRun& run)
    {
        HysteresisModel model;
        model.prepare (run.rate);
        const int settle = (int) (run.rate / 2), window = (int) run.rate;
        double s = 0.0, c = 0.0;

        for (int i = 0; i < settle + window; ++i)
        {
            const double phase = twoPi * run.frequency * i / run.rate;
            double sample = run.amplitude * std::sin (phase);
            model.process (sample, 0);

            if (i >= settle)
            {
                s += sample * std::sin (phase);
                c += sample * std::cos (phase);
            }
        }

        return 2.0 * std::hypot (s, c) / window / run.amplitude;
    }

    double testSignal (int i)
    {
        return 1.2 * std::sin (0.013 * i) + 0.4 * std::sin (0.21 * i + 1.0);
    }
}

TEST (HysteresisCurve, InverseBHFollowsTheKnotTable)
{
    // Knot values with the monotone-cubic slopes worked out from the table by hand, points inside
    // intervals, the vacuum-permeability branch from 1.58 T on, and odd symmetry.
    struct Case { double b; double h; double slope; };
    const Case cases[] {
        { 0.0, 0.0, 320.0 },                          { 0.025, 8.0, 196.08510638297872 },
        { 0.3, 40.0, 101.3452469595433 },             { 0.75, 79.6, 143.69620253164555 },
        { 1.1, 200.0, 535.673839184598 },             { 1.3, 400.0, 1486.7256637168146 },
        { 1.45, 800.0, 5200.791125634192 },           { -0.3, -40.0, 101.3452469595433 },
        { 0.0125, 4.3872340425531915, 350.9787234042553 }, { 0.5, 55.67335092186586, 69.02607944255996 },
        { -0.9, -114.34812194987086, 318.0269957546502 },  { 1.5, 1749.6851042258895, 36229.46298712341 },
        { 1.57999999, 7999.998711579003, 128842.09038144173 },
        { 1.58, 8000.0, 795774.7154594767 },          { -1.58, -8000.0, 795774.7154594767 },
        { 1.6, 23915.494309189547, 795774.7154594767 }, { -2.0, -342225.3804929801, 795774.7154594767 },
    };

    HysteresisModel model;
    model.prepare (48000.0);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (const auto& c : cases)
        {
            const auto p = model.inverseBH (ch, c.b);
            EXPECT_NEAR (p.value, c.h, 1e-9 * std::max (1.0, std::abs (c.h))) << "b " << c.b;
            EXPECT_NEAR (p.slope, c.slope, 1e-9 * c.slope) << "b " << c.b;
        }
    }
}

TEST (HysteresisCurve, PreparedSlopeAtRestGivesTheLoopGain)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        HysteresisModel model;
        model.prepare (rate);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto p = model.evaluate (ch, 0.0);
            EXPECT_NEAR (p.value, 0.0, 1e-18);
            EXPECT_NEAR (p.slope, 1.0 / 2.6761326396121774, 1e-12);
        }
    }
}

TEST (HysteresisCurve, PieceBoundsHoldExactlyWhatThePieceCountPutsOnEachPiece)
{
    // The solve takes a guessed piece when b lies within its bounds, and counts b's piece
    // otherwise: the two must agree at every knot and a double either side of it (an infinite b,
    // whose lane is silenced, is always counted afresh).
    using namespace hysteresissolve;
    Constants<PairOps> c;
    setSharedConstants (c);
    std::array<Piece, numPieces> pieces {};

    for (int i = 0; i < numPieces; ++i)
        setPieceBounds (pieces[(size_t) i], i);

    c.pieces[0] = c.pieces[1] = pieces.data();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    std::vector<double> magnitudes { 0.0, 4.9e-324, 1.0e-300, 0.01, 1.0, 1.6, 2.0, 1.0e300, std::numeric_limits<double>::max() };

    for (const double knot : pieceKnots)
        for (const double m : { std::nextafter (knot, 0.0), knot, std::nextafter (knot, infinity) })
            magnitudes.push_back (m);

    for (const double m : magnitudes)
    {
        for (const double b : { m, -m })
        {
            const int counted = (int) -piecesPassed<PairOps> (c, splat (b))[0];

            for (int guess = 0; guess < numPieces; ++guess)
                EXPECT_EQ (onPieces<PairOps> (c, splat (b), PairMask { -guess, -guess }), guess == counted)
                    << "b " << b << ", piece " << guess << ", counted " << counted;
        }
    }
}

namespace
{
    // The model as it is defined, written out in its own unit: the state t, M(t) = (H(t / scale)
    // + the plays) / coupling from the model's public curve, the trapezoidal step t + D M(t) = o
    // solved by Newton's method from the tangent at the last solution (with its own division),
    // and the output (x - 33 v) rateGain from the linearised M at the solution.
    class DefinedModel
    {
    public:
        DefinedModel (const HysteresisModel& modelToUse, double rate)
            : model (modelToUse), halfStep (0.5 / rate), d (33.0 * halfStep * rateGain),
              threshold (std::max (1.0, rate / 48000.0) * 2e-13)
        {
            // Zero magnetisation, by bisection as the model finds it.
            double low = -1.62, high = 1.62;
            for (int i = 0; i < 80; ++i)
                (0.0 > model.inverseBH (0, 0.5 * (low + high)).value ? low : high) = 0.5 * (low + high);

            const double b0 = 0.5 * (low + high);
            state = b0 * scale;
            plays = { b0, b0, b0, b0 };
        }

        double process (double sample)
        {
            const double x = sample * 9.097498222222224;
            const double o = halfStep * lastOut + state + halfStep * rateGain * x;
            double t = (o - (lastField - lastSlope * state) * d) / (d * lastSlope + 1.0), v = lastField, w = lastSlope;

            for (int i = 0; i < 8; ++i)
            {
                const auto [m, slope] = magnetisation (t);
                const double u = (d * m + t - o) / (d * slope + 1.0);
                v = m - u * slope;
                w = slope;
                t -= u;

                if (std::abs (u) < 2.53402e-8)
                    break;
            }

            lastOut = (x - 33.0 * v) * rateGain;
            state = t;
            lastField = v;
            lastSlope = w;

            for (size_t k = 0; k < plays.size(); ++k)
                plays[k] = std::clamp (plays[k], t / scale - widths[k], t / scale + widths[k]);

            const double out = lastOut * 0.11538077634725699;
            return std::abs (out) < threshold ? 0.0 : out;
        }

    private:
        std::pair<double, double> magnetisation (double t) const
        {
            const double b = t / scale;
            auto [h, slope] = model.inverseBH (0, b);

            for (size_t k = 0; k < plays.size(); ++k)
            {
                const double f = (b - std::clamp (plays[k], b - widths[k], b + widths[k])) / widths[k];
                h += weights[k] * f * (3.0 - f * f);

                if (std::abs (b - plays[k]) < widths[k])
                    slope += 3.0 * weights[k] / widths[k] * (1.0 - f * f);
            }

            return { h / coupling, slope / (coupling * scale) };
        }

        static constexpr double rateGain = 0.9526745506200872, scale = 0.17476, coupling = 11681.818181818182;
        static constexpr std::array<double, 4> widths { 0.04, 0.12, 0.3, 0.6 }, weights { 3.4935, 3.3195, 3.111, 13.35 };

        const HysteresisModel& model;
        double halfStep, d, threshold;
        double state = 0.0, lastOut = 0.0, lastField = 0.0, lastSlope = 0.0;
        std::array<double, 4> plays {};
    };
}

// The solve works in its own unit with the constants folded into its tables; it must still be
// the model: quiet, loud and saturating signals (beyond 1.58 T into vacuum permeability), at
// several rates, on one channel and on both.
TEST (HysteresisModel, SolveFollowsTheModelAsDefined)
{
    struct Case { double gain; double rate; };
    const Case cases[] { { 1e-3, 48000.0 }, { 1.0, 48000.0 }, { 6.0, 44100.0 }, { 60.0, 96000.0 }, { 400.0, 48000.0 } };

    for (const auto& c : cases)
    {
        HysteresisModel model, pair;
        model.prepare (c.rate);
        pair.prepare (c.rate);
        DefinedModel defined (model, c.rate);
        double largest = 0.0, worst = 0.0;
        std::vector<double> left, right;

        for (int i = 0; i < 20000; ++i)
        {
            double sample = c.gain * testSignal (i);
            const double expected = defined.process (sample);
            model.process (sample, 0);
            worst = std::max (worst, std::abs (sample - expected));
            largest = std::max (largest, std::abs (expected));
            left.push_back (c.gain * testSignal (i));
            right.push_back (-c.gain * testSignal (i + 50));
        }

        EXPECT_GT (largest, std::min (0.5, c.gain * 0.1)) << c.gain;
        EXPECT_LT (worst, 1e-12 * std::max (1.0, largest)) << "gain " << c.gain << " at " << c.rate;

        // The paired solve, on whichever vector path the processor takes, gives what one channel does.
        auto expectedLeft = left;
        HysteresisModel single;
        single.prepare (c.rate);
        for (auto& sample : expectedLeft)
            single.process (sample, 0);

        pair.processPairs (left.data(), right.data(), (int) left.size());

        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_EQ (std::bit_cast<uint64_t> (left[i]), std::bit_cast<uint64_t> (expectedLeft[i])) << i;
    }
}

TEST (HysteresisModel, SmallSignalGainIsOne)
{
    const SineRun runs[] {
        { 1e-3, 100.0, 48000.0 }, { 1e-3, 1000.0, 48000.0 }, { 1e-3, 5000.0, 48000.0 },
        { 1e-3, 1000.0, 44100.0 }, { 1e-3, 1000.0, 96000.0 }, { 1e-2, 440.0, 192000.0 },
    };

    for (const auto& run : runs)
        EXPECT_NEAR (measuredGain (run), 1.0, 1e-3) << run.frequency << " Hz at " << run.rate;
}

TEST (HysteresisModel, ChannelsAreIndependentAndOddSymmetric)
{
    HysteresisModel model, alone;
    model.prepare (48000.0);
    alone.prepare (48000.0);
    double loudest = 0.0;

    for (int i = 0; i < 48000; ++i)
    {
        double left = testSignal (i), right = -testSignal (i), reference = testSignal (i);
        model.process (left, 0);
        model.process (right, 1);
        alone.process (reference, 0);

        ASSERT_TRUE (std::isfinite (left));
        ASSERT_NEAR (right, -left, 1e-12 * (1.0 + std::abs (left))) << i;
        ASSERT_EQ (left, reference) << i;
        loudest = std::max (loudest, std::abs (left));
    }

    EXPECT_GT (loudest, 0.5);
}

TEST (HysteresisModel, LargeFiniteInputStaysFinite)
{
    for (const double amplitude : { 10.0, 1e3, 1e6 })
    {
        HysteresisModel model;
        model.prepare (48000.0);

        for (int i = 0; i < 20000; ++i)
        {
            double sample = amplitude * std::sin (twoPi * 50.0 * i / 48000.0);
            model.process (sample, i & 1);
            ASSERT_TRUE (std::isfinite (sample)) << amplitude << " at " << i;
        }
    }
}

TEST (HysteresisModel, NonFiniteResultSilencesAndRestartsOnlyItsChannel)
{
    for (const double bad : { notANumber, inf, -inf, 1e308, -1e308 })
    {
        HysteresisModel model, untouched, fresh;
        model.prepare (48000.0);
        untouched.prepare (48000.0);
        fresh.prepare (48000.0);

        for (int i = 0; i < 2000; ++i)
        {
            double l = testSignal (i), r = testSignal (i + 77), u = testSignal (i + 77);
            model.process (l, 0);
            model.process (r, 1);
            untouched.process (u, 1);
        }

        double sample = bad;
        model.process (sample, 0);
        EXPECT_EQ (sample, 0.0) << bad;

        // Channel 0 continues like a freshly prepared model; channel 1 as if nothing happened.
        for (int i = 2000; i < 4000; ++i)
        {
            double l = testSignal (i), r = testSignal (i + 77), expectedL = testSignal (i), expectedR = r;
            model.process (l, 0);
            model.process (r, 1);
            fresh.process (expectedL, 0);
            untouched.process (expectedR, 1);
            ASSERT_EQ (l, expectedL) << bad << " at " << i;
            ASSERT_EQ (r, expectedR) << bad << " at " << i;
        }
    }
}

TEST (HysteresisModel, SilenceSettlesToExactZero)
{
    struct Case { double rate; double threshold; };
    const Case cases[] { { 44100.0, 2e-13 }, { 48000.0, 2e-13 }, { 96000.0, 4e-13 } };

    for (const auto& c : cases)
    {
        HysteresisModel model;
        model.prepare (c.rate);
        const int burst = (int) (c.rate / 10), total = (int) (c.rate * 6);
        int lastNonZero = -1;

        for (int i = 0; i < burst; ++i)
        {
            double sample = 0.8 * std::sin (twoPi * 200.0 * i / c.rate);
            model.process (sample, 0);
        }

        for (int i = 0; i < total; ++i)
        {
            double sample = 0.0;
            model.process (sample, 0);

            if (sample != 0.0)
            {
                ASSERT_GE (std::abs (sample), c.threshold) << "below the flush threshold at " << i;
                ASSERT_EQ (lastNonZero, i - 1) << "output came back after reaching zero at " << i;
                lastNonZero = i;
            }
        }

        EXPECT_GT (lastNonZero, 0) << c.rate;
        EXPECT_LT (lastNonZero, total - (int) c.rate) << "no exact zero within five seconds at " << c.rate;
    }
}

// A model restarted (reset, or prepared again, also at another rate, whose curve constants differ)
// gives what a freshly prepared one gives, one channel at a time and in runs of both on the SSE2
// and AVX2 paths: nothing of the last signal, nor the curve pieces its solve last stood on, stays
// (a quiet signal ends on the piece a restart starts on).
TEST (HysteresisModel, ResetMatchesAFreshlyPreparedModel)
{
    struct Case { const char* name; double restartRate; double gainBefore; };   // rate 0: reset
    const Case cases[] { { "reset", 0.0, 1.0 }, { "reset after a quiet signal", 0.0, 0.01 },
                         { "prepared again", 44100.0, 1.0 }, { "prepared at 96 kHz", 96000.0, 1.0 },
                         { "prepared at 96 kHz after a quiet signal", 96000.0, 0.01 } };
    enum class Form { oneChannelAtATime, pairsNarrow, pairsWide };

    const auto run = [] (HysteresisModel& model, Form form, double* left, double* right, int n)
    {
        widevectors::setAllowed (form == Form::pairsWide);

        if (form != Form::oneChannelAtATime)
            return model.processPairs (left, right, n);

        for (int i = 0; i < n; ++i)
        {
            model.process (left[i], 0);
            model.process (right[i], 1);
        }
    };

    for (const auto& c : cases)
    {
        for (const Form form : { Form::oneChannelAtATime, Form::pairsNarrow, Form::pairsWide })
        {
            HysteresisModel model, fresh;
            model.prepare (44100.0);
            fresh.prepare (c.restartRate > 0.0 ? c.restartRate : 44100.0);
            constexpr int length = 5000;
            std::vector<double> left, right;

            for (int i = 0; i < length; ++i)
            {
                left.push_back (testSignal (i));
                right.push_back (-0.5 * testSignal (i + 1));
            }

            std::vector<double> before, beforeRight;

            for (int i = 0; i < length; ++i)
            {
                before.push_back (c.gainBefore * left[(size_t) i]);
                beforeRight.push_back (c.gainBefore * right[(size_t) i]);
            }

            run (model, form, before.data(), beforeRight.data(), length);

            if (c.restartRate > 0.0)
                model.prepare (c.restartRate);
            else
                model.reset();

            auto expected = left, expectedRight = right;
            run (fresh, form, expected.data(), expectedRight.data(), length);
            run (model, form, left.data(), right.data(), length);

            for (size_t i = 0; i < (size_t) length; ++i)
            {
                ASSERT_EQ (std::bit_cast<uint64_t> (left[i]), std::bit_cast<uint64_t> (expected[i])) << c.name << " form " << (int) form << " at " << i;
                ASSERT_EQ (std::bit_cast<uint64_t> (right[i]), std::bit_cast<uint64_t> (expectedRight[i])) << c.name << " form " << (int) form << " at " << i;
            }
        }
    }

    widevectors::setAllowed (true);
}

// The paired forms run both channels side by side and must give exactly what the one-channel
// forms give: quiet, loud and saturating signals, the two channels converging in different
// numbers of steps, and one channel going non-finite (NaN, or a finite sample that overflows)
// while the other plays on; sample by sample and in long runs.
TEST (HysteresisModel, PairedChannelsMatchOneChannelAtATime)
{
    struct Case { double leftGain, rightGain; int badAt; double bad; };
    const Case cases[] { { 1.0, -0.3, -1, 0.0 }, { 1e-4, 30.0, -1, 0.0 }, { 0.0, 1.0, -1, 0.0 }, { 8.0, 1.0, 900, notANumber },
                         { 8.0, 1.0, 900, 1e308 } };

    for (const auto& c : cases)
    {
        HysteresisModel paired, single;
        paired.prepare (48000.0);
        single.prepare (48000.0);
        ChannelRampPair drives;
        drives.prepare (48000.0);
        std::array<std::vector<double>, 2> inputs, expected;

        for (int i = 0; i < 3000; ++i)
        {
            double l = c.leftGain * testSignal (i), r = c.rightGain * testSignal (i + 311);

            if (i == c.badAt)
                l = c.bad;

            const DoublePair driven = drives.saturatePair (DoublePair { l, r });
            ASSERT_EQ (std::bit_cast<uint64_t> (driven[0]), std::bit_cast<uint64_t> (drives.saturate (l, 0))) << i;
            ASSERT_EQ (std::bit_cast<uint64_t> (driven[1]), std::bit_cast<uint64_t> (drives.saturate (r, 1))) << i;

            double expectedL = l, expectedR = r;
            inputs[0].push_back (l);
            inputs[1].push_back (r);
            single.process (expectedL, 0);
            single.process (expectedR, 1);
            expected[0].push_back (expectedL);
            expected[1].push_back (expectedR);
            paired.processPair (l, r);
            ASSERT_EQ (std::bit_cast<uint64_t> (l), std::bit_cast<uint64_t> (expectedL)) << c.leftGain << " at " << i;
            ASSERT_EQ (std::bit_cast<uint64_t> (r), std::bit_cast<uint64_t> (expectedR)) << c.rightGain << " at " << i;
        }

        // The same in long runs, on the SSE2 path and on the AVX2 one: the samples that need more
        // than one Newton step, another curve piece or a restart fall inside a run.
        for (const bool wide : { false, true })
        {
            widevectors::setAllowed (wide);
            HysteresisModel inRuns;
            inRuns.prepare (48000.0);
            auto samples = inputs;
            int at = 0;

            for (const int n : { 1, 1700, 1299 })
            {
                inRuns.processPairs (samples[0].data() + at, samples[1].data() + at, n);
                at += n;
            }

            for (size_t ch = 0; ch < 2; ++ch)
                for (size_t i = 0; i < samples[ch].size(); ++i)
                    ASSERT_EQ (std::bit_cast<uint64_t> (samples[ch][i]), std::bit_cast<uint64_t> (expected[ch][i]))
                        << c.leftGain << " channel " << ch << " at " << i << (wide ? " wide" : "");
        }

        widevectors::setAllowed (true);
    }
}

// Two models solved together (the main and the Echo outputs) give exactly what each gives on its
// own, on the SSE2 path and on the four-lane AVX2 path: one pair quiet while the other saturates,
// lanes converging in different numbers of steps, one lane of one pair going non-finite, and runs
// of every length.
TEST (HysteresisModel, TwoPairsTogetherMatchEachPairOnItsOwn)
{
    for (const bool wide : { false, true })
    {
        widevectors::setAllowed (wide);
        HysteresisModel together[2], alone[2];

        for (auto* model : { &together[0], &together[1], &alone[0], &alone[1] })
            model->prepare (48000.0);

        constexpr int length = 4000;
        std::vector<double> first[2], second[2];

        for (int i = 0; i < length; ++i)
        {
            first[0].push_back (30.0 * testSignal (i));
            first[1].push_back (-0.3 * testSignal (i + 97));
            second[0].push_back (1e-4 * testSignal (i + 5));
            second[1].push_back (i == 1500 ? notANumber : 4.0 * testSignal (i + 311));
        }

        auto expectedFirst = first, expectedSecond = second;
        alone[0].processPairs (expectedFirst[0].data(), expectedFirst[1].data(), length);
        alone[1].processPairs (expectedSecond[0].data(), expectedSecond[1].data(), length);

        const int runs[] { 1, 7, 64, 1, 300, 13 };
        int at = 0;

        for (int r = 0; at < length; r = (r + 1) % 6)
        {
            const int n = std::min (runs[r], length - at);
            HysteresisModel::processTwoPairs (together[0], first[0].data() + at, first[1].data() + at, together[1],
                                              second[0].data() + at, second[1].data() + at, n);
            at += n;
        }

        for (int lane = 0; lane < 2; ++lane)
        {
            for (int i = 0; i < length; ++i)
            {
                ASSERT_EQ (std::bit_cast<uint64_t> (first[lane][(size_t) i]), std::bit_cast<uint64_t> (expectedFirst[lane][(size_t) i])) << wide << " at " << i;
                ASSERT_EQ (std::bit_cast<uint64_t> (second[lane][(size_t) i]), std::bit_cast<uint64_t> (expectedSecond[lane][(size_t) i])) << wide << " at " << i;
            }
        }
    }

    widevectors::setAllowed (true);
}
