/*
 * Runs byte sequences through isValidUtf8 and textFromUtf8, which must agree on each row: valid
 * bytes become a string that gives the same bytes back, and others give no string at all.
 * holdsValidUtf8 then applies the same rule to strings that already exist.
 */
#include "storage/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

TEST (Utf8Text, OnlyWellFormedTextWithoutZeroBytesBecomesAString)
{
    // The name identifies a row in failure output, where the bytes themselves may be unprintable.
    struct Case { const char* name; std::string bytes; bool valid; };
    // Valid rows sit right beside the limits: f4 8f bf bf is U+10FFFF and f4 90 80 80 would be
    // U+110000, while ee 80 80 is U+E000, just past the surrogates. An overlong form spends more
    // bytes than needed: c1 85 carries the bits 1 and 000101, which make 0x45, the letter E.
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "Lead.N75Preset", true },
        { "two bytes", "\xc3\xa9", true },
        { "three bytes", "\xe2\x80\x94", true },
        { "four bytes", "\xf0\x9f\x8e\xb8", true },
        { "last code point", "\xf4\x8f\xbf\xbf", true },
        { "first after the surrogates", "\xee\x80\x80", true },
        // Cut inside a sequence: JUCE's walkers step past the end by the lead byte's count.
        { "lead of three alone", "\xec", false },
        { "lead of four alone", "\xfc", false },
        { "quote then continuation", "\x22\xaf", false },
        { "three cut after two", "\xe2\xa9", false },
        { "two-byte lead with ASCII after", "\xcd\xfa", false },
        { "lone continuation", "\x80", false },
        { "cut at the end of text", "abc\xe2\x80", false },
        // Overlong forms decode to characters nobody saw in the bytes.
        { "overlong E", "\xc1\x85", false },
        { "overlong zero", "\xc0\x80", false },
        { "overlong slash in three", "\xe0\x80\xaf", false },
        { "overlong in four", "\xf0\x80\x80\x80", false },
        { "surrogate", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "five-byte lead", "\xf8\x88\x80\x80\x80", false },
        { "FF", "\xff", false },
        { "zero byte inside", std::string ("a\0b", 3), false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.name;
        const auto text = textFromUtf8 (c.bytes.data(), c.bytes.size());
        // Has to be an ASSERT, because the lines below dereference text when the row is valid.
        ASSERT_EQ (text.has_value(), c.valid) << c.name;

        if (c.valid)
        {
            EXPECT_EQ (text->toStdString(), c.bytes) << c.name;
            EXPECT_TRUE (holdsValidUtf8 (*text)) << c.name;
        }
    }

    // A string JUCE made from bytes it did not check.
    EXPECT_FALSE (holdsValidUtf8 (juce::String::fromUTF8 ("N75SL;\xe2", 7)));
}
