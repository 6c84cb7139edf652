#pragma once

#include "editor/shared/ToastMessage.h"
#include "panel/ButtonLAF.h"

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
// image) whose children sit at fixed places; the editor scales the whole panel. It routes the help
// line of the registered control under the mouse to the editor's help strip, runs MIDI learn from
// its MIDI LEARN key, the Ctrl+Alt override of single controls, and the settings and hidden
// info-dump keys, and shows its own toasts.
//
// It reaches the editor only through EditorServices, found among its parents. Message thread only;
// the processor outlives it.
class N75Panel : public juce::Component,
                 public juce::Button::Listener,
                 public juce::Slider::Listener,
                 public juce::Timer
{
public:
    static constexpr int panelWidth = 2284;
    static constexpr int panelHeight = 744;
    static constexpr int timerIntervalMs = 33;
    static constexpr int numOverrideControls = 21;
    static constexpr int overrideHoverMs = 250;
    static constexpr juce::uint32 overrideHighlightArgb = 0x8c000000;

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
    std::function<void (bool)> onMidiMapEdited;

    // Set before each onHelpText call: true when the text comes from the same control as the
    // previous one (its text changed under a resting pointer), so the strip shows it at once.
    bool helpTextImmediate = false;

    //==============================================================================================
    // Registers a control's help line; while the mouse is over it the panel sends provider's text.
    void addHelpText (juce::Component* component, std::function<juce::String()> provider);

    // The editable value text boxes under knobs and faders.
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

    // The control whose bit is index (0..20) in the override mask; null until it exists.
    juce::Slider* getControlSlider (int index) const;

    void showToast (const juce::String& text);

    //==============================================================================================
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override {}

    //==============================================================================================
    PluginProcessor& processor;

    // Looks before the keys they draw, so they outlive them.
    LAFs::ButtonLAF infoDumpLook { LAFs::ButtonLAF::hiddenKey };
    LAFs::ButtonLAF settingsLook { LAFs::ButtonLAF::helpMenuKey };
    LAFs::ButtonLAF midiLearnLook { LAFs::ButtonLAF::midiLearnKey };

    // Never shown: a click on it (the editor triggers one) toggles "ct_n75_infodump_b".
    juce::ToggleButton infoDumpKey { "ct_n75_infodump_b" };
    juce::ToggleButton settingsKey;
    juce::ToggleButton midiLearnKey;

    ToastMessage toast;

    // The 21 overridable controls by control index (see PluginProcessor::overrideMask).
    std::array<juce::Slider*, numOverrideControls> overrideControls {};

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

    bool valueLabelsShown = true;

    // Where the mouse sources are; the desktop's sources unless a test puts its own here.
    std::function<std::vector<MouseSpot>()> mouseSpots;

    std::unique_ptr<juce::ButtonParameterAttachment> infoDumpAttachment;

    juce::Image backgroundImage;

private:
    EditorServices* findEditor() const;
    std::vector<MouseSpot> getMouseSpots() const;
    int findHelpWinner (const std::vector<MouseSpot>& spots) const;
    int findOverrideCandidate (const std::vector<MouseSpot>& spots) const;
    bool isOverStripArea (EditorServices& editor, const std::vector<MouseSpot>& spots) const;
    void sendHelp (const juce::String& text, int source);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (N75Panel)
};
