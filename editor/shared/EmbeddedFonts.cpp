/*
 * Wraps the font files compiled into the binary as JUCE typefaces and hands out one of them as a
 * font of a requested height.
 */
#include "editor/shared/EmbeddedFonts.h"

#include "BinaryData.h"

juce::Typeface::Ptr createEmbeddedTypeface (EmbeddedFont font)
{
    switch (font)
    {
        case EmbeddedFont::pixel:
            return juce::Typeface::createSystemTypefaceFor (BinaryData::_3270Regular_ttf,
                                                            (size_t) BinaryData::_3270Regular_ttfSize);
        case EmbeddedFont::interRegular:
            return juce::Typeface::createSystemTypefaceFor (BinaryData::InterRegular_otf,
                                                            (size_t) BinaryData::InterRegular_otfSize);
        case EmbeddedFont::interSemiBoldItalic:
            return juce::Typeface::createSystemTypefaceFor (BinaryData::InterSemiBoldItalic_otf,
                                                            (size_t) BinaryData::InterSemiBoldItalic_otfSize);
        case EmbeddedFont::segment7:
            return juce::Typeface::createSystemTypefaceFor (BinaryData::DSEG7ClassicRegular_ttf,
                                                            (size_t) BinaryData::DSEG7ClassicRegular_ttfSize);
    }

    // Reached only when no case matches; the result is then a null pointer.
    return {};
}

juce::Font getInterFont (float height)
{
    // Created on the first call and kept, so later calls reuse one typeface.
    static const juce::Typeface::Ptr inter = createEmbeddedTypeface (EmbeddedFont::interRegular);
    // The requested height is scaled by 1.25: asking for 16 gives a JUCE font height of 20.
    return juce::Font (inter).withHeight (height * 1.25f);
}
