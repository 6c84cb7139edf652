/*
 * Runs the window's periodic work and decides what covers the panel. The state timer takes in
 * loaded host states, ends expired messages, brings hidden children back and polls Shift for the
 * value labels. Opening an info overlay blurs a picture of the window, hides the other children
 * and then shows the overlay; closing it goes through hideOrRestoreChildren (true), which does
 * nothing until no info overlay is left. Menu positions are turned from window pixels into design
 * units and capped at the help strip's top edge.
 */
#include "editor/PluginEditor.h"

#include "windowkit/BackdropBlur.h"
#include "windowkit/EmbeddedWindowInput.h"
#include "windowkit/MillisecondCounter.h"
#include "processor/PluginProcessor.h"
#include "storage/GlobalSettings.h"

#include <cmath>

// The editor's timers, its help strip (status messages and hover help), the overlays over the
// blurred window and the placement of every in-window menu.

//==================================================================================================
// Timers.

void PluginEditor::timerCallback (int timerId)
{
    if (timerId == stateTimerId)
    {
        // Must come before updateChangedMark, which compares against the baseline replaced here;
        // the other way round, the mark would be judged by the previous state's values for one
        // more tick.
        followStateLoad();
        updateChangedMark();

        if (statusHoldUntil != 0 && ! isStatusMessageHeld())
        {
            statusHoldUntil = 0;
            tooltipStrip.setText ({}, false);
        }

        // Catches a panel left hidden after the last info overlay went without a callback, at the
        // latest on the next state tick.
        if (! isInfoOverlayOpen() && ! panel.isVisible())
        {
            hideOrRestoreChildren (true);
            repaint();
        }

        if (pluginProcessor.panelRefreshPending.exchange (0) == 1)
            panel.infoDumpKey.triggerClick();

        refreshLabelsMode();
    }
    else if (timerId == displayTimerId)
    {
        if (findDisplayUserArea() != displayArea)
            applySizeLimits();
    }
    else if (timerId == desktopOpenTimerId)
    {
        checkDesktopOpenings();
    }
    else if (timerId == midiLearnTimerId)
    {
        auto& map = pluginProcessor.midiMap;
        map.saveCurrentIfChanged();

        showToast (map.takeConflictMessage());

        // The tick that finds learning over has still run the save and the conflict message above,
        // so what changed last is handled before the timer stops itself.
        if (map.learnActive.load())
            panel.repaint();
        else
            stopTimer (midiLearnTimerId);
    }
}

// A host state arrived since the last look: take its baseline and preset name, close a save
// panel that no longer fits, and give the state the window's width back.
void PluginEditor::followStateLoad()
{
    // Read before the baseline and name: a state that raises the counter after this point is
    // noticed as new on the next tick.
    const int counter = pluginProcessor.presetLoadCounter.load();

    if (counter == presetLoadCounterSeen)
        return;

    presetLoadCounterSeen = counter;
    baseline = pluginProcessor.getPresetBaseline();

    if (baseline.empty())
        baseline = pluginProcessor.getCurrentSlotValues();

    auto name = pluginProcessor.getLoadedPresetName();

    if (name.isEmpty())
        name = "INIT";

    if (bankBar != nullptr)
        bankBar->setPresetName (name);

    if (bankBrowser != nullptr)
    {
        bankBrowser->setLoadedName (name);
        bankBrowser->closeSavePanel();
    }

    storeWindowWidth();
}

//==================================================================================================
// The help strip: status messages hold it; hover help waits for them.

bool PluginEditor::isStatusMessageHeld() const
{
    // The 32-bit counter wraps after about 49.7 days, where a plain less-than would misjudge a
    // deadline beyond the wrap.
    return statusHoldUntil != 0 && mscounter::isBefore (now(), statusHoldUntil);
}

void PluginEditor::showStatusMessage (const juce::String& text, int milliseconds)
{
    // A new message replaces a held one, text and deadline both. At counter 10000 with 4000 ms,
    // showHelpText is turned away until about 14000.
    statusHoldUntil = mscounter::deadlineAfter (now(), milliseconds);
    tooltipStrip.setText (text, false);
}

void PluginEditor::showHelpText (const juce::String& text)
{
    if (isStatusMessageHeld())
        return;

    // Once its hold has passed, a message gives way to the help line for good: the state timer's
    // expiry step must not empty the strip under it later.
    statusHoldUntil = 0;
    tooltipStrip.setText (text, panel.helpTextImmediate);
}

void PluginEditor::showMenuItemHelp (const juce::String& helpText)
{
    if (tooltipsEnabled.load())
        showHelpText (helpText);
}

bool PluginEditor::areHelpLinesOn() const
{
    return tooltipsEnabled.load();
}

bool PluginEditor::fitsTooltipStrip (const juce::String& text) const
{
    juce::String line1, line2;
    const auto width = (float) (tooltipStrip.getWidth() - 36);
    return TooltipStrip::layoutText (TooltipStrip::makeStripFont(), text, width, 0.0f, line1, line2) && line2.isEmpty();
}

juce::Rectangle<int> PluginEditor::getTooltipStripArea() const
{
    return tooltipStrip.getBoundsInParent();
}

void PluginEditor::mouseDown (const juce::MouseEvent& e)
{
    // The event must come from the panel itself, so a press on one of its child controls within
    // the strip's area toggles nothing.
    if (e.mods.isRightButtonDown() || e.eventComponent != &panel || ! isPanelUnobstructed())
        return;

    const auto t = now();

    // A press up to 60 ms after the last toggle is ignored: after one at 5000, 5060 is dropped and
    // 5061 counts.
    if (lastHelpToggleMs != 0 && mscounter::elapsed (lastHelpToggleMs, t) <= (juce::uint32) helpToggleGuardMs)
        return;

    if (getTooltipStripArea().contains (e.getEventRelativeTo (this).getPosition()))
    {
        // 0 is reserved for never toggled, so a counter reading of 0 is kept as 1.
        lastHelpToggleMs = t == 0 ? 1 : t;
        toggleTooltips();
    }
}

//==================================================================================================
// Value labels.

bool PluginEditor::areLabelsOn()
{
    // The setting is read once and then served from the cache, as the state timer asks twice a
    // second; code that changes the setting must renew the cache or the labels keep the old mode.
    if (! labelsCacheValid)
    {
        labelsOnCached = readValueLabelsSetting();
        labelsCacheValid = true;
    }

    return labelsOnCached;
}

void PluginEditor::refreshLabelsMode()
{
    const bool shown = areLabelsOn() || readModifiersNow().isShiftDown();

    if (shown != labelsShown)
    {
        labelsShown = shown;
        panel.setValueLabelsShown (shown);
    }
}

//==================================================================================================
// Overlays.

bool PluginEditor::isMidiMapPanelVisible() const
{
    return midiMapPanel != nullptr && midiMapPanel->isVisible();
}

bool PluginEditor::isInfoOverlayOpen() const
{
    // The version window counts by its shown flag, not its visibility; while the flag is set, the
    // hidden children cannot come back.
    return versionWindow.shown != 0 || modKeysCard.isVisible() || isMidiMapPanelVisible();
}

bool PluginEditor::isOverlayOpen() const
{
    return isInfoOverlayOpen() || (bankBrowser != nullptr && bankBrowser->isVisible());
}

bool PluginEditor::isPanelUnobstructed() const
{
    return ! isOverlayOpen() && ! inlineMenu.isVisible() && ! pluginProcessor.midiMap.learnActive.load();
}

void PluginEditor::captureBlurredBackdrop()
{
    if (! isStatusMessageHeld())
        tooltipStrip.setText (tooltipsEnabled.load() ? juce::String (productTagline) : juce::String(), true);

    backdropImage = backdropblur::captureBlurred (*this);
}

void PluginEditor::hideOrRestoreChildren (bool restore)
{
    if (restore)
    {
        if (isInfoOverlayOpen())
            return;

        // A child deleted while the overlay was open is simply gone from the list.
        for (auto& child : hiddenChildren)
            if (auto* component = child.getComponent())
                component->setVisible (true);

        hiddenChildren.clear();
        return;
    }

    inlineMenu.dismiss();

    if (! hiddenChildren.isEmpty())
        return;

    for (auto* child : getChildren())
    {
        const bool isOverlay = child == &versionWindow || child == &modKeysCard || child == &modKeysCard.backdrop
                            || child == midiMapPanel.get() || child == &toastLayer
                            || dynamic_cast<juce::ResizableCornerComponent*> (child) != nullptr;

        // Only children visible now are recorded, so one that was hidden for its own reasons stays
        // hidden after the restore.
        if (! isOverlay && child->isVisible())
        {
            child->setVisible (false);
            hiddenChildren.add (child);
        }
    }
}

void PluginEditor::showVersionWindow()
{
    // The picture has to be taken while the children are still visible, or the backdrop would show
    // an emptied window.
    captureBlurredBackdrop();
    hideOrRestoreChildren (false);
    // Set before setVisible, whose visibility callback would otherwise find no info overlay and a
    // hidden panel and restore the children at once.
    versionWindow.shown = 1;
    versionWindow.setVisible (true);
    versionWindow.toFront (true);
    repaint();
}

void PluginEditor::showModKeysCard()
{
    captureBlurredBackdrop();
    hideOrRestoreChildren (false);
    modKeysCard.show();
    repaint();
}

void PluginEditor::showMidiMapManagePanel()
{
    if (midiMapPanel == nullptr)
    {
        midiMapPanel = std::make_unique<MidiMapManagePanel> (pluginProcessor.midiMap);
        midiMapPanel->onLoad = [this] { loadMidiMappingsWithChooser(); };
        midiMapPanel->onSave = [this] { saveMidiMappingsWithChooser(); };
        midiMapPanel->onClose = [this] { closeMidiMapManagePanel(); };
        midiMapPanel->onProblem = [this] (const juce::String& text) { showToast (text); };
        addChildComponent (*midiMapPanel);
    }

    captureBlurredBackdrop();
    hideOrRestoreChildren (false);

    midiMapPanel->setBounds (getMidiMapPanelBounds());
    midiMapPanel->rebuildRows();
    disableButtonFocus (*midiMapPanel);
    midiMapPanel->setVisible (true);
    midiMapPanel->toFront (true);
    repaint();
}

void PluginEditor::closeMidiMapManagePanel()
{
    // Hidden first, because hideOrRestoreChildren (true) does nothing while this panel is visible.
    // componentVisibilityChanged ignores this panel, so the restore is called here.
    if (midiMapPanel != nullptr)
        midiMapPanel->setVisible (false);

    hideOrRestoreChildren (true);
    repaint();
}

void PluginEditor::showToast (const juce::String& text, int minimumHoldMs)
{
    if (text.isEmpty())
        return;

    if (panel.isVisible())
    {
        panel.toast.show (text, panel, minimumHoldMs);
        return;
    }

    // The panel is hidden behind an overlay: the toast shows above it, at the panel's scale.
    if (toastLayer.getParentComponent() != this)
    {
        toastLayer.setInterceptsMouseClicks (false, false);
        addChildComponent (toastLayer);
    }

    toastLayer.setBounds (0, 0, N75Panel::panelWidth, N75Panel::panelHeight);
    toastLayer.setTransform (panel.getTransform());
    toastLayer.setVisible (true);
    toastLayer.toFront (false);
    panel.toast.show (text, toastLayer, minimumHoldMs);
}

void PluginEditor::componentVisibilityChanged (juce::Component& component)
{
    if (&component == bankBrowser.get())
    {
        tooltipStrip.repaint();     // it draws nothing while the browser covers it
        return;
    }

    if (&component != &versionWindow && &component != &modKeysCard)
        return;

    // Runs on showing as well as hiding; it goes on only once the last info overlay has gone and
    // the panel is still hidden.
    if (isInfoOverlayOpen() || panel.isVisible())
        return;

    hideOrRestoreChildren (true);
    repaint();
}

//==================================================================================================
// Menus.

int PluginEditor::getMenuAreaHeight() const
{
    const float s = uiScale > 0.0f ? uiScale : 1.0f;
    const auto strip = tooltipStrip.getBounds().toFloat().transformedBy (tooltipStrip.getTransform());
    // The strip's top edge in design units, rounded down so that the area does not reach into it:
    // a top at 480 pixels and scale 1.5 give 320. The clamp keeps the height between 1 and 372.
    return juce::jlimit (1, designHeight, (int) std::floor (strip.getY() / s));
}

void PluginEditor::showInlineMenuPages (juce::Component* source, juce::Point<int> position, InlineMenu::Pages pages,
                                        std::function<void (int)> onChosen)
{
    const float s = uiScale > 0.0f ? uiScale : 1.0f;
    // Without a source the position is taken as the editor's own. At scale 1.5 the editor point
    // (300, 150) becomes (200, 100).
    const auto inEditor = source != nullptr ? getLocalPoint (source, position) : position;
    const int x = juce::roundToInt ((float) inEditor.x / s);
    const int y = juce::roundToInt ((float) inEditor.y / s);

    inlineMenu.setTransform (juce::AffineTransform::scale (s));
    inlineMenu.backdrop.setTransform (juce::AffineTransform::scale (s));
    inlineMenu.onHighlight = [this] (const juce::String& help) { showMenuItemHelp (help); };

    const int g = getMenuAreaHeight();
    // An anchor below the free area is lifted to its lower edge: y 350 with g 320 is passed on as
    // 320.
    inlineMenu.show (*this, { x, juce::jmin (y, g) }, { 0, 0, designWidth, g }, std::move (pages), std::move (onChosen));
}

void PluginEditor::showInlineMenu (juce::Component* source, juce::Point<int> position, InlineMenu::Page items,
                                   std::function<void (int)> onChosen)
{
    InlineMenu::Pages pages;
    pages.push_back (std::move (items));
    showInlineMenuPages (source, position, std::move (pages), std::move (onChosen));
}

bool PluginEditor::isInlineMenuOpen() const
{
    return inlineMenu.isVisible();
}

juce::Point<int> PluginEditor::getInlineMenuPlacementPoint() const
{
    return inlineMenu.getLastPlacementPoint();
}

