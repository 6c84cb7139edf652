#pragma once

#include "windowkit/PhosphorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Texts of the help lines that the panel builds its lines with.
inline constexpr const char* helpLinesOffText = "Click here to turn these help lines off.";
inline constexpr const char* rightClickOptionsText = " R-click for options.";

//==================================================================================================
// The one-line help and status strip along the bottom of the editor. A new text does not replace
// the shown one at once: the old text fades out (10 ticks), then the new one fades in (18 ticks).
// It takes no mouse clicks, so they reach what lies under it.
//
// Message thread only. Whether help lines are on is asked of helpLinesOn in paint: with them off
// an empty strip draws nothing at all.
class TooltipStrip : public juce::Component,
                     public PhosphorTheme::Listener,
                     public juce::MultiTimer
{
public:
    static constexpr int fadeTimerId = 10;
    static constexpr int fadeIntervalMs = 10;

    explicit TooltipStrip (PhosphorTheme& theme);
    ~TooltipStrip() override;

    // Asks for text. With immediate, or to or from an empty text, it shows at once; otherwise the
    // shown text fades out first. Asking again for the text last asked for does nothing.
    void setText (const juce::String& text, bool immediate);

    // The strip's measuring and drawing font: the default face, bold, height 34.
    static juce::Font makeStripFont();

    // Lays text out in words on two lines of maxWidth (each character after the first adds
    // extraPerCharacter). True when the whole text fits; otherwise line2 ends in "...".
    static bool layoutText (const juce::Font& font, const juce::String& text, float maxWidth,
                            float extraPerCharacter, juce::String& line1, juce::String& line2);

    // Whether the user has help lines on; empty means on. The editor points it at the help-lines
    // switch, so the strip itself needs nothing of the processor.
    std::function<bool()> helpLinesOn;

    // Whether something in front covers most of the strip (the editor points it at the open
    // browser). While it does the strip draws nothing, so no sliver of it shows beside the cover;
    // whoever shows or hides the cover repaints the strip.
    std::function<bool()> isCovered;

    const juce::String& getCurrentText() const noexcept     { return currentText; }
    const juce::String& getPendingText() const noexcept     { return pendingText; }
    float getAlpha() const noexcept                         { return alpha; }
    bool isFadingOut() const noexcept                       { return fadingOut; }

    void paint (juce::Graphics&) override;
    void phosphorThemeChanged() override;
    void timerCallback (int timerId) override;

private:
    PhosphorTheme::Link theme;
    juce::String currentText;
    juce::String pendingText;
    float alpha = 1.0f;
    bool fadingOut = false;

    JUCE_DECLARE_NON_COPYABLE (TooltipStrip)
};
