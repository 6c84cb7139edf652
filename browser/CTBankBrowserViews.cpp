#include "browser/CTBankBrowser.h"

#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

#include <utility>

// What the browser's controls do: clicks, double clicks, key moves and long presses in the two
// lists, the star and TAGS buttons, the three views (folder, favourites, search) and loading a
// listed preset, the one load path every other way of loading ends in. TAGS is in
// CTBankBrowserTags.cpp.

//==================================================================================================
// The folder list.

void CTBankBrowser::folderRowClicked (int row, const juce::MouseEvent& e)
{
    // The click that ends a long press: the press has acted already.
    if (catsHold.endsCompletedHold (e) && ! e.mods.isRightButtonDown())
        return;

    folderListActive = true;

    if (row == 0)
        showFavourites();
    else if (row == 1)
        searchBox.grabKeyboardFocus();
    else if (! (listing.viewMode() == folderView && listing.currentFolder() == row - 2))
    {
        showFolder (row - 2);
        clearSearch();
    }

    cats.selectRow (row);

    if (e.mods.isRightButtonDown())
        showFolderMenu (row, e);
}

void CTBankBrowser::folderRowChosenByKey (int row)
{
    folderListActive = true;

    if (row == 0)
    {
        showFavourites();
    }
    else if (row >= 2)
    {
        showFolder (row - 2);
        clearSearch();
    }
}

//==================================================================================================
// The preset list.

void CTBankBrowser::selectedRowsChanged (int lastRowSelected)
{
    previousSelectedRow = lastSelectedRow;
    lastSelectedRow = lastRowSelected;
    selectionByMouse = juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

void CTBankBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    const bool thisClickSelected = selectionByMouse && row == lastSelectedRow;
    const int previous = previousSelectedRow;
    selectionByMouse = false;
    rowLoadingOnRelease = -1;

    if (filesHold.endsCompletedHold (e) && ! e.mods.isRightButtonDown())
        return;

    folderListActive = false;

    if (e.mods.isRightButtonDown())
    {
        files.selectRow (row);
        showPresetMenu (row, e);
        updateSelectionHint (row);
    }
    else if (isInStarBox (row, e))
    {
        // A star click never loads and never moves the selection.
        toggleStar (row);

        if (thisClickSelected)
        {
            if (! listing.isListedRow (previous) || previous == row)
                files.deselectAllRows();
            else
                files.selectRow (previous, true);
        }
    }
    else if (thisClickSelected)
    {
        // JUCE reports the click when the press selects the row: the load waits for the release,
        // so a press held into the menu, or one that becomes a drag, loads nothing.
        updateSelectionHint (row);
        rowLoadingOnRelease = row;
        rowPressTime = e.mouseDownTime;
    }
    else
    {
        updateSelectionHint (row);
        loadPresetAtRow (row, false);
    }

    selectionByMouse = false;
}

void CTBankBrowser::pressedRowReleased (const juce::MouseEvent& e)
{
    const int row = std::exchange (rowLoadingOnRelease, -1);

    // Only a press that did not become a hold ends here.
    if (row >= 0 && e.mouseDownTime == rowPressTime)
        loadPresetAtRow (row, false);
}

void CTBankBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (! isInStarBox (row, e))
        loadPresetAtRow (row, true);
}

void CTBankBrowser::backgroundClicked (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        showPresetMenu (-1, e);
}

void CTBankBrowser::presetRowChosenByKey (int row)
{
    updateSelectionHint (row);
    loadPresetAtRow (row, false);
}

void CTBankBrowser::holdCompleted (BrowserListBox& list, juce::ListBoxModel& model, const juce::MouseEvent& e)
{
    const auto inList = e.getEventRelativeTo (&list).getPosition();
    const int row = list.getRowContainingPosition (inList.x, inList.y);

    if (row >= 0 && row < model.getNumRows())
        model.listBoxItemClicked (row, e);
    else
        model.backgroundClicked (e);
}

//==================================================================================================
// The buttons of the search row.

void CTBankBrowser::starToggled()
{
    listing.setFavouritesOnly (starButton.getToggleState());

    if (listing.viewMode() == searchView)
    {
        runSearch();
        files.updateContent();
    }

    repaint();
}

//==================================================================================================
// Views.

void CTBankBrowser::showFavourites()
{
    listing.listFavourites();
    showListedPaths();
}

void CTBankBrowser::runSearch()
{
    const auto words = splitSearchWords (searchBox.getText());

    if (words.isEmpty())
    {
        clearSearch();
        return;
    }

    // The browser's own changes since the index was built make their entries stale.
    listing.listSearchMatches (poll.bankIndex().get(), words,
                               [this] (const juce::String& path) { return poll.isChangedSinceIndex (path); });

    searchCountLabel.setText (juce::String (listing.listedPaths().size()) + " / "
                                  + juce::String (listing.searchMatchCount()),
                              juce::dontSendNotification);
    showListedPaths();
    cats.repaint();
}

void CTBankBrowser::clearSearch()
{
    searchBox.setText ({}, false);
    listing.forgetSearchMatches();
    searchCountLabel.setText ({}, juce::dontSendNotification);

    if (listing.viewMode() == searchView)
    {
        showFolder (listing.currentFolder());
        cats.selectRow (listing.currentFolder() + 2);
    }

    cats.repaint();
    repaint();
}

void CTBankBrowser::toggleStar (int row)
{
    if (! listing.isListedRow (row))
        return;

    const auto path = listing.listedPaths()[row];
    juce::String error;
    const bool starred = toggleFavourite (juce::File (path), error);

    if (error.isNotEmpty())
    {
        showStatus (error);
        return;
    }

    reloadFavourites();

    if (listing.viewMode() == folderView)
        files.repaintRow (row);
    else
        postViewRefresh();

    cats.repaint();
    showStatus (bankindex::inQuotes (bankindex::presetNameOf (path)) + (starred ? " starred." : " un-starred."));
}

void CTBankBrowser::postViewRefresh()
{
    if (! postToMessageThread)
        return;

    postToMessageThread ([browser = juce::Component::SafePointer<CTBankBrowser> (this)]
                         {
                             auto* b = browser.getComponent();

                             if (b == nullptr || b->listing.viewMode() == folderView)
                                 return;

                             if (b->listing.viewMode() == favouritesView)
                                 b->showFavourites();
                             else
                                 b->runSearch();

                             b->files.updateContent();
                             b->cats.repaint();
                         });
}

//==================================================================================================
// Loading.

bool CTBankBrowser::loadPresetAtRow (int row, bool closeAfter)
{
    if (! listing.isListedRow (row) || processor == nullptr)
        return false;

    const auto path = listing.listedPaths()[row];
    PresetData data;

    if (! readPresetFile (juce::File (path), data))
    {
        showStatus (getLoadFailureText (path, "nothing loaded"));
        return false;
    }

    // Values first, then the record of what is loaded; each takes the processor's lock itself.
    loadedName = bankindex::presetNameOf (path);
    processor->applyPresetData (data, loadedName);
    processor->setLoadedPreset (path, loadedName);

    if (savePanel.isVisible())
        closeSavePanel();

    files.selectRow (row);
    updateStepNeighbours (row);

    if (onPresetLoaded)
        onPresetLoaded (loadedName);

    if (onStatus && data.note.isNotEmpty())
        onStatus (fitToHelpLine (data.note, fitsHelpLine));

    if (closeAfter)
        setOpen (false);

    return true;
}
