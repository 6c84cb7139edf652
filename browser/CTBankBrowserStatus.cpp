/*
 * Text reaches the user by two lines. showStatus stores a timed message in status and updateHint
 * stores a hover hint there; getStatusLineText returns the one findShownText picks, or else a
 * description of the view. While the save panel is visible, showStatus and updateSavePanelHint
 * share its statusText, and a hold kept in status decides when a hint may replace a message.
 * Outside clicks land on a sibling component whose mouseDown closes the browser;
 * updateOutsideCatcher then keeps or hides that layer by swallowUntilMs, and its timer calls
 * updateOutsideCatcher again when that time has passed.
 */
#include "browser/CTBankBrowser.h"

#include "windowkit/EditorServices.h"
#include "storage/PresetNames.h"

// The status line (messages, hints of what is under the mouse, the summary of the view) and the
// invisible layer that closes the browser on a click elsewhere in the window.

//==================================================================================================
// Messages.

void CTBankBrowser::showStatus (const juce::String& text)
{
    // A hidden browser cannot show its own line, so the text goes to the onStatus callback, or is
    // dropped when none is set.
    if (! isVisible())
    {
        if (onStatus)
            onStatus (text);

        return;
    }

    const auto now = millisecondCounter();
    status.showMessage (text, now);
    repaint();

    // A message about the panel's own action shows on the panel, above the scrim.
    if (savePanel.isVisible())
    {
        // The hold is renewed even when the text is unchanged, so a repeated message gets its full
        // time again.
        status.holdPanelMessage (now);

        if (savePanel.statusText != text)
        {
            savePanel.statusText = text;
            savePanel.repaint();
        }
    }
}

juce::String CTBankBrowser::getStatusText() const
{
    BrowserStatus::ViewSummary view;
    view.searching = listing.viewMode() == searchView;
    view.query = searchBox.getText().trim();
    view.matches = listing.searchMatchCount();
    view.index = poll.bankIndex().get();
    view.favouritesOnly = listing.favouritesOnly();
    view.listLimit = searchListLimit;
    return BrowserStatus::describeView (view);
}

juce::String CTBankBrowser::getStatusLineText() const
{
    // The pointer is null when there is neither a message nor a hint to show; only then does the
    // view summary appear.
    if (const auto* shown = status.findShownText())
        return *shown;

    return getStatusText();
}

//==================================================================================================
// Hints.

EditorServices* CTBankBrowser::findEditor() const
{
    // Looked up on each call rather than kept, so it follows the browser to another parent. It is
    // null while no ancestor is an EditorServices, and callers must test for that.
    return findParentComponentOfClass<EditorServices>();
}

bool CTBankBrowser::areHelpLinesOff() const
{
    // Without an editor there is no switch: help lines count as on.
    const auto* editor = findEditor();
    return editor != nullptr && ! editor->areHelpLinesOn();
}

juce::String CTBankBrowser::findHoverHint (juce::Point<int> p) const
{
    if (areHelpLinesOff())
        return {};

    // A component's bounds are in its parent's coordinates, so p must be relative to the browser.
    const auto over = [p] (const juce::Component& c) { return c.isVisible() && c.getBounds().contains (p); };

    if (over (cats))
        return "Click a folder to show its presets. Drag a preset onto a folder to move it. Right-click to add, rename, "
               "or delete.";

    if (over (files))
    {
        if (listing.viewMode() == favouritesView)
            return "Starred presets from across the bank. Click a preset's star to unstar it.";

        if (listing.viewMode() == searchView)
            return "Presets matching every word you typed. Click to load; double-click to load and close.";

        return "Click to load; double-click to load and close. Click the star to add a favorite. Right-click for more.";
    }

    // Built on each call because the rename and delete texts depend on folderListActive, the list
    // that was clicked last. The first visible control containing the point wins.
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
        // The list wants a point relative to itself: with files at (200, 60), a mouse at (230,
        // 100) becomes (30, 40). A point below the last preset gives no listed row and falls
        // through to the general hint.
        const auto inList = p - files.getPosition();
        const int row = files.getRowContainingPosition (inList.x, inList.y);

        if (listing.isListedRow (row))
        {
            const auto& path = listing.listedPaths()[row];
            hint = bankindex::presetNameOf (path) + status.getPresetHoverSuffix (path, poll.bankIndex().get());
        }
    }

    if (hint.isEmpty())
        hint = findHoverHint (p);

    // Repaints only when setHoverHint reports true, not on every call.
    if (status.setHoverHint (hint))
        repaint();
}

juce::String CTBankBrowser::getSavePanelHintText (int kind)
{
    switch (kind)
    {
        case newPresetNameHint:     return "The name of the new preset. It is also its file name.";
        case newFolderNameHint:     return "The folder is created inside whichever folder is selected on the left.";
        case fixedNameHint:         return "Edit the description and tags here. Use Rename to change the name.";
        case tagsHint:              return "Up to " + juce::String (maxTagsPerPreset) + " tags, "
                                         + juce::String (maxTagCharacters)
                                         + " characters each, comma separated. Search #warm to find them.";
        default:                    return {};
    }
}

juce::String CTBankBrowser::getSavePanelFieldHint() const
{
    // The fields' bounds are relative to the panel, not the browser, hence the subtraction of the
    // panel's position.
    const auto p = (mousePosition ? mousePosition() : getMouseXYRelative()) - savePanel.getPosition();
    const auto over = [p] (const juce::Component& field) { return field.isVisible() && field.getBounds().contains (p); };

    // The folder case is tested first, so it wins if editingDescription is set as well.
    if (over (savePanel.nameEditor))
        return getSavePanelHintText (savePanel.folderPanel          ? newFolderNameHint
                                     : savePanel.editingDescription ? fixedNameHint
                                                                    : newPresetNameHint);

    if (over (savePanel.descriptionEditor))
        return "Up to " + juce::String (maxDescriptionCharacters) + " characters, read in the browser before loading.";

    if (over (savePanel.tagsEditor))
        return getSavePanelHintText (tagsHint);

    return {};
}

void CTBankBrowser::updateSavePanelHint()
{
    // A status message holds the panel's line until its time has passed.
    if (status.isPanelMessageHeld (millisecondCounter()))
        return;

    // With help lines off the hint is empty, which also clears a hint or an expired message still
    // on the panel.
    const auto hint = areHelpLinesOff() ? juce::String() : getSavePanelFieldHint();

    if (hint != savePanel.statusText)
    {
        savePanel.statusText = hint;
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
        // An open browser cancels any swallowing left from the click that closed it, so the old
        // timer cannot fire into the new session.
        catcher.stopTimer();
        catcher.swallowUntilMs = 0;
        // Taken before the lines below change parent and visibility, since they would make it true
        // every time.
        const bool alreadyInPlace = catcher.getParentComponent() == parent && catcher.isVisible();

        if (catcher.getParentComponent() != parent)
            parent->addChildComponent (catcher);

        catcher.setBounds (parent->getLocalBounds());
        catcher.setVisible (true);

        // Only the bounds needed refreshing; the stacking order is left as it is.
        if (alreadyInPlace)
            return;

        // Directly behind the browser, above everything else in the window.
        catcher.toFront (false);
        // The order matters: the catcher goes to the front first, then the browser over it.
        toFront (false);
        return;
    }

    if (catcher.getParentComponent() != nullptr && catcher.isSwallowing())
    {
        // One millisecond past the end, because isSwallowing still holds at swallowUntilMs itself:
        // with an end of 1500 and a clock at 1200 the timer runs 301 ms.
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
    // Zero means no swallowing. The signed difference stays right when the 32-bit counter wraps:
    // an end of 5 seen from 0xFFFFFFFB gives -10, still before the end.
    return swallowUntilMs != 0 && (juce::int32) (browser->millisecondCounter() - swallowUntilMs) < 1;
}

bool CTBankBrowser::OutsideCatcher::hitTest (int x, int y)
{
    auto* parent = getParentComponent();

    // Returning false lets a click pass through to whatever lies behind the catcher.
    if (parent == nullptr)
        return false;

    // The window's own menu takes its clicks.
    if (const auto* editor = browser->findEditor(); editor != nullptr && editor->isInlineMenuOpen())
        return false;

    // With the browser hidden, the catcher takes clicks only until the swallow time ends.
    if (! browser->isVisible())
        return isSwallowing();

    // A higher child index lies further forward; -1 means not a child of this parent.
    const int catcherIndex = parent->getIndexOfChildComponent (this);
    const int browserIndex = parent->getIndexOfChildComponent (browser);

    // Below the browser: clicks over it reach the browser, which lies in front.
    if (catcherIndex >= 0 && browserIndex >= 0 && catcherIndex < browserIndex)
        return true;

    // When the catcher is not known to lie behind, it leaves out the browser's own area so that
    // clicks there still arrive.
    return ! browser->getLocalBounds().contains (browser->getLocalPoint (this, juce::Point<int> (x, y)));
}

void CTBankBrowser::OutsideCatcher::mouseDown (const juce::MouseEvent&)
{
    // The click is used up here either way: a swallowed one needs no action, and an open inline
    // panel keeps the browser from closing.
    if (! browser->isVisible() || browser->isInlinePanelOpen())
        return;

    // Set before the browser hides, so that the catcher stays to swallow the rest of a double click.
    const auto until = browser->millisecondCounter() + (juce::uint32) outsideClickSwallowMs;
    // A sum that wraps to exactly 0 would read as no swallowing, so it becomes 1.
    swallowUntilMs = until == 0 ? 1 : until;
    browser->setOpen (false);
}

void CTBankBrowser::OutsideCatcher::timerCallback()
{
    stopTimer();
    // Cleared first, so that updateOutsideCatcher hides the catcher instead of starting the timer
    // again.
    swallowUntilMs = 0;
    browser->updateOutsideCatcher();
}

// The setVisible calls in updateOutsideCatcher also arrive here, but do not recurse: it shows the
// catcher only with the browser visible, and on hiding isVisible() is already false.
void CTBankBrowser::OutsideCatcher::visibilityChanged()
{
    // Another part of the window that shows all its children must not leave the catcher standing.
    if (isVisible() && ! browser->isVisible() && ! isSwallowing())
        browser->updateOutsideCatcher();
}
