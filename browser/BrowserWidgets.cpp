/*
 * Passes keys and drags from JUCE's list and text widgets on to the browser's hooks. A key goes to
 * the hook first and to the JUCE base class only when the hook declines it; a drag over the folder
 * list is turned into a row number for highlighting and dropping.
 */
#include "browser/BrowserWidgets.h"

#include "storage/PresetNames.h"

//==================================================================================================
BrowserListBox::BrowserListBox (const juce::String& name, juce::ListBoxModel* listModel) : juce::ListBox (name, listModel)
{
}

bool BrowserListBox::keyPressed (const juce::KeyPress& key)
{
    if (keyHook && keyHook (key))
        return true;

    // Read before the base class acts, so a key that leaves the first selected row as it was, such
    // as Up on the top row, is consumed without calling rowHook.
    const int before = getSelectedRow();

    if (! juce::ListBox::keyPressed (key))
        return false;

    if (const int after = getSelectedRow(); rowHook && after != before)
        rowHook (after);

    return true;
}

//==================================================================================================
CatListBox::CatListBox (const juce::String& name) : BrowserListBox (name)
{
}

bool CatListBox::isBankDragDescription (const juce::var& description)
{
    if (! description.isString())
        return false;

    const auto text = description.toString();
    // Only the form of the text is tested; whether the preset or folder exists is left to the
    // drop's handler.
    return text.endsWith (presetFileExtension) || text.startsWith (folderDragPrefix);
}

bool CatListBox::isInterestedInDragSource (const SourceDetails& details)
{
    return dropHook != nullptr && isBankDragDescription (details.description);
}

void CatListBox::highlight (int row)
{
    if (highlightHook)
        highlightHook (row);
}

void CatListBox::itemDragEnter (const SourceDetails& details)
{
    highlight (getRowContainingPosition (details.localPosition.x, details.localPosition.y));
}

void CatListBox::itemDragMove (const SourceDetails& details)
{
    highlight (getRowContainingPosition (details.localPosition.x, details.localPosition.y));
}

void CatListBox::itemDragExit (const SourceDetails&)
{
    highlight (-1);
}

void CatListBox::itemDropped (const SourceDetails& details)
{
    // JUCE sends no itemDragExit after a drop, so the highlight is cleared here, before the hook
    // runs.
    highlight (-1);

    if (dropHook)
        dropHook (details.description.toString(),
                  getRowContainingPosition (details.localPosition.x, details.localPosition.y));
}

//==================================================================================================
bool SearchEditor::keyPressed (const juce::KeyPress& key)
{
    if (keyHook && keyHook (key))
        return true;

    return juce::TextEditor::keyPressed (key);
}
