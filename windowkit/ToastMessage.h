#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==================================================================================================
// A message in a dark box in the middle of its parent: it fades in, holds and fades out. It never
// takes a click, so the parent's controls under it keep working.
//
// A short note (at most shortNoteLength characters) is one line in a box twice its width, at
// noteTextHeight, held for a second. A longer sentence is held for the second plus its reading
// time, wraps inside the parent, and its text is never less than minimumSentencePixels high on
// the screen, whatever the scale of the parent.
//
// A new message replaces the shown one at once: it stops a running hold or fade-out, fades in
// from the current level and then holds for its full time.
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

    static constexpr int shortNoteLength = 30;
    static constexpr float noteTextHeight = 17.5f;
    static constexpr int readingCharactersPerSecond = 15;
    static constexpr float minimumSentencePixels = 11.0f;

    ToastMessage();
    ~ToastMessage() override;

    // Shows text over parent (added as its child, at the front, covering the whole parent). A note
    // that announces something lasting asks for minimumHoldMs: it holds at least that long.
    void show (const juce::String& text, juce::Component& parent, int minimumHoldMs = 0);

    static bool isShortNote (const juce::String& text);

    // How long text holds at full strength: holdMs, and for a sentence its reading time on top.
    static int readingHoldMs (const juce::String& text);

    bool isShowing() const noexcept                      { return showing; }
    float getAlpha() const noexcept                      { return alpha; }
    const juce::String& getText() const noexcept         { return text; }
    juce::Rectangle<int> getBox() const noexcept         { return box; }
    int getHoldMs() const noexcept                       { return holdTime; }

    // The height the text is drawn at, in the toast's own units, at the toast's present scale.
    float getTextHeight() const;

    // How many window pixels one unit of the toast is (the transforms of it and its parents).
    float getScreenScale() const;

    void paintOverChildren (juce::Graphics&) override;
    void timerCallback (int timerId) override;

private:
    void layOut();
    juce::Rectangle<int> measureNoteBox() const;
    juce::Rectangle<int> measureSentenceBox();
    juce::AttributedString makeSentence (juce::Colour colour) const;

    bool showing = false;
    float alpha = 0.0f;
    juce::String text;
    juce::Rectangle<int> box;
    juce::TextLayout sentenceLayout;     // a sentence's lines, as last laid out
    float sentenceWidth = 0.0f;          // the widest a sentence's line may be
    int holdTime = holdMs;

    JUCE_DECLARE_NON_COPYABLE (ToastMessage)
};
