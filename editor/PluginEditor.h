#pragma once

#include "browser/CTBankBar.h"
#include "browser/CTBankBrowser.h"
#include "editor/EditorSizing.h"
#include "editor/ModKeysCard.h"
#include "editor/VersionWindowGui.h"
#include "editor/shared/EditorServices.h"
#include "editor/shared/InlineMenu.h"
#include "editor/shared/N75FontLookAndFeel.h"
#include "editor/shared/PhosphorLookAndFeel.h"
#include "editor/shared/PhosphorTheme.h"
#include "editor/shared/TooltipStrip.h"
#include "panel/ButtonLAF.h"
#include "panel/N75Panel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>

class PluginProcessor;

//==================================================================================================
// The plug-in's window. It owns the theme and its looks, the help strip, the main panel, the two
// A/B keys, the overlays (About window, modifier-key card, the in-window menu) and on the heap the
// preset bank browser and the preset bar; it wires their hooks to its own operations, keeps the
// window at the ratio 1142 x 372 between half that size and 90 % of the display, and scales every
// child, placed in design units, with the window.
//
// The panel and the browser reach it through EditorServices. Message thread only; the processor
// outlives it.
//
// Topic files: PluginEditor.cpp (construction, size, layout, painting), PluginEditorOverlays.cpp
// (timers, hooks, help strip routing, overlays, menus), PluginEditorPresets.cpp (A/B keys and the
// preset bar's name and changed mark).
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
    static constexpr int stateTimerMs = 500;
    static constexpr int displayTimerMs = 500;
    static constexpr int midiLearnTimerMs = 100;

    static constexpr int browserStatusMs = 4000;
    static constexpr int abStatusMs = 4000;
    static constexpr int startupMessageMs = 8000;
    static constexpr int helpToggleGuardMs = 60;

    // What the editor reads of its surroundings: the user area of the display under it (empty
    // when there is none) and the millisecond counter that hold times compare against. Empty
    // functions read the desktop and juce::Time; tests give their own.
    struct Surroundings
    {
        std::function<juce::Rectangle<int>()> displayUserArea;
        std::function<juce::uint32()> millisecondCounter;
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
    bool isStatusMessageHeld() const;
    void hideOrRestoreChildren (bool restore);
    void captureBlurredBackdrop();
    void showVersionWindow();
    void showModKeysCard();
    void showMenuItemHelp (const juce::String& helpText);
    void toggleTooltips();
    int getMenuAreaHeight() const;

    // The settings menu behind the panel's gear key.
    void showSettingsMenu();

    // The value labels under the panel's knobs: the "labels_on" setting, or Shift held while it is off.
    bool areLabelsOn();
    void refreshLabelsMode();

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
    std::unique_ptr<juce::Component> midiMapPanel;      // the MIDI mapping manager, made on first use
    juce::Array<juce::Component::SafePointer<juce::Component>> hiddenChildren;
    juce::Image backdropImage;

private:
    juce::uint32 now() const;
    void wireHooks();
    void storeWindowWidth();
    void followStateLoad();
    bool isMidiMapPanelVisible() const;
    void registerKeyHelpLines();

    const Surroundings surroundings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

// Makes PluginProcessor::createEditor build this editor. The plug-in's entry calls it before it
// makes its first processor.
void installPluginEditorFactory();
