#pragma once

#include "engine/DoublePair.h"
#include "engine/HysteresisSolve.h"

#include <algorithm>
#include <array>
#include <cmath>

// The tape saturation models of the output stage, all run per host sample on the audio thread:
// a soft clipper with antiderivative anti-aliasing, the drives of the two-stage cubic saturation,
// and a two-channel magnetic hysteresis model. None of them allocates.

//==============================================================================
// One channel of a soft clipper with a quadratic knee (from L - w to L + w, flat at L beyond it).
// First-order antiderivative anti-aliasing averages the curve's correction over the segment
// between two input samples, which keeps a hard jump into the limit from aliasing; the input
// itself passes undelayed, so signal below the knee comes out unchanged. Until a shape is set it
// uses the first-stage shape.
class AdaaSoftClipper
{
public:
    // The curve's constants in the member order: {L, w, L - w, L + w, 1/(4w), 1/(12w), -(2/3)w^2}.
    struct Shape
    {
        double limit, kneeHalfWidth, kneeStart, kneeEnd, kneeCurve, kneeCurveThird, kneeEndIntegral;
    };

    // The two shapes the output stage uses; the second is the first scaled by 1/1.82.
    static constexpr Shape firstStageShape { 2.5, 0.08, 2.42, 2.58, 3.125, 1.0416666666666667,
                                             -0.004266666666666667 };
    static constexpr Shape secondStageShape { 1.3736263736263736, 0.04395604395604396, 1.3296703296703296,
                                              1.4175824175824177, 5.6875, 1.8958333333333333,
                                              -0.0012880892001771124 };

    AdaaSoftClipper() noexcept = default;

    // Takes a shape and starts the history afresh.
    void setShape (const Shape& newShape) noexcept;

    // The next sample starts a fresh antiderivative history.
    void reset() noexcept   { firstSample = true; }

    // One clipped sample, never beyond +-L.
    double process (double x) noexcept;

    // True until the first sample after a reset or a new shape has been processed.
    bool startsFresh() const noexcept   { return firstSample; }

private:
    friend class SoftClipperLanes;

    // The segment from p to x where either end is beyond the knee's start: out of line, so the
    // quiet path stays short.
    double clipLoud (double x, double p) const noexcept;

    // The static curve is x + correction (x); correctionIntegral is the antiderivative of the
    // correction, continuous across both knee ends.
    double correction (double x) const noexcept;
    double correctionIntegral (double x) const noexcept;

    double limit = firstStageShape.limit;
    double kneeHalfWidth = firstStageShape.kneeHalfWidth;
    double kneeStart = firstStageShape.kneeStart;
    double kneeEnd = firstStageShape.kneeEnd;
    double kneeCurve = firstStageShape.kneeCurve;
    double kneeCurveThird = firstStageShape.kneeCurveThird;
    double kneeEndIntegral = firstStageShape.kneeEndIntegral;
    double previousInput = 0.0;
    bool firstSample = true;
};

// Inline: the output stage calls it four times per stereo sample, mostly for the quiet shortcut.
inline double AdaaSoftClipper::process (double x) noexcept
{
    if (firstSample)
    {
        previousInput = x;
        firstSample = false;
    }

    // The history moves on before the quiet-signal shortcut: a sample that skips the curve must
    // still be the start of the next segment, or the segment after it would begin at a stale value.
    const double p = previousInput;
    previousInput = x;

    if (! (std::abs (x) > kneeStart) && ! (std::abs (p) > kneeStart))
        return x;

    return clipLoud (x, p);
}

//==============================================================================
// Two channels' soft clippers (left in lane 0) over a run of samples, their history in locals
// rather than in the clippers: each lane gives what process gives on its own clipper, bit for bit.
// Neither clipper may start fresh (see startsFresh); store hands the history back at the end.
class SoftClipperLanes
{
public:
    SoftClipperLanes (AdaaSoftClipper& leftClipper, AdaaSoftClipper& rightClipper) noexcept
        : left (leftClipper), right (rightClipper),
          kneeStart { leftClipper.kneeStart, rightClipper.kneeStart },
          previous { leftClipper.previousInput, rightClipper.previousInput },
          previousLoud (absOfLanes (previous) > kneeStart)
    {
    }

    __attribute__ ((always_inline)) DoublePair process (DoublePair x) noexcept
    {
        // Whether each end of the segment is beyond the knee's start: the last sample's answer is
        // kept, so each sample is compared once.
        const PairMask loud = absOfLanes (x) > kneeStart;
        const PairMask either = loud | previousLoud;
        const DoublePair p = previous;
        previous = x;
        previousLoud = loud;

        if (__builtin_expect (laneBits (either) == 0, 1))
            return x;

        return processLoud (x, p, laneBits (either));
    }

    void store() const noexcept
    {
        left.previousInput = previous[0];
        right.previousInput = previous[1];
    }

private:
    DoublePair processLoud (DoublePair x, DoublePair p, int loudLanes) const noexcept
    {
        DoublePair out = x;

        if ((loudLanes & 1) != 0)
            out[0] = left.clipLoud (x[0], p[0]);

        if ((loudLanes & 2) != 0)
            out[1] = right.clipLoud (x[1], p[1]);

        return out;
    }

    AdaaSoftClipper& left;
    AdaaSoftClipper& right;
    const DoublePair kneeStart;
    DoublePair previous;
    PairMask previousLoud;
};

//==============================================================================
// The drive values of the two-stage cubic saturation, per stage and channel, and the saturation
// itself. Each drive keeps a target and a step beside its value; the output stage runs at fixed
// drives, so preparing sets them at once and nothing ramps them.
class ChannelRampPair
{
public:
    static constexpr double firstStageDrive = 0.04;
    static constexpr double secondStageDrive = 0.075;

    ChannelRampPair() noexcept = default;

    // Sets both stages to their drives at once (targets equal to values, steps 0).
    void prepare (double newRate) noexcept;

    // The drive of stage 0 or 1 for channel 0 (left) or 1 (right).
    double getDrive (int stage, int channel) const noexcept   { return stages[stage].value[channel]; }
    double getRate() const noexcept                           { return rate; }

    // The two-stage cubic saturation of one channel with its drives; its small-signal gain is 1,
    // and for large input each stage's driven part stops at 0.6309573444801932 while the undriven
    // part passes linearly.
    double saturate (double x, int channel) const noexcept
    {
        return saturate (x, stages[0].value[channel], stages[1].value[channel]);
    }

    static double saturate (double x, double drive1, double drive2) noexcept;

    // Both channels at once (left in lane 0): the results of saturate, bit for bit.
    DoublePair saturatePair (DoublePair x) const noexcept;

    // The drives of the two stages for both channels, left in lane 0.
    DoublePair stageDrives (int stage) const noexcept   { return DoublePair { stages[stage].value[0], stages[stage].value[1] }; }

private:
    struct Stage
    {
        double value[2] {};
        double target[2] {};
        double step[2] {};
    };

    Stage stages[2] {};
    double rate = 48000.0;
};

namespace cubicsaturation
{
    constexpr double stageCeiling = 0.6309573444801932;   // -4 dB
    constexpr double makeUp = 0.8820539496088724;         // brings the small-signal gain to 1

    // One stage for a double or for both lanes of a DoublePair, with the same operations.
    template <typename Value, typename Clamp>
    inline Value stage (Value in, Value drive, Clamp&& clampToUnit) noexcept
    {
        const Value one = broadcast<Value> (1.0), oneAndAHalf = broadcast<Value> (1.5), half = broadcast<Value> (0.5);
        Value u = clampToUnit (in * drive);

        for (int i = 0; i < 3; ++i)
            u = oneAndAHalf * u - half * u * u * u;

        return u * broadcast<Value> (stageCeiling) + (one - drive) * in;
    }
}

// Inline: the output stage calls it on every sample.
inline DoublePair ChannelRampPair::saturatePair (DoublePair x) const noexcept
{
    using namespace cubicsaturation;
    const auto unit = [] (DoublePair v) noexcept { return clampLanes (v, -1.0, 1.0); };
    const DoublePair drive1 { stages[0].value[0], stages[0].value[1] };
    const DoublePair drive2 { stages[1].value[0], stages[1].value[1] };
    return stage<DoublePair> (stage<DoublePair> (x, drive1, unit), drive2, unit) * splat (makeUp);
}

//==============================================================================
// Two channels of magnetic hysteresis: an anhysteretic B-H curve (monotone cubic Hermite through
// nine knots, linear in vacuum permeability beyond 1.58 T) plus four play operators, integrated
// with the trapezoidal rule and solved by Newton's method. The output is the state's rate of
// change, so the model also blocks DC; its small-signal gain is 1. The solve itself is in
// HysteresisSolve.h, in the curve's own unit with the model's constants folded in.
class HysteresisModel
{
public:
    static constexpr int numKnots = 9;
    static constexpr int numPlays = hysteresissolve::numPlays;

    struct CurvePoint
    {
        double value;   // H, or M(t)
        double slope;   // dH/dB, or dM/dt
    };

    HysteresisModel() noexcept;

    void prepare (double rate) noexcept;

    // Restarts both channels from zero magnetisation.
    void reset() noexcept;

    // Replaces sample by the model's output for channel 0 or 1. A result that is not finite
    // silences the sample and restarts that channel only.
    void process (double& sample, int channel) noexcept;

    // Both channels at once, left as channel 0 and right as channel 1: the results of two calls
    // of process, bit for bit.
    void processPair (double& left, double& right) noexcept   { processPairs (&left, &right, 1); }

    // n samples of both channels in place, the state kept in registers from sample to sample
    // (where the processor has AVX2 in its VEX encoding, see WideVectors.h).
    void processPairs (double* left, double* right, int n) noexcept;

    // Two models' pairs at once (the main and the Echo outputs), n samples in place: the results
    // of processPairs on each, bit for bit. Where the processor has AVX2 the four channels solve
    // side by side in one register.
    static void processTwoPairs (HysteresisModel& first, double* firstLeft, double* firstRight,
                                 HysteresisModel& second, double* secondLeft, double* secondRight, int n) noexcept;

    // The model's definition, public for tests: the anhysteretic H(b) and dH/dB, and M(t) and
    // dM/dt with the plays where they are now.
    CurvePoint inverseBH (int channel, double b) const noexcept;
    CurvePoint evaluate (int channel, double t) const noexcept;

private:
    // The anhysteretic curve on one knot interval as powers of u = (b - knot) / width: the value
    // c0 + c1 u + c2 u^2 + c3 u^3 and its slope in b, d0 + d1 u + d2 u^2.
    struct CurvePiece
    {
        double c0 = 0.0, c1 = 0.0, c2 = 0.0, c3 = 0.0, d0 = 0.0, d1 = 0.0, d2 = 0.0;
    };

    // What each channel keeps for its curve.
    struct Channel
    {
        double scale = 1.585;
        double coupling = 3000.0;
        std::array<CurvePiece, numKnots - 1> curve {};
        hysteresissolve::ChannelConstants solve;   // the curve as the solve uses it
    };

    // The state every sample reads and writes, both channels side by side (channel 0 in lane 0):
    // what hysteresissolve::Lanes holds in registers during a block. The guessed pieces hold the
    // constants of this model's curve: prepare, which folds them anew, clears them.
    struct ChannelLanes
    {
        DoublePair targetBase {}, startBase {}, startStep {}, reciprocal = splat (1.0);
        std::array<DoublePair, numPlays> play {};
        hysteresissolve::PieceValues<DoublePair> guess {};
    };

    template <typename Ops>
    friend struct LaneAccess;
    template <typename Ops>
    friend struct PairedAccess;

    void computeCurve (int channel) noexcept;
    void foldSolveConstants (int channel) noexcept;
    // The state at the magnetisation of a constant drive (found by bisection), all plays with it.
    double magnetisedState (int channel, double drive) const noexcept;
    // Starts a channel afresh at state b, without memory of a last step.
    void restartChannel (int channel, double b) noexcept;

    std::array<Channel, 2> channels;
    hysteresissolve::ChannelPairConstants paired;   // both channels' other solve constants
    ChannelLanes lanes;
    double halfStep = 1.0416666666666666e-05;
    double driveStep = 0.0;
    double feedbackStep = 0.0;
    double tolerance = 1e-10;
    double silenceThreshold = 2e-13;
};
