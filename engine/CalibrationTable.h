#pragma once

#include "engine/BiquadCascade.h"

#include <array>
#include <limits>
#include <span>

// The filter coefficients around the delay memory: eighteen biquad sections of
// {b0, b1, b2, a0, a1, a2}, normalised so that a0 = 1 (a0 is never read). Whoever loads a section
// into a filter rounds it to single precision first.
//
//   sections 0-11   the four voicing sets (three sections each) for MULTIPLY 1X, 2X, 4X, 8X
//   section 12      record-path filter of each memory channel
//   section 13      playback filter (feedback paths, taps and pad voice)
//   sections 14-17  record-path filter by MULTIPLY (1X, 2X, 4X, 8X)
struct CalibrationTable
{
    static constexpr int numSections = 18;
    static constexpr int valuesPerSection = 6;
    static constexpr int numValues = numSections * valuesPerSection;   // 108
    static constexpr int numVoicingSets = 4;
    static constexpr int recordSection = 12;
    static constexpr int playbackSection = 13;
    static constexpr int firstRecordMultiplySection = 14;

    std::array<double, numValues> values {};

    std::span<const double, valuesPerSection> section (int index) const noexcept
    {
        return std::span<const double, valuesPerSection> (values.data() + valuesPerSection * index,
                                                          valuesPerSection);
    }

    // The voicing set of a voicing index 0..3 (see voicingIndexForMultiply).
    VoicingSet voicingSet (int voicingIndex) const noexcept
    {
        VoicingSet set {};
        const double* first = values.data() + 3 * valuesPerSection * voicingIndex;
        for (size_t i = 0; i < set.size(); ++i)
            set[i] = first[i];
        return set;
    }

    std::span<const double, valuesPerSection> recordMultiplySection (int voicingIndex) const noexcept
    {
        return section (firstRecordMultiplySection + voicingIndex);
    }

    // Every section passes its input unchanged (b0 = 1, a0 = 1, the rest 0): lets tests check echo
    // times and gains exactly.
    static CalibrationTable identity() noexcept
    {
        CalibrationTable t;
        for (int s = 0; s < numSections; ++s)
        {
            t.values[(size_t) (s * valuesPerSection + 0)] = 1.0;
            t.values[(size_t) (s * valuesPerSection + 3)] = 1.0;
        }
        return t;
    }

    // The value an engine holds before any table was supplied.
    static CalibrationTable notANumber() noexcept
    {
        CalibrationTable t;
        t.values.fill (std::numeric_limits<double>::quiet_NaN());
        return t;
    }
};

// Voicing index of a MULTIPLY setting: 1 for 2X, 2 for 4X, 3 for 8X, 0 for anything else.
constexpr int voicingIndexForMultiply (int multiply) noexcept
{
    return multiply == 2 ? 1 : multiply == 4 ? 2 : multiply == 8 ? 3 : 0;
}
