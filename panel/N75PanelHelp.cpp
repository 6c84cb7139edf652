#include "panel/N75Panel.h"

#include "windowkit/EditorServices.h"
#include "windowkit/MillisecondCounter.h"
#include "windowkit/TooltipStrip.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
    int countAncestors (const juce::Component& component)
    {
        int depth = 0;

        for (auto* p = component.getParentComponent(); p != nullptr; p = p->getParentComponent())
            ++depth;

        return depth;
    }

    // Visible with all its parents. (Showing on the screen as well, in a window; a window hidden
    // or minimised puts nothing under the mouse anyway.)
    bool isVisibleToTheTop (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;

        return true;
    }

    std::vector<N75Panel::MouseSpot> readDesktopMouseSpots()
    {
        std::vector<N75Panel::MouseSpot> spots;

        for (auto& source : juce::Desktop::getInstance().getMouseSources())
            if (! source.isTouch() || source.isDragging())
                spots.push_back ({ source.getComponentUnderMouse(), source.getScreenPosition() });

        return spots;
    }
}

//==================================================================================================
void N75Panel::addHelpText (juce::Component* component, std::function<juce::String()> provider)
{
    helpProviders.push_back ({ component, std::move (provider) });
}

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
// Help routing.

EditorServices* N75Panel::findEditor() const
{
    return findParentComponentOfClass<EditorServices>();
}

std::vector<N75Panel::MouseSpot> N75Panel::getMouseSpots() const
{
    return mouseSpots ? mouseSpots() : readDesktopMouseSpots();
}

int N75Panel::findHelpWinner (const std::vector<MouseSpot>& spots) const
{
    int winner = -1, bestDepth = -1;

    for (size_t i = 0; i < helpProviders.size(); ++i)
    {
        auto* component = helpProviders[i].component.getComponent();

        if (component == nullptr || ! isVisibleToTheTop (*component))
            continue;

        const bool underMouse = std::any_of (spots.begin(), spots.end(), [component] (const MouseSpot& spot)
        {
            return spot.component != nullptr
                && (spot.component == component || component->isParentOf (spot.component));
        });

        if (underMouse && countAncestors (*component) > bestDepth)
        {
            bestDepth = countAncestors (*component);
            winner = (int) i;
        }
    }

    return winner;
}

bool N75Panel::isOverStripArea (EditorServices& editor, const std::vector<MouseSpot>& spots) const
{
    auto& editorComponent = editor.getEditorComponent();
    const auto strip = editor.getTooltipStripArea().toFloat();

    return std::any_of (spots.begin(), spots.end(), [&] (const MouseSpot& spot)
    {
        return spot.component == this
            && strip.contains (editorComponent.getLocalPoint (nullptr, spot.screenPosition));
    });
}

void N75Panel::updateHelpStrip()
{
    auto* editor = findEditor();

    if (editor != nullptr && editor->isInlineMenuOpen())
    {
        hasLastHelp = false;
        return;
    }

    if (! tooltipsEnabled.load())
    {
        sendHelp ({}, -1);
        return;
    }

    juce::String text (productTagline);
    const auto spots = getMouseSpots();
    const int winner = editor != nullptr && editor->isOverlayOpen() ? -1 : findHelpWinner (spots);
    int source = -1;

    if (winner >= 0)
    {
        const auto t = helpProviders[(size_t) winner].provider ? helpProviders[(size_t) winner].provider()
                                                                 : juce::String();
        if (t.isNotEmpty())
        {
            text = t;
            source = winner;
        }
    }
    else if (editor != nullptr && isOverStripArea (*editor, spots) && editor->isPanelUnobstructed())
    {
        text = helpLinesOffText;
    }

    sendHelp (text, source);
}

void N75Panel::sendHelp (const juce::String& text, int source)
{
    if (hasLastHelp && text == lastHelpText)
        return;

    helpTextImmediate = source >= 0 && hasLastHelp && source == lastHelpSource;
    lastHelpSource = source;
    hasLastHelp = true;
    lastHelpText = text;

    if (onHelpText)
        onHelpText (text);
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

//==================================================================================================
// The override gesture.

int N75Panel::findOverrideCandidate (const std::vector<MouseSpot>& spots)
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
    if (! any)
        overrideBlocked = false;

    int mask = 0;

    if (! overrideBlocked && both)
    {
        if (candidate != overrideHoverIndex)
        {
            overrideHoverIndex = candidate;
            overrideHoverStartMs = now;
        }

        mask = overrideMaskBits;

        if (candidate >= 0 && mscounter::elapsed (overrideHoverStartMs, now) >= (juce::uint32) overrideHoverMs)
            mask |= 1 << candidate;
    }
    else
    {
        overrideHoverIndex = -1;
    }

    if (mask != overrideMaskBits)
    {
        overrideMaskBits = mask;
        processor.overrideMask.exchange (mask);
        repaint();
    }
}

void N75Panel::cancelOverrideMask()
{
    overrideBlocked = true;
    overrideHoverIndex = -1;

    if (overrideMaskBits != 0)
    {
        overrideMaskBits = 0;
        processor.overrideMask.exchange (0);
        repaint();
    }
}

//==================================================================================================
void N75Panel::timerCallback()
{
    // Keys of the processor-side switches follow their states (a MIDI note or the footswitch may
    // have flipped one) without writing the parameter.
    for (const auto& entry : switchKeys)
    {
        const bool state = processor.getSwitchState (entry.parameterId);

        if (state != entry.key->getToggleState())
            entry.key->setToggleState (state, juce::dontSendNotification);
    }

    updateHelpStrip();

    for (auto* lamp : { &holdLamp, &muteLamp, &reverseLamp, &delaySyncLamp, &vcoSyncLamp })
        lamp->refresh();

    updateOverrideMask();
}
