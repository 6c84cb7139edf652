/*
 * Drives a real panel and its processor by hand: synthetic mouse calls go to the controls, and
 * MIDI messages go through processBlock in blocks of 512 samples. The two sides meet in the
 * processor's MidiMapManager, whose learnTarget is set by a click and used up by the next
 * controller or note, and whose ccToParam and noteToParam arrays then route later messages. Tests
 * read the outcome back from those arrays, the parameters, the open inline menu's pages or the
 * pixels of the painted overlay. Some tests write the arrays directly when the mapping is only a
 * starting point. Timers are not waited for; their callbacks are called directly.
 */
#include "PanelFixture.h"

#include "panel/ControlMenu.h"
#include "panel/LearnOverlay.h"
#include "panel/MidiMappingText.h"
#include "processor/ParameterLayout.h"
#include "support/HostAudio.h"

#include <gtest/gtest.h>

// MIDI learn from the panel: learn mode arms the clicked control, the processor's MIDI path then
// binds the next controller to it and moves it; the overlay labels what is mapped; right clicks
// and long presses open the forget menu and the shared control menu.

namespace
{
    using guitest::PanelFixture;
    namespace overlay = panelparts::learnoverlay;

    // Adds MIDI, learn mode and menu helpers to the panel fixture. The map lives both in memory
    // and in the Current map file, so construction and destruction have to deal with both.
    struct PanelMidiLearn : PanelFixture
    {
        static constexpr int blockSize = 512;

        // Each test starts from an empty map, whatever an earlier test of the program saved, and
        // leaves none behind.
        PanelMidiLearn()
        {
            // The base fixture, and the processor with it, exists before this body runs, so
            // deleting the file alone would not undo a map already in memory. The map is emptied
            // before the window opens, so the panel starts with nothing mapped.
            forgetSavedMaps();
            processor.setRateAndBufferSizeDetails (48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
            openAt (PluginEditor::designWidth);
        }

        ~PanelMidiLearn() override
        {
            // The window closes first and the file is deleted last, so nothing written while
            // closing can reach the next test.
            close();
            MidiMapManager::getCurrentFile().deleteFile();
        }

        void forgetSavedMaps()
        {
            MidiMapManager::getCurrentFile().deleteFile();
            map().clearAll();
            // The saved arrays are reset along with the live map. The value -1 stands for "no
            // parameter", here as in learnTarget and in the lookups by parameter.
            map().savedCcToParam.fill (-1);
            map().savedNoteToParam.fill (-1);
        }

        MidiMapManager& map() { return processor.midiMap; }
        // This is the parameter's index within the MIDI map, the number that ccToParam,
        // noteToParam and learnTarget hold. Gesture counts use the fixture's indexOf instead, so
        // the two must not be swapped.
        int mapIndex (const char* id) { return map().indexOfParameterId (id); }

        // One host block through the processor with these MIDI messages at its start.
        void render (std::initializer_list<juce::MidiMessage> messages)
        {
            // processBlock takes one buffer for both input and output, so it must have as many
            // channels as the larger side. With 2 inputs and 4 outputs, for example, it gets 4.
            const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
            juce::AudioBuffer<double> buffer (channels, blockSize);
            buffer.clear();
            juce::MidiBuffer midi;

            // All messages share sample position 0, and the buffer keeps them in the order they
            // were added. An empty list still renders one silent block.
            for (const auto& m : messages)
                midi.addEvent (m, 0);

            processor.processBlock (buffer, midi);
        }

        void controller (int cc, int value) { render ({ juce::MidiMessage::controllerEvent (1, cc, value) }); }
        void noteOn (int note) { render ({ juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) }); }

        void setLearn (bool on)
        {
            // A click flips the key, so it is sent only when the state differs. Calling this with
            // the state already set is harmless, which lets learn() be used several times in a
            // row.
            if (panel().midiLearnKey.getToggleState() != on)
                guitest::click (panel().midiLearnKey);
        }

        // Learn mode on, a left click on the control, then a controller: learned and dispatched.
        void learn (juce::Component& control, juce::Point<int> at, int cc, int value)
        {
            // Learn mode is left on afterwards. A test that wants ordinary clicks or an unpainted
            // panel has to call setLearn (false) itself.
            setLearn (true);
            pressAndRelease (control, at);
            controller (cc, value);
        }

        void pressAndRelease (juce::Component& control, juce::Point<int> at, Mods mods = left())
        {
            press (control, at, mods);
            release (control, at, mods);
        }

        // Returns null when no menu is open. The pointer goes into the menu's own page list, so
        // fetch it again after showing another page or reopening the menu.
        const InlineMenu::Page* openPage()
        {
            auto& menu = editor->inlineMenu;
            return menu.isOpen() ? &menu.getPages()[(size_t) menu.getCurrentPage()] : nullptr;
        }

        juce::StringArray openPageTexts()
        {
            // Separators become "--" so that a single comparison checks both the entries and their
            // grouping. A closed menu gives an empty array.
            juce::StringArray texts;

            if (const auto* page = openPage())
                for (const auto& item : *page)
                    texts.add (item.isSeparator ? juce::String ("--") : item.text);

            return texts;
        }

        juce::Image renderOverlay()
        {
            // Only the painting done over the children is drawn, not the controls themselves. Any
            // inked pixel in the image therefore comes from the overlay.
            return guitest::render (N75Panel::panelWidth, N75Panel::panelHeight,
                                    [this] (juce::Graphics& g) { panel().paintOverChildren (g); });
        }

        // The overlay box the panel paints for a learnable control.
        overlay::Box boxOf (const N75Panel::LearnableControl& learnable)
        {
            const auto& control = *learnable.control;
            const auto bounds = control.component().getBounds();

            // A band slider's box surrounds its cap rather than the whole component, so it moves
            // with the value. Work it out only after the last change to the control.
            if (control.role == N75Panel::Control::Role::bandSlider)
                return overlay::boxAroundCap (bounds, control.slider()->getPositionOfValue (control.slider()->getValue()));

            return overlay::boxAround (bounds, control.has (N75Panel::Control::roundHighlight));
        }
    };

    // Allows a difference of up to 8, so that blending at the edges does not fail an exact
    // comparison.
    bool isMappedBlue (juce::Colour c) { return guitest::colourNear (c, juce::Colour (overlay::mappedArgb), 8); }
}

//==================================================================================================
TEST_F (PanelMidiLearn, EveryBoundControlCanBeLearnedAndTheHiddenKeyCannot)
{
    const auto& learnables = panel().getLearnableControls();
    // 26 + 1 + 20 + 1 makes 48. Adding or removing a learnable control means changing the matching
    // term here.
    EXPECT_EQ (learnables.size(), 26u + 1u + 20u + 1u);  // the sliders, the routing selector, the keys, the pad

    for (const auto& learnable : learnables)
        EXPECT_EQ (learnable.index, mapIndex (learnable.control->parameterId)) << learnable.control->parameterId;

    for (const auto& learnable : learnables)
        EXPECT_NE (&learnable.control->component(), &panel().infoDumpKey);
}

TEST_F (PanelMidiLearn, ALearnedKnobAndKeyFollowTheirControllersThroughTheMidiPath)
{
    auto& knob = panel().delayA;
    auto& key = panel().phaseInKey;
    const double knobBefore = knob.getValue();

    // Armed by a click: the knob does not move and the key does not toggle.
    setLearn (true);
    // Moves 42 pixels upwards, which would normally turn the knob, so the unchanged value below
    // shows that learn mode holds back drags as well as clicks.
    press (knob, { 62, 62 });
    drag (knob, { 62, 20 });
    release (knob, { 62, 20 });
    EXPECT_EQ (map().learnTarget.load(), mapIndex (ParamIds::delayA));
    EXPECT_EQ (knob.getValue(), knobBefore);

    // The first controller after arming binds and also clears the target, so a second controller
    // would not be bound to the same knob by accident.
    controller (20, 100);
    EXPECT_EQ (map().ccToParam[20].load(), mapIndex (ParamIds::delayA));
    EXPECT_EQ (map().learnTarget.load(), -1);

    learn (key, { 75, 30 }, 21, 127);
    EXPECT_EQ (map().ccToParam[21].load(), mapIndex (ParamIds::phaseIn));
    setLearn (false);

    // The controllers move them from now on.
    auto& delay = parameter (ParamIds::delayA);
    // The controller range 0 to 127 covers the whole parameter range: 0 gives the normalised value
    // 0.0 and 127 gives 1.0, both converted to the parameter's own units for the comparison.
    controller (20, 0);
    EXPECT_EQ (knob.getValue(), delay.convertFrom0to1 (0.0f));
    controller (20, 127);
    EXPECT_EQ (knob.getValue(), delay.convertFrom0to1 (1.0f));
    // The key is already on because the value 127 that taught it controller 21 was also dispatched
    // to it. Controller 20 has not touched it since.
    EXPECT_TRUE (key.getToggleState());
    controller (21, 0);
    EXPECT_FALSE (key.getToggleState());
    controller (21, 127);
    EXPECT_TRUE (key.getToggleState());
}

// The pad is learned like any control, from a click on its face while learn is on; the learned
// note then fires the pad voice, and the pad's own menu names the mapping and forgets it.
TEST_F (PanelMidiLearn, ThePadLearnedByAClickIsFiredByItsNoteAndItsMenuForgetsIt)
{
    auto& pad = panel().triggerPad;
    const juce::Point<int> onFace { 103, 57 };
    const int trigger = mapIndex (ParamIds::triggerFire);
    guitest::GestureLog gestures (processor);

    setLearn (true);
    pressAndRelease (pad, onFace);
    EXPECT_EQ (map().learnTarget.load(), trigger);
    EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::triggerFire)), 0) << "the click only armed learn";

    noteOn (48);
    EXPECT_EQ (map().noteToParam[48].load(), trigger);
    // Note 48 reads as C3, so in this naming note 60 is C4.
    EXPECT_EQ (panel().getMidiMappingText (trigger), "Note C3");
    setLearn (false);

    // REPEAT HOLD captures a tone for the pad to play; the note then starts the pad voice.
    {
        // 200 ms of tone at 48 kHz is 9600 samples, played before hold goes on. Another 100 ms, or
        // 4800 samples, follows with hold on, so there is sound to capture.
        testsupport::HostAudio audio (processor, false, 48000.0, blockSize);
        const auto tone = audio.sine (330.0, 0.5f);
        audio.renderMs (200.0, tone);
        processor.setSwitchParameter (ParamIds::hold, true);
        audio.renderMs (100.0, tone);
    }

    // Preparing again and rendering an empty block leaves the pad ready but silent. Both states
    // are asserted, because the later change of padPlaying from 0 to 1 means something only from
    // this starting point.
    processor.prepareToPlay (48000.0, blockSize);
    render ({});
    ASSERT_EQ (processor.engine.padReady.load(), 1);
    ASSERT_EQ (processor.engine.padPlaying.load(), 0);
    noteOn (60);
    EXPECT_EQ (processor.engine.padPlaying.load(), 0) << "a note of no mapping";
    noteOn (48);
    EXPECT_EQ (processor.engine.padPlaying.load(), 1);
    // The pad's lit state is refreshed by its timer, so the callback is run by hand instead of
    // waiting for it.
    pad.timerCallback();
    EXPECT_TRUE (pad.showsLit());

    // The pad's right click opens its own menu, which forgets the note and saves the map.
    pressAndRelease (pad, onFace, right());
    // Stops the test here if no menu opened, since the next line reads the last entry.
    ASSERT_GT (openPageTexts().size(), 0);
    EXPECT_EQ (openPageTexts()[openPageTexts().size() - 1], "MIDI Forget (Note C3)");
    EXPECT_TRUE (guitest::clickMenuItem (editor->inlineMenu, N75Panel::TriggerPad::forgetId));
    EXPECT_EQ (map().getNoteForParameter (trigger), -1);
    // Forgetting also writes the map out, which clears the dirty flag.
    EXPECT_FALSE (map().dirty.load());
    EXPECT_EQ (gestures.openGestures(), 0);
}

TEST_F (PanelMidiLearn, ForgetFromTheMenuRemovesOnlyThatMapping)
{
    learn (panel().delayA, { 62, 62 }, 20, 64);
    learn (panel().delayB, { 62, 62 }, 22, 64);
    learn (panel().phaseInKey, { 75, 30 }, 21, 127);
    setLearn (false);
    ASSERT_EQ (map().getCcForParameter (mapIndex (ParamIds::delayA)), 20);

    // The knob's right click opens its forget menu and moves nothing.
    const double value = panel().delayA.getValue();
    pressAndRelease (panel().delayA, { 62, 62 }, right());
    EXPECT_EQ (openPageTexts(), juce::StringArray ({ "MIDI Forget (CC 20)" }));
    EXPECT_EQ (panel().delayA.getValue(), value);

    editor->inlineMenu.choose (1);
    EXPECT_EQ (map().getCcForParameter (mapIndex (ParamIds::delayA)), -1);
    EXPECT_EQ (map().getCcForParameter (mapIndex (ParamIds::delayB)), 22);
    EXPECT_EQ (map().getCcForParameter (mapIndex (ParamIds::phaseIn)), 21);
    EXPECT_FALSE (map().dirty.load());                  // saved into the Current map file

    // A controller value of 0 would send the knob to its minimum if the mapping were still there,
    // so an unchanged value proves it is gone.
    controller (20, 0);
    EXPECT_EQ (panel().delayA.getValue(), value);

    // The key's menu works alike; an unmapped control opens none.
    pressAndRelease (panel().phaseInKey, { 75, 30 }, right());
    EXPECT_EQ (openPageTexts(), juce::StringArray ({ "MIDI Forget (CC 21)" }));
    editor->inlineMenu.choose (1);
    EXPECT_EQ (map().getCcForParameter (mapIndex (ParamIds::phaseIn)), -1);

    pressAndRelease (panel().adjust, { 43, 44 }, right());
    EXPECT_FALSE (editor->inlineMenu.isOpen());
}

TEST_F (PanelMidiLearn, MappingTextsNameTheLowestControllerAndNote)
{
    const int pitch = mapIndex (ParamIds::pitch), hold = mapIndex (ParamIds::hold), tune = mapIndex (ParamIds::tune);
    // The arrays are indexed by controller or note number and hold the parameter index, so several
    // entries can point at one parameter. Tune is given 9 before 7 to show that the lowest number
    // wins, not the first one written.
    map().ccToParam[1] = pitch;
    map().noteToParam[60] = pitch;
    map().noteToParam[51] = hold;
    map().ccToParam[9] = tune;
    map().ccToParam[7] = tune;

    struct Case { int index; const char* text; const char* plain; const char* label; };

    // The three strings are the panel text, the plain text and the short overlay label. Only the
    // first and last carry the plus-minus range, and it appears for pitch's note but not for
    // hold's. The literal is split before "12" because a hex escape would otherwise swallow those
    // digits. An unmapped parameter and the index -1 both give empty text.
    const Case cases[] {
        { pitch, "CC 1, C4 \xc2\xb1" "12", "CC 1, Note C4", "CC1 C4\xc2\xb1" "12" },
        { hold, "Note D#3", "Note D#3", "D#3" },
        { tune, "CC 7", "CC 7", "CC7" },
        { mapIndex (ParamIds::adjust), "", "", "" },
        { -1, "", "", "" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (panel().getMidiMappingText (c.index), juce::String::fromUTF8 (c.text)) << c.index;
        EXPECT_EQ (panelparts::describeMidiMappingPlainly (map(), c.index), juce::String::fromUTF8 (c.plain)) << c.index;
        EXPECT_EQ (panelparts::labelMidiMapping (map(), c.index), juce::String::fromUTF8 (c.label)) << c.index;
    }
}

//==================================================================================================
TEST_F (PanelMidiLearn, TheOverlayLabelsExactlyTheMappedControlsAndMarksTheArmedOne)
{
    learn (panel().delayA, { 62, 62 }, 20, 64);
    learn (panel().phaseInKey, { 75, 30 }, 21, 127);
    learn (panel().lowCutB, { 48, 39 }, 23, 10);
    map().noteToParam[60] = mapIndex (ParamIds::pitch);
    // Learn mode is still on from the learn() calls above, so this click arms the fader. No
    // controller follows, so it stays armed while the overlay is painted.
    pressAndRelease (panel().outputB, { 38, 100 });        // armed, not yet learned
    ASSERT_TRUE (panel().isMidiLearnActive());

    const auto image = renderOverlay();
    const std::set<const juce::Component*> mapped { &panel().delayA, &panel().phaseInKey, &panel().lowCutB, &panel().pitch };
    int labels = 0;

    for (const auto& learnable : panel().getLearnableControls())
    {
        auto box = boxOf (learnable);
        const auto& component = learnable.control->component();
        const auto name = juce::String (learnable.control->parameterId);
        // Samples the middle of the box's left edge, where the outline runs whatever the shape of
        // the box.
        const juce::Point<int> edge (juce::roundToInt (box.area.getX()), juce::roundToInt (box.area.getCentreY()));

        if (&component == &panel().outputB)
        {
            EXPECT_TRUE (guitest::colourNear (image.getPixelAt (edge.x, edge.y), juce::Colour (overlay::armedOutlineArgb), 8)) << name;
            // The centre must be clearly filled, with an alpha above 64 of 255, so an outline
            // alone would not pass.
            EXPECT_GT (image.getPixelAt (juce::roundToInt (box.area.getCentreX()), edge.y).getAlpha(), 0x40) << name;
            continue;
        }

        if (mapped.count (&component) == 0)
        {
            // An unmapped control still gets a box in learn mode, just not in the mapped colour.
            EXPECT_GT (image.getPixelAt (edge.x, edge.y).getAlpha(), 0) << name;
            EXPECT_FALSE (isMappedBlue (image.getPixelAt (edge.x, edge.y))) << name;
            continue;
        }

        // The label text has to be set first, because the label's area is worked out from the box
        // that carries it.
        box.label = panelparts::labelMidiMapping (map(), learnable.index);
        const auto label = overlay::labelArea (box);
        EXPECT_TRUE (isMappedBlue (image.getPixelAt (juce::roundToInt (label.getCentreX()), juce::roundToInt (label.getY() + 1.5f))))
            << name;
        EXPECT_TRUE (isMappedBlue (image.getPixelAt (edge.x, edge.y))) << name;
        ++labels;
    }

    // Delay A, phase in, low cut B and pitch. The count also catches a mapped control that is
    // absent from the learnable list, which the loop would pass over silently.
    EXPECT_EQ (labels, 4);

    // Without learn mode nothing is painted over the controls.
    setLearn (false);
    EXPECT_EQ (guitest::countInkedPixels (renderOverlay(), { 0, 0, N75Panel::panelWidth, N75Panel::panelHeight }), 0);
}

//==================================================================================================
TEST_F (PanelMidiLearn, TheRepeatHoldKeysMenuSetsGridLockSubdivisionAndCutOnRelease)
{
    guitest::GestureLog gestures (processor);
    map().noteToParam[36] = mapIndex (ParamIds::hold);

    // The forget entry and the separator before it appear because note 36 (C2) was mapped above.
    // The right click must not switch the key itself.
    pressAndRelease (panel().holdKey, { 53, 25 }, right());
    EXPECT_EQ (openPageTexts(), juce::StringArray ({ "Grid Lock", "Grid Subdivision", "Cut on Release", "--", "MIDI Forget (Note C2)" }));
    EXPECT_FALSE (panel().holdKey.getToggleState());

    editor->inlineMenu.choose (panelparts::controlmenu::gridLockId);
    EXPECT_EQ (rawValue (ParamIds::glHold), 1.0f);
    // One menu choice must be one complete gesture, begun and ended once, so that a host sees a
    // single closed edit.
    EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::glHold)), 1);
    EXPECT_EQ (gestures.endedFor (indexOf (ParamIds::glHold)), 1);

    // The subdivision page ticks the current value; "1/8 T" sets index 12.
    pressAndRelease (panel().holdKey, { 53, 25 }, right());
    EXPECT_TRUE (openPage()->at (0).ticked);
    // Page 1 holds the subdivisions, laid out as segments inside the items, so the search below
    // goes through both levels. The result stays -1 if nothing is ticked.
    editor->inlineMenu.showPage (1);
    int tickedIndex = -1;

    for (const auto& item : *openPage())
        for (const auto& segment : item.segments)
            if (segment.ticked)
                tickedIndex = panelparts::controlmenu::subdivisionOfId (segment.id);

    // The test has not set the subdivision yet, so this is the value it starts with.
    EXPECT_EQ (tickedIndex, 13);
    EXPECT_EQ (openPage()->at (4).segments[0].helpText, "GRID SUBDIVISION 1/2: Two beats, half a bar.");
    // The entry with id 312 sets the parameter to 12. That differs from the 13 ticked above, so
    // the check cannot pass without a change.
    editor->inlineMenu.choose (312);
    EXPECT_EQ (rawValue (ParamIds::gridSubdiv), 12.0f);

    pressAndRelease (panel().holdKey, { 53, 25 }, right());
    editor->inlineMenu.choose (panelparts::controlmenu::cutOnReleaseId);
    EXPECT_EQ (rawValue (ParamIds::holdCut), 1.0f);

    pressAndRelease (panel().holdKey, { 53, 25 }, right());
    editor->inlineMenu.choose (panelparts::controlmenu::forgetId);
    EXPECT_EQ (map().getNoteForParameter (mapIndex (ParamIds::hold)), -1);
    EXPECT_EQ (gestures.openGestures(), 0);
}

TEST_F (PanelMidiLearn, TheMuteKeysMenuHasNoCutOnReleaseAndGridLockRunsTheCustomActionOnlyWhenSwitchingOn)
{
    pressAndRelease (panel().muteKey, { 53, 25 }, right());
    // The mute key has no mapping here, so the separator and the forget entry are missing too.
    EXPECT_EQ (openPageTexts(), juce::StringArray ({ "Grid Lock", "Grid Subdivision" }));
    editor->inlineMenu.dismiss();

    int snapped = 0;
    // Opens the trim start menu afresh with the same action, since choosing an entry closes the
    // menu. The action counts its calls in snapped.
    const auto showTrimStartMenu = [&]
    {
        panel().showControlMenuFor (ParamIds::glTrimStart, [&snapped] { ++snapped; }, ParamIds::trimStart);
    };

    showTrimStartMenu();
    editor->inlineMenu.choose (panelparts::controlmenu::gridLockId);
    EXPECT_EQ (rawValue (ParamIds::glTrimStart), 1.0f);
    EXPECT_EQ (snapped, 1);

    // Grid lock is on by now, so the same entry switches it off. The value returns to 0 while the
    // count stays at 1.
    showTrimStartMenu();
    editor->inlineMenu.choose (panelparts::controlmenu::gridLockId);
    EXPECT_EQ (rawValue (ParamIds::glTrimStart), 0.0f);
    EXPECT_EQ (snapped, 1);

    // A menu without an editor above its anchor does not open, and drops its action.
    N75Panel alone (processor);
    alone.showControlMenuFor (ParamIds::glTrimStart, [&snapped] { ++snapped; }, {});
    EXPECT_FALSE (editor->inlineMenu.isOpen());
    EXPECT_FALSE (alone.showMidiForgetMenu (mapIndex (ParamIds::delayA), &alone.delayA));
}

//==================================================================================================
TEST_F (PanelMidiLearn, ALongPressOpensTheMenuAndTheControlKeepsWhatItHad)
{
    guitest::GestureLog gestures (processor);
    map().ccToParam[30] = mapIndex (ParamIds::outMixA);
    auto& fader = panel().outputA;
    auto& hold = panel().menuHold;
    const double value = fader.getValue();

    // The press jumps the cap to the mouse; the hold opens the forget menu and gives the value back.
    const auto pressAt = guitest::mouseAt (fader, { 38, 200 }, left());
    // The fader and the long press detector both need the press, so each is given it directly. The
    // assertion that the value moved matters: without it, the later check that the value came back
    // would prove nothing.
    press (fader, { 38, 200 });
    hold.mouseDown (pressAt);
    ASSERT_NE (fader.getValue(), value);
    hold.timerCallback();

    EXPECT_EQ (openPageTexts(), juce::StringArray ({ "MIDI Forget (CC 30)" }));
    EXPECT_EQ (fader.getValue(), value);
    EXPECT_FALSE (fader.isDragOpen());
    EXPECT_EQ (gestures.openGestures(), 0);

    // The mouse button is still down when the menu opens, so the rest of that press has to be
    // ignored. A long drag to another height must not move the fader again.
    drag (fader, { 38, 20 });
    release (fader, { 38, 20 });
    EXPECT_EQ (fader.getValue(), value);
    editor->inlineMenu.dismiss();

    // A key's long press opens its menu; its release toggles nothing.
    auto& key = panel().holdKey;
    key.mouseDown (guitest::mouseAt (key, { 53, 25 }, left()));
    hold.mouseDown (guitest::mouseAt (key, { 53, 25 }, left()));
    hold.timerCallback();
    EXPECT_EQ (openPageTexts()[0], "Grid Lock");
    // A key toggles on release, so the long press has to cancel the release that follows it.
    key.mouseUp (guitest::mouseAt (key, { 53, 25 }, left()));
    EXPECT_FALSE (key.getToggleState());

    // An unmapped knob has no menu: its long press leaves the drag running.
    editor->inlineMenu.dismiss();
    auto& knob = panel().adjust;
    press (knob, { 43, 44 });
    hold.mouseDown (guitest::mouseAt (knob, { 43, 44 }, left()));
    hold.timerCallback();
    EXPECT_FALSE (editor->inlineMenu.isOpen());
    // With no menu to show, the long press must not cancel the drag. The release below then ends
    // it normally.
    EXPECT_TRUE (knob.isDragOpen());
    release (knob, { 43, 44 });
}

TEST_F (PanelMidiLearn, ClosingTheWindowForgetsAnArmedControl)
{
    setLearn (true);
    pressAndRelease (panel().delayB, { 62, 62 });
    ASSERT_EQ (map().learnTarget.load(), mapIndex (ParamIds::delayB));

    // Closing clears the armed target but not learn mode, so the two are checked separately. The
    // destructor calls close() again, so closing twice has to work.
    close();
    EXPECT_EQ (map().learnTarget.load(), -1);
    // Learn mode is still on at this point, so only the cleared target keeps controller 25 from
    // being bound.
    controller (25, 90);
    EXPECT_EQ (map().ccToParam[25].load(), -1);
    EXPECT_TRUE (map().learnActive.load());         // learn mode itself stays for the next window
}

TEST_F (PanelMidiLearn, ADragBegunBeforeLearnWasSwitchedOnStillEndsItsGesture)
{
    guitest::GestureLog gestures (processor);
    auto& fader = panel().inputMaster;

    press (fader, { 38, 100 });
    drag (fader, { 38, 120 });
    // Learn mode holds back clicks on controls, but a drag that is already open must still receive
    // its release. Otherwise the host would be left with a gesture that never ends.
    setLearn (true);                                    // another finger on the MIDI LEARN key
    release (fader, { 38, 120 });

    EXPECT_FALSE (fader.isDragOpen());
    EXPECT_EQ (gestures.openGestures(), 0);
}
