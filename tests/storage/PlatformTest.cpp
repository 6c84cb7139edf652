/*
 * Tests the platform layer against a real file system: file locations, timestamps, renaming,
 * replacing, reading, listing, trashing, link resolution, desktop opening and number parsing.
 * Nearly all file work takes place in a ScratchFolder under a temporary home, and expected paths
 * are built from that same home. Many tests walk a table of cases through one loop, with the
 * failing case named in the message or trace. A few touch state shared by the whole process or
 * home, namely PATH and the trash folder, and put it back or clear it before they end. The rename
 * tests run the same steps on two implementations, so both must keep the same contract.
 */
#include "storage/Platform.h"
#include "support/FileLimits.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::utf8;

namespace
{
    // Expected paths start from this string, so the results do not depend on the account that runs
    // the tests.
    juce::String home() { return juce::String (testsupport::temporaryHome()); }
    juce::File homeFolder() { return juce::File (home()); }
}

//==================================================================================================
TEST (PlatformLocations, EveryLocationLiesWhereTheProgramLooksForIt)
{
    struct Case { const char* what; juce::File file; const char* expected; };
    // The expected column holds only the part after the home folder. "/.config" is compared as
    // home() + "/.config", so a location that ignored the temporary home would fail here.
    const Case cases[] = {
        { "app data", platform::userAppDataFolder(), "/.config" },
        { "documents", platform::commonDocumentsFolder(), "/Documents" },
        { "maker", platform::makerAppDataFolder(), "/.config/Corvane Tessly" },
        { "product", platform::productAppDataFolder(), "/.config/Corvane Tessly/N75 Skylane" },
        { "settings", platform::settingsFolder(), "/.config/Corvane Tessly/N75 Skylane/Settings" },
        { "midi maps", platform::midiMapFolder(), "/.config/Corvane Tessly MIDI/N75 Skylane" },
        { "footswitch", platform::footswitchFile(), "/.config/Application Support/Corvane Tessly/N75 Skylane/Footswitch.txt" },
        { "recent loops", platform::recentLoopsFile(), "/.config/Application Support/Corvane Tessly/N75 Skylane/Recent Loops.txt" },
        { "properties", platform::propertiesFile ("Corvane Tessly/N75 Skylane/Settings", "N75 Skylane_Globals", "settings"),
          "/.config/Corvane Tessly/N75 Skylane/Settings/N75 Skylane_Globals.settings" },
        { "product documents", platform::productDocumentsFolder(), "/Documents/Corvane Tessly/N75 Skylane" },
        { "bank", platform::bankRootFolder(), "/Documents/Corvane Tessly/N75 Skylane/Presets" },
        { "loops", platform::loopsFolder(), "/Documents/Corvane Tessly/N75 Skylane/Loops" },
        { "guide", platform::userGuideFile ("EN_D.pdf"),
          "/Documents/Corvane Tessly/N75 Skylane/User Guides/N75 Skylane User Guide-EN_D.pdf" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.file.getFullPathName(), home() + c.expected) << c.what;

    EXPECT_FALSE (platform::loopsFolder().exists());    // locations are never created on the way
}

// JUCE's own getChildFile takes a name that starts with a tilde for an absolute path and would
// leave the folder. childFile must keep such a name as an ordinary entry, even when it is the
// tilde alone.
TEST (PlatformLocations, ChildFileTakesATildeLiterally)
{
    const juce::File folder (home() + "/bank");
    EXPECT_EQ (platform::childFile (folder, "~root.N75Preset").getFullPathName(), home() + "/bank/~root.N75Preset");
    EXPECT_EQ (platform::childFile (folder, "~").getFullPathName(), home() + "/bank/~");
}

//==================================================================================================
TEST (PlatformFileTimes, ReadTheFileSystemsFullPrecision)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto f = scratch.write ("timed.txt");

    // The two numbers are seconds and nanoseconds. 1700000000 s and 123456789 ns join to
    // 1700000000123456789 ns, and the millisecond reading drops the last six digits to give
    // 1700000000123.
    ASSERT_TRUE (testsupport::setModificationTime (f, 1700000000, 123456789));
    EXPECT_EQ (platform::modificationTimeNs (f), 1700000000123456789LL);
    EXPECT_EQ (platform::modificationTimeMs (f), 1700000000123LL);

    // Zero stands for "no time available", for a missing file as well as for an empty path.
    EXPECT_EQ (platform::modificationTimeNs (scratch.path ("missing.txt")), 0);
    EXPECT_EQ (platform::modificationTimeMs (juce::File()), 0);
}

//==================================================================================================
namespace
{
    using RenameFunction = std::function<bool (const juce::File&, const juce::File&)>;

    // Both the kernel's no-replace rename and the form used where a file system lacks it.
    const std::pair<const char*, RenameFunction> renameFunctions[] = {
        { "no-replace flag", platform::renameNoReplace },
        { "fallback", platform::detail::renameNoReplaceFallback },
    };
}

// The contract shared by both implementations: success means the entry now has the new name, and
// failure means source and target are both as they were. The steps build on each other, since
// b.txt and lead.txt from the early ones serve as sources and targets later.
TEST (PlatformRename, NeverReplacesAnotherEntry)
{
    for (const auto& [how, rename] : renameFunctions)
    {
        SCOPED_TRACE (how);
        // Made anew in each pass, because the first step needs b.txt to be a free name and the
        // previous implementation has already created one.
        testsupport::ScratchFolder scratch (homeFolder());

        // A free name: the file moves.
        const auto a = scratch.write ("a.txt", "A");
        EXPECT_TRUE (rename (a, scratch.path ("b.txt")));
        EXPECT_FALSE (a.exists());
        EXPECT_EQ (scratch.path ("b.txt").loadFileAsString(), "A");

        // A case-only rename beside a distinct file that differs only in case: both survive.
        const auto lower = scratch.write ("lead.txt", "lower");
        // Needs a case-sensitive file system. Where case is ignored, this write would land in
        // lead.txt and there would be no second file to protect.
        const auto upper = scratch.write ("Lead.txt", "upper");
        EXPECT_FALSE (rename (lower, upper));
        EXPECT_EQ (lower.loadFileAsString(), "lower");
        EXPECT_EQ (upper.loadFileAsString(), "upper");

        // Onto any other existing file.
        EXPECT_FALSE (rename (scratch.path ("b.txt"), lower));
        EXPECT_EQ (scratch.path ("b.txt").loadFileAsString(), "A");
        EXPECT_EQ (lower.loadFileAsString(), "lower");

        // Two names of one file: the rename is refused and neither name is lost.
        const auto first = scratch.write ("pad.txt", "P");
        const auto second = scratch.path ("Pad.txt");
        // A hard link gives one file two names. The plain POSIX rename reports success for such a
        // pair and does nothing, so a true result here would tell the caller of a move that never
        // happened.
        ASSERT_EQ (::link (first.getFullPathName().toRawUTF8(), second.getFullPathName().toRawUTF8()), 0);
        EXPECT_FALSE (rename (first, second));
        EXPECT_EQ (first.loadFileAsString(), "P");
        EXPECT_EQ (second.loadFileAsString(), "P");

        // Folders: a free name works, an existing (even empty) folder is not replaced.
        const auto folder = scratch.makeFolder ("Folder");
        scratch.write ("Folder/inside.txt", "I");
        EXPECT_TRUE (rename (folder, scratch.path ("Moved")));
        EXPECT_EQ (scratch.path ("Moved/inside.txt").loadFileAsString(), "I");
        const auto empty = scratch.makeFolder ("Empty");
        // The target is empty on purpose: a plain POSIX rename lets a folder take the place of an
        // empty one, so only an explicit refusal keeps it.
        EXPECT_FALSE (rename (scratch.path ("Moved"), empty));
        EXPECT_TRUE (scratch.path ("Moved/inside.txt").existsAsFile());
        EXPECT_TRUE (empty.isDirectory());

        // A missing source fails and must not leave an entry under the new name.
        EXPECT_FALSE (rename (scratch.path ("missing.txt"), scratch.path ("other.txt")));
        EXPECT_FALSE (scratch.path ("other.txt").exists());
        // Renaming an entry to its own path counts as success, unlike the two hard-linked names
        // above, which are different paths.
        EXPECT_TRUE (rename (upper, upper));
    }
}

namespace
{
    // A writable folder on another file system than the temporary home, or none.
    juce::File folderOnAnotherVolume()
    {
        // The device number of the home is what the candidates are compared with. If it can't be
        // read, the result is an empty File and the caller skips its test.
        struct stat homeInfo;

        if (::stat (home().toRawUTF8(), &homeInfo) != 0)
            return {};

        for (const char* candidate : { "/dev/shm", "/run/shm", "/tmp", "/var/tmp" })
        {
            struct stat info;

            // Two paths lie on different file systems when their st_dev values differ. The first
            // candidate that is a folder, differs from the home and can be written to wins, so the
            // order of the list is the order of preference.
            if (::stat (candidate, &info) == 0 && S_ISDIR (info.st_mode) && info.st_dev != homeInfo.st_dev
                  && ::access (candidate, W_OK) == 0)
                return juce::File (candidate);
        }

        return {};
    }
}

// The kernel can't rename across file systems, so here the move has to be a copy followed by a
// removal. The test breaks the copy part way, checks that the original is whole and the
// destination empty, then repeats the same move without the limit.
TEST (PlatformRename, AMoveToAnotherVolumeRemovesTheOriginalOnlyOnceTheWholeCopyArrived)
{
    const auto otherVolume = folderOnAnotherVolume();

    // A machine with a single writable file system has nothing to test here, which is a skip and
    // not a failure.
    if (otherVolume == juce::File())
        GTEST_SKIP() << "no second file system to move across";

    // 100000 bytes is well above the 40000 byte limit set below, so the copy is sure to be cut off
    // after it has begun.
    juce::MemoryBlock content (100000);
    // The fixed seed gives the same bytes in each run, and varied content lets the comparison
    // notice a lost or misplaced block that uniform bytes would hide.
    juce::Random random (7);

    for (size_t i = 0; i < content.getSize(); ++i)
        content[i] = (char) random.nextInt (256);

    for (const auto& [how, rename] : renameFunctions)
    {
        SCOPED_TRACE (how);
        // The source is on the other volume and the destination in the home; swapping them would
        // put the limited copy on a different file system.
        testsupport::ScratchFolder source (otherVolume), destination (homeFolder());
        const auto original = source.path ("Lead.N75Preset");
        // Written before the size limit is set, as the limit would stop this file too.
        ASSERT_TRUE (original.replaceWithData (content.getData(), content.getSize()));

        {
            // The disk fills up part way through the copy.
            testsupport::FileSizeLimit limit (40000);
            EXPECT_FALSE (rename (original, destination.path ("Lead.N75Preset")));
        }

        juce::MemoryBlock kept;
        ASSERT_TRUE (original.loadFileAsData (kept));
        EXPECT_EQ (kept, content);
        // Not even a partial or temporary file may stay behind, whatever its name, so the whole
        // folder is listed instead of looking for the target alone.
        EXPECT_TRUE (destination.get().findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());

        // The same call now succeeds, which also shows that the failed attempt left nothing that
        // blocks the name.
        ASSERT_TRUE (rename (original, destination.path ("Lead.N75Preset")));
        juce::MemoryBlock moved;
        ASSERT_TRUE (destination.path ("Lead.N75Preset").loadFileAsData (moved));
        EXPECT_EQ (moved, content);
        EXPECT_FALSE (original.exists());
    }
}

// Here an existing target is meant to be overwritten, the opposite of the rename tests. The new
// content must be a file in the same folder as the target, and a refused call changes neither
// side.
TEST (PlatformReplace, ReplacesInOneStepOrLeavesBothAsTheyWere)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto target = scratch.write ("target.txt", "old");

    EXPECT_TRUE (platform::replaceFileAtomically (scratch.write ("new.txt", "new"), target));
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_FALSE (scratch.path ("new.txt").exists());

    // Another folder, or a folder in the target's place: nothing moves.
    const auto elsewhere = scratch.write ("Sub/other.txt", "other");
    // The source lies in Sub and the target one level above it. This is refused although both are
    // on one file system.
    EXPECT_FALSE (platform::replaceFileAtomically (elsewhere, target));
    const auto folder = scratch.makeFolder ("folder");
    scratch.write ("folder/inside.txt", "I");
    const auto replacement = scratch.write ("replacement.txt", "R");
    EXPECT_FALSE (platform::replaceFileAtomically (replacement, folder));

    // Checked after both refusals, so the target must still hold "new" from the one replacement
    // that succeeded.
    EXPECT_EQ (target.loadFileAsString(), "new");
    EXPECT_EQ (elsewhere.loadFileAsString(), "other");
    EXPECT_EQ (replacement.loadFileAsString(), "R");
    EXPECT_TRUE (scratch.path ("folder/inside.txt").existsAsFile());
}

// The superuser may write to a file whatever its mode, so asking the system for write access would
// call the locked file writable. The answer has to come from the permission bits.
TEST (PlatformReplace, ReadOnlyMeansNoWriteBitEvenForTheSuperuser)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto writable = scratch.write ("w.txt");
    const auto locked = scratch.write ("r.txt");
    locked.setReadOnly (true);
    // Mode 0600 leaves a write bit for the owner alone. One such bit is enough for the file not to
    // count as read-only.
    const auto ownerOnly = scratch.write ("o.txt");
    ::chmod (ownerOnly.getFullPathName().toRawUTF8(), 0600);

    EXPECT_TRUE (platform::isReadOnlyFile (locked));
    EXPECT_FALSE (platform::isReadOnlyFile (writable));
    EXPECT_FALSE (platform::isReadOnlyFile (ownerOnly));
    // Folders, missing entries and the empty path give false, so false does not promise that a
    // writable file is there.
    EXPECT_FALSE (platform::isReadOnlyFile (scratch.makeFolder ("d")));
    EXPECT_FALSE (platform::isReadOnlyFile (scratch.path ("missing")));
    EXPECT_FALSE (platform::isReadOnlyFile (juce::File()));
}

TEST (PlatformReading, OnlyRegularFilesAndLinksToThemAreRead)
{
    using platform::Links;
    using platform::ReadStatus;

    testsupport::ScratchFolder scratch (homeFolder());
    const auto file = scratch.write ("file.txt", "bytes");
    const auto pipe = scratch.path ("pipe");
    // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
    // so in this test, so a blocking open would hang it instead of failing.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // Opening the pipe or the device must not wait, whatever stands at the path.
    struct Case { const char* what; juce::File entry; ReadStatus followed, refused; };
    // The followed column is the result with the default link handling, the refused one with
    // Links::refuse. A dangling link shows the difference: followed, it leads to nothing and is
    // missing; refused, the link itself is the entry and is not a regular file. A path below a
    // plain file counts as missing too.
    const Case cases[] = {
        { "a file", file, ReadStatus::read, ReadStatus::read },
        { "an empty file", scratch.write ("empty.txt", {}), ReadStatus::read, ReadStatus::read },
        { "a link to a file", scratch.link ("toFile", file), ReadStatus::read, ReadStatus::notRegular },
        { "a folder", scratch.makeFolder ("folder"), ReadStatus::notRegular, ReadStatus::notRegular },
        { "a named pipe", pipe, ReadStatus::notRegular, ReadStatus::notRegular },
        { "a link to a named pipe", scratch.link ("toPipe", pipe), ReadStatus::notRegular, ReadStatus::notRegular },
        { "a dangling link", scratch.link ("dangling", scratch.path ("none")), ReadStatus::missing, ReadStatus::notRegular },
        { "a device", juce::File ("/dev/zero"), ReadStatus::notRegular, ReadStatus::notRegular },
        { "nothing", scratch.path ("missing"), ReadStatus::missing, ReadStatus::missing },
        { "below a file", scratch.path ("file.txt/inside"), ReadStatus::missing, ReadStatus::missing },
        { "an empty path", juce::File(), ReadStatus::missing, ReadStatus::missing },
    };

    for (const auto& c : cases)
    {
        // The limit of 100 bytes is above the size of the files in the table, so no case can end
        // as tooLarge.
        const auto followed = platform::readFileBytes (c.entry, 100);
        EXPECT_EQ (followed.status, c.followed) << c.what;
        EXPECT_EQ (platform::readFileBytes (c.entry, 100, false, Links::refuse).status, c.refused) << c.what;
        // The stream form must agree with the byte form: a stream where the followed read
        // succeeds, and null for the rest.
        EXPECT_EQ (platform::openFileForReading (c.entry) != nullptr, c.followed == ReadStatus::read) << c.what;

        if (c.followed == ReadStatus::read)
        {
            EXPECT_EQ (followed.bytes.toString(), c.entry.loadFileAsString()) << c.what;
        }
    }
}

TEST (PlatformReading, ALimitRefusesALargerFileOrCutsItWhereAsked)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto file = scratch.write ("file.txt", "0123456789");

    struct Case { size_t limit; bool allowCut; platform::ReadStatus status; const char* bytes; bool cut; };
    // The file has 10 bytes and the limit is inclusive, so 10 passes and 9 is refused with no
    // bytes at all. With cutting allowed, a limit of 4 returns "0123" and sets cut, while a limit
    // of 10 leaves cut false because nothing was dropped.
    const Case cases[] = {
        { 10, false, platform::ReadStatus::read, "0123456789", false },
        { 9, false, platform::ReadStatus::tooLarge, "", false },
        { 10, true, platform::ReadStatus::read, "0123456789", false },
        { 4, true, platform::ReadStatus::read, "0123", true },
    };

    for (const auto& c : cases)
    {
        const auto read = platform::readFileBytes (file, c.limit, c.allowCut);
        EXPECT_EQ (read.status, c.status) << c.limit;
        EXPECT_EQ (read.bytes.toString(), c.bytes) << c.limit;
        EXPECT_EQ (read.cut, c.cut) << c.limit;
        // The full size is reported even when the read was refused or cut, so a caller can tell
        // how large the file was.
        EXPECT_EQ (read.sizeWhenOpened, 10) << c.limit;
    }
}

TEST (PlatformReading, AStreamReadsAndSeeksTheFileItOpened)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto file = scratch.write ("file.txt", "0123456789");
    const auto stream = platform::openFileForReading (file);
    ASSERT_NE (stream, nullptr);

    // The descriptor keeps the file it opened, whatever takes its name afterwards.
    ASSERT_TRUE (file.deleteFile());
    // The new file under the old name has 5 bytes, so the length of 10 and the digits read below
    // can only come from the deleted one.
    scratch.write ("file.txt", "other");

    char bytes[4] = {};
    EXPECT_EQ (stream->getTotalLength(), 10);
    EXPECT_TRUE (stream->setPosition (6));
    // From position 6 the four bytes 6 to 9 are the last ones, so this read ends exactly at the
    // end and the next returns 0.
    EXPECT_EQ (stream->read (bytes, 4), 4);
    EXPECT_EQ (std::string (bytes, 4), "6789");
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_EQ (stream->read (bytes, 4), 0);
    // Reaching the end is not final: seeking back makes the stream readable again, and one byte
    // moves the position to 1.
    EXPECT_TRUE (stream->setPosition (0));
    EXPECT_EQ (stream->readByte(), '0');
    EXPECT_EQ (stream->getPosition(), 1);
}

TEST (PlatformFiles, AListingTellsFoldersAndLinksApartAndLeavesOutNamesThatAreNotText)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto file = scratch.write ("file.txt");
    const auto folder = scratch.makeFolder ("folder");
    scratch.link ("toFolder", folder);
    scratch.link ("toFile", file);
    scratch.link ("dangling", scratch.path ("none"));
    scratch.write (".hidden");
    // A legal folder name that is missing from the expected table, so the listing must leave it
    // out.
    scratch.makeFolder ("...");
    // A byte string and not a juce::String, because the names below are not valid UTF-8 and must
    // reach the system calls unchanged.
    const auto bytes = scratch.get().getFullPathName().toStdString() + "/";

    // Each name breaks UTF-8 differently: a three-byte sequence that stops after two, a lead byte
    // that is never valid, and a lead byte at the very end of the name.
    for (const char* name : { "\xe2\xa9", "\xc1\x85", "cut\xcd" })
        ASSERT_EQ (::mkdir ((bytes + name).c_str(), 0700), 0);

    struct Expected { bool isFolder, isSymbolicLink; };
    // isFolder describes what a link leads to and isSymbolicLink the entry itself, so toFolder has
    // both set. A dangling link is listed as a link that is no folder, and hidden files are
    // included.
    const std::map<juce::String, Expected> expected {
        { "file.txt", { false, false } }, { "folder", { true, false } }, { "toFolder", { true, true } },
        { "toFile", { false, true } },    { "dangling", { false, true } }, { ".hidden", { false, false } },
    };

    std::map<juce::String, Expected> listed;

    for (const auto& entry : platform::listFolder (scratch.get()))
    {
        EXPECT_EQ (entry.file, scratch.path (entry.name));
        listed[entry.name] = { entry.isFolder, entry.isSymbolicLink };
    }

    // Must come before the loop, because listed[name] adds an absent name with both flags false
    // and would blur the count.
    ASSERT_EQ (listed.size(), expected.size());

    for (const auto& [name, what] : expected)
    {
        EXPECT_EQ (listed[name].isFolder, what.isFolder) << name;
        EXPECT_EQ (listed[name].isSymbolicLink, what.isSymbolicLink) << name;
    }

    // A listing has no error value: a plain file, a missing folder and an empty path give an empty
    // result, just as an empty folder would.
    EXPECT_TRUE (platform::listFolder (file).empty());
    EXPECT_TRUE (platform::listFolder (scratch.path ("missing")).empty());
    EXPECT_TRUE (platform::listFolder (juce::File()).empty());

    for (const char* name : { "\xe2\xa9", "\xc1\x85", "cut\xcd" })
        ::rmdir ((bytes + name).c_str());
}

TEST (PlatformRename, ACaseOnlyRenameGoesThroughWhenTheNameIsFree)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto lower = scratch.write ("lead.txt", "L");

    EXPECT_TRUE (platform::renameNoReplace (lower, scratch.path ("Lead.txt")));
    // One remaining file shows that the old spelling is gone and that the entry was renamed rather
    // than copied.
    EXPECT_EQ (scratch.get().findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_EQ (scratch.path ("Lead.txt").loadFileAsString(), "L");
}

//==================================================================================================
TEST (PlatformTrash, MovesIntoTheUsersTrashWithItsInformationFile)
{
    testsupport::ScratchFolder scratch (homeFolder());
    // The per-user trash of the freedesktop convention: the entry goes to "files" and a
    // description with the same name plus .trashinfo goes to "info".
    const auto trash = juce::File (home() + "/.local/share/Trash");

    // The space and the percent sign are there to test the escaping. In the information file "My
    // Lead%" must appear as "My%20Lead%25", while the trashed file keeps its plain name.
    const auto first = scratch.write ("My Lead%.N75Preset", "1");
    ASSERT_TRUE (platform::moveToTrash (first));
    EXPECT_FALSE (first.exists());
    EXPECT_EQ (trash.getChildFile ("files/My Lead%.N75Preset").loadFileAsString(), "1");

    const auto info = trash.getChildFile ("info/My Lead%.N75Preset.trashinfo").loadFileAsString();
    // Only the start is compared, since the date that follows depends on when the test runs.
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + scratch.get().getFullPathName().replace (" ", "%20")
                                  + "/My%20Lead%25.N75Preset\nDeletionDate="));

    // A second file of the same name gets a name of its own; the first stays.
    scratch.write ("My Lead%.N75Preset", "2");
    ASSERT_TRUE (platform::moveToTrash (scratch.path ("My Lead%.N75Preset")));
    EXPECT_EQ (trash.getChildFile ("files/My Lead%.N75Preset").loadFileAsString(), "1");
    // The number goes before the extension, so "My Lead%.N75Preset" becomes "My Lead% 2.N75Preset"
    // and is still a preset by its extension. The information file takes the same new name, which
    // keeps the pair together.
    EXPECT_EQ (trash.getChildFile ("files/My Lead% 2.N75Preset").loadFileAsString(), "2");
    EXPECT_TRUE (trash.getChildFile ("info/My Lead% 2.N75Preset.trashinfo").existsAsFile());

    scratch.write ("Folder/a.txt");
    EXPECT_TRUE (platform::moveToTrash (scratch.path ("Folder")));
    EXPECT_TRUE (trash.getChildFile ("files/Folder/a.txt").existsAsFile());

    EXPECT_FALSE (platform::moveToTrash (scratch.path ("missing")));
    // The trash lies in the home and not in the scratch folder. Entries left here would shift the
    // numbered names if the test ran again in the same home.
    trash.deleteRecursively();
}

//==================================================================================================
TEST (PlatformPaths, InsideMeansInsideOnceLinksAreResolved)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto root = scratch.makeFolder ("root");
    const auto outside = scratch.makeFolder ("outside");
    scratch.write ("root/Real/x.txt");
    scratch.link ("root/Alias", scratch.path ("root/Real"));
    scratch.link ("root/Escape", outside);
    scratch.link ("root/Dangling", scratch.path ("outside/none"));
    scratch.link ("rootLink", root);

    struct Case { const char* path; bool inside; };
    // The paths need not exist: root/New/Sub/y.txt counts as inside, so a caller can ask before
    // creating it. The root is not inside itself, and rootSibling shows that a shared text prefix
    // is not enough. Links are followed both ways: rootLink/Real/x.txt resolves into root, while a
    // path through Escape or Dangling leaves it.
    const Case cases[] = {
        { "root/Real/x.txt", true },
        { "root/Real/not yet.txt", true },
        { "root/New/Sub/y.txt", true },
        { "root/Alias/x.txt", true },
        { "rootLink/Real/x.txt", true },
        { "root", false },
        { "rootSibling/x.txt", false },
        { "root/Escape/x.txt", false },
        { "root/Escape", false },
        { "root/Dangling/x.txt", false },
        { "outside/x.txt", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::isInsideResolvingLinks (scratch.path (c.path), root), c.inside) << c.path;

    // A link to a name on disk that is not valid UTF-8: JUCE's string from such a resolved path
    // wrote past its buffer (its length is counted by characters, the copy goes by bytes). The
    // path cannot be compared, so it counts as outside.
    for (const char* name : { "\xc1\x85x", "\xc0\x80x", "\xe2" })
    {
        const auto real = root.getFullPathName().toStdString() + "/" + name;
        ASSERT_EQ (::mkdir (real.c_str(), 0700), 0);
        // The link has an ordinary name, and only the path it resolves to holds the invalid bytes.
        // The same name serves each pass, so the link must be removed before the next one is made.
        const auto link = scratch.path ("root/ToStrange");
        ASSERT_EQ (::symlink (real.c_str(), link.getFullPathName().toRawUTF8()), 0);
        // The real folder does lie within root, so false here comes from the unreadable path and
        // not from the location.
        EXPECT_FALSE (platform::isInsideResolvingLinks (link.getChildFile ("x.txt"), root));
        ::unlink (link.getFullPathName().toRawUTF8());
        ::rmdir (real.c_str());
    }
}

//==================================================================================================
TEST (PlatformDesktop, OpensThroughTheOpenerWithThePathAsOneArgument)
{
    testsupport::ScratchFolder scratch (homeFolder());
    const auto record = scratch.path ("opened.txt");
    // The script records the argument count and then each argument, each followed by a bar. It
    // writes to a .part file and renames it, so the waiting loop can't see a half-written record.
    // The move uses /bin/mv in full because PATH holds only the fake folder while the script runs.
    const auto opener = scratch.write ("bin/xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record.getFullPathName() + ".part'\n"
                                                       "/bin/mv '" + record.getFullPathName() + ".part' '" + record.getFullPathName() + "'\n");
    ASSERT_TRUE (opener.setExecutePermission (true));

    // A name that a shell would run: it must reach the opener untouched and run nothing.
    const auto target = scratch.write ("$(touch pwned) `touch pwned2` \"q\".pdf");
    ASSERT_TRUE (target.setExecutePermission (true));    // and an executable file is opened, not run

    // Copied into a string first, because the text getenv returns may change once setenv is
    // called.
    const juce::String savedPath (std::getenv ("PATH"));
    // PATH names only the fake folder, so a real xdg-open on the machine can't be started by the
    // test.
    setenv ("PATH", opener.getParentDirectory().getFullPathName().toRawUTF8(), 1);
    const bool started = platform::openWithSystem (target);
    // Restored before the assertion, which would leave the function on failure and let the changed
    // PATH reach later tests.
    setenv ("PATH", savedPath.toRawUTF8(), 1);
    ASSERT_TRUE (started);

    // The call returns before the opener has finished, so the record is awaited for up to 500
    // times 10 ms, about five seconds.
    for (int i = 0; i < 500 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (10);

    // The leading 1 is the argument count: a path split at its spaces would give a higher number.
    EXPECT_EQ (record.loadFileAsString(), "1|" + target.getFullPathName() + "|");
    // A command run by a shell would create its file in the current folder, so both likely places
    // are checked, this one and the scratch folder.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
    EXPECT_FALSE (scratch.path ("pwned").exists());
    EXPECT_FALSE (scratch.path ("pwned2").exists());
}

// The opener's outcome arrives without waiting for it: success, its error status, or no opener at
// all. The fake openers record their arguments; xdg-open is preferred, "gio open" stands in.
TEST (PlatformDesktop, ReportsWhatBecameOfTheOpening)
{
    using Outcome = platform::DesktopOpening::Outcome;
    testsupport::ScratchFolder scratch (homeFolder());
    const auto record = scratch.path ("args.txt");

    // Makes a script that records its arguments and ends with the given status. It writes the
    // record directly, since the test reads it only after polling for the outcome.
    const auto fakeOpener = [&] (const juce::String& folder, const char* name, int exitStatus)
    {
        const auto script = scratch.write (folder + "/" + name,
                                           "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.getFullPathName() + "'\nexit "
                                               + juce::String (exitStatus) + "\n");
        EXPECT_TRUE (script.setExecutePermission (true));
    };

    fakeOpener ("xdg-ok", "xdg-open", 0);
    // The status 9 marks a wrong choice: if gio were taken although xdg-open is present, the first
    // case would report a failure with 9.
    fakeOpener ("xdg-ok", "gio", 9);
    fakeOpener ("xdg-fails", "xdg-open", 4);
    fakeOpener ("gio-only", "gio", 0);
    scratch.path ("none").createDirectory();
    const auto target = scratch.write ("a guide; $(touch pwned).pdf");

    const struct
    {
        const char* path;
        Outcome outcome;
        int exitStatus;
        const char* opener;
        juce::String arguments;
    } cases[] {
        { "xdg-ok", Outcome::opened, 0, "xdg-open", target.getFullPathName() + "|" },
        { "xdg-fails", Outcome::failed, 4, "xdg-open", target.getFullPathName() + "|" },
        { "gio-only", Outcome::opened, 0, "gio open", "open|" + target.getFullPathName() + "|" },
        { "none", Outcome::noOpener, 0, "", {} },
    };

    const juce::String savedPath (std::getenv ("PATH"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // Removes the record of the previous case, whose arguments could otherwise pass for this
        // one.
        record.deleteFile();
        setenv ("PATH", scratch.path (c.path).getFullPathName().toRawUTF8(), 1);
        auto opening = platform::startDesktopOpen (target.getFullPathName());
        setenv ("PATH", savedPath.toRawUTF8(), 1);

        // The first poll may already find the opener finished, so the loop sleeps only while the
        // outcome is still running, for about five seconds at most.
        auto outcome = opening.poll();

        for (int i = 0; i < 500 && outcome == Outcome::running; ++i)
        {
            juce::Thread::sleep (10);
            outcome = opening.poll();
        }

        EXPECT_EQ (outcome, c.outcome);
        EXPECT_EQ (opening.poll(), c.outcome);    // the outcome stays
        EXPECT_EQ (opening.getExitStatus(), c.exitStatus);
        EXPECT_EQ (opening.getOpenerName(), c.opener);
        EXPECT_EQ (record.existsAsFile() ? record.loadFileAsString() : juce::String(), c.arguments);
    }

    EXPECT_FALSE (scratch.path ("pwned").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("pwned").exists());
}

// Numbers read from outside text: JUCE's own reading, except that an exponent too large for its
// int counter gives the infinity or zero it stands for.
TEST (PlatformNumbers, ReadsTheLeadingNumberAndSurvivesHugeExponents)
{
    const double inf = std::numeric_limits<double>::infinity();

    // The exponent 4294967297 is 2 to the 32nd plus 1, which wraps to 1 in a 32-bit int and would
    // turn "3e4294967297" into 30. The many zeros in "1e+0000000000003" show that an exponent is
    // judged by value and not by its number of digits. A space ends the number, so "5 e9999999999"
    // is 5.
    const struct { const char* text; double expected; } cases[] {
        { "  -12.5 ms", -12.5 },    { "2.5e3", 2500.0 },            { "7E-2x", 0.07 },
        { "abc", 0.0 },             { "", 0.0 },                    { "1e+0000000000003", 1000.0 },
        { "1e9999999999", inf },    { "-1e99999999999999999", -inf }, { "1e-9999999999", 0.0 },
        { "3e4294967297", inf },    { "5 e9999999999", 5.0 },       { "-inf", -inf },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::readDouble (c.text), c.expected) << c.text;

    // Kept out of the table because NaN is not equal to anything, itself included.
    EXPECT_TRUE (std::isnan (platform::readDouble ("nan")));
}

// Text that reaches the reader with its bytes as the file held them: a number ends at the first
// byte beyond ASCII. JUCE decodes "\xc1\x85" as 'E', which let an exponent past the cap above
// and overflow its int ("1" "\xc1\x85" "4294967297" read as 10).
TEST (PlatformNumbers, ANumberEndsWhereTheTextLeavesAscii)
{
    // The rule holds for valid characters too: "4.5" before a micro sign gives 4.5, and a leading
    // no-break space is not skipped, so the 7 after it is never reached. "2e" without ASCII digits
    // after it is just 2. The literals are split because a hex escape would otherwise swallow the
    // digits that follow.
    const struct { const char* bytes; double expected; } cases[] {
        { "1\xc1\x85" "4294967297", 1.0 },      { "2e\xc1\x80" "9999999999", 2.0 },   { "\xc1\xb1" "5", 0.0 },
        { "4.5\xc2\xb5s", 4.5 },                { "\xc2\xa0" "7", 0.0 },              { "6\xe2", 6.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (platform::readDouble (juce::String::fromUTF8 (c.bytes, (int) std::strlen (c.bytes))), c.expected) << c.bytes;
}
