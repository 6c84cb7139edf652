// Build tool: writes the glyph outlines of the embedded fonts in the form
// resources/fonts/FontOutlineFormat.h describes, read through JUCE's own FreeType typeface, and
// the C++ source that embeds them (N75FontOutlines.h / N75FontOutlines.cpp, namespace
// FontOutlines, one symbol per font file as BinaryData names it with "_outlines" in place of the
// extension).
//
//   n75_font_outline_writer <output folder> <font file>...

#include "resources/fonts/FontOutlineFormat.h"
#include "resources/skin/EmbedWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iostream>
#include <memory>
#include <vector>

namespace
{
    // Characters JUCE's typeface cannot draw make it ask the fallback font; none is found here,
    // so such a character comes back as glyph 0 instead of itself.
    constexpr const char* absentFallbackFont = "N75 outline writer: no fallback";

    struct FaceDeleter
    {
        void operator() (FT_Face face) const noexcept { FT_Done_Face (face); }
    };

    struct LibraryDeleter
    {
        void operator() (FT_Library library) const noexcept { FT_Done_FreeType (library); }
    };

    // The characters the font maps, from the lowest, and one it does not map (which shows the
    // font's .notdef glyph), as JUCE's typeface selects the font's character map.
    struct CharacterMap
    {
        std::vector<juce::juce_wchar> mapped;
        juce::juce_wchar unmapped = 0;
        bool hasKerning = false;
    };

    juce::String readCharacterMap (const juce::MemoryBlock& font, CharacterMap& map)
    {
        FT_Library rawLibrary = nullptr;

        if (FT_Init_FreeType (&rawLibrary) != 0)
            return "cannot start FreeType";

        std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library (rawLibrary);
        FT_Face rawFace = nullptr;

        if (FT_New_Memory_Face (library.get(), static_cast<const FT_Byte*> (font.getData()), (FT_Long) font.getSize(), 0, &rawFace) != 0)
            return "FreeType cannot read it";

        std::unique_ptr<FT_FaceRec_, FaceDeleter> face (rawFace);

        if (FT_Select_Charmap (face.get(), ft_encoding_unicode) != 0)
            FT_Set_Charmap (face.get(), face->charmaps[0]);

        FT_UInt glyphIndex = 0;

        for (auto c = FT_Get_First_Char (face.get(), &glyphIndex); glyphIndex != 0; c = FT_Get_Next_Char (face.get(), c, &glyphIndex))
            map.mapped.push_back ((juce::juce_wchar) c);

        for (juce::juce_wchar c = 0xffff; c > 0 && map.unmapped == 0; --c)
            if (FT_Get_Char_Index (face.get(), c) == 0)
                map.unmapped = c;

        map.hasKerning = FT_HAS_KERNING (face.get());
        return {};
    }

    void writeText (juce::MemoryOutputStream& out, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        out.writeInt ((int) utf8.size());
        out.write (utf8.data(), utf8.size());
    }

    // The glyph record of character c, or noOutline when JUCE's typeface does not draw it itself.
    juce::uint32 writeGlyph (juce::Typeface& typeface, juce::juce_wchar c, juce::MemoryOutputStream& records, size_t recordsStart)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
        juce::Path outline;

        if (glyphs.size() != 1 || glyphs[0] != (int) c || ! typeface.getOutlineForGlyph ((int) c, outline))
            return fontoutlines::noOutline;

        juce::MemoryOutputStream path;
        outline.writePathToStream (path);

        const auto offset = (juce::uint32) (recordsStart + records.getDataSize());
        records.writeFloat (offsets[1]);
        records.writeInt ((int) path.getDataSize());
        records.write (path.getData(), path.getDataSize());
        return offset;
    }

    juce::String writeOutlines (const juce::MemoryBlock& font, juce::MemoryBlock& result)
    {
        CharacterMap map;

        if (const auto error = readCharacterMap (font, map); error.isNotEmpty())
            return error;

        if (map.hasKerning)
            return "it has kerning pairs, which the outline form does not carry";

        const auto typeface = juce::Typeface::createSystemTypefaceFor (font.getData(), font.getSize());
        const auto glyphCount = map.mapped.size();

        juce::MemoryOutputStream head;
        head.write (fontoutlines::magic, sizeof (fontoutlines::magic));
        writeText (head, typeface->getName());
        writeText (head, typeface->getStyle());
        head.writeFloat (typeface->getAscent());
        head.writeInt ((int) L' ');
        head.writeInt ((int) glyphCount);

        // The table's place is known once the head is: offset word, then 8 bytes a glyph.
        const auto recordsStart = head.getDataSize() + 4 + glyphCount * 8;
        juce::MemoryOutputStream table, records;
        const auto notdef = writeGlyph (*typeface, map.unmapped, records, recordsStart);

        for (auto c : map.mapped)
        {
            table.writeInt ((int) c);
            table.writeInt ((int) writeGlyph (*typeface, c, records, recordsStart));
        }

        head.writeInt ((int) notdef);
        result = head.getMemoryBlock();
        result.append (table.getData(), table.getDataSize());
        result.append (records.getData(), records.getDataSize());
        return {};
    }

    int fail (const juce::String& message)
    {
        std::cerr << "n75_font_outline_writer: " << message << std::endl;
        return 1;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
        return fail ("usage: n75_font_outline_writer <output folder> <font file>...");

    juce::Font::setFallbackFontName (absentFallbackFont);
    const juce::File outputFolder (juce::String::fromUTF8 (argv[1]));
    std::vector<EmbeddedFile> files;

    for (int i = 2; i < argc; ++i)
    {
        const juce::File fontFile (juce::String::fromUTF8 (argv[i]));
        juce::MemoryBlock font, outlines;

        if (! fontFile.loadFileAsData (font))
            return fail ("cannot read " + fontFile.getFullPathName());

        if (const auto error = writeOutlines (font, outlines); error.isNotEmpty())
            return fail (fontFile.getFullPathName() + ": " + error);

        // BinaryData's own name of the font file, with "_outlines" for its extension.
        const auto name = fontFile.getFileNameWithoutExtension().removeCharacters ("-") + ".outlines";
        files.push_back ({ name, std::move (outlines) });
    }

    const auto folder = outputFolder.getChildFile ("outlines");

    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    const auto error = writeEmbeddedFiles (files, folder, outputFolder.getChildFile ("N75FontOutlines.h"),
                                           outputFolder.getChildFile ("N75FontOutlines.cpp"),
                                           { "n75_font_outline_writer", "the embedded fonts' glyph outlines", "FontOutlines" });
    return error.isEmpty() ? 0 : fail (error);
}
