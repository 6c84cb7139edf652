#pragma once

#include "panel/SwingCache.h"

#include <juce_core/juce_core.h>

class PluginProcessor;

namespace panelparts
{
    //==============================================================================================
    // The help lines of the panel's controls, each built at the moment it is asked for from the
    // control's current value and, where it matters, the state of the engine and the processor, so
    // a line follows them while the mouse rests on its control. The panel registers one provider
    // per control that calls the line here (N75PanelHelp.cpp); what only the panel knows (a key's
    // state, the row under the mouse) it passes in.
    //
    // One per panel: the OVERLOAD line remembers the counts it last reported, the DEPTH line keeps
    // its swing preview; nothing else changes any state. Message thread only; reads atomics and
    // parameters, takes no lock.
    class HelpTexts
    {
    public:
        explicit HelpTexts (PluginProcessor& processor);

        // The parameter's value text as it formats it, every "∞" written "inf"; empty for an ID
        // that names no parameter. A performance switch that MIDI or the footswitch flipped reads
        // as its switch state, which its key shows too.
        juce::String getParameterText (const juce::String& parameterId) const;

        // The line of a control bound to parameterId whose line depends on nothing but parameters:
        // its label, its value and its sentence (the faders, knobs, mix keys, switches, RAM, the
        // filter edges, RECIRCULATE and MUTE). Empty for any other ID.
        juce::String lineOfParameter (const juce::String& parameterId) const;

        // Lines of one state each.
        static juce::String power (bool switchedOff);
        static juce::String midiLearn (bool on);
        static juce::String snapMode (bool on);
        static juce::String padSend (bool on);
        static juce::String helpMenu();
        static juce::String trim();
        static juce::String strobe();

        // Lines that read the engine or several settings.
        juce::String sidechain() const;
        juce::String echoOut() const;
        juce::String delayBypass (bool keyOn) const;
        juce::String algorithm (int hoveredRow) const;      // -1: the selected algorithm
        juce::String repeatHold() const;
        juce::String display() const;
        juce::String trigger() const;
        juce::String headroom() const;
        juce::String overload();
        juce::String delayMultiply() const;
        juce::String shape (int row) const;                 // -1: no waveform pointed at
        juce::String rate() const;
        juce::String adjust() const;
        juce::String depth();
        juce::String delay (int tap) const;                 // 0 = A, 1 = B

        // The swing preview behind the DEPTH line.
        const SwingCache& getSwingCache() const noexcept { return swingCache; }

    private:
        juce::String caps (const juce::String& parameterId) const { return getParameterText (parameterId).toUpperCase(); }
        float mirror (int index) const noexcept;
        int choice (int index, int highest) const noexcept;
        bool isMemoryLong() const noexcept;
        int multiplyFactor() const noexcept;
        SwingInputs swingInputsOf (int tap) const;
        double vcoRateHz() const;
        juce::String memoryShortfall (int tap) const;

        PluginProcessor& processor;
        SwingCache swingCache;

        // The overload counts this panel saw at its last OVERLOAD line; each panel keeps its own,
        // starting from the counts at its opening, so no other window's reading (nor an overload
        // from before it opened) shows in its line.
        int lastOverloadLow = 0, lastOverloadHigh = 0;

        JUCE_DECLARE_NON_COPYABLE (HelpTexts)
    };
}
