#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The screen every XML text from outside passes before JUCE's parser sees it (preset files and
// host states, the settings file, XML chunks of loop WAV files, MIDI map files). JUCE's parser
// recurses once per level of nesting, loops forever on some processing instructions, expands
// the entities of a document type declaration into elements, and steps through text by the lead
// bytes, reading past the end of a sequence cut short. The screen checks the bytes first (valid
// UTF-8 with no zero byte) and then follows the markup the way that parser reads it.
//
// Pure functions; any thread.

// Deepest element nesting the program's own files are read to (the root counts as level 1).
inline constexpr int maxXmlNestingDepth = 64;

// Why a text may not go to JUCE's parser.
enum class XmlFault
{
    none,
    notText,        // bytes that are not valid UTF-8, or a zero byte where the text must hold none
    declaration,    // a document type declaration
    malformed       // anything else the scan cannot follow safely (see xmlNestingDepth)
};

// What a reader does with a zero byte: refuse the text (a whole file is text throughout), or end
// the text there, as JUCE's conversion of a block of bytes into a string does.
enum class XmlZeroByte { refused, endsText };

struct XmlScreening
{
    XmlFault fault = XmlFault::none;
    int depth = 0;      // the deepest nesting of elements met; with a fault, before the fault

    // No fault, and nested no deeper than maxDepth.
    bool passes (int maxDepth) const noexcept { return fault == XmlFault::none && depth <= maxDepth; }
};

// Screens count bytes of XML text (not a container: a length field is not text).
XmlScreening screenXml (const void* bytes, size_t count, XmlZeroByte zeroByte = XmlZeroByte::refused) noexcept;

// The one way the program parses XML from outside: screens the text (zero bytes refused) and,
// when it passes with nesting no deeper than maxDepth, has JUCE parse it. Null when the screen
// refused it (screening says why) or JUCE's parser could not read it (screening passes).
std::unique_ptr<juce::XmlElement> parseScreenedXml (const void* bytes, size_t count, int maxDepth,
                                                    XmlScreening& screening);

// The element nesting of an XML text, counted the way JUCE's parser will read it: tags only, so
// that markup characters inside attribute values, text, comments, CDATA sections and processing
// instructions count for nothing. Answers the deepest level reached (0 for no element), or -1 for
// text this scan cannot follow safely: an unterminated tag, comment or section, a closing tag
// without its opening one, a start tag other than a name and attributes name="value" (or
// 'value'), a processing instruction inside an element, a document type declaration, an entity
// other than the five predefined ones and numeric character references of valid characters, or
// bytes that are not valid UTF-8. JUCE writes none of those; the entity and declaration rules
// also keep away JUCE's parser paths that build elements from entity text, which a tag count
// could not see.
//
// Scanning stops at count or at a zero byte, where JUCE's parser stops (screenXml with
// XmlZeroByte::endsText).
int xmlNestingDepth (const void* bytes, size_t count) noexcept;

// Whether any element below e (not e itself) is a text element. JUCE's one-line writer crashes on
// elements that mix text and children, so trees read from outside are checked before it sees them.
bool holdsText (const juce::XmlElement& e);
