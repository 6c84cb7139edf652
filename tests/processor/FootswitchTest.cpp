/*
 * Takes the footswitch through storage, learning and acting on a pedal. Storage tests put raw
 * bytes into a file and compare the settings read back; the others turn rows of controller
 * messages into a MidiBuffer and pass it to scan() with a piece window, a sample rate and a
 * SwitchEventTable. The table is reset with starting switch states before its first scan, because
 * a momentary pedal toggles from those states. The Footswitch itself carries the last pedal
 * position and the learn window from one scan to the next, so the order of scans within a test
 * matters.
 */
#include "processor/Footswitch.h"
#include "storage/Platform.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{
    // What the reader returns for a file it rejects: cc -1 is "no pedal", and latching and target
    // are cleared too, so values from good lines in a bad file are not kept.
    const FootswitchSettings noFootswitch { -1, false, 0 };

    // The same folder getFootswitchFile() resolves against, as the path check in the first test
    // shows.
    juce::File home() { return juce::File (juce::String (testsupport::temporaryHome())); }

    // ASSERT_TRUE needs a void function and leaves only this helper, so after a failed write the
    // calling test still runs on and reports its own mismatches as well.
    void writeBytes (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        // appendData() adds to what is already there and create() does not empty an existing file,
        // so without the delete the bytes of the previous case would remain in front.
        file.deleteFile();
        ASSERT_TRUE (file.create().wasOk());
        ASSERT_TRUE (bytes.empty() || file.appendData (bytes.data(), bytes.size()));
    }

    // Raw bytes rather than text, so that carriage returns, zero bytes and invalid UTF-8 compare
    // exactly. A file that cannot be loaded gives an empty string.
    std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return std::string ((const char*) block.getData(), block.getSize());
    }

    // One controller message of the host block.
    struct Cc
    {
        int controller;
        int value;
        int position;
        // MIDI channels count from 1 here, while a window with channel 0 hears all of them; rows
        // that leave this out are on channel 1.
        int channel = 1;
    };

    // addEvent() keeps the buffer sorted by sample position, so scan() meets the messages in time
    // order whatever the order of the rows.
    juce::MidiBuffer midiOf (const std::vector<Cc>& messages)
    {
        juce::MidiBuffer midi;

        for (const auto& m : messages)
            midi.addEvent (juce::MidiMessage::controllerEvent (m.channel, m.controller, m.value), m.position);

        return midi;
    }

    // A whole 512-sample host block at 48 kHz, every channel heard.
    constexpr MidiPieceWindow wholeBlock { 0, 512, 512, 0 };

    // gtest builds a new fixture for each test, so no test sees another's file. The scratch folder
    // has to be declared before the file, whose initialiser uses it.
    struct FootswitchFolder : public ::testing::Test
    {
        testsupport::ScratchFolder scratch { home() };
        juce::File file = scratch.path ("Footswitch.txt");
    };
}

//==================================================================================================
TEST_F (FootswitchFolder, WritesTheFileAndReadsItBack)
{
    EXPECT_EQ (getFootswitchFile().getFullPathName(),
               home().getFullPathName() + "/.config/Application Support/Corvane Tessly/N75 Skylane/Footswitch.txt");

    // The rows touch both ends of the ranges: cc -1 and 127, target 0 and 3. The text fixes the
    // key order, the 0/1 form of latching and a CR LF after each line, the last included.
    const struct { FootswitchSettings settings; std::string text; } cases[] = {
        { { -1, false, 0 }, "cc=-1\r\nlatching=0\r\ntarget=0\r\n" },
        { { 64, true, 1 }, "cc=64\r\nlatching=1\r\ntarget=1\r\n" },
        { { 0, false, 3 }, "cc=0\r\nlatching=0\r\ntarget=3\r\n" },
        { { 127, true, 2 }, "cc=127\r\nlatching=1\r\ntarget=2\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        ASSERT_TRUE (writeFootswitchFile (file, c.settings));
        // The exact text is checked as well as the round trip, since a mistake shared by writer
        // and reader would cancel out in the round trip alone.
        EXPECT_EQ (readBytes (file), c.text);
        EXPECT_EQ (readFootswitchFile (file), c.settings);
    }

    // The instance's own file: the folder is made when missing, and a new instance loads it.
    getFootswitchFile().getParentDirectory().deleteRecursively();
    Footswitch saved;
    saved.setSettings ({ 20, true, 3 });
    ASSERT_TRUE (saved.save());

    Footswitch loaded;
    loaded.load();
    EXPECT_EQ (loaded.getSettings(), (FootswitchSettings { 20, true, 3 }));
    // This file lies outside the scratch folder, so it is removed here; a later test would
    // otherwise find a saved pedal in the shared home.
    getFootswitchFile().deleteFile();
}

TEST_F (FootswitchFolder, ReadsAnyLineOrderAndLineEnd)
{
    // Numbers may have blanks, a plus sign and leading zeros: "cc= +007 " reads as 7. When a key
    // comes twice the last one counts, so 30 followed by 31 gives 31. The byte-order mark is a
    // literal of its own because a hex escape runs on through hex digits and would swallow the
    // "cc" after it.
    const struct { const char* name; std::string text; FootswitchSettings expected; } cases[] = {
        { "target before cc", "target=2\r\nlatching=1\r\ncc=30\r\n", { 30, true, 2 } },
        { "Unix line ends", "cc=30\nlatching=1\ntarget=2\n", { 30, true, 2 } },
        { "old Mac line ends", "cc=30\rlatching=1\rtarget=2\r", { 30, true, 2 } },
        { "no final line end", "cc=30\r\nlatching=1\r\ntarget=2", { 30, true, 2 } },
        { "blanks around numbers, sign, leading zeros", "cc= +007 \r\nlatching=\t1\r\ntarget=02\r\n", { 7, true, 2 } },
        { "a later line overrides", "cc=30\r\nlatching=1\r\ntarget=2\r\ncc=31\r\n", { 31, true, 2 } },
        { "other lines and blank lines are ignored", "# pedal\r\n\r\ncc=30\r\nname=x\r\nlatching=0\r\ntarget=1\r\n", { 30, false, 1 } },
        { "a byte-order mark", "\xef\xbb\xbf" "cc=30\r\nlatching=1\r\ntarget=2\r\n", { 30, true, 2 } },
        { "no pedal, target kept", "cc=-1\r\nlatching=0\r\ntarget=3\r\n", { -1, false, 3 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeBytes (file, c.text);
        EXPECT_EQ (readFootswitchFile (file), c.expected);
    }
}

TEST_F (FootswitchFolder, MalformedFilesMeanNoFootswitchAndStayUntouched)
{
    const std::string valid = "cc=30\r\nlatching=1\r\ntarget=2\r\n";
    // Added to the 29 bytes of valid text, this makes a file 29 bytes over the limit. A line of #
    // characters is ignored in a file that fits, so size is the one reason to reject it.
    const std::string padding (maxFootswitchFileBytes, '#');

    // One bad or missing line rejects the whole file, even when an earlier line gave a good value
    // for the same key. -4294967296 is minus 2 to the 32nd, which cut to 32 bits would become 0, a
    // valid target. The garbage row passes its length, 11, because the text holds zero bytes and
    // would otherwise end at the first.
    const struct { const char* name; std::string bytes; } cases[] = {
        { "empty", "" },
        { "text of another kind", "<xml>footswitch</xml>" },
        { "binary garbage", std::string ("\x00\xff\xfe\x80\x01\r\ncc=\x00", 11) },
        { "cc not a number", "cc=abc\r\nlatching=1\r\ntarget=2\r\n" },
        { "cc empty", "cc=\r\nlatching=1\r\ntarget=2\r\n" },
        { "cc above 127", "cc=128\r\nlatching=1\r\ntarget=2\r\n" },
        { "cc below -1", "cc=-2\r\nlatching=1\r\ntarget=2\r\n" },
        { "huge cc", "cc=99999999999999999999999\r\nlatching=1\r\ntarget=2\r\n" },
        { "huge negative target", "cc=30\r\nlatching=1\r\ntarget=-4294967296\r\n" },
        { "NaN text", "cc=nan\r\nlatching=1\r\ntarget=2\r\n" },
        { "NaN latching", "cc=30\r\nlatching=NaN\r\ntarget=2\r\n" },
        { "infinity", "cc=30\r\nlatching=1\r\ntarget=inf\r\n" },
        { "a fraction", "cc=30.5\r\nlatching=1\r\ntarget=2\r\n" },
        { "trailing text", "cc=30 pedal\r\nlatching=1\r\ntarget=2\r\n" },
        { "latching 2", "cc=30\r\nlatching=2\r\ntarget=2\r\n" },
        { "target 4", "cc=30\r\nlatching=1\r\ntarget=4\r\n" },
        { "target -1", "cc=30\r\nlatching=1\r\ntarget=-1\r\n" },
        { "a bad line after good ones", valid + "cc=junk\r\n" },
        { "missing cc", "latching=1\r\ntarget=2\r\n" },
        { "missing latching", "cc=30\r\ntarget=2\r\n" },
        { "missing target", "cc=30\r\nlatching=1\r\n" },
        { "keys in another case", "CC=30\r\nLATCHING=1\r\nTARGET=2\r\n" },
        { "oversized", valid + padding },
        { "a large file", std::string (1 << 20, 'x') + valid },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeBytes (file, c.bytes);
        // A time far in the past shows up a rewrite even if it put back identical bytes, because
        // any write would move the time to the present.
        ASSERT_TRUE (testsupport::setModificationTime (file, 1600000000, 123456789));
        // Read back instead of compared with the constants above, as a file system may store times
        // more coarsely than nanoseconds.
        const auto timeBefore = platform::modificationTimeNs (file);

        EXPECT_EQ (readFootswitchFile (file), noFootswitch);

        // An instance with a learned pedal falls back to none as well.
        Footswitch footswitch (file);
        // Starting from settings that differ from "none" in all three fields proves that load()
        // replaces them and does not just leave the old ones on failure.
        footswitch.setSettings ({ 12, true, 2 });
        footswitch.load();
        EXPECT_EQ (footswitch.getSettings(), noFootswitch);

        EXPECT_EQ (readBytes (file), c.bytes);
        EXPECT_EQ (platform::modificationTimeNs (file), timeBefore);
    }
}

TEST_F (FootswitchFolder, SizeLimitAndFilesThatAreNotFiles)
{
    // Exactly at the limit is read; one byte more is not.
    const std::string valid = "cc=30\r\nlatching=1\r\ntarget=2\r\n";
    // 29 bytes of settings plus filler come to exactly the limit. The filler has no line end and
    // is skipped as an unknown line.
    writeBytes (file, valid + std::string (maxFootswitchFileBytes - valid.size(), '#'));
    EXPECT_EQ (readFootswitchFile (file), (FootswitchSettings { 30, true, 2 }));
    writeBytes (file, valid + std::string (maxFootswitchFileBytes - valid.size() + 1, '#'));
    EXPECT_EQ (readFootswitchFile (file), noFootswitch);

    file.deleteFile();
    EXPECT_EQ (readFootswitchFile (file), noFootswitch);

    // A named pipe would block the reader until someone writes to it.
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    // The reader has to notice that this is no regular file before it waits for data; if it did
    // not, the test would hang here instead of failing.
    EXPECT_EQ (readFootswitchFile (file), noFootswitch);
    file.deleteFile();

    ASSERT_TRUE (file.createDirectory().wasOk());
    EXPECT_EQ (readFootswitchFile (file), noFootswitch);
    // A folder in the file's place makes the write fail, and the folder must survive: it is not
    // cleared away to make room.
    EXPECT_FALSE (writeFootswitchFile (file, { 30, true, 2 }));
    EXPECT_TRUE (file.isDirectory());
}

// Going over the file size limit raises SIGXFSZ, whose default action ends the process. With the
// signal ignored the write reports an error instead, which is the failure wanted here.
TEST_F (FootswitchFolder, FailedWriteKeepsThePreviousFile)
{
    const std::string previous = "cc=30\r\nlatching=1\r\ntarget=2\r\n";
    writeBytes (file, previous);

    // Files may grow to 8 bytes only: the new text cannot be written in full.
    const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit oldLimit {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &oldLimit), 0);
    rlimit small = oldLimit;
    // Only the soft limit goes down. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = 8;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &small), 0);

    // The new text is 29 bytes, so it fails after 8. The result is kept and checked later because
    // the limit covers the whole process, and a report that gtest writes to a file would be cut
    // short too.
    const bool written = writeFootswitchFile (file, { 64, false, 3 });

    ::setrlimit (RLIMIT_FSIZE, &oldLimit);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (readBytes (file), previous);
    // One file means that the failed write left no partial or temporary file beside the old one.
    EXPECT_EQ (scratch.get().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 1);

    // A folder that cannot be made.
    const auto blocker = scratch.write ("blocker", "x");
    // The parent is a regular file, so no folder can be made there and the write has to return
    // false.
    EXPECT_FALSE (writeFootswitchFile (blocker.getChildFile ("Footswitch.txt"), { 64, false, 3 }));
}

//==================================================================================================
TEST (FootswitchLearn, LearnsTheFirstPedalAndItsKind)
{
    // A press is a step from below 64 to 64 or more. One press means latching, two mean momentary,
    // so 100 followed by 127 is still one press. In the mixed row CC 7 is pressed first and wins;
    // the two presses of CC 9 are not added to its count, which leaves it latching.
    const struct
    {
        const char* name;
        std::vector<Cc> messages;
        const char* message;
        // Learning replaces cc and latching and keeps the target, hence the 1 in each row. When
        // nothing is found, all three stay.
        FootswitchSettings expected;    // settings before the learn: cc 20, momentary, MUTE
    } cases[] = {
        { "one press: latching", { { 64, 127, 10 } }, "Footswitch detected: CC 64 (latching)", { 64, true, 1 } },
        { "two presses: momentary", { { 64, 127, 10 }, { 64, 0, 100 }, { 64, 127, 200 }, { 64, 0, 300 } },
          "Footswitch detected: CC 64 (momentary)", { 64, false, 1 } },
        { "held values are one press", { { 64, 100, 10 }, { 64, 127, 20 } }, "Footswitch detected: CC 64 (latching)", { 64, true, 1 } },
        { "modulation wheel, mode messages and a second controller are ignored",
          { { 1, 127, 1 }, { 120, 127, 2 }, { 127, 127, 3 }, { 7, 127, 4 }, { 9, 127, 5 }, { 9, 0, 6 }, { 9, 127, 7 }, { 7, 0, 8 } },
          "Footswitch detected: CC 7 (latching)", { 7, true, 1 } },
        { "no controller", {}, "No footswitch detected. Try again.", { 20, false, 1 } },
        { "only the modulation wheel", { { 1, 127, 1 }, { 1, 0, 2 }, { 1, 127, 3 } }, "No footswitch detected. Try again.", { 20, false, 1 } },
        { "a controller but no press", { { 64, 0, 1 }, { 64, 63, 2 } }, "No footswitch detected. Try again.", { 20, false, 1 } },
    };

    testsupport::ScratchFolder scratch { home() };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch.path ("Footswitch.txt");
        // The cases share one scratch folder, so a file saved by an earlier case would hide that
        // this one saved nothing.
        file.deleteFile();
        Footswitch footswitch (file);
        footswitch.setSettings ({ 20, false, FootswitchTarget::mute });

        footswitch.startLearn();
        EXPECT_TRUE (footswitch.isLearning());

        SwitchEventTable events;
        events.reset (false, false, false, false, false);
        footswitch.scan (midiOf (c.messages), wholeBlock, 48000.0, events);
        EXPECT_EQ (events.size(), 0);
        EXPECT_FALSE (events.haveStatesChanged());

        // The result is applied here and not when the window runs out, so settings and file are
        // checked after this call.
        EXPECT_EQ (footswitch.finishLearn(), c.message);
        EXPECT_FALSE (footswitch.isLearning());
        EXPECT_EQ (footswitch.getSettings(), c.expected);

        // Only a learn that found a pedal saves it.
        EXPECT_EQ (file.existsAsFile(), c.expected.cc != 20);

        // With no file the reader returns "no pedal", not the kept cc 20, so the comparison makes
        // sense only after a save.
        if (file.existsAsFile())
        {
            EXPECT_EQ (readFootswitchFile (file), c.expected);
        }
    }
}

// A pedal learned while its file cannot be written is used, and the message says it was not kept.
TEST (FootswitchLearn, ALearnThatCannotBeSavedSaysSo)
{
    testsupport::ScratchFolder scratch { home() };
    const auto file = scratch.path ("Footswitch.txt");
    scratch.write ("Footswitch.txt/occupied");    // a folder where the file should be
    Footswitch footswitch (file);

    footswitch.startLearn();
    SwitchEventTable events;
    events.reset (false, false, false, false, false);
    footswitch.scan (midiOf ({ { 64, 127, 10 } }), wholeBlock, 48000.0, events);

    EXPECT_EQ (footswitch.finishLearn(), "Footswitch detected: CC 64 (latching), but Footswitch.txt could not be "
                                         "written, so other instances and the next session will not know it.");
    EXPECT_EQ (footswitch.getCc(), 64);
    // The failed save has not emptied or replaced the folder standing in its way.
    EXPECT_TRUE (file.getChildFile ("occupied").existsAsFile());
}

TEST (FootswitchLearn, WindowCountsRenderedAudioAndThePedalRestsMeanwhile)
{
    testsupport::ScratchFolder scratch { home() };
    Footswitch footswitch (scratch.path ("Footswitch.txt"));
    // The configured pedal is the one pressed during the window, so a press that still acted on
    // MUTE would show up as an event.
    footswitch.setSettings ({ 64, true, FootswitchTarget::mute });

    SwitchEventTable events;
    events.reset (false, false, false, false, false);
    // Empty buffers still move the window on: its length is counted in scanned samples, not in
    // messages or clock time.
    const auto silence = midiOf ({});
    const auto press = midiOf ({ { 64, 127, 0 } });

    // 2 s at 48 kHz are 96000 samples: 187 blocks of 512 leave the window open, 188 close it.
    footswitch.startLearn();

    for (int block = 0; block < 187; ++block)
        footswitch.scan (block == 100 ? press : silence, wholeBlock, 48000.0, events);

    // 187 blocks are 95744 samples, 256 short of the end. The press in block 100 did not close the
    // window early, and it made no event.
    EXPECT_TRUE (footswitch.isLearning());
    EXPECT_EQ (events.size(), 0);

    footswitch.scan (silence, wholeBlock, 48000.0, events);
    EXPECT_FALSE (footswitch.isLearning());

    // Learned but not yet finished: the pedal acts again with its old settings.
    footswitch.scan (midiOf ({ { 64, 0, 5 }, { 64, 127, 9 } }), wholeBlock, 48000.0, events);
    // A latching pedal acts on both edges, so the release at 5 and the press at 9 give one event
    // each.
    EXPECT_EQ (events.size(), 2);

    // Finishing ends the window at once; a later scan does not open it again.
    footswitch.startLearn();
    footswitch.scan (silence, wholeBlock, 48000.0, events);
    EXPECT_EQ (footswitch.finishLearn(), "No footswitch detected. Try again.");
    footswitch.scan (silence, wholeBlock, 48000.0, events);
    EXPECT_FALSE (footswitch.isLearning());
}

//==================================================================================================
TEST (FootswitchActions, PedalDrivesItsTarget)
{
    // An expected event is position, switch, value. Latching copies the pedal position to the
    // switch, while momentary flips the switch on each press and ignores releases, so a switch
    // that starts on gets 0.0 first. A pad event has value 0.0 on either edge because it is a
    // trigger, not a state.
    const struct
    {
        const char* name;
        bool latching;
        int target;
        bool initiallyOn;
        std::vector<Cc> messages;
        std::vector<SwitchEvent> expected;
        bool finallyOn;
    } cases[] = {
        { "latching MUTE follows the pedal", true, FootswitchTarget::mute, false,
          { { 64, 127, 10 }, { 64, 0, 200 } }, { { 10, 3, 1.0 }, { 200, 3, 0.0 } }, false },
        { "momentary MUTE toggles on presses only", false, FootswitchTarget::mute, false,
          { { 64, 127, 10 }, { 64, 0, 50 }, { 64, 127, 100 }, { 64, 0, 150 } }, { { 10, 3, 1.0 }, { 100, 3, 0.0 } }, false },
        { "momentary REPEAT HOLD from on", false, FootswitchTarget::hold, true,
          { { 64, 127, 5 } }, { { 5, 2, 0.0 } }, false },
        { "latching DELAY BYPASS held down", true, FootswitchTarget::delayBypass, false,
          { { 64, 127, 5 }, { 64, 100, 6 } }, { { 5, 4, 1.0 } }, true },
        { "latching pad fires on both edges", true, FootswitchTarget::triggerPad, false,
          { { 64, 127, 10 }, { 64, 0, 20 } }, { { 10, 0, 0.0 }, { 20, 0, 0.0 } }, false },
        { "momentary pad fires on the press", false, FootswitchTarget::triggerPad, false,
          { { 64, 127, 10 }, { 64, 0, 20 } }, { { 10, 0, 0.0 } }, false },
        { "other controllers do nothing", false, FootswitchTarget::mute, false,
          { { 65, 127, 10 }, { 1, 127, 11 } }, {}, false },
        { "edge at the 64 threshold", false, FootswitchTarget::mute, false,
          { { 64, 63, 1 }, { 64, 64, 2 } }, { { 2, 3, 1.0 } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An empty path is enough, as nothing here loads, saves or finishes a learn.
        Footswitch footswitch (juce::File {});
        footswitch.setSettings ({ 64, c.latching, c.target });

        const bool startOn = c.initiallyOn;
        SwitchEventTable events;
        // The first three switches start alike, so the one a row aims at has the wanted state
        // whichever it is.
        events.reset (startOn, startOn, startOn, false, false);
        footswitch.scan (midiOf (c.messages), wholeBlock, 48000.0, events);

        EXPECT_EQ (std::vector<SwitchEvent> (events.begin(), events.end()), c.expected);

        if (c.target != FootswitchTarget::triggerPad)
        {
            // The three switch targets lie in the same order in both numberings, offset by hold:
            // MUTE is 1 as a pedal target and 2 + 1 = 3 in the table. The pad is left out because
            // it has no on/off state.
            EXPECT_EQ (events.getState (SwitchTarget::hold + c.target), c.finallyOn);
        }
    }
}

TEST (FootswitchActions, ChannelPieceWindowAndFullTable)
{
    Footswitch footswitch (juce::File {});
    footswitch.setSettings ({ 64, false, FootswitchTarget::mute });
    SwitchEventTable events;

    // MIDI channel 5: the pedal on channel 6 is not heard.
    events.reset (false, false, false, false, false);
    // If channel 6 were heard, its press at 10 would switch MUTE on and the press at 30 would
    // switch it off again, giving two events instead of one.
    footswitch.scan (midiOf ({ { 64, 127, 10, 6 }, { 64, 0, 20, 6 }, { 64, 127, 30, 5 } }),
                     MidiPieceWindow { 0, 512, 512, 5 }, 48000.0, events);
    EXPECT_EQ (std::vector<SwitchEvent> (events.begin(), events.end()), (std::vector<SwitchEvent> { { 30, 3, 1.0 } }));

    // The second of two pieces of a 1000-sample block takes only its own messages, and a message
    // beyond the block at its last sample.
    footswitch.resetLastValue();
    events.reset (false, false, false, false, false);
    // Positions come out relative to the piece, which starts at 512: 700 becomes 188. 1300 is
    // beyond the block, so it moves to the last sample, 999, and becomes 487. The press at 100
    // belongs to the first piece, and the releases at 600 and 800 toggle nothing but make the next
    // press count.
    footswitch.scan (midiOf ({ { 64, 127, 100 }, { 64, 0, 600 }, { 64, 127, 700 }, { 64, 0, 800 }, { 64, 127, 1300 } }),
                     MidiPieceWindow { 512, 488, 1000, 0 }, 48000.0, events);
    EXPECT_EQ (std::vector<SwitchEvent> (events.begin(), events.end()),
               (std::vector<SwitchEvent> { { 188, 3, 1.0 }, { 487, 3, 0.0 } }));

    // The pedal was left down: without a reset, another down is no press; after one it is.
    events.reset (false, false, false, false, false);
    // The message at 1300 was the last one heard, so the pedal still counts as down although the
    // table was reset: the position lives in the Footswitch.
    footswitch.scan (midiOf ({ { 64, 127, 1 } }), wholeBlock, 48000.0, events);
    EXPECT_EQ (events.size(), 0);
    footswitch.resetLastValue();
    footswitch.scan (midiOf ({ { 64, 127, 2 } }), wholeBlock, 48000.0, events);
    EXPECT_EQ (events.size(), 1);

    // A full table drops the event, but the switch still flips; a pad trigger is just dropped.
    events.reset (false, false, false, false, false);

    for (int i = 0; i < SwitchEventTable::capacity; ++i)
        events.append (0, SwitchTarget::pitch, 0.0);

    // The scan before left the pedal down; without this reset the next 127 would be no press, and
    // the full table would not be put to the test.
    footswitch.resetLastValue();
    footswitch.scan (midiOf ({ { 64, 127, 3 } }), wholeBlock, 48000.0, events);
    EXPECT_TRUE (events.getState (SwitchTarget::mute));
    EXPECT_TRUE (events.haveStatesChanged());
    EXPECT_EQ (events.size(), SwitchEventTable::capacity);

    // Changing the target keeps cc and mode, so the pedal is still CC 64, momentary. The release
    // at 4 makes the 127 at 5 a new press.
    footswitch.setTarget (FootswitchTarget::triggerPad);
    footswitch.scan (midiOf ({ { 64, 0, 4 }, { 64, 127, 5 } }), wholeBlock, 48000.0, events);
    // The last entry is still one of the filler events, so the trigger was not written over it.
    EXPECT_EQ (events[SwitchEventTable::capacity - 1].target, SwitchTarget::pitch);

    // Targets outside 0..3 are refused.
    footswitch.setTarget (4);
    footswitch.setTarget (-1);
    // A refused value leaves the target as it was; it is not clamped to the nearest valid one, nor
    // set to a default.
    EXPECT_EQ (footswitch.getTarget(), FootswitchTarget::triggerPad);
}
