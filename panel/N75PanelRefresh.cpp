#include "panel/N75Panel.h"

#include "panel/AudioHeartbeat.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

// The panel's timer and what it drives: the switch keys, the help line (HelpRouter), linked drags
// whose button is gone, the PAN knobs on a mono layout, the lamps, the routing chart's tap glows,
// the DELAY BYPASS and ECHO OUT marks and the override (OverrideGesture); the value labels, toasts
// and the MIDI LEARN key. Each step changes (and repaints) only what differs from what it last
// applied.

namespace
{
    constexpr float dimmedPanAlpha = 0.35f;
    constexpr float unavailableKeyOpacity = 0.4f;
}

//==================================================================================================
void N75Panel::timerCallback()
{
    followSwitchStates();
    updateHelpStrip();
    endLinkedDragsWithoutButtons (getMouseSpots());
    followOutputLayout();

    for (const auto& control : controls)
        if (auto* lamp = control.lamp())
            lamp->refresh();

    refreshRoutingChart();
    followDelayBypassMark();
    followEchoOutput();
    updateOverrideMask();
}

// A linked drag whose release never reached its slider (the host took the mouse away) ends once
// no mouse button is down: its followers' gestures close and the engine links no pair.
void N75Panel::endLinkedDragsWithoutButtons (const std::vector<MouseSpot>& spots)
{
    if (std::none_of (spots.begin(), spots.end(), [] (const MouseSpot& spot) { return spot.buttonDown; }))
        linkedGestures.endAll();
}

// A mono main output has nothing to pan: PAN A and PAN B are dimmed and take no mouse.
void N75Panel::followOutputLayout()
{
    const auto* bus = processor.getBus (false, 0);
    const int mono = (bus != nullptr ? bus->getNumberOfChannels() : 0) < 2 ? 1 : 0;

    if (mono == outputMarks.monoLayoutShown)
        return;

    outputMarks.monoLayoutShown = mono;

    for (auto* pan : { &panA, &panB })
    {
        pan->setEnabled (mono == 0);
        pan->setAlpha (mono != 0 ? dimmedPanAlpha : 1.0f);
    }
}

// The DELAY BYPASS key marks a bypass under which the delay keeps running.
void N75Panel::followDelayBypassMark()
{
    auto* look = dynamic_cast<LAFs::ButtonLAF*> (&delayBypassKey.getLookAndFeel());
    const bool running = processor.parameterValues.isOn (ParamIndex::delayBypass)
                      && processor.clearOnBypassRequest.load() <= 0.5f;

    if (look == nullptr || look->runningMark == running)
        return;

    look->runningMark = running;
    delayBypassKey.repaint();
}

// ECHO OUT marks a host that gives no second output pair, and takes no click while the outputs
// are combined there (switching to separate would send the echoes nowhere).
void N75Panel::followEchoOutput()
{
    const int available = processor.echoOutputAvailable.load() == 1 ? 1 : 0;
    const int separate = processor.parameterValues.get (ParamIndex::outputs) > 0.5f ? 1 : 0;

    if (available == outputMarks.echoOutputShown && separate == outputMarks.outputsSeparateShown)
        return;

    outputMarks.echoOutputShown = available;
    outputMarks.outputsSeparateShown = separate;
    const bool enabled = available != 0 || separate != 0;
    echoOutKey.setEnabled (enabled);

    if (auto* look = dynamic_cast<LAFs::ButtonLAF*> (&echoOutKey.getLookAndFeel()))
    {
        look->noOutputMark = available == 0;
        look->imageOpacity = enabled ? 1.0f : unavailableKeyOpacity;
    }

    echoOutKey.repaint();
}

// The taps glow by their output levels while the plug-in is on and the host renders; otherwise
// nothing sounds, and nothing glows.
void N75Panel::refreshRoutingChart()
{
    const bool sounding = ! processor.parameterValues.isOn (ParamIndex::bypass) && isAudioRunning (processor);
    algorithmChart.setTapLevels (sounding ? processor.engine.tapALevel.load() : 0.0f,
                                 sounding ? processor.engine.tapBLevel.load() : 0.0f);
}

// Keys of the processor-side switches follow their states (a MIDI note or the footswitch may have
// flipped one) without writing the parameter.
void N75Panel::followSwitchStates()
{
    for (const auto& control : controls)
    {
        if (! control.has (Control::followsSwitch))
            continue;

        auto& key = *control.key();
        const bool state = processor.getSwitchState (control.parameterId);

        if (state != key.getToggleState())
            key.setToggleState (state, juce::dontSendNotification);
    }
}

std::vector<N75Panel::MouseSpot> N75Panel::getMouseSpots() const
{
    return mouseSpots ? mouseSpots() : panelparts::readDesktopMouseSpots();
}

//==================================================================================================
// Help routing.

void N75Panel::addHelpText (juce::Component* component, std::function<juce::String()> provider)
{
    helpRouter.addHelpText (component, std::move (provider));
}

void N75Panel::updateHelpStrip()
{
    helpRouter.update (getMouseSpots());
}

juce::String N75Panel::getHelpTextOf (const juce::Component& component) const
{
    return helpRouter.getHelpTextOf (component);
}

void N75Panel::sendHelpLine (const juce::String& line, bool immediate)
{
    helpTextImmediate = immediate;

    if (onHelpText)
        onHelpText (line);
}

//==================================================================================================
// The override gesture.

int N75Panel::findOverrideCandidate (const std::vector<MouseSpot>& spots) const
{
    for (int i = 0; i < numOverrideControls; ++i)
        if (auto* control = getControlSlider (i))
            for (const auto& spot : spots)
                if (spot.component == control)
                    return i;

    return -1;
}

void N75Panel::updateOverrideMask()
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    const bool both = mods.isCtrlDown() && mods.isAltDown();
    const bool any = mods.isCtrlDown() || mods.isAltDown();
    const int candidate = both ? findOverrideCandidate (getMouseSpots()) : -1;

    updateOverrideMask (both, any, candidate, millisecondCounter ? millisecondCounter() : juce::Time::getMillisecondCounter());
}

void N75Panel::updateOverrideMask (bool both, bool any, int candidate, juce::uint32 now)
{
    overrideGesture.update (both, any, candidate, now);
}

void N75Panel::cancelOverrideMask()
{
    overrideGesture.cancel();
}

void N75Panel::handOverrideMask (int mask)
{
    processor.overrideMask.exchange (mask);
    repaint();
}

//==================================================================================================
void N75Panel::setValueLabelsShown (bool shown)
{
    valueLabelsShown = shown;

    for (auto* look : valueLabelLooks)
        look->setValueLabelShown (shown);

    if (valueChip.hoverEnabled && ! shown)
        valueChip.hide();

    valueChip.hoverEnabled = shown;
}

void N75Panel::showToast (const juce::String& text)
{
    toast.show (text, *this);
}

//==================================================================================================
// MIDI learn.

void N75Panel::onMidiLearnKeyClicked()
{
    const bool on = midiLearnKey.getToggleState();
    processor.midiMap.learnActive.exchange (on);

    if (! on)
    {
        processor.midiMap.learnTarget.exchange (-1);
        processor.midiMap.saveCurrentIfChanged();
    }

    if (onMidiMapEdited)
        onMidiMapEdited (on);

    repaint();
}
