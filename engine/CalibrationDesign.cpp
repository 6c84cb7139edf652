#include "engine/CalibrationDesign.h"

#include "engine/EngineConstants.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{
    constexpr double filterRate = internalSampleRate;

    // The band of every MULTIPLY stops 15 % short of its memory clock's Nyquist frequency: room
    // for the reconstruction and anti-alias slopes to fall before the fold-over point.
    constexpr double bandFraction = 0.85;

    // Pre-emphasis instead of a flat record path: the memory converter quantises coarsely and
    // its hiss is heard mostly in the upper octaves. Lifting the top before the converter and
    // lowering it by the same amount afterwards leaves the signal flat (playback is the exact
    // inverse, also around the feedback loop) and takes the hiss down by up to 3 dB. The lift is
    // kept to 3 dB at 16 kHz, a third of what the usual 50/15 us emphasis costs: a full-scale sine
    // anywhere in the band reaches the converter at most 3 dB above full scale (less at 2X to
    // 8X, whose voicing cuts before the shelf is up), and programme material rarely has its
    // peaks up there. The tape-level meter shows the record path after these filters, so the
    // user sees what the converter gets.
    constexpr double emphasisZeroHz = 2000.0;
    constexpr double emphasisTopGain = 1.4142135623730951;   // +3 dB, reached at 16 kHz

    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    // Analogue frequency for the bilinear transform s = (1 - z^-1) / (1 + z^-1), so that the
    // digital response at hz equals the analogue one at the returned value.
    double prewarp (double hz) noexcept
    {
        return std::tan (std::numbers::pi * hz / filterRate);
    }

    double voicingCutoffHz (int voicingIndex) noexcept
    {
        return bandFraction * 16000.0 / (double) (1 << voicingIndex);
    }

    // Second-order low pass w^2 / (s^2 + (w / q) s + w^2) at cutoff hz.
    Coefficients lowPass (double hz, double q) noexcept
    {
        const double w = prewarp (hz);
        const double norm = 1.0 / (1.0 + w / q + w * w);
        const double b0 = w * w * norm;
        return { b0, 2.0 * b0, b0, 2.0 * (w * w - 1.0) * norm, (1.0 - w / q + w * w) * norm };
    }

    // Q of section k (0, 1, 2) of a sixth-order Butterworth low pass, rising with k: the pole
    // pairs lie at 15, 45 and 75 degrees from the negative real axis.
    double butterworthSixthQ (int k) noexcept
    {
        return 1.0 / (2.0 * std::cos ((2 * k + 1) * std::numbers::pi / 12.0));
    }

    // High shelf (1 + s / wz) / (1 + s / wp) with wp = topGain * wz: gain 1 at DC, rising from
    // the zero at zeroHz to exactly topGain at the Nyquist frequency (where s is infinite).
    Coefficients emphasisShelf (double zeroHz, double topGain) noexcept
    {
        const double wz = prewarp (zeroHz);
        const double wp = topGain * wz;
        const double norm = 1.0 / (1.0 + 1.0 / wp);
        return { (1.0 + 1.0 / wz) * norm, (1.0 - 1.0 / wz) * norm, 0.0, (1.0 - 1.0 / wp) * norm, 0.0 };
    }

    // The reciprocal transfer function of a first-order section, normalised to a0 = 1. Its pole
    // is the section's zero, so the section must be minimum phase (|b1 / b0| < 1).
    Coefficients inverseOfFirstOrder (const Coefficients& c) noexcept
    {
        return { 1.0 / c.b0, c.a1 / c.b0, 0.0, c.b1 / c.b0, 0.0 };
    }

    double roundToFloat (double v) noexcept   { return (double) (float) v; }

    // Rounds a section to single precision and keeps its DC gain at 1: the denominator is rounded
    // first, the numerator is scaled to its rounded DC value, rounded, and the remaining rounding
    // error is moved into b1, then b0, then b2 (coefficients that are 0 stay 0), one step at a
    // time while that makes the error smaller. The sums are exact in double for these
    // magnitudes, so what is left is a fraction of one unit in the last place of a numerator
    // coefficient.
    Coefficients roundKeepingUnityDcGain (const Coefficients& c) noexcept
    {
        Coefficients r;
        r.a1 = roundToFloat (c.a1);
        r.a2 = roundToFloat (c.a2);

        const double denominatorAtDc = 1.0 + r.a1 + r.a2;
        const double scale = denominatorAtDc / (c.b0 + c.b1 + c.b2);
        r.b0 = roundToFloat (c.b0 * scale);
        r.b1 = roundToFloat (c.b1 * scale);
        r.b2 = roundToFloat (c.b2 * scale);

        for (double* b : { &r.b1, &r.b0, &r.b2 })
        {
            const double error = denominatorAtDc - (r.b0 + r.b1 + r.b2);

            if (error == 0.0)
                break;

            if (*b == 0.0)
                continue;

            const double old = *b;
            *b = roundToFloat (old + error);

            if (std::abs (denominatorAtDc - (r.b0 + r.b1 + r.b2)) >= std::abs (error))
                *b = old;
        }

        return r;
    }

    void store (CalibrationTable& table, int sectionIndex, const Coefficients& c) noexcept
    {
        double* s = table.values.data() + CalibrationTable::valuesPerSection * sectionIndex;
        s[0] = c.b0;
        s[1] = c.b1;
        s[2] = c.b2;
        s[3] = 1.0;
        s[4] = c.a1;
        s[5] = c.a2;
    }
}

CalibrationTable designCalibrationTable() noexcept
{
    CalibrationTable table;

    for (int v = 0; v < CalibrationTable::numVoicingSets; ++v)
    {
        const double cutoff = voicingCutoffHz (v);

        // The reconstruction filter of the memory band: sixth-order Butterworth, flat passband
        // and no ripple to pile up on repeats, 9 dB down at the memory's Nyquist frequency
        // already in the analogue prototype (more after the bilinear transform).
        for (int k = 0; k < 3; ++k)
            store (table, 3 * v + k, roundKeepingUnityDcGain (lowPass (cutoff, butterworthSixthQ (k))));

        // The record path already runs through this voicing; a second-order Butterworth at the
        // same cutoff makes it eighth order without any gain above 0 dB (every repeat passes it
        // once more, so a passband bump would grow with each pass). At 2X to 8X everything that
        // folds back into the band after the memory samples it is then at least 21 dB down
        // (30 dB at 2X), against 15 dB with the voicing alone. At 1X nothing folds, and the same
        // shape keeps the record path's tone equal across the settings.
        store (table, CalibrationTable::firstRecordMultiplySection + v,
               roundKeepingUnityDcGain (lowPass (cutoff, 1.0 / std::sqrt (2.0))));
    }

    // The playback filter is the inverse of the record filter as rounded, so the two differ from
    // flat only by the playback filter's own rounding.
    const auto record = roundKeepingUnityDcGain (emphasisShelf (emphasisZeroHz, emphasisTopGain));
    store (table, CalibrationTable::recordSection, record);
    store (table, CalibrationTable::playbackSection, roundKeepingUnityDcGain (inverseOfFirstOrder (record)));

    return table;
}

const CalibrationTable& designedCalibrationTable() noexcept
{
    static const CalibrationTable table = designCalibrationTable();
    return table;
}
