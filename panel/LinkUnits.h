#pragma once

namespace panelparts
{
    //==============================================================================================
    // The units in which a linked partner follows a drag (PairLink): the dragged control's move,
    // measured in the unit, is added to the partner's start in the same unit. Values are the
    // parameters' own (delay steps 1..67, faders 0..1, pans -1..1).
    enum class LinkUnit
    {
        percent,        // a fader's travel: the partner moves by the same share
        outputMixDb,    // OUTPUT MIX A and B: the same number of dB on the tap-mix law
        panPosition,    // -1..1
        delayStep,      // one calibrated step for one step
        syncNote,       // DELAY A and B in sync: one of the 19 note values for one note
        masterDb        // the two masters, each on its own law
    };

    // The master unit converts each master on its own law; the other units ignore which one.
    enum class MasterLaw
    {
        inputMaster,
        outputMaster
    };

    double linkedValueToUnit (LinkUnit unit, double value, MasterLaw law = MasterLaw::outputMaster);
    double linkedUnitToValue (LinkUnit unit, double position, MasterLaw law = MasterLaw::outputMaster);
}
