#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

//==================================================================================================
// A typeface drawn from the glyph outlines the build wrote for an embedded font
// (resources/fonts/FontOutlineFormat.h): what JUCE's own FreeType typeface draws for that font
// (outlines, advances, ascent, name and style), glyph by glyph on first use as JUCE loads them,
// but without FreeType and without the scan of every system font that JUCE makes before it
// makes its first typeface from font data. A character the font does not map shows the font's
// .notdef glyph, as it does with JUCE's typeface.
//
// Like JUCE's typefaces, one typeface is for one thread at a time.
class OutlineTypeface final : public juce::CustomTypeface
{
public:
    // The typeface of the outline data, which must stay in place while the typeface lives; null
    // for data that is not in the outline form.
    static juce::Typeface::Ptr create (const void* data, size_t size);

protected:
    bool loadGlyphIfPossible (juce::juce_wchar character) override;

private:
    struct Table
    {
        const juce::uint8* data = nullptr;
        size_t size = 0;
        const juce::uint8* glyphs = nullptr;     // the glyph table: character, record offset
        juce::uint32 glyphCount = 0;
        juce::uint32 notdefOffset = 0;
    };

    explicit OutlineTypeface (const Table& table);

    // The record offset of character, the .notdef glyph's for a character the font does not map.
    juce::uint32 findRecord (juce::juce_wchar character) const noexcept;

    const Table table;
};
