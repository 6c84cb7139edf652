#include "panel/N75Panel.h"

#include "processor/PluginProcessor.h"

// The pad, the LED display and the meters: what the panel wires of them (their help lines are
// N75PanelHelp.cpp's).

// The pad's menu leads to the control menus' subdivision page (its MIDI hooks come with MIDI
// learn's, wireLearnHooks).
void N75Panel::wireWidgets()
{
    vcoShape.addMouseListener (&shapePress, false);
    triggerPad.appendSubdivisionPage = [this] (InlineMenu::Pages& pages, int current) { showGridSubdivisionMenu (pages, current); };
}
