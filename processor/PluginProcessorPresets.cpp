#include "processor/PluginProcessor.h"

#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

#include <cmath>

namespace
{
    constexpr const char* startupPresetNote =
        "Loaded on every new instance of N75 Skylane. Each install replaces it with the factory Default; "
        "save your own start point under a new name.";

    bool isSwitchId (const juce::String& id) noexcept
    {
        return getSwitchEventTarget (id) >= 0;
    }

    // A normalised value in the parameter's own units, on a legal step.
    float toOwnUnits (const juce::RangedAudioParameter& parameter, float normalised)
    {
        const auto& range = parameter.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
    }

}

//==================================================================================================
// The loaded preset.

juce::String PluginProcessor::getLoadedPresetPath() const
{
    const juce::ScopedLock sl (lock);
    return loadedPresetPath;
}

juce::String PluginProcessor::getLoadedPresetName() const
{
    const juce::ScopedLock sl (lock);
    return loadedPresetName;
}

LoadedPresetInfo PluginProcessor::getLoadedPresetInfo() const
{
    const juce::ScopedLock sl (lock);
    return { loadedPresetPath, loadedPresetName, loadedPresetModTimeMs };
}

void PluginProcessor::setLoadedPreset (const juce::String& path, const juce::String& name)
{
    // The file time is read before the lock is taken: it may touch the disk.
    const auto modTime = path.isNotEmpty() ? platform::modificationTimeMs (juce::File (path)) : 0;

    {
        const juce::ScopedLock sl (lock);
        loadedPresetPath = path;
        loadedPresetModTimeMs = modTime;
        loadedPresetName = name;
        unresolvedPresetPath.clear();
        unresolvedPresetName.clear();
    }

    panelRefreshPending.store (1);
}

void PluginProcessor::clearLoadedPreset()
{
    {
        const juce::ScopedLock sl (lock);
        loadedPresetPath.clear();
        loadedPresetModTimeMs = 0;
        unresolvedPresetPath.clear();
        unresolvedPresetName.clear();
    }

    panelRefreshPending.store (1);
}

void PluginProcessor::setUnresolvedPreset (const juce::String& path, const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    unresolvedPresetPath = path;
    unresolvedPresetName = name;
}

juce::String PluginProcessor::getUnresolvedPresetPath() const
{
    const juce::ScopedLock sl (lock);
    return unresolvedPresetName == loadedPresetName ? unresolvedPresetPath : juce::String();
}

void PluginProcessor::updatePresetPathsAfterMove (const juce::String& oldPath, const juce::String& newPath)
{
    abSlots.updatePathsAfterMove (oldPath, newPath);
}

std::map<juce::String, float> PluginProcessor::getParameterValueMap() const
{
    std::map<juce::String, float> values;

    for (auto* parameter : getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || withId->paramID == ParamIds::infoDump)
            continue;

        if (auto* raw = apvts.getRawParameterValue (withId->paramID))
            values[withId->paramID] = raw->load();
    }

    return values;
}

//==================================================================================================
// Capture and apply.

PresetData PluginProcessor::capturePresetData (const juce::String& name, const juce::String& note) const
{
    PresetData data;
    data.fmt = presetFormatNumber;

    for (auto* parameter : getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || isExcludedFromPresets (withId->paramID))
            continue;

        const auto& id = withId->paramID;

        // DELAY BYPASS, S/C and REVERSE can be flipped by MIDI or the footswitch without the
        // parameter: the switch state is what the user hears.
        if (isSwitchId (id))
            data.values[id] = getSwitchState (id) ? 1.0f : 0.0f;
        else if (auto* raw = apvts.getRawParameterValue (id))
            data.values[id] = raw->load();
    }

    data.name = withModeSuffix (name, false, 0);
    data.note = withModeNote (note, false, 0);
    return data;
}

PresetData PluginProcessor::captureCompareState() const
{
    auto data = capturePresetData ({}, {});
    data.values.erase (ParamIds::bypass);
    return data;
}

void PluginProcessor::applyPresetData (const PresetData& data, const juce::String& name)
{
    auto complete = data;

    // A preset that lacks a parameter resets it; POWER stays as it is.
    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto& id = ranged->paramID;

        if (isExcludedFromPresets (id) || id == ParamIds::bypass || apvts.getRawParameterValue (id) == nullptr
              || complete.values.count (id) != 0)
            continue;

        complete.values[id] = toOwnUnits (*ranged, ranged->getDefaultValue());
    }

    applyParameterValues (complete);
    releaseHoldAndMute();
    abSlots.captureIntoCurrentSlot (name);
    storeCurrentIntoSlot();
    setBaselineFromCurrentSlot();
}

void PluginProcessor::applyParameterValues (const PresetData& data)
{
    const auto loading = beginStateLoad();

    for (const auto& [id, value] : data.values)
    {
        // A value that is not a number would reach the host and the engine as one.
        if (isExcludedFromPresets (id) || ! std::isfinite (value))
            continue;

        auto* parameter = apvts.getParameter (id);
        const auto* raw = apvts.getRawParameterValue (id);

        if (parameter == nullptr || raw == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const float target = range.convertTo0to1 (range.snapToLegalValue (value));

        // A skewed range does not give back exactly the value it was given, so a value that differs
        // only in that way is already in place: setting it again would tell the host of a change
        // that is none and move the parameter by a rounding step. A switch is in place only at
        // exactly 0 or 1: JUCE's keeps the raw value a host set (0.36 reads as off).
        const bool inPlace = raw->load() == value && ! parameter->isBoolean();

        if (! inPlace && target != parameter->getValue())
            sendAsGesture (*parameter, target);
        else if (isSwitchId (id) && getSwitchState (id) != (value > 0.5f))
        {
            // The parameter already holds the value; only a MIDI flip moved the switch state.
            parameterChanged (id, value);
        }
    }
}

void PluginProcessor::releaseHoldAndMute()
{
    for (auto* id : { ParamIds::hold, ParamIds::mute })
    {
        auto* parameter = apvts.getParameter (id);

        if (parameter == nullptr)
            continue;

        if (parameter->getValue() != 0.0f)
            sendAsGesture (*parameter, 0.0f);
        else if (getSwitchState (id))
            parameterChanged (id, 0.0f);
    }
}

//==================================================================================================
// A/B slot values and the preset baseline.

void PluginProcessor::seedBothSlotsFromCurrent()
{
    const auto map = getParameterValueMap();
    const juce::ScopedLock sl (lock);
    abSlots.valueMaps[0] = map;
    abSlots.valueMaps[1] = map;
}

void PluginProcessor::storeCurrentIntoSlot()
{
    auto map = getParameterValueMap();
    const juce::ScopedLock sl (lock);
    abSlots.valueMaps[(size_t) abSlots.currentIndex()] = std::move (map);
}

void PluginProcessor::setBaselineFromCurrentSlot()
{
    const juce::ScopedLock sl (lock);

    if (const auto& map = abSlots.valueMaps[(size_t) abSlots.currentIndex()]; ! map.empty())
        presetBaseline = map;
}

std::map<juce::String, float> PluginProcessor::getCurrentSlotValues() const
{
    const juce::ScopedLock sl (lock);
    return abSlots.valueMaps[(size_t) abSlots.currentIndex()];
}

void PluginProcessor::setCurrentSlotValues (std::map<juce::String, float> values)
{
    const juce::ScopedLock sl (lock);
    abSlots.valueMaps[(size_t) abSlots.currentIndex()] = std::move (values);
}

juce::String PluginProcessor::getCurrentSlotName() const
{
    const juce::ScopedLock sl (lock);
    return abSlots.names[(size_t) abSlots.currentIndex()];
}

void PluginProcessor::setCurrentSlotName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    abSlots.names[(size_t) abSlots.currentIndex()] = name;
}

std::map<juce::String, float> PluginProcessor::getPresetBaseline() const
{
    const juce::ScopedLock sl (lock);
    return presetBaseline;
}

void PluginProcessor::updatePresetBaseline (const std::map<juce::String, float>& values, int generation)
{
    if (values.empty())
        return;

    const juce::ScopedLock sl (lock);

    if (generation == presetLoadCounter.load() && parameterMapsDiffer (presetBaseline, values))
        presetBaseline = values;
}

void PluginProcessor::reseedSlots (const juce::String& slotName, const std::map<juce::String, float>& values)
{
    abSlots.resetBothSlots (slotName);
    seedBothSlotsFromCurrent();

    if (! values.empty())
    {
        const juce::ScopedLock sl (lock);
        abSlots.valueMaps[0] = values;
        abSlots.valueMaps[1] = values;
    }
}

//==================================================================================================
// The startup preset.

void PluginProcessor::writeStartupPresetIfMissing()
{
    const auto file = getDefaultPresetFile();

    // Whatever file stands there is the user's (or a damaged one they may want back): never
    // replaced here. A folder in its place is reported below.
    if (file.existsAsFile())
        return;

    auto data = capturePresetData ("Default", startupPresetNote);

    for (auto& [id, value] : data.values)
        if (auto* parameter = apvts.getParameter (id))
            value = toOwnUnits (*parameter, parameter->getValue());

    if (! writePresetFile (file, data, this))
    {
        const auto message = describeDefaultWriteError (file);
        const juce::ScopedLock sl (lock);
        startupMessage = message;
    }
}

void PluginProcessor::loadDefaultPresetAtStart()
{
    if (startupPresetApplied)
        return;

    startupPresetApplied = true;

    PresetData data;

    if (! readPresetFile (getDefaultPresetFile(), data) || data.values.empty())
        return;

    data.applyMode = false;

    // The host's bypass is not part of a new instance's sound.
    if (auto* power = apvts.getParameter (ParamIds::bypass))
        data.values[ParamIds::bypass] = toOwnUnits (*power, power->getValue());
    else
        data.values.erase (ParamIds::bypass);

    startupPresetName = "Default";
    applyPresetData (data, "Default");

    {
        const juce::ScopedLock sl (lock);
        loadedPresetName = "Default";
    }

    abSlots.resetBothSlots ("Default");
    seedBothSlotsFromCurrent();
}

bool PluginProcessor::stateHasNoWindowWidth() const
{
    return ! apvts.state.hasProperty (PresetKeys::windowWidth);
}

juce::String PluginProcessor::takeStartupMessage()
{
    const juce::ScopedLock sl (lock);
    auto message = startupMessage;
    startupMessage.clear();
    return message;
}
