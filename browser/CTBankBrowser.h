#pragma once

#include "browser/BankIndex.h"
#include "browser/BrowserWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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
// but for the poll thread; the processor outlives the browser.
//
// The topics live in their own files: CTBankBrowser.cpp (window, opening, timer),
// CTBankBrowserIndex.cpp (bank index and poll), CTBankBrowserLists.cpp (folder and preset lists),
// CTBankBrowserViews.cpp (controls, views, search, loading), CTBankBrowserStepping.cpp (stepping),
// CTBankBrowserStatus.cpp (status line, hints, outside click), CTBankBrowserLayout.cpp (colours,
// painting, layout) and CTBankBrowserLooks.cpp (look-and-feels).
class CTBankBrowser : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::Timer,
                      public juce::ListBoxModel
{
public:
    enum ViewMode
    {
        folderView = 0,
        favouritesView = 1,
        searchView = 2
    };

    static constexpr int timerIntervalMs = 250;
    static constexpr int statusHoldMs = 4000;
    static constexpr int pollEveryTicks = 6;             // a pass every 1500 ms while open
    static constexpr int searchListLimit = 500;          // matches listed; the rest are only counted
    static constexpr int outsideClickSwallowMs = 400;
    static constexpr float designWidth = 720.0f;

    static constexpr const char* bankChangedText = "The bank changed on disk; the list has been re-read.";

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

    // The inline panel for names, descriptions and tags, with a status line of its own.
    class SavePanel : public juce::Component
    {
    public:
        juce::String statusText;
    };

    // The inline confirmation panel.
    class WarningInlinePanel : public juce::Component
    {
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

    // The thread "N75 preset bank poll": one pass over the bank per start. It reads only its own
    // members, which the message thread writes before starting it, and hands the new index back
    // through a posted call.
    class FingerprintThread : public juce::Thread
    {
    public:
        explicit FingerprintThread (CTBankBrowser& owner);
        ~FingerprintThread() override;

        void run() override;

        CTBankBrowser* owner;
        std::shared_ptr<BankIndex> previousIndex;
        int startMutationCount = 0;
        int startRefreshCount = 0;
        juce::Component::SafePointer<CTBankBrowser> ownerPointer;       // made on the message thread
        std::function<void (std::function<void()>)> post;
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

    // Hides the SavePanel and forgets what it was open for.
    void closeSavePanel();
    bool isInlinePanelOpen() const;

    void setLoadedName (const juce::String& name);

    //==============================================================================================
    // The bank index and the poll (CTBankBrowserIndex.cpp).

    // The fingerprint below folder, filling index (may be null) as bankindex::scanFolder does;
    // thread (may be null) is asked whether it should exit. 0 when it was asked.
    static juce::int64 scanBankFolder (const juce::File& root, const juce::File& folder, juce::Thread* thread,
                                       BankIndex* index, const BankIndex* previous, int& budget);
    static bool buildBankIndex (const juce::File& root, juce::Thread* thread, BankIndex& index, const BankIndex* previous);

    // Every visible folder below folder, depth first (hidden ones, names beginning with "." and
    // symbolic links left out). Unsorted.
    static void collectBankFolders (const juce::File& folder, juce::StringArray& list);

    // Starts a pass unless one is running.
    void startPoll();

    // The message-thread side of a pass: adopts the index and, when the bank changed since the
    // browser last looked (and it did not look itself while the pass ran), re-reads and says so.
    void applyPollResult (juce::int64 fingerprint, std::shared_ptr<BankIndex> index, int startMutationCount,
                          int startRefreshCount);

    // Re-reads the folders, the favourites and the view on show, keeping the folder and the
    // selected preset, and stores the bank's fingerprint as it now is.
    void refreshBank();

    // Records of the browser's own changes, which the search honours until a later pass saw them.
    void noteFileChanged (const juce::String& path);
    void noteFolderChanged (const juce::String& folderPath);
    bool isChangedSinceIndex (const juce::String& path) const;

    //==============================================================================================
    // The lists (CTBankBrowserLists.cpp).

    // The preset files directly in a folder, in natural order with "Default" first.
    static juce::StringArray listPresetsInFolder (const juce::String& folderPath);

    // Every preset of the bank in step order: the folders as folderPaths lists them, each folder's
    // presets in list order. Read from the disk on every call.
    juce::StringArray collectAllPresets() const;

    void showFolder (int folderIndex);
    int getFolderIndex (const juce::String& path) const;
    int getFolderDepth (int folderIndex) const;
    juce::String getFolderLabel (int folderIndex) const;

    // Shows the folder that holds path (when it is one of folderPaths) and selects its row.
    bool showFolderOfPath (const juce::String& path);

    static juce::Rectangle<int> getStarBoxBounds (int rowHeight);
    bool isInStarBox (int row, const juce::MouseEvent& e) const;
    bool isStarred (const juce::String& path) const;
    bool isRowStarred (int row) const;

    void updateSelectionHint (int row);
    void ensureSelection (bool selectFirstRow);

    // The row of listedPaths equal to path (the exact path, else one that differs only in case),
    // selected; false when it is not listed.
    bool selectPresetPath (const juce::String& path);
    void selectLoadedPreset();

    int getSelectedPresetRow() const;

    //==============================================================================================
    // Controls, views and loading (CTBankBrowserViews.cpp).

    // Loads the preset of a listed row; false when nothing was loaded (the reason is shown).
    bool loadPresetAtRow (int row, bool closeAfter);

    void showFavourites();
    void reloadFavourites();
    void runSearch();
    void clearSearch();
    void toggleStar (int row);
    void postViewRefresh();
    void tagsClicked();

    //==============================================================================================
    // Stepping (CTBankBrowserStepping.cpp).

    // Loads the previous (-1) or next (+1) preset, wrapping at both ends: through the whole bank in
    // folder view, through the list on show otherwise. Says so when there is nothing to step to.
    void stepPreset (int delta);

    void updateStepNeighbours (int row);
    juce::String getStepOrderKey() const;
    juce::String getViewName() const;
    static bool isSamePresetName (const juce::String& name, const juce::String& path);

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
    static juce::String getPresetHintText (const juce::StringArray& tags, const juce::String& description);
    void updateSavePanelHint();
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
    int previousSelectedRow = -1, lastSelectedRow = -1;
    bool selectionByMouse = false;
    PluginProcessor* processor;

    CatListBox cats { "cats" };
    BrowserListBox files { "files", this };
    CatModel catModel;
    HoldToMenu filesHold, catsHold;
    juce::TextButton newFolderButton { "NEW FOLDER" }, saveButton { "SAVE" }, saveAsButton { "SAVE AS" },
                     renameButton { "RENAME" }, deleteButton { "DELETE" }, closeButton { "CLOSE" };

    juce::StringArray folderPaths;      // index 0 the bank root
    juce::StringArray listedPaths;      // the presets on show, row by row
    int currentFolder = 0;
    int viewMode = folderView;
    juce::StringArray favourites;       // bank-relative paths of the starred presets
    bool bankHasEntries = false;

    juce::String prevStepPath, nextStepPath, stepOrderKey;
    const juce::StringArray* stepOrderList = nullptr;     // lent by a bank walk while it loads

    juce::String loadedName { "INIT" };
    juce::String selectionHint;
    juce::String statusText;
    juce::uint32 statusUntilMs = 0;     // 0 = no message
    juce::String hoverHint;
    std::map<juce::String, std::pair<juce::int64, juce::String>> hintCache;   // path: (file time, suffix)
    int tickCount = 0;

    std::shared_ptr<BankIndex> bankIndex;
    std::unordered_set<juce::String> changedPaths;
    std::vector<juce::String> movedFolders;             // each with a trailing "/"
    int mutationCount = 0;
    int refreshCount = 0;                               // fingerprints stored by refreshBank

    SearchEditor searchBox;
    juce::TextButton tagsButton { "TAGS" };
    GlyphFitLAF glyphLook;
    juce::TextButton starButton;
    juce::Label searchCountLabel;
    bool favouritesOnly = false;
    int searchMatchCount = 0;

    SavePanel savePanel;
    juce::uint32 panelStatusUntilMs = 0;
    OutsideCatcher outsideCatcher { *this };
    bool renaming = false, editingDescription = false, folderPanel = false;
    juce::String pendingFolderPath, newFolderParent;
    WarningInlinePanel warningPanel;
    bool folderListActive = false;
    int dropHighlightRow = -1;
    juce::int64 bankFingerprint = 0;

    FingerprintThread pollThread { *this };

private:
    // Folder view's list of one folder, favourites' and the search's lists go through here: the
    // rows replaced, nothing selected, no hint.
    void replaceListedPaths (juce::StringArray paths);

    // The row of path selected again after the list was rebuilt, without scrolling.
    void reselectPresetPath (const juce::String& path);

    void buildFolderCaches();
    juce::String getFolderColumnText (const juce::String& presetPath) const;
    juce::String getListedRelativePath (const juce::String& presetPath) const;

    void folderRowClicked (int row, const juce::MouseEvent&);
    void folderRowChosenByKey (int row);
    void presetRowChosenByKey (int row);
    void holdCompleted (BrowserListBox& list, juce::ListBoxModel& model, const juce::MouseEvent& e);
    void starToggled();

    void stepAcrossBank (int delta);
    void stepInList (int delta);
    int findInBank (const juce::StringArray& all, const juce::String& loadedPath) const;
    int findByNeighbours (const juce::StringArray& order, int delta, bool lastMatch) const;

    juce::String findHoverHint (juce::Point<int> mouse) const;
    juce::String getPresetHoverSuffix (const juce::String& path);

    void closeFromOutside();
    void wireChildren();
    int scaled (float designUnits) const;

    juce::StringArray folderRelative;                            // per folder: its path below the root
    std::unordered_map<juce::String, int, BankIndex::PathHash> folderIndexByPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CTBankBrowser)
};
