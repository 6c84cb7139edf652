#pragma once

#include "processor/MidiMapManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The map-file actions that the settings menu and the MIDI mapping panel both offer. Message
// thread. None of them reports its result to the user.

inline constexpr const char* loadMidiMapChooserTitle = "Load MIDI Mappings";
inline constexpr const char* saveMidiMapChooserTitle = "Save MIDI Mappings";
inline constexpr const char* saveMidiMapInitialName = "My Mappings";

// The chooser's answer to "Load": nothing for an empty path (a cancelled chooser); otherwise the
// file replaces the live tables and the flush merges them into the Current file at once. True when
// the file was loaded.
bool loadChosenMidiMapFile (MidiMapManager& manager, const juce::File& chosen);

// The chooser's answer to "Save": the live tables go to the chosen path with its extension
// replaced by ".n75midi". Nothing for an empty path. True when the file was written.
bool saveChosenMidiMapFile (const MidiMapManager& manager, const juce::File& chosen);

// Whether "Clear Default MIDI Mappings" is enabled: the Default file exists as a file.
bool isDefaultMidiMapPresent();

// Each opens the asynchronous chooser in the map folder (created when missing). chooser keeps it
// alive; a new chooser replaces the previous one. afterLoad runs once a chosen file was handled
// (the caller repaints).
void launchLoadMidiMapChooser (MidiMapManager& manager, std::unique_ptr<juce::FileChooser>& chooser,
                               std::function<void()> afterLoad);
void launchSaveMidiMapChooser (const MidiMapManager& manager, std::unique_ptr<juce::FileChooser>& chooser);
