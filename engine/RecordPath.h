#pragma once

#include "engine/CalibrationTable.h"

// The record path of one memory channel up to its converter: the voicing of the MULTIPLY
// setting, the record filter (section 12) and the record filter of that MULTIPLY (sections 14 to
// 17), every coefficient rounded to single precision. The delay core runs one per channel; the
// loop import runs the same path over a file, so that an imported loop is recorded exactly as the
// memory records live input. The core runs both channels side by side (RecordPathPair), each lane
// exactly as one RecordPath.
template <typename Value>
struct BasicRecordPath
{
    BasicBiquadCascade<Value> voicing;
    BasicBiquadSection<Value> recordFilter, multiplyFilter;

    BasicRecordPath() noexcept = default;

    // A path loaded for a MULTIPLY setting, with zero states.
    BasicRecordPath (const CalibrationTable& calibration, int multiply) noexcept
    {
        loadRecordFilter (calibration);
        loadMultiply (calibration, multiply);
    }

    // Section 12 into the record filter; the state is kept.
    void loadRecordFilter (const CalibrationTable& calibration) noexcept
    {
        recordFilter.setFromSection (calibration.section (CalibrationTable::recordSection));
    }

    // The voicing and the record filter of a MULTIPLY setting (see voicingIndexForMultiply); the
    // states are kept, so that a change of MULTIPLY does not click by itself.
    void loadMultiply (const CalibrationTable& calibration, int multiply) noexcept
    {
        const int index = voicingIndexForMultiply (multiply);
        voicing.load (makeVoicingSnapshot (calibration.voicingSet (index)));
        multiplyFilter.setFromSection (calibration.recordMultiplySection (index));
    }

    void clear() noexcept
    {
        voicing.clear();
        recordFilter.clear();
        multiplyFilter.clear();
    }

    Value process (Value x) noexcept
    {
        return multiplyFilter.process (recordFilter.process (voicing.process (x)));
    }
};

using RecordPath = BasicRecordPath<double>;
using RecordPathPair = BasicRecordPath<DoublePair>;
