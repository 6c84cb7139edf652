#include "processor/MidiMapFileActions.h"
#include "storage/Platform.h"
#include "support/FileLimits.h"
#include "support/MidiMapFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/stat.h>

using testsupport::MapInstance;
using Ids = std::map<int, juce::String>;

namespace
{
    class MidiMapFiles : public testsupport::MidiMapFolderTest
    {
    protected:
        static juce::File mapFile (const juce::String& name) { return MidiMapManager::getMapFolder().getChildFile (name); }

        static juce::File writeRaw (const juce::String& name, const juce::String& text)
        {
            const auto f = mapFile (name);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (text, false, false, "\n");
            return f;
        }

        static juce::File writeMap (const juce::String& name, const juce::String& body)
        {
            return writeRaw (name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<N75MIDIMAP>\n" + body + "\n</N75MIDIMAP>\n");
        }

        static juce::String cc (int n, const char* id)
        {
            return "<map cc=\"" + juce::String (n) + "\" param=\"" + id + "\"/>";
        }

        static juce::String note (int n, const char* id)
        {
            return "<note n=\"" + juce::String (n) + "\" param=\"" + id + "\"/>";
        }

        // The mappings a file holds, as a fresh parse reads them.
        static std::pair<Ids, Ids> readBack (const juce::File& file)
        {
            MapInstance reader;
            MidiMapManager::Table c, n;

            if (! reader.map.parseMapFile (file, c, n))
                ADD_FAILURE() << "cannot parse " << file.getFullPathName();

            Ids ccs, notes;

            for (int i = 0; i < midiMapSlotCount; ++i)
            {
                if (c[(size_t) i] >= 0)
                    ccs[i] = reader.map.getParameterId (c[(size_t) i]);

                if (n[(size_t) i] >= 0)
                    notes[i] = reader.map.getParameterId (n[(size_t) i]);
            }

            return { ccs, notes };
        }

        static juce::StringArray folderEntries (const juce::File& folder)
        {
            juce::StringArray names;

            // Hidden entries included: a leftover temporary file would be one.
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());

            names.sort (false);
            return names;
        }
    };
}

//==================================================================================================
TEST_F (MidiMapFiles, WritesTheExactFormat)
{
    MapInstance i;
    const auto target = mapFile ("Out.n75midi");

    ASSERT_TRUE (i.map.writeMapFile (target));
    EXPECT_EQ (target.loadFileAsString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<N75MIDIMAP/>\r\n");

    i.learnNote ("ct_n75_pitch_s", 60);
    i.learnNote ("ct_n75_hold_b", 20);
    i.learnCc ("ct_n75_outmixmaster_s", 119);
    i.learnCc ("ct_n75_inmixin_s", 7);

    ASSERT_TRUE (i.map.writeMapFile (target));
    EXPECT_EQ (target.loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<N75MIDIMAP>\r\n"
               "  <map cc=\"7\" param=\"ct_n75_inmixin_s\"/>\r\n"
               "  <map cc=\"119\" param=\"ct_n75_outmixmaster_s\"/>\r\n"
               "  <note n=\"20\" param=\"ct_n75_hold_b\"/>\r\n"
               "  <note n=\"60\" param=\"ct_n75_pitch_s\"/>\r\n"
               "</N75MIDIMAP>\r\n");

    // Written through a temporary file that does not stay behind.
    EXPECT_EQ (folderEntries (target.getParentDirectory()), juce::StringArray ("Out.n75midi"));
}

TEST_F (MidiMapFiles, ReadingDropsInvalidEntriesOneByOne)
{
    const struct Case
    {
        const char* what;
        juce::String body;
        Ids ccs, notes;
    } cases[] {
        { "controllers that may not be mapped",
          cc (0, "ct_n75_tune_s") + cc (1, "ct_n75_pana_s") + cc (119, "ct_n75_panb_s") + cc (120, "ct_n75_adjust_s")
              + cc (127, "ct_n75_algo_s") + cc (130, "ct_n75_ram_s") + cc (-3, "ct_n75_lfodepth_s")
              + cc (64, "ct_n75_lforate_s"),
          { { 0, "ct_n75_tune_s" }, { 119, "ct_n75_panb_s" } }, {} },
        { "unknown and unlisted IDs",
          cc (5, "ct_n75_nosuch_s") + cc (6, "ct_n75_infodump_b") + cc (7, "CT_N75_TUNE_S") + "<map cc=\"8\"/>"
              + note (9, "ct_n75_infodump_b"),
          {}, {} },
        { "number texts",
          "<map cc=\" +7\" param=\"ct_n75_tune_s\"/><map cc=\"9abc\" param=\"ct_n75_pana_s\"/>"
          "<map cc=\"abc\" param=\"ct_n75_panb_s\"/><map cc=\"99999999999999999999\" param=\"ct_n75_adjust_s\"/>"
          "<map cc=\"-99999999999999999999\" param=\"ct_n75_ram_s\"/><map cc=\"1e2\" param=\"ct_n75_algo_s\"/>"
          "<map cc=\"nan\" param=\"ct_n75_lfoshape_s\"/><map CC=\"11\" param=\"ct_n75_lforate_s\"/>"
          "<note n=\"\t-0\" param=\"ct_n75_mute_b\"/>",
          { { 7, "ct_n75_tune_s" }, { 9, "ct_n75_pana_s" }, { 0, "ct_n75_lfoshape_s" } }, { { 0, "ct_n75_mute_b" } } },
        { "element names ignore case, other elements are skipped",
          "<MAP cc=\"3\" param=\"ct_n75_tune_s\"/><Note n=\"4\" param=\"ct_n75_hold_b\"/>"
          "<mapping cc=\"5\" param=\"ct_n75_pana_s\"/><group><map cc=\"6\" param=\"ct_n75_panb_s\"/></group>",
          { { 3, "ct_n75_tune_s" } }, { { 4, "ct_n75_hold_b" } } },
        { "notes only for the seven note parameters, inside 0..127",
          note (10, "ct_n75_inmixin_s") + note (128, "ct_n75_hold_b") + note (-1, "ct_n75_mute_b")
              + note (127, "ct_n75_reverse_b"),
          {}, { { 127, "ct_n75_reverse_b" } } },
        { "the first note wins, the last entry of a parameter wins",
          note (30, "ct_n75_hold_b") + note (30, "ct_n75_mute_b") + note (31, "ct_n75_sidechain_b")
              + note (33, "ct_n75_sidechain_b") + cc (20, "ct_n75_tune_s") + cc (20, "ct_n75_pana_s")
              + cc (21, "ct_n75_panb_s") + cc (22, "ct_n75_panb_s"),
          { { 20, "ct_n75_pana_s" }, { 22, "ct_n75_panb_s" } },
          { { 30, "ct_n75_hold_b" }, { 33, "ct_n75_sidechain_b" } } },
        { "pitch after hold inside its reach is dropped", note (55, "ct_n75_hold_b") + note (60, "ct_n75_pitch_s"),
          {}, { { 55, "ct_n75_hold_b" } } },
        { "hold after pitch inside its reach is dropped", note (60, "ct_n75_pitch_s") + note (55, "ct_n75_hold_b"),
          {}, { { 60, "ct_n75_pitch_s" } } },
        { "outside the reach both stay", note (60, "ct_n75_pitch_s") + note (47, "ct_n75_hold_b"),
          {}, { { 47, "ct_n75_hold_b" }, { 60, "ct_n75_pitch_s" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MapInstance i;
        i.footswitch = 64;
        const auto f = writeMap ("In.n75midi", c.body);

        ASSERT_TRUE (i.map.loadFromFile (f));
        EXPECT_EQ (i.ccIds(), c.ccs);
        EXPECT_EQ (i.noteIds(), c.notes);
    }

    MapInstance i;
    ASSERT_TRUE (i.map.loadFromFile (writeRaw ("Lower.n75midi", "<n75midimap><map cc=\"7\" param=\"ct_n75_tune_s\"/></n75midimap>")));
    EXPECT_EQ (i.ccIds(), (Ids { { 7, "ct_n75_tune_s" } }));
}

TEST_F (MidiMapFiles, RefusedFilesChangeNothing)
{
    const auto deep = juce::String::repeatedString ("<a>", 200000);

    juce::String entities ("<?xml version=\"1.0\"?>\n<!DOCTYPE N75MIDIMAP [\n<!ENTITY a \"aaaaaaaaaa\">\n");

    for (char e = 'b'; e <= 'j'; ++e)
        entities << "<!ENTITY " << e << " \"" << juce::String::repeatedString (juce::String ("&") + (char) (e - 1) + ";", 10)
                 << "\">\n";

    entities << "]>\n<N75MIDIMAP><map cc=\"7\" param=\"&j;\"/></N75MIDIMAP>\n";

    const juce::String valid = "<N75MIDIMAP>" + cc (9, "ct_n75_pana_s") + "</N75MIDIMAP>";
    const juce::String huge = valid + "<!--" + juce::String::repeatedString ("x", (int) midiMapMaximumFileBytes) + "-->";

    const struct Case
    {
        const char* what;
        juce::String content;   // "<folder>": a folder stands there; "<fifo>": a named pipe; "<none>": nothing
        const char* error;
    } cases[] {
        { "not XML", "cc=7 param=ct_n75_tune_s", "The file is not a MIDI map: it is not valid XML." },
        { "broken XML", "<N75MIDIMAP><map cc=\"7\"", "The file is not a MIDI map: it is not valid XML." },
        { "another root", "<MIDIMAP>" + cc (7, "ct_n75_tune_s") + "</MIDIMAP>",
          "The file is not a MIDI map: its root element is not N75MIDIMAP." },
        { "document type with entities", entities, "The file is not a MIDI map: it holds a document type declaration." },
        { "deep nesting", "<N75MIDIMAP>" + deep, "The file is not a MIDI map: its elements are nested too deeply." },
        { "deep nesting before damage", "<N75MIDIMAP>" + juce::String::repeatedString ("<a>", 20) + "&bad;",
          "The file is not a MIDI map: its elements are nested too deeply." },
        { "a lower-case document type", "<!doctype N75MIDIMAP><N75MIDIMAP/>",
          "The file is not a MIDI map: it holds a document type declaration." },
        // JUCE's parser ends the element at the unquoted value and recurses through what a scan
        // that took the quote as a value would skip; on the second it loops forever.
        { "deep nesting behind a quote", "<N75MIDIMAP><x a=b \"" + deep + "\">",
          "The file is not a MIDI map: it is not valid XML." },
        { "processing instruction in an element", "<N75MIDIMAP><?x?>t" + cc (7, "ct_n75_tune_s") + "</N75MIDIMAP>",
          "The file is not a MIDI map: it is not valid XML." },
        { "above the size cap", huge, "The file is too large to be a MIDI map." },
        { "a folder", "<folder>", "That is a folder, not a MIDI map file." },
        { "a named pipe", "<fifo>", "That is not a regular file, so it cannot be a MIDI map." },
        { "missing", "<none>", "The MIDI map file could not be found." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidiMapManager::getMapFolder().deleteRecursively (false);
        const auto current = writeMap ("Current.n75midi", cc (3, "ct_n75_tune_s"));
        MapInstance i;
        i.learnCc ("ct_n75_pana_s", 4);
        i.map.dirty = false;

        const auto f = mapFile ("Bad.n75midi");

        if (c.content == "<folder>")
            f.createDirectory();
        else if (c.content == "<fifo>")
            ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0);   // opening one to read would block
        else if (c.content != "<none>")
            f.replaceWithText (c.content, false, false, "\n");

        const bool regularFile = f.existsAsFile() && c.content != "<fifo>";
        const auto before = regularFile ? f.loadFileAsString() : juce::String();
        juce::String error;

        EXPECT_FALSE (i.map.loadFromFile (f, &error));
        EXPECT_EQ (error, juce::String (c.error));
        EXPECT_EQ (i.ccIds(), (Ids { { 3, "ct_n75_tune_s" }, { 4, "ct_n75_pana_s" } }));
        EXPECT_FALSE (i.map.dirty.load());
        EXPECT_EQ (i.map.savedCcToParam[3], i.index ("ct_n75_tune_s"));
        EXPECT_EQ (i.map.savedCcToParam[4], -1);

        if (regularFile)
        {
            EXPECT_EQ (f.loadFileAsString(), before);
        }

        EXPECT_EQ (readBack (current).first, (Ids { { 3, "ct_n75_tune_s" } }));
    }
}

//==================================================================================================
TEST_F (MidiMapFiles, TextThatIsNotStrictUtf8IsRefused)
{
    // JUCE's own check lets these through; an overlong form reads as another character than the
    // bytes show, and the string walkers step by the lead byte.
    const std::string head = "<N75MIDIMAP><map cc=\"7\" param=\"ct_n75_tune_s\"/><!-- ";

    for (const std::string& bad : { std::string ("\xc1\x85"), std::string ("\xc0\x80"), std::string ("\xed\xa0\x80") })
    {
        const auto bytes = head + bad + " --></N75MIDIMAP>";
        const auto f = mapFile ("Bad.n75midi");
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithData (bytes.data(), bytes.size()));
        MapInstance i;
        juce::String error;

        EXPECT_FALSE (i.map.loadFromFile (f, &error));
        EXPECT_EQ (error, "The file is not a MIDI map: it is not UTF-8 text.");
        EXPECT_TRUE (i.ccIds().empty());

        juce::MemoryBlock after;
        ASSERT_TRUE (f.loadFileAsData (after));
        EXPECT_EQ (after, juce::MemoryBlock (bytes.data(), bytes.size()));
    }
}

TEST_F (MidiMapFiles, StartUpLoadsCurrentElseDefaultAndWritesNothing)
{
    const struct Case
    {
        const char* what;
        juce::String current, fallback;   // "": absent, "<folder>": a folder
        Ids expected;
    } cases[] {
        { "empty folder", "", "", {} },
        { "current", cc (7, "ct_n75_tune_s"), cc (8, "ct_n75_pana_s"), { { 7, "ct_n75_tune_s" } } },
        { "default only", "", cc (8, "ct_n75_pana_s"), { { 8, "ct_n75_pana_s" } } },
        { "damaged current", "<broken", cc (8, "ct_n75_pana_s"), { { 8, "ct_n75_pana_s" } } },
        { "current is a folder", "<folder>", cc (8, "ct_n75_pana_s"), { { 8, "ct_n75_pana_s" } } },
        { "damaged default", "", "<broken", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto folder = MidiMapManager::getMapFolder();
        folder.deleteRecursively (false);

        for (auto [file, content] : { std::pair (MidiMapManager::getCurrentFile(), c.current),
                                      std::pair (MidiMapManager::getDefaultFile(), c.fallback) })
        {
            if (content == "<folder>")
                file.createDirectory();
            else if (content == "<broken")
                writeRaw (file.getFileName(), content);
            else if (content.isNotEmpty())
                writeMap (file.getFileName(), content);
        }

        const auto entriesBefore = folder.isDirectory() ? folderEntries (folder) : juce::StringArray();
        MapInstance i;

        EXPECT_EQ (i.ccIds(), c.expected);
        EXPECT_FALSE (i.map.dirty.load());

        for (int s = 0; s < midiMapSlotCount; ++s)
        {
            EXPECT_EQ (i.map.savedCcToParam[(size_t) s], i.map.ccToParam[(size_t) s].load());
            EXPECT_EQ (i.map.savedNoteToParam[(size_t) s], i.map.noteToParam[(size_t) s].load());
        }

        EXPECT_TRUE (i.map.saveCurrentIfChanged());   // nothing changed: nothing written
        EXPECT_EQ (folder.isDirectory() ? folderEntries (folder) : juce::StringArray(), entriesBefore);
    }
}

TEST_F (MidiMapFiles, FirstFlushAfterAnEditCreatesCurrentFromDefault)
{
    writeMap ("Default.n75midi", cc (8, "ct_n75_pana_s"));
    MapInstance i;
    i.learnCc ("ct_n75_tune_s", 9);

    ASSERT_TRUE (i.map.saveCurrentIfChanged());
    EXPECT_FALSE (i.map.dirty.load());
    EXPECT_EQ (readBack (MidiMapManager::getCurrentFile()).first,
               (Ids { { 8, "ct_n75_pana_s" }, { 9, "ct_n75_tune_s" } }));

    MidiMapManager::getMapFolder().deleteRecursively (false);
    MapInstance fresh;
    fresh.learnNote ("ct_n75_hold_b", 30);
    ASSERT_TRUE (fresh.map.saveCurrentIfChanged());   // creates the folder
    EXPECT_EQ (readBack (MidiMapManager::getCurrentFile()).second, (Ids { { 30, "ct_n75_hold_b" } }));
}

//==================================================================================================
TEST_F (MidiMapFiles, TwoInstancesMergeThroughTheCurrentFile)
{
    writeMap ("Current.n75midi", cc (20, "ct_n75_adjust_s") + cc (21, "ct_n75_algo_s") + note (90, "ct_n75_mute_b"));
    MapInstance a, b;

    a.learnCc ("ct_n75_tune_s", 7);
    a.map.unmapParameter (a.index ("ct_n75_adjust_s"));
    a.learnNote ("ct_n75_pitch_s", 60);
    b.learnCc ("ct_n75_pana_s", 10);
    b.learnNote ("ct_n75_hold_b", 55);   // inside A's new pitch reach: B's later edit wins

    ASSERT_TRUE (a.map.saveCurrentIfChanged());
    ASSERT_TRUE (b.map.saveCurrentIfChanged());

    const Ids ccs { { 7, "ct_n75_tune_s" }, { 10, "ct_n75_pana_s" }, { 21, "ct_n75_algo_s" } };
    const Ids notes { { 55, "ct_n75_hold_b" }, { 90, "ct_n75_mute_b" } };

    EXPECT_EQ (readBack (MidiMapManager::getCurrentFile()), std::pair (ccs, notes));
    EXPECT_EQ (b.ccIds(), ccs);     // A's learn and A's removal adopted
    EXPECT_EQ (b.noteIds(), notes);

    // A adopts B's edits at its next flush, and its own edits are no longer edits.
    a.map.dirty = true;
    ASSERT_TRUE (a.map.saveCurrentIfChanged());
    EXPECT_EQ (a.ccIds(), ccs);
    EXPECT_EQ (a.noteIds(), notes);
}

TEST_F (MidiMapFiles, FailedFlushKeepsTheEditPending)
{
    const auto current = writeMap ("Current.n75midi", cc (20, "ct_n75_adjust_s"));
    const auto original = current.loadFileAsString();
    MapInstance i;
    i.learnCc ("ct_n75_tune_s", 7);

    // A non-empty folder where the file should be: the write must fail.
    current.deleteFile();
    current.createDirectory();
    current.getChildFile ("occupied").replaceWithText ("x");

    EXPECT_FALSE (i.map.saveCurrentIfChanged());
    EXPECT_TRUE (i.map.dirty.load());
    EXPECT_TRUE (current.getChildFile ("occupied").existsAsFile());
    EXPECT_EQ (folderEntries (current.getParentDirectory()), juce::StringArray ("Current.n75midi"));

    // The disk is back as the failed write left it; a further edit comes along.
    current.deleteRecursively (false);
    current.replaceWithText (original);
    i.learnCc ("ct_n75_pana_s", 8);

    ASSERT_TRUE (i.map.saveCurrentIfChanged());
    const Ids expected { { 7, "ct_n75_tune_s" }, { 8, "ct_n75_pana_s" }, { 20, "ct_n75_adjust_s" } };
    EXPECT_EQ (readBack (current).first, expected);
    EXPECT_EQ (i.ccIds(), expected);
    EXPECT_FALSE (i.map.dirty.load());
}

TEST_F (MidiMapFiles, LoadingAUserMapReplacesTheLiveMapAndTheFlushWritesIt)
{
    writeMap ("Current.n75midi", cc (20, "ct_n75_adjust_s") + note (40, "ct_n75_mute_b"));
    const auto user = writeMap ("Mine.n75midi", cc (9, "ct_n75_pana_s") + note (40, "ct_n75_hold_b"));
    const auto userText = user.loadFileAsString();
    const auto userTime = platform::modificationTimeNs (user);

    MapInstance i;
    ASSERT_EQ (loadChosenMidiMapFile (i.map, user), "");

    const auto expected = std::pair (Ids { { 9, "ct_n75_pana_s" } }, Ids { { 40, "ct_n75_hold_b" } });
    EXPECT_EQ (std::pair (i.ccIds(), i.noteIds()), expected);
    EXPECT_EQ (readBack (MidiMapManager::getCurrentFile()), expected);
    EXPECT_FALSE (i.map.dirty.load());
    EXPECT_EQ (user.loadFileAsString(), userText);
    EXPECT_EQ (platform::modificationTimeNs (user), userTime);

    EXPECT_EQ (loadChosenMidiMapFile (i.map, juce::File()), "");   // a cancelled chooser changes nothing
    EXPECT_FALSE (i.map.dirty.load());
}

// Every failing action says what went wrong and what stayed as it was; the live map and the files
// are left as they were.
TEST_F (MidiMapFiles, FailingActionsSaySoAndChangeNothing)
{
    const auto current = writeMap ("Current.n75midi", cc (20, "ct_n75_adjust_s"));
    const auto currentText = current.loadFileAsString();
    const auto foreign = writeRaw ("Foreign.n75midi", "<?xml version=\"1.0\"?>\n<OTHER/>\n");
    MapInstance i;

    EXPECT_EQ (loadChosenMidiMapFile (i.map, foreign),
               "\"Foreign.n75midi\" was not loaded. The file is not a MIDI map: its root element is not N75MIDIMAP. "
               "Your MIDI mappings are unchanged.");
    EXPECT_EQ (loadChosenMidiMapFile (i.map, mapFile ("Gone.n75midi")),
               "\"Gone.n75midi\" was not loaded. The MIDI map file could not be found. Your MIDI mappings are unchanged.");
    EXPECT_EQ (i.ccIds(), (Ids { { 20, "ct_n75_adjust_s" } }));
    EXPECT_FALSE (i.map.dirty.load());

    // Loaded, but the Current file cannot take it: the load stands and the flush waits.
    const auto user = writeMap ("Mine.n75midi", cc (9, "ct_n75_pana_s"));
    current.deleteFile();
    current.createDirectory();
    current.getChildFile ("occupied").replaceWithText ("x");
    EXPECT_EQ (loadChosenMidiMapFile (i.map, user),
               "The MIDI mappings of \"Mine.n75midi\" are loaded, but the current MIDI mappings file could not be "
               "written; it is written again with the next change.");
    EXPECT_EQ (i.ccIds(), (Ids { { 9, "ct_n75_pana_s" } }));
    EXPECT_TRUE (i.map.dirty.load());
    EXPECT_TRUE (flushEditedMidiMap (i.map).startsWith ("The change is made here, but the current MIDI mappings file"));
    current.deleteRecursively (false);
    current.replaceWithText (currentText);

    // A full disk: the earlier file of that name and the Default stay.
    const auto earlier = writeMap ("Kept.n75midi", cc (3, "ct_n75_tune_s"));
    const auto earlierText = earlier.loadFileAsString();
    ASSERT_EQ (saveMidiMapAsDefault (i.map), "");
    const auto defaultText = MidiMapManager::getDefaultFile().loadFileAsString();
    {
        testsupport::FileSizeLimit full (16);
        EXPECT_EQ (saveChosenMidiMapFile (i.map, earlier),
                   "The MIDI mappings could not be saved to \"Kept.n75midi\": the folder may be read-only or the disk "
                   "full. Any earlier file of that name is unchanged.");
        EXPECT_EQ (saveMidiMapAsDefault (i.map),
                   "The MIDI mappings could not be set as the default: the file could not be written. The earlier "
                   "default is unchanged.");
    }
    EXPECT_EQ (earlier.loadFileAsString(), earlierText);
    EXPECT_EQ (MidiMapManager::getDefaultFile().loadFileAsString(), defaultText);
}

TEST_F (MidiMapFiles, SaveAndDefaultActions)
{
    MapInstance i;
    i.learnCc ("ct_n75_tune_s", 7);
    const Ids saved { { 7, "ct_n75_tune_s" } };

    // The extension is added only when it is missing; a chosen name with it is used as it is.
    struct Case
    {
        const char* chosen;
        const char* written;
    };

    const Case cases[] { { "Mine.txt", "Mine.txt.n75midi" }, { "Plain", "Plain.n75midi" },
                         { "Exact.n75midi", "Exact.n75midi" }, { "Upper.N75MIDI", "Upper.N75MIDI" } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (getMidiMapSaveTarget (mapFile (c.chosen)), mapFile (c.written)) << c.chosen;
        ASSERT_EQ (saveChosenMidiMapFile (i.map, mapFile (c.chosen)), "") << c.chosen;
        EXPECT_EQ (readBack (mapFile (c.written)).first, saved) << c.chosen;
    }

    EXPECT_FALSE (mapFile ("Mine.txt").exists());
    EXPECT_TRUE (i.map.dirty.load());   // saving elsewhere is not a flush
    EXPECT_EQ (saveChosenMidiMapFile (i.map, juce::File()), "");   // a cancelled chooser

    // The chooser confirmed replacing "Other", not "Other.n75midi": that file is left alone.
    const auto other = writeMap ("Other.n75midi", cc (40, "ct_n75_pana_s"));
    const auto otherText = other.loadFileAsString();
    EXPECT_EQ (saveChosenMidiMapFile (i.map, mapFile ("Other")),
               "Nothing was saved: \"Other.n75midi\" already exists and is not the file you chose. Choose "
               "\"Other.n75midi\" itself to replace it.");
    EXPECT_EQ (other.loadFileAsString(), otherText);
    ASSERT_EQ (saveChosenMidiMapFile (i.map, other), "");       // chosen by its own name: replaced
    EXPECT_EQ (readBack (other).first, saved);

    EXPECT_FALSE (isDefaultMidiMapPresent());
    ASSERT_EQ (saveMidiMapAsDefault (i.map), "");
    EXPECT_TRUE (isDefaultMidiMapPresent());
    EXPECT_EQ (readBack (MidiMapManager::getDefaultFile()).first, saved);
    EXPECT_FALSE (MidiMapManager::getCurrentFile().exists());

    EXPECT_EQ (clearDefaultMidiMap (i.map), "");
    EXPECT_FALSE (MidiMapManager::getDefaultFile().exists());
    EXPECT_TRUE (i.map.clearDefaultFile());   // already gone: no error

    MidiMapManager::getDefaultFile().createDirectory();
    EXPECT_FALSE (isDefaultMidiMapPresent());
    i.map.clearDefaultFile();
    EXPECT_TRUE (MidiMapManager::getDefaultFile().isDirectory());
}

TEST_F (MidiMapFiles, LearnsOnTheAudioThreadDuringFlushesAreNotLost)
{
    MapInstance i;
    const int first = i.index ("ct_n75_delaya_s");
    std::atomic<bool> done { false };
    std::atomic<int> lastLearned { -1 };

    // Each learn moves one of eight parameters to the next controller, as a user sweeping knobs would.
    std::thread audio ([&]
    {
        for (int k = 0; k < 4000; ++k)
        {
            const int p = first + k % 8;
            const int cc = 2 + k % 100;
            i.map.armLearn (p);
            i.map.handleController (cc, 64, 0);
            std::this_thread::sleep_for (std::chrono::microseconds (50));

            if (! i.map.isLearning (p))
                lastLearned = cc * 1000 + p;
        }

        done = true;
    });

    while (! done)
        i.map.saveCurrentIfChanged();

    audio.join();
    i.map.cancelLearn();
    ASSERT_TRUE (i.map.saveCurrentIfChanged());

    // Every parameter sits on at most one controller, the last learn is in place, and the file
    // holds exactly the live map.
    std::map<int, int> seen;

    for (const auto& [c, p] : i.map.getCcMappings())
        EXPECT_EQ (++seen[p], 1) << "parameter " << p;

    const int last = lastLearned.load();
    ASSERT_GE (last, 0);
    EXPECT_EQ (i.map.ccToParam[(size_t) (last / 1000)].load(), last % 1000);
    EXPECT_EQ (readBack (MidiMapManager::getCurrentFile()).first, i.ccIds());
}

// The manager's single-row removals on the message thread while the audio thread learns: a
// removal takes a slot only while it still holds the parameter it was shown with, so no learn is
// undone by a stale row and no parameter ends up twice in the table.
TEST_F (MidiMapFiles, RemovalsOfSingleMappingsAreConcurrentWithLearns)
{
    MapInstance i;
    const int first = i.index ("ct_n75_delaya_s");
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        for (int k = 0; k < 4000; ++k)
        {
            i.map.armLearn (first + k % 8);
            i.map.handleController (2 + k % 100, 64, 0);
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }

        done = true;
    });

    int removed = 0;

    while (! done)
        for (const auto& [cc, p] : i.map.getCcMappings())
            removed += i.map.removeCcMapping (cc, p) ? 1 : 0;

    audio.join();
    i.map.cancelLearn();

    EXPECT_GT (removed, 0);
    std::map<int, int> seen;

    for (const auto& [c, p] : i.map.getCcMappings())
        EXPECT_EQ (++seen[p], 1) << "parameter " << p;

    // A stale row (the slot was learned anew meanwhile) removes nothing.
    i.learnCc ("ct_n75_tune_s", 30);
    EXPECT_FALSE (i.map.removeCcMapping (30, i.index ("ct_n75_pana_s")));
    EXPECT_EQ (i.ccIds().at (30), "ct_n75_tune_s");
}
