#include "browser/CTBankBrowser.h"

// The browser's keyboard: the lists and the search box hand every key to handleKey before their
// own handling, and keys that reach the browser itself (from a field or button of an inline
// panel) come through keyPressed. While a panel is open every key belongs to it.

namespace
{
    using Key = juce::KeyPress;

    const Key escape { Key::escapeKey }, enter { Key::returnKey }, tab { Key::tabKey },
              backTab { Key::tabKey, juce::ModifierKeys::shiftModifier, 0 },
              up { Key::upKey }, down { Key::downKey }, left { Key::leftKey }, right { Key::rightKey },
              deleteKey { Key::deleteKey }, backspace { Key::backspaceKey },
              save { 's', juce::ModifierKeys::ctrlModifier, 0 },
              saveAs { 's', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0 };
}

//==================================================================================================
void CTBankBrowser::wireKeys()
{
    cats.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &cats); };
    files.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &files); };
    searchBox.keyHook = [this] (const juce::KeyPress& key) { return handleKey (key, &searchBox); };
}

bool CTBankBrowser::keyPressed (const juce::KeyPress& key)
{
    return handleKey (key, nullptr);
}

bool CTBankBrowser::keyStateChanged (bool)
{
    // Nothing the user types into a panel travels past the browser.
    return isVisible() && isInlinePanelOpen();
}

bool CTBankBrowser::handleKey (const juce::KeyPress& key, juce::Component* source)
{
    if (! isVisible())
        return false;

    if (isInlinePanelOpen())
        return handlePanelKey (key);

    if (source == &searchBox)
        return handleSearchBoxKey (key);

    if (key == escape)
    {
        setOpen (false);
        return true;
    }

    if (key == save || key == saveAs)
    {
        saveClicked (key == saveAs);
        return true;
    }

    if (key == deleteKey || key == backspace)
    {
        // What DELETE acts on: the folder list's folder, or the preset list's preset unless it is empty.
        if (source == &cats)
            folderListActive = true;
        else if (source == &files)
            folderListActive = listing.listedPaths().isEmpty();

        if (deleteButton.onClick)
            deleteButton.onClick();

        return true;
    }

    if (source == &files)
        return handlePresetListKey (key);

    if (source == &cats)
        return handleFolderListKey (key);

    return false;
}

bool CTBankBrowser::handlePanelKey (const juce::KeyPress& key)
{
    if (key == tab || key == backTab)
    {
        if (auto* next = getPanelFocusOrder (juce::Component::getCurrentlyFocusedComponent(), key == tab))
        {
            if (dynamic_cast<juce::Button*> (next) != nullptr)
                next->setWantsKeyboardFocus (true);

            next->grabKeyboardFocus();
        }
    }
    else if (warningPanel.isVisible())
    {
        if (key == escape)
            warningPanel.cancel();
        else if (key == enter)
            warningPanel.confirm();
    }
    else if (key == escape)
    {
        closeSavePanel();
    }
    else if (key == enter && savePanel.actionButton.onClick)
    {
        // Whichever field or button has the focus, Return is the action button.
        savePanel.actionButton.onClick();
    }

    return true;
}

bool CTBankBrowser::handleSearchBoxKey (const juce::KeyPress& key)
{
    if (key == enter || key == down)
    {
        ensureSelection (true);
        return true;
    }

    if (key != escape)
        return false;

    if (searchBox.getText().isNotEmpty())
        clearSearch();
    else
        setOpen (false);

    return true;
}

bool CTBankBrowser::handlePresetListKey (const juce::KeyPress& key)
{
    if (key == up)
    {
        const bool atTop = listing.listedPaths().isEmpty() || files.getSelectedRow() == 0;

        if (listing.viewMode() != searchView || ! atTop)
            return false;

        searchBox.grabKeyboardFocus();
        return true;
    }

    if (key == enter)
    {
        loadPresetAtRow (files.getSelectedRow(), true);
        return true;
    }

    if (key != left)
        return false;

    if (cats.getSelectedRow() < 0)
    {
        const auto view = listing.viewMode();
        cats.selectRow (view == favouritesView ? 0 : view == searchView ? 1 : listing.currentFolder() + 2);
    }

    cats.grabKeyboardFocus();
    folderListActive = true;
    files.deselectAllRows();
    return true;
}

bool CTBankBrowser::handleFolderListKey (const juce::KeyPress& key)
{
    if (key != right && key != enter)
        return false;

    ensureSelection (true);
    loadPresetAtRow (getSelectedPresetRow(), false);
    return true;
}
