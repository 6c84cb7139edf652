#include "processor/PluginProcessor.h"

#include "storage/BinaryXml.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "storage/Platform.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <set>

// Host state: the parameter tree in JUCE's binary XML container, with the five performance switches
// as the processor sees them, the MIDI channel, the DELAY BYPASS mode, the loaded preset's identity
// and the preset baseline entries the stored values do not already give.

namespace
{
    namespace StateKeys
    {
        constexpr const char* type = "N75";
        constexpr const char* param = "PARAM";
        constexpr const char* midiChannel = "midiChannel";
        constexpr const char* bypassKeepRunning = "bypassKeepRunning";
        constexpr const char* loadedName = "ct_n75_loadedname";
        constexpr const char* loadedPath = "ct_n75_loadedpath";
        constexpr const char* loadedModTime = "ct_n75_loadedmtime";
        constexpr const char* sessionFormat = "ct_n75_sessionfmt";
        constexpr const char* baseline = "PresetBaseline";
        constexpr const char* baselineEntry = "V";

        // Written by earlier versions; never written now and dropped wherever they turn up.
        constexpr const char* legacySlots = "ABSlots";
        constexpr const char* legacyMidiMap = "N75MIDIMAP";
    }

    constexpr int sessionFormatNumber = 1;

    // Host states larger than this are not ours: a full state is a few kilobytes.
    constexpr int maxHostStateBytes = 65536;

    constexpr const char* switchIds[] { ParamIds::hold, ParamIds::mute, ParamIds::delayBypass, ParamIds::sidechain,
                                        ParamIds::reverse };

    void removeLegacyChildren (juce::ValueTree& tree)
    {
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            const auto type = tree.getChild (i).getType();

            if (type == juce::Identifier (StateKeys::legacySlots) || type == juce::Identifier (StateKeys::legacyMidiMap))
                tree.removeChild (i, nullptr);
        }
    }

    bool hasTagIgnoringCase (const juce::XmlElement& e, const char* tag)
    {
        // XmlElement::hasTagName asserts when only the case differs.
        return e.getTagName().equalsIgnoreCase (tag);
    }

    // Whether an element names one property twice. JUCE's XML reader keeps both attributes, and
    // its tree takes both as properties ("base64:x" becomes x): the tree then reads one value and
    // saves another. JUCE never writes such a state.
    bool repeatsAProperty (const juce::XmlElement& e)
    {
        std::set<juce::String> names;

        for (int i = 0; i < e.getNumAttributes(); ++i)
        {
            auto name = e.getAttributeName (i);

            if (name.startsWith ("base64:"))
                name = name.substring (7);

            if (! names.insert (name).second)
                return true;
        }

        for (const auto* child : e.getChildIterator())
            if (repeatsAProperty (*child))
                return true;

        return false;
    }

    void removeChildElements (juce::XmlElement& xml, const char* tag)
    {
        for (auto* child = xml.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();

            if (child->getTagName() == tag)
                xml.removeChildElement (child, true);

            child = next;
        }
    }

    // A stored integer. Casting a var holding a long digit run overflows silently, so go through a
    // double and clamp; a fraction is cut off.
    int storedInt (const juce::var& v)
    {
        const double x = v;
        return std::isnan (x) ? 0 : (int) std::trunc (std::clamp (x, (double) INT_MIN, (double) INT_MAX));
    }

    // A decimal int64 written by this program; anything else (a fraction, a long run, letters) 0.
    juce::int64 storedInt64 (const juce::String& text)
    {
        const auto trimmed = text.trim().toStdString();
        juce::int64 value = 0;
        const auto* end = trimmed.data() + trimmed.size();
        const auto [at, error] = std::from_chars (trimmed.data(), end, value);
        return error == std::errc() && at == end ? value : 0;
    }

    // "%.9g" without the C locale's decimal comma, which a host may have switched on.
    juce::String formatBaselineValue (float value)
    {
        char text[48] {};
        const auto result = std::to_chars (text, text + sizeof (text) - 1, (double) value,
                                           std::chars_format::general, 9);
        return juce::String (text, (size_t) (result.ptr - text));
    }
}

//==================================================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock sl (lock);

    auto state = apvts.copyState();
    removeLegacyChildren (state);

    for (auto child : state)
    {
        if (! child.hasType (StateKeys::param))
            continue;

        // The tree writes a value only when it changes: after a restore that lacked a parameter
        // at its default, its entry would be saved without one.
        if (! child.hasProperty ("value"))
            if (const auto* raw = apvts.getRawParameterValue (child.getProperty ("id").toString()))
                child.setProperty ("value", raw->load(), nullptr);

        for (const auto* id : switchIds)
            if (child.getProperty ("id").toString() == id)
                child.setProperty ("value", getSwitchState (id) ? 1.0 : 0.0, nullptr);
    }

    state.setProperty (StateKeys::midiChannel, getMidiChannel(), nullptr);
    state.setProperty (StateKeys::bypassKeepRunning, bypassKeepsRunning.load() > 0.5f ? 1 : 0, nullptr);

    const auto xml = state.createXml();

    if (xml == nullptr)
        return;

    // A preset whose file is gone keeps its place in the bank, so the next restore can still say
    // which one it was.
    const auto path = loadedPresetPath.isNotEmpty() ? loadedPresetPath : getUnresolvedPresetPath();
    const auto relativePath = juce::File::isAbsolutePath (path) ? getBankRelativePath (juce::File (path)) : juce::String();

    xml->setAttribute (StateKeys::loadedName, loadedPresetName);
    xml->setAttribute (StateKeys::loadedPath, relativePath);
    xml->setAttribute (StateKeys::loadedModTime, juce::String (loadedPresetModTimeMs));
    xml->setAttribute (StateKeys::sessionFormat, sessionFormatNumber);
    xml->setAttribute (PresetKeys::versionCode, currentVersionCode);

    removeChildElements (*xml, StateKeys::baseline);

    std::map<juce::String, float> stored;

    for (const auto* child : xml->getChildIterator())
        if (hasTagIgnoringCase (*child, StateKeys::param))
            stored[child->getStringAttribute ("id")] = (float) platform::readDouble (child->getStringAttribute ("value"));

    // Only what the stored values do not already give: a restore rebuilds the rest from them.
    auto* baseline = xml->createNewChildElement (StateKeys::baseline);

    for (const auto& [id, value] : presetBaseline)
    {
        const auto found = stored.find (id);

        if (found != stored.end() && found->second == value)
            continue;

        if (const auto* raw = apvts.getRawParameterValue (id); raw != nullptr && raw->load() == value)
            continue;

        auto* entry = baseline->createNewChildElement (StateKeys::baselineEntry);
        entry->setAttribute ("id", id);
        entry->setAttribute ("v", formatBaselineValue (value));
    }

    destData = writeBinaryXml (*xml);
}

namespace
{
    // The preset baseline a state recorded (its entries for known parameters with numbers a float
    // holds); none when the state has no baseline element.
    std::optional<std::map<juce::String, float>> readStoredBaseline (const juce::XmlElement& xml,
                                                                     juce::AudioProcessorValueTreeState& parameters)
    {
        for (const auto* child : xml.getChildIterator())
        {
            if (! hasTagIgnoringCase (*child, StateKeys::baseline))
                continue;

            std::map<juce::String, float> recorded;

            for (const auto* entry : child->getChildIterator())
            {
                float value = 0.0f;
                const auto id = mapLegacyParameterId (entry->getStringAttribute ("id"));

                if (hasTagIgnoringCase (*entry, StateKeys::baselineEntry) && entry->hasAttribute ("v")
                      && parameters.getParameter (id) != nullptr
                      && toFiniteFloat (platform::readDouble (entry->getStringAttribute ("v")), value))
                    recorded[id] = value;
            }

            return recorded;
        }

        return std::nullopt;
    }

    // The baseline is no part of the parameter tree.
    void removeBaselineElements (juce::XmlElement& xml)
    {
        for (auto* child = xml.getFirstChildElement(); child != nullptr;)
        {
            auto* next = child->getNextElement();

            if (hasTagIgnoringCase (*child, StateKeys::baseline))
                xml.removeChildElement (child, true);

            child = next;
        }
    }

    // One entry per parameter, the last, which is the one the tree takes: an earlier one would stay
    // in the live tree, be saved beside it and could decide the value of the next restore instead.
    void keepOneEntryPerParameter (juce::ValueTree& tree)
    {
        std::set<juce::String> seen;

        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);

            if (child.hasType (StateKeys::param) && ! seen.insert (child.getProperty ("id").toString()).second)
                tree.removeChild (i, nullptr);
        }
    }

    // A stored value that is not a number keeps the parameter where it is. Dropping the entry would
    // not: the tree gives every parameter it lacks its default. A number is handed on as a number,
    // so that the tree never parses the stored text itself.
    void keepParametersWhoseValueIsNoNumber (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
    {
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            auto child = tree.getChild (i);
            float value = 0.0f;

            if (! child.hasType (StateKeys::param))
                continue;

            if (toFiniteFloat (platform::readDouble (child.getProperty ("value").toString()), value))
            {
                child.setProperty ("value", value, nullptr);
                continue;
            }

            if (const auto* raw = parameters.getRawParameterValue (child.getProperty ("id").toString()))
                child.setProperty ("value", raw->load(), nullptr);
            else
                tree.removeChild (i, nullptr);
        }
    }

    // JUCE's switch keeps the raw value a host set (0.36, which reads as off), and the tree passes
    // over a stored value that the parameter already rounds to: the host would read 0.36 back from
    // a state that holds 0. Every parameter is brought to exactly the value it was restored to.
    void holdExactlyTheRestoredValues (const juce::Array<juce::AudioProcessorParameter*>& all,
                                       juce::AudioProcessorValueTreeState& parameters)
    {
        for (auto* parameter : all)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            const auto* raw = ranged != nullptr ? parameters.getRawParameterValue (ranged->getParameterID()) : nullptr;

            if (raw == nullptr)
                continue;

            if (const auto exact = ranged->convertTo0to1 (raw->load()); ranged->getValue() != exact)
                ranged->setValueNotifyingHost (exact);
        }
    }
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything refused here leaves the instance exactly as it was. The container reader also
    // refuses nesting deeper than JUCE's parser can take.
    if (data == nullptr || sizeInBytes < 1 || sizeInBytes > maxHostStateBytes)
        return;

    juce::String whyRefused;
    const auto xml = readBinaryXml (data, (size_t) sizeInBytes, "The host state", whyRefused);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (StateKeys::type) || repeatsAProperty (*xml))
        return;

    const auto recordedBaseline = readStoredBaseline (*xml, apvts);
    removeBaselineElements (*xml);

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    removeLegacyChildren (tree);
    takeInstanceSettings (tree);
    keepOneEntryPerParameter (tree);
    keepParametersWhoseValueIsNoNumber (tree, apvts);
    applyRestoredParameters (tree);
    restoreLoadedPreset (tree, recordedBaseline);

    presetLoadCounter.fetch_add (1);
    panelRefreshPending.store (0);
}

void PluginProcessor::takeInstanceSettings (juce::ValueTree& tree)
{
    if (tree.hasProperty (StateKeys::midiChannel))
    {
        midiChannel.store (juce::jlimit (0, 16, storedInt (tree.getProperty (StateKeys::midiChannel))));
        tree.removeProperty (StateKeys::midiChannel, nullptr);
    }

    if (tree.hasProperty (StateKeys::bypassKeepRunning))
    {
        setBypassKeepsRunning (storedInt (tree.getProperty (StateKeys::bypassKeepRunning)) == 1);
        tree.removeProperty (StateKeys::bypassKeepRunning, nullptr);
    }
}

void PluginProcessor::applyRestoredParameters (const juce::ValueTree& tree)
{
    // The stored version code changes nothing yet: every version stores today's IDs and units.
    const auto loading = beginStateLoad();
    apvts.replaceState (tree);
    holdExactlyTheRestoredValues (getParameters(), apvts);

    // A restored state never starts with REPEAT HOLD or MUTE on.
    for (auto* parameter : { holdParameter, muteParameter })
        if (parameter != nullptr)
            parameter->setValueNotifyingHost (0.0f);

    // The tree tells its listeners only of values that change: a switch that MIDI flipped away
    // from a parameter the state leaves as it was is brought back to the restored value here.
    for (const auto* id : switchIds)
        if (const auto* raw = apvts.getRawParameterValue (id))
            if (getSwitchState (id) != (raw->load() > 0.5f))
                parameterChanged (id, raw->load());
}

void PluginProcessor::restoreLoadedPreset (const juce::ValueTree& tree,
                                           const std::optional<std::map<juce::String, float>>& recordedBaseline)
{
    // A path that leads out of the bank (or to something that is not a preset) is dropped: a later
    // SAVE writes to the loaded path, and a host state must never aim it at another file.
    const auto name = sanitiseDisplayText (tree.getProperty (StateKeys::loadedName).toString());
    const auto relativePath = tree.getProperty (StateKeys::loadedPath).toString();
    const auto file = relativePath.isNotEmpty() ? resolveBankRelativePath (relativePath) : juce::File();
    const bool inBank = file.getFullPathName().isNotEmpty();
    const bool found = inBank && file.existsAsFile() && file.hasFileExtension (presetFileExtension);
    const bool gone = inBank && ! file.existsAsFile();
    const auto modTime = found ? storedInt64 (tree.getProperty (StateKeys::loadedModTime).toString()) : 0;

    auto baseline = getParameterValueMap();

    if (recordedBaseline.has_value())
        for (const auto& [id, value] : *recordedBaseline)
            baseline[id] = value;

    {
        const juce::ScopedLock sl (lock);
        loadedPresetName = name;
        loadedPresetPath = found ? file.getFullPathName() : juce::String();
        loadedPresetModTimeMs = modTime;
        unresolvedPresetPath = gone ? file.getFullPathName() : juce::String();
        unresolvedPresetName = gone ? name : juce::String();
        presetBaseline = baseline;
    }

    const auto slotName = name.isEmpty() ? juce::String ("INIT") : name;
    const auto slotValues = recordedBaseline.has_value() ? baseline : std::map<juce::String, float>();

    if (isOnMessageThread())
    {
        // An earlier restore's hand-over must not land on top of this one.
        slotSeeder.cancelPendingUpdate();
        reseedSlots (slotName, slotValues);
    }
    else
    {
        {
            const juce::ScopedLock sl (lock);
            pendingSlotName = slotName;
            pendingSlotValues = slotValues;
        }

        slotSeeder.triggerAsyncUpdate();
    }
}

void PluginProcessor::SlotSeeder::handleAsyncUpdate()
{
    juce::String name;
    std::map<juce::String, float> values;

    {
        const juce::ScopedLock sl (owner->lock);
        name = owner->pendingSlotName;
        values = owner->pendingSlotValues;
    }

    owner->reseedSlots (name, values);
}
