/*
 * Converts held loops in both directions. Playback repeats each stored sample and filters the
 * repeats; recording filters first, converts each internal sample and then keeps one in every m.
 * The peak measurement runs the same record path as the import, so for equal arguments it gives
 * the level that reaches the converter.
 */
#include "engine/LoopConversion.h"

#include "engine/BiquadCascade.h"
#include "engine/ConverterModel.h"
#include "engine/EngineConstants.h"
#include "engine/RecordPath.h"

#include <algorithm>
#include <cmath>

namespace
{
    int limitFactor (int m) noexcept
    {
        return std::clamp (m, 1, 8);
    }
}

std::vector<float> renderLoopAtMultiply (const CalibrationTable& calibration, const float* samples,
                                         int count, int m)
{
    std::vector<float> out;

    if (count <= 0 || samples == nullptr)
        return out;

    const int factor = limitFactor (m);
    BiquadSection playback;
    playback.setFromSection (calibration.section (CalibrationTable::playbackSection));
    BiquadCascade voicing;
    voicing.load (makeVoicingSnapshot (calibration.voicingSet (voicingIndexForMultiply (factor))));

    out.reserve ((size_t) count * (size_t) factor);

    // The filters run on each repeat, not once per memory sample, because their states advance at
    // the internal rate.
    for (int i = 0; i < count; ++i)
        for (int r = 0; r < factor; ++r)
            out.push_back ((float) voicing.process (playback.process ((double) samples[i])));

    return out;
}

double measureRenderedPeak (const CalibrationTable& calibration, const float* samples, int count, int m)
{
    if (count <= 0 || samples == nullptr)
        return 0.0;

    RecordPath path (calibration, limitFactor (m));
    double peak = 0.0;

    // std::max keeps its first argument when the comparison fails, so a NaN from the path leaves
    // the peak unchanged.
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (path.process ((double) samples[i])));

    return peak;
}

std::vector<float> convertImportedAudio (const CalibrationTable& calibration, const float* samples,
                                         int count, int m, bool hardware)
{
    std::vector<float> out;

    if (count <= 0 || samples == nullptr)
        return out;

    const int factor = limitFactor (m);
    RecordPath path (calibration, factor);

    ConverterModel converter;
    converter.prepare (internalSampleRate, ConverterModel::defaultSeed);
    converter.hardware = hardware;

    out.reserve ((size_t) (count / factor));

    for (int i = 0; i < count; ++i)
    {
        const double q = converter.process (path.process ((double) samples[i]));

        // With factor 4 and 10 input samples, indices 3 and 7 are kept; the unfinished group at
        // the end yields nothing.
        if (i % factor == factor - 1)
            out.push_back ((float) q);
    }

    return out;
}
