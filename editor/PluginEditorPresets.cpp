/*
 * Switches and copies the two compare slots and lights the changed mark when a live parameter
 * differs from the baseline. The bar's name and the baseline belong to the slot: both are handed
 * to the processor before a switch or copy, and read back when switchToSlot returns 2.
 * captureBaseline also mirrors the baseline in the processor, but only while presetLoadCounterSeen
 * is up to date.
 */
#include "editor/PluginEditor.h"

#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// The A/B keys, the copy key, and the editor's side of the preset bar: the loaded preset's name
// and the changed mark, from a baseline of the loaded preset's values.

namespace
{
    juce::String slotLetter (int slot)
    {
        return slot == 1 ? "B" : "A";
    }

    bool valuesDiffer (float a, float b) noexcept
    {
        // Exact comparison without tolerance; a NaN on either side counts as a change, even
        // against another NaN.
        return std::isnan (a) || std::isnan (b) || a != b;
    }
}

//==================================================================================================
juce::String getAbSlotHelpText (PluginProcessor& processor, const juce::String& key)
{
    if (key == "tt_ab")
        return "A/B slots. Click to switch. Not saved in presets.";

    if (key == "tt_abcopy")
        return processor.abSlots.currentIndex() == 1 ? "Copies this setting into A." : "Copies this setting into B.";

    return {};
}

//==================================================================================================
// The keys.

void PluginEditor::setAbButtonStyle (juce::ToggleButton& key, LAFs::ButtonLAF& look)
{
    // The click flips the key before buttonClicked runs, so the A/B key's toggle state there is
    // the slot wanted, not the current one.
    key.setClickingTogglesState (true);
    key.setLookAndFeel (&look);
    key.addListener (this);
    addAndMakeVisible (key);
}

void PluginEditor::registerKeyHelpLines()
{
    for (auto* key : { &abKey, &copyKey })
        panel.addHelpText (key, [this, key] { return getAbSlotHelpText (pluginProcessor, key->getName()); });
}

void PluginEditor::updateAbButtons (int slot)
{
    abKey.setToggleState (slot == 1, juce::dontSendNotification);
    copyKey.setToggleState (slot == 1, juce::dontSendNotification);
    copyKey.repaint();
}

void PluginEditor::buttonClicked (juce::Button* button)
{
    if (button == &abKey)
        switchAbSlot (abKey.getToggleState() ? 1 : 0);
    else if (button == &copyKey)
        copyToOtherSlot();
}

void PluginEditor::switchAbSlot (int slot)
{
    auto& slots = pluginProcessor.abSlots;

    if (bankBar == nullptr || slot == slots.currentIndex())
    {
        // A click has already flipped the key, so it is set back to the slot really in use.
        updateAbButtons (slots.currentIndex());
        return;
    }

    // Stored before the switch, while the slot being left is still the current one; afterwards
    // these calls would write to the slot entered.
    pluginProcessor.setCurrentSlotName (bankBar->presetName);
    pluginProcessor.setCurrentSlotValues (baseline);

    if (slots.switchToSlot (slot) == 2)
    {
        const auto name = pluginProcessor.getCurrentSlotName();
        bankBar->setPresetName (name);

        if (bankBrowser != nullptr)
        {
            bankBrowser->setLoadedName (name);
            bankBrowser->closeSavePanel();
        }

        baseline = pluginProcessor.getCurrentSlotValues();

        // The restored values were stored under another POWER state perhaps; POWER is not part of
        // a compare slot, so the mark must not light for it.
        if (auto it = baseline.find (ParamIds::bypass); it != baseline.end())
            if (auto* raw = pluginProcessor.apvts.getRawParameterValue (ParamIds::bypass))
                it->second = raw->load();

        showStatusMessage ("Now on " + slotLetter (slot) + ": " + name + ".", abStatusMs);
    }
    else
    {
        // Name and baseline stay as they are here, so the mark keeps measuring against the same
        // values.
        showStatusMessage (slotLetter (slot) + " started from " + slotLetter (1 - slot)
                               + "; change something, then compare.",
                           abStatusMs);
    }

    updateAbButtons (slots.currentIndex());
    updateChangedMark();
}

void PluginEditor::copyToOtherSlot()
{
    if (bankBar == nullptr)
        return;

    const int current = pluginProcessor.abSlots.currentIndex();
    pluginProcessor.setCurrentSlotName (bankBar->presetName);
    pluginProcessor.setCurrentSlotValues (baseline);
    pluginProcessor.abSlots.copyToOtherSlot();

    showStatusMessage ("Copied " + slotLetter (current) + " over " + slotLetter (1 - current)
                           + "; both slots now match.",
                       abStatusMs);
}

//==================================================================================================
// The baseline and the changed mark.

void PluginEditor::captureBaseline()
{
    baseline = pluginProcessor.getParameterValueMap();

    if (baseline.empty())
        return;

    const juce::ScopedLock sl (pluginProcessor.lock);

    // Skipped once a newer state has been loaded than the editor has seen: its baseline must
    // survive until followStateLoad takes it. The lock is held over both check and write.
    if (presetLoadCounterSeen == pluginProcessor.presetLoadCounter.load()
        && parameterMapsDiffer (pluginProcessor.presetBaseline, baseline))
        pluginProcessor.presetBaseline = baseline;
}

void PluginEditor::updateChangedMark()
{
    pluginProcessor.updatePresetBaseline (baseline, presetLoadCounterSeen);

    if (bankBar == nullptr || baseline.empty())
        return;

    bool changed = false;

    for (const auto& [id, value] : baseline)
    {
        if (isExcludedFromPresets (id))
            continue;

        // An id without a parameter is passed over and cannot light the mark. With a baseline of
        // 0.5, a value of 0.6 lights it and a return to exactly 0.5 clears it at the next check.
        if (auto* raw = pluginProcessor.apvts.getRawParameterValue (id))
        {
            if (valuesDiffer (raw->load(), value))
            {
                changed = true;
                break;
            }
        }
    }

    bankBar->setChangedMark (changed);
}

void PluginEditor::loadedPresetNameChanged (const juce::String& name)
{
    if (bankBrowser != nullptr)
        bankBrowser->setLoadedName (name);

    // Captured first, since the current slot is given the new baseline; the mark is then cleared
    // directly rather than on the next tick.
    captureBaseline();
    pluginProcessor.setCurrentSlotValues (baseline);

    if (bankBar != nullptr)
    {
        bankBar->setPresetName (name);
        bankBar->setChangedMark (false);
    }
}
