/*
 * Checks the one-line help texts of the panel's controls word for word, in the states that change
 * them. A fixture opens an editor, replaces the panel's mouse source with a list it controls and
 * records the text the panel sends out. A check then arranges some state, places the mouse, runs
 * the panel's update by hand and compares the result. Many tests hand a table of such cases to one
 * loop, and state carries over from case to case, so their order matters; the others step by hand
 * or loop over values, points and events. The state behind the lines comes from parameters, the
 * processor's own copies of them, engine atomics, toggle states and mouse events.
 */
#include "EditorFixture.h"

#include "panel/N75Panel.h"
#include "processor/ParameterMirrors.h"
#include "processor/ParameterTexts.h"
#include "support/HostAudio.h"

#include <gtest/gtest.h>

// The help line of every control of the panel, read as the help strip gets it: the mouse rests on
// the control, the panel's routing asks the provider registered for it and sends the line.
namespace
{
    // Derives from the editor fixture and hooks both ends of the help routing: where the panel
    // gets its mouse positions and where it delivers its text. Nothing between the two is
    // replaced, so a wrong line can come from the provider of the control as well as from the
    // routing.
    struct HelpLines : guitest::EditorFixture
    {
        // The hooks can be set only once the editor exists, so open() has to come first. Members
        // are initialised before this body runs, so helpLinesOn is already in place when the panel
        // is built.
        HelpLines()
        {
            open();
            // Both lambdas capture this, so they read and write the members of the fixture at the
            // time of the call. A test that changes spots needs no new hook.
            panel().onHelpText = [this] (const juce::String& text) { lastSent = text; };
            // Returns a copy of the list, so the panel works on its own snapshot even if the test
            // changes spots afterwards.
            panel().mouseSpots = [this] { return spots; };
        }

        N75Panel& panel() { return editor->panel; }

        // The line the strip gets with the mouse resting on control, at a point of it (its own
        // coordinates; its centre by default).
        juce::String lineOver (juce::Component& control, std::optional<juce::Point<int>> at = {}, bool buttonDown = false)
        {
            // The default is the centre of the control. For a widget whose line depends on the
            // exact point, such as the shape selector, a test passes the point itself.
            const auto local = at.value_or (control.getLocalBounds().getCentre());
            // A spot holds a position in screen coordinates, so the local point is converted
            // first. Assigning a new one-element list drops the spot of the previous call, which
            // leaves one mouse over one control.
            spots = { { &control, control.localPointToGlobal (local).toFloat(), buttonDown } };
            // The update is run directly, so the result does not wait for a timer or the message
            // loop. lastSent is not cleared beforehand: if the panel sends nothing, the caller
            // gets the line of the previous call, and a comparison with a different text fails.
            panel().updateHelpStrip();
            return lastSent;
        }

        // The host renders: the panel's heartbeat sees a block that just arrived.
        void rendering()
        {
            // The stamp is real time and ages while the test runs. Cases that need a running host
            // therefore call this again in their own arrange step instead of relying on an earlier
            // one.
            processor.lastCallbackTime.store ((int) juce::Time::getMillisecondCounter());
            processor.lastBlockMs.store (10);
        }

        // Puts the last block 100000 ms, or 100 seconds, into the past, far beyond the 10 ms block
        // length that rendering() reports, so the host counts as idle.
        void stopped()
        {
            processor.lastCallbackTime.store ((int) juce::Time::getMillisecondCounter() - 100000);
        }

        // A performance switch flipped on the processor side only (MIDI, the footswitch).
        void flipSwitchState (int index, bool on) { processor.parameterValues.set (index, on ? 1.0f : 0.0f); }

        // One row of a table. The expected text is built when the table is, before any arrange
        // step runs, so it must not depend on state that the steps change.
        struct Case
        {
            const char* what;
            // A reference, because the control belongs to the panel; the row must not outlive the
            // editor.
            juce::Component& control;
            std::function<void()> arrange;
            juce::String expected;
        };

        // Runs the rows in order on the same editor and resets nothing between them. A row may set
        // just the one thing that differs from the row before, so moving, removing or inserting a
        // row can change what later rows test.
        void check (std::initializer_list<Case> cases)
        {
            for (const auto& c : cases)
            {
                // Runs immediately before the line is read, so time stamps set by the step are
                // still fresh. The check after it does not abort on failure, so one wrong text
                // still lets the later rows run, and the label tells which row failed.
                c.arrange();
                EXPECT_EQ (lineOver (c.control), c.expected) << c.what;
            }
        }

        // Held for the life of the fixture and constructed before the editor opens; it must stay a
        // member, since a local in the constructor would be gone before the first line is read.
        guitest::HelpLinesSwitch helpLinesOn { true };
        std::vector<N75Panel::MouseSpot> spots;
        juce::String lastSent;
        // For rows that need no change, either because the text is fixed or because the state left
        // by the rows before is the one wanted.
        const std::function<void()> asIs = [] {};
    };

    // The plain spelling the help line uses for a level of zero, where the knob's own label shows
    // the infinity sign.
    const juce::String minusInf ("-inf dB");

    // What the routing adds to the line of a control whose right click offers a menu.
    const juce::String options (" R-click for options.");
}

//==================================================================================================
TEST_F (HelpLines, KeysOnAndOff)
{
    auto& p = panel();

    // Two kinds of state are mixed here. MIDI LEARN is set through the key's toggle state, without
    // a notification so that the key's listeners do not run, while the other keys follow
    // parameters. The row with REVERSE flipped by MIDI must follow "REVERSE on": the parameter
    // then still stands at 1 and only the processor's copy is 0, so reading OFF proves that the
    // line uses the copy.
    check ({
        { "POWER on", p.powerKey, [&] { setParameter (ParamIds::bypass, 0.0f); },
          "POWER ON: Click to switch off: the input passes through untouched and the delay memory clears, as if unplugged." },
        { "POWER off", p.powerKey, [&] { setParameter (ParamIds::bypass, 1.0f); },
          "POWER OFF: The input passes through untouched and the delay memory is cleared. Click to switch on." },

        { "MIDI LEARN off", p.midiLearnKey, [&] { p.midiLearnKey.setToggleState (false, juce::dontSendNotification); },
          "MIDI LEARN OFF: Click to map controls to MIDI CCs or notes. The map is global and saved per machine." },
        { "MIDI LEARN on", p.midiLearnKey, [&] { p.midiLearnKey.setToggleState (true, juce::dontSendNotification); },
          "MIDI LEARN ON: Click a control, then send a CC or play a note." },

        { "SNAP MODE off", p.snapModeKey, [&] { setParameter (ParamIds::snapMode, 0.0f); },
          "SNAP MODE CONTINUOUS: Pitch sweeps through all values and glides; Mod Wheel stretches the glide." },
        { "SNAP MODE on", p.snapModeKey, [&] { setParameter (ParamIds::snapMode, 1.0f); },
          "SNAP MODE SEMITONE: Pitch steps straight to each semitone, no glide." },

        { "FX off", p.fxKey, [&] { setParameter (ParamIds::trigSend, 0.0f); },
          "FX OFF: The pad plays on its own, outside the delay. Turn on to send each shot into the delay as well." },
        { "FX on", p.fxKey, [&] { setParameter (ParamIds::trigSend, 1.0f); },
          "FX ON: Each pad shot also goes into the delay and gets repeats like live audio. GAIN sets its level in both. Not a held loop." },

        { "REVERSE off", p.reverseKey, [&] { setParameter (ParamIds::reverse, 0.0f); },
          "REVERSE OFF: The held loop and the pad play forwards." },
        { "REVERSE on", p.reverseKey, [&] { setParameter (ParamIds::reverse, 1.0f); },
          "REVERSE ON: The held loop and the pad play backwards." },
        { "REVERSE flipped off by MIDI", p.reverseKey, [&] { flipSwitchState (ParamIndex::reverse, false); },
          "REVERSE OFF: The held loop and the pad play forwards." },

        { "DELAY SYNC off", p.delaySyncKey, [&] { setParameter (ParamIds::delaySync, 0.0f); },
          "DELAY SYNC OFF: DELAY A and B move in 67 calibrated millisecond steps." },
        { "DELAY SYNC on", p.delaySyncKey, [&] { setParameter (ParamIds::delaySync, 1.0f); },
          "DELAY SYNC ON: DELAY A and B pick from 19 note values at the host tempo, so the repeats land on the beat." },

        { "VCO SYNC off", p.vcoSyncKey, [&] { setParameter (ParamIds::lfoSync, 0.0f); },
          "VCO SYNC OFF: RATE runs free in Hz." },
        { "VCO SYNC on", p.vcoSyncKey, [&] { setParameter (ParamIds::lfoSync, 1.0f); },
          "VCO SYNC ON: RATE picks one of 19 note values and the sweep locks to the transport." },

        { "EMULATION hardware", p.emulationKey, [&] { setParameter (ParamIds::emulation, 0.0f); },
          "EMULATION HARDWARE: The unit's grit, hiss and hard ceiling on the echoes, and its VCO, which only shortens the delay." },
        { "EMULATION modern", p.emulationKey, [&] { setParameter (ParamIds::emulation, 1.0f); },
          "EMULATION MODERN: Clean, open echoes with a soft top, and a VCO that swings the delay both ways." },

        { "GAIN 20dB IN off", p.gainInKey, [&] { setParameter (ParamIds::inGain, 0.0f); },
          "GAIN 20dB IN OFF: The input comes in at its own level. Switch on for a quiet source." },
        { "GAIN 20dB IN on", p.gainInKey, [&] { setParameter (ParamIds::inGain, 1.0f); },
          "GAIN 20dB IN ON: Lifts a quiet source 20 dB, the dry IN as well as the drive into the delay." },
        { "GAIN 20dB AUX off", p.gainAuxKey, [&] { setParameter (ParamIds::auxGain, 0.0f); },
          "GAIN 20dB AUX OFF: The sidechain comes in at its own level. Switch on for a quiet one." },
        { "GAIN 20dB AUX on", p.gainAuxKey, [&] { setParameter (ParamIds::auxGain, 1.0f); },
          "GAIN 20dB AUX ON: Lifts a quiet sidechain 20 dB, the dry AUX as well as the drive into the delay." },

        { "RAM 256 ms", p.ramKey, [&] { setParameter (ParamIds::ram, 0.0f); },
          "RAM 256 ms: The memory of the expanded hardware." },
        { "RAM 2048 ms", p.ramKey, [&] { setParameter (ParamIds::ram, 1.0f); },
          "RAM 2048 ms: Eight times the hardware's memory: longer echoes and loops, just as bright." },

        { "help menu", p.settingsKey, asIs, "Help Menu" },
    });
}

// For these keys only the state word changes and the explanation after the colon stays the same,
// unlike the keys above, whose whole sentence changes with the state. The two MUTE A rows show
// this: they differ in OFF and ON alone.
TEST_F (HelpLines, SwitchKeysWithTheirValueInCapitals)
{
    auto& p = panel();

    // The state word is the parameter's own value text in capitals, so the phase keys read NORM
    // and INV rather than OFF and ON.
    check ({
        { "MUTE A off", p.muteAKey, [&] { setParameter (ParamIds::muteOutA, 0.0f); },
          "MUTE A OFF: Cuts tap A at the output only; its repeats and the held loop carry on underneath." },
        { "MUTE A on", p.muteAKey, [&] { setParameter (ParamIds::muteOutA, 1.0f); },
          "MUTE A ON: Cuts tap A at the output only; its repeats and the held loop carry on underneath." },
        { "MUTE B on", p.muteBKey, [&] { setParameter (ParamIds::muteOutB, 1.0f); },
          "MUTE B ON: Cuts tap B at the output only; its repeats and the held loop carry on underneath." },
        { "PHASE IN normal", p.phaseInKey, [&] { setParameter (ParamIds::phaseIn, 0.0f); },
          "PHASE IN NORM: Flips your dry sound against the repeats. Cures a hollow, thin blend between the two." },
        { "PHASE IN inverted", p.phaseInKey, [&] { setParameter (ParamIds::phaseIn, 1.0f); },
          "PHASE IN INV: Flips your dry sound against the repeats. Cures a hollow, thin blend between the two." },
        { "PHASE DLY A inverted", p.phaseAKey, [&] { setParameter (ParamIds::phaseA, 1.0f); },
          "PHASE DLY A INV: Flips tap A, repeats included. Thickens or thins the blend; changes how the repeats ring." },
        { "PHASE DLY B normal", p.phaseBKey, [&] { setParameter (ParamIds::phaseB, 0.0f); },
          "PHASE DLY B NORM: Flips tap B, repeats included. Thickens or thins the blend; changes how the repeats ring." },
    });
}

// REPEAT HOLD and MUTE read the switch state the keys show, also when MIDI or the footswitch
// flipped it without touching the parameter.
TEST_F (HelpLines, RepeatHoldAndMuteWithALoopHeldOrNot)
{
    auto& p = panel();

    // The REPEAT HOLD line joins two sources: hold picks LIVE or FROZEN, holdCut picks how the
    // release is described. In the third row holdCut is still 1, so the line says LIVE but keeps
    // "the loop stops". The two MUTE rows without a loop then run with the hold parameter still at
    // 1 and only the switch state at 0. That is why the next row sets hold to 0 before 1: going
    // through 0 makes the return to 1 a real change.
    check ({
        { "REPEAT HOLD off, plays out", p.holdKey, [&] { setParameter (ParamIds::hold, 0.0f); setParameter (ParamIds::holdCut, 0.0f); },
          "REPEAT HOLD LIVE: Freezes what just went through the delay and loops it. Let go and the loop plays out." + options },
        { "REPEAT HOLD on, cut on release", p.holdKey, [&] { setParameter (ParamIds::hold, 1.0f); setParameter (ParamIds::holdCut, 1.0f); },
          "REPEAT HOLD FROZEN: Freezes what just went through the delay and loops it. Let go and the loop stops." + options },
        { "REPEAT HOLD released by a MIDI note", p.holdKey, [&] { flipSwitchState (ParamIndex::hold, false); },
          "REPEAT HOLD LIVE: Freezes what just went through the delay and loops it. Let go and the loop stops." + options },

        { "MUTE off, no loop held", p.muteKey, [&] { setParameter (ParamIds::mute, 0.0f); },
          "MUTE OFF: Silences the echoes; the delay keeps recording underneath." + options },
        { "MUTE on, no loop held", p.muteKey, [&] { setParameter (ParamIds::mute, 1.0f); },
          "MUTE ON: Silences the echoes; the delay keeps recording underneath." + options },
        { "MUTE on with a loop held", p.muteKey, [&] { setParameter (ParamIds::hold, 0.0f); setParameter (ParamIds::hold, 1.0f); },
          "MUTE ON: Silences the delay while live audio re-records the loop. Un-mute to hear the new one." + options },
        { "MUTE on, the loop held from the footswitch", p.muteKey, [&] { setParameter (ParamIds::hold, 0.0f); flipSwitchState (ParamIndex::hold, true); },
          "MUTE ON: Silences the delay while live audio re-records the loop. Un-mute to hear the new one." + options },
    });
}

// Checks the number format and the fixed text together, mostly at the ends of the ranges, where
// signs, units and special words appear. A pitch of 12 reads "12.00 st" without a sign, while a
// pad gain of 12 reads "+12.0 dB".
TEST_F (HelpLines, ValueLinesAtZeroAndAtTheTop)
{
    auto& p = panel();

    // Some rows pin a change of sentence as well as a number. LOW CUT at its lowest value, 20 Hz,
    // reads OFF and gets a different explanation than 200 Hz does. RECIRCULATE names the zone by
    // algorithm: algo 0 and 4 speak of a red zone, algo 1 of an amber one. The REVERB row sets
    // just the algorithm and still expects 0 %, because recircA was set to 0 in the row before.
    check ({
        { "pitch at 0", p.pitch, [&] { setParameter (ParamIds::pitch, 0.0f); },
          "SLIDER 0.00 st: Pitch of the held loop and the pad. Playable from a keyboard via MIDI Learn." },
        { "pitch at the top", p.pitch, [&] { setParameter (ParamIds::pitch, 12.0f); },
          "SLIDER 12.00 st: Pitch of the held loop and the pad. Playable from a keyboard via MIDI Learn." },
        { "TUNE at 0", p.tune, [&] { setParameter (ParamIds::tune, 0.0f); },
          "TUNE 0.0 ct: Fine pitch of the held loop and the pad. It moves at once, with no glide." },
        { "TUNE at the bottom", p.tune, [&] { setParameter (ParamIds::tune, -100.0f); },
          "TUNE -100.0 ct: Fine pitch of the held loop and the pad. It moves at once, with no glide." },
        { "pad GAIN at the top", p.padGain, [&] { setParameter (ParamIds::trigGain, 12.0f); },
          "GAIN +12.0 dB: Level of the pad voice alone. The held loop and the live delay stay where they are." },

        { "INPUT MIX IN at 0", p.inputIn, [&] { setParameter (ParamIds::inMixIn, 0.0f); },
          "INPUT MIX IN " + minusInf + ": Live input level into the delay; 0 dB at the top." },
        { "INPUT MIX AUX at 0", p.inputAux, [&] { setParameter (ParamIds::inMixAux, 0.0f); },
          "INPUT MIX AUX " + minusInf + ": Sidechain level into the delay (needs S/C); 0 dB at the top." },
        { "INPUT MIX MASTER at its default", p.inputMaster, [&] { setParameter (ParamIds::inMixMaster, 0.75f); },
          "INPUT MIX MASTER 8.9 dB: Level into the delay; sets HEADROOM. Raise it and the repeats last longer." },

        { "OUTPUT MIX IN at 0", p.outputIn, [&] { setParameter (ParamIds::outMixIn, 0.0f); },
          "OUTPUT MIX IN " + minusInf + ": How loud the dry input is in the mix; 0 dB passes it as it came." },
        { "OUTPUT MIX AUX at 0", p.outputAux, [&] { setParameter (ParamIds::outMixAux, 0.0f); },
          "OUTPUT MIX AUX " + minusInf + ": How loud the dry sidechain is in the mix; 0 dB passes it as it came." },
        { "OUTPUT MIX A at 0", p.outputA, [&] { setParameter (ParamIds::outMixA, 0.0f); },
          "OUTPUT MIX A " + minusInf + ": How loud tap A's echoes are in the mix." },
        { "OUTPUT MIX B at 0", p.outputB, [&] { setParameter (ParamIds::outMixB, 0.0f); },
          "OUTPUT MIX B " + minusInf + ": How loud tap B's echoes are in the mix." },
        { "OUTPUT MIX MASTER at the top", p.outputMaster, [&] { setParameter (ParamIds::outMixMaster, 1.0f); },
          "OUTPUT MIX MASTER 0.0 dB: Final level after the mix; 0 dB at the top. It does not change the OVERLOAD lamp." },
        { "OUTPUT MIX MASTER at 0", p.outputMaster, [&] { setParameter (ParamIds::outMixMaster, 0.0f); },
          "OUTPUT MIX MASTER " + minusInf + ": Final level after the mix; 0 dB at the top. It does not change the OVERLOAD lamp." },

        { "PAN A hard left", p.panA, [&] { setParameter (ParamIds::panA, -1.0f); },
          "PAN A L100: Where tap A sits between left and right; only the far side is turned down. No effect on a mono track." },
        { "PAN B centred", p.panB, [&] { setParameter (ParamIds::panB, 0.0f); },
          "PAN B C: Where tap B sits between left and right; only the far side is turned down. No effect on a mono track." },

        { "ROLLOFF A at the top", p.rolloffA, [&] { setParameter (ParamIds::rolloffA, 15000.0f); },
          "ROLLOFF A 15 kHz: How bright A's repeats stay; pull left to darken them." },
        { "ROLLOFF B lower", p.rolloffB, [&] { setParameter (ParamIds::rolloffB, 2500.0f); },
          "ROLLOFF B 2.5 kHz: How bright B's repeats stay; pull left to darken them." },
        { "LOW CUT A off", p.lowCutA, [&] { setParameter (ParamIds::lowCutA, 20.0f); },
          "LOW CUT A OFF: Out of the path. Pull right to thin A's repeats lap by lap." },
        { "LOW CUT A on", p.lowCutA, [&] { setParameter (ParamIds::lowCutA, 200.0f); },
          "LOW CUT A 200 Hz: Thins A's repeats lap by lap; stays an octave under ROLLOFF A." },
        { "LOW CUT B off", p.lowCutB, [&] { setParameter (ParamIds::lowCutB, 20.0f); },
          "LOW CUT B OFF: Out of the path. Pull right to thin B's repeats lap by lap." },
        { "LOW CUT B at the top", p.lowCutB, [&] { setParameter (ParamIds::lowCutB, 2000.0f); },
          "LOW CUT B 2 kHz: Thins B's repeats lap by lap; stays an octave under ROLLOFF B." },

        { "RECIRCULATE A at 0 in CLASSIC", p.recirculateA, [&] { setParameter (ParamIds::algo, 0.0f); setParameter (ParamIds::recircA, 0.0f); },
          "RECIRCULATE A 0 %: Tap A fed back: more = longer repeats; in the red zone they build up." },
        { "RECIRCULATE A in REVERB", p.recirculateA, [&] { setParameter (ParamIds::algo, 1.0f); },
          "RECIRCULATE A 0 %: Tap A fed back: more = longer repeats; in the amber zone they hold without end." },
        { "RECIRCULATE B at the top in PING-PONG", p.recirculateB, [&] { setParameter (ParamIds::algo, 4.0f); setParameter (ParamIds::recircB, 1.0f); },
          "RECIRCULATE B 100 %: Tap B fed back: more = longer repeats; in the red zone they build up." },
    });
}

// The knob's own value label keeps the infinity sign; only the help line writes it out.
TEST_F (HelpLines, TheInfinitySignIsWrittenInfOnlyInTheLine)
{
    // At 0 the level has no finite value in dB, which is the case where the two texts differ.
    setParameter (ParamIds::outMixA, 0.0f);
    // Goes through the slider's own conversion from value to text, the one behind its label. The
    // sign is given as UTF-8 through CharPointer_UTF8, because a juce::String made from a plain
    // char literal expects ASCII.
    EXPECT_TRUE (panel().outputA.getTextFromValue (panel().outputA.getValue()).contains (juce::CharPointer_UTF8 ("\xe2\x88\x9e")));
    // Compares the beginning up to the colon, since the explanation that follows is covered by the
    // table of value lines.
    EXPECT_TRUE (lineOver (panel().outputA).startsWith ("OUTPUT MIX A -inf dB:"));
    // An id that belongs to no parameter has to give an empty text instead of failing, so a caller
    // may pass an id without checking it first.
    EXPECT_EQ (panel().getParameterText ("ct_n75_no_such_s"), juce::String());
}

// These lines depend on more than the control's own value: on whether a signal arrives, on what
// the host offers and on what a bypass does with the repeats. The engine and processor atomics are
// stored directly, since no audio is rendered here that would set them.
TEST_F (HelpLines, StatesOfTheEngineAndTheHost)
{
    auto& p = panel();
    auto& engine = processor.engine;

    // Each group moves one input at a time. S/C starts switched off with a signal present, which
    // shows that OFF wins over the signal. ECHO OUT goes through the four combinations of a second
    // pair and the outputs parameter. DELAY BYPASS uses bypassKeepsRunning while the delay is in
    // and clearOnBypassRequest once it is out: in the last of its rows the first flag is still 1,
    // yet the line says the buffer is cleared.
    check ({
        { "S/C off", p.sidechainKey, [&] { setParameter (ParamIds::sidechain, 0.0f); engine.sidechainPresent.store (1); },
          "S/C OFF: Enable the sidechain to receive AUX input from your host." },
        { "S/C on with signal", p.sidechainKey, [&] { setParameter (ParamIds::sidechain, 1.0f); },
          "S/C ON: The AUX input is open and signal is arriving." },
        { "S/C on without signal", p.sidechainKey, [&] { engine.sidechainPresent.store (0); },
          "S/C ON: The AUX input is open, but no signal is arriving. Route a source to the sidechain in your host." },

        { "ECHO OUT: a second pair, separate", p.echoOutKey, [&] { processor.echoOutputAvailable.store (1); setParameter (ParamIds::outputs, 1.0f); },
          "ECHO OUT SEPARATE: The echoes and the pad leave on their own pair; dry and AUX stay on the main one." },
        { "ECHO OUT: a second pair, combined", p.echoOutKey, [&] { setParameter (ParamIds::outputs, 0.0f); },
          "ECHO OUT COMBINED: Dry and echoes leave together. Click to give the echoes and the pad their own output pair in the DAW." },
        { "ECHO OUT: no second pair, combined", p.echoOutKey, [&] { processor.echoOutputAvailable.store (0); },
          "ECHO OUT: This host gives no second output pair, so the echoes play with the dry. A host that gives one can split them." },
        { "ECHO OUT: no second pair, separate", p.echoOutKey, [&] { setParameter (ParamIds::outputs, 1.0f); },
          "ECHO OUT SEPARATE: This host gives no second pair, so the echoes still play with the dry. Click for one pair." },

        { "DELAY BYPASS in, clearing", p.delayBypassKey, [&] { p.delayBypassKey.setToggleState (false, juce::dontSendNotification); processor.bypassKeepsRunning.store (0.0f); },
          "DELAY BYPASS delay in: Click and the delay steps aside and its repeats are cleared, so it comes back with only fresh echoes." },
        { "DELAY BYPASS in, keeps running", p.delayBypassKey, [&] { processor.bypassKeepsRunning.store (1.0f); },
          "DELAY BYPASS delay in: Click and the delay steps aside, its repeats keep running in the background and come back with it." },
        { "DELAY BYPASS out, running", p.delayBypassKey, [&] { p.delayBypassKey.setToggleState (true, juce::dontSendNotification); processor.clearOnBypassRequest.store (0.0f); },
          "DELAY BYPASS out, repeats running: Only what you play passes; the repeats keep going in the background, still there when you click again." },
        { "DELAY BYPASS out, cleared", p.delayBypassKey, [&] { processor.clearOnBypassRequest.store (1.0f); },
          "DELAY BYPASS out, buffer cleared: Only what you play passes. Click again and the delay comes back clean, echoing only what you play from then on." },

        { "TRIM", p.trimScrubber, asIs, "TRIM: Drag the handles to set the loop; they snap to zero crossings." + options },
    });
}

// The flags pile up from row to row, which pins the order in which they win: armed beats playing,
// playing beats loaded, loaded beats empty. In the last row padReady, padPlaying and triggerArmed
// are all 1 and the line says ARMED.
TEST_F (HelpLines, TheTriggerPadEmptyLoadedArmedAndPlaying)
{
    auto& pad = panel().triggerPad;
    auto& engine = processor.engine;

    // The mode is named once there is something to play: triggerMode 0 reads LAYER and 1 reads
    // SOLO. The armed row does not set it and so still expects SOLO.
    check ({
        { "empty", pad, [&] { engine.padReady.store (0); },
          "TRIGGER EMPTY: Engage REPEAT HOLD or load a loop to capture, then trigger it." + options },
        { "loaded", pad, [&] { engine.padReady.store (1); setParameter (ParamIds::triggerMode, 0.0f); },
          "TRIGGER LOADED: Trigger the captured loop once. Mode: LAYER." + options },
        { "playing", pad, [&] { engine.padPlaying.store (1); setParameter (ParamIds::triggerMode, 1.0f); },
          "TRIGGER PLAYING: The capture plays once at the slider pitch. Mode: SOLO." + options },
        { "armed for the grid", pad, [&] { engine.triggerArmed.store (1); },
          "TRIGGER ARMED: Triggers on the next grid boundary. Mode: SOLO." + options },
    });
}

// The pad's line follows a running engine: a press on an empty pad plays nothing and the line
// says what to do; once REPEAT HOLD has captured a loop the line offers it.
TEST_F (HelpLines, AnEmptyPadSaysHowToLoadItAndAPressPlaysNothing)
{
    // Drives the processor with rendered blocks, as a host would, so here the pad flags come from
    // the engine itself and are not stored by the test.
    testsupport::HostAudio audio (processor);
    const auto tone = audio.sine (330.0, 0.5f);
    auto& pad = panel().triggerPad;
    // A point in the pad's own coordinates, used for the press, the release and the hover alike,
    // so the gesture and the line concern the same spot.
    const juce::Point<int> onFace { 103, 57 };

    // Sound has to run before the press. Otherwise the pad could stay silent merely because
    // nothing had come in yet, and the check below would prove little.
    audio.renderMs (100.0, tone);
    pad.mouseDown (guitest::mouseAt (pad, onFace, juce::ModifierKeys::leftButtonModifier));
    // The press sets a parameter on the message side; the engine can respond to it only in a
    // rendered block, so the check of padPlaying needs this stretch of audio first.
    audio.renderMs (50.0, tone);
    // Guards the check after it. A press that missed the pad would also leave padPlaying at 0, so
    // the test first makes sure that the trigger really was set.
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParamIds::triggerFire)->load(), 1.0f) << "the press reached the processor";
    EXPECT_EQ (processor.engine.padPlaying.load(), 0);
    EXPECT_EQ (lineOver (pad, onFace), "TRIGGER EMPTY: Engage REPEAT HOLD or load a loop to capture, then trigger it." + options);
    pad.mouseUp (guitest::mouseAt (pad, onFace, juce::ModifierKeys::leftButtonModifier));

    // Goes through the processor's own switch setter, and the audio rendered next is what lets the
    // engine capture the loop and mark the pad ready. Reading the line without that render would
    // still find the pad empty.
    processor.setSwitchParameter (ParamIds::hold, true);
    audio.renderMs (100.0, tone);
    // This test does not set triggerMode, so the expected mode is built from the parameter's
    // current text and holds whatever the default is. It is put in capitals because the line shows
    // it that way.
    EXPECT_EQ (lineOver (pad, onFace), "TRIGGER LOADED: Trigger the captured loop once. Mode: " + panel().getParameterText (ParamIds::triggerMode).toUpperCase() + "." + options);
}

TEST_F (HelpLines, TheRoutingSelectorFollowsTheHoveredRowTheChartTheSelection)
{
    // The table and the chart answer differently: the table describes the row under the mouse, the
    // chart the selected algorithm. Selecting PARALLEL first gives the chart, and later the table
    // during MIDI learn, a known answer.
    auto& selector = panel().algorithmTable;
    setParameter (ParamIds::algo, 2.0f);
    EXPECT_EQ (lineOver (panel().algorithmChart), "ALGORITHM PARALLEL: Two independent delays, no crossover.");

    const char* lines[] {
        "ALGORITHM CLASSIC: One loop, two taps; both feed back into it. The hardware routing.",
        "ALGORITHM REVERB: Classic with the feedback held in check. Endless washes.",
        "ALGORITHM PARALLEL: Two independent delays, no crossover.",
        "ALGORITHM SERIES: A feeds B, and each loops on itself. Cascading, staged echoes.",
        "ALGORITHM PING-PONG: The repeat bounces between the taps. Pan them apart for the stereo throw.",
        "ALGORITHM CRISS-X: The input feeds both taps; A's repeats go to B and B's to A.",
    };

    for (int row = 0; row < 6; ++row)
    {
        // The six rows stand in two columns of three, 148 pixels apart across and 43 down, and the
        // point lies 20 pixels into the cell. Row 4 gives 4 / 3 = 1 and 4 % 3 = 1, so the point is
        // (168, 63).
        const auto at = juce::Point<int> ((row / 3) * 148 + 20, (row % 3) * 43 + 20);
        // Checks the point against the table's own hit test. If the layout changes, the test stops
        // here with a clear reason instead of reporting a wrong text.
        ASSERT_EQ (N75Panel::AlgorithmTable::rowAt (at), row);
        // lineOver only gives the panel a position and sends the table no mouse event, so the
        // hover is delivered separately. Without it the table would not learn which row the mouse
        // is on.
        selector.mouseMove (guitest::mouseAt (selector, at));
        EXPECT_EQ (lineOver (selector, at), lines[row]) << row;
    }

    // While MIDI learn is on the hovered row only marks what learn would arm.
    processor.midiMap.learnActive.store (true);
    // The last move left the mouse on row 5, CRISS-X, so getting the PARALLEL text shows that the
    // line went back to the selection.
    EXPECT_EQ (lineOver (selector), lines[2]);
    processor.midiMap.learnActive.store (false);
}

TEST_F (HelpLines, TheShapeSelectorDescribesTheWaveformUnderTheMouse)
{
    auto& shape = panel().vcoShape;
    // Selects Triangle, so that the line with no mouse on the widget has a known shape to name
    // further down.
    setParameter (ParamIds::lfoShape, 1.0f);

    const char* lines[] {
        "SHAPE Ramp: The sweep glides one way, then snaps back: a pitch bend on the echoes that restarts every cycle.",
        "SHAPE Triangle: A steady, even sweep back and forth: the classic chorus, flange and vibrato motion.",
        "SHAPE Square: Jumps between two delay times: a trill on the echoes. Keep DEPTH low for small, musical steps.",
        "SHAPE Sine: The roundest sweep, easing into each turn: the most natural wobble, for gentle chorus and vibrato.",
    };

    // The waveforms are 55 pixels apart, the first one at y = 42, so row 3 is read at y = 207.
    // Unlike the routing selector this widget gets no mouse move here: the row follows from the
    // position of the spot.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ (lineOver (shape, juce::Point<int> (38, 42 + 55 * row)), lines[row]) << row;

    // With no spot there is no waveform under the mouse, so the provider is asked directly. It
    // falls back to the selected shape and a general sentence.
    spots.clear();
    EXPECT_EQ (panel().getHelpTextOf (shape),
               "SHAPE Triangle: The motion of the VCO sweep. Point at a waveform to read what it does to the echoes.");

    // While a press is held the line stays with the waveform it went down on, wherever the drag
    // takes the mouse; once released it follows the mouse again.
    auto& shapePress = panel().shapePress;
    // The press starts on row 3 and the drag ends on row 0, so the two possible answers cannot be
    // confused.
    const juce::Point<int> onSine (38, 42 + 55 * 3), onRamp (38, 42);
    // The event goes straight to the listener that records the press. The spot passed later with
    // its button down tells the panel that this press is still held.
    shapePress.mouseDown (guitest::mouseAt (shape, onSine, juce::ModifierKeys::leftButtonModifier));
    // The mouse is over Ramp, but the held press went down on Sine, so Sine's line is expected.
    // Taking the position alone would give lines[0].
    EXPECT_EQ (lineOver (shape, onRamp, true), lines[3]);
    shapePress.mouseUp (guitest::mouseAt (shape, onRamp, juce::ModifierKeys::leftButtonModifier));
    // lineOver now reports the button as up by default, and the press has been released, so the
    // same point gives Ramp.
    EXPECT_EQ (lineOver (shape, onRamp), lines[0]);
}

TEST_F (HelpLines, DelayMultiplyNamesItsBandwidth)
{
    // The bandwidth halves as the factor doubles, and the two arrays share one index: i = 3
    // expects "DELAY MULTIPLY 8X (1.5 kHz)". An entry added to one needs its partner in the other.
    const char* const bandwidths[] { "12", "6", "3", "1.5" };
    const char* const factors[] { "1X", "2X", "4X", "8X" };

    for (int i = 0; i < 4; ++i)
    {
        setParameter (ParamIds::multiply, (float) i);
        // The first piece is wrapped in a juce::String so that the plus signs join text; two plain
        // char pointers cannot be added.
        EXPECT_EQ (lineOver (panel().multiply), juce::String ("DELAY MULTIPLY ") + factors[i] + " (" + bandwidths[i]
                                                    + " kHz): Each step doubles the delay times; the repeats get grittier, with no highs past that kHz.");
    }
}

// Both knobs depend on DEPTH, so one test walks through them together, and the rows build on one
// another's DEPTH, sync and emulation settings.
TEST_F (HelpLines, RateAndAdjustByDepthSyncAndEmulation)
{
    auto& p = panel();

    // For RATE, a DEPTH of 0 wins over the rate itself. After that the text goes by range: 20 Hz
    // still counts as the slow range, 30 Hz is past it and 256 Hz is metallic. Switching sync on
    // leaves the rate parameter at 256, and the same position now reads 1/64. For ADJUST,
    // emulation makes no difference at DEPTH 0, does at 0.5, and in hardware a DEPTH of 1 gives
    // the line that says the knob is overridden. A value of 50 reads 0.50X.
    check ({
        { "RATE with DEPTH at 0", p.rate, [&] { setParameter (ParamIds::lfoDepth, 0.0f); setParameter (ParamIds::lfoRate, 1.0f); },
          "RATE 1.00 Hz: DEPTH is at 0, so the VCO moves nothing yet. Turn DEPTH up to hear this." },
        { "RATE slow", p.rate, [&] { setParameter (ParamIds::lfoDepth, 0.5f); },
          "RATE 1.00 Hz: Slow sweeps bend the pitch of the echoes; faster ones give vibrato." },
        { "RATE at the unit's top", p.rate, [&] { setParameter (ParamIds::lfoRate, 20.0f); },
          "RATE 20.00 Hz: Slow sweeps bend the pitch of the echoes; faster ones give vibrato." },
        { "RATE past it", p.rate, [&] { setParameter (ParamIds::lfoRate, 30.0f); },
          "RATE 30.00 Hz: Past the unit's 20 Hz: the movement becomes a buzz on the echoes." },
        { "RATE at the top", p.rate, [&] { setParameter (ParamIds::lfoRate, 256.0f); },
          "RATE 256.00 Hz: The echoes turn metallic, like a ring modulator." },
        { "RATE synced", p.rate, [&] { setParameter (ParamIds::lfoSync, 1.0f); },
          "RATE 1/64: The VCO locks to the tempo and the bar. Turn off SYNC to set it in Hz." },

        { "ADJUST with DEPTH at 0, hardware", p.adjust, [&] { setParameter (ParamIds::lfoDepth, 0.0f); setParameter (ParamIds::emulation, 0.0f); },
          "DELAY ADJUST 1.00X: Bends both delay times; the repeats pitch as you turn. Clockwise shortens. UNCAL lights off-center." },
        { "ADJUST with DEPTH at 0, modern", p.adjust, [&] { setParameter (ParamIds::emulation, 1.0f); },
          "DELAY ADJUST 1.00X: Bends both delay times; the repeats pitch as you turn. Clockwise shortens. UNCAL lights off-center." },
        { "ADJUST with some DEPTH, modern", p.adjust, [&] { setParameter (ParamIds::lfoDepth, 0.5f); },
          "DELAY ADJUST 1.00X: Bends both delay times; the VCO swings them both ways around this point. Clockwise shortens." },
        { "ADJUST with some DEPTH, hardware", p.adjust, [&] { setParameter (ParamIds::emulation, 0.0f); setParameter (ParamIds::adjust, 50.0f); },
          "DELAY ADJUST 0.50X: Bends both delay times; the VCO takes over more of the time as DEPTH rises. Clockwise shortens." },
        { "ADJUST with full DEPTH, hardware", p.adjust, [&] { setParameter (ParamIds::lfoDepth, 1.0f); },
          "DELAY ADJUST 0.50X: DEPTH is at full: the VCO alone sets the time. Lower DEPTH to bring this knob back." },
    });
}

// Two things are pinned: a DEPTH of 0 gives one fixed line whatever the shape, and above 0 the
// line carries a pitch swing for each tap, computed from delay, rate, shape and depth.
TEST_F (HelpLines, DepthIsOffAtZeroForEveryShapeAndNamesBothSwingsOtherwise)
{
    setParameter (ParamIds::lfoDepth, 0.0f);

    // Goes through the four shapes because the wording depends on the shape above 0, where a sine
    // swings and a square jumps; the check for zero has to come before that choice.
    for (int shape = 0; shape < 4; ++shape)
    {
        setParameter (ParamIds::lfoShape, (float) shape);
        EXPECT_EQ (lineOver (panel().depth), "DEPTH: The VCO is off.") << shape;
    }

    // A sine at 1 Hz and a tenth of DEPTH in MODERN: the read position swings by 5 % of the
    // delay, so the echo's speed swings by 1 +- 0.05 x 2 pi x delay x rate.
    setParameter (ParamIds::emulation, 1.0f);
    setParameter (ParamIds::lfoShape, 3.0f);
    setParameter (ParamIds::lfoRate, 1.0f);
    setParameter (ParamIds::ram, 0.0f);
    setParameter (ParamIds::delaySync, 0.0f);
    setParameter (ParamIds::delayA, 60.0f);      // 128 ms
    setParameter (ParamIds::delayB, 20.0f);      // 20 ms
    setParameter (ParamIds::lfoDepth, 0.1f);

    // Reads back the depth the processor holds, since that is what the line is computed from, and
    // uses it for the expected cents. The assertion after it makes sure that the setting arrived
    // and is within 0.001 of 0.1.
    const double depth = processor.parameterValues.get (ParamIndex::lfoDepth);
    ASSERT_NEAR (depth, 0.1, 0.001);

    // Works out the expected text independently of the panel. The rate is left out of the formula
    // because it is 1 Hz here; a test at another rate would have to multiply by it.
    const auto cents = [depth] (double delayMs)
    {
        // Dividing by 1000 turns the delay into seconds. With a depth of exactly 0.1 and 128 ms
        // the swing is 0.1 x 0.5 x 2 pi x 0.128, about 0.0402; with 20 ms it is about 0.0063.
        const double swing = depth * 0.5 * 2.0 * juce::MathConstants<double>::pi * delayMs / 1000.0;
        // The figure is the full distance in cents between the fastest and the slowest speed, not
        // the deviation to one side. For the 128 ms tap that is 1200 x log2 (1.0402 / 0.9598),
        // rounded to 139; for the 20 ms tap it is 22.
        return juce::String (std::lround (1200.0 * std::log2 ((1.0 + swing) / (1.0 - swing))));
    };

    EXPECT_EQ (lineOver (panel().depth), "DEPTH: Echo pitch swings A: " + cents (128.0) + "c, B: " + cents (20.0) + "c");

    // A square jumps.
    setParameter (ParamIds::lfoShape, 2.0f);
    // Only the wording is compared, because the formula above describes a sine and does not give
    // the numbers for a square.
    EXPECT_TRUE (lineOver (panel().depth).startsWith ("DEPTH: Echo pitch jumps A: "));
}

// The warning about memory needs three things at once: the over-range flag of that tap, a unit
// that is switched on and a host that is rendering. If one of them is absent the ordinary line
// comes back.
TEST_F (HelpLines, TheDelayTapsAndTheirMemoryShortfall)
{
    auto& p = panel();
    auto& engine = processor.engine;
    // The ending shared by the unsynced lines; with sync on, the line speaks of a note value
    // instead.
    const juce::String plain ("Short thickens, long separates into echoes.");

    // The limit shown is the RAM size times the multiply factor: 256 x 1 = 256 ms, 2048 x 2 = 4096
    // ms and 2048 x 8 = 16384 ms. The hint at the larger RAM appears only while the small one is
    // selected. tapBOverRange stays at 1 through the rows with the unit off and the host idle, so
    // their plain lines are due to those two conditions and not to a cleared flag. The idle row
    // also switches the unit back on for the rows after it.
    check ({
        { "A in steps", p.delayA, [&] { setParameter (ParamIds::delaySync, 0.0f); setParameter (ParamIds::ram, 0.0f); setParameter (ParamIds::delayA, 60.0f); },
          "DELAY A 128 ms: Tap A's time. " + plain },
        { "B synced", p.delayB, [&] { setParameter (ParamIds::delaySync, 1.0f); setParameter (ParamIds::delayB, 67.0f); },
          "DELAY B 1/1 D: Tap B's time, as a note value of the song tempo." },
        { "B synced, too long, 1X, RAM 256 ms", p.delayB, [&] { rendering(); setParameter (ParamIds::multiply, 0.0f); engine.tapBOverRange.store (1); },
          "DELAY B 1/1 D: too long for the memory at this tempo; it plays 256 ms. RAM 2048 ms holds more." },
        { "B synced, too long, 2X, RAM 2048 ms", p.delayB, [&] { rendering(); setParameter (ParamIds::multiply, 1.0f); setParameter (ParamIds::ram, 1.0f); },
          "DELAY B 1/1 D: too long for the memory at this tempo; it plays 4096 ms." },
        { "B flagged while the unit is off", p.delayB, [&] { rendering(); setParameter (ParamIds::bypass, 1.0f); },
          "DELAY B 1/1 D: Tap B's time, as a note value of the song tempo." },
        { "B flagged while the host renders nothing", p.delayB, [&] { setParameter (ParamIds::bypass, 0.0f); stopped(); },
          "DELAY B 1/1 D: Tap B's time, as a note value of the song tempo." },
        { "A in steps, pushed too far, 8X", p.delayA, [&] { rendering(); setParameter (ParamIds::delaySync, 0.0f); setParameter (ParamIds::multiply, 3.0f);
                                                             // Sets tap A's own flag; tap B's is still 1 from
                                                             // before, and with sync off the reason given is
                                                             // ADJUST or the VCO instead of the tempo.
                                                             engine.tapAOverRange.store (1); },
          "DELAY A 1024 ms: DELAY ADJUST or the VCO asks for more than the memory holds; the tap stops at 16384 ms." },
        { "A not flagged", p.delayA, [&] { rendering(); engine.tapAOverRange.store (0); },
          "DELAY A 1024 ms: Tap A's time. " + plain },
    });
}

//==================================================================================================
// The lines of the display, the strobe and the meters.
TEST_F (HelpLines, HeadroomWithOneDecimal)
{
    const juce::String tail (" dB: How hard you are driving the delay. Red means it is being overdriven.");

    // The four values cover the edges of the format: -120 is held at -60.0, -0.04 rounds to "0.0"
    // and must not read "-0.0", -12.34 rounds to one decimal, and 3 dB above zero is shown as it
    // is.
    for (const auto& [db, shown] : { std::pair { -120.0f, "-60.0" }, std::pair { -0.04f, "0.0" },
                                     std::pair { -12.34f, "-12.3" }, std::pair { 3.0f, "3.0" } })
    {
        headroomAt (db);
        EXPECT_EQ (lineOver (panel().headroomLeds), "HEADROOM " + juce::String (shown) + tail) << db;
    }
}

// The engine counts every sub-block with an overload, so a lasting overload keeps the line red; each
// panel keeps its own counts, so what one window reported never hides an overload in another's.
TEST_F (HelpLines, OverloadReportsWhatHappenedSinceItsOwnLastLine)
{
    const juce::String red ("OVERLOAD RED: The output mix is at its limit. Lower OUTPUT MIX A, B, IN or AUX; its MASTER does not clear the lamp.");
    const juce::String amber ("OVERLOAD AMBER: The output mix is near its limit, still clean.");
    const juce::String off ("OVERLOAD OFF: The output mix has room. The lamp watches it ahead of OUTPUT MIX MASTER.");
    auto& engine = processor.engine;
    auto& lamp = panel().overloadLed;

    // Without any overload counted, the first line is OFF. From here on the number of reads
    // matters: a line reports what was counted since the previous one, so an extra call in between
    // would use up an overload that a later check expects.
    EXPECT_EQ (lineOver (lamp), off);
    engine.overloadCountHigh.fetch_add (1);
    EXPECT_EQ (lineOver (lamp), red);
    engine.overloadCountHigh.fetch_add (1);
    EXPECT_EQ (lineOver (lamp), red) << "the overload lasts";
    // No overload was counted since the last read, so the lamp's line returns to OFF without being
    // reset by anyone.
    EXPECT_EQ (lineOver (lamp), off);

    // Counted before the second panel exists and not yet read by the first one, which sets up both
    // checks that follow.
    engine.overloadCountLow.fetch_add (1);
    // Shares the processor and therefore the counters, but starts from their value at its
    // construction. Its line is read through getHelpTextOf, because the hooks of the fixture are
    // attached to the editor's panel only.
    N75Panel second (processor);
    EXPECT_EQ (second.getHelpTextOf (second.overloadLed), off) << "an overload from before the window opened";
    engine.overloadCountHigh.fetch_add (1);
    // The first panel now has both an amber and a red overload unreported, and the line has to
    // name the more serious one.
    EXPECT_EQ (lineOver (lamp), red) << "red wins over amber";
    EXPECT_EQ (second.getHelpTextOf (second.overloadLed), red) << "the other panel has not reported it yet";
    // A fresh amber count after red has been reported, so the line shows AMBER once and then goes
    // back to OFF.
    engine.overloadCountLow.fetch_add (1);
    EXPECT_EQ (lineOver (lamp), amber);
    EXPECT_EQ (lineOver (lamp), off);
}

TEST_F (HelpLines, DisplayAndStrobeLines)
{
    auto& p = panel();

    // The display line depends on DELAY SYNC: in steps it speaks of milliseconds and prime delays,
    // with sync on of note values and no PRIME. The strobe's line is fixed, so its row arranges
    // nothing.
    check ({
        { "DISPLAY in steps", p.ledDisplay, [&] { setParameter (ParamIds::delaySync, 0.0f); },
          "DISPLAY: Delay A, Delay B and loop length in ms. PRIME lights on prime delays; UNCAL when ADJUST is off its detent." },
        { "DISPLAY synced", p.ledDisplay, [&] { setParameter (ParamIds::delaySync, 1.0f); },
          "DISPLAY: Delay A and B as note values, loop length in ms. UNCAL lights when ADJUST is off its detent." },
        { "STROBE", p.strobe, asIs,
          "STROBE: Still on an exact semitone; turns clockwise when sharp, counter-clockwise when flat. Nudge TUNE until it stops." },
    });
}

// What the mouse finds at the middle of each live widget is the widget itself (not a fader or the
// scrubber over it), so its line reaches the strip.
TEST_F (HelpLines, EachLiveWidgetTakesTheMouseForItsLine)
{
    auto& p = panel();
    // The widgets whose picture changes with the running engine. They are looked up by position
    // here, where the other tests name the control directly and would not notice one lying on top
    // of it.
    const juce::Component* widgets[] { &p.ledDisplay, &p.strobe, &p.triggerPad, &p.headroomLeds, &p.overloadLed };

    for (auto* widget : widgets)
    {
        // getBounds is relative to the parent, so the centre is in the coordinates of the panel,
        // which is what getComponentAt expects. A widget moved into a sub-component would need its
        // position converted first.
        const auto centre = widget->getBounds().getCentre();
        auto* found = p.getComponentAt (centre);
        // Stops the test on a mismatch, because a null or wrong component must not be used as a
        // spot below.
        ASSERT_EQ (found, widget) << widget->getName();
        spots = { { found, p.localPointToGlobal (centre).toFloat() } };
        p.updateHelpStrip();
        // Compares the beginning, as the routing may append the hint about the right click, which
        // it does for the trigger pad. The test for a non-empty text is needed because an empty
        // line would match an empty provider text.
        EXPECT_TRUE (lastSent.isNotEmpty() && lastSent.startsWith (p.getHelpTextOf (*widget))) << lastSent;
    }
}

// With VCO SYNC the swing is that of the sync note's rate at the engine's tempo: a 1/4 note at
// 120 BPM swings as 2 Hz does.
TEST_F (HelpLines, DepthWithVcoSyncUsesTheNoteAtTheEnginesTempo)
{
    setParameter (ParamIds::lfoDepth, 0.3f);
    setParameter (ParamIds::lfoShape, 1.0f);
    setParameter (ParamIds::lfoSync, 0.0f);
    setParameter (ParamIds::lfoRate, 2.0f);
    // The reference: the line for a free rate of 2 Hz. With sync on, the same text must come out
    // of the note value and the tempo.
    const auto freeLine = lineOver (panel().depth);

    // Converts the index of a note value into the rate parameter's value. The assertion on the
    // parameter's text confirms that index 7 is the quarter note before the numbers rely on it.
    setParameter (ParamIds::lfoRate, lfoRateForSyncNote (7));
    setParameter (ParamIds::lfoSync, 1.0f);
    ASSERT_EQ (panel().getParameterText (ParamIds::lfoRate), "1/4");
    // At 120 BPM a quarter note lasts half a second, which is 2 Hz and so the same swing as the
    // reference.
    processor.engine.currentBpm.store (120.0f);
    EXPECT_EQ (lineOver (panel().depth), freeLine);

    // At 60 BPM the same note lasts a full second, or 1 Hz. The line must change, which shows that
    // the tempo is really read and the match above is no accident.
    processor.engine.currentBpm.store (60.0f);
    EXPECT_NE (lineOver (panel().depth), freeLine);
}

// A mapped control's line tells that its right click offers MIDI Forget; unmapped, it does not.
TEST_F (HelpLines, AMappedControlsLineOffersItsMenu)
{
    auto& map = processor.midiMap;
    auto& p = panel();
    // The map stores parameters by its own index, so ids are translated through it; the mapping
    // tables and unmapParameter both take that number.
    const auto index = [&] (const char* id) { return map.indexOfParameterId (id); };
    const juce::String tune ("TUNE 0.0 ct: Fine pitch of the held loop and the pad. It moves at once, with no glide.");
    const juce::String power ("POWER ON: Click to switch off: the input passes through untouched and the delay memory clears, as if unplugged.");
    const juce::String recirculate ("RECIRCULATE A 0 %: Tap A fed back: more = longer repeats; in the red zone they build up.");

    // The mappings are written straight into the tables, one slot per controller or note number
    // holding the index of its parameter. Both tables are tried, since a note mapping has to offer
    // the menu just as a controller does. The last row unmaps by parameter, not by controller
    // number, and TUNE's line loses the hint again.
    check ({
        { "TUNE unmapped", p.tune, asIs, tune },
        { "TUNE on a controller", p.tune, [&] { map.ccToParam[20].store (index (ParamIds::tune)); }, tune + options },
        { "POWER on a note", p.powerKey, [&] { map.noteToParam[60].store (index (ParamIds::bypass)); }, power + options },
        { "RECIRCULATE A on a controller", p.recirculateA, [&] { map.ccToParam[21].store (index (ParamIds::recircA)); }, recirculate + options },
        { "TUNE forgotten", p.tune, [&] { map.unmapParameter (index (ParamIds::tune)); }, tune },
    });
}
