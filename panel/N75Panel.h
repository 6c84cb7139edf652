#pragma once

#include "windowkit/HoldToMenu.h"
#include "windowkit/InlineMenu.h"
#include "windowkit/ToastMessage.h"
#include "panel/AlgorithmChart.h"
#include "panel/AlgorithmTable.h"
#include "panel/BandSlider.h"
#include "panel/ButtonLAF.h"
#include "panel/HeadroomLeds.h"
#include "panel/HelpRouter.h"
#include "panel/HelpTexts.h"
#include "panel/Lamp.h"
#include "panel/LedDisplay.h"
#include "panel/LinkedGestures.h"
#include "panel/MappableSlider.h"
#include "panel/OverloadLed.h"
#include "panel/OverrideGesture.h"
#include "panel/PanelControl.h"
#include "panel/RecircZones.h"
#include "panel/RightClickButton.h"
#include "panel/ScLed.h"
#include "panel/ScaleLabel.h"
#include "panel/ShapePress.h"
#include "panel/SliderLAF.h"
#include "panel/Strobe.h"
#include "panel/TriggerPad.h"
#include "panel/TrimScrubber.h"
#include "panel/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class EditorServices;
class PluginProcessor;

//==================================================================================================
// The main control panel: one component of 2284 x 744 panel units (the size of its background
// image) that owns every knob, fader, band slider, key and lamp, the routing selector with its
// chart, the trim scrubber, the trigger pad, the LED display and the meters, binds each to its
// parameter and places it at a fixed spot; the editor scales the whole panel. It routes the help
// line of the registered control under the mouse to the editor's help strip (HelpRouter), runs
// MIDI learn from its MIDI LEARN key with the learn overlay and the control menus (right click or
// long press), the linked drags of partner controls (LinkedGestures), the Ctrl+Alt override of single
// controls (OverrideGesture) and the settings and hidden info-dump keys, and shows its own toasts.
// Its 33 ms timer follows the processor: switch keys, lamps, PAN on a mono layout, the DELAY
// BYPASS and ECHO OUT marks, and linked drags whose mouse button is gone.
//
// Its controls are rows of one table (PanelControl, the table in N75PanelControls.cpp): each row
// names the widget, its parameter, look, skin slot, override bit, place and flags, and the panel
// builds, binds, places, skins and highlights the controls from it.
//
// Members are declared so that they go in a safe order: every look before the widgets it draws
// (so it outlives them), every attachment after the widget it drives (so it goes first). The
// destructor first ends what a pointer could still hold open (drags, the override; the trim
// scrubber ends its own handle's gesture).
//
// It reaches the editor only through EditorServices, found among its parents. Message thread only;
// the processor outlives it.
//
// Topic files: N75Panel.cpp (construction, binding, destruction), N75PanelControls.cpp (the
// control table and the look-ups by it), N75PanelLayout.cpp (places, painting, skin images),
// N75PanelRefresh.cpp (the timer, help and override forwards, value labels, MIDI learn key),
// N75PanelMidiLearn.cpp (MIDI learn on the controls, the learn overlay, the control menus),
// N75PanelLinks.cpp (the linked drags' forwards), N75PanelWidgets.cpp (the pad, the LED display
// and the meters: their wiring), N75PanelHelp.cpp (which help line each control gives; the lines
// themselves are HelpTexts').
class N75Panel : public juce::Component,
                 public juce::Button::Listener,
                 public juce::Slider::Listener,
                 public juce::Timer
{
public:
    using MappableSlider = panelparts::MappableSlider;
    using RightClickButton = panelparts::RightClickButton;
    using ValueChip = panelparts::ValueChip;
    using BandSlider = panelparts::BandSlider;
    using ScaleLabel = panelparts::ScaleLabel;
    using Lamp = panelparts::Lamp;
    using MouseSpot = panelparts::MouseSpot;
    using Control = panelparts::PanelControl;
    using AlgorithmTable = panelparts::AlgorithmTable;
    using AlgorithmChart = panelparts::AlgorithmChart;
    using TrimScrubber = panelparts::TrimScrubber;

    // The pad, the display and the meters.
    using TriggerPad = panelparts::TriggerPad;
    using ShapePress = panelparts::ShapePress;
    using LedDisplay = panelparts::LedDisplay;
    using Strobe = panelparts::Strobe;
    using HeadroomLeds = panelparts::HeadroomLeds;
    using OverloadLed = panelparts::OverloadLed;
    using ScLed = panelparts::ScLed;
    using RecircZones = panelparts::RecircZones;

    static constexpr int panelWidth = 2284;
    static constexpr int panelHeight = 744;
    static constexpr int timerIntervalMs = 33;
    static constexpr int numOverrideControls = 21;
    static constexpr juce::uint32 overrideHighlightArgb = 0x8c000000;

    explicit N75Panel (PluginProcessor& processor);
    ~N75Panel() override;

    //==============================================================================================
    // Hooks the editor fills; an empty hook is not called.
    std::function<void()> onSettingsClicked;
    std::function<void (const juce::String&)> onHelpText;
    std::function<void (bool)> onMidiMapEdited;

    // Set before each onHelpText call: true when the text comes from the same control as the
    // previous one (its text changed under a resting pointer), so the strip shows it at once.
    bool helpTextImmediate = false;

    // Where the mouse sources are; the desktop's sources unless a test puts its own here.
    std::function<std::vector<MouseSpot>()> mouseSpots;

    // The millisecond counter that times the override's rest; juce::Time's unless a test puts its
    // own here.
    std::function<juce::uint32()> millisecondCounter;

    //==============================================================================================
    // Registers a control's help line; while the mouse is over it the panel sends provider's text.
    void addHelpText (juce::Component* component, std::function<juce::String()> provider);

    // The help routing step of the timer: sends the line for what lies under the mouse.
    void updateHelpStrip();

    // The line registered for component, as its provider gives it now; empty without one.
    juce::String getHelpTextOf (const juce::Component& component) const;

    // A parameter's value text as the help lines show it ("inf" for the infinity sign).
    juce::String getParameterText (const juce::String& parameterId) const { return helpTexts.getParameterText (parameterId); }

    // The editable value labels under knobs and faders, and the value chip's hovering.
    void setValueLabelsShown (bool shown);
    bool areValueLabelsShown() const noexcept { return valueLabelsShown; }

    // The MIDI LEARN key's click: the learn flag follows the key; switching it off forgets the
    // learn target and saves a changed map. Then onMidiMapEdited with the new state.
    void onMidiLearnKeyClicked();

    //==============================================================================================
    // MIDI learn on the controls and the control menus (N75PanelMidiLearn.cpp). A parameter index
    // is the parameter's place in the MIDI map's list.

    // A control that can be learned: painted while learn is on, armed by a click then.
    struct LearnableControl
    {
        const Control* control;
        int index;
    };

    const std::vector<LearnableControl>& getLearnableControls() const noexcept { return learnableControls; }

    bool isMidiLearnActive() const;

    // Arms learn for the parameter index (a negative index arms nothing).
    void setMidiLearnTarget (int index);

    // "CC 7", "Note D#3", "CC 1, C4 ±12"; empty for a parameter nothing maps to.
    juce::String getMidiMappingText (int index) const;

    // The one-item menu of a mapped control, below anchor; false when nothing maps to the index,
    // no editor holds the panel or there is no anchor.
    bool showMidiForgetMenu (int index, juce::Component* anchor);
    void forgetMidiMapping (int index);

    // The shared control menu: Grid Lock on gridLockId, Grid Subdivision, Cut on Release (REPEAT
    // HOLD only) and MIDI Forget of midiParameterId's mapping. customAction runs when the choice
    // switches grid lock on (a trim handle snaps to the grid then). The REPEAT HOLD key's menu
    // hangs below that key, the MUTE key's below it, any other below the panel's anchor.
    void showControlMenuFor (const juce::String& gridLockId, std::function<void()> customAction,
                             const juce::String& midiParameterId);
    void showControlMenu (juce::Component* anchor, const juce::String& gridLockId, std::function<void()> customAction,
                          int midiIndex);

    // What the control menu captured as it opened, for the choice that closes it.
    struct ControlMenuOpening
    {
        juce::String gridLockId;
        bool gridLockWasOn = false;
        std::function<void()> customAction;
        int midiIndex = -1;
        juce::Component::SafePointer<juce::Component> anchor;
    };

    void handleControlMenuResult (int id, const ControlMenuOpening& opening);

    // The switch flips in one change gesture; an ID without a parameter changes nothing.
    void toggleBoolParameter (const juce::String& parameterId);

    // Adds the grid subdivision page, current ticked (the trigger pad's menu uses it too).
    void showGridSubdivisionMenu (InlineMenu::Pages& pages, int current) const;

    // The right-click actions of the REPEAT HOLD and MUTE keys.
    void showHoldKeyMenu();
    void showMuteKeyMenu();

    // A right click on the component offers a menu: a control with a menu of its own, or a
    // learnable control with a MIDI mapping.
    bool hasRightClickOptions (const juce::Component* component) const;

    //==============================================================================================
    // Linked drags (LinkedGestures; N75PanelLinks.cpp).
    void endPairLinkDrag();
    void endBandLinkDrag();
    void endBalanceDrag();

    // The override gesture (OverrideGesture): each control whose bit is set is forced by the render
    // (PluginProcessor::overrideMask). The first form reads the keys, the mouse and the clock; the
    // second takes them: both = Ctrl and Alt held, any = Ctrl or Alt held, candidate = control
    // index under the mouse (-1 none), now = millisecond counter.
    void updateOverrideMask();
    void updateOverrideMask (bool both, bool any, int candidate, juce::uint32 now);

    // Clears the mask and blocks it until neither Ctrl nor Alt is held.
    void cancelOverrideMask();

    // The control whose bit is index (0..20) in the override mask; null for any other index.
    MappableSlider* getControlSlider (int index) const;

    void showToast (const juce::String& text);

    // The click of a key that follows a processor-side switch state (REPEAT HOLD, MUTE, DELAY
    // BYPASS, S/C, REVERSE): the parameter takes the key's new state; when it already holds it
    // (MIDI or the footswitch flipped the switch state), only the processor's state follows.
    void toggleParameterFromKey (juce::Button& key, const juce::String& parameterId);

    // The pitch slider moves in semitones while SNAP MODE is on, in cents otherwise.
    void applySnapMode (float snapModeValue);

    // DELAY A and DELAY B show their values again (their texts depend on sync and memory size).
    void refreshDelayTexts();

    // Hands the skin's images, layout values and hit rectangles to the controls' looks and keys.
    void loadSkinImages();

    //==============================================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    //==============================================================================================
    // Members, in the order they are built (and the reverse of the order they go).

private:
    PluginProcessor& processor;

public:
    // The looks, owned here and declared before all widgets: one a slider (the labelled ones are
    // listed again in valueLabelLooks) and one a key.
    juce::OwnedArray<LAFs::SliderLAF> sliderLooks;
    juce::Array<LAFs::SliderLAF*> valueLabelLooks;     // not owned: the labelled knobs and the faders

private:
    juce::OwnedArray<LAFs::ButtonLAF> keyLooks;

public:
    // Knobs and faders.
    MappableSlider delayA, delayB, adjust, depth, rate, tune, padGain, multiply, vcoShape, pitch;
    MappableSlider inputIn, inputAux, recirculateA, recirculateB, inputMaster;
    MappableSlider outputIn, outputAux, outputA, outputB, outputMaster;
    MappableSlider panA, panB;

    // The two filter tracks: each a roll-off and a low cut sharing one rectangle.
    BandSlider rolloffA, rolloffB, lowCutA, lowCutB;

    // Keys.
    RightClickButton delaySyncKey { "SYNC" };
    RightClickButton vcoSyncKey { "SYNC" };
    RightClickButton phaseInKey { "IN" };
    RightClickButton phaseAKey { "DLY A" };
    RightClickButton phaseBKey { "DLY B" };
    RightClickButton holdKey;
    RightClickButton muteKey;
    RightClickButton muteAKey, muteBKey, delayBypassKey, sidechainKey, snapModeKey, fxKey, ramKey, emulationKey;
    RightClickButton reverseKey { "REVERSE" };
    RightClickButton powerKey;

    // The lamps beside the round keys, which themselves only show a press.
    Lamp holdLamp { holdKey };
    Lamp muteLamp { muteKey };
    Lamp reverseLamp { reverseKey };
    Lamp delaySyncLamp { delaySyncKey };
    Lamp vcoSyncLamp { vcoSyncKey };

    RightClickButton gainInKey { "IN" };
    RightClickButton gainAuxKey { "AUX" };
    RightClickButton echoOutKey;

    // Never shown: a click on it (the editor triggers one) toggles "ct_n75_infodump_b".
    juce::ToggleButton infoDumpKey { "ct_n75_infodump_b" };

    // The gear of the settings menu.
    juce::ToggleButton settingsKey;

    // The routing selector and its chart, which follows it and glows where the taps sound.
    AlgorithmTable algorithmTable;
    AlgorithmChart algorithmChart { algorithmTable };

    // The click areas over the printed scale legends of ADJUST, MULTIPLY and RATE.
    juce::OwnedArray<ScaleLabel> scaleLabels;

    // The widgets that show the engine and the pad that fires its voice; each reads the processor
    // itself (their rows in the control table place them, N75PanelWidgets.cpp wires them).
    LedDisplay ledDisplay { processor };

    // The held loop (or pad sample) with its trim handles, its loop file menu and its drag-out.
    TrimScrubber trimScrubber { processor };

    Strobe strobe { processor };
    TriggerPad triggerPad { processor };
    HeadroomLeds headroomLeds { processor };
    OverloadLed overloadLed { processor };
    RecircZones recircZones { processor };
    ScLed scLed { processor };

    // Which position of the VCO SHAPE selector a press went down on (for its help line).
    ShapePress shapePress;

    ValueChip valueChip { &processor };
    ToastMessage toast;

private:
    panelparts::OverrideGesture overrideGesture;
    panelparts::HelpRouter helpRouter;

    // The help lines of the controls (N75PanelHelp.cpp registers one provider each).
    panelparts::HelpTexts helpTexts { processor };

    // The linked drags: pair links, balances and band groups, each follower's gesture held open
    // for the whole drag.
    panelparts::LinkedGestures linkedGestures;

    // What the timer last applied to the PAN knobs and the ECHO OUT key (-1: nothing yet).
    struct OutputMarks
    {
        int monoLayoutShown = -1;
        int echoOutputShown = -1;
        int outputsSeparateShown = -1;
    };

    OutputMarks outputMarks;

    // Attachments, after the widgets they drive. Null entries stand for missing parameters.
    std::unique_ptr<juce::ParameterAttachment> snapModeAttachment;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::ButtonParameterAttachment> buttonAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> algorithmAttachment;
    std::unique_ptr<juce::ParameterAttachment> delaySyncAttachment;
    std::unique_ptr<juce::ParameterAttachment> ramAttachment;

    // The delay texts are read again once the change that asked for it has reached every
    // listener (the processor's own, which the texts read, hears it last).
    struct DeferredCall : juce::AsyncUpdater
    {
        ~DeferredCall() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { if (call != nullptr) call(); }
        std::function<void()> call;
    };

public:
    DeferredCall delayTextRefresh;
    juce::ToggleButton midiLearnKey;
    juce::Image backgroundImage;

private:
    bool valueLabelsShown = true;

    // One row per control, in the order the controls are built and lie (N75PanelControls.cpp).
    std::vector<Control> controls;

    // MIDI learn: the controls it reaches.
    std::vector<LearnableControl> learnableControls;

public:
    // The long press that opens a control's menu, hearing every press on the panel.
    HoldToMenu menuHold;

private:

    std::vector<Control> makeControlTable();
    const Control* findControl (const PanelSkin::Slot& skin) const;
    const Control* findControlWithBit (int bit) const;
    MappableSlider* findSlider (PanelSkin::Slider skin) const;
    RightClickButton* findKey (PanelSkin::Key skin) const;

    void buildAll (Control::Role role);
    void build (const Control& control);
    void addWidget (const Control& control);
    void bindSlider (const Control& control, juce::Slider::SliderStyle style, bool valueLabel);
    void attachKnob (const Control& control);
    void attachFader (const Control& control);
    void attachBandSlider (const Control& control);
    void attachPitchSlider (const Control& control);
    void attachButton (const Control& control);
    void buildSettingsKey (const Control& control);
    void buildMidiLearnKey (const Control& control);
    void attachRoutingSelector (const Control& control);
    LAFs::ButtonLAF& makeKeyLook (const Control& control);

    void buildScaleLabels();
    void shapeKnobs();
    void hearLinkedSliders();
    void setDragOptions();
    void pairBandSliders();
    void linkOutputMutes();
    void setDoubleClickValues();
    void attachParameterWatchers();
    void linkValueChip();
    void cancelOverrideOnCtrlAltPress();
    void checkTypedValues();
    void followSwitchStates();
    void yieldLegendsToCaps();
    void wireTrimScrubber();
    void refreshRoutingChart();

    // The refresh's steps (N75PanelRefresh.cpp).
    void endLinkedDragsWithoutButtons (const std::vector<MouseSpot>& spots);
    void followOutputLayout();
    void followDelayBypassMark();
    void followEchoOutput();

    // MIDI learn's steps (N75PanelMidiLearn.cpp).
    void wireMidiLearn();
    void wireLearnHooks (const Control& control, int index);
    void openMenuByHold (const juce::MouseEvent& asRightClick);
    void paintMidiMapLabels (juce::Graphics& g) const;
    const LearnableControl* findLearnable (const juce::Component* component) const;
    juce::Component* findControlMenuAnchor (const juce::String& gridLockId);
    EditorServices* findEditor() const;

    panelparts::LinkedControls makeLinkedControls();

    // The pad, the display and the meters (N75PanelWidgets.cpp).
    void wireWidgets();

    std::vector<MouseSpot> getMouseSpots() const;
    int findOverrideCandidate (const std::vector<MouseSpot>& spots) const;
    void paintOverrideHighlight (juce::Graphics& g, const Control& control) const;

    void sendHelpLine (const juce::String& line, bool immediate);

    // The controls' help lines (N75PanelHelp.cpp).
    void registerHelpTexts();
    int getShapeRowForHelp();
    void handOverrideMask (int mask);

    struct SkinReceiver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (N75Panel)
};
