#pragma once

#include "windowkit/ToastMessage.h"
#include "panel/BandSlider.h"
#include "panel/ButtonLAF.h"
#include "panel/Lamp.h"
#include "panel/MappableSlider.h"
#include "panel/RightClickButton.h"
#include "panel/ScaleLabel.h"
#include "panel/SliderLAF.h"
#include "panel/ValueChip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class EditorServices;
class PluginProcessor;

//==================================================================================================
// The main control panel: one component of 2284 x 744 panel units (the size of its background
// image) that owns every knob, fader, band slider, key and lamp, binds each to its parameter and
// places it at a fixed spot; the editor scales the whole panel. It routes the help line of the
// registered control under the mouse to the editor's help strip, runs MIDI learn from its MIDI
// LEARN key, the Ctrl+Alt override of single controls and the settings and hidden info-dump keys,
// and shows its own toasts.
//
// Members are declared so that they go in a safe order: every look before the widgets it draws
// (so it outlives them), every attachment after the widget it drives (so it goes first). The
// destructor first ends what a pointer could still hold open (drags, the override).
//
// It reaches the editor only through EditorServices, found among its parents. Message thread only;
// the processor outlives it.
//
// Topic files: N75Panel.cpp (construction, binding, destruction), N75PanelLayout.cpp (places,
// painting, skin images), N75PanelHelp.cpp (timer, help routing, MIDI learn key, override).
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

    static constexpr int panelWidth = 2284;
    static constexpr int panelHeight = 744;
    static constexpr int timerIntervalMs = 33;
    static constexpr int numOverrideControls = 21;
    static constexpr int overrideHoverMs = 250;
    static constexpr juce::uint32 overrideHighlightArgb = 0x8c000000;
    static constexpr int numSliders = 26;
    static constexpr int numKeys = 20;

    // Where a mouse input source is: the component under it and its screen position.
    struct MouseSpot
    {
        juce::Component* component = nullptr;
        juce::Point<float> screenPosition;
    };

    explicit N75Panel (PluginProcessor& processor);
    ~N75Panel() override;

    //==============================================================================================
    // Hooks the editor fills; an empty hook is not called.
    std::function<void()> onSettingsClicked;
    std::function<void (const juce::String&)> onHelpText;

    // Set before each onHelpText call: true when the text comes from the same control as the
    // previous one (its text changed under a resting pointer), so the strip shows it at once.
    bool helpTextImmediate = false;

    //==============================================================================================
    // Registers a control's help line; while the mouse is over it the panel sends provider's text.
    void addHelpText (juce::Component* component, std::function<juce::String()> provider);

    // The editable value labels under knobs and faders, and the value chip's hovering.
    void setValueLabelsShown (bool shown);

    // The help routing step of the timer: sends the line for what lies under the mouse.
    void updateHelpStrip();

    // The MIDI LEARN key's click: the learn flag follows the key; switching it off forgets the
    // learn target and saves a changed map. Then onMidiMapEdited with the new state.
    void onMidiLearnKeyClicked();

    // Arms learn for the control bound to parameterId (-1 when the MIDI map has no such parameter).
    void setMidiLearnTarget (const juce::String& parameterId);

    // The override gesture: while Ctrl and Alt are held, each control on which the mouse rested for
    // 250 ms is forced by the render (its bit in PluginProcessor::overrideMask); releasing either
    // key clears the mask. The first form reads the keys, the mouse and the clock; the second takes
    // them: both = Ctrl and Alt held, any = Ctrl or Alt held, candidate = control index under the
    // mouse (-1 none), now = millisecond counter.
    void updateOverrideMask();
    void updateOverrideMask (bool both, bool any, int candidate, juce::uint32 now);

    // Clears the mask and blocks it until neither Ctrl nor Alt is held.
    void cancelOverrideMask();

    // The control whose bit is index (0..20) in the override mask; null for any other index.
    MappableSlider* getControlSlider (int index);

    void showToast (const juce::String& text);

    //==============================================================================================
    // Binding one control to its parameter (a missing parameter leaves it unbound).
    void attachKnob (MappableSlider& slider, int lookKind, const juce::String& parameterId, bool valueLabel);
    void attachFader (MappableSlider& slider, int lookKind, const juce::String& parameterId);
    void attachBandSlider (BandSlider& slider, int lookKind, const juce::String& parameterId);
    void attachButton (juce::Button& key, LAFs::ButtonLAF& look, const juce::String& parameterId);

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
    void sliderValueChanged (juce::Slider*) override {}

    //==============================================================================================
    // Members, in the order they are built (and the reverse of the order they go).

    PluginProcessor& processor;

    // Every slider's look, owned here and declared before all widgets.
    juce::OwnedArray<LAFs::SliderLAF> sliderLooks;

    // The keys' looks, before the keys.
    LAFs::ButtonLAF delaySyncLook { LAFs::ButtonLAF::syncKey };
    LAFs::ButtonLAF vcoSyncLook { LAFs::ButtonLAF::syncKey };
    LAFs::ButtonLAF phaseInLook { LAFs::ButtonLAF::phaseInKey };
    LAFs::ButtonLAF phaseALook { LAFs::ButtonLAF::phaseAKey };
    LAFs::ButtonLAF phaseBLook { LAFs::ButtonLAF::phaseBKey };
    LAFs::ButtonLAF holdLook { LAFs::ButtonLAF::holdKey };
    LAFs::ButtonLAF muteLook { LAFs::ButtonLAF::muteKey };
    LAFs::ButtonLAF delayBypassLook { LAFs::ButtonLAF::delayBypassKey };
    LAFs::ButtonLAF sidechainLook { LAFs::ButtonLAF::sidechainKey };
    LAFs::ButtonLAF snapModeLook { LAFs::ButtonLAF::snapModeKey };
    LAFs::ButtonLAF fxLook { LAFs::ButtonLAF::fxKey };
    LAFs::ButtonLAF reverseLook { LAFs::ButtonLAF::syncKey };
    LAFs::ButtonLAF ramLook { LAFs::ButtonLAF::ramKey };
    LAFs::ButtonLAF emulationLook { LAFs::ButtonLAF::emulationKey };
    LAFs::ButtonLAF settingsLook { LAFs::ButtonLAF::settingsKey };
    LAFs::ButtonLAF powerLook { LAFs::ButtonLAF::powerKey };
    LAFs::ButtonLAF muteALook { LAFs::ButtonLAF::outputMuteKey };
    LAFs::ButtonLAF muteBLook { LAFs::ButtonLAF::outputMuteKey };
    LAFs::ButtonLAF midiLearnLook { LAFs::ButtonLAF::midiLearnKey };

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

    // The keys that follow the processor-side switch states instead of an attachment.
    struct SwitchKey
    {
        juce::Button* key;
        juce::String parameterId;
    };

    std::vector<SwitchKey> switchKeys;

    RightClickButton muteAKey, muteBKey, delayBypassKey, sidechainKey, snapModeKey, fxKey, ramKey, emulationKey;
    RightClickButton reverseKey { "REVERSE" };
    RightClickButton powerKey;

    // The lamps beside the round keys, which themselves only show a press.
    Lamp holdLamp { holdKey };
    Lamp muteLamp { muteKey };
    Lamp reverseLamp { reverseKey };
    Lamp delaySyncLamp { delaySyncKey };
    Lamp vcoSyncLamp { vcoSyncKey };

    LAFs::ButtonLAF gainInLook { LAFs::ButtonLAF::gainKey };
    RightClickButton gainInKey { "IN" };
    LAFs::ButtonLAF gainAuxLook { LAFs::ButtonLAF::gainKey };
    RightClickButton gainAuxKey { "AUX" };
    LAFs::ButtonLAF echoOutLook { LAFs::ButtonLAF::echoOutKey };
    RightClickButton echoOutKey;

    // Never shown: a click on it (the editor triggers one) toggles "ct_n75_infodump_b".
    LAFs::ButtonLAF infoDumpLook { LAFs::ButtonLAF::hiddenKey };
    juce::ToggleButton infoDumpKey { "ct_n75_infodump_b" };

    // The gear of the settings menu.
    juce::ToggleButton settingsKey;

    // The click areas over the printed scale legends of ADJUST, MULTIPLY and RATE.
    juce::OwnedArray<ScaleLabel> scaleLabels;

    // Holds a widget's place in the order of children until the widget itself is built: it takes
    // the presses on the area the widget will answer, so they do not fall through to what lies
    // below (the trigger pad's face lies inside the pitch slider's bounds).
    struct WidgetPlace : juce::Component
    {
        explicit WidgetPlace (juce::Rectangle<int> area) : answeringArea (area) {}
        bool hitTest (int x, int y) override { return answeringArea.contains (x, y); }
        const juce::Rectangle<int> answeringArea;
    };

    WidgetPlace triggerPadPlace { { 50, 4, 108, 108 } };

    ValueChip valueChip { &processor };
    ToastMessage toast;

    bool overrideBlocked = false;
    int overrideHoverIndex = -1;
    juce::uint32 overrideHoverStartMs = 0;
    int overrideMaskBits = 0;

    struct HelpProvider
    {
        juce::Component::SafePointer<juce::Component> component;
        std::function<juce::String()> provider;
    };

    std::vector<HelpProvider> helpProviders;
    juce::String lastHelpText;
    bool hasLastHelp = false;
    int lastHelpSource = -1;     // index into helpProviders; -1 none

    // Attachments, after the widgets they drive. Null entries stand for missing parameters.
    std::unique_ptr<juce::ParameterAttachment> snapModeAttachment;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::ButtonParameterAttachment> buttonAttachments;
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

    DeferredCall delayTextRefresh;

    bool valueLabelsShown = true;
    juce::Array<LAFs::SliderLAF*> valueLabelLooks;     // not owned: the labelled knobs and the faders

    juce::ToggleButton midiLearnKey;
    std::function<void (bool)> onMidiMapEdited;

    // Every control bound to a parameter, for MIDI learn.
    struct LearnEntry
    {
        juce::Component* component;
        juce::String parameterId;
    };

    std::vector<LearnEntry> learnRegistry;

    // Where the mouse sources are; the desktop's sources unless a test puts its own here.
    std::function<std::vector<MouseSpot>()> mouseSpots;

    juce::Image backgroundImage;

    // The 26 sliders and the 20 keys (the hidden, help-menu and MIDI LEARN keys aside).
    std::array<MappableSlider*, numSliders> getAllSliders();
    std::array<juce::Button*, numKeys> getAllKeys();

private:
    void bindSlider (MappableSlider& slider, int lookKind, const juce::String& parameterId, bool valueLabel,
                     juce::Slider::SliderStyle style);
    void buildKnobs();
    void buildFaders();
    void buildBandSliders();
    void buildPitchSlider();
    void buildKeys();
    void buildScaleLabels();
    void addWidgets();
    void setDoubleClickValues();
    void attachParameterWatchers();
    void linkValueChip();
    std::array<MappableSlider*, 18> getListenedSliders();

    EditorServices* findEditor() const;
    std::vector<MouseSpot> getMouseSpots() const;
    int findHelpWinner (const std::vector<MouseSpot>& spots) const;
    int findOverrideCandidate (const std::vector<MouseSpot>& spots);
    bool isOverStripArea (EditorServices& editor, const std::vector<MouseSpot>& spots) const;
    void sendHelp (const juce::String& text, int source);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (N75Panel)
};
