/*
 * Maps knob positions to gains and frequencies, and back. Pot gains start from potTaper and,
 * except for the input master, pass through a divider with a fixed load. Their inverses bisect the
 * forward law, handed over as a function pointer, while rolloff and low cut are powers with direct
 * inverses. The octave versions wrap those in log2 and exp2. No state is kept, so calls may come
 * in any order.
 */
#include "engine/PotTapers.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
    constexpr double potOhms = 25000.0;
    constexpr double taperKnob[] = { 0.0, 0.25, 0.5, 0.75, 1.0 };
    constexpr double taperWiper[] = { 0.0, 0.05, 0.15, 0.45, 1.0 };

    double limitToUnit (double x) noexcept
    {
        return std::clamp (x, 0.0, 1.0);
    }

    // The lower leg of the pot in parallel with the load, against the upper leg.
    double loadedPotGain (double x, double loadOhms) noexcept
    {
        const double t = potTaper (x);

        if (t <= 0.0)
            return 0.0;

        // At x = 0.5 with a 22000 ohm load, t is 0.15 and lower is 3750; the load brings that to
        // about 3204, so the gain is 3204 / (21250 + 3204), about 0.131 instead of 0.15.
        const double lower = t * potOhms;
        const double parallel = lower * loadOhms / (lower + loadOhms);
        return parallel / ((1.0 - t) * potOhms + parallel);
    }


    double knobFromDb (double db, double (*law) (double) noexcept) noexcept
    {
        return knobForGain (std::pow (10.0, db / 20.0), law);
    }
}

double potTaper (double x) noexcept
{
    const double k = limitToUnit (x);
    size_t upper = 1;

    // A knob on a breakpoint belongs to the interval below it: 0.25 gives upper 1 and f 1. NaN
    // fails the comparison, so the negated test walks on until the size bound stops it.
    while (upper < std::size (taperKnob) - 1 && ! (taperKnob[upper] >= k))
        ++upper;

    // This form lands exactly on the table's points at both ends of an interval.
    const double f = (k - taperKnob[upper - 1]) / (taperKnob[upper] - taperKnob[upper - 1]);
    return (1.0 - f) * taperWiper[upper - 1] + f * taperWiper[upper];
}

double inputMasterGain (double x) noexcept
{
    // The 680 keeps this gain above zero: it runs from about 0.158 at knob 0 to about 5.97 at knob
    // 1.
    return (potTaper (x) * potOhms + 680.0) / 4300.0;
}

// Every law here rises with the knob; 40 halvings leave an interval of 2^-40.
double knobForGain (double targetGain, double (*law) (double) noexcept) noexcept
{
    double lo = 0.0, hi = 1.0;

    for (int i = 0; i < 40; ++i)
    {
        const double mid = (lo + hi) * 0.5;

        // A NaN target fails this test at each step, so hi keeps halving and the result is 2^-41.
        if (targetGain > law (mid))
            lo = mid;
        else
            hi = mid;
    }

    return (lo + hi) * 0.5;
}

double inputMixGain (double x) noexcept        { return loadedPotGain (x, 4300.0); }
double recirculationGain (double x) noexcept   { return loadedPotGain (x, 22000.0); }
double outputMixDryGain (double x) noexcept    { return loadedPotGain (x, 11000.0); }
double outputMixTapGain (double x) noexcept    { return loadedPotGain (x, 56000.0); }
double outputMasterGain (double x) noexcept    { return loadedPotGain (x, 20000.0); }

double inputMasterKnobFromDb (double db) noexcept   { return knobFromDb (db, inputMasterGain); }
double outputMixTapKnobFromDb (double db) noexcept  { return knobFromDb (db, outputMixTapGain); }
double outputMasterKnobFromDb (double db) noexcept  { return knobFromDb (db, outputMasterGain); }

// The limit comes before the power because a negative base with a fractional exponent gives NaN;
// 500 Hz answers knob 0.
double rolloffHzToKnob (double hz) noexcept   { return std::pow (limitToUnit ((hz - 800.0) / 14200.0), 0.4); }
double lowCutHzToKnob (double hz) noexcept    { return std::pow (limitToUnit ((hz - 20.0) / 1980.0), 0.3); }
double lfoRateToKnob (double hz) noexcept     { return std::pow (limitToUnit ((hz - 0.1) / 255.9), 0.25); }
// Rises fastest near zero: x = 0.1 already gives ln 9 / ln 81 = 0.5.
double logKnob (double x) noexcept            { return std::log (80.0 * limitToUnit (x) + 1.0) / std::log (81.0); }

double tapGainFromKnob (double x) noexcept            { return outputMixTapGain (x) * tapGainScale; }
// Leaves out tapGainScale, which tapGainFromDb puts back, so gliding in dB ends at the gain of
// tapGainFromKnob, apart from rounding.
double tapDbFromKnob (double x) noexcept              { return 20.0 * std::log10 (outputMixTapGain (x)); }
double tapGainFromDb (double db) noexcept             { return std::pow (10.0, db / 20.0) * tapGainScale; }
double recirculationGainFromKnob (double x) noexcept  { return recirculationGain (x); }
double rolloffLog2FromKnob (double x) noexcept        { return std::log2 (rolloffHzFromKnob (x)); }
double lowCutLog2FromKnob (double x) noexcept         { return std::log2 (lowCutHzFromKnob (x)); }
double hzFromLog2 (double octaves) noexcept           { return std::exp2 (octaves); }
double rolloffKnobFromLog2 (double octaves) noexcept  { return rolloffHzToKnob (std::exp2 (octaves)); }
double lowCutKnobFromLog2 (double octaves) noexcept   { return lowCutHzToKnob (std::exp2 (octaves)); }
double rolloffHzFromKnob (double x) noexcept          { return 800.0 + 14200.0 * std::pow (limitToUnit (x), 2.5); }
double lowCutHzFromKnob (double x) noexcept           { return 20.0 + 1980.0 * std::pow (limitToUnit (x), 10.0 / 3.0); }
double bipolarFromKnob (double x) noexcept            { return 2.0 * x - 1.0; }
