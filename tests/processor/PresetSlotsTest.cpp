#include "processor/HostedParameters.h"
#include "processor/StateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using processortests::StateTest;

class PresetApply : public StateTest {};
class ABSlots : public StateTest {};
class PresetBaseline : public StateTest {};

namespace
{
    const std::set<juce::String> excludedFromPresets { "ct_n75_hold_b", "ct_n75_mute_b", "ct_n75_triggerfire_b",
                                                       "ct_n75_infodump_b", "ct_n75_outputs_s" };

    std::set<juce::String> keysOf (const std::map<juce::String, float>& values)
    {
        std::set<juce::String> keys;

        for (const auto& entry : values)
            keys.insert (entry.first);

        return keys;
    }

    std::set<juce::String> allIdsExcept (const PluginProcessor& p, const std::set<juce::String>& left)
    {
        std::set<juce::String> keys;

        for (const auto& id : p.parameterIds)
            if (left.count (id) == 0)
                keys.insert (id);

        return keys;
    }
}

// Presets hold every parameter but the five excluded ones, POWER included, switches as their switch
// states; A/B slots also leave POWER out. Channel-mode marks leave the name.
TEST_F (PresetApply, CapturesLeaveOutTheExcludedParameters)
{
    auto p = makeProcessor();
    p->parameterValues.set (indexOfParameterId (ParamIds::reverse), 1.0f);    // a MIDI flip
    set (*p, ParamIds::delayA, 17.0f);

    const auto preset = p->capturePresetData (juce::String::fromUTF8 ("Bass \xe2\x80\x94 SIDE"), "warm");
    EXPECT_EQ (keysOf (preset.values), allIdsExcept (*p, excludedFromPresets));
    EXPECT_EQ (preset.values.at (ParamIds::reverse), 1.0f);
    EXPECT_EQ (preset.values.at (ParamIds::delayA), 17.0f);
    EXPECT_EQ (preset.name, "Bass");
    EXPECT_EQ (preset.fmt, 1);
    EXPECT_FALSE (preset.applyMode);
    EXPECT_EQ (preset.channelMode, 0);
    EXPECT_TRUE (preset.tags.isEmpty());

    auto withPower = excludedFromPresets;
    withPower.insert (ParamIds::bypass);
    EXPECT_EQ (keysOf (p->captureCompareState().values), allIdsExcept (*p, withPower));

    for (const auto* id : { "ct_n75_hold_b", "ct_n75_mute_b", "ct_n75_triggerfire_b", "ct_n75_infodump_b", "ct_n75_outputs_s" })
        EXPECT_TRUE (isExcludedFromPresets (id)) << id;

    EXPECT_FALSE (isExcludedFromPresets (ParamIds::bypass));
    EXPECT_FALSE (isExcludedFromPresets (ParamIds::delayBypass));
}

// A preset load: values snapped into range, missing ones to their defaults (POWER keeps its own),
// the excluded ones untouched, REPEAT HOLD and MUTE off (parameter and switch state), a switch the
// MIDI flipped back to the preset's state; the result becomes the current slot and the baseline,
// and the loaded-preset record is left to the caller.
TEST_F (PresetApply, ApplyingAPreset)
{
    auto p = makeProcessor();
    set (*p, ParamIds::tune, 25.0f);            // the preset lacks it: back to 0
    set (*p, ParamIds::bypass, 1.0f);           // the preset lacks it: stays
    set (*p, ParamIds::panA, 0.5f);             // not a number in the preset: stays
    set (*p, ParamIds::mute, 1.0f);
    p->parameterValues.set (indexOfParameterId (ParamIds::hold), 1.0f);       // MIDI flips: only the switch state
    p->parameterValues.set (indexOfParameterId (ParamIds::reverse), 1.0f);
    p->setLoadedPreset ({}, "Before");
    const float panBefore = valueOf (*p, ParamIds::panA);

    PresetData preset;
    preset.values = { { ParamIds::delayA, 12.4f }, { ParamIds::delayB, 999.0f }, { ParamIds::reverse, 0.0f },
                      { ParamIds::outputs, 1.0f }, { ParamIds::hold, 1.0f }, { ParamIds::mute, 1.0f },
                      { ParamIds::triggerFire, 1.0f }, { ParamIds::panA, std::numeric_limits<float>::quiet_NaN() },
                      { "ct_n75_nothing_s", 4.0f } };
    p->applyPresetData (preset, "Loaded");

    EXPECT_EQ (valueOf (*p, ParamIds::delayA), 12.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::delayB), 67.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::tune), 0.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::panA), panBefore);
    EXPECT_EQ (valueOf (*p, ParamIds::bypass), 1.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::outputs), 0.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::triggerFire), 0.0f);

    for (const auto* id : { ParamIds::hold, ParamIds::mute, ParamIds::reverse })
    {
        EXPECT_EQ (valueOf (*p, id), 0.0f) << id;
        EXPECT_FALSE (p->getSwitchState (id)) << id;
    }

    EXPECT_EQ (p->getCurrentSlotName(), "Loaded");
    EXPECT_EQ (p->getCurrentSlotValues(), p->getParameterValueMap());
    EXPECT_EQ (p->getPresetBaseline(), p->getParameterValueMap());
    EXPECT_EQ (p->getLoadedPresetName(), "Before");

    // The same preset again changes nothing, so the host hears nothing.
    processortests::HostRecorder host (*p);
    p->applyPresetData (preset, "Loaded");
    EXPECT_TRUE (host.calls.empty());

    // POWER comes with a preset that holds it; each change is one gesture.
    preset.values[ParamIds::bypass] = 0.0f;
    p->applyPresetData (preset, "Loaded");
    std::vector<processortests::HostCall> expected;
    processortests::addGesture (expected, parameter (*p, ParamIds::bypass).getParameterIndex(), 0.0f);
    EXPECT_EQ (host.calls, expected);
}

// A host may leave a switch anywhere between 0 and 1 (0.36 reads as off, 0.64 as on); a preset that
// holds the same side still brings it to exactly 0 or 1, so the host reads the preset's value.
TEST_F (PresetApply, ASwitchBetweenOffAndOnComesToExactlyThePresetsValue)
{
    struct Case { float hostValue, presetValue; };
    const Case cases[] { { 0.36f, 0.0f }, { 0.64f, 1.0f } };

    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        PresetData preset;

        for (const auto* id : { ParamIds::delaySync, ParamIds::phaseIn, ParamIds::sidechain })
        {
            p->apvts.getParameter (id)->setValueNotifyingHost (c.hostValue);
            preset.values[id] = c.presetValue;
        }

        p->applyPresetData (preset, "Loaded");

        for (const auto& [id, value] : preset.values)
            EXPECT_EQ (p->apvts.getParameter (id)->getValue(), value) << id << " set to " << c.hostValue;
    }
}

// A preset, a slot or a host state marks the render's parameter snapshots as jumps from the next
// block on, for at least 60 ms of rendered audio (2880 samples at 48 kHz, more than 3 blocks of 256).
TEST_F (PresetApply, LoadsMarkTheRendersJumpWindow)
{
    auto p = makeProcessor (48000.0, 256);
    const auto state = save (*p);
    PresetData preset;
    preset.values = { { ParamIds::delayA, 20.0f } };

    const std::pair<const char*, std::function<void()>> loads[] {
        { "preset", [&] { p->applyPresetData (preset, "X"); } },
        { "slot", [&] { p->abSlots.switchToSlot (1 - p->abSlots.current); } },
        { "host state", [&] { restore (*p, state); } },
    };

    const std::vector<double> silence (256, 0.0);

    for (const auto& [what, load] : loads)
    {
        processortests::render (*p, std::vector<double> (256 * 14, 0.0), 256);
        ASSERT_EQ (p->engine.params.paramJump, 0) << what;

        const auto generation = p->stateGeneration.load();
        load();
        EXPECT_EQ (p->stateGeneration.load(), generation + 1) << what;
        EXPECT_EQ (p->stateLoadDepth.load(), 0) << what;

        processortests::render (*p, silence, 256);
        EXPECT_EQ (p->engine.params.paramJump, 1) << what;
        EXPECT_EQ (p->engine.params.paramJumpStart, 1) << what;

        for (int block = 1; block < 12; ++block)
        {
            processortests::render (*p, silence, 256);
            EXPECT_EQ (p->engine.params.paramJump, 1) << what << " block " << block;
            EXPECT_EQ (p->engine.params.paramJumpStart, 0) << what << " block " << block;
        }

        processortests::render (*p, std::vector<double> (512, 0.0), 256);
        EXPECT_EQ (p->engine.params.paramJump, 0) << what;
    }
}

//==================================================================================================
// Without a readable Default both slots start empty and "INIT". Load X, move a knob, press B: B
// copies A with X's name, map and record; move another knob, press A: A's values and record
// return; B kept what it had.
TEST_F (ABSlots, SwitchingCopiesThenApplies)
{
    getDefaultPresetFile().replaceWithText ("damaged");
    auto p = makeProcessor();
    ASSERT_EQ (p->abSlots.names[0], "INIT");
    ASSERT_FALSE (p->abSlots.filled[0] || p->abSlots.filled[1]);

    const auto x = writeBankPreset ("X.N75Preset", { { ParamIds::delayA, 30.0f }, { ParamIds::tune, 0.0f } });
    PresetData preset;
    ASSERT_TRUE (readPresetFile (x, preset));
    p->applyPresetData (preset, "X");
    p->setLoadedPreset (x.getFullPathName(), "X");
    const auto mapOfX = p->getCurrentSlotValues();
    set (*p, ParamIds::delayB, 5.0f);

    EXPECT_EQ (p->abSlots.switchToSlot (1), 1);
    EXPECT_EQ (p->abSlots.current, 1);
    EXPECT_EQ (p->abSlots.names[1], "X");
    EXPECT_EQ (p->abSlots.valueMaps[1], mapOfX);
    EXPECT_EQ (p->abSlots.infos[1].path, x.getFullPathName());
    EXPECT_EQ (valueOf (*p, ParamIds::delayB), 5.0f);

    set (*p, ParamIds::tune, 10.0f);
    p->setLoadedPreset ({}, "Y");

    EXPECT_EQ (p->abSlots.switchToSlot (0), 2);
    EXPECT_EQ (valueOf (*p, ParamIds::tune), 0.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::delayB), 5.0f);
    EXPECT_EQ (p->getLoadedPresetName(), "X");
    EXPECT_EQ (p->getLoadedPresetPath(), x.getFullPathName());

    EXPECT_EQ (p->abSlots.switchToSlot (1), 2);
    EXPECT_EQ (valueOf (*p, ParamIds::tune), 10.0f);
    EXPECT_EQ (p->getLoadedPresetName(), "Y");
    EXPECT_EQ (p->getLoadedPresetPath(), "");

    // Neither slot ever holds the excluded parameters or POWER.
    auto left = excludedFromPresets;
    left.insert (ParamIds::bypass);

    for (const auto& slot : p->abSlots.slots)
        EXPECT_EQ (keysOf (slot.values), allIdsExcept (*p, left));
}

TEST_F (ABSlots, RefusedSwitchesChangeNothing)
{
    auto p = makeProcessor();
    set (*p, ParamIds::delayA, 3.0f);

    for (const int slot : { 2, -1, 0 })
    {
        EXPECT_EQ (p->abSlots.switchToSlot (slot), 0) << slot;
        EXPECT_EQ (p->abSlots.current, 0) << slot;
        EXPECT_EQ (valueOf (*p, ParamIds::delayA), 3.0f) << slot;
    }
}

// The copy key: the other slot becomes the current settings with this slot's name and map; nothing
// moves, and pressing the other key afterwards applies what was copied. POWER stays out of it.
TEST_F (ABSlots, CopyToTheOtherSlotAndPower)
{
    auto p = makeProcessor();
    p->setCurrentSlotName ("Mine");
    p->setCurrentSlotValues ({ { ParamIds::delayA, 44.0f } });
    set (*p, ParamIds::delayA, 8.0f);
    set (*p, ParamIds::outMixA, 0.25f);
    const auto values = p->getParameterValueMap();

    p->abSlots.copyToOtherSlot();
    EXPECT_EQ (p->abSlots.current, 0);
    EXPECT_EQ (p->getParameterValueMap(), values);
    EXPECT_EQ (p->abSlots.names[1], "Mine");
    EXPECT_EQ (p->abSlots.valueMaps[1], (std::map<juce::String, float> { { ParamIds::delayA, 44.0f } }));
    EXPECT_EQ (p->abSlots.infos[1].name, p->getLoadedPresetName());
    EXPECT_EQ (p->abSlots.slots[1].values.at (ParamIds::delayA), 8.0f);

    set (*p, ParamIds::delayA, 1.0f);
    set (*p, ParamIds::bypass, 1.0f);
    EXPECT_EQ (p->abSlots.switchToSlot (1), 2);
    EXPECT_EQ (valueOf (*p, ParamIds::delayA), 8.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::outMixA), 0.25f);
    EXPECT_EQ (valueOf (*p, ParamIds::bypass), 1.0f);

    set (*p, ParamIds::bypass, 0.0f);
    EXPECT_EQ (p->abSlots.switchToSlot (0), 2);
    EXPECT_EQ (valueOf (*p, ParamIds::delayA), 1.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::bypass), 0.0f);
}

// A rename or move in the browser: slot paths equal to the old path (any case) or inside the old
// folder follow; a neighbour whose name only starts like the folder does not; the loaded path is
// the browser's to set.
TEST_F (ABSlots, PathsFollowAMove)
{
    auto p = makeProcessor();
    const auto bank = getBankRoot().getFullPathName();

    struct Case { juce::String path, from, to, expected; };
    const Case cases[] {
        { bank + "/Bass/Deep.N75Preset", bank + "/Bass", bank + "/Low", bank + "/Low/Deep.N75Preset" },
        { bank + "/BassX.N75Preset", bank + "/Bass", bank + "/Low", bank + "/BassX.N75Preset" },
        { bank + "/bass/deep.N75Preset", bank + "/Bass/Deep.N75Preset", bank + "/Bass/Deeper.N75Preset",
          bank + "/Bass/Deeper.N75Preset" },
        { bank + "/Bass/Sub/A.N75Preset", bank + "/BASS", bank + "/Low", bank + "/Low/Sub/A.N75Preset" },
        { "", bank + "/Bass", bank + "/Low", "" },
    };

    p->setLoadedPreset (bank + "/Bass/Deep.N75Preset", "Deep");

    for (const auto& c : cases)
    {
        p->abSlots.infos[0].path = c.path;
        p->abSlots.infos[1].path = c.path;
        p->updatePresetPathsAfterMove (c.from, c.to);
        EXPECT_EQ (p->abSlots.infos[0].path, c.expected) << c.path;
        EXPECT_EQ (p->abSlots.infos[1].path, c.expected) << c.path;
    }

    EXPECT_EQ (p->getLoadedPresetPath(), bank + "/Bass/Deep.N75Preset");
}

// On a case-sensitive file system "pad" and "Pad" are two presets: a slot that holds the twin
// that did not move keeps its path; one spelled otherwise but naming nothing on disk follows.
TEST_F (ABSlots, ATwinInOtherLetterCaseKeepsItsPathWhenTheOtherMoves)
{
    auto p = makeProcessor();
    const auto folder = getBankRoot().getChildFile ("Twins");
    ASSERT_TRUE (folder.createDirectory());
    const auto twin = folder.getChildFile ("Pad.N75Preset");
    ASSERT_TRUE (twin.replaceWithText ("twin"));
    const auto moved = folder.getChildFile ("pad.N75Preset").getFullPathName();
    const auto target = getBankRoot().getChildFile ("pad.N75Preset").getFullPathName();

    p->abSlots.infos[0].path = twin.getFullPathName();
    p->abSlots.infos[1].path = folder.getChildFile ("PAD.N75Preset").getFullPathName();
    p->updatePresetPathsAfterMove (moved, target);

    EXPECT_EQ (p->abSlots.infos[0].path, twin.getFullPathName());
    EXPECT_EQ (p->abSlots.infos[1].path, target);
    folder.deleteRecursively();
}

//==================================================================================================
// The editor's baseline is taken only for the current state generation and when it differs.
TEST_F (PresetBaseline, EditorUpdatesFollowTheGeneration)
{
    auto p = makeProcessor();
    const auto start = p->getPresetBaseline();
    const std::map<juce::String, float> edited { { ParamIds::delayA, 1.0f } };

    p->updatePresetBaseline ({}, p->presetLoadCounter.load());
    EXPECT_EQ (p->getPresetBaseline(), start);

    p->updatePresetBaseline (edited, p->presetLoadCounter.load() + 1);
    EXPECT_EQ (p->getPresetBaseline(), start);

    p->updatePresetBaseline (edited, p->presetLoadCounter.load());
    EXPECT_EQ (p->getPresetBaseline(), edited);

    // A baseline made before a host state restore is dropped.
    const int before = p->presetLoadCounter.load();
    restore (*p, save (*p));
    p->updatePresetBaseline (start, before);
    EXPECT_NE (p->getPresetBaseline(), start);

    // An empty current slot map leaves the baseline alone.
    const auto now = p->getPresetBaseline();
    p->setCurrentSlotValues ({});
    p->setBaselineFromCurrentSlot();
    EXPECT_EQ (p->getPresetBaseline(), now);
}

TEST_F (PresetBaseline, MapsDiffer)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    using Map = std::map<juce::String, float>;

    struct Case { Map a, b; bool differ; };
    const Case cases[] {
        { {}, {}, false },
        { { { "a", 1.0f } }, { { "a", 1.0f } }, false },
        { { { "a", 1.0f } }, { { "a", 2.0f } }, true },
        { { { "a", 1.0f } }, { { "b", 1.0f } }, true },
        { { { "a", 1.0f } }, { { "a", 1.0f }, { "b", 1.0f } }, true },
        { { { "a", nan } }, { { "a", nan } }, true },
        { { { "a", 0.0f } }, { { "a", -0.0f } }, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameterMapsDiffer (c.a, c.b), c.differ);
}

// The unresolved path of a gone preset counts only while the loaded name is the one it came with.
TEST_F (PresetBaseline, UnresolvedPathBelongsToItsName)
{
    auto p = makeProcessor();
    p->setLoadedPreset ({}, "Gone");
    p->setUnresolvedPreset ("/bank/Gone.N75Preset", "Gone");
    EXPECT_EQ (p->getUnresolvedPresetPath(), "/bank/Gone.N75Preset");

    p->setLoadedPreset ({}, "Other");
    EXPECT_EQ (p->getUnresolvedPresetPath(), "");

    p->setUnresolvedPreset ("/bank/Gone.N75Preset", "Other");
    p->panelRefreshPending.store (0);
    p->clearLoadedPreset();
    EXPECT_EQ (p->getUnresolvedPresetPath(), "");
    EXPECT_EQ (p->getLoadedPresetName(), "Other");
    EXPECT_EQ (p->panelRefreshPending.load(), 1);
}
