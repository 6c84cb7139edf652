#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace LAFs
{
    //==============================================================================================
    // The look of one panel knob, fader, band slider, the pitch slider or the shape selector,
    // chosen by a kind (13..30). It draws a film-strip frame for the value of a knob and the
    // cap image of a fader at its value, lays out the control and the value label below it, styles
    // that label and fades it in while the mouse is on the control and out after it has left.
    //
    // It is also a listener of the slider it draws (mouse events of the slider and its children,
    // keys, values), attached on the first paint. It only keeps safe pointers to that slider and its
    // label, so either may go first. Message thread only.
    class SliderLAF : public juce::Component,
                      public juce::LookAndFeel_V4,
                      public juce::MultiTimer,
                      public juce::Label::Listener,
                      public juce::KeyListener,
                      public juce::Slider::Listener
    {
    public:
        static constexpr int fadeInTimerId = 0;      // 25 ms: alpha + 0.2 a tick
        static constexpr int fadeOutTimerId = 1;     // 50 ms: alpha - 0.1 a tick
        static constexpr int waitTimerId = 2;        // 50 ms: until the pointer has left
        static constexpr int fadeInMs = 25;
        static constexpr int fadeOutMs = 50;
        static constexpr int waitMs = 50;
        static constexpr int labelHeight = 26;

        // The kinds of the panel's sliders (the controls that take each in brackets).
        enum Kind
        {
            tapAKnob = 13,          // red: DELAY A, PAN A
            tapBKnob = 14,          // yellow: DELAY B, PAN B
            blueKnob = 15,          // ADJUST, TUNE, pad GAIN
            multiplyKnob = 16,      // MULTIPLY
            spareKnob = 17,         // no panel control
            rateRing = 18,          // RATE, the outer ring of RATE/DEPTH
            depthKnob = 19,         // DEPTH, the inner knob
            shapeSelector = 20,     // VCO SHAPE
            inFader = 21,           // green: input and output mix IN
            auxFader = 22,          // white: AUX
            tapAFader = 23,         // red: RECIRCULATE A, output mix A
            tapBFader = 24,         // yellow: RECIRCULATE B, output mix B
            masterFader = 25,       // blue: input and output mix MASTER
            rolloffABand = 26,      // the band sliders of the FILTER tracks
            rolloffBBand = 27,
            lowCutABand = 28,
            lowCutBBand = 29,
            pitchSlider = 30        // the pitch SLIDER
        };

        explicit SliderLAF (int kind);
        ~SliderLAF() override;

        // The bright and dark colour of a kind.
        static std::pair<juce::Colour, juce::Colour> getKindColours (int kind) noexcept;

        // The frames of a knob's film strip (frame 0 at the minimum).
        void setFilmStrip (juce::Array<juce::Image> newFrames);

        // A fader's cap and the point of the cap that sits on the value position.
        void setThumbImage (juce::Image cap, float anchorX, float anchorY);

        // Whether the slider has a value label; applied to the slider at once when one was drawn.
        void setValueLabelShown (bool shown);

        // Moves the look's listeners to slider (nothing when they are there already).
        void attachToSlider (juce::Slider& slider);

        //==============================================================================================
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                               float startAngle, float endAngle, juce::Slider&) override;
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position,
                               float minPosition, float maxPosition, juce::Slider::SliderStyle,
                               juce::Slider&) override;
        juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
        void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

        void timerCallback (int timerId) override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

        bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }
        void labelTextChanged (juce::Label*) override {}
        void sliderValueChanged (juce::Slider*) override {}

        // The frame a rotary value shows: lroundf ((count - 1) x position), within the strip.
        static int frameIndexFor (float position, int frameCount) noexcept;

        //==============================================================================================
        const int kind;
        bool labelsShown = false;
        bool reservesLabelStrip = false;       // the layout keeps the label's strip even without a label
        bool needsSetup = true;
        bool attached = false;
        juce::Component::SafePointer<juce::Slider> attachedSlider;
        juce::Array<juce::Image> frames;
        juce::Component::SafePointer<juce::Label> valueLabel;     // owned by the slider
        juce::Component::SafePointer<juce::Slider> slider;        // the slider last drawn
        juce::Font font { 17.0f };
        juce::Point<int> mousePosition;
        juce::Image thumbImage;
        juce::Point<float> thumbAnchor;
        int labelLift = 0;
        int knobInset = 0;

    private:
        void runSetup (juce::Slider&);
        void applyLabelStyle (juce::Slider&);
        void detachFromSlider();
        void startFadeIn();
        bool hasLabelToFade() const;
        bool isPointerOverSliderOrLabel() const;
        void drawWithoutImages (juce::Graphics&, juce::Rectangle<float> area, float position, bool rotary,
                                bool vertical) const;

        JUCE_DECLARE_NON_COPYABLE (SliderLAF)
    };
}

// The look in effect for the slider (its own, a parent's or the default) when that is a SliderLAF.
LAFs::SliderLAF* getSliderLAF (juce::Slider& slider);

// The shape selector's position (0 top .. 3 bottom) at y in the component, with the look in effect
// for it; and the one under the mouse, -1 when the mouse is not over the component.
int getShapeIndexAt (juce::Component& component, float y);
int getShapeIndexUnderMouse (juce::Component& component);
