#include "panel/N75Panel.h"

#include "panel/AudioHeartbeat.h"
#include "processor/PluginProcessor.h"

// The panel's timer and what it drives: the switch keys, the help line (HelpRouter), the lamps,
// the routing chart's tap glows and the override (OverrideGesture); the value labels, toasts and
// the MIDI LEARN key.

//==================================================================================================
void N75Panel::timerCallback()
{
    followSwitchStates();
    updateHelpStrip();

    for (const auto& control : controls)
        if (auto* lamp = control.lamp())
            lamp->refresh();

    refreshRoutingChart();
    updateOverrideMask();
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

    updateOverrideMask (both, any, candidate, juce::Time::getMillisecondCounter());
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

void N75Panel::setMidiLearnTarget (const juce::String& parameterId)
{
    processor.midiMap.learnTarget.exchange (processor.midiMap.indexOfParameterId (parameterId));
    repaint();
}
