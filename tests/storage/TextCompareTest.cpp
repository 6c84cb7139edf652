#include "storage/TextCompare.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using testsupport::utf8;

TEST (TextCompare, FoldsLettersBeyondAsciiTheSameInEveryLocale)
{
    struct Pair { const char* upper; const char* lower; };
    const Pair pairs[] = {
        { "A", "a" }, { "Z", "z" },
        { "\xc3\x80", "\xc3\xa0" },         // À à
        { "\xc3\x98", "\xc3\xb8" },         // Ø ø
        { "\xc3\x9e", "\xc3\xbe" },         // Þ þ
        { "\xc5\xb8", "\xc3\xbf" },         // Ÿ ÿ
        { "\xc4\x80", "\xc4\x81" },         // Ā ā
        { "\xc5\x81", "\xc5\x82" },         // Ł ł
        { "\xc5\x8a", "\xc5\x8b" },         // Ŋ ŋ
        { "\xc5\xbd", "\xc5\xbe" },         // Ž ž
        { "\xce\x86", "\xce\xac" },         // Ά ά
        { "\xce\xa3", "\xcf\x83" },         // Σ σ
        { "\xce\xa9", "\xcf\x89" },         // Ω ω
        { "\xd0\x81", "\xd1\x91" },         // Ё ё
        { "\xd0\xaf", "\xd1\x8f" },         // Я я
        { "\xd2\x90", "\xd2\x91" },         // Ґ ґ
        { "\xd3\x81", "\xd3\x82" },         // Ӂ ӂ
        { "\xd4\xb1", "\xd5\xa1" },         // Ա ա
        { "\xef\xbc\xa1", "\xef\xbd\x81" }, // Ａ ａ
    };

    for (const auto& p : pairs)
    {
        const auto upper = utf8 (p.upper)[0], lower = utf8 (p.lower)[0];
        EXPECT_EQ (platform::foldCase (upper), lower) << p.upper;
        EXPECT_EQ (platform::foldCase (lower), lower) << p.lower;
        EXPECT_EQ (platform::toUpperCase (lower), upper) << p.lower;
    }

    // Foldings that are not plain lower-casing, and what stays.
    EXPECT_EQ (platform::foldCase (0x03C2), 0x03C3);     // final sigma
    EXPECT_EQ (platform::foldCase (0x017F), 's');        // long s
    EXPECT_EQ (platform::foldCase (0x00B5), 0x03BC);     // micro sign
    EXPECT_EQ (platform::foldCase (0x0130), 'i');        // dotted capital I
    EXPECT_EQ (platform::toUpperCase (0x03C2), 0x03A3);
    EXPECT_EQ (platform::toUpperCase (0x00DF), 0x00DF);  // sharp s has no single upper-case letter
    EXPECT_EQ (platform::foldCase (0x00D7), 0x00D7);     // ×
    EXPECT_EQ (platform::foldCase (0x1F600), 0x1F600);
}

TEST (TextCompare, ComparesTextsIgnoringCase)
{
    struct Case { const char* a; const char* b; bool equal; };
    const Case cases[] = {
        { "Lead", "LEAD", true },
        { "\xc3\x89" "cole", "\xc3\xa9" "COLE", true },                        // École
        { "\xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91", "\xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1", true },   // ΣΟΦΙΑ
        { "\xd0\x9c\xd0\x9e\xd0\xa1\xd0\x9a\xd0\x92\xd0\x90", "\xd0\xbc\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0", true },  // МОСКВА
        { "Stra\xc3\x9f" "e", "STRASSE", false },                              // no full folding
        { "Lead", "Leads", false },
        { "Lead", "Lea", false },
        { "", "", true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (platform::equalsIgnoringCase (utf8 (c.a), utf8 (c.b)), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ (platform::equalsIgnoringCase (utf8 (c.b), utf8 (c.a)), c.equal) << c.b << " / " << c.a;
        EXPECT_EQ (platform::foldCase (utf8 (c.a)) == platform::foldCase (utf8 (c.b)), c.equal) << c.a;
    }

    EXPECT_TRUE (platform::startsWithIgnoringCase (utf8 ("\xc3\x89tude/x"), utf8 ("\xc3\xa9TUDE/")));
    EXPECT_FALSE (platform::startsWithIgnoringCase ("Lead", "Leads"));
    EXPECT_TRUE (platform::startsWithIgnoringCase ("Lead", ""));
}

TEST (TextCompare, NaturalComparison)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        { "Preset 2", "Preset 10", -1 },
        { "PRESET 10", "preset 2", 1 },
        { "preset 2", "Preset 2", 0 },
        { "\xc3\x89" "cole", "\xc3\xa9" "COLE", 0 },        // École / éCOLE
        { "\xc3\x89" "clair", "Apple", 1 },                 // an accented letter is a letter
        { "_a", "a", -1 },                                  // punctuation before letters
        { "x01", "x1", -1 },
        { "a", "ab", -1 },
        { "Take  5", "Take 5", 0 },                         // a run of blanks counts once
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (platform::compareNatural (utf8 (c.a), utf8 (c.b)), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ (platform::compareNatural (utf8 (c.b), utf8 (c.a)), -c.expected) << c.b << " / " << c.a;
    }
}
