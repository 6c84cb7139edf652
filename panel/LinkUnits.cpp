/*
 * Converts a control's value to a position in a link unit and back, so that a move can be added in
 * that unit. Both directions switch on the same unit, and the law matters to the master unit
 * alone. No state is kept: the caller holds the start positions and must use the same unit both
 * ways.
 */
#include "panel/LinkUnits.h"

#include "engine/EngineParams.h"
#include "engine/PotTapers.h"
#include "processor/ParameterTexts.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace panelparts
{
    namespace
    {
        constexpr double dbFloor = -90.0;
        constexpr double lastSyncNote = numSyncNotes - 1;            // 18
        constexpr double stepSpan = numDelaySteps - 1;              // 66

        double masterDb (double value, MasterLaw law)
        {
            return gainToDbWithFloor (law == MasterLaw::inputMaster ? inputMasterGain (value) : outputMasterGain (value), dbFloor);
        }

        double masterKnob (double db, MasterLaw law)
        {
            return law == MasterLaw::inputMaster ? inputMasterKnobFromDb (db) : outputMasterKnobFromDb (db);
        }

        // Step s (1..67) lies at note position (s - 1) x 18 / 66, taken to the nearest note.
        double syncNoteOfStep (double value)
        {
            const double step = std::round (value);
            // Steps 3 to 6 all give note 1: step 6 is 5 x 18 / 66 = 1.36, rounded to 1. The limits
            // catch steps outside 1..67.
            return juce::jlimit (0.0, lastSyncNote, std::round ((step - 1.0) * lastSyncNote / stepSpan));
        }
    }

    double linkedValueToUnit (LinkUnit unit, double value, MasterLaw law)
    {
        switch (unit)
        {
            case LinkUnit::percent:         return value * 100.0;
            case LinkUnit::outputMixDb:     return gainToDbWithFloor (outputMixTapGain (value), dbFloor);
            case LinkUnit::panPosition:     return value;
            case LinkUnit::delayStep:       return value;
            case LinkUnit::syncNote:        return syncNoteOfStep (value);
            case LinkUnit::masterDb:        return masterDb (value, law);
        }

        return value;
    }

    double linkedUnitToValue (LinkUnit unit, double position, MasterLaw law)
    {
        switch (unit)
        {
            case LinkUnit::percent:         return juce::jlimit (0.0, 1.0, position / 100.0);
            case LinkUnit::outputMixDb:     return outputMixTapKnobFromDb (position);
            case LinkUnit::panPosition:     return juce::jlimit (-1.0, 1.0, position);
            // Clamped but not rounded: a fractional step stays fractional.
            case LinkUnit::delayStep:       return juce::jlimit (1.0, (double) numDelaySteps, position);
            // Several steps share a note, so one step stands for each: note 1 is 1 x 66 / 18 =
            // 3.67, rounded to 4, plus 1 gives step 5. Step 3 sent both ways therefore comes back
            // as 5.
            case LinkUnit::syncNote:        return std::round (juce::jlimit (0.0, lastSyncNote, position) * stepSpan / lastSyncNote) + 1.0;
            case LinkUnit::masterDb:        return masterKnob (position, law);
        }

        return position;
    }
}
