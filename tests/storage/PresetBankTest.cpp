/*
 * Runs the preset storage functions against a real folder tree and compares the paths, flags and
 * error texts they return. Tests built on BankScratch work in a scratch folder below the bank
 * root. They write files, folders and links there first, then call the function under test and
 * read the result back from disk. Larger tests loop over a table of cases in which an empty
 * expected string means refusal or no result. The ordering and temporary-name tests need no files.
 * Anything created beside the scratch folder, in the home folder or the bank root, is removed at
 * the end of the test that made it.
 */
#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "storage/PresetNames.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <thread>

using testsupport::utf8;

namespace
{
    juce::String home() { return juce::String (testsupport::temporaryHome()); }

    // A scratch folder inside the bank, and its path relative to the bank root.
    struct BankScratch : public ::testing::Test
    {
        // Must stay declared before relative: members are initialised in declaration order, and
        // relative takes its value from the scratch folder's name.
        testsupport::ScratchFolder scratch { getBankRoot() };
        juce::String relative { scratch.get().getFileName() };

        // Gives the absolute file below the scratch folder, for calls that take a juce::File. Its
        // partner rel gives the same place as text relative to the bank root, for calls that take
        // or return relative paths.
        juce::File inBank (const juce::String& path) const { return scratch.path (path); }
        juce::String rel (const juce::String& path) const { return relative + "/" + path; }
    };
}

//==================================================================================================
TEST (BankRoot, LiesInTheDocumentsFolderAndExists)
{
    const auto expected = home() + "/Documents/Corvane Tessly/N75 Skylane/Presets";
    // The computing, caching and ensuring variants must all agree on one path, because the tests
    // below mix them freely.
    EXPECT_EQ (computeBankRoot().getFullPathName(), expected);
    EXPECT_EQ (getBankRoot().getFullPathName(), expected);
    // Checked before ensureBankRoot is called in this test, so the folder has to be there without
    // that call.
    EXPECT_TRUE (getBankRoot().isDirectory());
    EXPECT_EQ (getDefaultPresetFile().getFullPathName(), expected + "/Default.N75Preset");
    EXPECT_EQ (ensureBankRoot().getFullPathName(), expected);
}

TEST (BankRoot, IsTheSameFromEveryThread)
{
    // One slot per thread, so no two threads write the same string and no lock is needed.
    juce::String seen[8];
    std::vector<std::thread> threads;

    // s refers to the array element itself, so the reference captured by the lambda stays valid
    // after the loop step ends.
    for (auto& s : seen)
        threads.emplace_back ([&s] { s = getBankRoot().getFullPathName(); });

    // All threads are joined before the slots are read. This makes their writes visible here, and
    // a std::thread destroyed while still joinable would end the program.
    for (auto& t : threads)
        t.join();

    for (const auto& s : seen)
        EXPECT_EQ (s, computeBankRoot().getFullPathName());
}

//==================================================================================================
TEST_F (BankScratch, RelativePathsResolveOnlyBelowTheRoot)
{
    // Lies in the home folder but not below the bank root, so a link to it leads out of the bank.
    const auto outside = juce::File (home()).getChildFile ("outside");
    // create() also makes the missing parent folder, which gives the Escape link a real target.
    outside.getChildFile ("x.N75Preset").create();
    scratch.write ("Leads/Lead 1.N75Preset");
    scratch.link ("Escape", outside);
    scratch.link ("Alias", inBank ("Leads"));

    // Both strings are relative to the bank root. An empty expected means that no file may come
    // back.
    struct Case { juce::String path; juce::String expected; };
    // The refusals go by spelling as well as by destination. "Leads/../x" would stay inside the
    // bank, yet its ".." is refused, and so are ".", doubled slashes and a trailing slash. An
    // absolute path is refused even when it points below the root. Drive letters and backslashes
    // are refused too, although both are legal in POSIX file names, so a stored path means the
    // same on each platform.
    const Case cases[] = {
        { rel ("Leads/Lead 1.N75Preset"), rel ("Leads/Lead 1.N75Preset") },
        { rel ("Leads/Not yet.N75Preset"), rel ("Leads/Not yet.N75Preset") },    // need not exist
        { rel ("Alias/Lead 1.N75Preset"), rel ("Alias/Lead 1.N75Preset") },      // a link that stays inside
        { rel ("~old/x.N75Preset"), rel ("~old/x.N75Preset") },                  // '~' inside is a plain name
        { "Default.N75Preset", "Default.N75Preset" },
        { "", "" },
        { "..", "" }, { "../x", "" }, { "a/../../x", "" }, { rel ("Leads/../x"), "" }, { "..x", "" },
        { rel ("./x"), "" }, { rel ("Leads//x"), "" }, { rel ("Leads/"), "" },
        { "/etc/passwd", "" }, { getBankRoot().getFullPathName() + "/x", "" },
        { "~", "" }, { "~/x", "" }, { "~root/x", "" },
        { "C:", "" }, { "C:/x", "" }, { "c:x", "" },
        { "a\\b", "" }, { "\\\\server\\share\\x", "" }, { "..\\x", "" },
        { "Line\nbreak", "" },
        { rel ("Escape/x.N75Preset"), "" },                                      // a link that leads out
        { rel ("Escape"), "" },
    };

    for (const auto& c : cases)
    {
        const auto resolved = resolveBankRelativePath (c.path);

        // The expected path is put together as text, so the Alias row also checks that an accepted
        // link keeps its own spelling and is not replaced by the folder it points to. A refused
        // path must equal the empty path of a default juce::File.
        EXPECT_EQ (resolved.getFullPathName(),
                   c.expected.isEmpty() ? juce::String() : getBankRoot().getFullPathName() + "/" + c.expected) << c.path;
    }

    outside.deleteRecursively();
}

TEST_F (BankScratch, FilesGetTheirRelativePathOnlyWhenItLeadsBack)
{
    // The reverse direction of the test above: a file goes in and its bank-relative path comes
    // out, or an empty string where resolveBankRelativePath would not lead back to the file.
    const auto outside = juce::File (home()).getChildFile ("outside2");
    outside.createDirectory();
    scratch.link ("Escape", outside);

    struct Case { juce::File file; juce::String expected; };
    // The Leads entries are not created on disk, so a path can be given for a file that does not
    // exist yet. The "Extra" row has the root's full path as a plain text prefix, so comparing
    // prefixes without the separator would wrongly accept it. The root itself and an empty file
    // have no relative path.
    const Case cases[] = {
        { inBank ("Leads/Sub/Lead.N75Preset"), rel ("Leads/Sub/Lead.N75Preset") },
        { inBank ("Leads"), rel ("Leads") },
        { getDefaultPresetFile(), "Default.N75Preset" },
        { getBankRoot(), "" },
        { {}, "" },
        { juce::File (home() + "/elsewhere/x.N75Preset"), "" },
        { juce::File (getBankRoot().getFullPathName() + "Extra/x.N75Preset"), "" },       // a sibling named alike
        { inBank ("Line\nbreak.N75Preset"), "" },
        { inBank ("Back\\slash.N75Preset"), "" },
        { inBank ("Escape/x.N75Preset"), "" },
        { getBankRoot().getChildFile ("..x"), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (getBankRelativePath (c.file), c.expected) << c.file.getFullPathName();

    // Every path handed out resolves back to its file.
    const auto lead = inBank ("Leads/Sub/Lead.N75Preset");
    // The two functions must be inverses for accepted files; otherwise a stored relative path
    // could open a different preset.
    EXPECT_EQ (resolveBankRelativePath (getBankRelativePath (lead)).getFullPathName(), lead.getFullPathName());
    outside.deleteRecursively();
}

//==================================================================================================
TEST (BankOrder, NaturalOrderLevelByLevel)
{
    // expected is the exact return value -1, 0 or 1, not just a sign.
    struct Case { const char* a; const char* b; int expected; };
    // Digits compare as numbers: "Preset 2" comes before "Preset 10" because 2 < 10, where plain
    // text would put "1" first. Paths compare element by element, ignoring case: below /bank/A,
    // "a" sorts before "Sub" and "x" after it, whether the element is a file or a folder.
    const Case cases[] = {
        { "/bank/Folder/Preset 2", "/bank/Folder/Preset 10", -1 },
        { "/bank/A/x", "/bank/A/Sub/y", 1 },        // x after Sub at that level
        { "/bank/A/a", "/bank/A/Sub/y", -1 },
        { "/bank/A", "/bank/A/b", -1 },             // fewer elements first
        { "/bank/a/b", "/bank/A/B", 0 },
        { "/bank/\xc3\x89t\xc3\xa9/x", "/bank/\xc3\xa9T\xc3\x89/x", 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (comparePathsNaturally (utf8 (c.a), utf8 (c.b)), c.expected) << c.a << " / " << c.b;
        // Swapping the arguments must flip the sign. A sort needs this, as it may compare a pair
        // in either order.
        EXPECT_EQ (comparePathsNaturally (utf8 (c.b), utf8 (c.a)), -c.expected) << c.b << " / " << c.a;
    }

    juce::Array<juce::File> files { juce::File ("/b/Pad 10"), juce::File ("/b/pad 9"), juce::File ("/b/A/z"),
                                    juce::File ("/b/Pad 9/x"), juce::File ("/b/a") };
    // Traced: "a" and "A" tie at the second level, so the shorter /b/a comes before /b/A/z. "pad
    // 9" and "Pad 9" tie in the same way, which puts /b/pad 9 before /b/Pad 9/x. "Pad 10" is last
    // because 10 > 9.
    sortPathsNaturally (files);
    const juce::StringArray expected { "/b/a", "/b/A/z", "/b/pad 9", "/b/Pad 9/x", "/b/Pad 10" };

    ASSERT_EQ (files.size(), expected.size());

    for (int i = 0; i < files.size(); ++i)
        EXPECT_EQ (files[i].getFullPathName(), expected[i]);
}

//==================================================================================================
TEST_F (BankScratch, RenamesNeverReplaceAnotherPreset)
{
    const auto lead = scratch.write ("lead.N75Preset", "lead");

    // Case only, nothing else there: goes through.
    ASSERT_TRUE (renamePresetFile (lead, inBank ("Lead.N75Preset")));
    // Reads the name as stored in the folder, which shows that the new case really reached the
    // disk.
    EXPECT_EQ (getOnDiskFileName (inBank ("Lead.N75Preset")), "Lead.N75Preset");
    EXPECT_FALSE (lead.exists());

    // Case only beside a distinct file spelt that way: refused, both stay.
    const auto other = scratch.write ("lead.N75Preset", "other");
    // Both spellings exist now, so this is a collision between two files and not a change of case.
    // It needs a file system that tells case apart.
    EXPECT_FALSE (renamePresetFile (inBank ("Lead.N75Preset"), other));
    // The contents differ on purpose: they show which file is which, where existence alone would
    // not reveal an overwrite.
    EXPECT_EQ (inBank ("Lead.N75Preset").loadFileAsString(), "lead");
    EXPECT_EQ (other.loadFileAsString(), "other");

    // Onto another existing file, or a folder: refused.
    const auto bass = scratch.write ("Bass.N75Preset", "bass");
    EXPECT_FALSE (renamePresetFile (bass, other));
    scratch.makeFolder ("Pads");
    EXPECT_FALSE (renamePresetFile (bass, inBank ("Pads")));
    EXPECT_EQ (bass.loadFileAsString(), "bass");

    // Renaming a file to its own name succeeds, so the check for an occupied target must not count
    // the source itself.
    EXPECT_TRUE (renamePresetFile (bass, bass));
    // Folders go through the same function as preset files.
    EXPECT_TRUE (renamePresetFile (inBank ("Pads"), inBank ("Pads 2")));
    EXPECT_TRUE (inBank ("Pads 2").isDirectory());
    EXPECT_FALSE (renamePresetFile (inBank ("missing.N75Preset"), inBank ("new.N75Preset")));
}

// The test runs as the superuser, who may write any folder: the read-only mark itself must keep a
// folder's entries where they are.
TEST_F (BankScratch, AFolderMarkedReadOnlyKeepsItsEntries)
{
    const auto locked = scratch.makeFolder ("Locked");
    const auto inside = scratch.write ("Locked/Kept.N75Preset", "kept");
    const auto outside = scratch.write ("Free.N75Preset", "free");
    // Set only after Kept is written, since 0555 takes the write bit from everyone. ASSERT stops
    // the test here if the mark cannot be set, because the refusals below would then prove
    // nothing.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);

    EXPECT_TRUE (platform::isReadOnlyFolder (locked));
    EXPECT_FALSE (platform::isReadOnlyFolder (scratch.get()));
    // The mark belongs to the folder: a file inside it is not reported as a read-only folder.
    EXPECT_FALSE (platform::isReadOnlyFolder (inside));
    // Three directions are tried: out of the locked folder, within it, and into it. Each would
    // change its list of entries. Moving to the trash would take an entry out as well.
    EXPECT_FALSE (renamePresetFile (inside, inBank ("Taken out.N75Preset")));
    EXPECT_FALSE (renamePresetFile (inside, locked.getChildFile ("Renamed.N75Preset")));
    EXPECT_FALSE (renamePresetFile (outside, locked.getChildFile ("Free.N75Preset")));
    EXPECT_FALSE (movePresetToTrash (inside));
    // The function returns an error text, and an empty string means success.
    EXPECT_NE (createMissingBankFolders (locked.getChildFile ("New/Deeper")), "");

    EXPECT_EQ (inside.loadFileAsString(), "kept");
    EXPECT_EQ (outside.loadFileAsString(), "free");
    // Still one entry, so the refused calls left no partial folder or temporary file behind.
    EXPECT_EQ (platform::listFolder (locked).size(), 1u);
    // Gives the write bit back so that the folder can be emptied and removed. The checks above use
    // EXPECT, so this line is reached even if one of them fails.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0755), 0);
}

TEST_F (BankScratch, OnDiskNameExactFirstThenIgnoringCase)
{
    scratch.write ("Lead.N75Preset");
    EXPECT_EQ (getOnDiskFileName (inBank ("Lead.N75Preset")), "Lead.N75Preset");
    // With no exact match, the lookup falls back to ignoring case and returns the stored spelling,
    // not the one asked for.
    EXPECT_EQ (getOnDiskFileName (inBank ("LEAD.n75preset")), "Lead.N75Preset");
    scratch.write ("LEAD.n75preset");
    // Both spellings exist now, and the exact one must win over the other match.
    EXPECT_EQ (getOnDiskFileName (inBank ("LEAD.n75preset")), "LEAD.n75preset");
    EXPECT_EQ (getOnDiskFileName (inBank ("Bass.N75Preset")), "");
    EXPECT_EQ (getOnDiskFileName (inBank ("missing/Lead.N75Preset")), "");
}

TEST_F (BankScratch, ARewriteWithinTheSameSecondIsSeen)
{
    const auto f = scratch.write ("Lead.N75Preset", "one");
    // The arguments are whole seconds and nanoseconds. The file is loaded at .1 of a second and
    // rewritten at .6 of the same second.
    ASSERT_TRUE (testsupport::setModificationTime (f, 1700000000, 100000000));
    const auto loadedAt = platform::modificationTimeMs (f);

    EXPECT_FALSE (hasChangedOnDisk (f, loadedAt));
    // A time of 0 stands for "not known" and never counts as a change.
    EXPECT_FALSE (hasChangedOnDisk (f, 0));           // nothing to compare with

    f.replaceWithText ("two");
    // Set after the rewrite, since writing the text stamps the file with the current time.
    ASSERT_TRUE (testsupport::setModificationTime (f, 1700000000, 600000000));
    // Shows why platform::modificationTimeMs is used: JUCE's own time drops the fraction, so both
    // versions of the file would look equally old.
    EXPECT_EQ (f.getLastModificationTime().toMilliseconds(), 1700000000000LL);    // JUCE's whole second
    EXPECT_TRUE (hasChangedOnDisk (f, loadedAt));
    EXPECT_FALSE (hasChangedOnDisk (f, platform::modificationTimeMs (f)));

    // Gone, or renamed outside only by case.
    std::filesystem::rename (f.getFullPathName().toStdString(), inBank ("lead.N75Preset").getFullPathName().toStdString());
    // The file of this exact name is gone, and a missing file counts as changed. The rename went
    // past renamePresetFile, as a file manager's would.
    EXPECT_TRUE (hasChangedOnDisk (f, loadedAt));
}

//==================================================================================================
TEST_F (BankScratch, SaveTargetsAndTheirRefusals)
{
    const auto lead = scratch.write ("A/lead.N75Preset");
    scratch.write ("A/Other.N75Preset");
    // A folder that carries the preset extension, for the rows in which the chosen name meets a
    // folder and not a file.
    scratch.makeFolder ("A/Folder.N75Preset");
    scratch.makeFolder ("B");
    ASSERT_TRUE (testsupport::setModificationTime (lead, 1700000000, 250000000));
    const auto leadTime = platform::modificationTimeMs (lead);
    // Lies in the bank root and not in the scratch folder, so it is deleted by hand at the end.
    const auto defaultFile = getDefaultPresetFile();
    defaultFile.create();
    const auto defaultTime = platform::modificationTimeMs (defaultFile);

    const char* const missingText = "The loaded preset's file is gone (moved or deleted outside N75). Use SAVE AS.";
    const juce::String changedText = "Changed on disk since you loaded it (another instance, or the file manager). Reload it, or use SAVE AS.";

    struct Case
    {
        const char* what;
        juce::File loaded;
        // Modification time in milliseconds as noted at loading, or 0 when none is known.
        juce::int64 time;
        const char* folder;
        bool saveAs;
        juce::String name;
        // Paths relative to the scratch folder. On success target is set and error is empty.
        // renameFrom is set only when the loaded file must first be renamed to the target. On
        // refusal both paths are empty.
        juce::String target, renameFrom, error;
    };

    // SAVE AS refuses a name that is in use, ignoring case, and has a separate text when that name
    // is the loaded preset's own. SAVE with a new name becomes a rename plus a write, so typing
    // "Lead" for lead.N75Preset fills renameFrom. A recorded time only 1 ms off already counts as
    // a change on disk. A folder of the chosen name is not treated as a taken preset here;
    // renamePresetFile is what refuses to rename onto one.
    const Case cases[] = {
        { "invalid name", lead, leadTime, "A", true, " ", "", "", "The name is empty." },
        { "reserved name", lead, leadTime, "A", false, "aux", "", "", "That name is reserved on Windows." },
        { "save as: taken", lead, leadTime, "A", true, "Other", "", "", "\"Other\" is taken here. Pick another name, or rename the other one first." },
        { "save as: itself", lead, leadTime, "A", true, "lead", "", "", "That IS the loaded preset. Use SAVE." },
        { "save as: itself in other case", lead, leadTime, "A", true, "LEAD", "", "", "That IS the loaded preset. Use SAVE." },
        { "save as: taken in other case", lead, leadTime, "A", true, "other", "", "", "\"other\" is taken here. Pick another name, or rename the other one first." },
        { "save as: the loaded file is gone", inBank ("A/gone.N75Preset"), leadTime, "A", true, "gone", "A/gone.N75Preset", "", "" },
        { "save as: other folder", lead, leadTime, "B", true, "lead", "B/lead.N75Preset", "", "" },
        { "save as: nothing loaded", {}, 0, "A", true, "New", "A/New.N75Preset", "", "" },
        { "save as: a folder of the name", lead, leadTime, "A", true, "Folder", "A/Folder.N75Preset", "", "" },
        { "save as: name kept untrimmed", lead, leadTime, "A", true, " Pad ", "A/ Pad .N75Preset", "", "" },
        { "save as: leading tilde", lead, leadTime, "A", true, "~root", "A/~root.N75Preset", "", "" },
        { "save: nothing loaded", {}, 0, "A", false, "lead", "", "", "Nothing loaded to overwrite. Use SAVE AS (or load a preset first)." },
        { "save: loaded file gone", inBank ("A/gone.N75Preset"), leadTime, "A", false, "gone", "", "", missingText },
        { "save: changed on disk", lead, leadTime - 1, "A", false, "lead", "", "", changedText },
        { "save: no time known", lead, 0, "A", false, "lead", "A/lead.N75Preset", "", "" },
        { "save: overwrite", lead, leadTime, "A", false, "lead", "A/lead.N75Preset", "", "" },
        { "save: case change", lead, leadTime, "A", false, "Lead", "A/Lead.N75Preset", "A/lead.N75Preset", "" },
        { "save: rename onto another", lead, leadTime, "A", false, "Other", "", "", "Renaming to \"Other\" would overwrite an existing preset. Rename or delete it first." },
        { "save: rename onto another in other case", lead, leadTime, "A", false, "OTHER", "", "", "Renaming to \"OTHER\" would overwrite an existing preset. Rename or delete it first." },
        { "save: rename", lead, leadTime, "A", false, "Fresh", "A/Fresh.N75Preset", "A/lead.N75Preset", "" },
        { "save: rename onto a folder", lead, leadTime, "A", false, "Folder", "A/Folder.N75Preset", "A/lead.N75Preset", "" },
    };

    for (const auto& c : cases)
    {
        const auto result = resolveSaveTarget (c.loaded, c.time, inBank (c.folder), c.saveAs, c.name);
        // An empty entry is compared with an empty path and kept away from inBank, which builds
        // paths below the scratch folder. The row's label is printed on failure to identify the
        // case.
        EXPECT_EQ (result.target.getFullPathName(), c.target.isEmpty() ? juce::String() : inBank (c.target).getFullPathName()) << c.what;
        EXPECT_EQ (result.renameFrom.getFullPathName(), c.renameFrom.isEmpty() ? juce::String() : inBank (c.renameFrom).getFullPathName()) << c.what;
        EXPECT_EQ (result.error, c.error) << c.what;
    }

    // The Default saved under another name writes a new preset and keeps the Default.
    const auto fromDefault = resolveSaveTarget (defaultFile, defaultTime, getBankRoot(), false, "Startup");
    EXPECT_EQ (fromDefault.target.getFullPathName(), getBankRoot().getFullPathName() + "/Startup.N75Preset");
    // An empty renameFrom is what keeps the Default in place: a normal preset saved under a new
    // name would be renamed.
    EXPECT_EQ (fromDefault.renameFrom.getFullPathName(), "");
    EXPECT_EQ (fromDefault.error, "");
    defaultFile.deleteFile();
}

TEST_F (BankScratch, ACaseOnlyNameOfAnotherFileIsNotTheLoadedPreset)
{
    const auto lead = scratch.write ("lead.N75Preset");
    scratch.write ("Lead.N75Preset");
    const auto time = platform::modificationTimeMs (lead);

    // In the table above "LEAD" counts as the loaded preset because no other file has that
    // spelling. Here Lead.N75Preset exists as a file of its own, so the exact match decides and
    // the name is taken.
    EXPECT_EQ (resolveSaveTarget (lead, time, scratch.get(), true, "Lead").error,
               "\"Lead\" is taken here. Pick another name, or rename the other one first.");
    EXPECT_EQ (resolveSaveTarget (lead, time, scratch.get(), false, "Lead").error,
               "Renaming to \"Lead\" would overwrite an existing preset. Rename or delete it first.");
}

TEST_F (BankScratch, MissingLoadedPresetTexts)
{
    // Also creates A, so the last case below has an existing parent folder and only its file is
    // missing.
    scratch.makeFolder ("A/Became a folder.N75Preset");

    // The text depends on what is left: first whether the parent folder still exists, then whether
    // a folder sits at the file's path, and otherwise the file is simply gone.
    EXPECT_EQ (describeMissingLoadedPreset (inBank ("Gone/x.N75Preset")),
               "The folder that held the loaded preset was renamed, moved or deleted outside N75. N75 does not guess which folder it became. Open the preset again, or use SAVE AS.");
    EXPECT_EQ (describeMissingLoadedPreset (inBank ("A/Became a folder.N75Preset")),
               "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.");
    EXPECT_EQ (describeMissingLoadedPreset (inBank ("A/x.N75Preset")),
               "The loaded preset's file is gone (moved or deleted outside N75). Use SAVE AS.");
    // Saving reports the same text. The passed time of 1 is known but old, yet the missing file is
    // reported and not a change on disk.
    EXPECT_EQ (resolveSaveTarget (inBank ("A/Became a folder.N75Preset"), 1, inBank ("A"), false, "x").error,
               "A folder now has the loaded preset's name. The preset file is gone. Use SAVE AS.");
}

//==================================================================================================
TEST_F (BankScratch, FolderContentsCountVisibleFilesOnly)
{
    const auto outside = juce::File (home()).getChildFile ("outside3");
    outside.getChildFile ("linked.N75Preset").create();

    scratch.write ("Del/a.N75Preset");
    scratch.write ("Del/Sub/b.n75preset");
    scratch.write ("Del/Sub/readme.txt");
    scratch.write ("Del/.hidden.N75Preset");
    scratch.write ("Del/.folder/c.N75Preset");
    scratch.makeFolder ("Del/Empty");
    // The link leads to a folder that holds a preset, so following it would raise the preset count
    // to 3.
    scratch.link ("Del/Link", outside);

    // Start at -1 so that a first call which leaves them unwritten cannot pass.
    int presets = -1, others = -1;
    countFolderContents (inBank ("Del"), presets, others);
    // a.N75Preset and Sub/b.n75preset: the count goes into subfolders and ignores the case of the
    // extension. The one other file is readme.txt. Dot files, the content of dot folders, and
    // links add nothing.
    EXPECT_EQ (presets, 2);
    EXPECT_EQ (others, 1);

    countFolderContents (inBank ("Del/Empty"), presets, others);
    EXPECT_EQ (presets + others, 0);
    // A file or a missing path in place of a folder gives zero for both counts and overwrites the
    // earlier values.
    countFolderContents (inBank ("Del/a.N75Preset"), presets, others);
    EXPECT_EQ (presets + others, 0);
    countFolderContents (inBank ("missing"), presets, others);
    EXPECT_EQ (presets + others, 0);

    EXPECT_EQ (createMissingBankFolders (inBank ("New/Deep/Folder")), "");
    EXPECT_TRUE (inBank ("New/Deep/Folder").isDirectory());
    // a.N75Preset is a file, so no folder can be made below it and an error text comes back.
    EXPECT_NE (createMissingBankFolders (inBank ("Del/a.N75Preset/below")), "");
    outside.deleteRecursively();
}

TEST (BankTempFiles, LeftoverTemporaryNames)
{
    struct Case { const char* name; bool leftover; };
    // A leftover is a non-empty name followed by "_temp" and one to eight lowercase hex digits at
    // the very end. "Lead_temp12345678" has eight digits and matches; a ninth digit, a capital "F"
    // or a trailing "_x" does not. In "a_temp1_temp2" the last "_temp" counts, with "a_temp1" as
    // the name before it. The strictness matters because a preset's own name may contain "_temp".
    const Case cases[] = {
        { "Lead_temp1f3a", true }, { "Lead_temp0", true }, { "Lead_temp12345678", true }, { "a_temp1_temp2", true },
        { "Lead_tempXYZ", false }, { "Lead_temp", false }, { "Lead_temp123456789", false }, { "_temp1f", false },
        { "Lead_temp1F3A", false }, { "Lead_temp1f_x", false }, { "Lead", false }, { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isLeftoverTempFile (c.name), c.leftover) << c.name;
}
