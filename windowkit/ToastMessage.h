#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==================================================================================================
// A short message in a dark box in the middle of its parent: it fades in, holds for a second and
// fades out. It never takes a click, so the parent's controls under it keep working.
//
// A new message replaces the shown one at once: it stops a running hold or fade-out, fades in
// from the current level and then holds for its full second.
//
// Message thread only.
class ToastMessage : public juce::Component,
                     public juce::MultiTimer
{
public:
    static constexpr int fadeInTimerId = 7;
    static constexpr int fadeOutTimerId = 8;
    static constexpr int holdTimerId = 9;
    static constexpr int fadeIntervalMs = 25;
    static constexpr int holdMs = 1000;

    ToastMessage();
    ~ToastMessage() override;

    // Shows text over parent (added as its child, at the front, covering the whole parent).
    void show (const juce::String& text, juce::Component& parent);

    bool isShowing() const noexcept                      { return showing; }
    float getAlpha() const noexcept                      { return alpha; }
    const juce::String& getText() const noexcept         { return text; }
    juce::Rectangle<int> getBox() const noexcept         { return box; }

    void paintOverChildren (juce::Graphics&) override;
    void timerCallback (int timerId) override;

private:
    juce::Rectangle<int> measureBox() const;

    bool showing = false;
    float alpha = 0.0f;
    juce::String text;
    juce::Rectangle<int> box;

    JUCE_DECLARE_NON_COPYABLE (ToastMessage)
};
