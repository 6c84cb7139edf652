/*
 * Builds help lines for panel controls from the state at the moment of the call. Plain controls
 * are looked up by parameter ID in constant tables; those whose meaning depends on the engine or
 * on several parameters have a method that tests its cases in order and returns at the first
 * match. Numeric decisions read the processor's parameter values, while shown values use the
 * parameter's own text. Only the overload counts and the swing cache carry over between calls, so
 * the order of calls matters for the overload line.
 */
#include "panel/HelpTexts.h"

#include "panel/AudioHeartbeat.h"
#include "processor/PluginProcessor.h"
#include "processor/SwitchEvents.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace panelparts
{
    namespace
    {
        //==========================================================================================
        // Lines of the form label + " " + value + sentence. The value is the parameter's text (in
        // capitals where caps is set); with a test, the first sentence applies while the tested
        // text equals testText (compared in capitals where testCaps is set), else the second.
        struct ParameterLine
        {
            const char* parameterId;
            const char* label;
            bool caps;
            const char* sentence;
            // A null testId means no test: sentence then applies and otherwise is not read, so it
            // may stay null. An entry with a test needs both testText and otherwise.
            const char* testId = nullptr;
            const char* testText = nullptr;
            bool testCaps = true;
            const char* otherwise = nullptr;
        };

        // An entry may test its own parameter or another one: RAM tests itself, RECIRCULATE A
        // reads the algorithm and MUTE reads the hold state. testText has to match the parameter's
        // text exactly, since a reworded choice would silently select the second sentence. The
        // lookup stops at the first entry with the ID, so a second entry for the same ID would not
        // be reached.
        const ParameterLine parameterLines[] {
            { ParamIds::pitch, "SLIDER", false, ": Pitch of the held loop and the pad. Playable from a keyboard via MIDI Learn." },
            { ParamIds::tune, "TUNE", false, ": Fine pitch of the held loop and the pad. It moves at once, with no glide." },
            { ParamIds::trigGain, "GAIN", false, ": Level of the pad voice alone. The held loop and the live delay stay where they are." },
            { ParamIds::inMixIn, "INPUT MIX IN", false, ": Live input level into the delay; 0 dB at the top." },
            { ParamIds::inMixAux, "INPUT MIX AUX", false, ": Sidechain level into the delay (needs S/C); 0 dB at the top." },
            { ParamIds::inMixMaster, "INPUT MIX MASTER", false, ": Level into the delay; sets HEADROOM. Raise it and the repeats last longer." },
            { ParamIds::rolloffA, "ROLLOFF A", false, ": How bright A's repeats stay; pull left to darken them." },
            { ParamIds::rolloffB, "ROLLOFF B", false, ": How bright B's repeats stay; pull left to darken them." },
            { ParamIds::outMixIn, "OUTPUT MIX IN", false, ": How loud the dry input is in the mix; 0 dB passes it as it came." },
            { ParamIds::outMixAux, "OUTPUT MIX AUX", false, ": How loud the dry sidechain is in the mix; 0 dB passes it as it came." },
            { ParamIds::outMixA, "OUTPUT MIX A", false, ": How loud tap A's echoes are in the mix." },
            { ParamIds::outMixB, "OUTPUT MIX B", false, ": How loud tap B's echoes are in the mix." },
            { ParamIds::outMixMaster, "OUTPUT MIX MASTER", false, ": Final level after the mix; 0 dB at the top. It does not change the OVERLOAD lamp." },
            { ParamIds::panA, "PAN A", false, ": Where tap A sits between left and right; only the far side is turned down. No effect on a mono track." },
            { ParamIds::panB, "PAN B", false, ": Where tap B sits between left and right; only the far side is turned down. No effect on a mono track." },

            { ParamIds::muteOutA, "MUTE A", true, ": Cuts tap A at the output only; its repeats and the held loop carry on underneath." },
            { ParamIds::muteOutB, "MUTE B", true, ": Cuts tap B at the output only; its repeats and the held loop carry on underneath." },
            { ParamIds::phaseIn, "PHASE IN", true, ": Flips your dry sound against the repeats. Cures a hollow, thin blend between the two." },
            { ParamIds::phaseA, "PHASE DLY A", true, ": Flips tap A, repeats included. Thickens or thins the blend; changes how the repeats ring." },
            { ParamIds::phaseB, "PHASE DLY B", true, ": Flips tap B, repeats included. Thickens or thins the blend; changes how the repeats ring." },

            { ParamIds::ram, "RAM", false, ": Eight times the hardware's memory: longer echoes and loops, just as bright.",
              ParamIds::ram, "2048 ms", false, ": The memory of the expanded hardware." },
            { ParamIds::lowCutA, "LOW CUT A", false, ": Out of the path. Pull right to thin A's repeats lap by lap.",
              ParamIds::lowCutA, "OFF", false, ": Thins A's repeats lap by lap; stays an octave under ROLLOFF A." },
            { ParamIds::lowCutB, "LOW CUT B", false, ": Out of the path. Pull right to thin B's repeats lap by lap.",
              ParamIds::lowCutB, "OFF", false, ": Thins B's repeats lap by lap; stays an octave under ROLLOFF B." },
            // The runaway zone is drawn amber in REVERB, red otherwise.
            { ParamIds::recircA, "RECIRCULATE A", false, ": Tap A fed back: more = longer repeats; in the amber zone they hold without end.",
              ParamIds::algo, "REVERB", true, ": Tap A fed back: more = longer repeats; in the red zone they build up." },
            { ParamIds::recircB, "RECIRCULATE B", false, ": Tap B fed back: more = longer repeats; in the amber zone they hold without end.",
              ParamIds::algo, "REVERB", true, ": Tap B fed back: more = longer repeats; in the red zone they build up." },
            { ParamIds::mute, "MUTE", true, ": Silences the delay while live audio re-records the loop. Un-mute to hear the new one.",
              ParamIds::hold, "FROZEN", true, ": Silences the echoes; the delay keeps recording underneath." },
        };

        // Keys whose whole line is one of two, chosen by their parameter's text in capitals.
        struct TwoWayLine
        {
            const char* parameterId;
            // Compared with the text after it is put in capitals, so it must be written in
            // capitals itself: +20 DB, not +20 dB.
            const char* capsText;
            const char* whenEqual;
            const char* otherwise;
        };

        // Searched before parameterLines, so an ID listed in both would take its line from here. A
        // text other than capsText, even an empty one, gives the otherwise line.
        const TwoWayLine twoWayLines[] {
            { ParamIds::reverse, "REVERSE", "REVERSE ON: The held loop and the pad play backwards.",
              "REVERSE OFF: The held loop and the pad play forwards." },
            { ParamIds::delaySync, "SYNC", "DELAY SYNC ON: DELAY A and B pick from 19 note values at the host tempo, so the repeats land on the beat.",
              "DELAY SYNC OFF: DELAY A and B move in 67 calibrated millisecond steps." },
            { ParamIds::lfoSync, "SYNC", "VCO SYNC ON: RATE picks one of 19 note values and the sweep locks to the transport.",
              "VCO SYNC OFF: RATE runs free in Hz." },
            { ParamIds::emulation, "MODERN", "EMULATION MODERN: Clean, open echoes with a soft top, and a VCO that swings the delay both ways.",
              "EMULATION HARDWARE: The unit's grit, hiss and hard ceiling on the echoes, and its VCO, which only shortens the delay." },
            { ParamIds::inGain, "+20 DB", "GAIN 20dB IN ON: Lifts a quiet source 20 dB, the dry IN as well as the drive into the delay.",
              "GAIN 20dB IN OFF: The input comes in at its own level. Switch on for a quiet source." },
            { ParamIds::auxGain, "+20 DB", "GAIN 20dB AUX ON: Lifts a quiet sidechain 20 dB, the dry AUX as well as the drive into the delay.",
              "GAIN 20dB AUX OFF: The sidechain comes in at its own level. Switch on for a quiet one." },
        };

        // Indexed both by the rounded algorithm choice and by the hovered row, so the order must
        // follow both. The array's size also sets the clamp in algorithm().
        const std::array<const char*, 6> algorithmLines {
            "ALGORITHM CLASSIC: One loop, two taps; both feed back into it. The hardware routing.",
            "ALGORITHM REVERB: Classic with the feedback held in check. Endless washes.",
            "ALGORITHM PARALLEL: Two independent delays, no crossover.",
            "ALGORITHM SERIES: A feeds B, and each loops on itself. Cascading, staged echoes.",
            "ALGORITHM PING-PONG: The repeat bounces between the taps. Pan them apart for the stereo throw.",
            "ALGORITHM CRISS-X: The input feeds both taps; A's repeats go to B and B's to A."
        };

        // The row passed to shape() indexes this directly. The order agrees with isRampOrSquare,
        // which takes 0 as the ramp and 2 as the square, so the two have to change together.
        const std::array<const char*, 4> shapeLines {
            "SHAPE Ramp: The sweep glides one way, then snaps back: a pitch bend on the echoes that restarts every cycle.",
            "SHAPE Triangle: A steady, even sweep back and forth: the classic chorus, flange and vibrato motion.",
            "SHAPE Square: Jumps between two delay times: a trill on the echoes. Keep DEPTH low for small, musical steps.",
            "SHAPE Sine: The roundest sweep, easing into each turn: the most natural wobble, for gentle chorus and vibrato."
        };

        // Floor of the shown headroom: a level of -75 dB reads as -60.0 dB.
        constexpr double lowestHeadroomDb = -60.0;
        // Half of the last shown decimal place: without it a level of -0.03 dB could print with a
        // minus sign before a zero.
        constexpr double headroomZeroBand = 0.05;
        // Slightly under 1, so a depth that rounding leaves a hair short of full still counts as
        // full.
        constexpr float fullDepth = 0.9999f;
        constexpr float unitRateHz = 20.0f, buzzRateHz = 50.0f;     // the unit's top rate; where a buzz turns metallic
        // Memory lengths at a multiply factor of 1; memoryShortfall scales them by the factor in
        // use.
        constexpr int shortMemoryMs = 256, longMemoryMs = 2048;
        constexpr double secondsPerMinute = 60.0;

        // The bytes go through CharPointer_UTF8 because juce::String expects plain ASCII when it
        // is built from a bare char pointer.
        const juce::String infinitySign (juce::CharPointer_UTF8 ("\xe2\x88\x9e"));

        bool isRampOrSquare (int shape) noexcept { return shape == 0 || shape == 2; }
    }

    //==============================================================================================
    HelpTexts::HelpTexts (PluginProcessor& p)
        : processor (p),
          lastOverloadLow (p.engine.overloadCountLow.load()),
          lastOverloadHigh (p.engine.overloadCountHigh.load())
    {
    }

    // Parameters with a switch event target show the state the processor reports for the switch,
    // not the parameter's current value; that state is handed to getText as the normalised 0 or 1
    // it expects. Others use their current text. The infinity sign is spelled out, so a text with
    // a minus sign before it reads -inf. An unknown ID gives an empty string.
    juce::String HelpTexts::getParameterText (const juce::String& parameterId) const
    {
        auto* parameter = processor.apvts.getParameter (parameterId);

        if (parameter == nullptr)
            return {};

        const auto text = getSwitchEventTarget (parameterId) >= 0
                              ? parameter->getText (processor.getSwitchState (parameterId) ? 1.0f : 0.0f, 0)
                              : parameter->getCurrentValueAsText();
        return text.replace (infinitySign, "inf");
    }

    // Tries the two-way table first, then the labelled lines. An empty result means that neither
    // table holds the ID.
    juce::String HelpTexts::lineOfParameter (const juce::String& parameterId) const
    {
        for (const auto& line : twoWayLines)
            if (parameterId == line.parameterId)
                return caps (line.parameterId) == line.capsText ? line.whenEqual : line.otherwise;

        for (const auto& line : parameterLines)
        {
            if (parameterId != line.parameterId)
                continue;

            // Values keep their own case unless caps is set, so a unit such as ms or dB is not put
            // in capitals.
            const auto value = line.caps ? caps (line.parameterId) : getParameterText (line.parameterId);
            bool first = true;

            // For MUTE, a hold text that becomes FROZEN in capitals equals testText, so the line
            // speaks of re-recording the loop; with another hold text the second sentence is used.
            // Without a test, first stays true.
            if (line.testId != nullptr)
                first = (line.testCaps ? caps (line.testId) : getParameterText (line.testId)) == line.testText;

            // The juce::String around the space is needed because two bare char pointers cannot be
            // added. With a text of -6 dB, GAIN gives "GAIN -6 dB: Level of the pad voice alone."
            // and so on.
            return line.label + juce::String (" ") + value + (first ? line.sentence : line.otherwise);
        }

        return {};
    }

    //==============================================================================================
    juce::String HelpTexts::power (bool switchedOff)
    {
        // True means off here, the reverse of the on argument its neighbours take, so passing an
        // on flag would give the opposite text.
        return switchedOff ? "POWER OFF: The input passes through untouched and the delay memory is cleared. Click to switch on."
                           : "POWER ON: Click to switch off: the input passes through untouched and the delay memory clears, as if unplugged.";
    }

    juce::String HelpTexts::midiLearn (bool on)
    {
        return on ? "MIDI LEARN ON: Click a control, then send a CC or play a note."
                  : "MIDI LEARN OFF: Click to map controls to MIDI CCs or notes. The map is global and saved per machine.";
    }

    juce::String HelpTexts::snapMode (bool on)
    {
        return on ? "SNAP MODE SEMITONE: Pitch steps straight to each semitone, no glide."
                  : "SNAP MODE CONTINUOUS: Pitch sweeps through all values and glides; Mod Wheel stretches the glide.";
    }

    juce::String HelpTexts::padSend (bool on)
    {
        return on ? "FX ON: Each pad shot also goes into the delay and gets repeats like live audio. GAIN sets its level in both. Not a held loop."
                  : "FX OFF: The pad plays on its own, outside the delay. Turn on to send each shot into the delay as well.";
    }

    juce::String HelpTexts::helpMenu() { return "Help Menu"; }
    juce::String HelpTexts::trim()     { return "TRIM: Drag the handles to set the loop; they snap to zero crossings."; }

    juce::String HelpTexts::strobe()
    {
        return "STROBE: Still on an exact semitone; turns clockwise when sharp, counter-clockwise when flat. Nudge TUNE until it stops.";
    }

    //==============================================================================================
    juce::String HelpTexts::sidechain() const
    {
        // The parameter is tested before the engine's flag, so a sidechain that is switched off
        // reads as off whatever sidechainPresent holds. With it on, a nonzero flag gives the line
        // for an arriving signal and zero the advice about routing.
        if (! processor.parameterValues.isOn (ParamIndex::sidechain))
            return "S/C OFF: Enable the sidechain to receive AUX input from your host.";

        if (processor.engine.sidechainPresent.load() != 0)
            return "S/C ON: The AUX input is open and signal is arriving.";

        return "S/C ON: The AUX input is open, but no signal is arriving. Route a source to the sidechain in your host.";
    }

    juce::String HelpTexts::echoOut() const
    {
        // Exactly 1 counts as available; another value is treated as no second pair. Together with
        // the setting this picks one of four lines, so SEPARATE without a second pair still tells
        // that the echoes play with the dry.
        const bool available = processor.echoOutputAvailable.load() == 1;
        const bool separate = processor.parameterValues.isOn (ParamIndex::outputs);

        if (available)
            return separate ? "ECHO OUT SEPARATE: The echoes and the pad leave on their own pair; dry and AUX stay on the main one."
                            : "ECHO OUT COMBINED: Dry and echoes leave together. Click to give the echoes and the pad their own output pair in the DAW.";

        return separate ? "ECHO OUT SEPARATE: This host gives no second pair, so the echoes still play with the dry. Click for one pair."
                        : "ECHO OUT: This host gives no second output pair, so the echoes play with the dry. A host that gives one can split them.";
    }

    juce::String HelpTexts::delayBypass (bool keyOn) const
    {
        // The two sides read different flags. With the key on, the delay is already out and
        // clearOnBypassRequest tells what became of its buffer; with the key off,
        // bypassKeepsRunning tells what the next click will do. Both are tested against 0.5, so 1
        // picks the first text of its pair and 0 the second.
        if (keyOn)
            return processor.clearOnBypassRequest.load() > 0.5f
                       ? "DELAY BYPASS out, buffer cleared: Only what you play passes. Click again and the delay comes back clean, echoing only what you play from then on."
                       : "DELAY BYPASS out, repeats running: Only what you play passes; the repeats keep going in the background, still there when you click again.";

        return processor.bypassKeepsRunning.load() > 0.5f
                   ? "DELAY BYPASS delay in: Click and the delay steps aside, its repeats keep running in the background and come back with it."
                   : "DELAY BYPASS delay in: Click and the delay steps aside and its repeats are cleared, so it comes back with only fresh echoes.";
    }

    juce::String HelpTexts::algorithm (int hoveredRow) const
    {
        // A hovered row of 0 or more is described in place of the current choice; a negative row
        // falls back to that choice. The clamp below covers a row past the end: 9 becomes 5, the
        // CRISS-X line.
        const int row = hoveredRow >= 0 ? hoveredRow : choice (ParamIndex::algo, (int) algorithmLines.size() - 1);
        return algorithmLines[(size_t) std::clamp (row, 0, (int) algorithmLines.size() - 1)];
    }

    juce::String HelpTexts::repeatHold() const
    {
        // A hold-cut text other than CUT gives the ending in which the loop plays out.
        const juce::String tail = caps (ParamIds::holdCut) == "CUT" ? "Let go and the loop stops" : "Let go and the loop plays out";
        return "REPEAT HOLD " + caps (ParamIds::hold) + ": Freezes what just went through the delay and loops it. " + tail + ".";
    }

    juce::String HelpTexts::display() const
    {
        // With sync on the line speaks of note values and leaves out the PRIME lamp, which the
        // other text ties to delays in milliseconds.
        return caps (ParamIds::delaySync) == "SYNC"
                   ? "DISPLAY: Delay A and B as note values, loop length in ms. UNCAL lights when ADJUST is off its detent."
                   : "DISPLAY: Delay A, Delay B and loop length in ms. PRIME lights on prime delays; UNCAL when ADJUST is off its detent.";
    }

    juce::String HelpTexts::trigger() const
    {
        const auto& engine = processor.engine;
        const auto mode = caps (ParamIds::triggerMode);

        // The order sets the priority: an armed trigger hides the playing line, and a playing pad
        // is reported even while padReady is 0. The empty line is the one that leaves out the
        // mode.
        if (engine.triggerArmed.load() != 0)
            return "TRIGGER ARMED: Triggers on the next grid boundary. Mode: " + mode + ".";

        if (engine.padPlaying.load() != 0)
            return "TRIGGER PLAYING: The capture plays once at the slider pitch. Mode: " + mode + ".";

        if (engine.padReady.load() == 0)
            return "TRIGGER EMPTY: Engage REPEAT HOLD or load a loop to capture, then trigger it.";

        return "TRIGGER LOADED: Trigger the captured loop once. Mode: " + mode + ".";
    }

    juce::String HelpTexts::headroom() const
    {
        // The floor is applied before the zero test: -72 becomes -60 and prints as -60.0, 0.04
        // becomes 0 and prints as 0.0, and -3.26 prints as -3.3.
        double level = std::max ((double) processor.engine.headroom.decibels(), lowestHeadroomDb);

        if (std::abs (level) < headroomZeroBand)
            level = 0.0;

        return "HEADROOM " + juce::String (level, 1) + " dB: How hard you are driving the delay. Red means it is being overdriven.";
    }

    // The engine counts every sub-block in which an overload state was on, so a count that moved
    // since the last line means the output overloaded since then (a lasting overload keeps it
    // moving, and the line red).
    juce::String HelpTexts::overload()
    {
        // Asking for the line uses up the change. If the high count went from 4 to 7, this call
        // returns red and stores 7, and a second call with no further count returns off. A second
        // caller on the same object would therefore take changes the first had not yet seen.
        const int low = processor.engine.overloadCountLow.load();
        const int high = processor.engine.overloadCountHigh.load();
        // Tested for inequality, not for growth, so a counter that wraps round still registers.
        // Both counts are stored before the tests, so an amber change hidden behind red does not
        // turn up on a later call.
        const bool upper = high != lastOverloadHigh, lower = low != lastOverloadLow;
        lastOverloadLow = low;
        lastOverloadHigh = high;

        if (upper)
            return "OVERLOAD RED: The output mix is at its limit. Lower OUTPUT MIX A, B, IN or AUX; its MASTER does not clear the lamp.";

        if (lower)
            return "OVERLOAD AMBER: The output mix is near its limit, still clean.";

        return "OVERLOAD OFF: The output mix has room. The lamp watches it ahead of OUTPUT MIX MASTER.";
    }

    juce::String HelpTexts::delayMultiply() const
    {
        // The clamp follows the length of the label list, so an out-of-range value cannot index
        // past its end. The label found is shown as the kHz figure, next to the parameter's own
        // text.
        const auto& bandwidthKhz = memorySizeLabels[choice (ParamIndex::multiply, memorySizeLabels.size() - 1)];
        return "DELAY MULTIPLY " + getParameterText (ParamIds::multiply) + " (" + bandwidthKhz
             + " kHz): Each step doubles the delay times; the repeats get grittier, with no highs past that kHz.";
    }

    juce::String HelpTexts::shape (int row) const
    {
        // A row outside 0 to 3, such as -1, falls through to the general line, which names the
        // current shape by its parameter text.
        if (row >= 0 && row < (int) shapeLines.size())
            return shapeLines[(size_t) row];

        return "SHAPE " + getParameterText (ParamIds::lfoShape) + ": The motion of the VCO sweep. Point at a waveform to read what it does to the echoes.";
    }

    juce::String HelpTexts::rate() const
    {
        const auto line = "RATE " + getParameterText (ParamIds::lfoRate) + ": ";

        // Depth is tested first because without a sweep neither sync nor rate can be heard. Sync
        // comes next, since the value in Hz does not set the speed while it is on.
        if (mirror (ParamIndex::lfoDepth) <= 0.0f)
            return line + "DEPTH is at 0, so the VCO moves nothing yet. Turn DEPTH up to hear this.";

        if (processor.parameterValues.isOn (ParamIndex::lfoSync))
            return line + "The VCO locks to the tempo and the bar. Turn off SYNC to set it in Hz.";

        const float hz = mirror (ParamIndex::lfoRate);

        // Each limit belongs to the slower group: 20 Hz still reads as vibrato, 35 Hz and 50 Hz as
        // a buzz, and 51 Hz as metallic.
        if (hz <= unitRateHz)
            return line + "Slow sweeps bend the pitch of the echoes; faster ones give vibrato.";

        if (hz <= buzzRateHz)
            return line + "Past the unit's 20 Hz: the movement becomes a buzz on the echoes.";

        return line + "The echoes turn metallic, like a ring modulator.";
    }

    juce::String HelpTexts::adjust() const
    {
        const auto line = "DELAY ADJUST " + getParameterText (ParamIds::adjust) + ": ";
        const float emulation = mirror (ParamIndex::emulation), depthValue = mirror (ParamIndex::lfoDepth);
        // A value of exactly 0.5 sets neither flag, and the general line at the end is used.
        const bool hardware = emulation < 0.5f, modern = emulation > 0.5f;

        // Has to precede the next test, which a full depth would pass as well. In hardware mode a
        // depth of 1 gives this line, 0.4 the next one and 0 the last.
        if (hardware && depthValue > fullDepth)
            return line + "DEPTH is at full: the VCO alone sets the time. Lower DEPTH to bring this knob back.";

        if (hardware && depthValue > 0.0f)
            return line + "Bends both delay times; the VCO takes over more of the time as DEPTH rises. Clockwise shortens.";

        if (modern && depthValue > 0.0f)
            return line + "Bends both delay times; the VCO swings them both ways around this point. Clockwise shortens.";

        return line + "Bends both delay times; the repeats pitch as you turn. Clockwise shortens. UNCAL lights off-center.";
    }

    juce::String HelpTexts::depth()
    {
        // At zero depth there is no swing to show, so the cache is not asked and no inputs are
        // gathered.
        if (mirror (ParamIndex::lfoDepth) <= 0.0f)
            return "DEPTH: The VCO is off.";

        // The inputs of both taps are gathered afresh on each call, so a change of tempo, shape or
        // delay time reaches the cache without anyone having to announce it. One request returns
        // the cents for A and B together.
        const auto swings = swingCache.get (swingInputsOf (0), swingInputsOf (1));
        // 3 is the index of the last of the four shapes. Ramp and square have sudden steps in
        // their sweep, so their line says jumps where the others say swings.
        const bool jumps = isRampOrSquare (choice (ParamIndex::lfoShape, 3));
        return juce::String (jumps ? "DEPTH: Echo pitch jumps A: " : "DEPTH: Echo pitch swings A: ")
             + juce::String (swings.centsA) + "c, B: " + juce::String (swings.centsB) + "c";
    }

    juce::String HelpTexts::delay (int tap) const
    {
        // Tap 0 is A; another number is treated as B, here and in the helpers below.
        const juce::String name (tap == 0 ? "A" : "B");
        const auto line = "DELAY " + name + " " + getParameterText (tap == 0 ? ParamIds::delayA : ParamIds::delayB) + ": ";

        // A shortfall replaces the usual explanation, because the tap then does not play the time
        // named at the head of the line.
        if (const auto shortfall = memoryShortfall (tap); shortfall.isNotEmpty())
            return line + shortfall;

        if (caps (ParamIds::delaySync) == "SYNC")
            return line + "Tap " + name + "'s time, as a note value of the song tempo.";

        return line + "Tap " + name + "'s time. Short thickens, long separates into echoes.";
    }

    //==============================================================================================
    float HelpTexts::mirror (int index) const noexcept
    {
        // The index is a ParamIndex, not a parameter ID. Values come in the parameter's own units,
        // not normalised: the rate is compared in Hz, and choices arrive as an index held in a
        // float.
        return processor.parameterValues.get (index);
    }

    int HelpTexts::choice (int index, int highest) const noexcept
    {
        // Rounding comes before the clamp, so 1.9998 means choice 2 and is not cut to 1. With
        // highest at 3, a value of 7 gives 3 and -1 gives 0.
        return std::clamp ((int) std::lround (mirror (index)), 0, highest);
    }

    bool HelpTexts::isMemoryLong() const noexcept
    {
        return processor.parameterValues.isOn (ParamIndex::ram);
    }

    int HelpTexts::multiplyFactor() const noexcept
    {
        // Choices 0 to 3 give factors of 1, 2, 4 and 8; the clamp inside choice keeps the shift in
        // that range.
        return 1 << choice (ParamIndex::multiply, 3);
    }

    // Only while the unit is on and rendering do the engine's over-range flags mean anything.
    juce::String HelpTexts::memoryShortfall (int tap) const
    {
        const auto& overRange = tap == 0 ? processor.engine.tapAOverRange : processor.engine.tapBOverRange;

        // One of these conditions is enough for an empty string, which delay() takes as no
        // shortfall. Testing bypass and the running audio keeps a flag left over from earlier
        // rendering out of the line.
        if (processor.parameterValues.isOn (ParamIndex::bypass) || ! isAudioRunning (processor) || overRange.load() == 0)
            return {};

        // The memory grows with the multiply factor: 256 ms at factor 4 gives 1024 ms, and 2048 ms
        // at factor 8 gives 16384 ms.
        const juce::String memoryMs ((isMemoryLong() ? longMemoryMs : shortMemoryMs) * multiplyFactor());

        // Under sync the line blames the tempo, and the hint about RAM is added just for the short
        // memory, as the long one has no larger setting to offer.
        if (caps (ParamIds::delaySync) == "SYNC")
            return "too long for the memory at this tempo; it plays " + memoryMs + " ms" + "."
                 + (isMemoryLong() ? "" : " RAM 2048 ms holds more.");

        return "DELAY ADJUST or the VCO asks for more than the memory holds; the tap stops at " + memoryMs + " ms" + ".";
    }

    // With VCO SYNC the rate is the sync note of RATE's position at the engine's tempo.
    double HelpTexts::vcoRateHz() const
    {
        if (! processor.parameterValues.isOn (ParamIndex::lfoSync))
            return mirror (ParamIndex::lfoRate);

        // The note comes from the knob's normalised position, not from its value in Hz; a null
        // parameter counts as position 0. At 120 BPM a note of half a beat gives 120 / (60 x 0.5)
        // = 4 Hz, and a note of two beats gives 1 Hz.
        auto* rateParameter = processor.apvts.getParameter (ParamIds::lfoRate);
        const int note = normalisedToSyncNote (rateParameter != nullptr ? rateParameter->getValue() : 0.0f);
        return processor.engine.currentBpm.load() / (secondsPerMinute * getSyncNoteBeats (note));
    }

    SwingInputs HelpTexts::swingInputsOf (int tap) const
    {
        const int ramIndex = isMemoryLong() ? 1 : 0;
        // The delay parameters hold a step number, not a time. It is rounded here and left
        // unclamped, and getDelayTimeMs below turns it into milliseconds.
        const int step = (int) std::lround (mirror (tap == 0 ? ParamIndex::delayA : ParamIndex::delayB));

        SwingInputs in;
        in.modern = mirror (ParamIndex::emulation) > 0.5f;
        in.shape = choice (ParamIndex::lfoShape, 3);
        in.multiply = multiplyFactor();
        in.ramIndex = ramIndex;
        in.depth = mirror (ParamIndex::lfoDepth);
        in.rateHz = vcoRateHz();
        // The sign is turned round: ADJUST at 10 goes in as -10, which fits the help text's rule
        // that clockwise shortens the delay.
        in.adjustPercent = -mirror (ParamIndex::adjust);
        // This is the time of the step alone; ADJUST travels separately in adjustPercent. The sync
        // flag decides how the step is read, so the same number can stand for a note value or a
        // millisecond step, and the tempo is the engine's current one, as in vcoRateHz.
        in.delayMs = getDelayTimeMs (step, processor.parameterValues.isOn (ParamIndex::delaySync), ramIndex,
                                     processor.engine.currentBpm.load());
        return in;
    }
}
