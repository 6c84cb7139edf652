#include "engine/HysteresisModel.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Rates below 8 kHz would make the integration step too coarse; NaN counts as too low.
    inline double floorRate (double rate) noexcept   { return rate > 8000.0 ? rate : 8000.0; }
}

//==============================================================================
void AdaaSoftClipper::setShape (const Shape& newShape) noexcept
{
    limit = newShape.limit;
    kneeHalfWidth = newShape.kneeHalfWidth;
    kneeStart = newShape.kneeStart;
    kneeEnd = newShape.kneeEnd;
    kneeCurve = newShape.kneeCurve;
    kneeCurveThird = newShape.kneeCurveThird;
    kneeEndIntegral = newShape.kneeEndIntegral;
    firstSample = true;
}

double AdaaSoftClipper::correction (double x) const noexcept
{
    const double m = std::abs (x);

    if (m <= kneeStart)
        return 0.0;

    const double d = m - kneeStart;
    const double towardsZero = m < kneeEnd ? -kneeCurve * d * d : limit - m;   // odd in x
    return x < 0.0 ? -towardsZero : towardsZero;
}

double AdaaSoftClipper::correctionIntegral (double x) const noexcept
{
    const double m = std::abs (x);

    if (m <= kneeStart)
        return 0.0;

    if (m < kneeEnd)
    {
        const double d = m - kneeStart;
        return -kneeCurveThird * d * d * d;
    }

    return (m - kneeEnd) * limit + kneeEndIntegral - (x * x - kneeEnd * kneeEnd) * 0.5;
}

//==============================================================================
void ChannelRampPair::prepare (double newRate) noexcept
{
    rate = floorRate (newRate);

    const double drives[2] { firstStageDrive, secondStageDrive };

    for (int s = 0; s < 2; ++s)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            stages[s].value[ch] = drives[s];
            stages[s].target[ch] = drives[s];
            stages[s].step[ch] = 0.0;
        }
    }
}

double ChannelRampPair::saturate (double x, double drive1, double drive2) noexcept
{
    using namespace cubicsaturation;
    const auto unit = [] (double v) noexcept { return std::clamp (v, -1.0, 1.0); };
    return stage<double> (stage<double> (x, drive1, unit), drive2, unit) * makeUp;
}

//==============================================================================
namespace
{
    constexpr double knotB[HysteresisModel::numKnots] { 0.0, 0.025, 0.3, 0.75, 1.1, 1.3, 1.45, 1.58, 1.62 };
    constexpr double knotH[HysteresisModel::numKnots] { 0.0, 8.0, 40.0, 79.6, 200.0, 400.0, 800.0, 8000.0, 80000.0 };

    // Interval widths and their reciprocals, so the per-sample curve needs no division.
    constexpr auto knotIntervals = []
    {
        std::array<double, HysteresisModel::numKnots - 1> widths {};
        for (size_t i = 0; i < widths.size(); ++i)
            widths[i] = knotB[i + 1] - knotB[i];
        return widths;
    }();

    constexpr auto knotIntervalInverses = []
    {
        std::array<double, HysteresisModel::numKnots - 1> inverses {};
        for (size_t i = 0; i < inverses.size(); ++i)
            inverses[i] = 1.0 / knotIntervals[i];
        return inverses;
    }();

    constexpr double saturationB = 1.58;            // beyond it the curve is vacuum permeability
    constexpr double saturationH = 8000.0;
    constexpr double inverseMu0 = 795774.7154594767;   // 1 / 1.2566370614359173e-6

    // Play operators: width r in tesla, weight c, and the precomputed 1/r and 3c/r.
    constexpr double playWidth[HysteresisModel::numPlays] { 0.04, 0.12, 0.3, 0.6 };
    constexpr double playWeight[HysteresisModel::numPlays] { 3.4935, 3.3195, 3.111, 13.35 };
    constexpr double playInverseWidth[HysteresisModel::numPlays] { 1.0 / 0.04, 1.0 / 0.12, 1.0 / 0.3, 1.0 / 0.6 };
    constexpr double playSlope[HysteresisModel::numPlays] { 262.0125, 82.9875, 31.11, 66.75 };

    constexpr double inputGain = 9.097498222222224;
    constexpr double rateGain = 0.9526745506200872;   // dS/dt = rateGain * (X - fieldGain * M(S))
    constexpr double fieldGain = 33.0;
    constexpr double outputGain = 0.11538077634725699;
    constexpr double preparedScale = 0.17476;
    // (s0 + sum of 3c/r) * 2.6761326396121774 / scale: sets the small-signal slope dM/dS at the
    // origin to 1 / 2.6761326396121774.
    constexpr double preparedCoupling = 11681.818181818182;
    constexpr int maxNewtonSteps = 8;
    constexpr int bisectionSteps = 80;
}

void HysteresisModel::prepare (double rate) noexcept
{
    halfStep = 0.5 / floorRate (rate);
    driveStep = halfStep * rateGain;
    feedbackStep = fieldGain * driveStep;

    for (int ch = 0; ch < 2; ++ch)
    {
        computeSlopes (ch);
        setScaleAndCoupling (ch, preparedScale, preparedCoupling);
        initialiseChannel (ch, 0.0);
        clearLastValues (ch);
    }

    tolerance = 2.53402e-8;
    silenceThreshold = std::max (1.0, rate / 48000.0) * 2e-13;   // a NaN rate keeps the floor
}

void HysteresisModel::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        initialiseChannel (ch, 0.0);
        clearLastValues (ch);
    }
}

void HysteresisModel::setScaleAndCoupling (int channel, double scale, double coupling) noexcept
{
    auto& c = channels[(size_t) channel];
    c.scale = scale;
    c.coupling = coupling;
    lanes.inverseScale[channel] = 1.0 / scale;
    lanes.inverseCoupling[channel] = 1.0 / coupling;
}

void HysteresisModel::clearLastValues (int channel) noexcept
{
    lanes.lastOut[channel] = 0.0;
    lanes.lastState[channel] = 0.0;
    lanes.lastField[channel] = 0.0;
    lanes.lastSlope[channel] = 0.0;
}

void HysteresisModel::computeSlopes (int channel) noexcept
{
    const auto& width = knotIntervals;
    double secant[numKnots - 1];

    for (int i = 0; i < numKnots - 1; ++i)
        secant[i] = (knotH[i + 1] - knotH[i]) / width[(size_t) i];

    auto& slopes = channels[(size_t) channel].slopes;
    slopes[0] = secant[0];
    slopes[numKnots - 1] = secant[numKnots - 2];

    // Weighted harmonic mean of the neighbouring secants keeps the interpolation monotone.
    for (int i = 1; i < numKnots - 1; ++i)
    {
        const double before = secant[i - 1], after = secant[i];

        if (before * after <= 0.0)
        {
            slopes[(size_t) i] = 0.0;
        }
        else
        {
            const double w1 = 2.0 * width[(size_t) i] + width[(size_t) i - 1];
            const double w2 = width[(size_t) i] + 2.0 * width[(size_t) i - 1];
            slopes[(size_t) i] = (w1 + w2) / (w1 / before + w2 / after);
        }
    }

    // The cubic Hermite piece of each interval, expanded once into powers of u so that a sample
    // costs a few multiply-adds.
    for (size_t i = 0; i < (size_t) numKnots - 1; ++i)
    {
        const double delta = width[i], inverse = knotIntervalInverses[i];
        const double h0 = knotH[i], h1 = knotH[i + 1];
        const double m0 = delta * slopes[i], m1 = delta * slopes[i + 1];
        auto& piece = channels[(size_t) channel].curve[i];
        piece.c0 = h0;
        piece.c1 = m0;
        piece.c2 = 3.0 * (h1 - h0) - 2.0 * m0 - m1;
        piece.c3 = 2.0 * (h0 - h1) + m0 + m1;
        piece.d0 = m0 * inverse;
        piece.d1 = 2.0 * piece.c2 * inverse;
        piece.d2 = 3.0 * piece.c3 * inverse;
    }
}

HysteresisModel::CurvePoint HysteresisModel::inverseBH (int channel, double b) const noexcept
{
    const double sign = b >= 0.0 ? 1.0 : -1.0;
    const double m = std::abs (b);

    if (m >= saturationB)
        return { sign * ((m - saturationB) * inverseMu0 + saturationH), inverseMu0 };

    // The first interval whose upper knot is not below m; counted without branches because the
    // signal crosses knots all the time. m < 1.58 here, so the last interval is never reached.
    int i = 0;
    for (int k = 1; k < numKnots - 2; ++k)
        i += m > knotB[k] ? 1 : 0;

    const auto& piece = channels[(size_t) channel].curve[(size_t) i];
    const double u = (m - knotB[i]) * knotIntervalInverses[(size_t) i];
    const double value = piece.c0 + u * (piece.c1 + u * (piece.c2 + u * piece.c3));
    const double derivative = piece.d0 + u * (piece.d1 + u * piece.d2);
    return { sign * value, derivative };
}

HysteresisModel::CurvePoint HysteresisModel::evaluate (int channel, double t) const noexcept
{
    const double inverseScale = lanes.inverseScale[channel], inverseCoupling = lanes.inverseCoupling[channel];
    const double b = t * inverseScale;
    auto [field, slope] = inverseBH (channel, b);

    for (int k = 0; k < numPlays; ++k)
    {
        const double p = lanes.play[(size_t) k][channel];
        const double low = b - playWidth[k], high = b + playWidth[k];
        const double q = p < low ? low : (p > high ? high : p);
        const double f = (b - q) * playInverseWidth[k];

        field += playWeight[k] * f * (3.0 - f * f);
        slope += (p > low && p < high) ? playSlope[k] * (1.0 - f * f) : 0.0;
    }

    return { field * inverseCoupling, slope * inverseCoupling * inverseScale };
}

void HysteresisModel::initialiseChannel (int channel, double drive) noexcept
{
    auto& c = channels[(size_t) channel];
    const double target = drive * c.coupling;
    double low = -knotB[numKnots - 1], high = knotB[numKnots - 1];

    for (int i = 0; i < bisectionSteps; ++i)
    {
        const double mid = 0.5 * (low + high);

        if (target > inverseBH (channel, mid).value)
            low = mid;
        else
            high = mid;
    }

    const double b0 = 0.5 * (low + high);
    lanes.state[channel] = b0 * c.scale;

    for (auto& play : lanes.play)
        play[channel] = b0;
}

void HysteresisModel::process (double& sample, int channel) noexcept
{
    const double x = sample * inputGain;
    const double d = feedbackStep;
    const double lastField = lanes.lastField[channel], lastSlope = lanes.lastSlope[channel];

    // Trapezoidal step: solve t + D * M(t) = o, starting from the previous solution's tangent.
    const double o = halfStep * lanes.lastOut[channel] + lanes.state[channel] + driveStep * x;
    double t = (o - (lastField - lastSlope * lanes.lastState[channel]) * d) / (d * lastSlope + 1.0);
    double v = lastField, w = lastSlope;

    for (int i = 0; i < maxNewtonSteps; ++i)
    {
        const auto point = evaluate (channel, t);
        const double u = (d * point.value + t - o) / (d * point.slope + 1.0);
        v = point.value - u * point.slope;
        w = point.slope;
        t -= u;

        if (std::abs (u) < tolerance)
            break;
    }

    finishStep (channel, sample, (x - fieldGain * v) * rateGain, t, v, w);
}

void HysteresisModel::finishStep (int channel, double& sample, double n, double t, double v, double w) noexcept
{
    if (! std::isfinite (n) || ! std::isfinite (t))
    {
        initialiseChannel (channel, 0.0);
        clearLastValues (channel);
        sample = 0.0;
        return;
    }

    lanes.state[channel] = t;
    const double b = t * lanes.inverseScale[channel];

    for (int k = 0; k < numPlays; ++k)
    {
        auto& play = lanes.play[(size_t) k];
        play[channel] = std::min (b + playWidth[k], std::max ((double) play[channel], b - playWidth[k]));
    }

    lanes.lastOut[channel] = n;
    lanes.lastState[channel] = t;
    lanes.lastField[channel] = v;
    lanes.lastSlope[channel] = w;

    const double out = n * outputGain;
    sample = std::abs (out) < silenceThreshold ? 0.0 : out;
}

//==============================================================================
// The paired solve: every lane runs the scalar code's operations in the scalar code's order, and
// a lane whose Newton step has converged keeps its values while the other goes on. Constants are
// held with both lanes alike, so that each is one operand in memory.
namespace
{
    inline DoublePair gather (const double* table, int64_t left, int64_t right) noexcept
    {
        return DoublePair { table[left], table[right] };
    }

    template <size_t N>
    constexpr std::array<DoublePair, N> splatEach (const double (&values)[N]) noexcept
    {
        std::array<DoublePair, N> pairs {};

        for (size_t i = 0; i < N; ++i)
            pairs[i] = splat (values[i]);

        return pairs;
    }

    constexpr auto knotBPairs = splatEach (knotB);
    constexpr auto playWidthPairs = splatEach (playWidth);
    constexpr auto playWeightPairs = splatEach (playWeight);
    constexpr auto playInverseWidthPairs = splatEach (playInverseWidth);
    constexpr auto playSlopePairs = splatEach (playSlope);
    constexpr DoublePair one = splat (1.0), three = splat (3.0);

    // x with its sign bit flipped where flip holds -0: multiplying by +1 or -1, bit for bit.
    inline DoublePair flipSigns (DoublePair x, DoublePair flip) noexcept
    {
        return (DoublePair) ((PairMask) x ^ (PairMask) flip);
    }
}

inline HysteresisModel::PairPoint HysteresisModel::inverseBHPair (DoublePair b) const noexcept
{
    // The scalar code's sign (b >= 0 ? 1 : -1, so -0 and +0 alike keep the sign) as a flip.
    const DoublePair flip = maskLanes (~(b >= 0.0), splat (-0.0));
    const DoublePair m = absOfLanes (b);

    PairMask interval {};
    for (int k = 1; k < numKnots - 2; ++k)
        interval -= m > knotBPairs[(size_t) k];   // a true lane is -1

    const auto i0 = interval[0], i1 = interval[1];
    const auto& p0 = channels[0].curve[(size_t) i0];
    const auto& p1 = channels[1].curve[(size_t) i1];

    const DoublePair u = (m - gather (knotB, i0, i1)) * gather (knotIntervalInverses.data(), i0, i1);
    const DoublePair value = DoublePair { p0.c0, p1.c0 }
                           + u * (DoublePair { p0.c1, p1.c1 } + u * (DoublePair { p0.c2, p1.c2 } + u * DoublePair { p0.c3, p1.c3 }));
    const DoublePair derivative = DoublePair { p0.d0, p1.d0 } + u * (DoublePair { p0.d1, p1.d1 } + u * DoublePair { p0.d2, p1.d2 });

    // Beyond the last knot (rare): vacuum permeability.
    const PairMask saturated = m >= saturationB;

    if (laneBits (saturated) == 0)
        return { flipSigns (value, flip), derivative };

    const DoublePair saturatedValue = (m - saturationB) * inverseMu0 + saturationH;
    return { flipSigns (selectLanes (saturated, saturatedValue, value), flip),
             selectLanes (saturated, splat (inverseMu0), derivative) };
}

inline HysteresisModel::PairPoint HysteresisModel::evaluatePair (DoublePair t) const noexcept
{
    const DoublePair inverseScale = lanes.inverseScale, inverseCoupling = lanes.inverseCoupling;
    const DoublePair b = t * inverseScale;
    auto [field, slope] = inverseBHPair (b);

    for (size_t k = 0; k < (size_t) numPlays; ++k)
    {
        const DoublePair p = lanes.play[k];
        const DoublePair low = b - playWidthPairs[k], high = b + playWidthPairs[k];
        const DoublePair q = clampLanes (p, low, high);
        const DoublePair f = (b - q) * playInverseWidthPairs[k];
        const DoublePair fSquared = f * f;

        field += playWeightPairs[k] * f * (three - fSquared);
        slope += maskLanes (bothMasks (p > low, p < high), playSlopePairs[k] * (one - fSquared));
    }

    return { field * inverseCoupling, slope * inverseCoupling * inverseScale };
}

inline void HysteresisModel::finishPair (double& left, double& right, DoublePair n, DoublePair t, DoublePair v,
                                         DoublePair w) noexcept
{
    // A lane that went non-finite restarts its channel: the one-channel step handles both.
    if (laneBits (bothMasks (finiteLanes (n), finiteLanes (t))) != 3)
    {
        finishStep (0, left, n[0], t[0], v[0], w[0]);
        finishStep (1, right, n[1], t[1], v[1], w[1]);
        return;
    }

    lanes.state = t;
    const DoublePair b = t * lanes.inverseScale;

    // std::min (b + width, std::max (play, b - width)), as MAXPD and MINPD define them.
    for (size_t k = 0; k < (size_t) numPlays; ++k)
    {
        auto& play = lanes.play[k];
        play = lesserOfLanes (greaterOfLanes (b - playWidthPairs[k], play), b + playWidthPairs[k]);
    }

    lanes.lastOut = n;
    lanes.lastState = t;
    lanes.lastField = v;
    lanes.lastSlope = w;

    const DoublePair out = n * outputGain;
    const DoublePair result = maskLanes (~(absOfLanes (out) < silenceThreshold), out);
    left = result[0];
    right = result[1];
}

inline HysteresisModel::PairSolve HysteresisModel::beginPairSolve (double left, double right) const noexcept
{
    PairSolve s;
    s.x = DoublePair { left, right } * inputGain;
    const double d = feedbackStep;
    const DoublePair lastField = lanes.lastField, lastSlope = lanes.lastSlope;

    s.o = halfStep * lanes.lastOut + lanes.state + driveStep * s.x;
    s.t = (s.o - (lastField - lastSlope * lanes.lastState) * d) / (d * lastSlope + one);

    // The first Newton step runs in both lanes (the tangent start usually lands within the
    // tolerance at once); the masked steps after it only when a lane has not converged.
    const auto point = evaluatePair (s.t);
    const DoublePair u = (d * point.value + s.t - s.o) / (d * point.slope + one);
    s.v = point.value - u * point.slope;
    s.w = point.slope;
    s.t -= u;
    s.solving = ~(absOfLanes (u) < tolerance);
    return s;
}

inline void HysteresisModel::stepPairSolve (PairSolve& s) const noexcept
{
    const double d = feedbackStep;
    const auto point = evaluatePair (s.t);
    const DoublePair u = (d * point.value + s.t - s.o) / (d * point.slope + one);
    s.v = selectLanes (s.solving, point.value - u * point.slope, s.v);
    s.w = selectLanes (s.solving, point.slope, s.w);
    s.t = selectLanes (s.solving, s.t - u, s.t);
    s.solving &= ~(absOfLanes (u) < tolerance);
}

inline void HysteresisModel::endPairSolve (const PairSolve& s, double& left, double& right) noexcept
{
    finishPair (left, right, (s.x - fieldGain * s.v) * rateGain, s.t, s.v, s.w);
}

void HysteresisModel::processPair (double& left, double& right) noexcept
{
    PairSolve s = beginPairSolve (left, right);

    for (int i = 1; i < maxNewtonSteps && laneBits (s.solving) != 0; ++i)
        stepPairSolve (s);

    endPairSolve (s, left, right);
}

void HysteresisModel::processTwoPairs (HysteresisModel& first, double& firstLeft, double& firstRight,
                                       HysteresisModel& second, double& secondLeft, double& secondRight) noexcept
{
    // The two solves are independent chains of dependent steps: taken in turn, each one's steps
    // run while the other's wait on their divisions.
    PairSolve a = first.beginPairSolve (firstLeft, firstRight);
    PairSolve b = second.beginPairSolve (secondLeft, secondRight);

    for (int i = 1; i < maxNewtonSteps; ++i)
    {
        const bool solvingA = laneBits (a.solving) != 0, solvingB = laneBits (b.solving) != 0;

        if (! solvingA && ! solvingB)
            break;

        if (solvingA)
            first.stepPairSolve (a);

        if (solvingB)
            second.stepPairSolve (b);
    }

    first.endPairSolve (a, firstLeft, firstRight);
    second.endPairSolve (b, secondLeft, secondRight);
}
