/*
 * Turns glyph outlines built into the program into JUCE typefaces and fonts.
 * createEmbeddedTypeface looks up the data by enum value and builds a new typeface on each call.
 * The two font getters each keep theirs in a function-local static, so later calls only set the
 * height.
 */
#include "windowkit/EmbeddedFonts.h"

#include "windowkit/OutlineTypeface.h"

#include "N75FontOutlines.h"

#include <array>

namespace
{
    struct FontData
    {
        const char* bytes;
        int size;
    };

    FontData getFontData (EmbeddedFont font)
    {
        // In the order of EmbeddedFont: the glyph outlines the build read from each font file.
        static const std::array<FontData, 4> fontData { {
            { FontOutlines::_3270CondensedRegular_outlines, FontOutlines::_3270CondensedRegular_outlinesSize },
            { FontOutlines::InterRegular_outlines, FontOutlines::InterRegular_outlinesSize },
            { FontOutlines::InterSemiBoldItalic_outlines, FontOutlines::InterSemiBoldItalic_outlinesSize },
            { FontOutlines::DSEG7ClassicRegular_outlines, FontOutlines::DSEG7ClassicRegular_outlinesSize },
        } };

        // The enum value is the index, so a change to the order of EmbeddedFont needs the same
        // change in the table.
        return fontData[(size_t) font];
    }
}

juce::Typeface::Ptr createEmbeddedTypeface (EmbeddedFont font)
{
    const auto data = getFontData (font);
    auto typeface = OutlineTypeface::create (data.bytes, (size_t) data.size);
    jassert (typeface != nullptr);     // written by the build: always in the outline form
    return typeface;
}

juce::Font getInterFont (float height)
{
    static const juce::Typeface::Ptr inter = createEmbeddedTypeface (EmbeddedFont::interRegular);
    // For example, uiTextHeight of 14.4 becomes a JUCE height of 18.
    return juce::Font (inter).withHeight (height * 1.25f);
}

juce::Font getSegment7Font (float height)
{
    static const juce::Typeface::Ptr segment7 = createEmbeddedTypeface (EmbeddedFont::segment7);
    return juce::Font (segment7).withHeight (height);
}
