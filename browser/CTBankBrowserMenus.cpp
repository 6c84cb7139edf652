#include "browser/CTBankBrowser.h"

#include "windowkit/EditorServices.h"
#include "storage/Platform.h"
#include "storage/PresetBank.h"

// The two context menus: the preset menu on the preset list and the folder menu on the folder
// list, each for a row or for none (a right click below the rows, or a long press). The editor's
// in-window menu draws them; a chosen item starts one of the browser's operations, which checks
// the disk itself, or shows the file or folder in the desktop's file manager.

using bankindex::inQuotes;

namespace
{
    using Item = InlineMenu::Item;

    Item entry (int id, const juce::String& text, bool enabled = true)
    {
        return { id, text, enabled, false, {} };
    }

    juce::String showInFileManagerText()
    {
        return "Show in " + platform::fileManagerName();
    }

    juce::String deleteFolderText (const juce::String& folderPath)
    {
        int presets = 0, others = 0;
        countFolderContents (juce::File (folderPath), presets, others);

        // The plural also for one preset, as the menu has always read.
        return presets == 0 ? juce::String ("Delete folder...")
                            : "Delete folder (" + juce::String (presets) + " presets)...";
    }
}

//==================================================================================================
// The preset menu.

std::vector<InlineMenu::Item> CTBankBrowser::buildPresetMenuItems (int row) const
{
    const bool rowHit = listing.isListedRow (row);
    const bool inFolderView = listing.viewMode() == folderView;

    juce::String title;

    if (rowHit)
        title = bankindex::presetNameOf (listing.listedPaths()[row]);
    else if (inFolderView)
        title = bankindex::folderNameOf (listing.folderPaths()[listing.currentFolder()]);
    else
        title = listing.viewMode() == favouritesView ? "Favorites" : "Search";

    return {
        Item::header (title),
        entry (loadPresetItem, "Load preset", rowHit),
        Item::separator(),
        entry (saveHereItem, "Save here...", inFolderView),
        entry (renamePresetItem, "Rename...", rowHit),
        entry (editDescriptionItem, "Edit description and tags...", rowHit),
        entry (tagsItem, "Tags", rowHit),
        entry (deletePresetItem, "Delete", rowHit),
        Item::separator(),
        entry (saveStartupDefaultItem, "Save these settings as the startup default"),
        Item::separator(),
        entry (showPresetItem, showInFileManagerText()),
    };
}

void CTBankBrowser::showPresetMenu (int row, const juce::MouseEvent& e)
{
    const bool rowHit = listing.isListedRow (row);
    const auto& folders = listing.folderPaths();

    PresetMenuContext context { rowHit ? listing.listedPaths()[row] : juce::String(),
                                listing.viewMode() == folderView ? folders[listing.currentFolder()] : folders[0],
                                rowHit, e, e.eventComponent };

    showMenu (e, buildPresetMenuItems (row),
              [browser = juce::Component::SafePointer<CTBankBrowser> (this), context] (int id)
              {
                  if (auto* b = browser.getComponent())
                      b->handlePresetMenuChoice (context, id);
              });
}

void CTBankBrowser::handlePresetMenuChoice (const PresetMenuContext& context, int id)
{
    // The items that need a row do nothing when the menu opened without one.
    const bool needsRow = id == loadPresetItem || id == renamePresetItem || id == deletePresetItem
                       || id == editDescriptionItem || id == tagsItem;

    if (needsRow && ! context.rowHit)
        return;

    switch (id)
    {
        case loadPresetItem:
        {
            const int row = bankindex::findExactPath (listing.listedPaths(), context.presetPath, false);

            if (row < 0)
                showStatus (getLoadFailureText (context.presetPath, "nothing loaded"));
            else
                loadPresetAtRow (row, true);

            break;
        }

        // These act on what is selected now (the right click selected its row) and check the disk themselves.
        case saveHereItem:              saveClicked (true); break;
        case renamePresetItem:          renameClicked(); break;
        case deletePresetItem:          deleteClicked(); break;
        case saveStartupDefaultItem:    saveAsStartupDefault(); break;
        case editDescriptionItem:       showEditDescriptionPanel(); break;

        case showPresetItem:
            revealOnDesktop (juce::File (context.rowHit ? context.presetPath : context.folderPath));
            break;

        case tagsItem:
        {
            // Where the preset menu stood. A re-read of the list while the menu was open may have
            // taken the clicked row away: the browser stands in for it then.
            const auto& e = context.event;
            auto* source = context.eventComponent != nullptr ? context.eventComponent.getComponent() : this;
            const juce::MouseEvent onSource (e.source, {}, e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                                             source, source, e.eventTime, {}, e.mouseDownTime, 1, false);
            buildTagsMenu (context.presetPath, onSource.withNewPosition (getMenuPosition (onSource)));
            break;
        }

        default:
            break;
    }
}

//==================================================================================================
// The folder menu.

std::vector<InlineMenu::Item> CTBankBrowser::buildFolderMenuItems (int row) const
{
    if (row == 0 || row == 1)
        return { Item::header (row == 0 ? "Favorites" : "Search"),
                 entry (showFolderItem, "Show preset bank in " + platform::fileManagerName()) };

    const auto& folders = listing.folderPaths();

    if (row - 2 < 1 || row - 2 >= folders.size())
        return { Item::header ("Preset bank"), entry (newFolderItem, "New folder..."), Item::separator(),
                 entry (showFolderItem, showInFileManagerText()) };

    const auto& folder = folders[row - 2];
    return { Item::header (bankindex::folderNameOf (folder)), entry (newFolderItem, "New folder..."),
             entry (renameFolderItem, "Rename folder..."), entry (deleteFolderItem, deleteFolderText (folder)),
             Item::separator(), entry (showFolderItem, showInFileManagerText()) };
}

void CTBankBrowser::showFolderMenu (int row, const juce::MouseEvent& e)
{
    const auto safeThis = juce::Component::SafePointer<CTBankBrowser> (this);
    auto items = buildFolderMenuItems (row);

    if (row == 0 || row == 1)
    {
        showMenu (e, std::move (items), [safeThis] (int id)
                  {
                      if (auto* b = safeThis.getComponent())
                          b->revealBankRoot (id);
                  });
        return;
    }

    const auto& folders = listing.folderPaths();
    const bool folderHit = row - 2 >= 1 && row - 2 < folders.size();
    const FolderMenuContext context { folderHit ? folders[row - 2] : folders[0], folderHit };

    showMenu (e, std::move (items), [safeThis, context] (int id)
              {
                  if (auto* b = safeThis.getComponent())
                      b->handleFolderMenuChoice (context, id);
              });
}

void CTBankBrowser::handleFolderMenuChoice (const FolderMenuContext& context, int id)
{
    switch (id)
    {
        // A right click on a folder row has shown that folder already: the new folder goes inside it.
        case newFolderItem:
            newFolderClicked();
            break;

        case renameFolderItem:
            if (context.folderHit)
                showRenameFolderPanel (context.folderPath);

            break;

        case deleteFolderItem:
            if (context.folderHit)
                confirmDeleteFolder (context.folderPath);

            break;

        case showFolderItem:
            revealOnDesktop (context.folderHit ? juce::File (context.folderPath) : getBankRoot());
            break;

        default:
            break;
    }
}

void CTBankBrowser::revealBankRoot (int id)
{
    if (id == showFolderItem)
        revealOnDesktop (getBankRoot());
}

//==================================================================================================
// Through the editor.

void CTBankBrowser::showMenu (const juce::MouseEvent& e, std::vector<InlineMenu::Item> items,
                              std::function<void (int)> onChosen)
{
    if (auto* editor = findEditor())
        editor->showInlineMenu (e.eventComponent, e.getPosition(), std::move (items), std::move (onChosen));
}

juce::Point<float> CTBankBrowser::getMenuPosition (const juce::MouseEvent& e) const
{
    auto* editor = findEditor();

    if (editor == nullptr || e.eventComponent == nullptr)
        return e.position;

    const auto placed = editor->getInlineMenuPlacementPoint().toFloat();
    return e.eventComponent->getLocalPoint (&editor->getEditorComponent(), placed);
}

void CTBankBrowser::revealOnDesktop (const juce::File& fileOrFolder)
{
    auto* editor = findEditor();

    if (editor == nullptr)
        return;

    const bool isFolder = fileOrFolder.isDirectory();
    const auto root = getBankRoot();
    const auto name = isFolder ? fileOrFolder.getFileName() : bankindex::presetNameOf (fileOrFolder.getFullPathName());

    // The desktop's opener shows folders; a preset is shown by the folder that holds it.
    if (! isFolder && ! fileOrFolder.existsAsFile())
    {
        showStatus (inQuotes (name) + " is gone (deleted or moved outside N75), so there is nothing to show.");
        return;
    }

    const auto what = fileOrFolder == root ? juce::String ("the preset bank")
                    : isFolder             ? inQuotes (name)
                                           : "the folder of " + inQuotes (name);

    editor->openOnDesktop (isFolder ? fileOrFolder.getFullPathName() : fileOrFolder.getParentDirectory().getFullPathName(),
                           what + " in " + platform::fileManagerName());
}
