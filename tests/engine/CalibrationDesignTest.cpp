#include "engine/CalibrationDesign.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double rate = 32000.0;

    struct Multiply { int m; int voicingIndex; };
    const Multiply multiplies[] = { { 1, 0 }, { 2, 1 }, { 4, 2 }, { 8, 3 } };

    double bandEdgeHz (int m)   { return 16000.0 / m; }           // memory clock's Nyquist
    double cutoffHz (int m)     { return 0.85 * 16000.0 / m; }

    // {b0, b1, b2, a1, a2} as a filter uses them: either the stored doubles or rounded to float.
    struct Section { double b0, b1, b2, a1, a2; };

    Section sectionAt (const CalibrationTable& t, int index, bool roundToFloat)
    {
        const auto s = t.section (index);
        const auto r = [roundToFloat] (double v) { return roundToFloat ? (double) (float) v : v; };
        return { r (s[0]), r (s[1]), r (s[2]), r (s[4]), r (s[5]) };
    }

    std::complex<double> response (const std::vector<Section>& chain, double hz)
    {
        const auto z1 = std::polar (1.0, -2.0 * pi * hz / rate);
        std::complex<double> h (1.0);

        for (const auto& s : chain)
            h *= (s.b0 + z1 * (s.b1 + z1 * s.b2)) / (1.0 + z1 * (s.a1 + z1 * s.a2));

        return h;
    }

    double gainDb (const std::vector<Section>& chain, double hz)
    {
        return 20.0 * std::log10 (std::abs (response (chain, hz)));
    }

    // The filters exactly as the engine runs them: every value rounded to single precision.
    const CalibrationTable& table()   { return designedCalibrationTable(); }

    std::vector<Section> voicing (int voicingIndex)
    {
        std::vector<Section> chain;
        for (int k = 0; k < 3; ++k)
            chain.push_back (sectionAt (table(), 3 * voicingIndex + k, true));
        return chain;
    }

    Section recordFilter()     { return sectionAt (table(), 12, true); }
    Section playbackFilter()   { return sectionAt (table(), 13, true); }
    Section antiAlias (int voicingIndex)   { return sectionAt (table(), 14 + voicingIndex, true); }

    // Voicing, record filter, per-MULTIPLY record filter: the record path up to the converter.
    std::vector<Section> recordPath (int voicingIndex)
    {
        auto chain = voicing (voicingIndex);
        chain.push_back (recordFilter());
        chain.push_back (antiAlias (voicingIndex));
        return chain;
    }

    // Log-spaced frequencies from lo to hi, both included.
    std::vector<double> sweep (double lo, double hi, int points = 400)
    {
        std::vector<double> f;
        for (int i = 0; i < points; ++i)
            f.push_back (lo * std::pow (hi / lo, i / (double) (points - 1)));
        return f;
    }

    double largestPoleRadius (const Section& s)
    {
        const std::complex<double> root = std::sqrt (std::complex<double> (s.a1 * s.a1 - 4.0 * s.a2));
        return std::max (std::abs ((-s.a1 + root) * 0.5), std::abs ((-s.a1 - root) * 0.5));
    }
}

TEST (CalibrationDesign, EverySectionIsNormalisedStableAndHasUnityDcGain)
{
    for (int index = 0; index < CalibrationTable::numSections; ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (table().section (index)[3], 1.0);

        for (bool rounded : { false, true })
        {
            const auto s = sectionAt (table(), index, rounded);
            EXPECT_NEAR ((s.b0 + s.b1 + s.b2) / (1.0 + s.a1 + s.a2), 1.0, 1e-7) << "rounded " << rounded;
            EXPECT_LT (largestPoleRadius (s), 0.97) << "rounded " << rounded;
        }
    }
}

TEST (CalibrationDesign, StoredValuesSurviveSinglePrecisionAndTheDesignIsRepeatable)
{
    const auto fresh = designCalibrationTable();
    EXPECT_EQ (&designedCalibrationTable(), &table());

    for (size_t i = 0; i < fresh.values.size(); ++i)
    {
        EXPECT_EQ (fresh.values[i], table().values[i]) << i;
        EXPECT_EQ ((double) (float) fresh.values[i], fresh.values[i]) << i;
    }
}

TEST (CalibrationDesign, VoicingSetsAreSixthOrderButterworthAtTheirCutoff)
{
    for (const auto c : multiplies)
    {
        SCOPED_TRACE (c.m);
        const auto chain = voicing (c.voicingIndex);
        const double fc = cutoffHz (c.m);

        EXPECT_NEAR (gainDb (chain, fc), -3.0103, 0.01);

        double previous = 0.0;
        for (double f : sweep (20.0, 0.999 * bandEdgeHz (c.m)))
        {
            const double g = gainDb (chain, f);
            if (f <= 0.5 * fc)
            {
                EXPECT_NEAR (g, 0.0, 0.01) << f;
            }
            EXPECT_LE (g, previous + 1e-6) << f;   // no ripple, no peak
            previous = g;
        }

        // What the analogue sixth-order prototype gives at the memory clock's Nyquist frequency.
        const double analogueDb = 10.0 * std::log10 (1.0 + std::pow (bandEdgeHz (c.m) / fc, 12.0));
        EXPECT_LE (gainDb (chain, bandEdgeHz (c.m)), -analogueDb);
    }
}

TEST (CalibrationDesign, RecordAndPlaybackFiltersAreAFlatEmphasisPair)
{
    const std::vector<Section> record { recordFilter() };
    const std::vector<Section> pair { recordFilter(), playbackFilter() };

    for (double f : sweep (20.0, 15000.0))
        EXPECT_NEAR (gainDb (pair, f), 0.0, 0.001) << f;

    // It really lifts the top before the converter (and so cuts the hiss after it), by at most
    // 3 dB at 16 kHz.
    EXPECT_NEAR (gainDb (record, 100.0), 0.0, 0.05);
    EXPECT_GT (gainDb (record, 8000.0), 2.0);
    EXPECT_LE (gainDb (record, 15999.0), 3.0103);
}

TEST (CalibrationDesign, RecordPathNeverLiftsAFullScaleSineMoreThan3Db)
{
    for (const auto c : multiplies)
    {
        SCOPED_TRACE (c.m);
        const auto chain = recordPath (c.voicingIndex);
        double peak = -1e9;

        for (double f : sweep (10.0, 15999.0, 2000))
            peak = std::max (peak, gainDb (chain, f));

        EXPECT_LE (peak, 3.0103);
    }
}

TEST (CalibrationDesign, RecordMultiplyFiltersSuppressWhatWouldFoldIntoTheBand)
{
    for (const auto c : multiplies)
    {
        SCOPED_TRACE (c.m);
        const std::vector<Section> aa { antiAlias (c.voicingIndex) };
        const double fN = bandEdgeHz (c.m);

        // Second-order Butterworth at the voicing cutoff: the analogue prototype's attenuation at
        // the memory clock's Nyquist frequency, and never any gain.
        EXPECT_NEAR (gainDb (aa, cutoffHz (c.m)), -3.0103, 0.01);
        EXPECT_LE (gainDb (aa, std::min (fN, 15999.0)),
                   -10.0 * std::log10 (1.0 + std::pow (fN / cutoffHz (c.m), 4.0)));
        for (double f : sweep (10.0, 15999.0))
            EXPECT_LE (gainDb (aa, f), 1e-6) << f;

        // Every input frequency that the memory clock (2 fN) folds into the passband [0, fc] is
        // at least 21 dB down on the record path. Nothing folds at 1X.
        if (c.m == 1)
            continue;

        const auto chain = recordPath (c.voicingIndex);
        double worst = -1e9;

        for (int k = 1; k * 2.0 * fN - cutoffHz (c.m) < 16000.0; ++k)
            for (double f : sweep (k * 2.0 * fN - cutoffHz (c.m), std::min (k * 2.0 * fN + cutoffHz (c.m), 15999.0)))
                worst = std::max (worst, gainDb (chain, f));

        EXPECT_LE (worst, -21.0);
    }
}
