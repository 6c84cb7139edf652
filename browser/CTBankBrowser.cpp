#include "browser/CTBankBrowser.h"

#include "editor/shared/FontCompat.h"
#include "editor/shared/MillisecondCounter.h"
#include "editor/shared/UiPalette.h"
#include "processor/PluginProcessor.h"

// The browser window: construction, opening and closing, the timer, status messages and painting.
// The lists, loading and stepping are in CTBankBrowserLists.cpp.

namespace
{
    constexpr float designWidth = 720.0f;

    constexpr const char* summaryText =
        "hover a preset to read what it does. Click loads; double-click loads and closes.";
}

//==================================================================================================
CTBankBrowser::CTBankBrowser (PluginProcessor* p) : processor (p)
{
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);

    addChildComponent (savePanel);
    addChildComponent (warningPanel);

    if (processor != nullptr && processor->browserShowsFavourites)
        viewMode = favouritesView;

    refreshBank();
}

CTBankBrowser::~CTBankBrowser()
{
    stopTimer();

    if (processor != nullptr)
        processor->browserShowsFavourites = viewMode == favouritesView;
}

//==================================================================================================
void CTBankBrowser::setOpen (bool open)
{
    setVisible (open);

    if (! open)
    {
        stopTimer();

        if (viewMode == searchView)
            showFolder (currentFolder);

        savePanel.setVisible (false);
        warningPanel.setVisible (false);

        if (hasKeyboardFocus (true))
            giveAwayKeyboardFocus();

        return;
    }

    refreshBank();
    toFront (true);

    const auto path = processor != nullptr ? processor->getLoadedPresetPath() : juce::String();

    if (path.isNotEmpty() && juce::File (path).existsAsFile())
    {
        if (viewMode == folderView)
            showFolderOfPath (path);

        if (selectPresetPath (path))
            updateStepNeighbours (selectedRow);
    }

    startTimer (timerIntervalMs);
}

void CTBankBrowser::closeSavePanel()
{
    savePanel.setVisible (false);
    renaming = false;
    editingDescription = false;
    folderPanel = false;
}

bool CTBankBrowser::isInlinePanelOpen() const
{
    return savePanel.isVisible() || warningPanel.isVisible();
}

void CTBankBrowser::setLoadedName (const juce::String& name)
{
    loadedName = name;
}

void CTBankBrowser::showStatus (const juce::String& text)
{
    if (! isVisible())
    {
        if (onStatus)
            onStatus (text);

        return;
    }

    statusText = text;
    statusUntilMs = mscounter::deadlineAfter (millisecondCounter(), statusHoldMs);
    repaint();

    if (savePanel.isVisible() && savePanel.statusText != text)
    {
        savePanel.statusText = text;
        savePanel.repaint();
    }
}

void CTBankBrowser::timerCallback()
{
    if (statusUntilMs != 0 && (juce::int32) (millisecondCounter() - statusUntilMs) > 0)
    {
        statusUntilMs = 0;
        statusText.clear();
        repaint();
    }
}

//==================================================================================================
// Painting and layout, in design units of a browser 720 units wide.

int CTBankBrowser::scaled (float designUnits) const
{
    return juce::roundToInt (designUnits * (float) getWidth() / designWidth);
}

juce::Rectangle<int> CTBankBrowser::getStatusBand() const
{
    const int m = scaled (10.0f);
    const int h = juce::jmax (0, getHeight() - 2 * m);
    const int h1 = h - juce::jmin (h, scaled (30.0f));
    const int b = juce::jmin (h1, scaled (38.0f));
    return { m, m + h1 - b, juce::jmax (0, getWidth() - 2 * m), b };
}

juce::String CTBankBrowser::getStatusLineText() const
{
    if (statusUntilMs != 0 && statusText.isNotEmpty())
        return statusText;

    if (hoverHint.isNotEmpty())
        return hoverHint;

    if (selectionHint.isNotEmpty())
        return selectionHint;

    return summaryText;
}

void CTBankBrowser::paint (juce::Graphics& g)
{
    const auto& palette = getUiPalette();
    const float s = (float) getWidth() / designWidth;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette[4]);
    g.fillRoundedRectangle (bounds, 8.0f * s);
    g.setColour (palette[59]);
    g.drawRoundedRectangle (bounds, 8.0f * s, 1.4f * s);

    const auto band = getStatusBand();
    g.setColour (palette[8]);
    g.fillRoundedRectangle (band.toFloat(), 4.0f * s);

    const int m = scaled (10.0f), inset = scaled (4.0f);
    const auto textArea = band.withTrimmedLeft (m).withTrimmedRight (m).withTrimmedTop (inset).withTrimmedBottom (inset);

    g.setColour (palette[25]);
    g.setFont (fontcompat::FontOptions (15.0f * s));
    g.drawFittedText (getStatusLineText(), textArea, juce::Justification::centredLeft, 2);
}

void CTBankBrowser::resized()
{
    const int w = getWidth(), h = getHeight();
    savePanel.setBounds (w / 6, h / 8, juce::jmax (0, w - 2 * (w / 6)), juce::jmax (0, h - 2 * (h / 8)));
    warningPanel.setBounds (juce::roundToInt (0.1f * (float) w), juce::roundToInt (0.3f * (float) h),
                            juce::roundToInt (0.8f * (float) w), juce::roundToInt (0.4f * (float) h));
}
