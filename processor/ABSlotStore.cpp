/*
 * Keeps two settings to compare and swaps the live processor state with them. Leaving a slot
 * captures what is live before the other slot is applied, so edits made since the last switch
 * survive. Captures and map building happen before the owner's lock is taken, which then covers
 * just the names, value maps and loaded-preset records.
 */
#include "processor/ABSlotStore.h"

#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "storage/TextCompare.h"

#include <cmath>

bool isExcludedFromPresets (const juce::String& id)
{
    return id == ParamIds::hold || id == ParamIds::mute || id == ParamIds::triggerFire || id == ParamIds::infoDump
        || id == ParamIds::outputs;
}

bool parameterMapsDiffer (const std::map<juce::String, float>& a, const std::map<juce::String, float>& b)
{
    if (a.size() != b.size())
        return true;

    // Maps iterate in key order, so equal maps line up pair by pair; the size test above keeps j
    // from running past its end. Values are compared exactly, without a tolerance.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->first != j->first || ! (i->second == j->second))
            return true;

    return false;
}

//==================================================================================================
int ABSlotStore::switchToSlot (int slot)
{
    if (slot == current || (slot != 0 && slot != 1))
        return 0;

    const int from = currentIndex();
    slots[(size_t) from] = owner->captureCompareState();
    filled[(size_t) from] = true;

    const auto loaded = owner->getLoadedPresetInfo();

    {
        const juce::ScopedLock sl (owner->lock);
        // Only the record is refreshed: the slot's name and value map stay, as the baseline that
        // edits are measured against.
        infos[(size_t) from] = loaded;
    }

    if (filled[(size_t) slot])
    {
        owner->applyParameterValues (slots[(size_t) slot]);

        {
            const juce::ScopedLock sl (owner->lock);
            const auto& info = infos[(size_t) slot];
            owner->loadedPresetPath = info.path;
            owner->loadedPresetModTimeMs = info.modTimeMs;
            owner->loadedPresetName = info.name;
        }

        current = slot;
        return 2;
    }

    // An empty slot starts as a copy of the one being left, so nothing has to be applied. From
    // then on it takes the branch above.
    slots[(size_t) slot] = PresetData (slots[(size_t) from]);
    filled[(size_t) slot] = true;

    {
        const juce::ScopedLock sl (owner->lock);
        names[(size_t) slot] = names[(size_t) from];
        valueMaps[(size_t) slot] = valueMaps[(size_t) from];
        infos[(size_t) slot] = infos[(size_t) from];
    }

    current = slot;
    return 1;
}

void ABSlotStore::copyToOtherSlot()
{
    const int from = currentIndex();
    const int other = otherIndex();
    slots[(size_t) other] = owner->captureCompareState();
    filled[(size_t) other] = true;

    // The live record is used rather than infos[from], which may date from the last switch or
    // reset.
    const auto loaded = owner->getLoadedPresetInfo();
    const juce::ScopedLock sl (owner->lock);
    names[(size_t) other] = names[(size_t) from];
    valueMaps[(size_t) other] = valueMaps[(size_t) from];
    infos[(size_t) other] = loaded;
}

void ABSlotStore::captureIntoCurrentSlot (const juce::String& name)
{
    const int at = currentIndex();
    slots[(size_t) at] = owner->captureCompareState();
    filled[(size_t) at] = true;

    auto map = buildParameterMap();
    // infos is left alone here; switchToSlot reads the live record when this slot is left.
    const juce::ScopedLock sl (owner->lock);
    names[(size_t) at] = name;
    valueMaps[(size_t) at] = std::move (map);
}

void ABSlotStore::resetBothSlots (const juce::String& name)
{
    const auto state = owner->captureCompareState();
    const auto map = buildParameterMap();
    const auto info = owner->getLoadedPresetInfo();

    for (size_t i = 0; i < 2; ++i)
    {
        slots[i] = PresetData (state);
        filled[i] = true;
    }

    const juce::ScopedLock sl (owner->lock);

    for (size_t i = 0; i < 2; ++i)
    {
        names[i] = name;
        valueMaps[i] = map;
        infos[i] = info;
    }
}

std::map<juce::String, float> ABSlotStore::buildParameterMap() const
{
    std::map<juce::String, float> values;

    for (auto* parameter : owner->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (auto* raw = owner->apvts.getRawParameterValue (withId->paramID))
                values[withId->paramID] = raw->load();

    return values;
}

void ABSlotStore::updatePathsAfterMove (const juce::String& oldPath, const juce::String& newPath)
{
    // An empty oldPath would make insideOld a bare separator, which begins every absolute path on
    // Unix-like systems.
    if (oldPath.isEmpty())
        return;

    // The closing separator keeps a folder "/p/Pad" from matching its neighbour "/p/Pad2".
    const auto insideOld = oldPath + juce::File::getSeparatorString();
    const juce::ScopedLock sl (owner->lock);

    for (auto& info : infos)
    {
        if (info.path.isEmpty())
            continue;

        const bool exact = info.path == oldPath || info.path.startsWith (insideOld);
        const bool caseVariant = platform::equalsIgnoringCase (info.path, oldPath)
                              || platform::startsWithIgnoringCase (info.path, insideOld);

        if (! exact && (! caseVariant || juce::File (info.path).exists()))
            continue;

        // With oldPath "/p/Pad" and newPath "/p/Lead", the path "/p/Pad/a" keeps its tail from
        // position 6, "/a", and becomes "/p/Lead/a".
        info.path = info.path.length() == oldPath.length() ? newPath : newPath + info.path.substring (oldPath.length());
    }
}
