#pragma once

#include "browser/CTBankBar.h"
#include "browser/CTBankBrowser.h"
#include "editor/DesktopOpenings.h"
#include "editor/EditorSizing.h"
#include "editor/MidiMapManagePanel.h"
#include "editor/ModKeysCard.h"
#include "editor/SettingsMenu.h"
#include "editor/UserGuides.h"
#include "editor/VersionWindowGui.h"
#include "windowkit/EditorServices.h"
#include "windowkit/InlineMenu.h"
#include "windowkit/N75FontLookAndFeel.h"
#include "windowkit/PhosphorLookAndFeel.h"
#include "windowkit/PhosphorTheme.h"
#include "windowkit/TooltipStrip.h"
#include "panel/ButtonLAF.h"
#include "panel/N75Panel.h"
#include "storage/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class PluginProcessor;

//==================================================================================================
// The plug-in's window. It owns the theme and its looks, the help strip, the main panel, the two
// A/B keys, the overlays (About window, modifier-key card, MIDI mapping manager, the in-window
// menu with the settings menu) and on the heap the preset bank browser and the preset bar; it wires
// their hooks to its own operations, keeps the
// window at the ratio 1142 x 372 between half that size and 90 % of the display, and scales every
// child, placed in design units, with the window.
//
// The panel and the browser reach it through EditorServices. Message thread only; the processor
// outlives it.
//
// Topic files: PluginEditor.cpp (construction, size, layout, painting), PluginEditorOverlays.cpp
// (timers, hooks, help strip routing, overlays, menus), PluginEditorPresets.cpp (A/B keys and the
// preset bar's name and changed mark), PluginEditorSettings.cpp (the settings menu and its actions).
// The openings by the desktop it watches are a DesktopOpenings, the user guides' places and their
// not-found dialog are in UserGuides.
class PluginEditor : public juce::AudioProcessorEditor,
                     public juce::MultiTimer,
                     public juce::ComponentListener,
                     public juce::Button::Listener,
                     public EditorServices
{
public:
    static constexpr int designWidth = editorsize::designWidth;
    static constexpr int designHeight = editorsize::designHeight;

    static constexpr int stateTimerId = 0;          // 500 ms: state follow-up, changed mark, status expiry
    static constexpr int displayTimerId = 6;        // 500 ms: the display under the window
    static constexpr int midiLearnTimerId = 11;     // 100 ms while MIDI learn is on
    static constexpr int desktopOpenTimerId = 12;   // 250 ms while an opening by the desktop is watched
    static constexpr int stateTimerMs = 500;
    static constexpr int displayTimerMs = 500;
    static constexpr int midiLearnTimerMs = 100;
    static constexpr int desktopOpenTimerMs = 250;

    static constexpr int footswitchDetectionMs = 2300;

    static constexpr int browserStatusMs = 4000;
    static constexpr int abStatusMs = 4000;
    static constexpr int startupMessageMs = 8000;
    static constexpr int helpToggleGuardMs = 60;

    // A file chooser's task: title, starting file or folder, pattern and juce::FileBrowserComponent flags.
    struct FileRequest
    {
        juce::String title;
        juce::File initialFile;
        juce::String pattern;
        int flags = 0;
    };

    // What the editor reads of its surroundings and hands to them: the user area of the display
    // under it (empty when there is none), the millisecond counter that hold times compare
    // against, the file chooser (the answer is an empty file when cancelled), the desktop's opener,
    // the desktop that shows a dialog window (already placed; no modal state) and delayed calls.
    // Empty functions use the desktop, juce::Time, an asynchronous juce::FileChooser,
    // platform::startDesktopOpen, a window of the desktop brought to the front and
    // juce::Timer::callAfterDelay; tests give their own.
    struct Surroundings
    {
        std::function<juce::Rectangle<int>()> displayUserArea;
        std::function<juce::uint32()> millisecondCounter;
        std::function<void (const FileRequest&, std::function<void (const juce::File&)>)> chooseFile;
        std::function<platform::DesktopOpening (const juce::String&)> startDesktopOpen;
        std::function<void (juce::DialogWindow&)> showDialog;
        std::function<void (int, std::function<void()>)> callAfterDelay;
    };

    explicit PluginEditor (PluginProcessor& processor, Surroundings surroundings = {});
    ~PluginEditor() override;

    //==============================================================================================
    // What the panel and the browser call.
    void showInlineMenuPages (juce::Component* source, juce::Point<int> position, InlineMenu::Pages pages,
                              std::function<void (int)> onChosen) override;
    void showInlineMenu (juce::Component* source, juce::Point<int> position, InlineMenu::Page items,
                         std::function<void (int)> onChosen) override;
    bool isInlineMenuOpen() const override;
    juce::Point<int> getInlineMenuPlacementPoint() const override;
    void showStatusMessage (const juce::String& text, int milliseconds) override;
    void showHelpText (const juce::String& text) override;
    bool isStatusMessageHeld() const override;
    bool areHelpLinesOn() const override;
    bool fitsTooltipStrip (const juce::String& text) const override;
    juce::Rectangle<int> getTooltipStripArea() const override;
    juce::Component& getEditorComponent() override { return *this; }
    bool isOverlayOpen() const override;
    bool isPanelUnobstructed() const override;

    //==============================================================================================
    // Size and layout.
    void applySizeLimits();
    const juce::Displays::Display* findEditorDisplay() const;
    juce::Rectangle<int> findDisplayUserArea() const;
    void placeAbButton (int x, int width, juce::Button& key, LAFs::ButtonLAF& look);
    juce::Rectangle<int> getMidiMapPanelBounds() const;

    //==============================================================================================
    // Overlays, status and help.
    bool isInfoOverlayOpen() const;
    void hideOrRestoreChildren (bool restore);
    void captureBlurredBackdrop();
    void showVersionWindow();
    void showModKeysCard();
    void showMidiMapManagePanel();
    void closeMidiMapManagePanel();
    void showMenuItemHelp (const juce::String& helpText);
    void toggleTooltips();
    int getMenuAreaHeight() const;

    // A message on the panel's toast; over the overlay while an overlay hides the panel. An empty
    // text shows nothing. A note of something that lasts holds at least minimumHoldMs.
    void showToast (const juce::String& text, int minimumHoldMs = 0);

    //==============================================================================================
    // The settings menu behind the panel's gear key (PluginEditorSettings.cpp): pages read afresh
    // at every opening, each chosen row acted on.
    void showSettingsMenu();
    settingsmenu::State readSettingsMenuState();
    void handleSettingsMenuChoice (int id);

    // The value labels under the panel's knobs: the "labels_on" setting, or Shift held while it is off.
    bool areLabelsOn();
    void refreshLabelsMode();
    void toggleValueLabels();

    // New instances open at this width: the state and the bank's Default preset keep it.
    void saveDefaultSize (float width);

    // The user guides; the not-found dialog opens over this editor.
    void openUserGuide (int id);
    void openUserGuideFile (const juce::File& file);
    void showUserGuideNotFound();

    // MIDI map files through a chooser.
    void loadMidiMappingsWithChooser();
    void saveMidiMappingsWithChooser();
    void midiMappingsLoadChosen (const juce::File& file);
    void midiMappingsSaveChosen (const juce::File& file);

    void startFootswitchDetection();
    void finishFootswitchDetection();

    // Hands a folder, file or address to the desktop's opener; what says what is opened in the
    // message a failure shows ("the preset folder in the file manager").
    void openOnDesktop (const juce::String& target, const juce::String& what) override;
    void checkDesktopOpenings();

    //==============================================================================================
    // A/B keys and the preset bar.
    void setAbButtonStyle (juce::ToggleButton& key, LAFs::ButtonLAF& look);
    void updateAbButtons (int slot);
    void switchAbSlot (int slot);
    void copyToOtherSlot();
    void captureBaseline();
    void updateChangedMark();
    void loadedPresetNameChanged (const juce::String& name);

    // Every button below component stops wanting the keyboard focus.
    static void disableButtonFocus (juce::Component& component);

    //==============================================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void timerCallback (int timerId) override;
    void componentVisibilityChanged (juce::Component&) override;
    void buttonClicked (juce::Button*) override;

    //==============================================================================================
    // Members in the order they are built (and the reverse of the order they go).

    juce::uint32 lastHelpToggleMs = 0;          // 0: never toggled
    PluginProcessor& pluginProcessor;
    const bool stateHadNoWidth;
    PhosphorTheme theme;
    PhosphorLookAndFeel phosphorLookAndFeel { theme };
    juce::SharedResourcePointer<N75FontLookAndFeel> fontLookAndFeel;
    TooltipStrip tooltipStrip { theme };
    N75Panel panel;
    LAFs::ButtonLAF abKeyLook { LAFs::ButtonLAF::abSwitchKey };
    juce::ToggleButton abKey { "tt_ab" };
    LAFs::ButtonLAF copyKeyLook { LAFs::ButtonLAF::abCopyKey };
    juce::ToggleButton copyKey { "tt_abcopy" };
    VersionWindowGui versionWindow;
    ModKeysCard modKeysCard;
    std::unique_ptr<CTBankBrowser> bankBrowser;
    std::unique_ptr<CTBankBar> bankBar;
    InlineMenu inlineMenu;
    juce::uint32 statusHoldUntil = 0;           // 0: no status message held
    std::map<juce::String, float> baseline;
    int presetLoadCounterSeen = 0;
    float uiScale = 1.0f;
    bool labelsShown = true;
    bool labelsOnCached = true;
    bool labelsCacheValid = false;
    juce::Rectangle<int> displayArea;
    std::unique_ptr<MidiMapManagePanel> midiMapPanel;   // the MIDI mapping manager, made on first use
    std::unique_ptr<juce::FileChooser> fileChooser;     // the running MIDI-map chooser
    juce::Array<juce::Component::SafePointer<juce::Component>> hiddenChildren;
    juce::Image backdropImage;

    userguides::Files userGuideFiles;
    DesktopOpenings desktopOpenings;                    // polled by timer 12 while not empty
    std::unique_ptr<userguides::NotFoundDialog> userGuideDialog;    // made when first needed

    // Holds the panel's toast at the panel's scale while an overlay hides the panel; takes no clicks.
    juce::Component toastLayer;

private:
    // The constructor's steps, in their order.
    void setUpHelpStrip();
    int readStoredWindowWidth() const;
    void takeLooks();
    void addPanel();
    void addAbKeys();
    void wirePanelHooks();
    void addStripAndOverlays();
    void addBrowserAndBar();
    void showInitialPresetName();
    void wireBrowserAndBar();
    void listenToOverlays();
    void applyInitialSize (int storedWidth);
    void startTimers();
    void takeInitialBaseline();
    void showStartupMessage();

    juce::uint32 now() const;
    void placeOverEditor (juce::Component& window) const;
    void storeWindowWidth();
    void followStateLoad();
    bool isMidiMapPanelVisible() const;
    void registerKeyHelpLines();
    void chooseFile (FileRequest request, std::function<void (const juce::File&)> onChosen);
    void openFolder (const juce::File& folder, const juce::String& what, bool createWhenMissing);

    const Surroundings surroundings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

// Makes PluginProcessor::createEditor build this editor. The plug-in's entry calls it before it
// makes its first processor.
void installPluginEditorFactory();

// The help line of an A/B key by its component name ("tt_ab", "tt_abcopy"); empty for any other.
juce::String getAbSlotHelpText (PluginProcessor& processor, const juce::String& key);
