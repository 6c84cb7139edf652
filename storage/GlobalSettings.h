#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

// The per-user settings file shared by every instance in every host process. Nothing of it lives in
// memory: each access opens the file, reads or sets one key, saves at once when it changed something
// and closes it again, so the later of two writers wins and no lock across processes is needed.
//
// A file that exists but cannot be read (damaged XML, another format, no permission) reads as empty,
// so every key takes its default. JUCE would overwrite such a file with only the key being written;
// a write here first keeps it beside the settings file as "<name>.damaged" (then "-2", "-3", ...),
// and refuses to write when it cannot be kept.

inline constexpr const char* tooltipsSettingKey = "tooltip_on";
inline constexpr const char* valueLabelsSettingKey = "labels_on";
inline constexpr const char* bypassKeepRunningSettingKey = "bypass_keep_running";
inline constexpr const char* favouritesSettingKey = "favourites";

// The options the settings file is opened with (XML, no process lock, 200 ms save delay).
juce::PropertiesFile::Options makeGlobalSettingsOptions();

// A settings file's location: A/folder/name.settings below the user's application data folder.
juce::File makeSettingsOptions (const juce::String& name, const juce::String& folder);

// A/Corvane Tessly/N75 Skylane/Settings/N75 Skylane_Globals.settings.
juce::File getGlobalSettingsFile();

// A new PropertiesFile on the global settings file, owned by the caller; constructing it reads the file
// (through the platform module's reader: JUCE never opens the file itself, so its getFile() names
// none, and settingsFileOf gives the file).
std::unique_ptr<juce::PropertiesFile> openGlobalSettings();

// The file a PropertiesFile from openGlobalSettings reads and writes.
const juce::File& settingsFileOf (const juce::PropertiesFile& settings);

// The write step of one access: sets key and, when that changed the file, saves it now. False when
// the file could not be written (a damaged file that could not be kept aside counts); the file on
// disk is then as it was.
bool setAndSaveGlobalSetting (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value);

// A stored value as an integer: optional white space, an optional sign and decimal digits, nothing
// else (numbers beyond the int range are clamped to it). No value for text that is not a number.
std::optional<int> parseSettingInteger (const juce::String& text);

//==================================================================================================
// The keys, each read or written in one access. A value that is missing, not a number or outside
// the key's range reads as the key's default.

bool readTooltipsSetting();                 // "tooltip_on": 0 or 1, else on
bool readValueLabelsSetting();              // "labels_on": off only for 0
bool readBypassKeepRunningSetting();        // "bypass_keep_running": 0 or 1, else off (clear the delay)

bool writeTooltipsSetting (bool shown);
bool writeValueLabelsSetting (bool shown);
bool writeBypassKeepRunningSetting (bool keepRunning);

//==================================================================================================
// The one-time move of the product's settings files ("N75 Skylane_*.settings") from the product's
// and the maker's application data folders (in that order) into the Settings folder. A file whose
// name is already taken in the Settings folder stays where it is; a move that fails leaves the file
// in place for the next process.

// Runs the move the first time it is called in the process; later calls do nothing. Any thread.
void migrateLegacySettingsFiles();

// The move itself, each time it is called; answers the number of files moved.
int moveLegacySettingsFiles();
