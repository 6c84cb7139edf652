#pragma once

#include <cstdint>

// The form in which the build embeds each font's glyph outlines beside the font file itself: what
// JUCE's own FreeType typeface makes of every character the font maps (its outline, normalised to
// a height of 1, and its advance), so that the window draws its text from them without FreeType
// and without the scan of every system font that JUCE makes before it loads the first font from
// memory.
//
// All numbers are 32 bits, little-endian; floats are their IEEE bits. In order:
//   magic (8 bytes), name length + UTF-8 name, style length + UTF-8 style, ascent (float),
//   default character, glyph count, offset of the glyph that stands for characters the font does
//   not map (its ".notdef"), then the glyph table: per glyph its character and the offset of its
//   record, by character from the lowest. A record: advance (float), path size, then the outline
//   as juce::Path::writePathToStream writes it. Offsets count from the start of the data; the
//   offset noOutline marks a glyph whose outline JUCE could not load (JUCE then draws the
//   character from its fallback font).
namespace fontoutlines
{
    inline constexpr char magic[8] = { 'N', '7', '5', 'F', 'O', 'N', 'T', '1' };
    inline constexpr uint32_t noOutline = 0xffffffffu;
}
