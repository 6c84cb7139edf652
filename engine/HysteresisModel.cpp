/*
 * Provides the out-of-line part of the tape saturation: the clipper's knee maths, the cubic
 * saturation's drives, and the set-up and block processing of the hysteresis model. Preparing the
 * model turns a table of B-H knots into polynomials, folds them with the step size and gains into
 * the constants of the solve, then sets both channels to their rest state. Processing copies state
 * and constants into lanes, solves sample by sample in place and writes the state back, so a model
 * must not be prepared, reset or processed elsewhere during a run. The same templated loop serves
 * one model in pairs or two models in four lanes; a processor check picks the form.
 */
#include "engine/HysteresisModel.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>

// The four-lane solve passes 32-byte vectors only between functions that are always inlined into
// one compiled for AVX2, so GCC's note that such values change the calling convention does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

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
    // The stale previousInput can stay, because process overwrites it while this flag is set.
    // SoftClipperLanes reads previousInput without looking at the flag, so one sample has to go
    // through process first.
    firstSample = true;
}

// Adds to x the mean of the correction over the segment from p to x, taken as the difference of
// its antiderivative divided by the length. With the first-stage shape, going from 3 down to 2
// gives 2 - 0.126 = 1.874, although the static curve at 2 is 2.
double AdaaSoftClipper::clipLoud (double x, double p) const noexcept
{
    const double d = x - p;
    // For nearly equal ends the quotient would be 0 / 0 or mostly rounding error, so the
    // correction at the midpoint takes its place.
    const double e = std::abs (d) > 1e-6 ? (correctionIntegral (x) - correctionIntegral (p)) / d
                                          : correction ((x + p) * 0.5);
    // The mean can be weaker than the correction x itself needs: from 2 up to 3 it is -0.126,
    // giving 2.874, which only this clamp brings down to 2.5.
    return std::clamp (x + e, -limit, limit);
}

// What must be added to x to land on the static curve: nothing below the knee, a parabola inside
// it, and limit - m beyond. The two outer parts join smoothly: at 2.58 the parabola gives -3.125 *
// 0.16^2 = -0.08, the same as 2.5 - 2.58, and both slopes are -1.
double AdaaSoftClipper::correction (double x) const noexcept
{
    const double m = std::abs (x);

    if (m <= kneeStart)
        return 0.0;

    const double d = m - kneeStart;
    const double towardsZero = m < kneeEnd ? -kneeCurve * d * d : limit - m;   // odd in x
    return x < 0.0 ? -towardsZero : towardsZero;
}

// The antiderivative of an odd function is even, so the magnitude alone decides the result and no
// sign is put back.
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

    // Integrates limit - m from the knee's end onwards and starts from the value the cubic has
    // reached there, -1.0416667 * 0.16^3 = -0.0042667. A different constant would put a jump into
    // the integral, and clipLoud would divide that jump by the segment length.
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
            // The saturation reads only value; target and step are set to match, so that the three
            // agree.
            stages[s].value[ch] = drives[s];
            stages[s].target[ch] = drives[s];
            stages[s].step[ch] = 0.0;
        }
    }
}

// Runs the stages in series, the second on the first one's output. For small signals they gain
// 1.04518 and 1.08471, together 1.13372, which makeUp brings back to 1.
double ChannelRampPair::saturate (double x, double drive1, double drive2) noexcept
{
    using namespace cubicsaturation;
    // The polynomial 1.5 u - 0.5 u^3 stays within -1 to 1 only for input in that range; unclamped,
    // its three passes would grow without bound for loud samples.
    const auto unit = [] (double v) noexcept { return std::clamp (v, -1.0, 1.0); };
    return stage<double> (stage<double> (x, drive1, unit), drive2, unit) * makeUp;
}

//==============================================================================
namespace
{
    // Both tables must rise strictly: the widths are divided by, and the bisection needs a rising
    // curve. The last knot lies beyond the switch to the straight line, so it only shapes the
    // slope at 1.58 and bounds the bisection.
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

    // Has to equal the last knot but one, with saturationH as that knot's field, or the curve
    // would jump where the straight line takes over.
    constexpr double saturationB = 1.58;            // beyond it the curve is vacuum permeability
    constexpr double saturationH = 8000.0;
    constexpr double inverseMu0 = 795774.7154594767;   // 1 / 1.2566370614359173e-6

    // Play operators: width r in tesla, weight c, and the precomputed 1/r and 3c/r.
    constexpr double playWidth[HysteresisModel::numPlays] { 0.04, 0.12, 0.3, 0.6 };
    constexpr double playWeight[HysteresisModel::numPlays] { 3.4935, 3.3195, 3.111, 13.35 };
    constexpr double playInverseWidth[HysteresisModel::numPlays] { 1.0 / 0.04, 1.0 / 0.12, 1.0 / 0.3, 1.0 / 0.6 };
    // Must follow any change of width or weight, for instance 3 * 3.4935 / 0.04 = 262.0125. The
    // solve's constants take the linear term from here and the cubic term from the weight, so a
    // mismatch would bend the play's curve.
    constexpr double playSlope[HysteresisModel::numPlays] { 262.0125, 82.9875, 31.11, 66.75 };

    constexpr double inputGain = 9.097498222222224;
    constexpr double rateGain = 0.9526745506200872;   // dS/dt = rateGain * (X - fieldGain * M(S))
    constexpr double fieldGain = 33.0;
    constexpr double outputGain = 0.11538077634725699;
    // Tied to the coupling below: s0 is 8 / 0.025 = 320 and the play slopes add up to 442.86, so
    // 762.86 * 2.67613 / 0.17476 gives 11681.8. Changing the scale, the first knot or a play alone
    // moves the small-signal slope.
    constexpr double preparedScale = 0.17476;
    // (s0 + sum of 3c/r) * 2.6761326396121774 / scale: sets the small-signal slope dM/dS at the
    // origin to 1 / 2.6761326396121774.
    constexpr double preparedCoupling = 11681.818181818182;
    constexpr int bisectionSteps = 80;

    // The solve picks its pieces by its own knot table, so its last boundary has to be the point
    // where inverseBH changes to the straight line.
    static_assert (hysteresissolve::pieceKnots[hysteresissolve::numPieces - 2] == saturationB);
}

HysteresisModel::HysteresisModel() noexcept
{
    // Replaces the members' default values with a complete set of constants, so a model can
    // process before its owner has set a rate.
    prepare (48000.0);
}

// The order matters: the step sizes come first because the folded constants contain them, then the
// curve, which both the bisection and the folding read, and last the restart, which needs the
// bisection's result. At 48 kHz halfStep is 1.04167e-5 and feedbackStep 3.2748e-4.
void HysteresisModel::prepare (double rate) noexcept
{
    halfStep = 0.5 / floorRate (rate);
    driveStep = halfStep * rateGain;
    feedbackStep = fieldGain * driveStep;
    tolerance = 2.53402e-8;
    // The order of the arguments matters: std::max returns its first one when the comparison with
    // NaN fails. The threshold grows with the rate above 48 kHz, to 4e-13 at 96 kHz, and stays at
    // 2e-13 below.
    silenceThreshold = std::max (1.0, rate / 48000.0) * 2e-13;   // a NaN rate keeps the floor
    lanes.guess = hysteresissolve::PieceValues<DoublePair> {};

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& c = channels[(size_t) ch];
        c.scale = preparedScale;
        c.coupling = preparedCoupling;
        computeCurve (ch);
        paired.restartB[ch] = magnetisedState (ch, 0.0);
        paired.silence[ch] = silenceThreshold;
        foldSolveConstants (ch);
        restartChannel (ch, paired.restartB[ch]);
    }
}

// Goes back to the state found by prepare without searching again. The guessed pieces stay, since
// they hold constants of the curve and no signal history.
void HysteresisModel::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
        restartChannel (ch, paired.restartB[ch]);
}

void HysteresisModel::restartChannel (int channel, double b) noexcept
{
    // With no last step (V, W and u of 0) both the target and the start are b plus the drive.
    lanes.targetBase[channel] = b;
    lanes.startBase[channel] = b;
    lanes.startStep[channel] = 0.0;
    lanes.reciprocal[channel] = 1.0;

    // With its centre at b a play is not deflected and adds no field, which matches
    // magnetisedState finding b from the curve alone.
    for (auto& play : lanes.play)
        play[channel] = b;
}

// Builds a monotone cubic through the knots: secants first, then a slope at each knot, then one
// polynomial per interval. Both channels get the same curve, as the knots are shared.
void HysteresisModel::computeCurve (int channel) noexcept
{
    const auto& width = knotIntervals;
    double secant[numKnots - 1];

    for (int i = 0; i < numKnots - 1; ++i)
        secant[i] = (knotH[i + 1] - knotH[i]) / width[(size_t) i];

    double slopes[numKnots];
    // The end knots have a neighbour on one side only and take its secant. The first, 320, is the
    // s0 that the prepared coupling counts on.
    slopes[0] = secant[0];
    slopes[numKnots - 1] = secant[numKnots - 2];

    // Weighted harmonic mean of the neighbouring secants keeps the interpolation monotone.
    for (int i = 1; i < numKnots - 1; ++i)
    {
        const double before = secant[i - 1], after = secant[i];

        // A flat or turning stretch gets a level tangent, which avoids overshoot and keeps a zero
        // secant out of the divisions below.
        if (before * after <= 0.0)
        {
            slopes[i] = 0.0;
        }
        else
        {
            // The weights come from the two widths. At knot 1 the secants are 320 and 116.36 and
            // the weights 0.575 and 0.325, so the slope is 0.9 / (0.575 / 320 + 0.325 / 116.36) =
            // 196.1, nearer the smaller secant than a plain mean.
            const double w1 = 2.0 * width[(size_t) i] + width[(size_t) i - 1];
            const double w2 = width[(size_t) i] + 2.0 * width[(size_t) i - 1];
            slopes[i] = (w1 + w2) / (w1 / before + w2 / after);
        }
    }

    // The cubic Hermite piece of each interval, expanded once into powers of u so that a sample
    // costs a few multiply-adds.
    for (size_t i = 0; i < (size_t) numKnots - 1; ++i)
    {
        const double delta = width[i], inverse = knotIntervalInverses[i];
        const double h0 = knotH[i], h1 = knotH[i + 1];
        // The slopes are per tesla while u runs from 0 to 1 over the interval, so they are
        // multiplied by the width here; d0 to d2 divide by it again to give dH/dB.
        const double m0 = delta * slopes[i], m1 = delta * slopes[i + 1];
        auto& piece = channels[(size_t) channel].curve[i];
        piece.c0 = h0;
        piece.c1 = m0;
        // The four coefficients add up to h1, so at u = 1 the piece meets the start of the next
        // one.
        piece.c2 = 3.0 * (h1 - h0) - 2.0 * m0 - m1;
        piece.c3 = 2.0 * (h0 - h1) + m0 + m1;
        piece.d0 = m0 * inverse;
        piece.d1 = 2.0 * piece.c2 * inverse;
        piece.d2 = 3.0 * piece.c3 * inverse;
    }
}

// Rewrites the curve and the plays so that the solve works directly in b = t / scale, with the
// step size and coupling already multiplied in. Whatever changes the scale, the coupling, the
// curve or the step sizes must be followed by this call.
void HysteresisModel::foldSolveConstants (int channel) noexcept
{
    auto& c = channels[(size_t) channel];
    auto& solve = c.solve;

    // V = D M / scale and W = D dM/dt: the curve and the plays times D / (coupling * scale).
    const double inverseScale = 1.0 / c.scale;
    const double k = feedbackStep * (1.0 / c.coupling) * inverseScale;

    for (size_t i = 0; i < (size_t) hysteresissolve::numPieces - 1; ++i)
    {
        const auto& piece = c.curve[i];
        const double inverse = knotIntervalInverses[i];
        auto& folded = solve.pieces[i];
        folded.knot = knotB[i];
        folded.a0 = k * piece.c0;
        // Changes the variable from u to b - knot, which costs one division by the width for each
        // power.
        folded.a1 = k * piece.c1 * inverse;
        folded.a2 = k * piece.c2 * inverse * inverse;
        folded.a3 = k * piece.c3 * inverse * inverse * inverse;
        folded.den0 = 1.0 + k * piece.d0;
        // The slope's terms match the value's: d1 is 2 c2 / width and d2 is 3 c3 / width, so w1
        // equals 2 a2 and w2 equals 3 a3.
        folded.w1 = k * piece.d1 * inverse;
        folded.w2 = k * piece.d2 * inverse * inverse;
        hysteresissolve::setPieceBounds (folded, (int) i);
    }

    // The last piece is the straight line beyond 1.58, so after clearing only its constant, linear
    // and denominator terms are filled in.
    auto& vacuum = solve.pieces.back();
    vacuum = {};
    vacuum.knot = saturationB;
    vacuum.a0 = k * saturationH;
    vacuum.a1 = k * inverseMu0;
    vacuum.den0 = 1.0 + k * inverseMu0;
    hysteresissolve::setPieceBounds (vacuum, hysteresissolve::numPieces - 1);

    // A play's term c f (3 - f^2) with f = y / r, and its slope (3c / r) (1 - f^2).
    for (size_t p = 0; p < (size_t) numPlays; ++p)
    {
        const double inverseWidth = playInverseWidth[p];
        // With y = b - q the play's term becomes alpha y - beta y^3 and its slope alpha - tau y^2,
        // which makes tau three times beta and leaves no division for the sample loop.
        paired.playAlpha[p][channel] = k * playSlope[p];
        paired.playBeta[p][channel] = k * playWeight[p] * inverseWidth * inverseWidth * inverseWidth;
        paired.playTau[p][channel] = k * playSlope[p] * inverseWidth * inverseWidth;
    }

    // Input and tolerance are divided by the scale because the solve's unknown is b, not t; the
    // output scale multiplies it back and divides by the half step to give a rate of change.
    paired.inputToDrive[channel] = inputGain * driveStep * inverseScale;
    paired.tolerance[channel] = tolerance * inverseScale;
    paired.outputScale[channel] = outputGain * c.scale / halfStep;
}

// The curve is odd, so it is evaluated at the magnitude and only the value gets the sign; the
// slope is the same on both sides.
HysteresisModel::CurvePoint HysteresisModel::inverseBH (int channel, double b) const noexcept
{
    const double sign = b >= 0.0 ? 1.0 : -1.0;
    const double m = std::abs (b);

    // Field rises by 1/mu0 per tesla here: b = 1.6 gives 8000 + 0.02 * 795774.7 = 23915.5, and
    // -1.6 the negative of it. The value is continuous at 1.58, but the slope jumps from about
    // 128842 to 795775.
    if (m >= saturationB)
        return { sign * ((m - saturationB) * inverseMu0 + saturationH), inverseMu0 };

    // The first interval whose upper knot is not below m. m < 1.58 here, so the last interval is
    // never reached.
    int i = 0;
    // Counts the inner knots below m instead of branching. m = 0.5 lies above 0.025 and 0.3, so i
    // = 2 and u = 0.2 / 0.45 = 0.444; m = 0.3 exactly stays in interval 1 with u = 1. NaN counts
    // none and comes out as NaN.
    for (int k = 1; k < numKnots - 2; ++k)
        i += m > knotB[k] ? 1 : 0;

    const auto& piece = channels[(size_t) channel].curve[(size_t) i];
    const double u = (m - knotB[i]) * knotIntervalInverses[(size_t) i];
    const double value = piece.c0 + u * (piece.c1 + u * (piece.c2 + u * piece.c3));
    const double derivative = piece.d0 + u * (piece.d1 + u * piece.d2);
    return { sign * value, derivative };
}

// Gives the field and slope at state t without changing the model: the plays' centres are moved
// only in the local q.
HysteresisModel::CurvePoint HysteresisModel::evaluate (int channel, double t) const noexcept
{
    const auto& c = channels[(size_t) channel];
    const double inverseScale = 1.0 / c.scale, inverseCoupling = 1.0 / c.coupling;
    const double b = t * inverseScale;
    auto [field, slope] = inverseBH (channel, b);

    for (int k = 0; k < numPlays; ++k)
    {
        const double p = lanes.play[(size_t) k][channel];
        const double low = b - playWidth[k], high = b + playWidth[k];
        // Drags the centre along once b is more than a width away. For the width 0.04 with its
        // centre at 0, b = 0.02 leaves it there and f = 0.5, while b = 0.1 pulls it to 0.06 and f
        // = 1.
        const double q = p < low ? low : (p > high ? high : p);
        const double f = (b - q) * playInverseWidth[k];

        field += playWeight[k] * f * (3.0 - f * f);
        // A dragged play keeps f at 1 or -1, so its term is constant at twice its weight and adds
        // no slope.
        slope += (p > low && p < high) ? playSlope[k] * (1.0 - f * f) : 0.0;
    }

    // The slope takes one more division by the scale than the value, because it is the derivative
    // in t and b is t / scale.
    return { field * inverseCoupling, slope * inverseCoupling * inverseScale };
}

// Halves a bracket around b, which works because the curve rises throughout. Plays are left out,
// as they are taken to be centred on the result. A target beyond the curve's value at 1.62, about
// 39831, ends at that side of the bracket.
double HysteresisModel::magnetisedState (int channel, double drive) const noexcept
{
    const double target = drive * channels[(size_t) channel].coupling;
    double low = -knotB[numKnots - 1], high = knotB[numKnots - 1];

    for (int i = 0; i < bisectionSteps; ++i)
    {
        const double mid = 0.5 * (low + high);

        if (target > inverseBH (channel, mid).value)
            low = mid;
        else
            high = mid;
    }

    // For a zero drive this is about -1.3e-24 rather than exactly 0, because the first midpoint is
    // 0 and becomes the upper end.
    return 0.5 * (low + high);
}

//==============================================================================
// The solve's state and constants between the model and the lanes of a form: lane l takes
// channel channelOf[l] of models[l]. Always inlined (the four-lane form into an AVX2 function).
template <typename Ops>
struct LaneAccess
{
    using V = typename Ops::V;
    using Lanes = hysteresissolve::Lanes<Ops>;

    // Borrowed pointers, which must stay valid while the access is used. The same model may fill
    // several lanes, as process does.
    HysteresisModel* models[Ops::count];
    int channelOf[Ops::count];

    template <typename Read>
    [[gnu::always_inline]] V eachLane (Read&& read) const noexcept
    {
        double values[Ops::count];
        for (int l = 0; l < Ops::count; ++l)
            values[l] = read (*models[l], channelOf[l]);
        return Ops::fromLanes (values);
    }

    [[gnu::always_inline]] V gather (DoublePair HysteresisModel::ChannelLanes::* field) const noexcept
    {
        return eachLane ([field] (const HysteresisModel& m, int ch) { return (m.lanes.*field)[ch]; });
    }

    [[gnu::always_inline]] Lanes load() const noexcept
    {
        using Model = HysteresisModel::ChannelLanes;
        Lanes s;
        s.targetBase = gather (&Model::targetBase);
        s.startBase = gather (&Model::startBase);
        s.startStep = gather (&Model::startStep);
        s.reciprocal = gather (&Model::reciprocal);

        for (size_t k = 0; k < (size_t) hysteresissolve::numPlays; ++k)
            s.setPlay (k, eachLane ([k] (const HysteresisModel& m, int ch) { return m.lanes.play[k][ch]; }));

        using hysteresissolve::pieceFields;
        // Index f has to name the same member in both field lists, the one for V and the one for
        // DoublePair; store relies on the same match.
        for (size_t f = 0; f < pieceFields<V>.size(); ++f)
            s.guess.*pieceFields<V>[f] = eachLane ([f] (const HysteresisModel& m, int ch)
                                                   { return (m.lanes.guess.*pieceFields<DoublePair>[f])[ch]; });

        return s;
    }

    // Writes lanes 0 .. count - 1 back (a lane that stands in for another's channel is left out).
    [[gnu::always_inline]] void store (const Lanes& s, int count) const noexcept
    {
        for (int l = 0; l < count; ++l)
        {
            auto& lanes = models[l]->lanes;
            const int ch = channelOf[l];
            // Only the element of this lane's channel is written, so the model's other channel
            // keeps its state.
            lanes.targetBase[ch] = s.targetBase[l];
            lanes.startBase[ch] = s.startBase[l];
            lanes.startStep[ch] = s.startStep[l];
            lanes.reciprocal[ch] = s.reciprocal[l];

            for (size_t k = 0; k < (size_t) hysteresissolve::numPlays; ++k)
                lanes.play[k][ch] = s.playAt (k)[l];

            using hysteresissolve::pieceFields;
            for (size_t f = 0; f < pieceFields<V>.size(); ++f)
                (lanes.guess.*pieceFields<DoublePair>[f])[ch] = (s.guess.*pieceFields<V>[f])[l];
        }
    }

    [[gnu::always_inline]] hysteresissolve::Constants<Ops> constants() const noexcept
    {
        hysteresissolve::Constants<Ops> c;
        hysteresissolve::setSharedConstants (c);

        // These point into the models' own tables, so the constants are valid only while the
        // models live and must be taken again after a prepare.
        for (int l = 0; l < Ops::count; ++l)
            c.pieces[l] = models[l]->channels[(size_t) channelOf[l]].solve.pieces.data();

        hysteresissolve::takePairConstants (c, [this] (auto pick) __attribute__ ((always_inline))
                                            { return eachLane ([&pick] (const HysteresisModel& m, int ch) { return pick (m.paired)[ch]; }); });
        hysteresissolve::packPlayConstants (c);
        return c;
    }
};

// The same for forms whose lanes are whole models' channel pairs: lanes 2p and 2p + 1 are channels
// 0 and 1 of models[p], each field loaded and stored as a pair.
template <typename Ops>
struct PairedAccess
{
    using V = typename Ops::V;
    using Lanes = hysteresissolve::Lanes<Ops>;

    HysteresisModel* models[Ops::pairCount];

    template <typename Read>
    [[gnu::always_inline]] V eachPair (Read&& read) const noexcept
    {
        DoublePair pairs[Ops::pairCount];
        for (int p = 0; p < Ops::pairCount; ++p)
            pairs[p] = read (*models[p]);
        return Ops::fromPairs (pairs);
    }

    template <typename Write>
    [[gnu::always_inline]] void toEachPair (V value, Write&& write) const noexcept
    {
        for (int p = 0; p < Ops::pairCount; ++p)
            write (*models[p], Ops::pairOf (value, p));
    }

    [[gnu::always_inline]] Lanes load() const noexcept
    {
        Lanes s;
        s.targetBase = eachPair ([] (const HysteresisModel& m) { return m.lanes.targetBase; });
        s.startBase = eachPair ([] (const HysteresisModel& m) { return m.lanes.startBase; });
        s.startStep = eachPair ([] (const HysteresisModel& m) { return m.lanes.startStep; });
        s.reciprocal = eachPair ([] (const HysteresisModel& m) { return m.lanes.reciprocal; });

        if constexpr (Ops::playsTwoToARegister)
        {
            // One model: plays r and r + 2 side by side.
            const auto& play = models[0]->lanes.play;

            // Registers 0 and 1 hold plays 0 and 2, and 1 and 3. This layout covers exactly four
            // plays, so changing numPlays means changing it here and in store.
            for (size_t r = 0; r < 2; ++r)
                s.play[r] = __builtin_shufflevector (play[r], play[r + 2], 0, 1, 2, 3);
        }
        else
        {
            for (size_t k = 0; k < (size_t) hysteresissolve::numPlays; ++k)
                s.play[k] = eachPair ([k] (const HysteresisModel& m) { return m.lanes.play[k]; });
        }

        using hysteresissolve::pieceFields;
        for (size_t f = 0; f < pieceFields<V>.size(); ++f)
            s.guess.*pieceFields<V>[f] = eachPair ([f] (const HysteresisModel& m) { return m.lanes.guess.*pieceFields<DoublePair>[f]; });

        return s;
    }

    [[gnu::always_inline]] void store (const Lanes& s) const noexcept
    {
        toEachPair (s.targetBase, [] (HysteresisModel& m, DoublePair v) { m.lanes.targetBase = v; });
        toEachPair (s.startBase, [] (HysteresisModel& m, DoublePair v) { m.lanes.startBase = v; });
        toEachPair (s.startStep, [] (HysteresisModel& m, DoublePair v) { m.lanes.startStep = v; });
        toEachPair (s.reciprocal, [] (HysteresisModel& m, DoublePair v) { m.lanes.reciprocal = v; });

        if constexpr (Ops::playsTwoToARegister)
        {
            auto& play = models[0]->lanes.play;

            for (size_t r = 0; r < 2; ++r)
            {
                // Reverses the layout of load: the lower half goes back to play r, the upper half
                // to play r + 2.
                play[r] = __builtin_shufflevector (s.play[r], s.play[r], 0, 1);
                play[r + 2] = __builtin_shufflevector (s.play[r], s.play[r], 2, 3);
            }
        }
        else
        {
            for (size_t k = 0; k < (size_t) hysteresissolve::numPlays; ++k)
                toEachPair (s.play[k], [k] (HysteresisModel& m, DoublePair v) { m.lanes.play[k] = v; });
        }

        using hysteresissolve::pieceFields;
        for (size_t f = 0; f < pieceFields<V>.size(); ++f)
            toEachPair (s.guess.*pieceFields<V>[f], [f] (HysteresisModel& m, DoublePair v) { m.lanes.guess.*pieceFields<DoublePair>[f] = v; });
    }

    [[gnu::always_inline]] hysteresissolve::Constants<Ops> constants() const noexcept
    {
        hysteresissolve::Constants<Ops> c;
        hysteresissolve::setSharedConstants (c);

        // Lane 3, for example, is model 1 and channel 1. The sample pointers given to solveRun
        // have to follow the same order.
        for (int l = 0; l < Ops::count; ++l)
            c.pieces[l] = models[l / 2]->channels[(size_t) (l % 2)].solve.pieces.data();

        hysteresissolve::takePairConstants (c, [this] (auto pick) __attribute__ ((always_inline))
                                            { return eachPair ([&pick] (const HysteresisModel& m) { return pick (m.paired); }); });
        hysteresissolve::packPlayConstants (c);

        return c;
    }
};

// Loads state and constants anew for each sample, which the block forms do once per run. The
// channel is used as an index unchecked and must be 0 or 1.
void HysteresisModel::process (double& sample, int channel) noexcept
{
    // Both lanes solve the one channel; lane 0 is written back.
    const LaneAccess<hysteresissolve::PairOps> access { { this, this }, { channel, channel } };
    auto s = access.load();
    const auto c = access.constants();
    sample = hysteresissolve::solveSample (s, c, splat (sample))[0];
    access.store (s, 1);
}

namespace
{
    // Solves n samples in place. The state lives in the local s until the end, so the models hold
    // old values during the loop; with n of 0 they get back what was loaded.
    template <typename Ops>
    [[gnu::always_inline]] inline void solveRun (const PairedAccess<Ops>& access, double* const (&samples)[Ops::count], int n) noexcept
    {
        using V = typename Ops::V;
        auto s = access.load();
        const auto c = access.constants();

        const auto input = [&samples] (int i) noexcept
        {
            double in[Ops::count];

            for (int l = 0; l < Ops::count; ++l)
                in[l] = samples[l][i];

            return Ops::fromLanes (in);
        };

        const auto output = [&samples] (int i, V out) noexcept
        {
            for (int l = 0; l < Ops::count; ++l)
                samples[l][i] = out[l];
        };

        // The usual samples in a loop of their own; a sample that needs more leaves it for the
        // whole solve.
        for (int i = 0; i < n; ++i)
        {
            // When the short solve declines, its out is dropped and the buffer still holds the
            // input, so the whole solve can read the same sample again. With four samples of which
            // the third declines, this loop does 0 and 1, the whole solve does 2, and the next
            // round does 3.
            for (V out; i < n && hysteresissolve::solveUsualSample (s, c, input (i), out); ++i)
                output (i, out);

            // The inner loop also ends at n, and without this test the whole solve would read past
            // the buffers.
            if (i < n)
                output (i, hysteresissolve::solveSample (s, c, input (i)));
        }

        access.store (s);
    }

    void processPairsReference (HysteresisModel& model, double* left, double* right, int n) noexcept
    {
        using Ops = hysteresissolve::PairOps;
        solveRun<Ops> (PairedAccess<Ops> { { &model } }, { left, right }, n);
    }
}

#pragma GCC push_options
#pragma GCC target ("avx2")

namespace
{
    // The same solve in VEX encoding (three-operand forms, fewer register copies), the plays two
    // to a 256-bit register.
    void processPairsWide (HysteresisModel& model, double* left, double* right, int n) noexcept
    {
        using Ops = hysteresissolve::PairOpsPlaysTwoToARegister;
        solveRun<Ops> (PairedAccess<Ops> { { &model } }, { left, right }, n);
    }

    // Both models' channels in the four lanes of one AVX2 register.
    void processTwoPairsWide (HysteresisModel& first, double* firstLeft, double* firstRight,
                              HysteresisModel& second, double* secondLeft, double* secondRight, int n) noexcept
    {
        using Ops = hysteresissolve::QuadOps;
        // The order of models and buffers sets the lanes: first's channels are lanes 0 and 1,
        // second's are lanes 2 and 3.
        solveRun<Ops> (PairedAccess<Ops> { { &first, &second } }, { firstLeft, firstRight, secondLeft, secondRight }, n);
    }
}

#pragma GCC pop_options

void HysteresisModel::processPairs (double* left, double* right, int n) noexcept
{
    // The wide functions are compiled to AVX2 instructions, which a processor without them cannot
    // execute, so they may be called only behind this check.
    if (widevectors::enabled())
        processPairsWide (*this, left, right, n);
    else
        processPairsReference (*this, left, right, n);
}

// The two models must be different objects. The wide form loads both states before the first
// sample and stores second's last, so a model passed twice would lose the state of its first pair.
void HysteresisModel::processTwoPairs (HysteresisModel& first, double* firstLeft, double* firstRight,
                                       HysteresisModel& second, double* secondLeft, double* secondRight, int n) noexcept
{
    if (widevectors::enabled())
    {
        processTwoPairsWide (first, firstLeft, firstRight, second, secondLeft, secondRight, n);
        return;
    }

    // Without wide vectors the models run one after the other, which gives the same result because
    // they share no state.
    processPairsReference (first, firstLeft, firstRight, n);
    processPairsReference (second, secondLeft, secondRight, n);
}
