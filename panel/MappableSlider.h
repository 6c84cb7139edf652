#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The panel's own widget classes. N75Panel names each one as its nested type
// (N75Panel::MappableSlider and so on); they live here, one a file, so that the panel's header
// can hold them by value.
namespace panelparts
{
    class ValueChip;

    //==============================================================================================
    // Every knob, fader and band slider of the panel: a slider with hooks through which MIDI learn
    // and the control menus take over the mouse, a ring hit test that lets a concentric pair share
    // one area, drag distances measured in window pixels whatever the window's scale, a fine Alt
    // drag on faders, and a link to the panel's value chip.
    //
    // A right press opens the control's menu or starts a velocity drag from where the control
    // stands: it never jumps to the mouse. A drag that is still open when the panel goes can be
    // ended (endOpenDrag), so that the host never keeps a change gesture open. Message thread only.
    class MappableSlider : public juce::Slider
    {
    public:
        static constexpr int normalDragPixels = 250;     // window pixels for the full range
        static constexpr int fineDragPixels = 2000;      // with Alt

        MappableSlider() = default;
        ~MappableSlider() override = default;

        std::function<bool()> learnActive;        // true while MIDI learn is on
        std::function<void()> learnClick;         // arms learn on this control
        std::function<bool()> rightClickMenu;     // opens the control's menu; true when one opened

        // Text typed into the value label: false refuses it (the hook has told the user why), and
        // the value stays.
        std::function<bool (const juce::String& typed)> acceptTypedText;

        float dragSensitivity = 1.0f;             // factor on the rotary drag distance
        bool fineFaderDrag = false;               // Alt gives a fine relative drag on linear styles
        bool fixedDragMode = false;               // modifiers never turn a left drag into a velocity drag

        // Runs first on every press (the panel cancels its override gesture there).
        std::function<void (const juce::MouseEvent&)> beforeMouseDown;

        ValueChip* valueChip = nullptr;           // not owned
        juce::String chipParameterId;
        juce::Rectangle<int> chipBounds;          // in panel units

        // Ring hit test in slider coordinates; an outer radius of 0 keeps the rectangular one.
        juce::Point<float> ringCentre;
        float ringInnerRadius = 0.0f;
        float ringOuterRadius = 0.0f;
        float ringBandRadius = 0.0f;
        float ringGapDegrees = 0.0f;

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        double getValueFromText (const juce::String& text) override;

        // A press that is not the control's own, from this control or a part that stands for it
        // (a scale legend, the routing chart): a right press goes to the menu hook, any other
        // press while learn is on arms learn on this control. True when the press went so.
        bool handOverMenuOrLearnPress (const juce::MouseEvent&);

        // True from the start of a drag (its change gesture opened) to its end.
        bool isDragOpen() const noexcept { return dragOpen; }

        // Ends an open drag as a release would, closing its change gesture; nothing otherwise.
        void endOpenDrag();

        // A long press stands in for a right click: when the control's menu opens, the press gives
        // back what it moved, its drag ends and the rest of it belongs to the menu. True when the
        // menu opened.
        bool openMenuFromHold();

    protected:
        void startedDragging() override { dragOpen = true; }
        void stoppedDragging() override { dragOpen = false; }

        bool isLearnActive() const { return learnActive != nullptr && learnActive(); }

    private:
        void setDragDistances (const juce::MouseEvent&);
        void prepareDragMode (const juce::MouseEvent&);
        bool isOverValueLabel (int x, int y) const;

        bool dragOpen = false;
        bool pressOpenedMenu = false;             // the current press opened a menu: its release is the menu's
        double valueAtPress = 0.0;

        JUCE_DECLARE_NON_COPYABLE (MappableSlider)
    };
}
