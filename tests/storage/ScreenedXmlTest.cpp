/*
 * Checks the screen that XML passes before JUCE parses it. screenXml walks the raw bytes and
 * reports a fault together with the nesting depth, and parseScreenedXml builds an element tree
 * only if there is no fault and the depth is within the caller's limit.
 */
#include "storage/ScreenedXml.h"

#include <gtest/gtest.h>

#include <string>

TEST (ScreenedXml, NamesTheFaultAndTheDepthReachedBeforeIt)
{
    using Z = XmlZeroByte;
    using F = XmlFault;

    // A std::string carries its own length, so a row can hold a zero byte in the middle.
    struct Case { std::string text; Z zero; F fault; int depth; };
    // The depth is the deepest level reached, not the number of elements: a, c and d make 3 in the
    // second row. Bytes that are not text give depth 0 even when tags precede them. Markup inside
    // a faulty attribute is not counted, so the row with x=y stops at 2.
    const Case cases[] = {
        { "", Z::refused, F::none, 0 },
        { "<a><b/><c><d/></c></a>", Z::refused, F::none, 3 },
        { "<!DOCTYPE a [<!ENTITY e \"<b><b>\">]><a>&e;</a>", Z::refused, F::declaration, 0 },
        { "<?xml version=\"1.0\"?>\n<!doctype a><a/>", Z::refused, F::declaration, 0 },
        { "<!ELEMENT a ANY><a/>", Z::refused, F::malformed, 0 },
        { "<a><b><c>&e;</c></b></a>", Z::refused, F::malformed, 3 },
        { "<a><b x=y \"<c><c><c>\"/></a>", Z::refused, F::malformed, 2 },
        { "<a>\xe2</a>", Z::refused, F::notText, 0 },
        { "<a><b>\xc1\x85</b></a>", Z::refused, F::notText, 0 },
        { std::string ("<a/>\0<b><c>", 11), Z::refused, F::notText, 0 },
        // As JUCE's conversion of a block of bytes takes it: the text ends at the zero byte.
        { std::string ("<a/>\0<b><c>", 11), Z::endsText, F::none, 1 },
        { std::string ("<a>\xe2\0</a>", 8), Z::endsText, F::notText, 0 },
    };

    for (const auto& c : cases)
    {
        const auto screening = screenXml (c.text.data(), c.text.size(), c.zero);
        EXPECT_EQ (screening.fault, c.fault) << c.text;
        EXPECT_EQ (screening.depth, c.depth) << c.text;
    }
}

TEST (ScreenedXml, ParsesOnlyWhatPassesAtTheGivenDepth)
{
    const std::string three = "<a x=\"1\"><b><c/></b></a>";
    // Each call below overwrites this result, so it has to be examined before the next call.
    XmlScreening screening;

    const auto xml = parseScreenedXml (three.data(), three.size(), 3, screening);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("a"));
    EXPECT_EQ (xml->getIntAttribute ("x"), 1);
    EXPECT_TRUE (screening.passes (3));

    // Too much depth is not a fault in itself: fault stays none and depth reports 3. Callers have
    // to ask passes() with their limit instead of looking at fault alone.
    EXPECT_EQ (parseScreenedXml (three.data(), three.size(), 2, screening), nullptr);
    EXPECT_EQ (screening.fault, XmlFault::none);
    EXPECT_EQ (screening.depth, 3);

    // Text the screen can follow but JUCE's parser cannot read: null, with the screen passed.
    const std::string words = "plain words";
    EXPECT_EQ (parseScreenedXml (words.data(), words.size(), 3, screening), nullptr);
    EXPECT_TRUE (screening.passes (3));

    // The length of 5 includes the zero byte, which parseScreenedXml refuses even at the very end.
    const std::string zero ("<a/>\0", 5);
    EXPECT_EQ (parseScreenedXml (zero.data(), zero.size(), 3, screening), nullptr);
    EXPECT_EQ (screening.fault, XmlFault::notText);
}
