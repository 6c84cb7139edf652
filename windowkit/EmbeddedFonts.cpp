#include "windowkit/EmbeddedFonts.h"

#include "BinaryData.h"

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
        // In the order of EmbeddedFont.
        static const std::array<FontData, 4> fontData { {
            { BinaryData::_3270CondensedRegular_ttf, BinaryData::_3270CondensedRegular_ttfSize },
            { BinaryData::InterRegular_otf, BinaryData::InterRegular_otfSize },
            { BinaryData::InterSemiBoldItalic_otf, BinaryData::InterSemiBoldItalic_otfSize },
            { BinaryData::DSEG7ClassicRegular_ttf, BinaryData::DSEG7ClassicRegular_ttfSize },
        } };

        return fontData[(size_t) font];
    }
}

juce::Typeface::Ptr createEmbeddedTypeface (EmbeddedFont font)
{
    const auto data = getFontData (font);
    return juce::Typeface::createSystemTypefaceFor (data.bytes, (size_t) data.size);
}

juce::Font getInterFont (float height)
{
    static const juce::Typeface::Ptr inter = createEmbeddedTypeface (EmbeddedFont::interRegular);
    return juce::Font (inter).withHeight (height * 1.25f);
}

juce::Font getSegment7Font (float height)
{
    static const juce::Typeface::Ptr segment7 = createEmbeddedTypeface (EmbeddedFont::segment7);
    return juce::Font (segment7).withHeight (height);
}
