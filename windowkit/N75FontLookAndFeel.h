#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==================================================================================================
// The process-wide default look-and-feel, which decides the typeface behind every default font:
// the pixel face, or Inter SemiBold Italic for italic text. One instance per process, shared by the
// editors through juce::SharedResourcePointer<N75FontLookAndFeel>: the first share creates it, the
// last one destroys it.
//
// While it exists it may be the desktop's default. When it goes, the desktop gets JUCE's own
// default back (every desktop window is told) and JUCE's typeface cache forgets the faces resolved
// through it, so no font keeps resolving to this look after it is gone.
//
// Message thread only.
class N75FontLookAndFeel : public juce::LookAndFeel_V4
{
public:
    N75FontLookAndFeel();
    ~N75FontLookAndFeel() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    // Makes this the desktop default unless it already is (every desktop window refreshes its
    // look), then clears JUCE's typeface cache in either case.
    void makeDesktopDefault();

    bool isDesktopDefault() const;

    const juce::Typeface::Ptr pixelTypeface;
    const juce::Typeface::Ptr italicTypeface;
};
