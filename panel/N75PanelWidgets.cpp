#include "panel/N75Panel.h"

#include "processor/PluginProcessor.h"

// The pad, the LED display and the meters: what the panel wires of them and their help lines.

// The pad's menu leads to the control menus' subdivision page (its MIDI hooks come with MIDI
// learn's, wireLearnHooks).
void N75Panel::wireWidgets()
{
    vcoShape.addMouseListener (&shapePress, false);
    triggerPad.appendSubdivisionPage = [this] (InlineMenu::Pages& pages, int current) { showGridSubdivisionMenu (pages, current); };
    registerWidgetHelp();
}

// The lines of the display, the strobe, the pad and the headroom meter are the help texts' to
// give; until then they give none and the strip keeps its default line. The overload lamp's line
// is here already, because what it reports depends on what this panel has seen.
void N75Panel::registerWidgetHelp()
{
    for (juce::Component* widget : { static_cast<juce::Component*> (&ledDisplay), static_cast<juce::Component*> (&strobe),
                                     static_cast<juce::Component*> (&triggerPad), static_cast<juce::Component*> (&headroomLeds) })
        addHelpText (widget, [] { return juce::String(); });

    // Each panel remembers the counts it reported last, so another window's (or another
    // instance's) reading never hides or repeats an overload; it starts from the counts the engine
    // has now, so an overload from before the window opened is not reported as new.
    addHelpText (&overloadLed, [this, lastLow = processor.engine.overloadCountLow.load(),
                                lastHigh = processor.engine.overloadCountHigh.load()]() mutable
    {
        return describeOverload (lastLow, lastHigh);
    });
}

// The engine counts every sub-block in which an overload state was on, so a counter that moved
// since the last reading means the output overloaded since then (and a lasting overload keeps
// moving it).
juce::String N75Panel::describeOverload (int& lastLow, int& lastHigh) const
{
    const int low = processor.engine.overloadCountLow.load();
    const int high = processor.engine.overloadCountHigh.load();
    const bool upper = high != lastHigh, lower = low != lastLow;
    lastLow = low;
    lastHigh = high;

    if (upper)
        return "OVERLOAD RED: The output mix is at its limit. Lower OUTPUT MIX A, B, IN or AUX; its MASTER does not clear the lamp.";

    if (lower)
        return "OVERLOAD AMBER: The output mix is near its limit, still clean.";

    return "OVERLOAD OFF: The output mix has room. The lamp watches it ahead of OUTPUT MIX MASTER.";
}
