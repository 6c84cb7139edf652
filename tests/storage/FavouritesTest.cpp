/*
 * Exercises the list of starred presets: reading and cleaning it, toggling stars, carrying them
 * through removals and renames, listing the files and pruning missing entries. The list is one
 * settings value with an entry per line, each a path relative to the preset bank. The fixture
 * writes and reads that value as plain XML, so a test can seed it, call the function and look at
 * what was really saved. Tests share the settings file and the bank on disk, which is why the
 * fixture clears the settings before and after each one.
 */
#include "storage/Favourites.h"
#include "storage/GlobalSettings.h"
#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{
    juce::String home() { return juce::String (testsupport::temporaryHome()); }

    // A scratch folder inside the bank and an empty settings folder for each test. Entries are
    // written relative to the scratch folder: "Leads/x" stands for "<scratch>/Leads/x".
    struct Favourites : public ::testing::Test
    {
        // Members are initialised before this body runs, so scratch and prefix already exist when
        // the settings folder is emptied. A test therefore starts without stored stars, whatever
        // ran before it.
        Favourites()           { platform::settingsFolder().deleteRecursively(); }
        ~Favourites() override { platform::settingsFolder().deleteRecursively(); }

        testsupport::ScratchFolder scratch { getBankRoot() };
        // Built from scratch, so it has to stay declared after it: members are initialised in the
        // order of their declaration.
        juce::String prefix { scratch.get().getFileName() + "/" };

        juce::String rel (const juce::String& path) const { return prefix + path; }
        juce::File file (const juce::String& path) const { return scratch.path (path); }
        // Unlike file(), which just names a path, this also puts a file there, for tests in which
        // the preset has to exist on disk.
        juce::File preset (const juce::String& path) const { return scratch.write (path); }

        juce::StringArray rel (std::initializer_list<const char*> paths) const
        {
            juce::StringArray result;

            for (const auto* p : paths)
                result.add (rel (p));

            return result;
        }

        // The stored value, written and read without the code under test.
        static void storeRaw (const juce::String& value)
        {
            // The shape is that of a JUCE properties file: a PROPERTIES root with one VALUE
            // element per setting, its key in name and its content in val. The document holds this
            // one setting, so writing it replaces any others in the file.
            juce::XmlElement doc ("PROPERTIES");
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", "favourites");
            e->setAttribute ("val", value);
            // Writing needs an existing folder, and the settings folder may be gone after the
            // fixture has cleared it.
            getGlobalSettingsFile().getParentDirectory().createDirectory();
            // A failed ASSERT leaves just this function; the calling test records the failure but
            // runs on.
            ASSERT_TRUE (doc.writeTo (getGlobalSettingsFile()));
        }

        void store (std::initializer_list<const char*> paths) const { storeRaw (rel (paths).joinIntoString ("\n")); }

        // A missing file, a missing entry and an empty list all read as an empty string, which is
        // also what storedAs gives for no paths.
        static juce::String stored()
        {
            if (auto doc = juce::parseXMLIfTagMatches (getGlobalSettingsFile(), "PROPERTIES"))
                if (auto* e = doc->getChildByAttribute ("name", "favourites"))
                    return e->getStringAttribute ("val");

            return {};
        }

        juce::String storedAs (std::initializer_list<const char*> paths) const { return rel (paths).joinIntoString ("\n"); }
    };
}

//==================================================================================================
TEST_F (Favourites, ReadingDropsBlankRepeatedAndHostileEntries)
{
    // The target file really exists outside the bank, so an entry that was wrongly followed would
    // show up in getFavouriteFiles.
    const auto outside = juce::File (home()).getChildFile ("outside");
    outside.getChildFile ("x.N75Preset").create();
    scratch.link ("Escape", outside);

    const juce::StringArray lines {
        "<x/>",                                 // would make the settings file keep only this element
        rel ("a.N75Preset"), "", "   \t",
        rel ("A.n75PRESET"),                    // a repeat ignoring case
        rel ("b.N75Preset") + "\r",             // a CR LF line end
        rel ("c.N75Preset") + "\r" + rel ("d.N75Preset"),
        "..", "../x.N75Preset", rel ("Sub/../../x.N75Preset"), "/etc/passwd", home() + "/outside/x.N75Preset",
        "~", "~/x.N75Preset", "~root/x.N75Preset", rel ("Sub\\x.N75Preset"), "C:/x.N75Preset",
        rel ("Escape/x.N75Preset"),             // a symbolic link that leads out of the bank
        rel ("e.N75Preset "),                   // not trimmed
    };
    // Joining with line feeds leaves the carriage returns inside the entries. The reader has to
    // treat one as a line end of its own, which splits the c and d line into two entries.
    storeRaw (lines.joinIntoString ("\n"));

    // Of the two spellings of a, the first one stays. None of these five presets is created on
    // disk, so the list of files must be empty although the list of entries is not.
    const auto expected = rel ({ "a.N75Preset", "b.N75Preset", "c.N75Preset", "d.N75Preset", "e.N75Preset " });
    EXPECT_EQ (loadFavouritesList(), expected);

    // None of them reaches a file outside the bank.
    EXPECT_TRUE (getFavouriteFiles().isEmpty());

    // The next save writes the cleaned list; saving it again has nothing to do.
    EXPECT_TRUE (saveFavouritesList (loadFavouritesList()));
    // Comparing the raw value shows that the cleaned list reached the file, rather than being
    // cleaned again on the next read.
    EXPECT_EQ (stored(), expected.joinIntoString ("\n"));
    EXPECT_TRUE (saveFavouritesList (expected));

    outside.deleteRecursively();
}

TEST_F (Favourites, SameOrInside)
{
    struct Case { const char* entry; const char* path; bool expected; };
    // The test goes one way: an entry may lie inside the path, not the path inside the entry. A
    // match must end at a whole folder name, which keeps LeadsExtra out of Leads, and an empty
    // path contains nothing, not even an empty entry. The last row needs case folding beyond
    // ASCII.
    const Case cases[] = {
        { "Leads/x", "Leads/x", true }, { "leads/X", "Leads/x", true }, { "Leads/x", "Leads", true },
        { "Leads/Sub/y", "leads", true }, { "LeadsExtra/z", "Leads", false }, { "Leads", "Leads/x", false },
        { "Leads/x", "", false }, { "", "", false },
        { "\xc3\x89t\xc3\xa9/x", "\xc3\xa9T\xc3\x89", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSameOrInside (testsupport::utf8 (c.entry), testsupport::utf8 (c.path)), c.expected)
            << c.entry << " / " << c.path;
}

//==================================================================================================
TEST_F (Favourites, ToggleStarsAndUnstarsIgnoringCase)
{
    struct Case { std::initializer_list<const char*> before; const char* toggled; bool starred; std::initializer_list<const char*> after; };
    // The third row shows that unstarring finds an entry spelled in another case and leaves the
    // rest in place; the fourth shows that a new star goes to the end.
    const Case cases[] = {
        { {}, "Leads/lead.N75Preset", true, { "Leads/lead.N75Preset" } },
        { { "Leads/lead.N75Preset" }, "Leads/lead.N75Preset", false, {} },
        { { "Pads/p.N75Preset", "leads/Lead.N75Preset" }, "Leads/lead.N75Preset", false, { "Pads/p.N75Preset" } },
        { { "Pads/p.N75Preset" }, "Leads/lead.N75Preset", true, { "Pads/p.N75Preset", "Leads/lead.N75Preset" } },
    };

    for (const auto& c : cases)
    {
        store (c.before);
        // Starting with old text shows that a successful toggle clears the error instead of
        // leaving it untouched.
        juce::String error = "stale";

        // The return value is the state after the toggle: true when the preset is now starred.
        EXPECT_EQ (toggleFavourite (preset (c.toggled), error), c.starred) << c.toggled;
        EXPECT_EQ (error, "");
        EXPECT_EQ (stored(), storedAs (c.after));
        EXPECT_EQ (isFavourite (file (c.toggled)), c.starred);
    }

    // Twice leaves the list as it was; stars made by separate calls all stay.
    store ({ "Pads/p.N75Preset" });
    // The list goes from p to p, a, then p, a, b, and the second toggle of a leaves p, b.
    juce::String error;
    toggleFavourite (preset ("a.N75Preset"), error);
    toggleFavourite (preset ("b.N75Preset"), error);
    toggleFavourite (preset ("a.N75Preset"), error);
    EXPECT_EQ (loadFavouritesList(), rel ({ "Pads/p.N75Preset", "b.N75Preset" }));
}

TEST_F (Favourites, PresetsThatCannotBeStoredAreNotStarred)
{
    const auto outside = juce::File (home()).getChildFile ("outside3");
    outside.createDirectory();
    scratch.link ("Escape", outside);
    // This lies directly in the bank root, because its entry has to begin with the angle bracket;
    // inside the scratch folder the prefix would come first.
    const auto odd = getBankRoot().getChildFile ("<odd>");    // a first entry the settings file would mangle

    const juce::File files[] = {
        juce::File (home() + "/x.N75Preset"),
        getBankRoot(),
        file ("Line\nbreak.N75Preset"),
        file ("Back\\slash.N75Preset"),
        file ("Escape/x.N75Preset"),
        odd.getChildFile ("x.N75Preset"),
    };

    for (const auto& f : files)
    {
        // A known entry is stored anew for each file, so that a refused toggle can be seen to
        // leave the list as it was.
        store ({ "keep.N75Preset" });
        juce::String error;

        // False is also the answer after a normal unstarring, so callers need the error text to
        // tell a refusal apart.
        EXPECT_FALSE (toggleFavourite (f, error)) << f.getFullPathName();
        EXPECT_EQ (error, favouriteCannotBeStarredText);
        EXPECT_EQ (stored(), storedAs ({ "keep.N75Preset" }));
        EXPECT_FALSE (isFavourite (f));
    }

    // Neither folder lies under the scratch folder, so both are cleared here.
    outside.deleteRecursively();
    odd.deleteRecursively();
}

TEST_F (Favourites, AFailedSaveChangesNothingAndSaysSo)
{
    // A folder in the place of the settings file makes the write fail. It can be created because
    // the fixture has just removed the old settings.
    ASSERT_TRUE (getGlobalSettingsFile().createDirectory());    // the settings file cannot be written
    juce::String error;

    EXPECT_FALSE (toggleFavourite (preset ("a.N75Preset"), error));
    EXPECT_EQ (error, favouritesNotSavedText);
    EXPECT_FALSE (isFavourite (file ("a.N75Preset")));
    EXPECT_FALSE (saveFavouritesList (rel ({ "a.N75Preset" })));
    // The failed saves must not have replaced the folder with a file.
    EXPECT_TRUE (getGlobalSettingsFile().isDirectory());
}

//==================================================================================================
TEST_F (Favourites, RemovingAFolderRemovesTheStarsInsideIt)
{
    struct Case { const char* removed; int expected; std::initializer_list<const char*> after; };
    // The expected number counts the entries removed. Leads takes x and Sub/y with it but not
    // LeadsExtra/z, and a folder without stars gives 0.
    const Case cases[] = {
        { "Leads", 2, { "LeadsExtra/z.N75Preset", "Pads/p.N75Preset" } },
        { "leads/x.N75Preset", 1, { "Leads/Sub/y.N75Preset", "LeadsExtra/z.N75Preset", "Pads/p.N75Preset" } },
        { "Bass", 0, { "Leads/x.N75Preset", "Leads/Sub/y.N75Preset", "LeadsExtra/z.N75Preset", "Pads/p.N75Preset" } },
    };

    for (const auto& c : cases)
    {
        // The full list is stored again for each row, because the previous call may have shortened
        // it.
        store ({ "Leads/x.N75Preset", "Leads/Sub/y.N75Preset", "LeadsExtra/z.N75Preset", "Pads/p.N75Preset" });
        juce::String error;

        EXPECT_EQ (removeFromFavourites (file (c.removed), error), c.expected) << c.removed;
        EXPECT_EQ (error, "");
        EXPECT_EQ (loadFavouritesList(), rel (c.after)) << c.removed;
    }

    juce::String error;
    // The last row left all four stars in place, so a result of 0 means that nothing matched. The
    // bank root in particular must not count as a folder that holds them all.
    EXPECT_EQ (removeFromFavourites (juce::File (home() + "/Leads"), error), 0);
    EXPECT_EQ (removeFromFavourites (getBankRoot(), error), 0);
}

TEST_F (Favourites, StarsFollowRenamesAndMoves)
{
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> before;
        juce::File from, to;
        // A positive number counts the entries changed. A negative one counts those that matched
        // but have no storable new path: moving Leads out of the bank gives -2 for its two stars,
        // which then keep their old paths.
        int expected;
        std::initializer_list<const char*> after;
    };

    const juce::File outside (home() + "/elsewhere/x.N75Preset");
    // In the row onto an entry alike, B/x becomes A/x and the older a/X, equal but for case, is
    // dropped so that one star remains. A rename that changes nothing but case still counts as 1,
    // while an identical path counts as 0.
    const Case cases[] = {
        { "folder rename", { "Leads/x", "Leads/Sub/y", "LeadsExtra/z" }, file ("Leads"), file ("Bass"), 2,
          { "Bass/x", "Bass/Sub/y", "LeadsExtra/z" } },
        { "found ignoring case", { "leads/x" }, file ("Leads"), file ("Bass"), 1, { "Bass/x" } },
        { "preset move", { "Leads/x", "Pads/p" }, file ("Leads/x"), file ("Pads/x"), 1, { "Pads/x", "Pads/p" } },
        { "case-only rename", { "Leads/x" }, file ("Leads"), file ("leads"), 1, { "leads/x" } },
        { "onto an entry alike", { "B/x", "a/X" }, file ("B/x"), file ("A/x"), 1, { "A/x" } },
        { "not starred", { "Pads/p" }, file ("Leads"), file ("Bass"), 0, { "Pads/p" } },
        { "same path", { "Leads/x" }, file ("Leads/x"), file ("Leads/x"), 0, { "Leads/x" } },
        { "out of the bank", { "Leads/x", "Leads/y" }, file ("Leads"), outside, -2, { "Leads/x", "Leads/y" } },
        { "not storable", { "Leads/x" }, file ("Leads/x"), getBankRoot().getChildFile ("<odd>/x"), -1, { "Leads/x" } },
        { "from outside", { "Leads/x" }, outside, file ("Leads/x"), 0, { "Leads/x" } },
    };

    for (const auto& c : cases)
    {
        store (c.before);
        juce::String error;

        EXPECT_EQ (moveFavourites (c.from, c.to, error), c.expected) << c.what;
        // Even a negative result leaves the error empty: stars that cannot follow are reported
        // through the number alone.
        EXPECT_EQ (error, "") << c.what;
        EXPECT_EQ (loadFavouritesList(), rel (c.after)) << c.what;
    }
}

// On a case-sensitive file system "Pad" beside "pad" is a preset of its own: once "pad" was moved
// or deleted, a star spelled "Pad" still names that twin on disk and stays; one spelled as the
// gone preset goes with it.
TEST_F (Favourites, AStarSpelledAsATwinOnDiskStaysWhenTheOtherTwinMovesOrGoes)
{
    // Just the capitalised twin is created. The lower-case path stands for the preset that has
    // already gone, since the functions are called after the change on disk.
    preset ("Twins/Pad");
    const auto gone = file ("Twins/pad");
    juce::String error;

    store ({ "Twins/Pad" });
    EXPECT_EQ (moveFavourites (gone, file ("Other/pad"), error), 0);
    EXPECT_EQ (removeFromFavourites (gone, error), 0);
    EXPECT_EQ (loadFavouritesList(), rel ({ "Twins/Pad" }));

    // The same move now finds an entry spelled exactly like the preset that left, so it is carried
    // along although the twin is still there.
    store ({ "Twins/pad" });
    EXPECT_EQ (moveFavourites (gone, file ("Other/pad"), error), 1);
    EXPECT_EQ (loadFavouritesList(), rel ({ "Other/pad" }));

    store ({ "Twins/PAD" });                      // spelled as neither: goes with the preset that moved
    EXPECT_EQ (removeFromFavourites (gone, error), 1);
    EXPECT_TRUE (loadFavouritesList().isEmpty());
}

//==================================================================================================
TEST_F (Favourites, FavouriteFilesAreTheExistingPresetsInNaturalOrder)
{
    preset ("Pads/Pad 10.N75Preset");
    preset ("Pads/Pad 2.N75Preset");
    preset ("Leads/x.N75Preset");
    // Two of the five entries must not be listed: one has nothing on disk and Pads is a folder,
    // not a preset.
    store ({ "Pads/Pad 10.N75Preset", "Missing.N75Preset", "Pads", "Leads/x.N75Preset", "Pads/Pad 2.N75Preset" });

    const auto files = getFavouriteFiles();
    // Natural order compares runs of digits as numbers, so Pad 2 comes before Pad 10; a plain
    // comparison of characters would put 10 first.
    const juce::File expected[] = { file ("Leads/x.N75Preset"), file ("Pads/Pad 2.N75Preset"), file ("Pads/Pad 10.N75Preset") };

    // The loop below reads three elements, so a shorter result has to stop the test first.
    ASSERT_EQ (files.size(), 3);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (files[i].getFullPathName(), expected[i].getFullPathName());

    // Reading never drops a missing entry by itself.
    EXPECT_EQ (loadFavouritesList().size(), 5);
}

TEST_F (Favourites, PruningRemovesMissingStarsUnlessManyAreMissing)
{
    struct Case { int present, missing; bool enabled; int expected; };
    // One missing star is removed even if it is the only entry. Several go only in the rows where
    // more presets are present than missing: 6 + 4 removes 4 and 3 + 2 removes 2, but 2 + 2 and 2
    // + 3 remove nothing. With enabled false, even 6 + 4 stays whole.
    const Case cases[] = {
        { 6, 4, true, 4 }, { 2, 2, true, 0 }, { 2, 1, true, 1 }, { 0, 1, true, 1 }, { 1, 1, true, 1 },
        { 3, 2, true, 2 }, { 2, 3, true, 0 }, { 3, 0, true, 0 }, { 6, 4, false, 0 },
    };

    for (const auto& c : cases)
    {
        juce::StringArray list, kept;

        // Missing entries alternate between nothing there and a folder in the preset's place.
        for (int i = 0; i < c.present + c.missing; ++i)
        {
            const auto name = "p" + juce::String (i) + ".N75Preset";
            list.add (rel (name));

            // The first present entries get a file, the rest do not. For 6 + 4, p6 and p8 become
            // folders while p7 and p9 have nothing on disk, and all four count as missing.
            if (i < c.present)
            {
                preset (name);
                kept.add (rel (name));
            }
            else if (i % 2 == 0)
                scratch.makeFolder (name);
        }

        storeRaw (list.joinIntoString ("\n"));

        EXPECT_EQ (pruneMissingFavourites (c.enabled), c.expected) << c.present << " + " << c.missing;
        // When nothing was pruned the whole list must still be there, missing entries included;
        // otherwise just the present ones remain, in their old order.
        EXPECT_EQ (loadFavouritesList(), c.expected > 0 ? kept : list) << c.present << " + " << c.missing;

        // The names repeat from row to row, so leftovers would count as present in the next one:
        // after 6 + 4, the files p2 and p3 would spoil 2 + 2.
        for (int i = 0; i < list.size(); ++i)
            file ("p" + juce::String (i) + ".N75Preset").deleteRecursively();
    }
}
