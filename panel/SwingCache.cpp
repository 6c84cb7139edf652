/*
 * Estimates how far an LFO swings the pitch of a delay's echoes and keeps the last pair of
 * results. A request with new inputs picks one of two models, which walks one LFO period over
 * shared sample points, gathers the playback speed ratios in a SpeedRange and returns their spread
 * in cents. The first model steps a slew-limited delay through time and so needs settling passes;
 * the second integrates tape speed into a position table and looks up when the sound being read
 * was written.
 */
#include "panel/SwingCache.h"

#include "engine/EngineConstants.h"
#include "engine/EngineParams.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace
{
    constexpr double samplesPerMs = internalSampleRate / 1000.0;
    constexpr double minRateHz = 0.01, maxRateHz = 256.0;
    constexpr double maxAdjustPercent = 50.0;
    constexpr double shortestInterval = 1.0e-6;      // shorter intervals between points are skipped
    constexpr double modulationPercent = 50.0;       // full depth moves the delay by half
    constexpr int settlingPasses = 3;                // the MODERN model's passes before it measures
    constexpr int tapeTableSteps = 1024;             // the HARDWARE model's tape position table
    constexpr double hardwareDepthTaper = 2.2;

    // The extremes start inverted, so the first ratio added sets both of them.
    struct SpeedRange
    {
        double lowest = std::numeric_limits<double>::max();
        double highest = std::numeric_limits<double>::lowest();
        bool any = false;

        void add (double ratio) noexcept
        {
            lowest = std::min (lowest, ratio);
            highest = std::max (highest, ratio);
            any = true;
        }

        double cents() const noexcept
        {
            // The logarithm needs positive ratios, and equal extremes mean no swing. Ratios of 0.5
            // and 1.5 give 1200 x log2 (3), about 1902 cents.
            if (! any || lowest <= 0.0 || highest <= lowest)
                return 0.0;

            return 1200.0 * std::log2 (highest / lowest);
        }
    };

    double periodInSamples (double rateHz) noexcept
    {
        return internalSampleRate / std::clamp (rateHz, minRateHz, maxRateHz);
    }

    double clampedAdjust (double percent) noexcept
    {
        return std::clamp (percent, -maxAdjustPercent, maxAdjustPercent);
    }

    bool isEdgedShape (int shape) noexcept     // the ramp and the square jump; the others glide
    {
        return shape <= 0 || shape == 2;
    }

    double fraction (double x) noexcept
    {
        return x - std::floor (x);
    }
}

//==================================================================================================
double getDelayTimeMs (int step, bool synced, int ramIndex, double bpm) noexcept
{
    return tapDelayMs (step, synced, bpm, ramIndex);
}

SwingCache::Swings SwingCache::get (const SwingInputs& tapA, const SwingInputs& tapB)
{
    // Without valid, a first request equal to the default inputs would be answered without
    // computing.
    if (valid && tapA == keptA && tapB == keptB)
        return kept;

    keptA = tapA;
    keptB = tapB;
    kept = { (int) std::lround (computeSwingCents (tapA)), (int) std::lround (computeSwingCents (tapB)) };
    valid = true;
    ++computations;
    return kept;
}

double SwingCache::computeSwingCents (const SwingInputs& inputs) const
{
    if (inputs.depth <= 0.0 || inputs.delayMs <= 0.0)
        return 0.0;

    return inputs.modern ? computeSwingCentsModern (inputs) : computeSwingCentsHardware (inputs);
}

double SwingCache::waveform (int shape, double x) noexcept
{
    const double phase = fraction (x);

    switch (shape)
    {
        case 0:  return 2.0 * phase - 1.0;
        case 1:  return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        case 2:  return phase < 0.5 ? 1.0 : -1.0;
        default: return std::sin (2.0 * std::numbers::pi * phase);
    }
}

int SwingCache::buildSamplePoints (std::vector<double>& points, double period, int shape, double edgeSpan)
{
    points.clear();

    for (int i = 0; i < uniformPoints; ++i)
        points.push_back (i * period / uniformPoints);

    // Dense points just after each jump, where the delay slews (MODERN) or the tape's speed
    // changes fastest across the memory (HARDWARE).
    const int edges = shape <= 0 ? 1 : shape == 2 ? 2 : 0;

    // With an edgeSpan of 480 the dense points lie 20 samples apart and reach 960 past the jump.
    // The square's second jump is half a period later; points at or beyond the period's end are
    // dropped.
    for (int k = 0; k < edges; ++k)
        for (int l = 1; l <= edgePoints; ++l)
            if (const double t = l * 2.0 * edgeSpan / edgePoints + k * period / 2.0; t < period)
                points.push_back (t);

    std::sort (points.begin(), points.end());
    const int count = (int) points.size();
    // Appended after the count is taken, so a loop over count can read the next point to get the
    // length of its last interval.
    points.push_back (period);
    return count;
}

//==================================================================================================
// The read position follows the LFO; the jumps of the ramp and the square are slewed over the
// memory's length, and the position itself moves at most half a sample per sample (per memory
// tick at the multiply).
double SwingCache::computeSwingCentsModern (const SwingInputs& in)
{
    const double m = std::clamp (in.multiply, 1, 8);
    const double memory = memoryTicksForRamMode (in.ramIndex);
    const double e = in.delayMs * samplesPerMs;
    const double p = periodInSamples (in.rateHz);
    const double d = std::clamp (e, 1.0, memory);
    const bool slewed = isEdgedShape (in.shape);
    // A full swing from -1 to 1 takes d x m samples, which is also the edgeSpan given to
    // buildSamplePoints.
    const double waveSlew = (2.0 / m) / d;
    // When half a period is too short for the full swing, the square shrinks to what the slew can
    // reach. With m 1 and both d and p at 4800, the scale is 0.5.
    const double squareScale = std::min (1.0, waveSlew * p * 0.25);
    const double lowestDelay = 1.0, highestDelay = memory - 2.0;

    std::vector<double> points;
    const int count = buildSamplePoints (points, p, in.shape, d * m);

    SpeedRange range;
    bool first = true;
    double held = 0.0, previousDelay = 0.0;

    // The slewed wave and the delay carry over from one period to the next, so the early passes
    // let them reach their repeating course. Ratios are gathered in the last pass alone; earlier
    // ones would include the arbitrary start.
    for (int pass = 0; pass <= settlingPasses; ++pass)
    {
        for (int i = 0; i < count; ++i)
        {
            const double t = points[(size_t) i], dt = points[(size_t) i + 1] - t;

            if (dt < shortestInterval)
                continue;

            double offset = 0.0;

            if (slewed)
            {
                // Read just short of the interval's end, so an interval ending on a jump still
                // gets the value before it: at the period's end the ramp gives nearly 1, not the
                // wrapped -1.
                double v = waveform (in.shape, (t + 0.999999999 * dt) / p);

                if (in.shape == 2)
                    v *= squareScale;

                // The first point has nothing to slew from and takes the wave as it is.
                if (first)
                    held = v;

                held = std::clamp (std::clamp (v, held - dt * waveSlew, held + dt * waveSlew), -1.0, 1.0);
                offset = held * in.depth * modulationPercent;
            }
            else
            {
                offset = waveform (in.shape, (t + dt) / p) * in.depth * modulationPercent;
            }

            const double percent = clampedAdjust (offset + in.adjustPercent);
            double delay = std::clamp ((1.0 + percent / 100.0) * e, lowestDelay, highestDelay);

            if (! first)
            {
                // A memory tick lasts m samples, so half a tick of movement per tick is 0.5 / m
                // per sample.
                const double reach = (1.0 / m) * 0.5 * dt;
                delay = std::clamp (std::clamp (delay, previousDelay - reach, previousDelay + reach), lowestDelay, highestDelay);

                // A growing delay lowers the pitch: 0.25 ticks more per tick plays at 0.75. The
                // reach limit keeps this ratio between 0.5 and 1.5.
                if (pass == settlingPasses)
                    range.add (1.0 - (delay - previousDelay) * m / dt);
            }

            previousDelay = delay;
            first = false;
        }
    }

    return range.cents();
}

//==================================================================================================
// The tape runs at the LFO's speed; an echo heard at time s was written where the tape stood the
// head distance c earlier, so its pitch is the speed now over the speed then.
double SwingCache::computeSwingCentsHardware (const SwingInputs& in) const
{
    const double m = std::clamp (in.multiply, 1, 8);
    const double memory = memoryTicksForRamMode (in.ramIndex);
    const double c = in.delayMs * samplesPerMs * m;
    const double p = periodInSamples (in.rateHz);
    const double a = p / tapeTableSteps;
    const int shape = std::clamp (in.shape, 0, 3);

    // A longer delay means a slower tape: 25 percent asks for speed 1 / 1.25 = 0.8. The clamp
    // keeps the divisor at 0.5 or more.
    const double base = tapeCurve.controlForSpeed (1.0 / (1.0 + clampedAdjust (in.adjustPercent) / 100.0));
    // The taper keeps 0 and 1 in place and lifts what lies between: depth 0.5 gives about 0.69. As
    // o grows, the LFO's share of the control replaces that of base, which is gone at full depth.
    const double o = in.depth / ((1.0 - in.depth) / hardwareDepthTaper + in.depth);
    const double offset = (1.0 - o) * base;
    const auto speed = [&] (double x) { return tapeCurve.speedForControl ((waveform (shape, x) * 0.5 + 0.5) * o + offset); };

    std::vector<double> position ((size_t) tapeTableSteps + 1, 0.0);

    // Sums the speed at each step's midpoint, so position[i] is the distance the tape has run by
    // time i x a.
    for (int i = 0; i < tapeTableSteps; ++i)
        position[(size_t) i + 1] = position[(size_t) i] + speed ((i + 0.5) / tapeTableSteps) * a;

    const double travel = position.back();

    // The time within the period at which the tape stood at q (0 <= q < travel).
    const auto timeAtPosition = [&] (double q)
    {
        const auto above = std::upper_bound (position.begin(), position.end(), q);
        // upper_bound finds the first entry beyond q, so the step holding q starts one before it.
        // The clamp keeps k + 1 inside the table.
        const int k = std::clamp ((int) (above - position.begin()) - 1, 0, tapeTableSteps - 1);
        const double stepLength = position[(size_t) k + 1] - position[(size_t) k];
        const double f = stepLength > 0.0 ? std::clamp ((q - position[(size_t) k]) / stepLength, 0.0, 1.0) : 0.0;
        return (k + f) * a;
    };

    std::vector<double> points;
    const int count = buildSamplePoints (points, p, in.shape, c);
    SpeedRange range;

    for (int j = 0; j < count; ++j)
    {
        const double t = points[(size_t) j], dt = points[(size_t) j + 1] - t;

        if (dt < shortestInterval)
            continue;

        const double s = t + dt / 2.0;
        const int i = std::clamp ((int) std::floor (s / a), 0, tapeTableSteps - 1);
        double q = position[(size_t) i] + (position[(size_t) i + 1] - position[(size_t) i]) * (s / a - i) - c;
        // The write point may lie in an earlier period. With travel 1000, a q of -300 gives laps
        // -1 and q 700, and the age below counts that whole period back in.
        const double laps = std::floor (q / travel);
        q -= laps * travel;

        const double written = timeAtPosition (q);
        const double age = (s - (laps * p + written)) / m;
        // Outside the limits the first model also sets for its delay, the point counts as
        // unshifted, ratio 1.
        const bool inMemory = age >= 1.0 && age <= memory - 2.0;
        range.add (inMemory ? speed (fraction (s / p)) / speed (fraction (written / p)) : 1.0);
    }

    return range.cents();
}
