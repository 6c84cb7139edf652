#pragma once

#include "engine/CalibrationTable.h"

// The calibration table the engine ships with, designed here from its filter specifications
// rather than typed in. Everything runs at the internal rate of 32000 Hz; MULTIPLY m clocks the
// memory at 32000 / m Hz, so its band ends at 16000 / m Hz.
//
//   sections 0-11   voicing set of MULTIPLY m (1, 2, 4, 8): sixth-order Butterworth low pass,
//                   three sections in rising Q, cutoff 0.85 x 16000 / m Hz
//                   (13600, 6800, 3400, 1700 Hz)
//   section 12      record filter: first-order pre-emphasis shelf, zero at 2000 Hz, +3 dB at
//                   16 kHz
//   section 13      playback filter: the exact inverse of section 12 (de-emphasis)
//   sections 14-17  record filter of MULTIPLY m: second-order Butterworth anti-alias low pass at
//                   the voicing cutoff of that MULTIPLY
//
// All filters come from analogue prototypes by the bilinear transform, prewarped at the corner,
// so cutoffs sit exactly where stated. Each stored value is already exactly representable in
// single precision, so the rounding every user applies changes nothing and the table's checked
// properties (DC gain 1, stable poles) hold for the filters that actually run.

// Designs the table. Pure and deterministic; allocates nothing.
CalibrationTable designCalibrationTable() noexcept;

// The designed table, computed once on first use (thread-safe) and shared by the whole process.
// Call it outside the audio thread first (the engine installs it before it is prepared).
const CalibrationTable& designedCalibrationTable() noexcept;
