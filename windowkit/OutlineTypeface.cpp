/*
 * Parses a block of font outline data and serves its glyphs to JUCE one at a time. Creation checks
 * the header and the extent of the glyph table, then keeps pointers into the caller's data instead
 * of copying it. Later, each character JUCE asks for is looked up by binary search, and its record
 * is bounds-checked, decoded and added to the typeface.
 */
#include "windowkit/OutlineTypeface.h"

#include "resources/fonts/FontOutlineFormat.h"

#include <cstring>

namespace
{
    juce::uint32 readWord (const juce::uint8* at) noexcept
    {
        // Assembled byte by byte, so neither alignment nor the machine's byte order matters.
        return juce::ByteOrder::littleEndianInt (at);
    }

    float readFloat (const juce::uint8* at) noexcept
    {
        const auto bits = readWord (at);
        float value;
        // Copying the bits avoids the undefined behaviour of reading an integer through a float
        // pointer.
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    // Reads the outline data from its start, refusing anything that would run past its end.
    struct Reader
    {
        const juce::uint8* data;
        size_t size, position = 0;

        // Subtracting after the first test cannot wrap, whereas position + bytes could. With size
        // 12 and position 10, a request for 4 bytes fails because only 2 remain. A position
        // already past the end fails as well.
        bool has (size_t bytes) const noexcept { return position <= size && bytes <= size - position; }

        bool word (juce::uint32& value) noexcept
        {
            if (! has (4))
                return false;

            value = readWord (data + position);
            position += 4;
            return true;
        }

        bool text (juce::String& value)
        {
            juce::uint32 length = 0;

            // The text is a byte count followed by that many UTF-8 bytes, with no terminator.
            if (! word (length) || ! has (length))
                return false;

            value = juce::String::fromUTF8 (reinterpret_cast<const char*> (data + position), (int) length);
            position += length;
            return true;
        }
    };
}

juce::Typeface::Ptr OutlineTypeface::create (const void* data, size_t size)
{
    Reader reader { static_cast<const juce::uint8*> (data), size };

    // The length test must come first, so that memcmp never reads past short data.
    if (! reader.has (sizeof (fontoutlines::magic))
        || std::memcmp (data, fontoutlines::magic, sizeof (fontoutlines::magic)) != 0)
        return nullptr;

    reader.position = sizeof (fontoutlines::magic);
    juce::String name, style;
    juce::uint32 ascentBits = 0, defaultCharacter = 0;
    Table table { reader.data, size };

    // The reads follow the order of the fields in the data and must not be rearranged. The last
    // test covers the glyph table at 8 bytes an entry.
    if (! reader.text (name) || ! reader.text (style) || ! reader.word (ascentBits) || ! reader.word (defaultCharacter)
        || ! reader.word (table.glyphCount) || ! reader.word (table.notdefOffset)
        || ! reader.has ((size_t) table.glyphCount * 8))
        return nullptr;

    table.glyphs = reader.data + reader.position;
    // The returned reference-counted pointer takes ownership.
    auto* typeface = new OutlineTypeface (table);
    float ascent;
    std::memcpy (&ascent, &ascentBits, sizeof (ascent));
    typeface->setCharacteristics (name, style, ascent, (juce::juce_wchar) defaultCharacter);
    return typeface;
}

OutlineTypeface::OutlineTypeface (const Table& t) : table (t) {}

juce::uint32 OutlineTypeface::findRecord (juce::juce_wchar character) const noexcept
{
    juce::uint32 low = 0, high = table.glyphCount;

    // Needs entries in ascending character order. The range excludes high: with 5 entries the
    // first probe is 2, and a larger character continues with 3 to 4. An empty table skips the
    // loop.
    while (low < high)
    {
        const auto middle = low + (high - low) / 2;
        const auto* entry = table.glyphs + (size_t) middle * 8;
        const auto mapped = readWord (entry);

        if (mapped == (juce::uint32) character)
            return readWord (entry + 4);

        if (mapped < (juce::uint32) character)
            low = middle + 1;
        else
            high = middle;
    }

    return table.notdefOffset;
}

bool OutlineTypeface::loadGlyphIfPossible (juce::juce_wchar character)
{
    const auto offset = findRecord (character);
    Reader reader { table.data, table.size, offset };
    juce::uint32 pathSize = 0;

    // Eight bytes cover the advance and the path size, which is why the advance can be read next
    // without its own check.
    if (offset == fontoutlines::noOutline || ! reader.has (8))
        return false;

    const auto advance = readFloat (table.data + offset);
    reader.position += 4;

    if (! reader.word (pathSize) || ! reader.has (pathSize))
        return false;

    juce::Path outline;
    outline.loadPathFromData (table.data + reader.position, pathSize);
    // Stored under the requested character even when the outline is that of .notdef, so JUCE finds
    // it next time without loading it again.
    addGlyph (character, outline, advance);
    return true;
}
