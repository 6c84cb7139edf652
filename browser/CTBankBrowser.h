#pragma once

#include "browser/BankIndex.h"
#include "browser/BrowserListing.h"
#include "browser/BrowserPoll.h"
#include "browser/BrowserStatus.h"
#include "browser/BrowserWidgets.h"
#include "windowkit/InlineMenu.h"
#include "windowkit/PanelKeyButton.h"
#include "storage/PresetFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class EditorServices;
class PluginProcessor;

//==================================================================================================
// The preset bank browser: one rounded panel that the editor keeps as a hidden child and opens and
// closes from the preset bar. On the left the folder list (favourites, search and the bank's
// folders as a tree), on the right the presets of the view on show with their stars, a search row
// across the top, a status line and six buttons at the bottom. A click loads a preset, a double
// click loads it and closes the browser; the bar's arrows step through the bank. While the browser
// is open a background thread re-reads the bank, the browser adopts its index for the search and
// re-reads its lists when the bank changed outside the program. Every outcome is one sentence in
// the status line, or in the editor's help strip while the browser is closed.
//
// Sizes are design units of a browser 720 units wide, scaled with its width. Message thread only,
// but for the poll thread; the processor outlives the browser. It reaches the editor only through
// EditorServices, found among its parents, and the hooks the editor fills.
//
// Its mechanisms are member objects with one job each: the poll (BrowserPoll: the poll thread,
// the adopted index, the fingerprint and the records of the browser's own changes), the status
// (BrowserStatus: the message, the hints and their cache) and the listing (BrowserListing: the
// folders, the presets on show with their view, the favourites and the step neighbours). The
// browser's topic files wire them to its components: CTBankBrowser.cpp (window, opening, timer),
// CTBankBrowserIndex.cpp (re-reading the bank and the poll's results), CTBankBrowserLists.cpp
// (the two lists' rows and selection), CTBankBrowserViews.cpp (controls, views, search, loading),
// CTBankBrowserStepping.cpp (stepping), CTBankBrowserStatus.cpp (status line, hints, outside
// click), CTBankBrowserLayout.cpp (colours, painting, layout), CTBankBrowserLooks.cpp
// (look-and-feels), CTBankBrowserPanels.cpp (the inline panels and the scrim),
// CTBankBrowserKeys.cpp (the keyboard), CTBankBrowserSaving.cpp (SAVE, SAVE AS, the startup
// default, the description and tags), CTBankBrowserTags.cpp (the tags menu and one tag's
// change; the counting is BrowserTags'), CTBankBrowserOrganising.cpp (RENAME, DELETE to the
// Trash, NEW FOLDER), CTBankBrowserMoves.cpp (drops on the folder list) and
// CTBankBrowserMenus.cpp (the preset and folder menus). The bank operations change the disk, record it with
// noteFileChanged or noteFolderChanged, re-read with refreshBank and report with showStatus; the
// SavePanel keeps what it is open for.
//
// CT: the maker's initials (Corvane Tessly), as in the parameter IDs' "ct_n75_".
class CTBankBrowser : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::Timer,
                      public juce::ListBoxModel
{
public:
    using ViewMode = BrowserListing::ViewMode;
    using enum BrowserListing::ViewMode;

    static constexpr int timerIntervalMs = 250;
    static constexpr int statusHoldMs = BrowserStatus::statusHoldMs;
    static constexpr int pollEveryTicks = 6;             // a pass every 1500 ms while open
    static constexpr int searchListLimit = BrowserListing::searchListLimit;
    static constexpr int outsideClickSwallowMs = 400;
    static constexpr float designWidth = 720.0f;

    static constexpr const char* bankChangedText = "The bank changed on disk; the list has been re-read.";

    // How messages name the bank root as a place.
    static constexpr const char* bankTopText = "the top of the bank";

    //==============================================================================================
    // Look-and-feels.

    // Set on the whole browser: its colour table and the button font.
    class BrowserLAF : public juce::LookAndFeel_V4
    {
    public:
        BrowserLAF();
        void setColourScheme();
        juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    };

    // The star button: a vector star in place of the button's text.
    class GlyphFitLAF : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    };

    // The confirm (primary: filled) and cancel (outlined) buttons of the inline panels.
    class EdgeButtonLAF : public juce::LookAndFeel_V4
    {
    public:
        explicit EdgeButtonLAF (bool isPrimary) : primary (isPrimary) {}
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                                   bool isMouseOver, bool isButtonDown) override;
        bool primary;
    };

    //==============================================================================================
    // The folder list's model: row 0 the favourites view, row 1 the search view, row n >= 2 the
    // folder folderPaths[n - 2] (row 2 the bank root).
    class CatModel : public juce::ListBoxModel
    {
    public:
        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;
        void backgroundClicked (const juce::MouseEvent&) override;
        juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

        CTBankBrowser* browser = nullptr;
    };

    // What both inline panels share: the action and CANCEL buttons in their looks at the bottom
    // right (they take the focus only from Tab, never from a click), and the hooks that tell the
    // browser when a panel shows, hides or comes to the front. Sizes in units of the panel's width
    // / its design width.
    class InlinePanel : public juce::Component
    {
    public:
        explicit InlinePanel (float designWidthInUnits);

        void visibilityChanged() override;
        void broughtToFront() override;

        EdgeButtonLAF secondaryLook { false }, primaryLook { true };
        PanelKeyButton<juce::TextButton> actionButton { "OK" }, cancelButton { "CANCEL" };

        std::function<void (bool)> visibilityHook;
        std::function<void()> broughtToFrontHook;

    protected:
        float unitScale() const;
        int scaled (float units) const;

        // CANCEL at the right end of row, the action button left of it.
        void placeButtons (juce::Rectangle<int> row);

    private:
        float designWidth;
    };

    // The inline panel for names, descriptions and tags: the NAME, DESCRIPTION and TAGS fields with
    // their live counters, a lock beside a name that cannot be edited, an explanation line and a
    // status line of its own. The operation that opens it fills it, says what it is open for and
    // installs the action (the action button's onClick). 480 units wide.
    class SavePanel : public InlinePanel
    {
    public:
        SavePanel();

        void paint (juce::Graphics&) override;
        void resized() override;

        // Where the explanation line and the status line go; the status line has no room (empty)
        // when it would be less than 10 units high.
        juce::Rectangle<int> getExplanationArea() const;
        juce::Rectangle<int> getStatusArea() const;

        // An editable name in the look's text colour, or a fixed one in the read-only colour.
        void setNameEditable (bool editable);

        // The name cannot be edited here: the lock shows beside it.
        bool isNameLocked() const;

        // Shows or hides what only presets have (the description and the tags with their counters).
        void showPresetFields (bool show);

        juce::Label nameLabel { {}, "NAME" }, descriptionLabel { {}, "DESCRIPTION" },
                    tagsLabel { {}, "TAGS (comma separated)" };
        juce::TextEditor nameEditor, descriptionEditor, tagsEditor;
        juce::String explanation;           // drawn above the buttons; empty: none
        juce::Rectangle<int> lockBox;       // right of the NAME field
        juce::Label descriptionCounter, tagCounter;
        juce::String statusText;            // a status message, or the hint of the field under the mouse

        // What the panel is open for (at most one is set; none: saving a preset).
        bool renaming = false, editingDescription = false, folderPanel = false;

        // The folder being renamed, and the folder that receives a new folder.
        juce::String pendingFolderPath, newFolderParent;

    private:
        bool isExplanationTwoLines() const;
    };

    // The inline confirmation panel: a message, the action button (Return) and CANCEL (Escape).
    // 576 units wide.
    class WarningInlinePanel : public InlinePanel
    {
    public:
        WarningInlinePanel();

        void paint (juce::Graphics&) override;
        void resized() override;

        // The confirm hook when set; the cancel hook when set, else the panel hides.
        void confirm();
        void cancel();

        std::function<void()> confirmHook, cancelHook;
        juce::String message;
    };

    // Behind an open inline panel: a dimmed, blurred picture of the browser taken when the panel
    // opened, and the panel's shadow. It takes every click beside the panel and does nothing with it.
    class SaveScrim : public juce::Component
    {
    public:
        SaveScrim();
        void paint (juce::Graphics&) override;

        juce::Image snapshot;               // a quarter of the browser's size each way; null: none
        juce::Rectangle<int> panelBounds;
    };

    // An invisible layer over the editor, directly behind the open browser: a click anywhere else
    // in the window closes the browser, and clicks are swallowed for a moment after that so the
    // rest of a double click reaches nothing below.
    class OutsideCatcher : public juce::Component,
                           public juce::Timer
    {
    public:
        explicit OutsideCatcher (CTBankBrowser& owner);

        void mouseDown (const juce::MouseEvent&) override;
        void visibilityChanged() override;
        bool hitTest (int x, int y) override;
        void timerCallback() override;

        bool isSwallowing() const;      // a swallow time is pending and has not passed

        CTBankBrowser* browser;
        juce::uint32 swallowUntilMs = 0;
    };

    //==============================================================================================
    explicit CTBankBrowser (PluginProcessor* processor);
    ~CTBankBrowser() override;

    // Hooks the editor fills; each is called only when set.
    std::function<void (const juce::String&)> onPresetLoaded;        // a preset was loaded (its name)
    std::function<void (const juce::String&)> onPresetNameChanged;   // the loaded preset's name changed
    std::function<void (const juce::String&)> onStatus;              // a message for the help strip
    std::function<bool (const juce::String&)> fitsHelpLine;          // whether a text fits one strip line

    // How a call reaches the message thread after the current event (the poll's result, a view
    // refresh); juce::MessageManager::callAsync unless a test holds the calls itself. Called on
    // the poll thread too.
    std::function<void (std::function<void()>)> postToMessageThread;

    // The millisecond counter; tests put a clock of their own here.
    std::function<juce::uint32()> millisecondCounter { [] { return juce::Time::getMillisecondCounter(); } };

    // Where the mouse is, relative to the browser: the desktop's pointer unless a test places one.
    std::function<juce::Point<int>()> mousePosition;

    //==============================================================================================
    // Opening and closing.

    // Opens (re-reads the bank, comes to the front, shows the loaded preset's folder with the preset
    // selected, starts the timer and a poll) or closes the browser (stops the timer, clears the
    // search, hides the inline panels, gives the focus away).
    void setOpen (bool open);

    void setLoadedName (const juce::String& name);
    const juce::String& getLoadedName() const noexcept     { return loadedName; }

    //==============================================================================================
    // The inline panels (CTBankBrowserPanels.cpp) and the keys (CTBankBrowserKeys.cpp).

    // Hides the SavePanel and forgets what it was open for.
    void closeSavePanel();
    bool isInlinePanelOpen() const;

    // The open panel: the WarningInlinePanel before the SavePanel; null when neither is open.
    juce::Component* getOpenInlinePanel();

    // Shows the scrim behind the open panel with a fresh picture of the browser, or hides it.
    void showScrim (bool show);

    // The counters from the field texts: characters left of the description's limit, tags of 12.
    void updateDescriptionCounter();
    void updateTagCounter();

    // The next stop of Tab inside the open panel after current (null: from the start), forward or
    // back, cyclically; null when no panel is open or nothing in it takes the focus.
    juce::Component* getPanelFocusOrder (juce::Component* current, bool forward);

    // The browser's keys; source is the folder list, the preset list or the search box whose own
    // key handling comes next, or null for a key that reached the browser itself. True: consumed.
    // While an inline panel is open every key belongs to it.
    bool handleKey (const juce::KeyPress& key, juce::Component* source);

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

    //==============================================================================================
    // Saving (CTBankBrowserSaving.cpp). Each looks at the disk again before it writes and says in
    // one sentence what was and was not changed; a refusal at OK leaves the panel open.

    // SAVE (the loaded preset, under its own name) or SAVE AS (a new preset in the folder shown):
    // opens the SavePanel, or says why not.
    void saveClicked (bool saveAs);

    // The panel's OK for SAVE and SAVE AS: checks the fields, then commitSave.
    void confirmSavePanel (bool saveAs);
    void commitSave (const juce::String& name, const juce::String& description, const juce::String& tagsText,
                     bool saveAs);

    // The current settings as the bank's "Default", which every new instance loads.
    void saveAsStartupDefault();

    // The SavePanel over the selected preset's description and tags, and its OK.
    void showEditDescriptionPanel();
    void writeDescriptionAndTags (const juce::String& path);

    // True when the text may be stored; else false, the reason shown.
    bool checkDescriptionField (const juce::String& text);
    bool checkTagsField (const juce::String& text);

    // Hides both panels and returns the SavePanel to its plain form (editable NAME, every field
    // shown, no tags, no explanation, no action, open for nothing).
    void resetInlinePanels();

    void fillNameFromLoadedPreset();

    // "Could not read that file." for a file that is there, else "Moved or vanished; " + what
    // happened + ".".
    static juce::String getLoadFailureText (const juce::String& path, const juce::String& whatHappened);

    //==============================================================================================
    // Tags of one preset (CTBankBrowserTags.cpp).

    // The tags menu of a preset: its own tags ticked, then the bank's most used, each with its
    // count, and "New tag..."; tagList receives the tags in the order of their row ids.
    void showTagsMenu (const juce::String& path, InlineMenu::Page& items, juce::StringArray& tagList);

    // The tags menu of path opened where the editor's menu last stood (from the preset menu).
    void buildTagsMenu (const juce::String& path, const juce::MouseEvent& e);

    void handleTagsMenuChoice (const juce::String& path, const juce::StringArray& tagList, int id);

    // Adds the tag to the preset file, or removes it (ignoring case).
    void toggleTag (const juce::String& path, const juce::String& tag);

    //==============================================================================================
    // The bank index and the poll (CTBankBrowserIndex.cpp).

    // Starts a pass unless one is running.
    void startPoll();

    // The message-thread side of a pass: adopts the index and, when the bank changed since the
    // browser last looked (and it did not look itself while the pass ran), re-reads and says so.
    void applyPollResult (const BrowserPoll::PassResult& result);

    // Re-reads the folders (those whose time on disk changed), the favourites and the view on show,
    // keeping the folder and the selected preset; the next pass to start brings the bank's
    // fingerprint as it now is, so that the browser's own changes are no news to the poll. Says
    // once when folders lie too deep to be listed.
    void refreshBank();

    // True while the preset file at path is there. When it is gone: says goneSentence, records the
    // change and takes the bank in again, so the lists stop showing it.
    bool presetIsStillThere (const juce::String& path, const juce::String& goneSentence);

    // Records of the browser's own changes, which the search honours until a later pass saw them.
    void noteFileChanged (const juce::String& path)         { poll.noteFileChanged (path); }
    void noteFolderChanged (const juce::String& folderPath) { poll.noteFolderChanged (folderPath); }
    bool isChangedSinceIndex (const juce::String& path) const { return poll.isChangedSinceIndex (path); }

    //==============================================================================================
    // The lists (CTBankBrowserLists.cpp).

    static juce::StringArray listPresetsInFolder (const juce::String& folderPath)
    {
        return BrowserListing::listPresetsInFolder (folderPath);
    }

    juce::StringArray collectAllPresets() const                { return listing.collectAllPresets(); }
    int getFolderIndex (const juce::String& path) const        { return listing.getFolderIndex (path); }
    juce::String getFolderLabel (int folderIndex) const        { return listing.getFolderLabel (folderIndex); }
    bool isStarred (const juce::String& path) const            { return listing.isStarred (path); }

    void showFolder (int folderIndex);

    // Shows the folder that holds path (when it is one of the listed folders) and selects its row.
    bool showFolderOfPath (const juce::String& path);

    static juce::Rectangle<int> getStarBoxBounds (int rowHeight);
    bool isInStarBox (int row, const juce::MouseEvent& e) const;

    void updateSelectionHint (int row);
    void ensureSelection (bool selectFirstRow);

    // The listed row of path (the exact path, else one that differs only in case), selected; false
    // when it is not listed.
    bool selectPresetPath (const juce::String& path);
    void selectLoadedPreset();

    int getSelectedPresetRow() const;

    //==============================================================================================
    // Controls, views and loading (CTBankBrowserViews.cpp).

    // Loads the preset of a listed row; false when nothing was loaded (the reason is shown).
    bool loadPresetAtRow (int row, bool closeAfter);

    void showFavourites();
    void reloadFavourites()                                    { listing.reloadFavourites(); }
    void runSearch();
    void clearSearch();
    void toggleStar (int row);
    void postViewRefresh();
    void tagsClicked();

    //==============================================================================================
    // Renaming, deleting and folders (CTBankBrowserOrganising.cpp). A delete asks first and moves
    // to the desktop's Trash; the startup preset is neither renamed nor deleted.

    // What the rename panel works from, as it was when RENAME opened.
    struct PendingRename
    {
        PresetData data;
        juce::String path, oldName;
        juce::int64 modTimeMs = 0;          // 0: not known, so no check for a change on disk
    };

    // RENAME: the selected preset, or the folder on show when the folder list was acted on last
    // and no preset is selected.
    void renameClicked();
    void commitRenamePreset (const PendingRename& pending);

    // DELETE: the folder on show when the folder list was acted on last, else the selected preset.
    void deleteClicked();
    void deletePresetToTrash (const juce::String& path);
    void confirmDeleteFolder (const juce::String& folder);
    void deleteFolderToTrash (const juce::String& folder);

    // The processor forgets the loaded path but keeps the name, marked deleted in the preset bar.
    void handleLoadedPresetDeleted (const juce::String& path, const juce::String& name);

    // NEW FOLDER inside the folder on show, and the same panel renaming a folder.
    void newFolderClicked();
    void showRenameFolderPanel (const juce::String& folder);
    void commitFolderPanel();

    // The confirmation panel: nothing happens until OK runs onConfirm.
    void showWarningPanel (const juce::String& message, std::function<void()> onConfirm);

    //==============================================================================================
    // Moving and dropping (CTBankBrowserMoves.cpp). A preset or a folder dropped on a folder row
    // moves into that folder; a preset dropped on Favorites is starred. Only what lies inside the
    // bank moves, only into folders of the bank, and never onto anything that is there already.

    // The folder list's drop hook: the drag's description and the row (-1 below the rows).
    void handleCatListDrop (const juce::String& description, int row);
    void movePreset (const juce::String& presetPath, int folderIndex);
    void moveFolder (const juce::String& folderPath, int folderIndex);

    //==============================================================================================
    // Context menus (CTBankBrowserMenus.cpp), drawn by the editor's in-window menu: the preset menu
    // on the preset list and the folder menu on the folder list, for a row or for none.

    enum PresetMenuId
    {
        loadPresetItem = 1, saveHereItem, renamePresetItem, deletePresetItem, showPresetItem,
        saveStartupDefaultItem, editDescriptionItem, tagsItem
    };

    enum FolderMenuId
    {
        newFolderItem = 1, renameFolderItem, deleteFolderItem, showFolderItem
    };

    // What a preset menu acts on, as it was when the menu opened.
    struct PresetMenuContext
    {
        juce::String presetPath;            // empty without a row
        juce::String folderPath;            // the folder on show (the bank root outside folder view)
        bool rowHit = false;
        juce::MouseEvent event;             // the click that opened the menu
        juce::Component::SafePointer<juce::Component> eventComponent;   // its row, while the list keeps it
    };

    // What a folder menu acts on.
    struct FolderMenuContext
    {
        juce::String folderPath;            // the bank root when no folder was hit
        bool folderHit = false;
    };

    // The preset menu's items for a row of the preset list (a row outside the list: none).
    std::vector<InlineMenu::Item> buildPresetMenuItems (int row) const;

    // The folder menu's items for a row of the folder list.
    std::vector<InlineMenu::Item> buildFolderMenuItems (int row) const;

    void showPresetMenu (int row, const juce::MouseEvent& e);
    void handlePresetMenuChoice (const PresetMenuContext& context, int id);
    void showFolderMenu (int row, const juce::MouseEvent& e);
    void handleFolderMenuChoice (const FolderMenuContext& context, int id);
    void revealBankRoot (int id);

    // Hands a menu to the editor at the event's position; without an editor nothing is shown.
    void showMenu (const juce::MouseEvent& e, std::vector<InlineMenu::Item> items, std::function<void (int)> onChosen);

    // Where the editor placed its last menu, in the coordinates of the event's component; the
    // event's own position without an editor.
    juce::Point<float> getMenuPosition (const juce::MouseEvent& e) const;

    //==============================================================================================
    // Stepping (CTBankBrowserStepping.cpp).

    // Loads the previous (-1) or next (+1) preset, wrapping at both ends: through the whole bank in
    // folder view, through the list on show otherwise. Says so when there is nothing to step to.
    void stepPreset (int delta);

    void updateStepNeighbours (int row)                        { listing.updateStepNeighbours (row, getStepOrderKey()); }
    juce::String getStepOrderKey() const;
    juce::String getViewName() const;
    static bool isSamePresetName (const juce::String& name, const juce::String& path);

    // The bank's startup preset, exactly: a "default" beside it on this file system is another preset.
    static bool isDefaultPresetFile (const juce::String& path);

    // A text cut to what fits one help-strip line: whole sentences when one fits, else whole words.
    static juce::String fitToHelpLine (const juce::String& text, const std::function<bool (const juce::String&)>& fits);

    //==============================================================================================
    // Status line, hints and the outside click (CTBankBrowserStatus.cpp).

    // The status line while open (4000 ms), the editor's help strip while closed.
    void showStatus (const juce::String& text);

    // What the status band says when no message, hover hint or selection hint stands.
    juce::String getStatusText() const;

    // The text the status band shows now.
    juce::String getStatusLineText() const;

    void updateHint();
    void updateSavePanelHint();

    // The SavePanel's field hints, by the field's kind.
    enum SavePanelHint
    {
        newPresetNameHint = 0,      // the NAME of a new preset
        newFolderNameHint = 1,      // the NAME of a new folder
        fixedNameHint = 2,          // the NAME while the description and tags are edited
        tagsHint = 5                // the TAGS
    };

    static juce::String getSavePanelHintText (int kind);
    void updateOutsideCatcher();

    //==============================================================================================
    // Colours, painting and layout (CTBankBrowserLayout.cpp).

    void initialiseLook();
    std::vector<juce::Component*> getButtonRow();
    juce::Rectangle<int> getStatusBand() const;
    bool isOverStatusName (juce::Point<int> position) const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;
    void timerCallback() override;

    //==============================================================================================
    // The preset list's model.
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void backgroundClicked (const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    juce::var getDragSourceDescription (const juce::SparseSet<int>& rows) override;

    //==============================================================================================
    BrowserLAF look;

    // The folder list; "cats" for categories, as the bank's folders were once called.
    CatListBox cats { "cats" };
    BrowserListBox files { "files", this };
    CatModel catModel;
    HoldToMenu filesHold, catsHold;
    juce::TextButton newFolderButton { "NEW FOLDER" }, saveButton { "SAVE" }, saveAsButton { "SAVE AS" },
                     renameButton { "RENAME" }, deleteButton { "DELETE" }, closeButton { "CLOSE" };

    SearchEditor searchBox;
    juce::TextButton tagsButton { "TAGS" };
    GlyphFitLAF glyphLook;
    juce::TextButton starButton;
    juce::Label searchCountLabel;

    SavePanel savePanel;
    SaveScrim scrim;
    OutsideCatcher outsideCatcher { *this };
    WarningInlinePanel warningPanel;
    bool folderListActive = false;      // the folder list was acted on last: RENAME and DELETE act on its folder
    int dropHighlightRow = -1;          // the folder row under a drag

    BrowserListing listing;
    BrowserStatus status;
    BrowserPoll poll;

private:
    // Folder view's list of one folder, favourites' and the search's lists go through here: the
    // rows replaced, nothing selected, no hint.
    void showListedPaths();

    // The row of path selected again after the list was rebuilt, without scrolling.
    void reselectPresetPath (const juce::String& path);
    juce::String getSelectedPresetPath() const;

    void folderRowClicked (int row, const juce::MouseEvent&);
    void folderRowChosenByKey (int row);
    void presetRowChosenByKey (int row);
    void holdCompleted (BrowserListBox& list, juce::ListBoxModel& model, const juce::MouseEvent& e);
    void pressedRowReleased (const juce::MouseEvent& e);
    void starToggled();
    void followFavouritesElsewhere();

    void finishPresetRename (const PendingRename& pending, const PresetData& renamed, const juce::File& target);
    bool isFolderBelowTheRoot (int folderIndex) const;
    void showParentAfterFolderGone (const juce::File& folder);
    void createFolder (const juce::String& name);
    void renameFolder (const juce::File& folder, const juce::String& name, const juce::String& selectedPreset);
    void showCreatedFolder (const juce::File& folder);

    void starDroppedPreset (const juce::String& presetPath);

    // The folder a dragged bank entry may move into, or none once the refusal is said: only an
    // entry inside the bank moves, only into a folder the bank still holds.
    juce::File findMoveDestination (const juce::File& dragged, const juce::String& name, int folderIndex);

    // A preset (by the folder that holds it) or a folder, shown by the desktop's file manager.
    void revealOnDesktop (const juce::File& fileOrFolder);

    // The loaded preset and the A/B slots' presets inside a folder that was renamed or moved.
    void followFolderMove (const juce::String& oldFolder, const juce::String& newFolder);

    void stepAcrossBank (int delta);
    void stepInList (int delta);

    // refreshBank without the fingerprint's hand-over (a poll's result brings its own).
    void rereadBank();
    void reportFoldersTooDeep();

    juce::String findHoverHint (juce::Point<int> mouse) const;
    EditorServices* findEditor() const;
    bool areHelpLinesOff() const;

    void wireChildren();
    void wireInlinePanels();
    void wireKeys();
    void initialisePanelLook();
    void paintForScrim (juce::Graphics&);

    // The SavePanel shown in front with the scrim, focus on field.
    void openSavePanel (juce::TextEditor& field);
    void setUpPresetFields (const juce::String& description, const juce::String& tagsText);
    bool handlePanelKey (const juce::KeyPress& key);
    bool handleSearchBoxKey (const juce::KeyPress& key);
    bool handlePresetListKey (const juce::KeyPress& key);
    bool handleFolderListKey (const juce::KeyPress& key);
    juce::String getSavePanelFieldHint() const;
    bool isLoadedPreset (const juce::String& path) const;
    int scaled (float designUnits) const;

    PluginProcessor* processor;
    juce::String loadedName { "INIT" };
    int previousSelectedRow = -1, lastSelectedRow = -1;   // the preset list's selection before and after its last change
    bool selectionByMouse = false;                        // a mouse button was down at that change
    int rowLoadingOnRelease = -1;                         // the row a press selected, loaded when it ends
    juce::Time rowPressTime;                              // that press's mouse-down time
    int tickCount = 0;
    juce::StringArray reportedTooDeep;                    // the folders last said to lie too deep

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CTBankBrowser)
};
