#include "processor/StateFixture.h"
#include "storage/Platform.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using processortests::StateTest;

class HostState : public StateTest {};
class HostStateThreads : public StateTest {};

namespace
{
    juce::XmlElement* findParam (juce::XmlElement& xml, const char* id)
    {
        for (auto* child : xml.getChildIterator())
            if (child->getTagName() == "PARAM" && child->getStringAttribute ("id") == id)
                return child;

        return nullptr;
    }

    // A value in own units that is not the parameter's default.
    float awayFromDefault (const juce::RangedAudioParameter& p, float fraction)
    {
        const float def = p.convertFrom0to1 (p.getDefaultValue());
        const float v = p.convertFrom0to1 (fraction);
        return v != def ? v : p.convertFrom0to1 (1.0f - fraction);
    }

    std::vector<float> normalisedValues (PluginProcessor& p)
    {
        std::vector<float> values;

        for (auto* parameter : p.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }
}

// Every parameter away from its default, REPEAT HOLD and MUTE on, a preset from the bank loaded and
// then changed: a new instance gets every value back (HOLD and MUTE off), the preset's identity,
// the preset's values as its baseline and both A/B slots named after it.
TEST_F (HostState, RoundTripIntoANewProcessor)
{
    const auto presetFile = writeBankPreset ("Bass/Deep.N75Preset", { { ParamIds::delayA, 30.0f } });
    auto source = makeProcessor();
    PresetData preset;
    ASSERT_TRUE (readPresetFile (presetFile, preset));
    source->applyPresetData (preset, "Deep");
    source->setLoadedPreset (presetFile.getFullPathName(), "Deep");
    const auto baseline = source->getPresetBaseline();
    ASSERT_EQ (baseline.at (ParamIds::delayA), 30.0f);

    int i = 0;

    for (auto* parameter : source->getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ranged.setValueNotifyingHost (ranged.convertTo0to1 (awayFromDefault (ranged, 0.15f + 0.1f * (float) (i++ % 8))));
    }

    ASSERT_TRUE (source->getSwitchState (ParamIds::hold));
    ASSERT_TRUE (source->getSwitchState (ParamIds::mute));
    const auto expected = normalisedValues (*source);

    auto target = makeProcessor();
    restore (*target, save (*source));

    const auto restored = normalisedValues (*target);
    ASSERT_EQ (restored.size(), expected.size());

    for (size_t k = 0; k < expected.size(); ++k)
    {
        const auto id = target->parameterIds[(int) k];
        const bool forcedOff = id == ParamIds::hold || id == ParamIds::mute;
        EXPECT_NEAR (restored[k], forcedOff ? 0.0f : expected[k], 1e-6f) << id;
    }

    EXPECT_FALSE (target->getSwitchState (ParamIds::hold));
    EXPECT_FALSE (target->getSwitchState (ParamIds::mute));

    const auto info = target->getLoadedPresetInfo();
    EXPECT_EQ (info.name, "Deep");
    EXPECT_EQ (info.path, presetFile.getFullPathName());
    EXPECT_EQ (info.modTimeMs, platform::modificationTimeMs (presetFile));
    EXPECT_NE (info.modTimeMs, 0);
    EXPECT_EQ (target->getPresetBaseline(), baseline);

    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (target->abSlots.names[(size_t) slot], "Deep");
        EXPECT_EQ (target->abSlots.valueMaps[(size_t) slot], baseline);
    }

    EXPECT_EQ (target->panelRefreshPending.load(), 0);
}

// The Default loaded at start and one knob moved: the state names the Default, carries the session
// attributes and a baseline of exactly that knob's Default value, last; the restore shows the knob
// as changed again.
TEST_F (HostState, StateCarriesIdentityAndOnlyTheBaselineItNeeds)
{
    auto source = makeProcessor();
    set (*source, ParamIds::delayA, 12.0f);

    const auto state = save (*source);
    const auto xml = toXml (state);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "N75");
    EXPECT_EQ (xml->getStringAttribute ("ct_n75_loadedname"), "Default");
    EXPECT_EQ (xml->getStringAttribute ("ct_n75_loadedpath"), "");
    EXPECT_EQ (xml->getStringAttribute ("ct_n75_loadedmtime"), "0");
    EXPECT_EQ (xml->getStringAttribute ("ct_n75_sessionfmt"), "1");
    EXPECT_EQ (xml->getStringAttribute ("ct_n75_versioncode"), "65792");

    auto* last = xml->getChildElement (xml->getNumChildElements() - 1);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (last->getTagName(), "PresetBaseline");
    ASSERT_EQ (last->getNumChildElements(), 1);
    EXPECT_EQ (last->getChildElement (0)->getTagName(), "V");
    EXPECT_EQ (last->getChildElement (0)->getStringAttribute ("id"), ParamIds::delayA);
    EXPECT_EQ (last->getChildElement (0)->getStringAttribute ("v"), "60");

    auto target = makeProcessor();
    set (*target, ParamIds::delayB, 3.0f);
    restore (*target, state);
    EXPECT_EQ (valueOf (*target, ParamIds::delayA), 12.0f);
    EXPECT_EQ (valueOf (*target, ParamIds::delayB), 67.0f);
    EXPECT_EQ (target->getPresetBaseline().at (ParamIds::delayA), 60.0f);
    EXPECT_EQ (target->getPresetBaseline().at (ParamIds::delayB), 67.0f);
    EXPECT_EQ (target->getLoadedPresetName(), "Default");
}

// A switch that a MIDI note flipped away from its parameter takes the stored state, also when the
// parameter already holds the stored value (the tree then tells no listener of a change).
TEST_F (HostState, RestoreOverridesMidiFlippedSwitches)
{
    for (const char* id : { ParamIds::delayBypass, ParamIds::sidechain, ParamIds::reverse })
    {
        for (const bool stored : { false, true })
        {
            SCOPED_TRACE (juce::String (id) + (stored ? " on" : " off"));
            auto source = makeProcessor();
            set (*source, id, stored ? 1.0f : 0.0f);
            const auto state = save (*source);

            auto target = makeProcessor();
            set (*target, id, stored ? 1.0f : 0.0f);
            target->midiMap.noteToParam[40].store (target->midiMap.indexOfParameterId (id));
            processortests::render (*target, std::vector<double> (256, 0.0), 256,
                                    [] (int, int, juce::MidiBuffer& midi)
                                    {
                                        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
                                    });
            ASSERT_NE (target->getSwitchState (id), stored);

            restore (*target, state);
            EXPECT_EQ (target->getSwitchState (id), stored);
            EXPECT_EQ (valueOf (*target, id), stored ? 1.0f : 0.0f);
            EXPECT_EQ (findParam (*toXml (save (*target)), id)->getDoubleAttribute ("value"), stored ? 1.0 : 0.0);

            if (juce::String (id) == ParamIds::delayBypass)
            {
                EXPECT_EQ (target->clearOnBypassRequest.load(), stored ? 1.0f : 0.0f);
            }
        }
    }
}

// MIDI channel and DELAY BYPASS mode: clamped when present, kept when absent.
TEST_F (HostState, MidiChannelAndBypassModeFromTheState)
{
    struct Case { const char* channel; const char* keepRunning; int expectedChannel; float expectedKeep; };
    const Case cases[] {
        { "40", "1", 16, 1.0f }, { "-3", "0", 0, 0.0f }, { nullptr, nullptr, 7, 1.0f }, { "5", "2", 5, 0.0f },
        { "1e12", nullptr, 16, 1.0f }, { "nan", nullptr, 0, 1.0f },
    };

    auto source = makeProcessor();
    const auto xml = toXml (save (*source));

    for (const auto& c : cases)
    {
        auto edited = std::make_unique<juce::XmlElement> (*xml);
        edited->removeAttribute ("midiChannel");
        edited->removeAttribute ("bypassKeepRunning");

        if (c.channel != nullptr)
            edited->setAttribute ("midiChannel", c.channel);

        if (c.keepRunning != nullptr)
            edited->setAttribute ("bypassKeepRunning", c.keepRunning);

        auto target = makeProcessor();
        target->setMidiChannel (7);
        target->setBypassKeepsRunning (true);
        restore (*target, toState (*edited));
        EXPECT_EQ (target->getMidiChannel(), c.expectedChannel) << (c.channel != nullptr ? c.channel : "none");
        EXPECT_EQ (target->bypassKeepsRunning.load(), c.expectedKeep) << (c.keepRunning != nullptr ? c.keepRunning : "none");
        EXPECT_FALSE (target->apvts.state.hasProperty ("midiChannel"));
    }
}

// Data that is not a state of ours leaves everything as it was: values, the loaded preset, the
// baseline, the slots, the counters.
TEST_F (HostState, MalformedStatesChangeNothing)
{
    auto source = makeProcessor();
    set (*source, ParamIds::delayA, 5.0f);
    const auto good = save (*source);
    const auto goodXml = toXml (good);

    auto bytes = [] (const juce::MemoryBlock& b) { return std::vector<char> ((const char*) b.getData(), (const char*) b.getData() + b.getSize()); };

    auto padded = std::make_unique<juce::XmlElement> (*goodXml);
    padded->setAttribute ("pad", juce::String::repeatedString ("x", 70000));
    auto wrongMagic = bytes (good);
    wrongMagic[0] = 'X';
    auto wrongLength = bytes (good);
    wrongLength[4] = (char) (wrongLength[4] + 1);

    juce::XmlElement otherRoot ("OTHER");
    otherRoot.setAttribute ("x", 1);

    juce::XmlElement deep ("N75");
    auto* at = &deep;

    for (int level = 0; level < 70; ++level)
        at = at->createNewChildElement ("PARAM");

    const auto oversized = bytes (toState (*padded));
    ASSERT_GT (oversized.size(), 65536u);
    const auto truncated = std::vector<char> (good.begin(), good.begin() + (long) good.getSize() - 5);
    const auto broken = bytes (writeBinaryXml (juce::XmlElement ("N75")));
    auto brokenText = broken;
    brokenText[brokenText.size() - 3] = '<';

    // The tree keeps both of a repeated attribute (a "base64:" one as the plain name) and then
    // reads one value and saves the other.
    const auto withEntry = [&] (const juce::String& from, const juce::String& to)
    {
        const auto text = goodXml->toString (juce::XmlElement::TextFormat().singleLine()).replace (from, to);
        const auto raw = text.toStdString();
        std::vector<char> state { 'V', 'C', '2', '!' };
        const auto length = (uint32_t) raw.size();

        for (int i = 0; i < 4; ++i)
            state.push_back ((char) (length >> (8 * i)));

        state.insert (state.end(), raw.begin(), raw.end());
        state.push_back (0);
        return state;
    };
    const juce::String delayEntry ("id=\"ct_n75_delaya_s\" value=\"5.0\"");
    ASSERT_TRUE (goodXml->toString().contains (delayEntry));

    struct Case { const char* what; std::vector<char> data; };
    const Case cases[] {
        { "empty", {} }, { "oversized", oversized }, { "wrong magic", wrongMagic }, { "wrong length", wrongLength },
        { "truncated", truncated }, { "other root", bytes (toState (otherRoot)) },
        { "too deep", bytes (writeBinaryXml (deep)) }, { "broken text", brokenText },
        { "not a container", { 'h', 'e', 'l', 'l', 'o' } },
        { "a repeated attribute", withEntry (delayEntry, delayEntry + " value=\"9.0\"") },
        { "a repeated attribute in base64", withEntry (delayEntry, delayEntry + " base64:value=\"OS4w\"") },
    };

    auto target = makeProcessor();
    ASSERT_EQ (target->abSlots.switchToSlot (1), 2);
    const auto presetFile = writeBankPreset ("Mine.N75Preset", { { ParamIds::delayB, 20.0f } });
    PresetData preset;
    ASSERT_TRUE (readPresetFile (presetFile, preset));
    target->applyPresetData (preset, "Mine");
    target->setLoadedPreset (presetFile.getFullPathName(), "Mine");
    set (*target, ParamIds::tune, 10.0f);
    target->setMidiChannel (3);

    const auto before = bytes (save (*target));
    const auto values = normalisedValues (*target);
    const auto counter = target->presetLoadCounter.load();
    const auto generation = target->stateGeneration.load();
    const auto names = target->abSlots.names;
    const auto maps = target->abSlots.valueMaps;

    for (const auto& c : cases)
    {
        target->setStateInformation (c.data.empty() ? "" : c.data.data(), (int) c.data.size());
        EXPECT_EQ (bytes (save (*target)), before) << c.what;
        EXPECT_EQ (normalisedValues (*target), values) << c.what;
        EXPECT_EQ (target->presetLoadCounter.load(), counter) << c.what;
        EXPECT_EQ (target->stateGeneration.load(), generation) << c.what;
        EXPECT_EQ (target->abSlots.names, names) << c.what;
        EXPECT_EQ (target->abSlots.valueMaps, maps) << c.what;
        EXPECT_EQ (target->getLoadedPresetPath(), presetFile.getFullPathName()) << c.what;
        EXPECT_EQ (target->getMidiChannel(), 3) << c.what;
    }

    target->setStateInformation (nullptr, 100);
    EXPECT_EQ (bytes (save (*target)), before);
}

// A stored value that is not a number keeps that parameter where it is (not at its default) while
// the rest of the state applies; baseline entries that are not numbers or name no parameter are
// skipped.
TEST_F (HostState, NonFiniteValuesKeepTheCurrentValue)
{
    auto source = makeProcessor();
    set (*source, ParamIds::delayB, 40.0f);
    const auto xml = toXml (save (*source));

    for (const char* text : { "nan", "inf", "-inf", "1e999", "1e39" })
    {
        auto edited = std::make_unique<juce::XmlElement> (*xml);
        findParam (*edited, ParamIds::delayA)->setAttribute ("value", text);
        auto* baseline = edited->getChildByName ("PresetBaseline");
        ASSERT_NE (baseline, nullptr);
        baseline->deleteAllChildElements();

        for (const auto& [id, v] : std::initializer_list<std::pair<const char*, const char*>> {
                 { ParamIds::tune, text }, { "ct_n75_nothing_s", "3" }, { ParamIds::panA, "0.5" } })
        {
            auto* entry = baseline->createNewChildElement ("V");
            entry->setAttribute ("id", id);
            entry->setAttribute ("v", v);
        }

        auto target = makeProcessor();
        set (*target, ParamIds::delayA, 9.0f);
        restore (*target, toState (*edited));

        EXPECT_EQ (valueOf (*target, ParamIds::delayA), 9.0f) << text;
        EXPECT_EQ (target->parameterValues.get (ParamIndex::delayA), 9.0f) << text;
        EXPECT_EQ (valueOf (*target, ParamIds::delayB), 40.0f) << text;

        const auto restoredBaseline = target->getPresetBaseline();
        EXPECT_EQ (restoredBaseline.count ("ct_n75_nothing_s"), 0u) << text;
        EXPECT_EQ (restoredBaseline.at (ParamIds::tune), valueOf (*target, ParamIds::tune)) << text;
        EXPECT_EQ (restoredBaseline.at (ParamIds::panA), 0.5f) << text;
        EXPECT_EQ (restoredBaseline.at (ParamIds::delayA), 9.0f) << text;
    }
}

TEST_F (HostState, AParameterMissingFromAStateIsSavedWithItsValueAfterTheRestore)
{
    auto source = makeProcessor();
    auto xml = toXml (save (*source));
    auto* entry = findParam (*xml, ParamIds::delayA);
    ASSERT_NE (entry, nullptr);
    xml->removeChildElement (entry, true);

    // The tree gives the missing parameter its default; it was at its default already, so the tree
    // never wrote the value down, and the next save stored the entry without one.
    auto restored = makeProcessor();
    restore (*restored, toState (*xml));
    const auto saved = toXml (save (*restored));
    ASSERT_NE (findParam (*saved, ParamIds::delayA), nullptr);
    ASSERT_TRUE (findParam (*saved, ParamIds::delayA)->hasAttribute ("value"));

    auto target = makeProcessor();
    set (*target, ParamIds::delayA, 9.0f);
    restore (*target, toState (*saved));
    EXPECT_EQ (valueOf (*target, ParamIds::delayA), valueOf (*restored, ParamIds::delayA));
}

TEST_F (HostState, ARepeatedParameterEntryCountsOnlyOnce)
{
    auto source = makeProcessor();
    set (*source, ParamIds::delayA, 40.0f);
    auto xml = toXml (save (*source));
    auto* repeated = xml->createNewChildElement ("PARAM");
    repeated->setAttribute ("id", ParamIds::delayA);
    repeated->setAttribute ("value", 9.0);

    // The tree takes the last entry; the first stayed in the live tree, was saved beside it and
    // could decide the value of the next restore instead.
    auto restored = makeProcessor();
    restore (*restored, toState (*xml));
    EXPECT_EQ (valueOf (*restored, ParamIds::delayA), 9.0f);

    const auto saved = toXml (save (*restored));
    int entries = 0;

    for (const auto* child : saved->getChildWithTagNameIterator ("PARAM"))
        entries += child->getStringAttribute ("id") == ParamIds::delayA ? 1 : 0;

    EXPECT_EQ (entries, 1);

    auto reopened = makeProcessor();
    restore (*reopened, toState (*saved));
    EXPECT_EQ (valueOf (*reopened, ParamIds::delayA), 9.0f);
}

// The loaded preset's path from a state: a preset in the bank is taken with the stored time; a gone
// one is remembered as unresolved and written again by the next save; anything that leads out of
// the bank, or to something that is not a preset, is dropped, so a later SAVE can never be aimed
// at another file by a host state.
TEST_F (HostState, LoadedPathsOnlyInsideTheBank)
{
    const auto home = juce::File (juce::String (testsupport::temporaryHome()));
    const auto bank = getBankRoot();
    const auto outsideFolder = home.getChildFile ("outside");
    const auto outside = outsideFolder.getChildFile ("Evil.N75Preset");
    ASSERT_TRUE (writePresetFile (outside, PresetData(), nullptr));
    const auto outsideBytesBefore = outside.loadFileAsString();

    writeBankPreset ("Bass/Deep.N75Preset", { { ParamIds::delayA, 30.0f } });
    bank.getChildFile ("notes.txt").replaceWithText ("mine");
    ASSERT_TRUE (outside.createSymbolicLink (bank.getChildFile ("Link.N75Preset"), true));
    ASSERT_TRUE (outsideFolder.createSymbolicLink (bank.getChildFile ("LinkDir"), true));

    struct Case { juce::String stored; juce::String loadedPath; juce::String unresolved; };
    const Case cases[] {
        { "Bass/Deep.N75Preset", bank.getFullPathName() + "/Bass/Deep.N75Preset", "" },
        { "Bass/Gone.N75Preset", "", bank.getFullPathName() + "/Bass/Gone.N75Preset" },
        { "Bass", "", bank.getFullPathName() + "/Bass" },
        { outside.getFullPathName(), "", "" },
        { "../../../../outside/Evil.N75Preset", "", "" },
        { "Bass/../../Evil.N75Preset", "", "" },
        { "~/outside/Evil.N75Preset", "", "" },
        { "Link.N75Preset", "", "" },
        { "LinkDir/Evil.N75Preset", "", "" },
        { "notes.txt", "", "" },
        { "", "", "" },
    };

    auto source = makeProcessor();
    set (*source, ParamIds::delayB, 22.0f);
    const auto xml = toXml (save (*source));

    for (const auto& c : cases)
    {
        auto edited = std::make_unique<juce::XmlElement> (*xml);
        edited->setAttribute ("ct_n75_loadedname", "Evil");
        edited->setAttribute ("ct_n75_loadedpath", c.stored);
        edited->setAttribute ("ct_n75_loadedmtime", "1234567890123");

        auto target = makeProcessor();
        restore (*target, toState (*edited));

        EXPECT_EQ (valueOf (*target, ParamIds::delayB), 22.0f) << c.stored;
        EXPECT_EQ (target->getLoadedPresetName(), "Evil") << c.stored;
        EXPECT_EQ (target->getLoadedPresetPath(), c.loadedPath) << c.stored;
        EXPECT_EQ (target->getLoadedPresetInfo().modTimeMs, c.loadedPath.isEmpty() ? 0 : 1234567890123) << c.stored;
        EXPECT_EQ (target->getUnresolvedPresetPath(), c.unresolved) << c.stored;

        // What the next save writes: the path again when it is in the bank, else nothing.
        const auto again = toXml (save (*target));
        const bool kept = c.loadedPath.isNotEmpty() || c.unresolved.isNotEmpty();
        EXPECT_EQ (again->getStringAttribute ("ct_n75_loadedpath"), kept ? c.stored : juce::String()) << c.stored;
    }

    EXPECT_EQ (outside.loadFileAsString(), outsideBytesBefore);
    EXPECT_EQ (bank.getChildFile ("notes.txt").loadFileAsString(), "mine");
}

// The legacy A/B and MIDI map children are dropped on the way in and out; the stored names are
// cleaned of control characters.
TEST_F (HostState, LegacyChildrenAreDroppedAndNamesCleaned)
{
    auto source = makeProcessor();
    auto xml = toXml (save (*source));
    xml->createNewChildElement ("ABSlots")->setAttribute ("current", 1);
    xml->createNewChildElement ("N75MIDIMAP")->setAttribute ("cc", 7);
    xml->setAttribute ("ct_n75_loadedname", juce::String::fromUTF8 ("Dee\xe2\x80\xaep\x01"));

    auto target = makeProcessor();
    restore (*target, toState (*xml));
    EXPECT_FALSE (target->apvts.state.getChildWithName ("ABSlots").isValid());
    EXPECT_FALSE (target->apvts.state.getChildWithName ("N75MIDIMAP").isValid());
    EXPECT_EQ (target->getLoadedPresetName(), "Deep");

    // Also when something put them into the live tree.
    target->apvts.state.appendChild (juce::ValueTree ("ABSlots"), nullptr);
    const auto saved = toXml (save (*target));
    EXPECT_EQ (saved->getChildByName ("ABSlots"), nullptr);
    EXPECT_EQ (saved->getChildByName ("N75MIDIMAP"), nullptr);
}

// A restore on a host thread hands the slots over to the message thread; they are reseeded there
// with the restored name and baseline. On the message thread the reseed is immediate.
TEST_F (HostStateThreads, RestoreOffTheMessageThreadReseedsTheSlotsLater)
{
    auto source = makeProcessor();
    set (*source, ParamIds::delayA, 12.0f);
    const auto state = save (*source);

    auto target = makeProcessor();
    ASSERT_EQ (target->abSlots.names[0], "Default");
    target->setLoadedPreset ({}, "Other");
    target->abSlots.captureIntoCurrentSlot ("Other");

    processortests::onAudioThread ([&] { restore (*target, state); });

    EXPECT_EQ (target->abSlots.names[0], "Other");
    EXPECT_EQ (target->getLoadedPresetName(), "Default");
    EXPECT_EQ (target->presetLoadCounter.load(), 1);

    target->slotSeeder.handleUpdateNowIfNeeded();

    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ (target->abSlots.names[(size_t) slot], "Default");
        EXPECT_EQ (target->abSlots.valueMaps[(size_t) slot], target->getPresetBaseline());
        EXPECT_TRUE (target->abSlots.filled[(size_t) slot]);
        EXPECT_EQ (target->abSlots.slots[(size_t) slot].values.at (ParamIds::delayA), 12.0f);
    }

    EXPECT_EQ (target->getPresetBaseline().at (ParamIds::delayA), 60.0f);

    // A state with no loaded name names the slots "INIT", at once on the message thread.
    auto xml = toXml (state);
    xml->setAttribute ("ct_n75_loadedname", "");
    restore (*target, toState (*xml));
    EXPECT_EQ (target->abSlots.names[0], "INIT");
    EXPECT_EQ (target->abSlots.names[1], "INIT");
}

// Host threads save and restore while the audio thread renders and the message thread switches
// slots, applies presets and takes the slot hand-over.
TEST_F (HostStateThreads, SaveRestoreSlotsAndRenderTogether)
{
    auto processor = makeProcessor (48000.0, 256);
    auto other = makeProcessor();
    set (*other, ParamIds::delayA, 20.0f);
    const auto otherState = save (*other);
    PresetData preset = other->capturePresetData ("P", {});

    std::atomic<bool> stop { false };

    std::thread audio ([&]
    {
        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<double> buffer (channels, 256);
        juce::MidiBuffer midi;

        for (int b = 0; ! stop.load() || b < 50; ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; i < 60; ++i)
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            EXPECT_GT (state.getSize(), 0u);
            restore (*processor, i % 2 == 0 ? otherState : state);
        }
    });

    for (int i = 0; i < 60; ++i)
    {
        processor->abSlots.switchToSlot (i % 2);
        processor->applyPresetData (preset, "P");
        processor->updatePresetBaseline (processor->getParameterValueMap(), processor->presetLoadCounter.load());
        processor->slotSeeder.handleUpdateNowIfNeeded();
        processor->timerCallback (2);
    }

    host.join();
    stop.store (true);
    audio.join();
    processor->slotSeeder.handleUpdateNowIfNeeded();
    EXPECT_EQ (processor->stateLoadDepth.load(), 0);
}
