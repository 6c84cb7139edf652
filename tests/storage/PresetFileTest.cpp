/*
 * Exercises the storage of presets: the binary container and its XML, number texts, rewriting of
 * metadata, the window width kept in the Default, and version codes. Helpers build and take apart
 * containers by hand, so stored bytes are checked without relying on the reader and writer to
 * agree with each other. Tests on PresetFiles work in a scratch folder, while those on
 * DefaultPreset share one fixed path in the bank and so clear it before and after. Refusals are
 * judged by more than the return value: output data, bytes on disk and folder listings must come
 * out unchanged too.
 */
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include "support/BareProcessor.h"
#include "support/FileLimits.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

using testsupport::utf8;

namespace
{
    // The space after the declaration belongs to the stored layout. Tests use this string both to
    // build input and to compare written text exactly, so one changed character fails them.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    // An independent container around text: magic, length, text, zero byte.
    juce::MemoryBlock container (const std::string& text)
    {
        // The length counts the text alone, low byte first: 300 bytes of text give 0x2C, 0x01, 0,
        // 0. The whole file is 9 bytes longer than its text.
        const auto n = (juce::uint32) text.size();
        const unsigned char head[8] = { 'V', 'C', '2', '!', (unsigned char) n, (unsigned char) (n >> 8),
                                        (unsigned char) (n >> 16), (unsigned char) (n >> 24) };
        juce::MemoryBlock block (head, sizeof (head));
        block.append (text.data(), text.size());
        // Copies the terminator of the empty literal, which is the closing zero byte.
        block.append ("", 1);
        return block;
    }

    // The XML text of a preset file, checked to be a well-formed container first.
    std::string xmlTextOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto* b = static_cast<const char*> (bytes.getData());

        // The size is tested first, so the magic and the last byte are read only when they exist;
        // a missing file leaves the block empty and ends here. The bracketed results match no
        // expected text, so a failed comparison shows the cause.
        if (bytes.getSize() < 9 || std::string (b, 4) != "VC2!" || b[bytes.getSize() - 1] != 0)
            return "(not a container)";

        // The casts keep a byte of 0x80 or more from turning negative where char is signed, which
        // would spoil the other bits of the sum.
        const auto length = (size_t) ((unsigned char) b[4] | ((unsigned char) b[5] << 8) | ((unsigned char) b[6] << 16)
                                      | ((unsigned char) b[7] << 24));

        // 9 is 4 bytes of magic, 4 of length and the closing zero.
        if (length != bytes.getSize() - 9)
            return "(wrong length)";

        return std::string (b + 8, length);
    }

    // Nothing is escaped here: both arguments go into the XML as they stand.
    std::string paramElement (const std::string& id, const std::string& value)
    {
        return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    // As with paramElement, the caller escapes. A note with quotes has to be passed with &quot;
    // already in it.
    std::string extraElement (const std::string& id, const std::string& value)
    {
        return "<EXTRA id=\"" + id + "\" value=\"" + value + "\"/>";
    }

    // Lists files and folders directly inside the folder, hidden ones included, so a temporary
    // file left behind by a save shows up in the comparison.
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());

        // The order of a directory listing is not guaranteed, so it is sorted, with case counting,
        // before it is compared.
        names.sort (false);
        return names;
    }

    // A processor with the kinds of ranges the plug-in has.
    struct RangesProcessor : public testsupport::BareProcessor
    {
        // Each parameter stands for one way a step can decide the number of decimals. JUCE's
        // processor takes ownership of the objects passed to addParameter.
        RangesProcessor() : BareProcessor ("Ranges")
        {
            using Range = juce::NormalisableRange<float>;
            addParameter (new juce::AudioParameterFloat ({ "step", 1 }, "Step", Range (1.0f, 67.0f, 1.0f), 60.0f));
            addParameter (new juce::AudioParameterFloat ({ "fine", 1 }, "Fine", Range (0.0f, 1.0f, 0.001f), 0.75f));
            addParameter (new juce::AudioParameterFloat ({ "signed", 1 }, "Signed", Range (-50.0f, 50.0f, 0.1f), 0.0f));
            // The skew of 0.4 bends only the mapping to 0..1. Values are stored unnormalised, so
            // the text follows the step of 1.
            addParameter (new juce::AudioParameterFloat ({ "skewed", 1 }, "Skewed", Range (800.0f, 15000.0f, 1.0f, 0.4f), 15000.0f));
            // Steps of 1 from 0.5 land on 0.5, 1.5, 2.5 and so on, so the step alone would suggest
            // too few decimals.
            addParameter (new juce::AudioParameterFloat ({ "half", 1 }, "Half", Range (0.5f, 10.5f, 1.0f), 0.5f));
            // An interval of zero means a continuous range in JUCE: there is no step to derive
            // decimals from.
            addParameter (new juce::AudioParameterFloat ({ "free", 1 }, "Free", Range (0.0f, 1.0f, 0.0f), 0.0f));
            addParameter (new juce::AudioParameterFloat ({ "odd", 1 }, "Odd", Range (0.0f, 10.0f, 0.0000001f), 0.0f));
            addParameter (new juce::AudioParameterBool ({ "switch", 1 }, "Switch", false));
            addParameter (new juce::AudioParameterChoice ({ "choice", 1 }, "Choice", juce::StringArray { "a", "b", "c" }, 0));
        }

    };

    using testsupport::FileSizeLimit;
    using testsupport::NoFreeFileDescriptors;

    // GoogleTest makes a new fixture object for each test, so each test gets its own ScratchFolder
    // object.
    struct PresetFiles : public ::testing::Test
    {
        testsupport::ScratchFolder scratch { juce::File (testsupport::temporaryHome()) };

        juce::File put (const juce::String& name, const juce::MemoryBlock& bytes) const
        {
            const auto f = scratch.path (name);
            // create() leaves an existing file as it is, so without this an empty block would keep
            // the bytes of an earlier put() under the same name.
            f.deleteFile();
            f.create();

            if (bytes.getSize() > 0)    // replaceWithData deletes the file for no bytes
                f.replaceWithData (bytes.getData(), bytes.getSize());

            return f;
        }

        // Takes the XML from the root element on; the declaration and the container are added
        // here.
        juce::File putXml (const juce::String& name, const std::string& xml) const
        {
            return put (name, container (header + xml));
        }
    };

    // The Default lives in the bank root: each test starts and ends without one.
    struct DefaultPreset : public ::testing::Test
    {
        const juce::File file = getDefaultPresetFile();

        // Recursive, because the path may hold a folder as well as a file.
        DefaultPreset() { file.deleteRecursively(); }
        // Unlocks first, since a test that stops early can leave the file read-only. The recursion
        // also removes the folder that DescribesAFailedWrite puts at this path.
        ~DefaultPreset() override { file.setReadOnly (false); file.deleteRecursively(); }
    };

    // Both the name and the values are filled, so a failing read that clears or partly fills its
    // output is noticed by expectUntouched().
    PresetData sentinel()
    {
        PresetData d;
        d.name = "untouched";
        d.values["x"] = 7.0f;
        return d;
    }

    void expectUntouched (const PresetData& d)
    {
        EXPECT_EQ (d.name, "untouched");
        // ASSERT leaves this helper before at() could throw on a missing key. It does not end the
        // calling test.
        ASSERT_EQ (d.values.size(), 1u);
        EXPECT_EQ (d.values.at ("x"), 7.0f);
    }
}

//==================================================================================================
TEST_F (PresetFiles, RefusesEveryDamagedOrHostileFileWithItsReasonAndChangesNothing)
{
    // Pads the note until the file has the wanted size: for 1000 bytes the text is 991 long and
    // the container adds 9. The length field stays correct, so size is the only thing that can be
    // refused. fileSize must cover the fixed text, or the unsigned subtraction wraps round.
    const auto note = [] (size_t fileSize)
    {
        // A valid preset of exactly fileSize bytes.
        const std::string start = header + "<N75 fmt=\"1\">" + "<EXTRA id=\"n75_presetnote\" value=\"";
        const std::string end = "\"/></N75>";
        return container (start + std::string (fileSize - 9 - start.size() - end.size(), 'n') + end);
    };

    // The root counts as a level, so 65 levels are the root and 64 nested elements. open may carry
    // an attribute or text, but must open exactly one x.
    auto nest = [] (int levels, const std::string& open)
    {
        std::string s = "<N75 fmt=\"1\">";
        for (int i = 1; i < levels; ++i) s += open;
        for (int i = 1; i < levels; ++i) s += "</x>";
        return header + s + "</N75>";
    };

    auto wrongMagic = container (header + "<N75 fmt=\"1\"/>");
    // One byte of an otherwise valid container is changed, so nothing but the magic can cause the
    // refusal.
    static_cast<char*> (wrongMagic.getData())[0] = 'W';
    // A length of 0 does agree with this 9-byte file, yet the reader is expected to refuse it with
    // the same message as a mismatch.
    auto zeroLength = container ("");
    auto shortLength = container (header + "<N75 fmt=\"1\"/>");
    // The text has 39 + 14 = 53 bytes, so the field now says 52 in a file of 62 bytes. The low
    // byte is not zero, so no borrow is needed.
    static_cast<char*> (shortLength.getData())[4] -= 1;

    const juce::String q = "\"x.N75Preset\"";
    struct Case { const char* what; juce::MemoryBlock bytes; juce::String why; };
    // The short file has the right magic but ends inside the length field. The two cases with
    // extra /> catch a depth count that takes those characters for a closing wherever they stand:
    // 64 of them in quotes or text would cancel the 64 open elements and hide the depth.
    const Case cases[] = {
        { "empty file", {}, q + " is empty." },
        { "short file", juce::MemoryBlock ("VC2!\x05", 5), q + " is not in N75's file format." },
        { "wrong magic", wrongMagic, q + " is not in N75's file format." },
        { "wrong root", container (header + "<N76 fmt=\"1\"/>"), q + " is not an N75 preset." },
        { "zero length", zeroLength, q + " is damaged: its length field does not match its size." },
        { "length short of the data", shortLength, q + " is damaged: its length field does not match its size." },
        { "not XML", container ("<N75 fmt=\"1\"><PARAM"), q + " is damaged: its text is not valid XML." },
        { "65 levels", container (nest (65, "<x>")), q + " nests its elements more than 64 levels deep." },
        { "65 levels with /> in values", container (nest (65, "<x v=\"/>\">")), q + " nests its elements more than 64 levels deep." },
        { "65 levels with /> as text", container (nest (65, "<x>/>")), q + " nests its elements more than 64 levels deep." },
        { "a document type", container (header + "<!DOCTYPE N75 [<!ENTITY e \"<x><x>\">]><N75>&e;</N75>"),
          q + " is damaged: its text is not valid XML." },
        { "a processing instruction before text, on which JUCE's parser never ends",
          container (header + "<N75 fmt=\"1\"><?x?>text</N75>"), q + " is damaged: its text is not valid XML." },
        { "one byte over the size limit", note ((size_t) maxPresetFileBytes + 1), q + " is larger than 1 MiB, too large to be a preset." },
    };

    for (const auto& c : cases)
    {
        // The same name is used for each case, so the listing below must hold exactly one entry.
        const auto f = put ("x.N75Preset", c.bytes);
        // Renewed for each case, so a change made by one read cannot be blamed on the next.
        auto out = sentinel();
        juce::String why;

        EXPECT_FALSE (readPresetFile (f, out, why)) << c.what;
        EXPECT_EQ (why, c.why) << c.what;
        expectUntouched (out);

        juce::MemoryBlock after;
        f.loadFileAsData (after);
        EXPECT_EQ (after.toBase64Encoding(), c.bytes.toBase64Encoding()) << c.what;   // null-safe for empty blocks
        EXPECT_EQ (namesIn (scratch.get()), juce::StringArray ("x.N75Preset")) << c.what;
    }

    // Missing files and folders.
    auto out = sentinel();
    juce::String why;
    EXPECT_FALSE (readPresetFile (scratch.path ("gone.N75Preset"), out, why));
    EXPECT_EQ (why, "\"gone.N75Preset\" does not exist.");
    EXPECT_FALSE (readPresetFile (scratch.makeFolder ("dir.N75Preset"), out, why));
    EXPECT_EQ (why, "\"dir.N75Preset\" is a folder, not a preset.");
    EXPECT_EQ (readPresetXml (scratch.path ("dir.N75Preset")), nullptr);
    expectUntouched (out);

    // A link is read unless the reader refuses links (the bank's walk lists none).
    const auto link = scratch.link ("link.N75Preset", put ("target.N75Preset", container (header + "<N75 fmt=\"1\"/>")));
    // Without the last argument links are followed, and the target's content is read.
    EXPECT_TRUE (readPresetFile (link, out, why)) << why;
    // The successful read has just filled out, so the sentinel has to be put back before the
    // refusal is checked.
    out = sentinel();
    EXPECT_FALSE (readPresetFile (link, out, why, platform::Links::refuse));
    EXPECT_EQ (why, "\"link.N75Preset\" is a symbolic link, which the bank does not follow.");
    expectUntouched (out);

    // The limits themselves are accepted.
    for (const auto& bytes : { note ((size_t) maxPresetFileBytes), container (nest (64, "<x v=\"/>\">")) })
    {
        // These sit just inside the refused cases: exactly maxPresetFileBytes, and 64 levels with
        // the misleading /> in each nested element's attribute.
        PresetData read;
        EXPECT_TRUE (readPresetFile (put ("ok.N75Preset", bytes), read, why)) << why;
    }
}

TEST_F (PresetFiles, ReadsWhatIsStoredAndDropsWhatCannotBeAValue)
{
    // One file holds each kind of entry the reader has to sort out, under a file name that differs
    // from the stored name.
    const auto f = putXml ("Renamed Outside.N75Preset",
        "<N75 fmt=\"3\">"
        + paramElement ("ct_a", "0.25") + paramElement ("ct_nan", "nan") + paramElement ("ct_inf", "inf")
        + paramElement ("ct_minf", "-inf") + paramElement ("ct_over", "1e999") + paramElement ("ct_float_over", "1e300")
        + paramElement ("ct_word", "loud") + "<PARAM id=\"ct_novalue\"/>" + "<PARAM value=\"1\"/>" + paramElement ("", "2")
        + paramElement ("ct_dup", "1") + paramElement ("ct_dup", "2") + paramElement ("no_such_parameter", "-3.5")
        + "<param id=\"ct_lower\" value=\"1\"/>" + "<OTHER id=\"ct_other\" value=\"1\"/>"
        + extraElement ("n75_presetname", "Stored Name") + extraElement ("n75_presetnote", "A &quot;note&quot; &amp; more")
        + extraElement ("n75_presettags", "a, ,b,") + extraElement ("ct_n75_wwidth", "900")
        + extraElement ("ct_n75_versioncode", "65792") + "</N75>");

    PresetData out;
    // Set to values other than the defaults, so the checks below prove that the reader resets them
    // and does not just leave them alone.
    out.applyMode = true;
    out.channelMode = 3;
    ASSERT_TRUE (readPresetFile (f, out));

    // The name comes from the file, not from the n75_presetname entry.
    EXPECT_EQ (out.name, "Renamed Outside");
    EXPECT_EQ (out.note, "A \"note\" & more");
    // Tags are split at commas and blank pieces dropped, so "a, ,b," gives two.
    EXPECT_EQ (out.tags, juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (out.fmt, 3);
    EXPECT_FALSE (out.applyMode);
    EXPECT_EQ (out.channelMode, 0);
    // The width and version code in the file do not end up in extras.
    EXPECT_TRUE (out.extras.empty());

    // Kept are finite numbers under a non-empty ID, known to the plug-in or not. "loud" parses as
    // 0, the later of two equal IDs wins, and 1e300 is dropped because it fits a double but no
    // float. Entries without an ID or value are dropped, and so are other tags, including the
    // lower-case param.
    const std::map<juce::String, float> expected { { "ct_a", 0.25f }, { "ct_word", 0.0f }, { "ct_dup", 2.0f },
                                                   { "no_such_parameter", -3.5f } };
    EXPECT_EQ (out.values, expected);

    // No fmt attribute reads as format 1.
    PresetData plain;
    ASSERT_TRUE (readPresetFile (putXml ("plain.N75Preset", "<N75/>"), plain));
    EXPECT_EQ (plain.fmt, 1);
    EXPECT_TRUE (plain.values.empty());
}

TEST_F (PresetFiles, RoundTripsEveryStoredFieldInTheFixedLayout)
{
    PresetData data;
    data.name = "Ignored, the file names it";
    data.note = utf8 ("Say \"hi\" & <go> \xe2\x80\x94 caf\xc3\xa9");
    data.tags = { "warm", "dub", "x y" };
    // The writer is expected to store format 1 whatever stands here.
    data.fmt = 9;
    data.applyMode = true;
    data.channelMode = 2;
    // Given out of order on purpose: the map sorts by ID, which fixes the order in the file. The
    // last two are not finite and must not be written.
    data.values = { { "ct_b", 0.75f }, { "ct_a", -1.5f }, { "ct_c", 60.0f }, { "ct_d", 0.1f },
                    { "ct_nan", std::numeric_limits<float>::quiet_NaN() }, { "ct_inf", std::numeric_limits<float>::infinity() } };
    data.extras = { { "later", "not written" } };

    // Neither parent folder exists yet, so the write has to create them.
    const auto f = scratch.path ("Sub/Folder/Lead.N75Preset");
    ASSERT_TRUE (writePresetFile (f, data, nullptr));

    // 0.1f as XmlElement::setAttribute writes the double it widens to.
    juce::XmlElement probe ("p");
    // 0.1f widens to a double slightly off 0.1. Letting JUCE format it avoids copying its digits
    // into the test.
    probe.setAttribute ("v", (double) 0.1f);
    const auto tenth = probe.getStringAttribute ("v").toStdString();

    // The order is fixed: parameters, name, note, tags, version code. Characters outside ASCII
    // become decimal references, such as U+2014 as &#8212;. With no processor, 60 is written as
    // the plain double "60.0".
    EXPECT_EQ (xmlTextOf (f),
               header + "<N75 fmt=\"1\">" + paramElement ("ct_a", "-1.5") + paramElement ("ct_b", "0.75")
                   + paramElement ("ct_c", "60.0") + paramElement ("ct_d", tenth)
                   + extraElement ("n75_presetname", "Ignored, the file names it")
                   + extraElement ("n75_presetnote", "Say &quot;hi&quot; &amp; &lt;go&gt; &#8212; caf&#233;")
                   + extraElement ("n75_presettags", "warm, dub, x y") + extraElement ("ct_n75_versioncode", "65792")
                   + "</N75>");
    EXPECT_EQ (namesIn (f.getParentDirectory()), juce::StringArray ("Lead.N75Preset"));

    PresetData back;
    ASSERT_TRUE (readPresetFile (f, back));
    EXPECT_EQ (back.name, "Lead");
    EXPECT_EQ (back.note, data.note);
    EXPECT_EQ (back.tags, data.tags);
    EXPECT_EQ (back.fmt, 1);
    EXPECT_FALSE (back.applyMode);
    EXPECT_EQ (back.channelMode, 0);
    EXPECT_TRUE (back.extras.empty());

    const std::map<juce::String, float> finite { { "ct_a", -1.5f }, { "ct_b", 0.75f }, { "ct_c", 60.0f }, { "ct_d", 0.1f } };
    // Exact equality of floats: even 0.1f must survive the way through text.
    EXPECT_EQ (back.values, finite);

    // A second write replaces the first in place.
    data.values = { { "ct_a", 2.0f } };
    ASSERT_TRUE (writePresetFile (f, data, nullptr));
    // Reads into the data filled earlier. Four old values must give way to the single new one, so
    // the reader replaces the map and does not merge into it.
    ASSERT_TRUE (readPresetFile (f, back));
    EXPECT_EQ (back.values, (std::map<juce::String, float> { { "ct_a", 2.0f } }));
    EXPECT_EQ (namesIn (f.getParentDirectory()), juce::StringArray ("Lead.N75Preset"));
}

TEST_F (PresetFiles, WritesEachValueWithTheDecimalsOfItsParameter)
{
    RangesProcessor processor;
    struct Case { const char* id; float value; const char* text; };
    // Values are fitted to the range before formatting: 60.4 snaps to 60 and 99 is held at the
    // maximum of 67. -0.04 rounds to zero and loses its minus sign. Where no step gives usable
    // decimals, as for "free" and "odd", up to six are written and trailing zeros trimmed.
    const Case cases[] = {
        { "step", 60.0f, "60" }, { "step", 60.4f, "60" }, { "step", 99.0f, "67" },
        { "fine", 0.75f, "0.750" }, { "fine", 0.0f, "0.000" }, { "fine", 0.12345f, "0.123" },
        { "signed", -12.34f, "-12.3" }, { "signed", -0.04f, "0.0" },
        { "skewed", 8000.4f, "8000" },
        { "half", 3.5f, "3.5" },                          // the range start needs a decimal
        { "free", 0.123456789f, "0.123457" }, { "free", 1.0f, "1" }, { "free", -0.0000001f, "0" }, { "free", 0.5f, "0.5" },
        { "odd", 0.25f, "0.25" },                         // a step six decimals cannot hold
        { "switch", 1.0f, "1" }, { "choice", 2.0f, "2" },
    };

    for (const auto& c : cases)
    {
        PresetData data;
        data.values[c.id] = c.value;
        const auto f = scratch.path ("p.N75Preset");
        ASSERT_TRUE (writePresetFile (f, data, &processor));
        // The search is for the whole element with its closing quote, so "60" is not satisfied by
        // "60.0".
        EXPECT_NE (xmlTextOf (f).find (paramElement (c.id, c.text)), std::string::npos) << c.id << " " << c.value;
    }

    // An ID the processor does not have is written as a plain double.
    PresetData unknown;
    // With no parameter there is no range to take decimals from, so the text is the same as
    // without a processor.
    unknown.values["elsewhere"] = 60.0f;
    ASSERT_TRUE (writePresetFile (scratch.path ("u.N75Preset"), unknown, &processor));
    EXPECT_NE (xmlTextOf (scratch.path ("u.N75Preset")).find (paramElement ("elsewhere", "60.0")), std::string::npos);
}

TEST (PresetValueTexts, DecimalsAndRounding)
{
    struct Step { double x; int decimals; };
    // -1 means that six decimals do not hold the step. 0.01f is not exactly 0.01 as a double and
    // still gives 2, so a small miss is allowed. That miss is no fixed amount: 3.14159265 is
    // accepted at 5 decimals, off by about 0.0000027, while 0.123456789 is refused although six
    // decimals miss it by only about 0.0000002.
    for (const auto& s : { Step { 1.0, 0 }, Step { 0.1, 1 }, Step { 0.25, 2 }, Step { 0.001, 3 }, Step { -50.0, 0 },
                           Step { 0.0, 0 }, Step { 1e-13, 0 }, Step { 0.01f, 2 }, Step { 0.001f, 3 }, Step { 0.000001, 6 },
                           Step { 0.0000001, -1 }, Step { 0.123456789, -1 }, Step { 3.14159265, 5 } })
        EXPECT_EQ (decimalsForStep (s.x), s.decimals) << s.x;

    struct Text { double x; int n; const char* text; };
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A result that
    // rounds to zero carries no minus sign, so -0.0004 gives "0.000".
    for (const auto& t : { Text { 2.5, 0, "3" }, Text { -2.5, 0, "-3" }, Text { 0.125, 2, "0.13" }, Text { -0.125, 2, "-0.13" },
                           Text { -0.0004, 3, "0.000" }, Text { 1234.5678, 2, "1234.57" }, Text { -7.0, 1, "-7.0" },
                           Text { 0.05, 1, "0.1" }, Text { 15000.0, 0, "15000" }, Text { 1e15, 0, "1000000000000000" } })
        EXPECT_EQ (formatValueWithDecimals (t.x, t.n), t.text) << t.x << " " << t.n;

    struct Trimmed { double x; const char* text; };
    // Starts from six decimals, then drops trailing zeros and a bare point. Zeros before the point
    // stay, so 100 remains "100", while 0.0000004 has nothing left but "0".
    for (const auto& t : { Trimmed { 0.75, "0.75" }, Trimmed { 1.0, "1" }, Trimmed { 100.0, "100" }, Trimmed { -0.0000001, "0" },
                           Trimmed { -0.5, "-0.5" }, Trimmed { 0.0000004, "0" } })
        EXPECT_EQ (formatValueTrimmed (t.x), t.text) << t.x;
}

TEST_F (PresetFiles, AFailedSaveKeepsTheOldFileByteForByteAndLeavesNoTemporaryFile)
{
    PresetData old;
    old.note = "the old one";
    old.values["ct_a"] = 1.0f;
    const auto f = scratch.path ("Keep.N75Preset");
    ASSERT_TRUE (writePresetFile (f, old, nullptr));

    juce::MemoryBlock before;
    f.loadFileAsData (before);

    PresetData replacement;
    replacement.note = "the new one, which never arrives";
    replacement.values["ct_a"] = 2.0f;

    PresetData huge;
    // The note alone has as many characters as a preset file may have bytes, so with the elements
    // around it the file must exceed the limit.
    huge.note = juce::String::repeatedString ("n", (int) maxPresetFileBytes);

    struct Case { const char* what; std::function<bool()> save; };
    // Each guard object lives only inside its lambda. It is gone once save() returns, before the
    // checks below open the file again.
    const Case cases[] = {
        { "the disk takes only a few bytes", [&] { FileSizeLimit limit (64); return writePresetFile (f, replacement, nullptr); } },
        { "no file can be opened", [&] { NoFreeFileDescriptors none; return writePresetFile (f, replacement, nullptr); } },
        { "the rewrite of its texts fails", [&] { FileSizeLimit limit (64); return rewritePresetMetadata (f, replacement); } },
        { "larger than a preset may be", [&] { return writePresetFile (f, huge, nullptr); } },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (c.save()) << c.what;

        juce::MemoryBlock after;
        f.loadFileAsData (after);
        // Compares bytes and not parsed data, so even a rewrite with equal meaning would be
        // caught.
        EXPECT_EQ (after, before) << c.what;
        EXPECT_EQ (namesIn (scratch.get()), juce::StringArray ("Keep.N75Preset")) << c.what;
    }

    PresetData read;
    ASSERT_TRUE (readPresetFile (f, read));
    EXPECT_EQ (read.note, "the old one");
}

TEST_F (PresetFiles, RefusesLockedFilesAndFoldersBeforeWritingAnything)
{
    const auto locked = scratch.write ("Locked.N75Preset", "locked content");
    locked.setReadOnly (true);
    const auto folder = scratch.makeFolder ("Folder.N75Preset");
    folder.getChildFile ("inside").create();

    // The message for a locked file leaves the extension out, the one for a folder keeps it.
    EXPECT_EQ (checkPresetWritable (locked), "\"Locked\" is locked (read-only). Unlock it, then save again.");
    EXPECT_EQ (checkPresetWritable (folder), "\"Folder.N75Preset\" is a folder on disk, not a preset. Move it or remove it, then try again.");
    EXPECT_EQ (checkPresetWritable (scratch.path ("New.N75Preset")), "");
    // An empty string means only that there is no obstacle to report. An empty File gets one too,
    // although writePresetFile() refuses it below.
    EXPECT_EQ (checkPresetWritable (juce::File()), "");

    // Taken before the attempts, so a temporary file left by any of the four refused calls shows
    // as a difference.
    const auto namesBefore = namesIn (scratch.get());
    PresetData data;
    data.values["ct_a"] = 1.0f;

    EXPECT_FALSE (writePresetFile (locked, data, nullptr));
    EXPECT_FALSE (writePresetFile (folder, data, nullptr));
    EXPECT_FALSE (updatePresetNoteAndTags (locked, "n", {}));
    EXPECT_FALSE (writePresetFile (juce::File(), data, nullptr));

    EXPECT_EQ (locked.loadFileAsString(), "locked content");
    EXPECT_TRUE (folder.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (namesIn (scratch.get()), namesBefore);
}

TEST_F (PresetFiles, RewritesOnlyTheTextsOfAPreset)
{
    // "1e-3" and "0.750" are texts the writer would format differently without a processor. They
    // must come back letter for letter, which shows that parameters are not parsed and written
    // anew.
    const std::string params = paramElement ("ct_a", "0.750") + paramElement ("ct_b", "60") + paramElement ("ct_c", "1e-3");
    const auto f = putXml ("Texts.N75Preset",
        "<N75 fmt=\"1\">" + params + extraElement ("n75_presetnote", "old note") + extraElement ("custom", "kept")
        + extraElement ("n75_presetnote", "a second note") + extraElement ("ct_n75_versioncode", "65536")
        + extraElement ("ct_n75_wwidth", "900") + "</N75>");

    PresetData data;
    data.name = "New Name";
    data.note = "new note";
    data.tags = { "t1", " t2 ", "" };
    ASSERT_TRUE (rewritePresetMetadata (f, data));

    // The first note is replaced where it stands and the second removed; the name and tags had no
    // entry and are appended at the end. Tags are trimmed and the empty one dropped. The version
    // code stays 65536, whereas a full write stores 65792.
    EXPECT_EQ (xmlTextOf (f),
               header + "<N75 fmt=\"1\">" + params + extraElement ("n75_presetnote", "new note") + extraElement ("custom", "kept")
                   + extraElement ("ct_n75_versioncode", "65536") + extraElement ("ct_n75_wwidth", "900")
                   + extraElement ("n75_presetname", "New Name") + extraElement ("n75_presettags", "t1, t2") + "</N75>");

    // The note and tags alone; a channel-mode sentence does not survive.
    ASSERT_TRUE (updatePresetNoteAndTags (f, "Saved in MID mode. Plain words", { "solo" }));
    // The stored name stays "New Name", since this call passes no name.
    EXPECT_EQ (xmlTextOf (f),
               header + "<N75 fmt=\"1\">" + params + extraElement ("n75_presetnote", "Plain words") + extraElement ("custom", "kept")
                   + extraElement ("ct_n75_versioncode", "65536") + extraElement ("ct_n75_wwidth", "900")
                   + extraElement ("n75_presetname", "New Name") + extraElement ("n75_presettags", "solo") + "</N75>");

    // Text between the elements means nothing in a preset and is not kept.
    const auto withText = putXml ("WithText.N75Preset", "<N75 fmt=\"1\">words" + params + "more</N75>");
    ASSERT_TRUE (rewritePresetMetadata (withText, data));
    // 13 is the length of the opening N75 tag. Only the start is compared, because the name, note
    // and tag entries follow the parameters.
    EXPECT_EQ (xmlTextOf (withText).substr (0, header.size() + 13 + params.size()), header + "<N75 fmt=\"1\">" + params);

    // Nothing to rewrite: refused, nothing made or changed.
    const auto other = putXml ("Other.N75Preset", "<NOTN75/>");
    juce::MemoryBlock before;
    other.loadFileAsData (before);
    EXPECT_FALSE (rewritePresetMetadata (other, data));
    // Updating texts needs an existing preset; it must not create one.
    EXPECT_FALSE (updatePresetNoteAndTags (scratch.path ("Missing.N75Preset"), "n", {}));
    juce::MemoryBlock after;
    other.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_FALSE (scratch.path ("Missing.N75Preset").exists());
}

TEST (PresetExtraEntries, SetsTheFirstRemovesTheRestOrAppends)
{
    juce::XmlElement root ("N75");
    // A PARAM with the same ID as the entries below. setExtraEntry() must match on the tag as well
    // and leave this one alone.
    root.createNewChildElement ("PARAM")->setAttribute ("id", "w");
    for (const auto* value : { "1", "2" })
    {
        auto* e = root.createNewChildElement ("EXTRA");
        e->setAttribute ("id", "w");
        e->setAttribute ("value", value);
    }

    setExtraEntry (root, "w", 640);
    setExtraEntry (root, "t", "text");
    // The first "w" takes the new value in place, the second is removed, and "t", which had no
    // entry, is appended.
    EXPECT_EQ (root.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<N75><PARAM id=\"w\"/><EXTRA id=\"w\" value=\"640\"/><EXTRA id=\"t\" value=\"text\"/></N75>");
}

TEST_F (PresetFiles, ManyThreadsReadOneFileAtOnce)
{
    PresetData data;
    data.note = "shared";
    // Halves are exact in binary and in short decimal text, so ct_7 can be compared with 3.5
    // exactly.
    for (int i = 0; i < 59; ++i)
        data.values["ct_" + juce::String (i)] = (float) i * 0.5f;

    const auto f = scratch.path ("Shared.N75Preset");
    ASSERT_TRUE (writePresetFile (f, data, nullptr));

    // The threads share the file and this counter; it is the one captured object they write, hence
    // atomic. Each read goes into a local PresetData.
    std::atomic<int> failures { 0 };
    std::vector<std::thread> readers;

    for (int t = 0; t < 4; ++t)
        readers.emplace_back ([&]
        {
            for (int i = 0; i < 50; ++i)
            {
                PresetData read;
                // The count is tested before operator[], which would insert a missing ID and
                // change the size.
                if (! readPresetFile (f, read) || read.values.size() != 59 || read.note != "shared"
                      || read.values["ct_7"] != 3.5f)
                    ++failures;
            }
        });

    // Joined before the counter is read, and before the locals captured by reference go out of
    // scope.
    for (auto& r : readers)
        r.join();

    EXPECT_EQ (failures.load(), 0);
}

//==================================================================================================
TEST_F (DefaultPreset, KeepsTheWindowWidthAcrossRewritesAndNowhereElse)
{
    // 0 stands for no stored width, which includes the case of no Default at all.
    EXPECT_EQ (readDefaultWindowWidth(), 0);
    // 570 and 2285 lie just outside the accepted 571 to 2284, and are refused before a file is
    // made.
    EXPECT_FALSE (storeDefaultWindowWidth (570));
    EXPECT_FALSE (storeDefaultWindowWidth (2285));
    EXPECT_FALSE (file.exists());

    // No Default yet: one holding only the note and the width, which carries no sound.
    ASSERT_TRUE (storeDefaultWindowWidth (900));
    EXPECT_EQ (xmlTextOf (file),
               header + "<N75 fmt=\"1\">"
                   + extraElement ("n75_presetnote", "Window size only - no startup sound is stored here yet. Save over this preset to set one.")
                   + extraElement ("ct_n75_wwidth", "900") + "</N75>");
    EXPECT_EQ (readDefaultWindowWidth(), 900);

    PresetData read;
    ASSERT_TRUE (readPresetFile (file, read));
    EXPECT_TRUE (read.values.empty());
    EXPECT_EQ (read.name, "Default");

    // Saving a sound over the Default keeps the width; any other preset never gets one.
    PresetData sound;
    sound.values["ct_a"] = 1.0f;
    // The data carries no width, so the 900 found afterwards can only have come from the file
    // being replaced.
    ASSERT_TRUE (writePresetFile (file, sound, nullptr));
    EXPECT_EQ (readDefaultWindowWidth(), 900);
    EXPECT_NE (xmlTextOf (file).find (extraElement ("ct_n75_versioncode", "65792") + extraElement ("ct_n75_wwidth", "900")),
               std::string::npos);

    // Placed in the bank root as well, so being in that folder is not enough to get a width.
    const auto other = getBankRoot().getChildFile ("Not Default.N75Preset");
    ASSERT_TRUE (writePresetFile (other, sound, nullptr));
    EXPECT_EQ (xmlTextOf (other).find ("ct_n75_wwidth"), std::string::npos);
    // The fixture clears only the Default, so this file has to be removed here.
    other.deleteFile();

    // A new width replaces the old one and keeps the sound.
    ASSERT_TRUE (storeDefaultWindowWidth (2284));
    EXPECT_EQ (readDefaultWindowWidth(), 2284);
    ASSERT_TRUE (readPresetFile (file, read));
    EXPECT_EQ (read.values, sound.values);
    const auto text = xmlTextOf (file);
    // The first and last occurrence are the same, so the old entry was replaced and not joined by
    // a second one.
    EXPECT_EQ (text.find ("ct_n75_wwidth"), text.rfind ("ct_n75_wwidth"));
}

TEST_F (DefaultPreset, ReadsOnlyAWidthInRange)
{
    struct Case { std::string extras; int width; };
    // A fraction is brought to a whole number, 900.4 to 900, and anything unusable gives 0. The
    // first entry alone decides: 5 followed by 800 gives 0 and does not fall back to the 800.
    const Case cases[] = {
        { extraElement ("ct_n75_wwidth", "571"), 571 }, { extraElement ("ct_n75_wwidth", "2284"), 2284 },
        { extraElement ("ct_n75_wwidth", "570"), 0 }, { extraElement ("ct_n75_wwidth", "2285"), 0 },
        { extraElement ("ct_n75_wwidth", "900.4"), 900 }, { extraElement ("ct_n75_wwidth", "nan"), 0 },
        { extraElement ("ct_n75_wwidth", "1e300"), 0 }, { extraElement ("ct_n75_wwidth", "wide"), 0 },
        { extraElement ("ct_n75_wwidth", "700") + extraElement ("ct_n75_wwidth", "800"), 700 },
        { extraElement ("ct_n75_wwidth", "5") + extraElement ("ct_n75_wwidth", "800"), 0 },
        { "", 0 },
    };

    for (const auto& c : cases)
    {
        const auto bytes = container (header + "<N75 fmt=\"1\">" + c.extras + "</N75>");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        EXPECT_EQ (readDefaultWindowWidth(), c.width) << c.extras;
    }

    // A valid container with a usable width, but under the wrong root element, so the width must
    // not count.
    const auto notPreset = container (header + "<Other>" + extraElement ("ct_n75_wwidth", "900") + "</Other>");
    file.replaceWithData (notPreset.getData(), notPreset.getSize());
    EXPECT_EQ (readDefaultWindowWidth(), 0);
    EXPECT_FALSE (storeDefaultWindowWidth (900));    // a damaged Default is not overwritten
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, notPreset);
}

TEST_F (DefaultPreset, DescribesAFailedWrite)
{
    // Neither a missing file nor an empty File has a cause of its own to name, so both get the
    // general text, as does an ordinary writable file below.
    EXPECT_EQ (describeDefaultWriteError (file), "Cannot write the Default to the bank.");
    EXPECT_EQ (describeDefaultWriteError (juce::File()), "Cannot write the Default to the bank.");

    file.create();
    EXPECT_EQ (describeDefaultWriteError (file), "Cannot write the Default to the bank.");
    file.setReadOnly (true);
    EXPECT_EQ (describeDefaultWriteError (file), "The Default is locked. Unlock it.");
    // The lock that is described also makes storing a width fail.
    EXPECT_FALSE (storeDefaultWindowWidth (900));
    file.setReadOnly (false);
    file.deleteFile();

    // The file had to be deleted first, as a folder cannot take the path of an existing file.
    file.createDirectory();
    EXPECT_EQ (describeDefaultWriteError (file), "The Default is a folder. Remove it.");
    EXPECT_FALSE (storeDefaultWindowWidth (900));
    // The refused store must not clear the folder out of its way.
    EXPECT_TRUE (file.isDirectory());
}

//==================================================================================================
TEST (PresetVersions, VersionCodesAndStoredValues)
{
    struct Case { const char* text; int code; };
    // Texts that are negative or no number give 0, and one too large for an int is held at
    // INT_MAX: 99999999999 is far above 2147483647. The null entry stands for a missing attribute.
    for (const auto& c : { Case { "65792", 65792 }, Case { "1", 1 }, Case { "0", 0 }, Case { "-5", 0 }, Case { "abc", 0 },
                           Case { "99999999999", INT_MAX }, Case { nullptr, 0 } })
    {
        juce::XmlElement e ("N75");
        // Skipped for null, so the attribute is really absent and not just empty.
        if (c.text != nullptr)
            e.setAttribute ("ct_n75_versioncode", c.text);
        EXPECT_EQ (readVersionCodeAttribute (e), c.code) << (c.text != nullptr ? c.text : "(none)");
    }

    EXPECT_EQ (mapLegacyParameterId ("ct_n75_delaya_s"), "ct_n75_delaya_s");

    juce::XmlElement state ("N75");
    auto* p = state.createNewChildElement ("PARAM");
    p->setAttribute ("id", "a");
    p->setAttribute ("value", 0.5);
    std::map<juce::String, float> map { { "a", 0.5f } };

    // The two stores work directly on the XML tree and on the map, so what is set through them can
    // be checked in state and map at the end.
    n75p::SessionValues session (state);
    n75p::PresetValues preset (map);

    // Used through the common base, so both stores have to meet the same expectations. The
    // fallback of 9.0 differs from the stored numbers, which tells a found value from a missing
    // one.
    for (n75p::StoredValues* values : { (n75p::StoredValues*) &session, (n75p::StoredValues*) &preset })
    {
        EXPECT_TRUE (values->has ("a"));
        EXPECT_FALSE (values->has ("b"));
        EXPECT_EQ (values->get ("a", 9.0), 0.5);
        EXPECT_EQ (values->get ("b", 9.0), 9.0);

        // Neither NaN nor infinity may replace the 0.5 already stored.
        values->set ("a", std::numeric_limits<double>::quiet_NaN());
        values->set ("a", std::numeric_limits<double>::infinity());
        values->set ("c", 1e300);    // no float holds it, so not the preset either
        EXPECT_EQ (values->get ("a", 9.0), 0.5);

        values->set ("b", 2.0);
        EXPECT_EQ (values->get ("b", 9.0), 2.0);

        // Code 0 is also what a missing version code reads as. Migrating from it must leave this
        // value alone.
        migrateForVersionCode (0, *values);
        EXPECT_EQ (values->get ("a", 9.0), 0.5);
    }

    // The XML keeps a, b and c, since its text can hold 1e300. The map of floats below ends with a
    // and b only.
    EXPECT_EQ (state.getNumChildElements(), 3);    // b and c added as PARAM children
    EXPECT_EQ (map, (std::map<juce::String, float> { { "a", 0.5f }, { "b", 2.0f } }));
}
