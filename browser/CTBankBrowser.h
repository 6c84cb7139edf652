#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class PluginProcessor;

//==================================================================================================
// The preset bank browser: one rounded panel that the editor keeps as a hidden child and opens and
// closes from the preset bar. It knows the bank's folders and the presets of the view on show, loads
// presets (the bar's arrows step through the whole bank), reports every outcome as one sentence in
// its status line, or in the editor's help strip while it is closed, and holds the two inline
// panels for names and confirmations.
//
// Message thread only; the processor outlives it.
class CTBankBrowser : public juce::Component,
                      public juce::Timer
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

    explicit CTBankBrowser (PluginProcessor* processor);
    ~CTBankBrowser() override;

    //==============================================================================================
    // Hooks the editor fills; each is called only when set.
    std::function<void (const juce::String&)> onPresetLoaded;        // a preset was loaded (its name)
    std::function<void (const juce::String&)> onPresetNameChanged;   // the loaded preset's name changed
    std::function<void (const juce::String&)> onStatus;              // a message for the help strip
    std::function<bool (const juce::String&)> fitsHelpLine;          // whether a text fits one strip line

    //==============================================================================================
    // Opens (re-reads the bank, comes to the front, shows the loaded preset's folder with the preset
    // selected, starts the timer) or closes the browser.
    void setOpen (bool open);

    // Loads the previous (-1) or next (+1) preset, wrapping at both ends: through the whole bank in
    // folder view, through the list on show otherwise. Says so when there is nothing to step to.
    void stepPreset (int delta);

    // Hides the SavePanel and forgets what it was open for.
    void closeSavePanel();
    bool isInlinePanelOpen() const;

    // Re-reads the bank folder, the favourites and the view on show; the selection stays on the
    // same preset when it is still listed.
    void refreshBank();

    void setLoadedName (const juce::String& name);

    // The status line while open (4000 ms), the editor's help strip while closed.
    void showStatus (const juce::String& text);

    //==============================================================================================
    // Lists.

    // Every visible folder below folder, depth first (hidden ones, names beginning with "." and
    // symbolic links left out). Unsorted.
    static void collectBankFolders (const juce::File& folder, juce::StringArray& list);

    // The preset files directly in a folder, in natural order with "Default" first.
    static juce::StringArray listPresetsInFolder (const juce::String& folderPath);

    // Every preset of the bank in step order: the folders as folderPaths lists them, each folder's
    // presets in list order. Read from the disk on every call.
    juce::StringArray collectAllPresets() const;

    void showFolder (int folderIndex);
    void showFavourites();

    // Shows the folder that holds path (when it is one of folderPaths) and selects it.
    bool showFolderOfPath (const juce::String& path);

    // The row of listedPaths equal to path, selected; false when it is not listed.
    bool selectPresetPath (const juce::String& path);

    // Loads the preset of a listed row; false when nothing was loaded (the reason is shown).
    bool loadPresetAtRow (int row, bool closeAfter);

    void updateStepNeighbours (int row);
    juce::String getStepOrderKey() const;
    juce::String getViewName() const;

    // A text cut to what fits one help-strip line: whole sentences when one fits, else whole words.
    static juce::String fitToHelpLine (const juce::String& text, const std::function<bool (const juce::String&)>& fits);

    //==============================================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    PluginProcessor* processor;

    juce::StringArray folderPaths;      // index 0 the bank root
    juce::StringArray listedPaths;      // the presets on show, row by row
    int currentFolder = 0;
    int viewMode = folderView;
    int selectedRow = -1;               // the selected row of the preset list, -1 none
    bool bankHasEntries = false;
    juce::StringArray favourites;

    juce::String prevStepPath, nextStepPath, stepOrderKey;
    const juce::StringArray* stepOrderList = nullptr;     // lent by a bank walk while it loads

    juce::String loadedName { "INIT" };
    juce::String selectionHint;
    juce::String hoverHint;
    juce::String statusText;
    juce::uint32 statusUntilMs = 0;     // 0 = no message
    int tickCount = 0;

    SavePanel savePanel;
    WarningInlinePanel warningPanel;
    bool renaming = false, editingDescription = false, folderPanel = false;

    // The millisecond counter; tests put a clock of their own here.
    std::function<juce::uint32()> millisecondCounter { [] { return juce::Time::getMillisecondCounter(); } };

private:
    void stepAcrossBank (int delta);
    void stepInList (int delta);

    // The walk's index of the loaded preset: by its path, else by its name (see the steps).
    int findInBank (const juce::StringArray& all, const juce::String& loadedPath) const;

    // The step target in order when the loaded preset is not in it: where it stood between the
    // remembered neighbours.
    int findByNeighbours (const juce::StringArray& order, int delta, bool lastMatch) const;
    juce::String getStatusLineText() const;
    juce::Rectangle<int> getStatusBand() const;
    int scaled (float designUnits) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CTBankBrowser)
};
