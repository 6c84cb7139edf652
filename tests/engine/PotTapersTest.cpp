/*
 * Checks the knob tapers, the loaded gain laws and the knob conversions of PotTapers against
 * precomputed values, and checks that the conversions undo each other. Most tests are tables: a
 * row pairs a function pointer with an input and the expected result, and a loop runs the rows and
 * names the failing one. The laws are first pinned at points and shown to rise strictly, which is
 * what makes their inverses by bisection meaningful. The later tests then feed law results back
 * through those inverses and compare the log2, Hz and dB routes with one another.
 */
#include "engine/PotTapers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using Fn = double (*) (double);

    // One table row: fn (x) must lie within tolerance of expected. A tolerance of 0.0 demands the
    // exact value, which the tables use mainly at end stops and clamped inputs; 1e-15 leaves room
    // for a few rounding errors.
    struct Point { const char* name; Fn fn; double x; double expected; double tolerance; };

    constexpr double inf = std::numeric_limits<double>::infinity();
    // Not constexpr like its neighbour, because std::nan is not a constexpr function before C++23.
    const double notANumber = std::nan ("");

    // The bisection's answers for targets outside a law's range: the middle of the first or of
    // the last of its 2^40 intervals.
    constexpr double justAboveZero = 4.547473508864641e-13;   // 2^-41
    // Both values are exact doubles, so the tests can compare them with EXPECT_EQ. The middle of
    // an interval is never its end, so the inverses answer neither 0 nor 1 exactly.
    constexpr double justBelowOne = 0.9999999999995453;       // 1 - 2^-41

    // Forward law for inputMasterKnobFromDb, as linear gain. The constant 680 keeps it above zero
    // at knob 0, so unlike the loaded laws it has a finite lowest level in dB.
    double inputMasterLaw (double k) { return (25000.0 * potTaper (k) + 680.0) / 4300.0; }
}

// The potTaper rows fix straight segments between 0, 0.05, 0.15, 0.45 and 1 at the quarter points;
// the odd eighths check the middle of each segment, such as 0.3 at 0.625. The load R pulls a gain
// below the bare taper. For outputMixDryGain at 0.75, t is 0.45 and the expected 0.288 fits R =
// 11000: p = 11250 * 11000 / 22250 = 5561.8, and 5561.8 / (13750 + 5561.8) = 0.288.
TEST (PotTapers, TaperAndLoadedLawsAtTheirPoints)
{
    // Loaded-law values from p = 25000 t R / (25000 t + R), gain = p / ((1 - t) 25000 + p).
    const Point points[] = {
        { "potTaper", potTaper, 0.0, 0.0, 0.0 },           { "potTaper", potTaper, 0.25, 0.05, 0.0 },
        { "potTaper", potTaper, 0.5, 0.15, 0.0 },          { "potTaper", potTaper, 0.75, 0.45, 0.0 },
        { "potTaper", potTaper, 1.0, 1.0, 0.0 },           { "potTaper", potTaper, 0.625, 0.3, 1e-15 },
        { "potTaper", potTaper, 0.125, 0.025, 1e-15 },     { "potTaper", potTaper, 0.875, 0.725, 1e-15 },
        { "potTaper", potTaper, 0.375, 0.1, 1e-15 },
        { "potTaper", potTaper, -1.0, 0.0, 0.0 },          { "potTaper", potTaper, 2.0, 1.0, 0.0 },
        { "potTaper", potTaper, -inf, 0.0, 0.0 },          { "potTaper", potTaper, inf, 1.0, 0.0 },

        { "inputMixGain", inputMixGain, 0.25, 0.03917995444191344, 1e-15 },
        { "inputMixGain", inputMixGain, 0.5, 0.08614357262103506, 1e-15 },
        { "inputMixGain", inputMixGain, 0.625, 0.13507853403141362, 1e-15 },
        { "inputMixGain", inputMixGain, 0.75, 0.18450536352800953, 1e-15 },
        { "recirculationGain", recirculationGain, 0.25, 0.04743935309973046, 1e-15 },
        { "recirculationGain", recirculationGain, 0.5, 0.13101736972704714, 1e-15 },
        { "recirculationGain", recirculationGain, 0.75, 0.35121951219512193, 1e-15 },
        { "outputMixDryGain", outputMixDryGain, 0.5, 0.11629955947136564, 1e-15 },
        { "outputMixDryGain", outputMixDryGain, 0.75, 0.288, 1e-15 },
        { "outputMixTapGain", outputMixTapGain, 0.25, 0.04896174863387979, 1e-15 },
        { "outputMixTapGain", outputMixTapGain, 0.5, 0.141921858500528, 1e-15 },
        { "outputMixTapGain", outputMixTapGain, 0.75, 0.4052261306532663, 1e-15 },
        { "outputMasterGain", outputMasterGain, 0.5, 0.1293800539083558, 1e-15 },
        { "outputMasterGain", outputMasterGain, 0.75, 0.3436754176610978, 1e-15 },
    };

    for (const auto& p : points)
        EXPECT_NEAR (p.fn (p.x), p.expected, p.tolerance) << p.name << " (" << p.x << ")";

    // NaN needs its own check: the difference from NaN is NaN, so EXPECT_NEAR could never pass.
    // The taper's clamping must let NaN through rather than turn it into an end stop.
    EXPECT_TRUE (std::isnan (potTaper (notANumber)));
}

TEST (PotTapers, LoadedLawsRunFromSilenceToUnityAndRise)
{
    struct Law { const char* name; Fn fn; };
    const Law laws[] = {
        { "inputMixGain", inputMixGain },         { "recirculationGain", recirculationGain },
        { "outputMixDryGain", outputMixDryGain }, { "outputMixTapGain", outputMixTapGain },
        { "outputMasterGain", outputMasterGain },
    };

    for (const auto& law : laws)
    {
        // At t = 0 the parallel resistance p is 0, so the gain is exactly zero and no tolerance is
        // needed. Knobs outside 0 to 1 must give the same exact end values.
        EXPECT_EQ (law.fn (0.0), 0.0) << law.name;
        EXPECT_EQ (law.fn (-0.5), 0.0) << law.name;
        EXPECT_EQ (law.fn (1.0), 1.0) << law.name;   // the upper leg vanishes
        EXPECT_EQ (law.fn (3.0), 1.0) << law.name;

        // The dB inverses bisect, so every law must rise strictly across the whole knob.
        for (int i = 1; i <= 1000; ++i)
            ASSERT_LT (law.fn ((i - 1) / 1000.0), law.fn (i / 1000.0)) << law.name << " at " << i;
    }

    // The ends are 680 / 4300 = 0.158 and 25680 / 4300 = 5.972. They bound the levels the input
    // master can reach, which is why -16.5 and 16.0 dB serve as targets outside its law further
    // down.
    EXPECT_NEAR (20.0 * std::log10 (inputMasterLaw (0.0)), -16.019190857467006, 1e-12);
    EXPECT_NEAR (20.0 * std::log10 (inputMasterLaw (1.0)), 15.522531276344584, 1e-12);
}

// Each knob goes through its law to a linear gain, then to dB, and back through the inverse. An
// interval of 2^-40 is about 9.1e-13 wide and its middle is at most 4.5e-13 from the true knob, so
// 1e-12 leaves only a little for rounding in the logarithm and the law.
TEST (PotTapers, DbInversesRoundTripWithinTheBisectionResolution)
{
    struct Inverse { const char* name; Fn inverse; Fn law; };
    const Inverse inverses[] = {
        { "inputMasterKnobFromDb", inputMasterKnobFromDb, inputMasterLaw },
        { "outputMixTapKnobFromDb", outputMixTapKnobFromDb, outputMixTapGain },
        { "outputMasterKnobFromDb", outputMasterKnobFromDb, outputMasterGain },
    };
    // Includes the taper's corners at 0.25, 0.5 and 0.75, where the slope changes, and points 1e-6
    // from both ends, where a search that stopped early would show.
    const double knobs[] = { 1e-6, 0.01, 0.1, 0.2, 0.25, 0.3, 0.5, 0.625, 0.75, 0.8, 0.9, 0.99, 1.0 - 1e-6 };

    for (const auto& inv : inverses)
        for (double k : knobs)
            EXPECT_NEAR (inv.inverse (20.0 * std::log10 (inv.law (k))), k, 1e-12) << inv.name << " at " << k;
}

// A target above the law drives every step upwards and one below drives every step downwards. 0 dB
// for the output master counts as above, since its gain reaches 1 only at knob 1, which no
// midpoint touches. A NaN target must end at the quiet end, not at full level.
TEST (PotTapers, DbInversesAnswerTheEndsForTargetsOutsideTheLaw)
{
    struct Case { Fn inverse; double db; double knob; };
    const Case cases[] = {
        { inputMasterKnobFromDb, 16.0, justBelowOne },     { inputMasterKnobFromDb, -16.5, justAboveZero },
        { outputMixTapKnobFromDb, 0.1, justBelowOne },     { outputMixTapKnobFromDb, -400.0, justAboveZero },
        { outputMasterKnobFromDb, 0.0, justBelowOne },     { outputMasterKnobFromDb, -400.0, justAboveZero },
        { outputMixTapKnobFromDb, inf, justBelowOne },     { outputMixTapKnobFromDb, -inf, justAboveZero },
        { inputMasterKnobFromDb, inf, justBelowOne },      { inputMasterKnobFromDb, -inf, justAboveZero },
        { outputMasterKnobFromDb, notANumber, justAboveZero },    { inputMasterKnobFromDb, notANumber, justAboveZero },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.inverse (c.db), c.knob) << c.db << " dB";
}

// The tap functions differ by a factor: tapDbFromKnob gives 0 dB at knob 1, while tapGainFromKnob
// and tapGainFromDb scale by 55 / 28 there. Inputs beyond a range must stop at its ends: a log2
// value of 11 means 2048 Hz, above the low cut's 2000 Hz, and gives knob 1.
TEST (PotTapers, MappingFunctionsAtTheirPoints)
{
    const double log2Of800 = 9.643856189774725, log2Of15000 = 13.872674880270605;

    const Point points[] = {
        { "rolloffHzToKnob", rolloffHzToKnob, 800.0, 0.0, 0.0 },
        { "rolloffHzToKnob", rolloffHzToKnob, 15000.0, 1.0, 0.0 },
        { "rolloffHzToKnob", rolloffHzToKnob, 4000.0, 0.5509911884281014, 1e-15 },
        { "rolloffHzToKnob", rolloffHzToKnob, 100.0, 0.0, 0.0 },
        { "rolloffHzToKnob", rolloffHzToKnob, 22000.0, 1.0, 0.0 },
        { "lowCutHzToKnob", lowCutHzToKnob, 10.0, 0.0, 0.0 },
        { "lowCutHzToKnob", lowCutHzToKnob, 150.0, 0.4417570087782416, 1e-15 },
        { "lowCutHzToKnob", lowCutHzToKnob, 2000.0, 1.0, 0.0 },
        { "lowCutHzToKnob", lowCutHzToKnob, inf, 1.0, 0.0 },
        { "lfoRateToKnob", lfoRateToKnob, 0.1, 0.0, 0.0 },
        { "lfoRateToKnob", lfoRateToKnob, 1.0, 0.24352472180188076, 1e-15 },
        { "lfoRateToKnob", lfoRateToKnob, 256.0, 1.0, 0.0 },
        { "lfoRateToKnob", lfoRateToKnob, -3.0, 0.0, 0.0 },
        { "logKnob", logKnob, 0.0, 0.0, 0.0 },
        { "logKnob", logKnob, 0.5, 0.8450597415049887, 1e-15 },
        { "logKnob", logKnob, 1.0, 1.0, 1e-15 },
        { "logKnob", logKnob, -1.0, 0.0, 0.0 },
        { "logKnob", logKnob, 5.0, 1.0, 1e-15 },

        { "tapGainFromKnob", tapGainFromKnob, 1.0, 55.0 / 28.0, 0.0 },
        { "tapGainFromKnob", tapGainFromKnob, 0.5, 0.141921858500528 * 55.0 / 28.0, 1e-15 },
        { "tapGainFromKnob", tapGainFromKnob, 0.0, 0.0, 0.0 },
        { "tapDbFromKnob", tapDbFromKnob, 1.0, 0.0, 0.0 },
        { "tapDbFromKnob", tapDbFromKnob, 0.0, -inf, 0.0 },
        { "tapDbFromKnob", tapDbFromKnob, 0.5, 20.0 * std::log10 (0.141921858500528), 1e-13 },
        { "tapGainFromDb", tapGainFromDb, 0.0, 55.0 / 28.0, 0.0 },
        { "tapGainFromDb", tapGainFromDb, -20.0, 0.1 * 55.0 / 28.0, 1e-15 },
        { "tapGainFromDb", tapGainFromDb, -inf, 0.0, 0.0 },
        { "recirculationGainFromKnob", recirculationGainFromKnob, 0.5, 0.13101736972704714, 1e-15 },
        { "rolloffLog2FromKnob", rolloffLog2FromKnob, 0.0, log2Of800, 1e-14 },
        { "rolloffLog2FromKnob", rolloffLog2FromKnob, 1.0, log2Of15000, 1e-14 },
        { "rolloffLog2FromKnob", rolloffLog2FromKnob, -2.0, log2Of800, 1e-14 },
        { "lowCutLog2FromKnob", lowCutLog2FromKnob, 0.0, 4.321928094887363, 1e-14 },
        { "lowCutLog2FromKnob", lowCutLog2FromKnob, 1.0, 10.965784284662087, 1e-14 },
        { "hzFromLog2", hzFromLog2, 10.0, 1024.0, 0.0 },
        { "hzFromLog2", hzFromLog2, log2Of15000, 15000.0, 1e-9 },
        { "rolloffKnobFromLog2", rolloffKnobFromLog2, log2Of800, 0.0, 1e-6 },   // 2^x is 800 + 3e-13
        { "rolloffKnobFromLog2", rolloffKnobFromLog2, 20.0, 1.0, 0.0 },
        { "rolloffKnobFromLog2", rolloffKnobFromLog2, 5.0, 0.0, 0.0 },
        { "lowCutKnobFromLog2", lowCutKnobFromLog2, 11.0, 1.0, 0.0 },
        { "lowCutKnobFromLog2", lowCutKnobFromLog2, 3.0, 0.0, 0.0 },
        { "rolloffHzFromKnob", rolloffHzFromKnob, 0.5, 800.0 + 14200.0 * 0.1767766952966369, 1e-9 },
        { "rolloffHzFromKnob", rolloffHzFromKnob, 1.5, 15000.0, 0.0 },
        { "rolloffHzFromKnob", rolloffHzFromKnob, -0.5, 800.0, 0.0 },
        { "lowCutHzFromKnob", lowCutHzFromKnob, 0.5, 20.0 + 1980.0 * 0.09921256574801246, 1e-9 },
        { "lowCutHzFromKnob", lowCutHzFromKnob, 1.0, 2000.0, 0.0 },
        { "lowCutHzFromKnob", lowCutHzFromKnob, -1.0, 20.0, 0.0 },
        { "bipolarFromKnob", bipolarFromKnob, 0.0, -1.0, 0.0 },
        { "bipolarFromKnob", bipolarFromKnob, 0.5, 0.0, 0.0 },
        { "bipolarFromKnob", bipolarFromKnob, 0.75, 0.5, 0.0 },
        { "bipolarFromKnob", bipolarFromKnob, 1.0, 1.0, 0.0 },
    };

    for (const auto& p : points)
    {
        // For the expected -inf of tapDbFromKnob at knob 0, EXPECT_NEAR would subtract two
        // infinities, get NaN and fail, so infinities are compared for equality.
        if (std::isinf (p.expected))
            EXPECT_EQ (p.fn (p.x), p.expected) << p.name << " (" << p.x << ")";
        else
            EXPECT_NEAR (p.fn (p.x), p.expected, p.tolerance) << p.name << " (" << p.x << ")";
    }
}

TEST (PotTapers, KnobAndDomainMappingsInvertEachOther)
{
    EXPECT_NEAR (rolloffHzFromKnob (rolloffHzToKnob (4000.0)), 4000.0, 1e-9);
    EXPECT_NEAR (lowCutHzFromKnob (lowCutHzToKnob (150.0)), 150.0, 1e-9);

    for (double k : { 0.0, 0.1, 0.37, 0.5, 0.83, 1.0 })
    {
        // At knob 0 the root laws magnify the last bit of 2^x; 1e-5 is still below a smoother's
        // smallest step.
        const double tolerance = k == 0.0 ? 1e-5 : 1e-9;
        // The inverse takes a 2.5th root, which is infinitely steep at 0: an excess of 3e-13 Hz
        // over 800 Hz becomes (3e-13 / 14200)^0.4, about 2e-7 of knob travel.
        EXPECT_NEAR (rolloffKnobFromLog2 (rolloffLog2FromKnob (k)), k, tolerance) << k;
        EXPECT_NEAR (lowCutKnobFromLog2 (lowCutLog2FromKnob (k)), k, tolerance) << k;
        // Compares with the power law written out here, because a round trip alone would also pass
        // if both directions shared the same wrong exponent. At k = 0.5 it gives 800 + 14200 *
        // 0.17678 = 3310.2 Hz.
        EXPECT_NEAR (hzFromLog2 (rolloffLog2FromKnob (k)), 800.0 + 14200.0 * std::pow (k, 2.5), 1e-9) << k;
        EXPECT_NEAR (hzFromLog2 (lowCutLog2FromKnob (k)), 20.0 + 1980.0 * std::pow (k, 10.0 / 3.0), 1e-9) << k;

        // Knob 0 is -inf dB; the tables above already pin what both inverse functions answer for
        // it.
        if (k > 0.0)
        {
            EXPECT_NEAR (outputMixTapKnobFromDb (tapDbFromKnob (k)), k, 1e-12) << k;
            // The gain reached through dB must match the direct one, so the 55 / 28 factor has to
            // be applied once on either route: about 0.2788 at knob 0.5.
            EXPECT_NEAR (tapGainFromDb (tapDbFromKnob (k)), tapGainFromKnob (k), 1e-14) << k;
        }
    }
}
