/*
 * Draws one of two film-strip frames according to the key's toggle state, which refresh() samples
 * and stores and paint() reads back without asking the key.
 */
#include "panel/Lamp.h"

#include "panel/FilmStrip.h"

#include "N75SkinData.h"

namespace panelparts
{
    Lamp::Lamp (juce::Button& k) : key (&k)
    {
        const auto frames = loadFilmStrip (BinaryData::N75_LED_png, BinaryData::N75_LED_pngSize, 2);
        offImage = frames[0];
        onImage = frames[1];
        setInterceptsMouseClicks (false, false);
    }

    void Lamp::refresh()
    {
        // The safe pointer turns null once the key is deleted, and the lamp then goes dark.
        const bool state = key != nullptr && key->getToggleState();

        if (state != lastState)
        {
            lastState = state;
            repaint();
        }
    }

    void Lamp::paint (juce::Graphics& g)
    {
        drawFilmStripFrame (g, lastState ? onImage : offImage, getLocalBounds().toFloat());
    }
}
