#pragma once

#include <juce_graphics/juce_graphics.h>

// Text heights of menu items and card rows, and of menu headers and card titles.
inline constexpr float uiTextHeight = 14.4f;
inline constexpr float uiSmallTextHeight = 12.0f;

// The fonts built into the plug-in.
enum class EmbeddedFont
{
    pixel,                  // the terminal pixel face: theme text and every default font
    interRegular,           // the panel's widgets and keys
    interSemiBoldItalic,    // italic default-font text
    segment7                // the LED display
};

// A new typeface of that font, drawn from the glyph outlines the build read from its font file
// (windowkit/OutlineTypeface): the same text as JUCE's own typeface of the file draws, without
// FreeType and the scan of the system's fonts.
juce::Typeface::Ptr createEmbeddedTypeface (EmbeddedFont font);

// A font on the embedded Inter Regular typeface at height x 1.25 (JUCE keeps heights within
// 0.1 .. 10000). The typeface is made once per process, on the first call, from any thread.
juce::Font getInterFont (float height);

// A font on the embedded seven-segment typeface at that height (the LED display's digits). The
// typeface is made once per process, on the first call, from any thread. It has no "/": the display
// draws its slashes itself.
juce::Font getSegment7Font (float height);
