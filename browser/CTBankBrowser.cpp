/*
 * Runs the browser's life: wiring its children, opening, closing, ticking and teardown.
 * Construction reads the bank once; opening reads it again, selects the loaded preset, then starts
 * the timer and a background pass. Ticks refresh the hints and end old messages, and at a slower
 * rate start further passes, whose results come back through the callback given to poll. Closing
 * stops the timer, so no new pass is started from here until the browser opens again.
 */
#include "browser/CTBankBrowser.h"

#include "windowkit/FontCompat.h"
#include "windowkit/MillisecondCounter.h"
#include "windowkit/UiPalette.h"
#include "processor/PluginProcessor.h"

// The browser window: construction and destruction, opening and closing, and the 250 ms timer.

namespace
{
    constexpr const char* searchPlaceholder = "search names, folders, descriptions and #tags";
}

//==================================================================================================
CTBankBrowser::CTBankBrowser (PluginProcessor* p)
    : listing (p != nullptr && p->browserShowsFavourites ? favouritesView : folderView),
      poll ([this] (const BrowserPoll::PassResult& result) { applyPollResult (result); }),
      processor (p)
{
    postToMessageThread = [] (std::function<void()> call) { juce::MessageManager::callAsync (std::move (call)); };

    setLookAndFeel (&look);
    wireChildren();
    initialiseLook();
    refreshBank();
}

void CTBankBrowser::wireChildren()
{
    catModel.browser = this;
    cats.setModel (&catModel);

    // A long press acts as a right click on the row under it.
    filesHold.holdHook = [this] (const juce::MouseEvent& e) { holdCompleted (files, *this, e); };
    catsHold.holdHook = [this] (const juce::MouseEvent& e) { holdCompleted (cats, catModel, e); };
    // The true asks for events of nested children as well; the rows are components inside the
    // list, so presses on them would otherwise go unheard.
    files.addMouseListener (&filesHold, true);
    cats.addMouseListener (&catsHold, true);

    // A press that selected a preset row loads it on release, so a press held into the menu loads
    // nothing.
    filesHold.releaseHook = [this] (const juce::MouseEvent& e) { pressedRowReleased (e); };

    cats.highlightHook = [this] (int row)
    {
        // A drag reports each move, so the list is repainted only when the row under it changes.
        if (row != dropHighlightRow)
        {
            dropHighlightRow = row;
            cats.repaint();
        }
    };

    cats.dropHook = [this] (const juce::String& description, int row) { handleCatListDrop (description, row); };

    cats.rowHook = [this] (int row) { folderRowChosenByKey (row); };
    files.rowHook = [this] (int row) { presetRowChosenByKey (row); };

    setWantsKeyboardFocus (true);
    // The browser can hold the focus for its keys, but a click on its own background does not take
    // it.
    setMouseClickGrabsKeyboardFocus (false);

    cats.setOutlineThickness (1);
    files.setOutlineThickness (1);
    addAndMakeVisible (cats);
    addAndMakeVisible (files);

    for (auto* button : getButtonRow())
        addAndMakeVisible (button);

    addAndMakeVisible (searchBox);
    searchBox.setTextToShowWhenEmpty (searchPlaceholder, getUiPalette()[UiPalette::placeholderText]);
    searchBox.onTextChange = [this] { runSearch(); };

    addAndMakeVisible (tagsButton);
    addAndMakeVisible (starButton);
    starButton.setButtonText (juce::String::fromUTF8 ("\xe2\x98\x85"));
    starButton.setLookAndFeel (&glyphLook);
    // A click flips the button's toggle state before onClick runs.
    starButton.setClickingTogglesState (true);
    tagsButton.onClick = [this] { tagsClicked(); };
    starButton.onClick = [this] { starToggled(); };

    searchCountLabel.setJustificationType (juce::Justification::centredRight);
    searchCountLabel.setFont (fontcompat::FontOptions (10.0f));
    // The label lets clicks through to whatever lies beneath it.
    searchCountLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (searchCountLabel);

    newFolderButton.onClick = [this] { newFolderClicked(); };
    saveButton.onClick = [this] { saveClicked (false); };
    saveAsButton.onClick = [this] { saveClicked (true); };
    renameButton.onClick = [this] { renameClicked(); };
    deleteButton.onClick = [this] { deleteClicked(); };
    closeButton.onClick = [this] { setOpen (false); };

    wireInlinePanels();
    wireKeys();

    // The browser hears the mouse over its children too (the pointer over the status name).
    for (auto* child : std::initializer_list<juce::Component*> { &cats, &files, &searchBox, &tagsButton, &starButton,
                                                                 &savePanel.nameEditor, &savePanel.descriptionEditor,
                                                                 &savePanel.tagsEditor })
        child->addMouseListener (this, true);

    for (auto* button : getButtonRow())
        button->addMouseListener (this, true);
}

CTBankBrowser::~CTBankBrowser()
{
    // The poll's callback captures this browser, so the poll stops before anything else is taken
    // down.
    poll.stop();

    // The constructor reads this flag, so the next browser on the same processor starts in the
    // same view. A search on show is stored as folder view.
    if (processor != nullptr)
        processor->browserShowsFavourites = listing.viewMode() == favouritesView;

    // The browser is the model of files, and catModel is destroyed before cats because it is
    // declared later. Both lists therefore let go of their models here, while those still exist.
    for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
    {
        if (list->getModel() != nullptr)
        {
            list->setModel (nullptr);
            list->repaint();
            list->updateContent();
        }
    }

    // The hold listeners are declared after the lists and die before them, so they are removed
    // first.
    files.removeMouseListener (&filesHold);
    cats.removeMouseListener (&catsHold);
    starButton.setLookAndFeel (nullptr);
    // look is a member and is destroyed before the Component base that refers to it, so the
    // reference is dropped here.
    setLookAndFeel (nullptr);
}

//==================================================================================================
void CTBankBrowser::setOpen (bool open)
{
    setVisible (open);

    if (! open)
    {
        stopTimer();
        clearSearch();
        savePanel.setVisible (false);
        warningPanel.setVisible (false);

        // The true counts focus held by a child too. When the focus is elsewhere, closing leaves
        // it there.
        if (hasKeyboardFocus (true))
            giveAwayKeyboardFocus();

        return;
    }

    // Read before selectLoadedPreset, so the preset is looked up in the lists as they now are.
    refreshBank();
    toFront (true);
    selectLoadedPreset();

    files.grabKeyboardFocus();
    folderListActive = false;
    updateSelectionHint (getSelectedPresetRow());

    startTimer (timerIntervalMs);
    startPoll();
}

void CTBankBrowser::setLoadedName (const juce::String& name)
{
    loadedName = name;
}

//==================================================================================================
void CTBankBrowser::timerCallback()
{
    // One hint line is kept up at a time: the SavePanel's own while it shows, else the browser's.
    // In the second case any message left on the panel is dropped, so that it does not reappear
    // when the panel next opens.
    if (savePanel.isVisible())
    {
        updateSavePanelHint();
    }
    else
    {
        updateHint();
        status.releasePanelMessage();

        if (savePanel.statusText.isNotEmpty())
        {
            savePanel.statusText.clear();
            savePanel.repaint();
        }
    }

    if (status.expireMessage (millisecondCounter()))
        repaint();

    // Ticks 6, 12, 18 and so on pass, which is 6 x 250 = 1500 ms apart. A turn that falls while
    // the SavePanel is open is skipped, not made up afterwards.
    if (++tickCount % pollEveryTicks != 0)
        return;

    // The costly duties, every 1500 ms: stars set in another instance, and a pass over the bank.
    if (savePanel.isVisible())
        return;

    if (listing.viewMode() == favouritesView)
        followFavouritesElsewhere();

    startPoll();
}

void CTBankBrowser::followFavouritesElsewhere()
{
    // This must be a copy, since the reload replaces the list it is compared with.
    const auto before = listing.favourites();
    reloadFavourites();

    if (listing.favourites() == before)
        return;

    // The path is taken before showFavourites, because rebuilding the rows clears the selection.
    const auto selected = getSelectedPresetPath();
    showFavourites();

    if (selected.isNotEmpty())
        selectPresetPath (selected);

    cats.repaint();
}

void CTBankBrowser::visibilityChanged()
{
    // The catcher lies over the editor directly behind the browser, so it is brought up to date
    // when the browser's visibility, its parents or the parent's size change.
    updateOutsideCatcher();
}

void CTBankBrowser::parentHierarchyChanged()
{
    updateOutsideCatcher();
}

void CTBankBrowser::parentSizeChanged()
{
    updateOutsideCatcher();
}
