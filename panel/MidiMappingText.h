#pragma once

#include <juce_core/juce_core.h>

class MidiMapManager;

namespace panelparts
{
    // How the panel names a parameter's MIDI mapping: by the lowest controller and the lowest note
    // mapped to it (the pitch slider's note with the 12 semitones it claims on either side). Each
    // is empty when nothing maps to the parameter index (or the index is negative).

    // "CC 7", "Note D#3", "CC 1, C4 ±12": the help lines and the MIDI Forget item of a control.
    juce::String describeMidiMapping (const MidiMapManager& map, int index);

    // "CC 7", "Note C4", "CC 1, Note C4": the shared control menu's MIDI Forget item.
    juce::String describeMidiMappingPlainly (const MidiMapManager& map, int index);

    // "CC74", "C4±12", "CC7 D2": the label of a mapped control in the learn overlay.
    juce::String labelMidiMapping (const MidiMapManager& map, int index);
}
