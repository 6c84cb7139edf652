#include "browser/CTBankBrowser.h"

#include "windowkit/InlineMenu.h"
#include "windowkit/MillisecondCounter.h"
#include "windowkit/TooltipStrip.h"
#include "storage/Platform.h"
#include "storage/PresetFile.h"

// The status line (messages, hints of what is under the mouse, the summary of the view) and the
// invisible layer that closes the browser on a click elsewhere in the window.

namespace
{
    constexpr const char* summaryText =
        "hover a preset to read what it does. Click loads; double-click loads and closes.";
    constexpr const char* unreadableSuffix = "  (unreadable preset)";

    juce::String hintSeparator()
    {
        return juce::String::fromUTF8 ("  \xc2\xb7  ");
    }

    juce::String inQuotes (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    bool helpLinesOff()
    {
        const auto& check = getTooltipsEnabledCheck();
        return check && ! check();
    }
}

//==================================================================================================
// Messages.

void CTBankBrowser::showStatus (const juce::String& text)
{
    if (! isVisible())
    {
        if (onStatus)
            onStatus (text);

        return;
    }

    const auto now = millisecondCounter();
    statusText = text;
    statusUntilMs = mscounter::deadlineAfter (now, statusHoldMs);
    repaint();

    // A message about the panel's own action shows on the panel, above the scrim.
    if (savePanel.isVisible())
    {
        panelStatusUntilMs = mscounter::deadlineAfter (now, statusHoldMs);

        if (savePanel.statusText != text)
        {
            savePanel.statusText = text;
            savePanel.repaint();
        }
    }
}

juce::String CTBankBrowser::getStatusText() const
{
    if (viewMode != searchView)
        return summaryText;

    const auto query = inQuotes (searchBox.getText().trim());

    if (bankIndex == nullptr)
        return "still reading the bank - " + query + " will be answered as soon as the first pass finishes.";

    const int matches = searchMatchCount;
    const auto unread = juce::String (bankIndex->unreadCount);

    if (matches == 0 && bankIndex->unreadCount > 0)
        return "no match yet for " + query + " - still reading " + unread + " of "
             + juce::String ((int) bankIndex->entries.size()) + " presets.";

    if (matches == 0)
        return "nothing matches " + query + ". Descriptions and tags are searched too; type #tag to search tags only."
             + (favouritesOnly ? " The star is lit, so only favorites were considered." : "");

    if (matches <= searchListLimit)
        return juce::String (matches) + " match" + (matches == 1 ? "" : "es") + " for " + query
             + " - the folder each one lives in is on the right."
             + (bankIndex->unreadCount > 0 ? " Still reading " + unread + " presets." : juce::String());

    return "showing the first " + juce::String (searchListLimit) + " of " + juce::String (matches)
         + " matches - type another word.";
}

juce::String CTBankBrowser::getStatusLineText() const
{
    if (statusUntilMs != 0 && statusText.isNotEmpty())
        return statusText;

    if (hoverHint.isNotEmpty())
        return hoverHint;

    if (selectionHint.isNotEmpty())
        return selectionHint;

    return getStatusText();
}

//==================================================================================================
// Hints.

juce::String CTBankBrowser::getPresetHintText (const juce::StringArray& tags, const juce::String& description)
{
    juce::String suffix;

    if (! tags.isEmpty())
        suffix << hintSeparator() << tags.joinIntoString (", ");

    return suffix + (description.isNotEmpty() ? hintSeparator() + description : juce::String ("  (no description)"));
}

juce::String CTBankBrowser::getPresetHoverSuffix (const juce::String& path)
{
    const auto modTimeMs = platform::modificationTimeMs (juce::File (path));

    if (bankIndex != nullptr)
        if (const auto* entry = bankIndex->find (path); entry != nullptr && entry->parsed && entry->modTimeMs == modTimeMs)
            return entry->readOk ? getPresetHintText (entry->tags, entry->description) : juce::String (unreadableSuffix);

    if (const auto cached = hintCache.find (path); cached != hintCache.end() && cached->second.first == modTimeMs)
        return cached->second.second;

    PresetData data;
    const auto suffix = readPresetFile (juce::File (path), data) ? getPresetHintText (data.tags, data.note)
                                                                 : juce::String (unreadableSuffix);
    hintCache[path] = { modTimeMs, suffix };
    return suffix;
}

juce::String CTBankBrowser::findHoverHint (juce::Point<int> p) const
{
    if (helpLinesOff())
        return {};

    const auto over = [p] (const juce::Component& c) { return c.isVisible() && c.getBounds().contains (p); };

    if (over (cats))
        return "Click a folder to show its presets. Drag a preset onto a folder to move it. Right-click to add, rename, "
               "or delete.";

    if (over (files))
    {
        if (viewMode == favouritesView)
            return "Starred presets from across the bank. Click a preset's star to unstar it.";

        if (viewMode == searchView)
            return "Presets matching every word you typed. Click to load; double-click to load and close.";

        return "Click to load; double-click to load and close. Click the star to add a favorite. Right-click for more.";
    }

    const std::pair<const juce::Component*, const char*> controls[] {
        { &newFolderButton, "Creates a folder inside the selected folder." },
        { &saveButton, "Overwrites the preset you loaded, in its own folder, keeping its name and description. "
                       "Nothing loaded? Use SAVE AS." },
        { &saveAsButton, "Names a new preset." },
        { &renameButton, folderListActive
                             ? "Renames the FOLDER highlighted on the left, because that is what you clicked last. "
                               "The presets inside keep their own names untouched."
                             : "Renames the selected preset and re-edits its description. "
                               "Click a folder on the left first if you mean to rename the folder." },
        { &deleteButton, folderListActive ? "Moves the selected folder and everything in it to the Trash."
                                          : "Moves the selected preset to the Trash." },
        { &closeButton, "Closes the browser. Nothing is saved or discarded by closing." },
        { &searchBox, "Search names, folders, descriptions, and tags. Start a word with # to search tags only." },
        { &tagsButton, "Add or remove tags for this preset. Choose New tag... to create one." },
        { &starButton, "While lit, search results are restricted to favorites. It stacks with the search box; nothing "
                       "else does." },
    };

    for (const auto& [control, hint] : controls)
        if (over (*control))
            return hint;

    return {};
}

void CTBankBrowser::updateHint()
{
    juce::String hint;
    const auto p = mousePosition ? mousePosition() : getMouseXYRelative();

    // A preset under the mouse names itself whatever the help-lines switch says.
    if (files.isVisible() && files.getBounds().contains (p))
    {
        const auto inList = p - files.getPosition();
        const int row = files.getRowContainingPosition (inList.x, inList.y);

        if (juce::isPositiveAndBelow (row, listedPaths.size()))
            hint = bankindex::presetNameOf (listedPaths[row]) + getPresetHoverSuffix (listedPaths[row]);
    }

    if (hint.isEmpty())
        hint = findHoverHint (p);

    if (hint != hoverHint)
    {
        hoverHint = hint;
        repaint();
    }
}

void CTBankBrowser::updateSavePanelHint()
{
    if (panelStatusUntilMs != 0)
    {
        if ((juce::int32) (millisecondCounter() - panelStatusUntilMs) < 1)
            return;

        panelStatusUntilMs = 0;
    }

    // The message has run out: the panel's line is free again.
    if (savePanel.statusText.isNotEmpty())
    {
        savePanel.statusText.clear();
        savePanel.repaint();
    }
}

//==================================================================================================
// The outside click.

void CTBankBrowser::updateOutsideCatcher()
{
    auto& catcher = outsideCatcher;
    auto* parent = getParentComponent();

    if (parent != nullptr && isVisible())
    {
        catcher.stopTimer();
        catcher.swallowUntilMs = 0;
        const bool alreadyInPlace = catcher.getParentComponent() == parent && catcher.isVisible();

        if (catcher.getParentComponent() != parent)
            parent->addChildComponent (catcher);

        catcher.setBounds (parent->getLocalBounds());
        catcher.setVisible (true);

        if (alreadyInPlace)
            return;

        // Directly behind the browser, above everything else in the window.
        catcher.toFront (false);
        toFront (false);
        return;
    }

    if (catcher.getParentComponent() != nullptr && catcher.isSwallowing())
    {
        catcher.startTimer ((int) (catcher.swallowUntilMs - millisecondCounter()) + 1);
        return;
    }

    catcher.stopTimer();
    catcher.swallowUntilMs = 0;
    catcher.setVisible (false);
}

CTBankBrowser::OutsideCatcher::OutsideCatcher (CTBankBrowser& owner) : browser (&owner)
{
}

bool CTBankBrowser::OutsideCatcher::isSwallowing() const
{
    return swallowUntilMs != 0 && (juce::int32) (browser->millisecondCounter() - swallowUntilMs) < 1;
}

bool CTBankBrowser::OutsideCatcher::hitTest (int x, int y)
{
    auto* parent = getParentComponent();

    if (parent == nullptr)
        return false;

    // The window's own menu takes its clicks.
    for (auto* child : parent->getChildren())
        if (child->isVisible() && dynamic_cast<InlineMenu*> (child) != nullptr)
            return false;

    if (! browser->isVisible())
        return isSwallowing();

    const int catcherIndex = parent->getIndexOfChildComponent (this);
    const int browserIndex = parent->getIndexOfChildComponent (browser);

    // Below the browser: clicks over it reach the browser, which lies in front.
    if (catcherIndex >= 0 && browserIndex >= 0 && catcherIndex < browserIndex)
        return true;

    return ! browser->getLocalBounds().contains (browser->getLocalPoint (this, juce::Point<int> (x, y)));
}

void CTBankBrowser::OutsideCatcher::mouseDown (const juce::MouseEvent&)
{
    if (! browser->isVisible() || browser->isInlinePanelOpen())
        return;

    // Set before the browser hides, so that the catcher stays to swallow the rest of a double click.
    const auto until = browser->millisecondCounter() + (juce::uint32) outsideClickSwallowMs;
    swallowUntilMs = until == 0 ? 1 : until;
    browser->setOpen (false);
}

void CTBankBrowser::OutsideCatcher::timerCallback()
{
    stopTimer();
    swallowUntilMs = 0;
    browser->updateOutsideCatcher();
}

void CTBankBrowser::OutsideCatcher::visibilityChanged()
{
    // Another part of the window that shows all its children must not leave the catcher standing.
    if (isVisible() && ! browser->isVisible() && ! isSwallowing())
        browser->updateOutsideCatcher();
}
