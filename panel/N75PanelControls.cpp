/*
 * Ties each panel widget to its parameter, look, skin slot, override bit, place and flags in one
 * table, and finds rows again by skin slot or by override bit. Other panel code works from these
 * rows: resized() takes the places, wireMidiLearn() picks the learnable controls, the skin's
 * images arrive through findSlider() and findKey(), and the override highlight through
 * findControlWithBit(). The look-ups search the member controls, so they give nullptr for
 * everything while it is empty. They hand out pointers to its rows, not copies.
 */
#include "panel/N75Panel.h"

#include "processor/ParameterLayout.h"

// The panel's control table and the look-ups by it.

namespace
{
    using Control = N75Panel::Control;
    using Role = Control::Role;
    using Kind = LAFs::SliderLAF::Kind;
    using Code = LAFs::ButtonLAF::Code;
    using SkinSlider = PanelSkin::Slider;
    using SkinKey = PanelSkin::Key;

    // Short names that keep the flags column narrow. Flags are bits that a row joins with |, so
    // "label | heard | fine | fixed" sets four at once, and a row without the column sets none.
    // Three of them steer other code directly: hidden keeps a row out of MIDI learn, ownMenu stops
    // the plain forget menu from being hooked to a key, and disc makes the override highlight a
    // circle and is passed on to the learn overlay for its box.
    constexpr int label = Control::valueLabel, heard = Control::heard, fine = Control::fineDrag,
                  fixed = Control::fixedDrag, disc = Control::roundHighlight, switchState = Control::followsSwitch,
                  hidden = Control::hidden, behind = Control::behindOthers, ownMenu = Control::ownMenu;
}

//==================================================================================================
// One row per control, in the order in which the controls are built and lie (later rows on top):
// the rows of a role in the order the constructor builds the roles. Places are in panel units;
// the override bit is the control's index in PluginProcessor::overrideMask.
std::vector<N75Panel::Control> N75Panel::makeControlTable()
{
    // Reads the entry of scaleLabels at the moment the table is built, and the row keeps that
    // pointer. Entries 0 to 8 must therefore exist before makeControlTable() runs; a label created
    // later would not reach its row.
    const auto legend = [this] (int index) { return scaleLabels[index]; };

    // Order matters wherever boxes overlap. The rate ring spans x 702 to 837 and y 485 to 646, and
    // the depth knob (730 to 808, 513 to 591) lies wholly inside it, so depth has to follow rate
    // or the ring would cover it. Neighbouring faders overlap too: inputIn ends at 882 + 76 = 958
    // while inputAux starts at 949. The recircZones row comes after both recirculate faders and
    // overlaps them, so by row order alone it would lie on top; its behind flag marks the
    // exception. An empty place, as infoDumpKey has, makes resized() leave the bounds alone.
    return {
        // role              widget           parameter               look                  skin slot                  bit  place                      flags
        { Role::knob,        &delayA,         ParamIds::delayA,       Kind::tapAKnob,       SkinSlider::delayA,        -1, { 438, 330, 124, 151 },   label | heard },
        { Role::knob,        &delayB,         ParamIds::delayB,       Kind::tapBKnob,       SkinSlider::delayB,        -1, { 438, 480, 124, 151 },   label | heard },
        { Role::knob,        &adjust,         ParamIds::adjust,       Kind::blueKnob,       SkinSlider::adjust,        12, { 723, 345, 87, 114 },    label },
        { Role::knob,        &rate,           ParamIds::lfoRate,      Kind::rateRing,       SkinSlider::rate,          13, { 702, 485, 135, 161 },   label | disc },
        { Role::knob,        &depth,          ParamIds::lfoDepth,     Kind::depthKnob,      SkinSlider::depth,         14, { 730, 513, 78, 78 },     disc },
        { Role::knob,        &tune,           ParamIds::tune,         Kind::blueKnob,       SkinSlider::tune,          10, { 304, 541, 45, 71 },     label },
        { Role::knob,        &padGain,        ParamIds::trigGain,     Kind::blueKnob,       SkinSlider::padGain,       -1, { 240, 541, 45, 71 },     label },
        { Role::knob,        &multiply,       ParamIds::multiply,     Kind::multiplyKnob,   SkinSlider::multiply,      -1, { 1401, 450, 105, 149 },  label },
        { Role::knob,        &vcoShape,       ParamIds::lfoShape,     Kind::shapeSelector,  SkinSlider::vcoShape,      -1, { 626, 303, 76, 246 } },
        { Role::knob,        &panA,           ParamIds::panA,         Kind::tapAKnob,       SkinSlider::panA,           8, { 1763, 272, 45, 45 },    heard | disc },
        { Role::knob,        &panB,           ParamIds::panB,         Kind::tapBKnob,       SkinSlider::panB,           9, { 1831, 272, 45, 45 },    heard | disc },

        { Role::fader,       &inputIn,        ParamIds::inMixIn,      Kind::inFader,        SkinSlider::inputIn,        0, { 882, 312, 76, 251 },    label | heard | fine | fixed },
        { Role::fader,       &inputAux,       ParamIds::inMixAux,     Kind::auxFader,       SkinSlider::inputAux,       1, { 949, 312, 76, 251 },    label | heard | fine | fixed },
        { Role::fader,       &recirculateA,   ParamIds::recircA,      Kind::tapAFader,      SkinSlider::recirculateA,  19, { 1016, 312, 76, 251 },   label | heard | fine | fixed },
        { Role::fader,       &recirculateB,   ParamIds::recircB,      Kind::tapBFader,      SkinSlider::recirculateB,  20, { 1084, 312, 76, 251 },   label | heard | fine | fixed },
        { Role::fader,       &inputMaster,    ParamIds::inMixMaster,  Kind::masterFader,    SkinSlider::inputMaster,    2, { 1150, 312, 76, 251 },   label | heard | fine },
        { Role::fader,       &outputIn,       ParamIds::outMixIn,     Kind::inFader,        SkinSlider::outputIn,       3, { 1601, 312, 76, 251 },   label | heard | fine | fixed },
        { Role::fader,       &outputAux,      ParamIds::outMixAux,    Kind::auxFader,       SkinSlider::outputAux,      4, { 1668, 312, 76, 251 },   label | heard | fine | fixed },
        { Role::fader,       &outputA,        ParamIds::outMixA,      Kind::tapAFader,      SkinSlider::outputA,        5, { 1735, 312, 76, 251 },   label | heard | fine | fixed },
        { Role::fader,       &outputB,        ParamIds::outMixB,      Kind::tapBFader,      SkinSlider::outputB,        6, { 1803, 312, 76, 251 },   label | heard | fine | fixed },
        { Role::fader,       &outputMaster,   ParamIds::outMixMaster, Kind::masterFader,    SkinSlider::outputMaster,   7, { 1869, 312, 76, 251 },   label | heard | fine },

        // A roll-off and the low cut of the same tap share one track.
        { Role::bandSlider,  &rolloffA,       ParamIds::rolloffA,     Kind::rolloffABand,   SkinSlider::rolloffA,      15, { 1322, 296, 246, 78 },   heard | fine | fixed },
        { Role::bandSlider,  &rolloffB,       ParamIds::rolloffB,     Kind::rolloffBBand,   SkinSlider::rolloffB,      16, { 1322, 364, 246, 78 },   heard | fine | fixed },
        { Role::bandSlider,  &lowCutA,        ParamIds::lowCutA,      Kind::lowCutABand,    SkinSlider::lowCutA,       17, { 1322, 296, 246, 78 },   heard | fine | fixed },
        { Role::bandSlider,  &lowCutB,        ParamIds::lowCutB,      Kind::lowCutBBand,    SkinSlider::lowCutB,       18, { 1322, 364, 246, 78 },   heard | fine | fixed },

        { Role::pitchSlider, &pitch,          ParamIds::pitch,        Kind::pitchSlider,    SkinSlider::pitch,         11, { 55, 297, 164, 295 },    fine },

        { Role::key,         &delaySyncKey,   ParamIds::delaySync,    Code::syncKey,        SkinKey::delaySync,        -1, { 395, 268, 78, 72 } },
        { Role::key,         &vcoSyncKey,     ParamIds::lfoSync,      Code::syncKey,        SkinKey::vcoSync,          -1, { 663, 268, 78, 72 } },
        { Role::key,         &phaseInKey,     ParamIds::phaseIn,      Code::phaseInKey,     SkinKey::phaseIn,          -1, { 1950, 345, 120, 80 } },
        { Role::key,         &phaseAKey,      ParamIds::phaseA,       Code::phaseAKey,      SkinKey::phaseA,           -1, { 1950, 399, 120, 80 } },
        { Role::key,         &phaseBKey,      ParamIds::phaseB,       Code::phaseBKey,      SkinKey::phaseB,           -1, { 1950, 453, 120, 80 } },
        { Role::key,         &holdKey,        ParamIds::hold,         Code::holdKey,        SkinKey::repeatHold,       -1, { 444, 189, 78, 72 },     switchState | ownMenu },
        { Role::key,         &muteKey,        ParamIds::mute,         Code::muteKey,        SkinKey::mute,             -1, { 525, 189, 78, 72 },     switchState | ownMenu },
        { Role::key,         &muteAKey,       ParamIds::muteOutA,     Code::outputMuteKey,  SkinKey::muteA,            -1, { 1740, 535, 81, 78 } },
        { Role::key,         &muteBKey,       ParamIds::muteOutB,     Code::outputMuteKey,  SkinKey::muteB,            -1, { 1807, 535, 81, 78 } },
        { Role::key,         &delayBypassKey, ParamIds::delayBypass,  Code::delayBypassKey, SkinKey::delayBypass,      -1, { 1950, 508, 120, 80 },   switchState },
        { Role::key,         &sidechainKey,   ParamIds::sidechain,    Code::sidechainKey,   {},                        -1, { 2051, 14, 84, 41 },     switchState },
        { Role::key,         &powerKey,       ParamIds::bypass,       Code::powerKey,       SkinKey::power,            -1, { 58, 81, 140, 122 } },
        { Role::key,         &infoDumpKey,    ParamIds::infoDump,     Code::hiddenKey,      {},                        -1, {},                       hidden },
        { Role::key,         &snapModeKey,    ParamIds::snapMode,     Code::snapModeKey,    SkinKey::snapMode,         -1, { 220, 440, 120, 80 } },
        { Role::key,         &fxKey,          ParamIds::trigSend,     Code::fxKey,          SkinKey::fx,               -1, { 220, 346, 120, 80 } },
        { Role::key,         &reverseKey,     ParamIds::reverse,      Code::syncKey,        SkinKey::reverse,          -1, { 67, 268, 78, 72 },      switchState },
        { Role::key,         &ramKey,         ParamIds::ram,          Code::ramKey,         {},                        -1, { 1705, 16, 207, 36 } },
        { Role::key,         &emulationKey,   ParamIds::emulation,    Code::emulationKey,   {},                        -1, { 1345, 16, 250, 36 } },
        { Role::key,         &gainInKey,      ParamIds::inGain,       Code::gainKey,        {},                        -1, { 997, 16, 52, 36 } },
        { Role::key,         &gainAuxKey,     ParamIds::auxGain,      Code::gainKey,        {},                        -1, { 1062, 16, 52, 36 } },
        { Role::key,         &echoOutKey,     ParamIds::outputs,      Code::echoOutKey,     SkinKey::echoOut,          -1, { 1950, 563, 120, 80 } },
        { Role::settingsKey, &settingsKey,    nullptr,                Code::settingsKey,    {},                        -1, { 2214, 11, 48, 48 } },

        { Role::selector,    &algorithmTable, ParamIds::algo,         {},                   {},                        -1, { 1573, 109, 332, 158 } },
        { Role::widget,      &algorithmChart, nullptr,                {},                   {},                        -1, { 1939, 104, 219, 140 } },

        { Role::widget,      legend (0),      nullptr,                {},                   {},                        -1, { 697, 425, 46, 24 } },      // "1.5X"
        { Role::widget,      legend (1),      nullptr,                {},                   {},                        -1, { 732, 317, 70, 24 } },      // "(cal) 1X"
        { Role::widget,      legend (2),      nullptr,                {},                   {},                        -1, { 792, 425, 40, 24 } },      // ".5X"
        { Role::widget,      legend (3),      nullptr,                {},                   {},                        -1, { 1366, 432, 36, 24 } },     // "1X"
        { Role::widget,      legend (4),      nullptr,                {},                   {},                        -1, { 1404, 407, 36, 24 } },     // "2X"
        { Role::widget,      legend (5),      nullptr,                {},                   {},                        -1, { 1468, 407, 36, 24 } },     // "4X"
        { Role::widget,      legend (6),      nullptr,                {},                   {},                        -1, { 1508, 432, 36, 24 } },     // "8X"
        { Role::widget,      legend (7),      nullptr,                {},                   {},                        -1, { 690, 609, 56, 24 } },      // ".1Hz"
        { Role::widget,      legend (8),      nullptr,                {},                   {},                        -1, { 802, 609, 56, 24 } },      // "256Hz"

        // The display, the scrubber, the pad and the meters.
        { Role::widget,      &ledDisplay,     nullptr,                {},                   {},                        -1, { 690, 112, 740, 88 } },
        { Role::widget,      &trimScrubber,   nullptr,                {},                   {},                        -1, { 649, 185, 917, 56 },   ownMenu },
        { Role::widget,      &strobe,         nullptr,                {},                   {},                        -1, { 274, 278, 42, 42 } },
        { Role::widget,      &triggerPad,     ParamIds::triggerFire,  {},                   {},                        -1, { 59, 512, 161, 146 },   ownMenu },
        { Role::widget,      &headroomLeds,   nullptr,                {},                   {},                        -1, { 1236, 305, 62, 293 } },
        { Role::widget,      &overloadLed,    nullptr,                {},                   {},                        -1, { 1994, 262, 62, 62 } },
        { Role::widget,      &recircZones,    nullptr,                {},                   {},                        -1, { 1063, 344, 76, 146 },  behind },
        { Role::widget,      &scLed,          nullptr,                {},                   {},                        -1, { 2104, 24, 21, 21 } },

        { Role::widget,      &holdLamp,       nullptr,                {},                   {},                        -1, { 466, 94, 62, 62 } },
        { Role::widget,      &muteLamp,       nullptr,                {},                   {},                        -1, { 547, 94, 62, 62 } },
        { Role::widget,      &reverseLamp,    nullptr,                {},                   {},                        -1, { 175, 262, 62, 62 } },
        { Role::widget,      &delaySyncLamp,  nullptr,                {},                   {},                        -1, { 513, 262, 62, 62 } },
        { Role::widget,      &vcoSyncLamp,    nullptr,                {},                   {},                        -1, { 780, 262, 62, 62 } },

        { Role::learnKey,    &midiLearnKey,   nullptr,                Code::midiLearnKey,   {},                        -1, { 2152, 11, 48, 48 } },
    };
}

//==================================================================================================
const N75Panel::Control* N75Panel::findControl (const PanelSkin::Slot& skin) const
{
    // A linear search in table order, so the first row with the slot wins. Each named slot stands
    // in one row only; if a second row reused one, it would never be found here and its control
    // would get no images from the skin. Callers pass a Slider or a Key, which converts to a Slot
    // on the way in.
    for (const auto& control : controls)
        if (control.skin == skin)
            return &control;

    // Not finding a row is a normal outcome, so callers test for nullptr before use. A pointer
    // that is returned leads into controls itself and would dangle if that vector were refilled or
    // grew.
    return nullptr;
}

// Gives nullptr in two cases that the caller cannot tell apart: no row has this skin slot, or the
// row found holds no slider. SkinReceiver relies on this to pass over a slot that the panel does
// not fill.
N75Panel::MappableSlider* N75Panel::findSlider (PanelSkin::Slider skin) const
{
    const auto* control = findControl (skin);
    return control != nullptr ? control->slider() : nullptr;
}

// Works like findSlider(), with one more way to end in nullptr: key() has a wider type than
// RightClickButton, so the cast also drops a key of another class. A row that holds no key needs
// no test of its own, since dynamic_cast turns a null pointer into a null pointer.
N75Panel::RightClickButton* N75Panel::findKey (PanelSkin::Key skin) const
{
    const auto* control = findControl (skin);
    return control != nullptr ? dynamic_cast<RightClickButton*> (control->key()) : nullptr;
}

// Finds the row whose slider belongs to one bit of the override mask. A row that is returned is
// sure to have a slider, which is why paintOverrideHighlight() can dereference control.slider()
// without a test.
const N75Panel::Control* N75Panel::findControlWithBit (int bit) const
{
    // The lower limit is more than a range check: rows outside the override mask carry -1, so a
    // search for -1 would match the first slider row without a bit, delayA, instead of finding
    // nothing. The upper limit keeps callers to the bits that the highlight loop in
    // paintOverChildren() visits.
    if (bit < 0 || bit >= numOverrideControls)
        return nullptr;

    // The bit is unrelated to the row's position, hence the search instead of an index into
    // controls. Bit 0, for example, is inputIn, which comes twelfth, after the eleven knobs, while
    // bit 12 is adjust in the third row. Each bit may stand in one row only, as the search stops
    // at the first match and a second control with the same bit would never be highlighted.
    for (const auto& control : controls)
        if (control.overrideBit == bit && control.slider() != nullptr)
            return &control;

    // Reached when the bit is in range but no slider row carries it; the highlight loop then
    // simply goes on to the next bit.
    return nullptr;
}

// The index is an override bit, not a row number: 2 gives inputMaster, although the row at
// position 2 of the table is adjust, and 10 gives tune. Controls whose bit is -1, such as delayA
// or multiply, cannot be reached this way, and an index outside the mask gives nullptr.
N75Panel::MappableSlider* N75Panel::getControlSlider (int index) const
{
    const auto* control = findControlWithBit (index);
    return control != nullptr ? control->slider() : nullptr;
}
