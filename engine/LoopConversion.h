#pragma once

#include "engine/CalibrationTable.h"

#include <vector>

// Stateless conversions between a held loop's memory samples (one per memory tick, recorded at a
// MULTIPLY setting) and 32000 Hz audio, for the loop files. Each call starts its filters and
// converter from zero; every coefficient is rounded to single precision as the delay core rounds
// it. m is limited to 1..8 (0 or below counts as 1); 3, 5, 6 and 7 use the 1X filters. They
// allocate their results, so they belong on the message thread.

// Plays memory samples back as the delay's playback path would: each sample held for m internal
// samples, then the playback filter and the voicing of m. count x m samples (none for count <= 0).
std::vector<float> renderLoopAtMultiply (const CalibrationTable& calibration, const float* samples,
                                         int count, int m);

// The largest magnitude the samples reach on the record path (voicing, record filter and the
// record filter of m) just before the converter; 0 for count <= 0.
double measureRenderedPeak (const CalibrationTable& calibration, const float* samples, int count, int m);

// Records 32000 Hz audio into memory format: the record path, a freshly seeded converter (the
// HARDWARE quantiser when hardware is set) and decimation by m, keeping the last of every m
// converted samples. floor(count / m) samples.
std::vector<float> convertImportedAudio (const CalibrationTable& calibration, const float* samples,
                                         int count, int m, bool hardware);
