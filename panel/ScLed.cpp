/*
 * Polls the S/C parameter and the engine's sidechain flag on a timer, reduces them to one of three
 * states, and repaints only when that state changes.
 */
#include "panel/ScLed.h"

#include "processor/PluginProcessor.h"

namespace panelparts
{
    namespace
    {
        const juce::Colour offColour (0xff444444), onColour (0xffffa500), signalColour (0xff4ade80),
                           haloColour (0x594ade80);
        constexpr float unitsAcross = 11.0f;
    }

    ScLed::ScLed (PluginProcessor& p) : processor (p)
    {
        setInterceptsMouseClicks (false, false);
        startTimer (timerIntervalMs);
    }

    void ScLed::timerCallback()
    {
        State now = off;

        // The engine's flag counts only while the unit is live; otherwise the lamp stays orange
        // even if the flag is set.
        if (processor.parameterValues.isOn (ParamIndex::sidechain))
            now = isUnitLive (processor, readClock (clock)) && processor.engine.sidechainPresent.load() != 0 ? signal : on;

        if (now != state)
        {
            state = now;
            repaint();
        }
    }

    void ScLed::paint (juce::Graphics& g)
    {
        // Sizes scale with the width alone: at 22 pixels u is 2, giving a 14-pixel lamp.
        const float u = (float) getWidth() / unitsAcross;

        if (state == signal)
        {
            g.setColour (haloColour);
            g.fillEllipse (0.5f * u, 0.5f * u, 10.0f * u, 10.0f * u);
        }

        g.setColour (state == off ? offColour : state == on ? onColour : signalColour);
        g.fillEllipse (2.0f * u, 2.0f * u, 7.0f * u, 7.0f * u);
    }
}
