#include "panel/N75Panel.h"

#include "editor/shared/EditorServices.h"
#include "editor/shared/EmbeddedFonts.h"
#include "editor/shared/MillisecondCounter.h"
#include "editor/shared/TooltipStrip.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
    // Control indices drawn with a round highlight, and the band sliders, whose highlight follows
    // their thumb.
    bool isRoundControl (int index) noexcept         { return index == 8 || index == 9 || index == 13 || index == 14; }
    bool isBandControl (int index) noexcept          { return index >= 15 && index <= 18; }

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
N75Panel::N75Panel (PluginProcessor& p) : processor (p)
{
    infoDumpKey.setLookAndFeel (&infoDumpLook);
    addAndMakeVisible (infoDumpKey);
    infoDumpKey.setVisible (false);
    infoDumpKey.setInterceptsMouseClicks (false, false);

    if (auto* parameter = processor.apvts.getParameter ("ct_n75_infodump_b"))
    {
        infoDumpAttachment = std::make_unique<juce::ButtonParameterAttachment> (*parameter, infoDumpKey,
                                                                                processor.apvts.undoManager);
        infoDumpAttachment->sendInitialUpdate();
    }

    settingsKey.setLookAndFeel (&settingsLook);
    settingsKey.setClickingTogglesState (false);
    settingsKey.onClick = [this]
    {
        if (onSettingsClicked)
            onSettingsClicked();
    };
    addAndMakeVisible (settingsKey);

    midiLearnKey.setClickingTogglesState (true);
    midiLearnKey.setLookAndFeel (&midiLearnLook);
    addAndMakeVisible (midiLearnKey);
    midiLearnKey.setToggleState (processor.midiMap.learnActive.load(), juce::dontSendNotification);
    midiLearnKey.onClick = [this] { onMidiLearnKeyClicked(); };

    setValueLabelsShown (valueLabelsShown);
    startTimer (timerIntervalMs);
}

N75Panel::~N75Panel()
{
    processor.overrideMask.store (0);
    stopTimer();

    for (auto* key : { &infoDumpKey, &settingsKey, &midiLearnKey })
        key->setLookAndFeel (nullptr);

    backgroundImage = {};
}

//==================================================================================================
void N75Panel::addHelpText (juce::Component* component, std::function<juce::String()> provider)
{
    helpProviders.push_back ({ component, std::move (provider) });
}

void N75Panel::setValueLabelsShown (bool shown)
{
    // The knobs and faders that carry value labels take the switch as they are built.
    valueLabelsShown = shown;
}

void N75Panel::showToast (const juce::String& text)
{
    toast.show (text, *this);
}

juce::Slider* N75Panel::getControlSlider (int index) const
{
    return index >= 0 && index < numOverrideControls ? overrideControls[(size_t) index] : nullptr;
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
    updateHelpStrip();
    updateOverrideMask();
}

void N75Panel::buttonClicked (juce::Button*)
{
    // The panel listens to the keys that act on a partner key; none of them is built yet.
}

void N75Panel::resized()
{
    // Fixed places in panel units, whatever the panel's own size: the editor scales the panel.
    midiLearnKey.setBounds (2152, 11, 48, 48);
    settingsKey.setBounds (2214, 11, 48, 48);
}

void N75Panel::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backgroundImage.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (backgroundImage, 0, 0);

    g.setColour (juce::Colours::white);
    g.setFont (getInterFont (17.5f));
    g.drawText ("GAIN 20dB", juce::Rectangle<int> (850, 21, 136, 28), juce::Justification::centredRight, true);
    g.drawText ("EMULATION", juce::Rectangle<int> (1180, 21, 151, 28), juce::Justification::centredRight, true);
    g.drawText ("RAM", juce::Rectangle<int> (1600, 21, 96, 28), juce::Justification::centredRight, true);
}

void N75Panel::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (overrideHighlightArgb));

    for (int i = 0; i < numOverrideControls; ++i)
    {
        auto* control = getControlSlider (i);

        if (control == nullptr || (overrideMaskBits & (1 << i)) == 0)
            continue;

        const auto b = control->getBounds().toFloat();

        if (isRoundControl (i))
        {
            g.fillEllipse (b.getX(), b.getY(), b.getWidth(), juce::jmax (b.getWidth(), 0.0f));
        }
        else if (isBandControl (i))
        {
            const float p = control->isRotary() ? 0.0f : (float) control->getPositionOfValue (control->getValue());
            g.fillEllipse (b.getX() + p - 17.0f, b.getY() + 16.5f, 34.0f, 26.0f);
        }
        else
        {
            g.fillRoundedRectangle (b, 6.0f);
        }
    }
}
