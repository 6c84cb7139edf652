/*
 * Turns delay steps, tempo and a normalised rate into table indices and times in ms. A tap's time
 * takes one of two paths: step to note to length at the tempo, or step to calibrated entry scaled
 * by the memory mode. Indices are clamped before a table is read, and no state is kept between
 * calls.
 */
#include "engine/EngineParams.h"

#include <algorithm>
#include <cmath>

const std::array<int32_t, numDelaySteps> calibratedDelaySteps {
    1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,
    18,  19,  20,  23,  25,  29,  30,  31,  32,  33,  37,  40,  41,  43,  45,  47,  50,
    53,  55,  59,  60,  61,  64,  67,  71,  73,  75,  79,  80,  83,  89,  90,  97,  100,
    101, 103, 107, 109, 113, 120, 125, 127, 128, 133, 149, 167, 200, 223, 250, 256
};

const std::array<const char*, numSyncNotes> syncNoteNames {
    "1/1 D", "1/1", "1/2 D", "1/1 T", "1/2", "1/4 D", "1/2 T", "1/4", "1/8 D", "1/4 T",
    "1/8", "1/16 D", "1/8 T", "1/16", "1/32 D", "1/16 T", "1/32", "1/32 T", "1/64"
};

// Parallel to syncNoteNames, so both must keep the same order; D is 1.5 times the plain length, T
// two thirds.
const std::array<double, numSyncNotes> syncNoteBeats {
    6.0, 4.0, 3.0, 8.0 / 3.0, 2.0, 1.5, 4.0 / 3.0, 1.0, 0.75, 2.0 / 3.0,
    0.5, 0.375, 1.0 / 3.0, 0.25, 0.1875, 1.0 / 6.0, 0.125, 1.0 / 12.0, 0.0625
};

double getSyncNoteBeats (int index) noexcept
{
    return syncNoteBeats[(size_t) std::clamp (index, 0, numSyncNotes - 1)];
}

double syncNoteToMs (int index, double bpm) noexcept
{
    // NaN tempo would pass std::max unchanged; treat it like a missing tempo.
    const double safeBpm = (bpm >= 1.0) ? bpm : 1.0;
    // A beat lasts 60000 / BPM ms, so "1/4" at 120 BPM gives 500 ms.
    return getSyncNoteBeats (index) * 60000.0 / safeBpm;
}

int stepToSyncNote (int step) noexcept
{
    // Rounded in floating point: integer division would pick other notes at several steps.
    const auto note = 18L - std::lround ((double) (step - 1) * 18.0 / 66.0);
    return (int) std::clamp (note, 0L, 18L);
}

int normalisedToSyncNote (float normalised) noexcept
{
    // +infinity picks the last note; -infinity and NaN fail the comparison and pick 0.
    if (! std::isfinite (normalised))
        return normalised > 0.0f ? numSyncNotes - 1 : 0;

    // The inner clamp bounds the product before lroundf, whose result is unspecified beyond long's
    // range; 0.5 gives 9, "1/4 T".
    return (int) std::clamp (std::lroundf (std::clamp (normalised, -1.0f, 2.0f) * 18.0f), 0L, 18L);
}

double getCalibratedStepMs (int step) noexcept
{
    return (double) calibratedDelaySteps[(size_t) (std::clamp (step, 1, numDelaySteps) - 1)];
}

double tapDelayMs (int step, bool synced, double bpm, int ramMode) noexcept
{
    const int clamped = std::clamp (step, 1, numDelaySteps);

    // ramMode plays no part here: step 67 at 120 BPM gives 3000 ms in either mode.
    if (synced)
        return syncNoteToMs (stepToSyncNote (clamped), bpm);

    return getCalibratedStepMs (clamped) * (ramMode == 1 ? 8.0 : 1.0);
}
