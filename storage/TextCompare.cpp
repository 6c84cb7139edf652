/*
 * Looks up case mappings in sorted tables and builds the text comparisons on them. A single code
 * point goes through foldCase or toUpperCase, which answer ASCII directly, leave code points above
 * 0xffff alone and send the rest to a binary search in mapThrough. The comparisons walk two
 * strings in step, folding a pair of characters only when they differ, so they build no new
 * strings. compareNatural adds rules for white space, digit runs and punctuation, and relies on
 * isLetterOrDigit, which reads the same mappings.
 */
#include "storage/TextCompare.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace platform
{
namespace
{
    // A row of the case tables: the code points first, first + stride, ... last map to code point
    // + delta; code points in no row map to themselves.
    struct CaseRange
    {
        // Sixteen bits suffice because both callers of mapThrough return code points above 0xffff
        // before the lookup.
        juce::uint16 first, last;
        int delta;
        // A stride of 2 suits alphabets that alternate upper and lower case: a row 0x100 to 0x12e
        // with delta 1 would map 0x102 to 0x103 and leave 0x101 alone. It must not be zero, since
        // mapThrough divides by it.
        juce::uint8 stride;
    };

#include "storage/CaseTables.inc"

    // Rows must be in ascending order of first and must not overlap: the search considers just one
    // row, the last that starts at or before c.
    template <size_t size>
    juce::juce_wchar mapThrough (const CaseRange (&table)[size], juce::juce_wchar c) noexcept
    {
        const auto* it = std::upper_bound (std::begin (table), std::end (table), c,
                                           [] (juce::juce_wchar value, const CaseRange& r) { return value < (juce::juce_wchar) r.first; });

        // c lies before the first row, so stepping back would leave the table.
        if (it == std::begin (table))
            return c;

        --it;

        // Past the row's end, or between two of its strides, c has no mapping.
        if (c > (juce::juce_wchar) it->last || (c - (juce::juce_wchar) it->first) % it->stride != 0)
            return c;

        // The sum is signed because a delta may be negative.
        return (juce::juce_wchar) ((int) c + it->delta);
    }
}

//==================================================================================================
juce::juce_wchar foldCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;

    return c > 0xffff ? c : mapThrough (foldRanges, c);
}

juce::juce_wchar toUpperCase (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;

    return c > 0xffff ? c : mapThrough (upperRanges, c);
}

juce::String foldCase (const juce::String& text)
{
    auto p = text.getCharPointer();

    // Most texts are already folded: hand back the same string without building a new one.
    for (auto scan = p; ! scan.isEmpty(); ++scan)
    {
        // p still stands at the start here, so the rebuild folds the whole text, including the
        // part already scanned.
        if (foldCase (*scan) != *scan)
        {
            std::vector<juce::juce_wchar> folded;
            folded.reserve ((size_t) text.length() + 1);

            for (; ! p.isEmpty(); ++p)
                folded.push_back (foldCase (*p));

            // The string constructor reads up to a zero, so the buffer needs its own terminator;
            // the reserve above counts it.
            folded.push_back (0);
            return juce::String (juce::CharPointer_UTF32 (folded.data()));
        }
    }

    return text;
}

bool equalsIgnoringCase (const juce::String& a, const juce::String& b) noexcept
{
    auto p = a.getCharPointer();
    auto q = b.getCharPointer();

    for (;;)
    {
        const auto c1 = p.getAndAdvance();
        const auto c2 = q.getAndAdvance();

        if (c1 != c2 && foldCase (c1) != foldCase (c2))
            return false;

        // Both texts have ended together here: had just one ended, its zero would have differed
        // from the other's character above.
        if (c1 == 0)
            return true;
    }
}

bool startsWithIgnoringCase (const juce::String& text, const juce::String& prefix) noexcept
{
    auto p = text.getCharPointer();

    for (auto q = prefix.getCharPointer(); ! q.isEmpty();)
    {
        const auto c1 = p.getAndAdvance();
        const auto c2 = q.getAndAdvance();

        // The test for zero comes first so that a text shorter than the prefix stops at its
        // terminator. An empty prefix never enters the loop and matches any text.
        if (c1 == 0 || (c1 != c2 && foldCase (c1) != foldCase (c2)))
            return false;
    }

    return true;
}

bool isLetterOrDigit (juce::juce_wchar c) noexcept
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');

    // In this stretch only the two ordinal indicators and the micro sign count as letters.
    if (c < 0xc0)
        return c == 0xaa || c == 0xb5 || c == 0xba;

    // The multiplication and division signs sit among the Latin-1 letters and are left out.
    if (c <= 0x24f)
        return c != 0xd7 && c != 0xf7;

    // From here on a character counts only if one of the mappings changes it, so code points above
    // 0xffff never do.
    return foldCase (c) != c || toUpperCase (c) != c;
}

//==================================================================================================
namespace
{
    using Chars = juce::String::CharPointerType;

    bool isAsciiDigit (juce::juce_wchar c) noexcept   { return c >= '0' && c <= '9'; }

    bool isBlank (juce::juce_wchar c) noexcept        { return c == ' ' || (c >= 9 && c <= 13); }

    // Runs of digits without leading zeros: the longer run is the larger number, else the first
    // differing digit decides.
    int compareDigitRunsByValue (Chars s1, Chars s2) noexcept
    {
        // bias remembers the first difference but yields to length: for 129 and 13 it becomes -1
        // at the second digit, then the missing third digit makes the result 1.
        for (int bias = 0;;)
        {
            const auto c1 = s1.getAndAdvance();
            const auto c2 = s2.getAndAdvance();
            const bool digit1 = isAsciiDigit (c1), digit2 = isAsciiDigit (c2);

            if (! (digit1 || digit2))   return bias;
            if (! digit1)               return -1;
            if (! digit2)               return 1;

            if (c1 != c2 && bias == 0)
                bias = c1 < c2 ? -1 : 1;
        }
    }

    // Runs with a leading zero compare digit by digit, as fractions do.
    int compareDigitRunsAsFractions (Chars s1, Chars s2) noexcept
    {
        // The first difference decides at once, so 05 sorts before 5; of two runs equal so far,
        // the shorter comes first.
        for (;;)
        {
            const auto c1 = s1.getAndAdvance();
            const auto c2 = s2.getAndAdvance();
            const bool digit1 = isAsciiDigit (c1), digit2 = isAsciiDigit (c2);

            if (! (digit1 || digit2))   return 0;
            if (! digit1)               return -1;
            if (! digit2)               return 1;
            if (c1 < c2)                return -1;
            if (c1 > c2)                return 1;
        }
    }

    Chars skipBlanks (Chars s) noexcept
    {
        while (isBlank (*s))
            ++s;

        return s;
    }
}

int compareNatural (const juce::String& a, const juce::String& b) noexcept
{
    auto s1 = a.getCharPointer();
    auto s2 = b.getCharPointer();

    for (bool firstLoop = true;; firstLoop = false)
    {
        const bool blank1 = isBlank (*s1);
        const bool blank2 = isBlank (*s2);

        // White space on one side only decides the order, except on the first pass, so leading
        // blanks are ignored: " b" equals "b".
        if (! firstLoop && (blank1 != blank2))
        {
            if (s1.isEmpty())  return -1;
            if (s2.isEmpty())  return 1;

            return blank2 ? 1 : -1;
        }

        if (blank1)  s1 = skipBlanks (s1);
        if (blank2)  s2 = skipBlanks (s2);

        if (isAsciiDigit (*s1) && isAsciiDigit (*s2))
        {
            const auto result = (*s1 == '0' || *s2 == '0') ? compareDigitRunsAsFractions (s1, s2)
                                                           : compareDigitRunsByValue (s1, s2);

            // The run comparisons work on copies of the pointers, so after a tie the loop still
            // steps over the digits one by one.
            if (result != 0)
                return result;
        }

        auto c1 = s1.getAndAdvance();
        auto c2 = s2.getAndAdvance();

        if (c1 != c2)
        {
            c1 = foldCase (c1);
            c2 = foldCase (c2);
        }

        if (c1 == c2)
        {
            if (c1 == 0)
                return 0;

            continue;
        }

        const bool alnum1 = isLetterOrDigit (c1);
        const bool alnum2 = isLetterOrDigit (c2);

        // Punctuation sorts before letters and digits, so "a-" precedes "ab". The terminating zero
        // is no letter either, which puts "ab" before "abc".
        if (alnum2 && ! alnum1)  return -1;
        if (alnum1 && ! alnum2)  return 1;

        return c1 < c2 ? -1 : 1;
    }
}
}
