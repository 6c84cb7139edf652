#pragma once

#include "storage/PresetFile.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>

class PluginProcessor;

// Where the current settings came from: the preset file's full path (empty for none), the name the
// preset bar shows and the file's modification time in ms since 1970 (0 when unknown).
struct LoadedPresetInfo
{
    juce::String path;
    juce::String name;
    juce::int64 modTimeMs = 0;
};

// Parameters no preset or A/B slot holds: the performance switches that only make sense live
// (REPEAT HOLD, MUTE, the pad trigger), the hidden info key and the output routing, which belongs
// to the host's bus setup rather than to a sound.
bool isExcludedFromPresets (const juce::String& id);

// True when the maps differ in size, in a key, or in a value (a value that is not a number never
// equals anything).
bool parameterMapsDiffer (const std::map<juce::String, float>& a, const std::map<juce::String, float>& b);

//==================================================================================================
// The two A/B compare slots behind the editor's A/B keys. Each keeps a complete captured setting
// (without POWER), its name, the value map the editor uses as its baseline and the loaded-preset
// record it came from.
//
// Threads: everything runs on the message thread. names, valueMaps and infos are also read by the
// host-state calls on other threads, so they are only touched under the owner's lock; slots,
// filled and current belong to the message thread alone.
class ABSlotStore
{
public:
    explicit ABSlotStore (PluginProcessor& ownerProcessor) : owner (&ownerProcessor) {}

    // 0 nothing done (slot is current, or not 0 or 1); 1 the empty target now copies the current
    // slot; 2 the target's stored setting was applied and its loaded-preset record restored.
    int switchToSlot (int slot);

    // The other slot becomes the current settings with the current slot's name and map. Nothing
    // the user hears changes.
    void copyToOtherSlot();

    // The current settings, under name, become the current slot (after a preset load).
    void captureIntoCurrentSlot (const juce::String& name);

    // Both slots become the current settings under name (startup preset, host state restore).
    void resetBothSlots (const juce::String& name);

    // Every parameter's raw value by ID, nothing left out.
    std::map<juce::String, float> buildParameterMap() const;

    // After a preset or folder was renamed or moved: slot paths equal to oldPath (ignoring case)
    // become newPath, paths inside the folder oldPath move along below newPath. A path that differs
    // from oldPath in case and still names an entry on disk belongs to a twin that did not move
    // ("Pad" beside "pad" on a case-sensitive file system) and stays.
    void updatePathsAfterMove (const juce::String& oldPath, const juce::String& newPath);

    // current, clamped for indexing.
    int currentIndex() const noexcept { return current == 1 ? 1 : 0; }
    int otherIndex() const noexcept   { return 1 - currentIndex(); }

    PluginProcessor* owner;
    std::array<PresetData, 2> slots;                                    // message thread
    std::array<bool, 2> filled { false, false };                        // message thread
    juce::int32 current = 0;                                            // message thread
    std::array<juce::String, 2> names { juce::String ("INIT"), juce::String ("INIT") };   // lock
    std::array<std::map<juce::String, float>, 2> valueMaps;             // lock
    std::array<LoadedPresetInfo, 2> infos;                              // lock

private:
    JUCE_DECLARE_NON_COPYABLE (ABSlotStore)
};
