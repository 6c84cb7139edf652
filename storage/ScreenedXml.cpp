#include "storage/ScreenedXml.h"

#include "storage/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace
{
    using Byte = unsigned char;

    bool isSpace (Byte c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    // Characters of tag and attribute names: ASCII only, as every name the program writes. Where
    // JUCE's parser meets a character that is no name character for it (which for non-ASCII
    // letters depends on the host's locale) it ends the element and reads the rest of the tag as
    // content, so a quote further on could hide markup from this scan.
    bool isNameByte (Byte c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    Byte lowerAscii (Byte c) noexcept
    {
        return c >= 'A' && c <= 'Z' ? (Byte) (c + ('a' - 'A')) : c;
    }

    int hexValue (Byte c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // A forward scan over [p, end), following JUCE's parser: it never sees a tag that the parser
    // would take as text, and counts every tag the parser would read. The bytes are valid UTF-8.
    class NestingScanner
    {
    public:
        NestingScanner (const Byte* start, const Byte* stop) noexcept : p (start), end (stop) {}

        XmlScreening run() noexcept
        {
            XmlScreening result;
            int depth = 0;

            const auto refuse = [&result] (XmlFault fault)
            {
                result.fault = fault;
                return result;
            };

            while (p < end)
            {
                const auto c = *p;

                if (c == '&')
                {
                    if (! skipReference())
                        return refuse (XmlFault::malformed);

                    continue;
                }

                if (c != '<')
                {
                    ++p;
                    continue;
                }

                if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return refuse (XmlFault::malformed);
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast (9, "]]>"))
                        return refuse (XmlFault::malformed);
                }
                else if (startsWith ("<?"))
                {
                    // Only outside the root (the XML declaration): inside an element, JUCE's parser
                    // loops forever on a processing instruction followed by text.
                    if (depth > 0 || ! skipPast (2, "?>"))
                        return refuse (XmlFault::malformed);
                }
                else if (startsWith ("<!"))
                {
                    // A document type declaration (JUCE never writes one, and its entities can
                    // expand into elements) or another declaration.
                    return refuse (startsWithIgnoringCase ("<!doctype") ? XmlFault::declaration : XmlFault::malformed);
                }
                else if (startsWith ("</"))
                {
                    // JUCE's parser closes the current element at the next '>', whatever the name.
                    if (! skipPast (2, ">") || --depth < 0)
                        return refuse (XmlFault::malformed);
                }
                else
                {
                    ++p;
                    result.depth = std::max (result.depth, ++depth);

                    bool selfClosed = false;

                    if (! skipTagBody (selfClosed))
                        return refuse (XmlFault::malformed);

                    if (selfClosed)
                        --depth;
                }
            }

            return result;
        }

    private:
        const Byte* p;
        const Byte* end;

        bool startsWith (const char* text) const noexcept
        {
            const auto n = std::strlen (text);
            return (size_t) (end - p) >= n && std::memcmp (p, text, n) == 0;
        }

        // lowerText: ASCII in lower case.
        bool startsWithIgnoringCase (const char* lowerText) const noexcept
        {
            const auto n = std::strlen (lowerText);

            if ((size_t) (end - p) < n)
                return false;

            for (size_t i = 0; i < n; ++i)
                if (lowerAscii (p[i]) != (Byte) lowerText[i])
                    return false;

            return true;
        }

        // Moves past the first needle at or after p + offset; false when there is none.
        bool skipPast (size_t offset, const char* needle) noexcept
        {
            const auto n = std::strlen (needle);

            for (auto q = p + offset; q + n <= end; ++q)
            {
                if (std::memcmp (q, needle, n) == 0)
                {
                    p = q + n;
                    return true;
                }
            }

            return false;
        }

        // White space and comments, which JUCE's parser skips inside tags as well; false for an
        // unterminated comment.
        bool skipGap() noexcept
        {
            while (p < end)
            {
                if (isSpace (*p))
                    ++p;
                else if (startsWith ("<!--"))
                {
                    if (! skipPast (4, "-->"))
                        return false;
                }
                else
                    break;
            }

            return true;
        }

        bool skipName() noexcept
        {
            const auto* start = p;

            while (p < end && isNameByte (*p))
                ++p;

            return p != start;
        }

        // A start tag after its '<': the name, then attributes of the form name = "value" (or
        // 'value'), up to '>' or "/>". Anything else is refused, also where JUCE's parser would
        // carry on: after an unquoted value it ends the element there and reads the rest as
        // content, where a quote further on would hide tags from a scan that took it as a value.
        bool skipTagBody (bool& selfClosed) noexcept
        {
            if (! skipGap() || ! skipName())
                return false;

            for (;;)
            {
                if (! skipGap() || p >= end)
                    return false;

                if (*p == '>')
                {
                    ++p;
                    return true;
                }

                if (startsWith ("/>"))
                {
                    p += 2;
                    selfClosed = true;
                    return true;
                }

                if (! skipName() || ! skipGap() || p >= end || *p != '=')
                    return false;

                ++p;

                if (! skipGap() || p >= end || (*p != '"' && *p != '\''))
                    return false;

                const auto quote = *p++;

                while (p < end && *p != quote)
                {
                    if (*p == '&')
                    {
                        if (! skipReference())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }

                if (p >= end)
                    return false;

                ++p;
            }
        }

        // An entity reference at p ('&'): one of the five predefined names (JUCE reads them in any
        // case) or a numeric reference of a valid character. Moves past its ';'.
        bool skipReference() noexcept
        {
            ++p;

            if (p < end && *p == '#')
            {
                ++p;
                const bool hex = p < end && (*p == 'x' || *p == 'X');

                if (hex)
                    ++p;

                juce::int64 code = 0;
                int digits = 0;

                for (; p < end && *p != ';'; ++p, ++digits)
                {
                    const int v = hex ? hexValue (*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);

                    if (v < 0 || digits >= (hex ? 8 : 12))
                        return false;

                    code = code * (hex ? 16 : 10) + v;
                }

                if (p >= end || digits == 0 || code < 1 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                    return false;

                ++p;
                return true;
            }

            for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
            {
                const auto n = std::strlen (name);

                if ((size_t) (end - p) < n)
                    continue;

                bool same = true;

                for (size_t i = 0; i < n && same; ++i)
                    same = lowerAscii (p[i]) == (Byte) name[i];

                if (same)
                {
                    p += n;
                    return true;
                }
            }

            return false;
        }
    };
}

//==================================================================================================
XmlScreening screenXml (const void* bytes, size_t count, XmlZeroByte zeroByte) noexcept
{
    if (bytes == nullptr || count == 0)
        return {};

    const auto* start = static_cast<const Byte*> (bytes);
    const auto* end = start + count;

    if (zeroByte == XmlZeroByte::endsText)
        if (const auto* zero = static_cast<const Byte*> (std::memchr (start, 0, count)))
            end = zero;

    if (! isValidUtf8 (start, (size_t) (end - start)))
        return { XmlFault::notText, 0 };

    return NestingScanner (start, end).run();
}

std::unique_ptr<juce::XmlElement> parseScreenedXml (const void* bytes, size_t count, int maxDepth,
                                                    XmlScreening& screening)
{
    screening = screenXml (bytes, count);

    if (! screening.passes (maxDepth))
        return {};

    const auto text = textFromUtf8 (bytes, count);
    return text.has_value() ? juce::parseXML (*text) : nullptr;
}

int xmlNestingDepth (const void* bytes, size_t count) noexcept
{
    const auto screening = screenXml (bytes, count, XmlZeroByte::endsText);
    return screening.fault == XmlFault::none ? screening.depth : -1;
}

bool holdsText (const juce::XmlElement& e)
{
    for (const auto* child : e.getChildIterator())
        if (child->isTextElement() || holdsText (*child))
            return true;

    return false;
}
