/*
 * Both ways into the tags menu build their page through showTagsMenu and pass the chosen id to
 * handleTagsMenuChoice, which opens the description panel or calls toggleTag. The callbacks hold
 * the preset's path and the tag list the menu was built from, not a row, so a list that changes
 * while the menu is open cannot redirect the choice. toggleTag reads the file afresh, rewrites its
 * tags, then updates the processor's record, the view and the status line.
 */
#include "browser/BrowserTags.h"
#include "browser/CTBankBrowser.h"
#include "browser/BankIndex.h"

#include "windowkit/EditorServices.h"
#include "processor/PluginProcessor.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "storage/TextCompare.h"

// TAGS and the tags menu of one preset: its own tags ticked, the bank's most used ones beside
// them with their counts (from the index, never the disk), and one click adding or removing a tag
// in the preset file.

using bankindex::inQuotes;

//==================================================================================================
void CTBankBrowser::showTagsMenu (const juce::String& path, InlineMenu::Page& items, juce::StringArray& tagList)
{
    // Only fills items and tagList; the callers put the menu on screen. A file that cannot be read
    // is passed on as a null preset, not as partly filled data.
    PresetData data;
    const bool readable = readPresetFile (juce::File (path), data);
    browsertags::TagsMenu menu (bankindex::presetNameOf (path), readable ? &data : nullptr, poll.bankIndex().get());
    items = std::move (menu.items);
    tagList = std::move (menu.tagList);
}

void CTBankBrowser::tagsClicked()
{
    const int row = getSelectedPresetRow();

    if (row < 0)
    {
        showStatus ("Select a preset first; TAGS edits the tags of one preset.");
        return;
    }

    auto* editor = findEditor();

    if (editor == nullptr)
        return;

    const auto path = listing.listedPaths()[row];
    InlineMenu::Page items;
    juce::StringArray tagList;
    showTagsMenu (path, items, tagList);

    // Below the button's left end.
    editor->showInlineMenu (&tagsButton, { 0, tagsButton.getHeight() }, std::move (items),
                            [browser = juce::Component::SafePointer<CTBankBrowser> (this), path, tagList] (int id)
                            {
                                // The SafePointer turns null if the browser is deleted while the
                                // menu is open.
                                if (browser != nullptr)
                                    browser->handleTagsMenuChoice (path, tagList, id);
                            });
}

void CTBankBrowser::buildTagsMenu (const juce::String& path, const juce::MouseEvent&)
{
    auto* editor = findEditor();

    if (editor == nullptr)
        return;

    InlineMenu::Page items;
    juce::StringArray tagList;
    showTagsMenu (path, items, tagList);

    // Where the preset menu that offered it stood.
    editor->showInlineMenu (nullptr, editor->getInlineMenuPlacementPoint(), std::move (items),
                            [browser = juce::Component::SafePointer<CTBankBrowser> (this), path, tagList] (int id)
                            {
                                if (browser != nullptr)
                                    browser->handleTagsMenuChoice (path, tagList, id);
                            });
}

void CTBankBrowser::handleTagsMenuChoice (const juce::String& path, const juce::StringArray& tagList, int id)
{
    // Tag ids count up from firstTagId, so firstTagId + 2 means tagList[2]. An id outside the list
    // does nothing.
    if (id == browsertags::newTagId)
    {
        // The panel call takes no path, so the preset must be selected first.
        selectPresetPath (path);
        showEditDescriptionPanel();
    }
    else if (juce::isPositiveAndBelow (id - browsertags::firstTagId, tagList.size()))
    {
        toggleTag (path, tagList[id - browsertags::firstTagId]);
    }
}

void CTBankBrowser::toggleTag (const juce::String& path, const juce::String& tag)
{
    PresetData data;

    if (! readPresetFile (juce::File (path), data))
    {
        showStatus ("Could not read that preset.");
        return;
    }

    // Case is ignored, so choosing "warm" removes a stored "Warm" instead of adding a second
    // spelling.
    int at = -1;

    for (int i = 0; i < data.tags.size() && at < 0; ++i)
        if (platform::equalsIgnoringCase (data.tags[i], tag))
            at = i;

    const bool adding = at < 0;

    if (! adding)
    {
        data.tags.remove (at);
    }
    else
    {
        // Only an added tag is validated; one already in the file can be removed even if it would
        // fail the check.
        if (const auto error = validateTag (tag); error.isNotEmpty())
        {
            showStatus (capitaliseFirstLetter (error));
            return;
        }

        data.tags.add (tag);
        // Joining and splitting again puts the whole list, old tags included, through splitTags
        // before it is checked.
        data.tags = splitTags (data.tags.joinIntoString (","));

        // A refusal returns before anything is written, so the file keeps its old tags.
        if (! checkTagsField (data.tags.joinIntoString (", ")))
            return;
    }

    // The note goes back as it was read, because this call takes note and tags together.
    if (! updatePresetNoteAndTags (juce::File (path), data.note, data.tags))
    {
        showStatus ("Could not update that preset's tags.");
        return;
    }

    // The recorded file time follows the rewrite, so it does not count as a change elsewhere.
    if (isLoadedPreset (path))
        processor->setLoadedPreset (processor->getLoadedPresetPath(), processor->getLoadedPresetName());

    // A search can match on tags, so its results may change with this edit. The relisting is
    // posted to run later and does not touch the folder view.
    if (listing.viewMode() != folderView)
        postViewRefresh();

    updateSelectionHint (getSelectedPresetRow());
    showStatus (inQuotes (tag) + (adding ? " added to " : " removed from ") + inQuotes (bankindex::presetNameOf (path))
                + ".");
}
