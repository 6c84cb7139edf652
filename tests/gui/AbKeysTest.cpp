/*
 * Plays the A/B key, the copy key and the changed mark against an open editor, then compares what
 * the bar, the browser, the help strip and the processor report. A test opens the editor, acts
 * through click(), setParameter() or the browser's callbacks, and reads the result back. Parameter
 * edits and host loads need a tick() before the editor is checked, while key clicks and browser
 * loads must show at once. Time is a counter moved by hand, so a message's hold passes without
 * waiting.
 */
#include "EditorFixture.h"

#include "processor/ParameterLayout.h"
#include "storage/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
    struct AbKeys : guitest::EditorFixture
    {
        // What a mouse click does to a key: a key that toggles flips first, then its listeners hear it.
        void click (juce::ToggleButton& key)
        {
            // The flip comes before the listener call because the handler is meant to find the key
            // already in its new state. The copy key keeps its state through a click, as its own
            // test checks.
            if (key.getClickingTogglesState())
                key.setToggleState (! key.getToggleState(), juce::dontSendNotification);

            // The handler is called directly rather than through the message queue, so its effects
            // can be read on the next line.
            editor->buttonClicked (&key);
        }

        // The text last asked of the help strip (it may still be fading in).
        juce::String strip() const { return editor->tooltipStrip.getPendingText(); }

        juce::String helpLineOf (juce::Component& component) const { return editor->panel.getHelpTextOf (component); }

        bool changedMark() const { return editor->bankBar->changedMark; }
    };
}

//==================================================================================================
TEST_F (AbKeys, AnEmptySlotStartsFromTheOtherThenSwitchingBackRestoresIt)
{
    processor.abSlots.filled = { false, false };     // as after a start without a readable Default
    auto& e = open();
    ASSERT_FALSE (e.abKey.getToggleState());
    EXPECT_EQ (helpLineOf (e.abKey), "A/B slots. Click to switch. Not saved in presets.");
    EXPECT_EQ (helpLineOf (e.copyKey), "Copies this setting into B.");

    click (e.abKey);
    EXPECT_EQ (strip(), "B started from A; change something, then compare.");
    EXPECT_TRUE (e.abKey.getToggleState());
    EXPECT_TRUE (e.copyKey.getToggleState());
    EXPECT_EQ (processor.abSlots.currentIndex(), 1);
    EXPECT_EQ (helpLineOf (e.copyKey), "Copies this setting into A.");

    // Changed while B is current, so that A and B differ and the return to A can be seen in the
    // value.
    setParameter ("ct_n75_delaya_s", 20.0f);
    clock += 5000;                          // past the first message's hold
    click (e.abKey);
    EXPECT_EQ (strip(), "Now on A: Default.");
    EXPECT_FALSE (e.abKey.getToggleState());
    EXPECT_FALSE (e.copyKey.getToggleState());
    EXPECT_NE (rawValue ("ct_n75_delaya_s"), 20.0f);
    EXPECT_TRUE (e.isStatusMessageHeld());
}

TEST_F (AbKeys, EachSlotKeepsTheNameTheBarShowedForIt)
{
    auto& e = open();
    click (e.abKey);                                        // B starts from A ("Default")
    // Stands in for the browser reporting a new name while B is current. It must stay with B:
    // going back to A shows Default again in both the bar and the browser.
    e.bankBrowser->onPresetNameChanged ("Bright B");
    click (e.abKey);                                        // back on A

    EXPECT_EQ (e.bankBar->presetName, "Default");
    EXPECT_EQ (e.bankBrowser->getLoadedName(), "Default");

    click (e.abKey);
    EXPECT_EQ (e.bankBar->presetName, "Bright B");
    EXPECT_EQ (strip(), "Now on B: Bright B.");
}

TEST_F (AbKeys, TheCopyKeyCopiesIntoTheOtherSlotWithoutToggling)
{
    auto& e = open();
    click (e.abKey);                                        // on B
    // Without a difference between the slots the copy could not be told from doing nothing.
    setParameter ("ct_n75_delayb_s", 30.0f);

    clock += 5000;
    click (e.copyKey);
    EXPECT_EQ (strip(), "Copied B over A; both slots now match.");
    EXPECT_TRUE (e.copyKey.getToggleState());               // still showing the slot it copies into

    click (e.abKey);                                        // A now holds what B had
    EXPECT_FLOAT_EQ (rawValue ("ct_n75_delayb_s"), 30.0f);
}

TEST_F (AbKeys, AKeyOutOfStepWithTheProcessorOnlyResyncs)
{
    auto& e = open();
    e.abKey.setToggleState (true, juce::dontSendNotification);     // shows B while A is current

    // The click flips the key from on to off, which asks for slot A. As A is already current, no
    // switch happens and no message appears.
    click (e.abKey);                                                // now asks for A, which is current
    EXPECT_EQ (processor.abSlots.currentIndex(), 0);
    EXPECT_FALSE (e.abKey.getToggleState());
    EXPECT_EQ (strip(), juce::String());
}

//==================================================================================================
TEST_F (AbKeys, TheChangedMarkFollowsTheParametersThatPresetsHold)
{
    auto& e = open();
    e.loadedPresetNameChanged ("Loaded");
    ASSERT_FALSE (changedMark());

    struct Case
    {
        const char* id;
        float changed;
        bool lights;
    };

    // The first three are values a preset holds, so moving them lights the mark. The other five
    // can change without making the preset count as changed.
    const Case cases[] {
        { "ct_n75_delaya_s", 20.0f, true },
        { "ct_n75_recirca_s", 0.5f, true },
        { "ct_n75_bypass_b", 1.0f, true },
        { "ct_n75_hold_b", 1.0f, false },
        { "ct_n75_mute_b", 1.0f, false },
        { "ct_n75_triggerfire_b", 1.0f, false },
        { "ct_n75_outputs_s", 1.0f, false },
        { "ct_n75_infodump_b", 1.0f, false },
    };

    for (const auto& c : cases)
    {
        const float before = rawValue (c.id);
        setParameter (c.id, c.changed);
        tick();
        EXPECT_EQ (changedMark(), c.lights) << c.id;

        // Putting the value back must turn the mark off, so the mark reflects a comparison with
        // the baseline and not merely that something moved. It also gives the next case a clean
        // start.
        setParameter (c.id, before);
        tick();
        EXPECT_FALSE (changedMark()) << c.id << " back";
    }
}

TEST_F (AbKeys, ALoadFromTheBrowserClearsTheMarkAtOnceAndBecomesTheSlot)
{
    auto& e = open();
    setParameter ("ct_n75_delaya_s", 20.0f);
    tick();
    ASSERT_TRUE (changedMark());

    // No parameter moves here: the current values, with Delay A at 20, become the new reference in
    // the editor, the slot and the processor. No tick follows, as the mark must clear within the
    // call.
    e.bankBrowser->onPresetLoaded ("Fresh Load");
    EXPECT_FALSE (changedMark());
    EXPECT_EQ (e.bankBar->presetName, "Fresh Load");
    EXPECT_EQ (e.bankBrowser->getLoadedName(), "Fresh Load");
    EXPECT_FLOAT_EQ (e.baseline.at ("ct_n75_delaya_s"), 20.0f);
    EXPECT_FLOAT_EQ (processor.getCurrentSlotValues().at ("ct_n75_delaya_s"), 20.0f);
    EXPECT_FLOAT_EQ (processor.getPresetBaseline().at ("ct_n75_delaya_s"), 20.0f);
    // Parameters that never light the mark have no entry in the baseline.
    EXPECT_EQ (e.baseline.count ("ct_n75_infodump_b"), 0u);
}

TEST_F (AbKeys, RestoringASlotStoredUnderAnotherPowerStateLeavesTheMarkOff)
{
    auto& e = open();
    e.loadedPresetNameChanged ("Loaded");
    click (e.abKey);                                        // B from A, POWER on (value 0)
    setParameter (ParamIds::bypass, 1.0f);                  // POWER switched on B
    tick();
    ASSERT_TRUE (changedMark());

    click (e.abKey);                                        // back to A, which was stored with POWER 0
    EXPECT_FLOAT_EQ (rawValue (ParamIds::bypass), 1.0f);    // POWER is not part of a slot
    EXPECT_FALSE (changedMark());

    // The mark was off with POWER at 1 and lights at 0, so the switch to A took the live POWER
    // value into the baseline instead of the stored 0.
    setParameter (ParamIds::bypass, 0.0f);
    tick();
    EXPECT_TRUE (changedMark());
}

TEST_F (AbKeys, ReopeningKeepsTheNameAndTheChangedMark)
{
    auto& e = open();
    e.loadedPresetNameChanged ("Kept");
    setParameter ("ct_n75_delaya_s", 20.0f);
    tick();
    ASSERT_TRUE (changedMark());

    close();
    // The name and the baseline have to outlive the first editor, so the checks go through the new
    // reference.
    auto& reopened = open();
    EXPECT_EQ (reopened.bankBar->presetName, "Kept");
    EXPECT_TRUE (changedMark());
}

TEST_F (AbKeys, AHostStateLoadIsFollowedWithinOneTick)
{
    struct Case
    {
        const char* loadedName;
        const char* shown;
    };

    // A state without a preset name is shown as INIT in the bar and the browser.
    for (const auto& c : { Case { "Session Sound", "Session Sound" }, Case { "", "INIT" } })
    {
        PluginProcessor source;
        {
            const juce::ScopedLock sl (source.lock);
            source.loadedPresetName = c.loadedName;
        }
        // Moves Delay A without touching the source's baseline, so the saved state already counts
        // as changed when it is loaded.
        source.apvts.getParameter ("ct_n75_delaya_s")->setValueNotifyingHost (0.1f);
        juce::MemoryBlock state;
        source.getStateInformation (state);

        auto& e = open();
        // An open save panel and a width of 900 are set up before the load: the panel must close,
        // and the width must be found in the state that replaced the old one.
        e.bankBrowser->savePanel.setVisible (true);
        e.setSize (900, 293);

        processor.setStateInformation (state.getData(), (int) state.getSize());
        // The differing counters show that the load is still unseen by the editor, so what follows
        // is the work of the single tick.
        ASSERT_NE (processor.presetLoadCounter.load(), e.presetLoadCounterSeen);
        tick();

        EXPECT_EQ (e.bankBar->presetName, c.shown);
        EXPECT_EQ (e.bankBrowser->getLoadedName(), c.shown);
        EXPECT_FALSE (e.bankBrowser->savePanel.isVisible());
        EXPECT_EQ ((int) processor.apvts.state.getProperty (PresetKeys::windowWidth), 900);
        // The state's baseline is the source's loaded preset, from which its Delay A had moved.
        EXPECT_EQ (e.baseline, processor.getPresetBaseline());
        EXPECT_TRUE (changedMark());
        close();
    }
}

//==================================================================================================
TEST (HelpTexts, AbKeysNameTheOtherSlot)
{
    PluginProcessor processor;

    EXPECT_EQ (getAbSlotHelpText (processor, "tt_ab"), "A/B slots. Click to switch. Not saved in presets.");
    EXPECT_EQ (getAbSlotHelpText (processor, "tt_abcopy"), "Copies this setting into B.");
    // Set directly, without an editor or a switch: the copy text is worked out from the
    // processor's current slot on each call.
    processor.abSlots.current = 1;
    EXPECT_EQ (getAbSlotHelpText (processor, "tt_abcopy"), "Copies this setting into A.");
    EXPECT_EQ (getAbSlotHelpText (processor, "other"), "");
}
