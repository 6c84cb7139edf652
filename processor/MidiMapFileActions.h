#pragma once

#include "processor/MidiMapManager.h"

// The map-file actions that the settings menu and the MIDI mapping panel both offer. Message
// thread. Each answers the sentences to show the user when something went wrong, and nothing when
// it worked (success is quiet).

inline constexpr const char* loadMidiMapChooserTitle = "Load MIDI Mappings";
inline constexpr const char* saveMidiMapChooserTitle = "Save MIDI Mappings";
inline constexpr const char* saveMidiMapInitialName = "My Mappings";

// "*.n75midi", the choosers' file pattern.
juce::String getMidiMapFilePattern();

// The chooser's answer to "Load": nothing for an empty path (a cancelled chooser); otherwise the
// file replaces the live tables and the flush merges them into the Current file at once. A file
// that is refused leaves the live tables as they were.
juce::String loadChosenMidiMapFile (MidiMapManager& manager, const juce::File& chosen);

// Where "Save" writes: the chosen file, with ".n75midi" added when it does not end in it.
juce::File getMidiMapSaveTarget (const juce::File& chosen);

// The chooser's answer to "Save": the live tables go to getMidiMapSaveTarget. The chooser only
// confirmed replacing the file it returned, so when the added extension names something that
// exists already, nothing is written. Nothing for an empty path.
juce::String saveChosenMidiMapFile (const MidiMapManager& manager, const juce::File& chosen);

// The live tables to the Default file.
juce::String saveMidiMapAsDefault (const MidiMapManager& manager);

// Deletes the Default file.
juce::String clearDefaultMidiMap (const MidiMapManager& manager);

// The flush after an edit the user made (a removal, clearing all): the message when the Current
// file could not be written (the edit stays pending for the next flush).
juce::String flushEditedMidiMap (MidiMapManager& manager);

// Whether "Clear Default MIDI Mappings" is enabled: the Default file exists as a file.
bool isDefaultMidiMapPresent();
