/*
 * Lets controls be armed for MIDI learn, shows their mappings and opens the menus that forget
 * them. wireMidiLearn() picks the learnable rows of the control table and gives their widgets
 * hooks that call back into the panel with the parameter's index in the MIDI map. The learn state
 * itself lives in processor.midiMap, which the overlay reads afresh at each paint. Menus answer
 * later through callbacks, so these hold safe pointers to the panel and do nothing once it is
 * gone.
 */
#include "panel/N75Panel.h"

#include "panel/ControlMenu.h"
#include "panel/LearnOverlay.h"
#include "panel/MidiMappingText.h"
#include "processor/PluginProcessor.h"
#include "windowkit/EditorServices.h"
#include "windowkit/MenuHelpText.h"

// MIDI learn on the controls: while the MIDI LEARN key is on, a click on a control arms it as the
// MIDI map's learn target, and the panel paints over every learnable control whether it is armed,
// mapped or free. A right click (or a long press) on a mapped control offers to forget its
// mapping; the REPEAT HOLD and MUTE keys open the shared control menu instead.

namespace
{
    constexpr int forgetItemId = 1;
}

//==================================================================================================
EditorServices* N75Panel::findEditor() const
{
    // Gives nullptr while the panel has no such parent, so the hooks may be wired earlier but a
    // menu can open only once the panel sits inside an editor.
    return findParentComponentOfClass<EditorServices>();
}

void N75Panel::wireMidiLearn()
{
    // Starts afresh, so that a repeated call does not list a control twice.
    learnableControls.clear();

    for (const auto& control : controls)
    {
        if (control.parameterId == nullptr || control.has (Control::hidden))
            continue;

        const int index = processor.midiMap.indexOfParameterId (control.parameterId);

        // A negative index means that the MIDI map does not know the parameter, so there is
        // nothing to arm or forget.
        if (index < 0)
            continue;

        // Keeps the address of the row, so controls must not be refilled while this list is in
        // use.
        learnableControls.push_back ({ &control, index });
        wireLearnHooks (control, index);
    }

    holdKey.rightClickAction = [this] { showHoldKeyMenu(); };
    muteKey.rightClickAction = [this] { showMuteKeyMenu(); };

    // The listener is added with true to hear the presses on all nested children as well, not just
    // those on the panel's bare surface.
    menuHold.holdHook = [this] (const juce::MouseEvent& e) { openMenuByHold (e); };
    addMouseListener (&menuHold, true);
}

// Each kind of widget takes the hooks in its own way. A component that is neither slider,
// RightClickButton nor TriggerPad gets none here, yet it stays in learnableControls and so still
// gets its overlay box.
void N75Panel::wireLearnHooks (const Control& control, int index)
{
    auto* component = &control.component();
    const auto learnActive = [this] { return isMidiLearnActive(); };
    const auto learnClick = [this, index] { setMidiLearnTarget (index); };
    const auto forgetMenu = [this, index, component] { return showMidiForgetMenu (index, component); };

    if (auto* slider = control.slider())
    {
        slider->learnActive = learnActive;
        slider->learnClick = learnClick;
        slider->rightClickMenu = forgetMenu;
    }
    else if (auto* key = dynamic_cast<RightClickButton*> (control.key()))
    {
        key->learnActive = learnActive;
        key->learnClick = learnClick;

        // A key with a menu of its own offers MIDI Forget in that menu.
        if (! control.has (Control::ownMenu))
            key->rightClickMenu = forgetMenu;
    }
    else if (auto* pad = dynamic_cast<TriggerPad*> (component))
    {
        // The pad's own menu names its mapping and forgets it.
        pad->learnActive = learnActive;
        pad->learnClick = learnClick;
        pad->mappingText = [this, index] { return getMidiMappingText (index); };
        pad->forgetMapping = [this, index] { forgetMidiMapping (index); };
    }
}

const N75Panel::LearnableControl* N75Panel::findLearnable (const juce::Component* component) const
{
    for (const auto& learnable : learnableControls)
        if (&learnable.control->component() == component)
            return &learnable;

    return nullptr;
}

bool N75Panel::isMidiLearnActive() const
{
    return processor.midiMap.learnActive.load();
}

void N75Panel::setMidiLearnTarget (int index)
{
    // Any negative index is stored as -1, which no learnable control has, so this disarms.
    processor.midiMap.learnTarget.exchange (index < 0 ? -1 : index);
    repaint();
}

juce::String N75Panel::getMidiMappingText (int index) const
{
    return panelparts::describeMidiMapping (processor.midiMap, index);
}

bool N75Panel::hasRightClickOptions (const juce::Component* component) const
{
    if (component == nullptr)
        return false;

    // Rows with a menu of their own count even when unmapped. The trim scrubber, for one, has no
    // parameter and would never turn up among the learnable controls.
    for (const auto& control : controls)
        if (&control.component() == component && control.has (Control::ownMenu))
            return true;

    const auto* learnable = findLearnable (component);
    return learnable != nullptr && getMidiMappingText (learnable->index).isNotEmpty();
}

//==================================================================================================
// The forget menu of a mapped control.

bool N75Panel::showMidiForgetMenu (int index, juce::Component* anchor)
{
    const auto text = getMidiMappingText (index);
    auto* editor = findEditor();

    // False tells the caller that no menu was opened, as when the control has no mapping to
    // forget.
    if (text.isEmpty() || editor == nullptr || anchor == nullptr)
        return false;

    const InlineMenu::Page page { InlineMenu::Item (forgetItemId, "MIDI Forget (" + text + ")", true, false,
                                                    getMenuHelpText ("midi_forget")) };
    juce::Component::SafePointer<N75Panel> self (this);

    editor->showInlineMenu (anchor, { 0, anchor->getHeight() }, page, [self, index] (int id)
    {
        if (self != nullptr && id == forgetItemId)
            self->forgetMidiMapping (index);
    });

    return true;
}

void N75Panel::forgetMidiMapping (int index)
{
    // The mapping has to go before the save, or the save would find no change to write. The
    // repaint then lets the overlay show the control as free.
    processor.midiMap.unmapParameter (index);
    processor.midiMap.saveCurrentIfChanged();
    repaint();
}

//==================================================================================================
// The shared control menu.

juce::Component* N75Panel::findControlMenuAnchor (const juce::String& gridLockId)
{
    if (gridLockId == ParamIds::glHold)
        return &holdKey;

    if (gridLockId == ParamIds::glMute)
        return &muteKey;

    return this;
}

void N75Panel::showHoldKeyMenu()
{
    showControlMenuFor (ParamIds::glHold, {}, ParamIds::hold);
}

void N75Panel::showMuteKeyMenu()
{
    showControlMenuFor (ParamIds::glMute, {}, ParamIds::mute);
}

void N75Panel::showControlMenuFor (const juce::String& gridLockId, std::function<void()> customAction,
                                   const juce::String& midiParameterId)
{
    // Without a parameter id the index is -1, which handleControlMenuResult() tests for before it
    // forgets a mapping.
    const int midiIndex = midiParameterId.isEmpty() ? -1 : processor.midiMap.indexOfParameterId (midiParameterId);
    showControlMenu (findControlMenuAnchor (gridLockId), gridLockId, std::move (customAction), midiIndex);
}

void N75Panel::showControlMenu (juce::Component* anchor, const juce::String& gridLockId,
                                std::function<void()> customAction, int midiIndex)
{
    auto* editor = anchor != nullptr ? anchor->findParentComponentOfClass<EditorServices>() : nullptr;

    if (editor == nullptr)
        return;

    // A switch parameter counts as on from 0.5 of its normalised range; a missing one counts as
    // off.
    const auto isOn = [] (const juce::RangedAudioParameter* p) { return p != nullptr && p->getValue() >= 0.5f; };
    const auto* gridLock = processor.apvts.getParameter (gridLockId);
    const auto* cutOnRelease = processor.apvts.getParameter (ParamIds::holdCut);

    panelparts::controlmenu::State state;
    state.gridLockParameterId = gridLockId;
    state.gridLockExists = gridLock != nullptr;
    state.gridLockOn = isOn (gridLock);
    state.offersCutOnRelease = gridLockId == ParamIds::glHold && cutOnRelease != nullptr;
    state.cutOnReleaseOn = isOn (cutOnRelease);
    state.mappingText = panelparts::describeMidiMappingPlainly (processor.midiMap, midiIndex);

    InlineMenu::Pages pages { panelparts::controlmenu::makeMainPage (state) };
    // Rounded and limited to the existing subdivisions, so that a value out of range still marks a
    // real entry: with 8 subdivisions, 9.0 would give 7.
    const int current = juce::jlimit (0, panelparts::controlmenu::numSubdivisions - 1,
                                      juce::roundToInt (processor.parameterValues.get (ParamIndex::gridSubdiv)));
    showGridSubdivisionMenu (pages, current);

    // Remembers how things stood when the menu opened, since the answer comes later. The custom
    // action must be moved in before the callback copies the whole record.
    const ControlMenuOpening opening { gridLockId, state.gridLockOn, std::move (customAction), midiIndex, anchor };
    juce::Component::SafePointer<N75Panel> self (this);

    editor->showInlineMenuPages (anchor, { 0, anchor->getHeight() }, std::move (pages), [self, opening] (int id)
    {
        if (self != nullptr)
            self->handleControlMenuResult (id, opening);
    });
}

void N75Panel::showGridSubdivisionMenu (InlineMenu::Pages& pages, int current) const
{
    pages.push_back (panelparts::controlmenu::makeSubdivisionPage (current));
}

void N75Panel::handleControlMenuResult (int id, const ControlMenuOpening& opening)
{
    namespace menu = panelparts::controlmenu;

    if (id == menu::gridLockId)
    {
        toggleBoolParameter (opening.gridLockId);

        // Tests the state from the opening, not the one just toggled, so the action runs only when
        // the lock goes from off to on. The HOLD and MUTE menus pass no action, so there the
        // choice merely toggles.
        if (! opening.gridLockWasOn && opening.customAction)
            opening.customAction();
    }
    else if (id == menu::forgetId && opening.midiIndex >= 0)
    {
        processor.midiMap.unmapParameter (opening.midiIndex);
        processor.midiMap.saveCurrentIfChanged();

        if (auto* anchor = opening.anchor.getComponent())
            anchor->repaint();
    }
    else if (id == menu::cutOnReleaseId)
    {
        toggleBoolParameter (ParamIds::holdCut);
    }
    else if (const int subdivision = menu::subdivisionOfId (id); subdivision >= 0)
    {
        // The menu gives a plain subdivision number, whereas the parameter is sent its normalised
        // value, hence the conversion.
        if (auto* parameter = processor.apvts.getParameter (ParamIds::gridSubdiv))
            sendAsGesture (*parameter, parameter->convertTo0to1 ((float) subdivision));
    }
}

void N75Panel::toggleBoolParameter (const juce::String& parameterId)
{
    if (auto* parameter = processor.apvts.getParameter (parameterId))
        sendAsGesture (*parameter, parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
}

//==================================================================================================
// A long press on a control stands in for a right click: its menu opens, and the press moves and
// toggles nothing.
void N75Panel::openMenuByHold (const juce::MouseEvent& asRightClick)
{
    // The press may land on a child inside a control, so the search climbs from there towards the
    // panel and stops at the first slider or key. Reaching the panel itself means that there is no
    // such control, and nothing opens.
    for (auto* c = asRightClick.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
    {
        if (auto* slider = dynamic_cast<MappableSlider*> (c))
        {
            slider->openMenuFromHold();
            return;
        }

        if (auto* key = dynamic_cast<RightClickButton*> (c))
        {
            key->openMenuFromHold();
            return;
        }
    }
}

//==================================================================================================
// The learn overlay.

void N75Panel::paintMidiMapLabels (juce::Graphics& g) const
{
    namespace overlay = panelparts::learnoverlay;
    const auto& map = processor.midiMap;
    // Read once, so that all boxes of one paint are judged by the same target even if it changes
    // meanwhile.
    const int target = map.learnTarget.load();

    for (const auto& learnable : learnableControls)
    {
        const auto& control = *learnable.control;
        auto& component = control.component();

        if (! panelparts::isVisibleToTheTop (component))
            continue;

        // Converts from the parent's coordinates to the panel's, as a control need not be a direct
        // child.
        const auto bounds = getLocalArea (component.getParentComponent(), component.getBounds());
        // A roll-off and the low cut of its tap have the same bounds, so boxes around the whole
        // sliders would coincide; a box around each cap tells them apart.
        auto box = control.role == Control::Role::bandSlider
                       ? overlay::boxAroundCap (bounds, control.slider()->getPositionOfValue (control.slider()->getValue()))
                       : overlay::boxAround (bounds, control.has (Control::roundHighlight));
        box.label = panelparts::labelMidiMapping (map, learnable.index);
        // Armed takes precedence, so a mapped control that is being learned anew shows as armed.
        // The label must be set first, because an empty one is what marks a control as free.
        box.mark = learnable.index == target ? overlay::Mark::armed
                 : box.label.isEmpty()       ? overlay::Mark::free
                                             : overlay::Mark::mapped;
        overlay::paint (g, box);
    }
}
