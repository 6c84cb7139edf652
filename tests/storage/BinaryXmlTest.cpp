/*
 * Checks that writeBinaryXml and readBinaryXml agree with JUCE on its binary XML container, and
 * that xmlNestingDepth never reports fewer element levels than JUCE's parser would build. Small
 * helpers assemble containers, nested texts and element trees by hand, so the expected values do
 * not come from the code under test. The scan is tried on fixed texts, then on JUCE's own output,
 * then on randomly damaged documents with JUCE's parse as the reference. The reader's cases come
 * last and pair each refused container with the exact sentence handed back through the why
 * argument.
 */
#include "storage/BinaryXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
    // An independent container: magic, the given length field, the text, a zero byte.
    juce::MemoryBlock container (const std::string& text, juce::int64 lengthField = -1, bool closingZero = true)
    {
        // A negative lengthField stands for the real text size; any other value goes in as given,
        // so a case can make the header disagree with the text. The header stores it lowest byte
        // first: a length of 300 becomes the bytes 44, 1, 0, 0.
        const auto length = (juce::uint32) (lengthField < 0 ? (juce::int64) text.size() : lengthField);
        const unsigned char header[8] = { 0x56, 0x43, 0x32, 0x21, (unsigned char) length, (unsigned char) (length >> 8),
                                          (unsigned char) (length >> 16), (unsigned char) (length >> 24) };
        juce::MemoryBlock block (header, sizeof (header));
        block.append (text.data(), text.size());

        // The empty literal still holds its terminating zero, and appending one byte of it adds
        // just that. The length field does not count this byte, so a whole container is 9 bytes
        // longer than its text.
        if (closingZero)
            block.append ("", 1);

        return block;
    }

    // The expected depth equals levels only if open starts exactly one element, close ends it and
    // inside adds no elements of its own.
    std::string nested (int levels, const std::string& open, const std::string& inside, const std::string& close)
    {
        std::string s;

        for (int i = 0; i < levels; ++i)
            s += open;

        s += inside;

        for (int i = 0; i < levels; ++i)
            s += close;

        return s;
    }

    // The size is passed explicitly, so a zero byte inside the text reaches the scan instead of
    // shortening the text beforehand.
    int depthOf (const std::string& text)
    {
        return xmlNestingDepth (text.data(), text.size());
    }

    // The nasty texts JUCE must escape: markup characters, quotes, line breaks, non-ASCII.
    const juce::String awkward = juce::String::fromUTF8 ("a/>b</x><y \"q\" 'a' &amp; & ; \n\r\t <!-- ]]> ?> \xc3\xa9\xe2\x80\x94\xf0\x9f\x8e\xb8");

    // A text node counts 0 and an element counts one more than its deepest child, so an element
    // that holds only text has depth 1, the same measure as the scan's.
    int treeDepth (const juce::XmlElement& e)
    {
        int deepest = 0;

        for (const auto* child : e.getChildIterator())
            deepest = std::max (deepest, treeDepth (*child));

        return e.isTextElement() ? 0 : deepest + 1;
    }

    // The root is already level 1, so the loop adds levels - 1 children: 1 gives a lone root, 3 a
    // chain of three. The returned root owns the whole chain, while e merely points at the
    // innermost element so far.
    std::unique_ptr<juce::XmlElement> nestedElement (int levels)
    {
        auto root = std::make_unique<juce::XmlElement> ("L");
        auto* e = root.get();

        for (int i = 1; i < levels; ++i)
        {
            e->setAttribute ("v", awkward);
            auto* child = e->createNewChildElement ("L");
            e->addTextElement (awkward);    // after the child: JUCE's one-line writer crashes on elements after text
            e = child;
        }

        e->setAttribute ("v", awkward);
        return root;
    }
}

//==================================================================================================
TEST (BinaryXmlContainer, WritesExactlyWhatJuceWritesAndEachReadsTheOther)
{
    juce::XmlElement xml ("N75");
    xml.setAttribute ("fmt", 1);
    auto* child = xml.createNewChildElement ("EXTRA");
    child->setAttribute ("id", "n75_presetnote");
    child->setAttribute ("value", awkward);
    xml.createNewChildElement ("PARAM")->setAttribute ("value", 0.1);

    juce::MemoryBlock juceBytes;
    juce::AudioProcessor::copyXmlToBinary (xml, juceBytes);
    const auto ours = writeBinaryXml (xml);
    EXPECT_EQ (ours, juceBytes);

    // The layout itself, read independently.
    const auto* b = static_cast<const unsigned char*> (ours.getData());
    const auto size = ours.getSize();
    // The fixed offsets below need the 8 header bytes and the closing zero, so a shorter block has
    // to end the test here rather than be read past its end.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::memcmp (b, "VC2!", 4), 0);
    EXPECT_EQ ((size_t) (b[4] | (b[5] << 8) | (b[6] << 16) | (b[7] << 24)), size - 9);
    EXPECT_EQ (b[size - 1], 0);
    // These 39 characters are the 38 of the XML declaration and one space, which the single-line
    // format writes where a line break would otherwise stand.
    EXPECT_EQ (std::string ((const char*) b + 8, 39), "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");

    const auto fromJuce = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) size);
    ASSERT_NE (fromJuce, nullptr);
    // Passing false makes the order of attributes count as well, so EXTRA must come back with id
    // before value.
    EXPECT_TRUE (fromJuce->isEquivalentTo (&xml, false));

    juce::String why;
    const auto fromOurs = readBinaryXml (juceBytes.getData(), juceBytes.getSize(), "It", why);
    ASSERT_NE (fromOurs, nullptr) << why;
    EXPECT_TRUE (fromOurs->isEquivalentTo (&xml, false));
    // Child 0 is EXTRA because new children are appended. Comparing its value directly shows that
    // markup, line breaks and non-ASCII characters survive escaping and parsing.
    EXPECT_EQ (fromOurs->getChildElement (0)->getStringAttribute ("value"), awkward);
}

TEST (BinaryXmlContainer, LeavesOutTextThatJucesWriterWouldCrashOn)
{
    // As a hand-edited file parses: text, then an element with children.
    const auto xml = juce::parseXML ("<N75 fmt=\"1\">words<A x=\"1\"><B/></A>more<C/></N75>");
    ASSERT_NE (xml, nullptr);

    // Both pieces of text must go while A, its child B and C keep their order. The expected bytes
    // come from JUCE writing the same document without the words.
    const auto bytes = writeBinaryXml (*xml);

    juce::MemoryBlock expected;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<N75 fmt=\"1\"><A x=\"1\"><B/></A><C/></N75>"), expected);
    EXPECT_EQ (bytes, expected);
}

TEST (BinaryXmlNesting, CountsTagsOnly)
{
    struct Case { std::string text; int depth; };
    // A depth of -1 means the scan refuses the text. Otherwise it is the largest number of
    // elements open at once, self-closing ones included: in the fourth row a, c and d are open
    // together, which gives 3, and b does not add to it. The row with a zero byte passes its
    // length of 14, since a std::string built from the literal alone would end at that zero. One
    // literal is split in two because a hex escape would swallow the letter b after it.
    const Case cases[] = {
        { "", 0 },
        { "just text > / /> &amp;", 0 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a/>", 1 },
        { "<a><b/><c><d x='1'/></c></a>", 3 },
        { "<a v=\"/>\"><b v=\"/>\"/></a>", 2 },                   // "/>" inside attribute values
        { "<a>/><b>/></b></a>", 2 },                              // and in text
        { "<a v='</a>'><b/></a>", 2 },
        { "<a><!-- <b><c> --></a>", 1 },
        { "<a><![CDATA[<b><c>]]></a>", 1 },
        { "<?pi <b><c> ?><a/><?pi?>", 1 },
        { "<a <!-- > --> c <!-- > --> = <!-- x --> \"1\"><d/></a>", 2 },    // JUCE skips comments inside a tag
        { "<a b=\"1\"c='2'/>", 1 },
        { "< a><b/></a>", 2 },                                    // and white space after '<'
        { "<a>&lt;b&gt;&#60;c&#x3E;&AMP;&quot;&apos;&#128512;</a>", 1 },
        { std::string ("<a/>\0<b><c><d>", 14), 1 },               // JUCE stops at a zero byte
        // What this scan cannot follow safely.
        { "<a", -1 }, { "<a v=\"x>", -1 }, { "<a><!-- x</a>", -1 }, { "<a><![CDATA[x</a>", -1 },
        { "<a><?x</a>", -1 }, { "<a><?x?>text</a>", -1 }, { "<a <?x?> b=\"1\"/>", -1 }, { "</a>", -1 }, { "<a/></a>", -1 }, { "<a ! b/>", -1 }, { "<a / >", -1 },
        { "<>", -1 }, { "<a b>", -1 }, { "<a b/>", -1 },
        { "<r><a b=c \"<x><x><x>\"/></r>", -1 },                 // JUCE reads what follows an unquoted value as content
        { "<r><a\xc3\x97" "b c=\"<?x?>\">t</r>", -1 },                // and what follows a character that ends its names
        { "<r><a c\xc3\xa9=\"1\"/></r>", -1 },
        { "<!DOCTYPE a [<!ENTITY e \"<b><b>\">]><a>&e;</a>", -1 }, { "<a>&e;</a>", -1 },
        { "<a v=\"&unknown;\"/>", -1 }, { "<a>&amp</a>", -1 }, { "<a>&#;</a>", -1 }, { "<a>&#0;</a>", -1 },
        { "<a>&#xD800;</a>", -1 }, { "<a>&#x110000;</a>", -1 }, { "<a>&#1a;</a>", -1 },
        { "<a>&#x123456789;</a>", -1 },
        // JUCE's parser reads past the end of a sequence cut short, in text or in a value.
        { "<a>\xe2</a>", -1 }, { "<a v=\"\xc3\"/>", -1 }, { "<a>\xc1\x85</a>", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (depthOf (c.text), c.depth) << c.text;

    // A byte counter fooled by "/>" would see these as flat.
    EXPECT_EQ (depthOf (nested (65, "<a v=\"/>\">", "", "</a>")), 65);
    EXPECT_EQ (depthOf (nested (65, "<a>/>", "", "</a>")), 65);
}

TEST (BinaryXmlNesting, EveryJuceDocumentScansToItsTrueDepth)
{
    // The values 63 to 65 surround the reader's limit of 64 levels, and 100 shows that the scan
    // itself goes on counting beyond it.
    for (int levels : { 1, 2, 3, 10, 63, 64, 65, 100 })
    {
        const auto xml = nestedElement (levels);

        for (bool header : { true, false })
        {
            auto format = juce::XmlElement::TextFormat().singleLine();
            auto multiLine = juce::XmlElement::TextFormat();

            if (! header)
            {
                // withoutHeader returns a changed copy, so the result has to be assigned back to
                // take effect.
                format = format.withoutHeader();
                multiLine = multiLine.withoutHeader();
            }

            for (const auto& text : { xml->toString (format), xml->toString (multiLine) })
            {
                // The pointer leads into the storage of text and is good only as long as text
                // lives, here one pass of the loop.
                const auto* utf8 = text.toRawUTF8();
                EXPECT_EQ (xmlNestingDepth (utf8, std::strlen (utf8)), levels) << levels;
            }
        }
    }
}

TEST (BinaryXmlNesting, NeverCountsLessThanJuceReadsFromDamagedDocuments)
{
    // JUCE documents with a few markup fragments inserted or bytes cut: whatever the scan accepts,
    // JUCE's parser reads no deeper (and comes to an end).
    const char* fragments[] = { "<a", "<b ", ">", "/>", "</a>", "</b>", "\"", "'", "=", " ", "x", "&amp;", "&", "&lt;",
                                "<!--", "-->", "<?", "?>", "<![CDATA[", "]]>", " c=", "\"/>\"", "'</a>'", "<", "/",
                                "&#60;", "<!DOCTYPE", "[", "]", "\n", "<a>", "<b>", "<c/>", " v=\"1\"", "d='<a>'", "<a v=" };
    const auto numFragments = sizeof (fragments) / sizeof (*fragments);
    // The fixed seed repeats the same sequence of documents on each run, so a failure can be
    // reproduced.
    std::mt19937 random (7);
    int accepted = 0;

    for (int n = 0; n < 10000; ++n)
    {
        juce::XmlElement root ("r");
        // These are plain pointers into the tree that root owns. Both are rebuilt in each round,
        // so no pointer outlives its tree.
        std::vector<juce::XmlElement*> elements { &root };

        // Counting down to 0 inclusive adds 1 to 12 elements. Each parent is picked from the
        // elements made so far, the root among them, which yields both flat and deep trees.
        for (int i = (int) (random() % 12); i >= 0; --i)
        {
            auto* e = elements[random() % elements.size()]->createNewChildElement (random() % 2 ? "a" : "b");
            if (random() % 2)
                e->setAttribute ("v", fragments[random() % numFragments]);
            elements.push_back (e);
        }

        auto text = root.toString (juce::XmlElement::TextFormat().singleLine()).toStdString();

        for (int m = (int) (random() % 3); m >= 0; --m)
        {
            // The extra 1 lets a fragment land after the last character as well. A cut needs a
            // byte to remove, so at the very end the edit becomes an insertion.
            const auto at = random() % (text.size() + 1);

            if (random() % 3 == 0 && at < text.size())
                text.erase (at, 1 + random() % 4);
            else
                text.insert (at, fragments[random() % numFragments]);
        }

        const int depth = depthOf (text);

        // A refused text makes no promise about depth and must not go on to JUCE's parser, which
        // may not come to an end on such input.
        if (depth < 0)
            continue;

        ++accepted;

        // JUCE may still reject a text the scan accepts, and then there is no tree to compare. The
        // scan may also count more levels than JUCE builds, hence the comparison with at most
        // rather than equality.
        if (const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())))
        {
            ASSERT_LE (treeDepth (*xml), depth) << text;
        }
    }

    // Without this floor, a scan that refused everything would pass the loop above without a
    // single comparison.
    EXPECT_GT (accepted, 1000);
}

TEST (BinaryXmlReader, RefusesWhatIsNotAWholeContainerOrTooDeep)
{
    const std::string good = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <N75 fmt=\"1\"/>";
    // The expected sentences begin with the word It, which the calls below pass as the reader's
    // third argument.
    const auto format = "It is not in N75's file format.";
    const auto length = "It is damaged: its length field does not match its size.";
    const auto text = "It is damaged: its text is not valid XML.";
    const auto deep = "It nests its elements more than 64 levels deep.";

    // The block arrives by value, so shortening it leaves the caller's container as it was.
    auto cut = [] (juce::MemoryBlock b, size_t size) { b.setSize (size); return b; };
    auto wrongMagic = container (good);
    static_cast<char*> (wrongMagic.getData())[3] = '?';

    struct Case { const char* what; juce::MemoryBlock bytes; const char* why; };
    // The rows also fix which complaint wins. Eight bytes are a complete header without a closing
    // zero, yet count as the wrong format, not as a wrong length. A length of 0 is refused
    // although it matches its 9 bytes. In the row without a closing zero the field counts the
    // added x, so it is one more than the size minus 9.
    const Case cases[] = {
        { "empty", {}, format },
        { "shorter than a header", cut (container (good), 8), format },
        { "wrong magic", wrongMagic, format },
        { "zero length", container ("", 0), length },
        { "length beyond the data", container (good, (juce::int64) good.size() + 1), length },
        { "length short of the data", container (good, (juce::int64) good.size() - 1), length },
        { "bit 31 set", container (good, 0x80000000ll + (juce::int64) good.size()), length },
        { "no closing zero", container (good + "x", -1, false), length },
        { "zero inside the text", container (std::string ("<N75/>\0<a>", 10)), text },
        { "invalid UTF-8", container ("<N75 v=\"\xc3\x28\"/>"), text },
        // JUCE's own check passes these; the number reader would see an 'E' here that it never
        // saw in the bytes.
        { "overlong UTF-8", container ("<N75><PARAM id=\"a\" value=\"1\xc1\x85" "4294967297\"/></N75>"), text },
        { "a surrogate", container ("<N75 v=\"\xed\xa0\x80\"/>"), text },
        { "a name JUCE ends early", container ("<N75><A\xc3\x97" "B c=\"<?x?>\">t</N75>"), text },    // JUCE's parser would hang
        { "not XML", container ("plain words"), text },
        { "unterminated", container ("<N75 fmt=\"1\""), text },
        { "65 levels", container (nested (65, "<x>", "", "</x>")), deep },
        { "65 levels hidden by />", container (nested (65, "<x v=\"/>\">", "", "</x>")), deep },
        { "65 levels behind />", container (nested (65, "<x>/>", "", "</x>")), deep },
    };

    for (const auto& c : cases)
    {
        juce::String why;
        EXPECT_EQ (readBinaryXml (c.bytes.getData(), c.bytes.getSize(), "It", why), nullptr) << c.what;
        EXPECT_EQ (why, c.why) << c.what;
    }

    // Exactly 64 levels still pass, one fewer than the refused rows above, and the "/>" in the
    // values must not change that. On success the reason stays empty.
    for (const auto& accepted : { good, nested (64, "<x>", "", "</x>"), nested (64, "<x v=\"/>\">", "", "</x>") })
    {
        const auto bytes = container (accepted);
        juce::String why;
        EXPECT_NE (readBinaryXml (bytes.getData(), bytes.getSize(), "It", why), nullptr) << accepted;
        EXPECT_TRUE (why.isEmpty());
    }
}
