/*
 * Runs the bank's walk over small folder trees on disk and checks what it reports. A test writes
 * presets, links or other files below the fixture's root, then builds an index or takes a bare
 * fingerprint and compares it with fixed expectations. An index from one walk can be handed to the
 * next, which is how carrying entries over is tested. The last test counts the walk's questions
 * about stopping, then stops it at each of them.
 */
#include "BankFixture.h"

#include "browser/BankIndex.h"
#include "storage/Platform.h"

#include <sys/stat.h>

// The bank index and its walk: what counts, what is listed, what is read, the order, and stopping.

namespace
{
    struct BankWalk : guitest::BankFixture
    {
        juce::File root = getBankRoot();

        // An EXPECT, because gtest's ASSERT macros return without a value and this function has to
        // return an index.
        BankIndex build (const BankIndex* previous = nullptr)
        {
            BankIndex index;
            EXPECT_TRUE (bankindex::build (root, {}, index, previous));
            return index;
        }

        // The fingerprint of a scan on its own, with no index built, so a test can compare the
        // bank before and after one change.
        juce::int64 fingerprint()
        {
            int budget = 0;
            return bankindex::scanFolder (root, root, {}, nullptr, nullptr, budget);
        }

        // The paths below the root, in index order.
        juce::String indexedNames (const BankIndex& index)
        {
            juce::StringArray names;

            for (const auto& entry : index.entries)
                names.add (juce::File (entry.path).getRelativePathFrom (root));

            return names.joinIntoString (", ");
        }
    };
}

//==================================================================================================
TEST_F (BankWalk, AnEmptyRootHasNoEntriesAndFingerprintZeroAndAMissingOneBuildsNothing)
{
    // The fixture puts a default preset in the root, which alone would give the index an entry.
    ASSERT_TRUE (getDefaultPresetFile().deleteFile());

    const auto index = build();
    EXPECT_TRUE (index.entries.empty());
    EXPECT_EQ (index.unreadCount, 0);
    EXPECT_EQ (index.fingerprint, 0);

    BankIndex untouched;
    // The 7 is a mark: a failed build must leave the index it was given as it was.
    untouched.unreadCount = 7;
    EXPECT_FALSE (bankindex::build (root.getChildFile ("Nowhere"), {}, untouched, nullptr));
    EXPECT_EQ (untouched.unreadCount, 7);
}

TEST_F (BankWalk, ListsVisiblePresetsButNotHiddenOnesLinksOrLeftoversOfASafeSave)
{
    addPreset ("Bass/Sub");
    addPreset ("Bass/.Hidden");
    addPreset (".git/Inside");
    ASSERT_TRUE (root.getChildFile ("notes.txt").replaceWithText ("not a preset"));
    // If the walk followed this link, Sub would be listed a second time under Linked.
    ASSERT_TRUE (root.getChildFile ("Bass").createSymbolicLink (root.getChildFile ("Linked"), true));
    ASSERT_TRUE (root.getChildFile ("Bass/Sub.N75Preset").createSymbolicLink (root.getChildFile ("Alias.N75Preset"), true));

    // Only Lead_temp3fa9 is left out. The others are near misses: an upper-case letter, nothing
    // after _temp, nine digits, or nothing before _temp.
    for (const auto* name : { "Lead_temp3fa9", "Lead_tempA1", "Lead_temp", "Lead_temp123456789", "_temp12" })
        addPreset (name);

    EXPECT_EQ (indexedNames (build()), "_temp12.N75Preset, Bass/Sub.N75Preset, Default.N75Preset, Lead_temp.N75Preset, "
                                       "Lead_temp123456789.N75Preset, Lead_tempA1.N75Preset");
}

TEST_F (BankWalk, TheFingerprintFollowsEveryVisibleEntryAndNothingElse)
{
    addPreset ("Keys/Organ");
    ASSERT_TRUE (root.getChildFile (".git").createDirectory());
    ASSERT_TRUE (root.getChildFile ("notes.txt").replaceWithText ("one"));

    struct Case
    {
        const char* change;
        std::function<void()> make;
        bool changesFingerprint;
    };

    // The cases run in this order on one growing tree, each measured against the state just before
    // it. The _temp leftover changes the fingerprint although the index does not list such a file.
    const Case cases[] {
        { "a hidden file", [&] { root.getChildFile (".cache").replaceWithText ("x"); }, false },
        { "a file in a hidden folder", [&] { root.getChildFile (".git/HEAD").replaceWithText ("x"); }, false },
        { "a symbolic link", [&] { root.getChildFile ("Keys").createSymbolicLink (root.getChildFile ("Link"), true); }, false },
        { "a file that is no preset", [&] { setFileTimeMs (root.getChildFile ("notes.txt"), 1700000000123); }, true },
        { "a leftover of a safe save", [&] { addPreset ("Keys/Organ_temp1a2b"); }, true },
        { "a preset touched within the second", [&] {
              // A step of one millisecond would as a rule be lost if times were compared in whole
              // seconds.
              const auto organ = root.getChildFile ("Keys/Organ.N75Preset");
              setFileTimeMs (organ, platform::modificationTimeMs (organ) + 1); }, true },
        { "a new folder", [&] { root.getChildFile ("Pads").createDirectory(); }, true },
    };

    for (const auto& c : cases)
    {
        const auto before = fingerprint();
        c.make();
        EXPECT_EQ (fingerprint() != before, c.changesFingerprint) << c.change;
    }
}

TEST_F (BankWalk, EntriesSortNaturallyAndTheirCaseVariantsComeInOneFixedOrder)
{
    // Needs a file system that tells case apart, or Bass 2 and bass 2 would be one file. Natural
    // order puts 2 before 10, where plain text order would put 10 first.
    for (const auto* name : { "bass 10", "Bass 2", "bass 2", "Bass/Deep", "Default_b", "default" })
        addPreset (name);

    EXPECT_EQ (indexedNames (build()), "Bass 2.N75Preset, bass 2.N75Preset, bass 10.N75Preset, Bass/Deep.N75Preset, "
                                       "Default.N75Preset, default.N75Preset, Default_b.N75Preset");
}

TEST_F (BankWalk, AnUnreadablePresetIsListedAsReadAndFoundByItsName)
{
    addPreset ("Pads/Warm", "Slow swell.", { "Pad", "Dark" });
    ASSERT_TRUE (root.getChildFile ("Pads/Broken.N75Preset").replaceWithText ("not a preset"));

    // A pipe under a preset's name would block a reader that opened it.
    ASSERT_EQ (::mkfifo (root.getChildFile ("Pads/Pipe.N75Preset").getFullPathName().toRawUTF8(), 0600), 0);

    const auto index = build();
    const auto* warm = index.find (root.getChildFile ("Pads/Warm.N75Preset").getFullPathName());
    ASSERT_NE (warm, nullptr);
    EXPECT_TRUE (warm->parsed && warm->readOk);
    EXPECT_EQ (warm->lowerTags, juce::StringArray ({ "pad", "dark" }));
    EXPECT_EQ (warm->searchText, "warm pads slow swell. pad dark");

    for (const auto* name : { "Pads/Broken.N75Preset", "Pads/Pipe.N75Preset" })
    {
        const auto* entry = index.find (root.getChildFile (name).getFullPathName());
        ASSERT_NE (entry, nullptr) << name;
        EXPECT_TRUE (entry->parsed) << name;
        EXPECT_FALSE (entry->readOk) << name;
        EXPECT_TRUE (entry->description.isEmpty() && entry->tags.isEmpty()) << name;
    }
}

TEST_F (BankWalk, ARenameThatOnlyChangesCaseIsReadAgain)
{
    const auto warm = addPreset ("Warm", "Before.");
    const auto first = build();

    const auto time = platform::modificationTimeMs (warm);
    // New text under the old time: if the next walk matched paths without regard to case, the
    // times would agree and the old description would be carried over.
    addPreset ("Warm", "After.");
    setFileTimeMs (warm, time);
    const auto lower = warm.getSiblingFile ("warm.N75Preset");
    ASSERT_TRUE (platform::renameNoReplace (warm, lower));
    setFileTimeMs (lower, time);

    const auto second = build (&first);
    ASSERT_NE (second.find (lower.getFullPathName()), nullptr);
    EXPECT_EQ (second.find (lower.getFullPathName())->description, "After.");
}

TEST_F (BankWalk, TheWalkStopsAtTheFirstRequestToExit)
{
    addPreset ("A/One");
    addPreset ("A/Two");
    addPreset ("B/Three");

    int asked = 0;
    BankIndex index;
    ASSERT_TRUE (bankindex::build (root, [&] { ++asked; return false; }, index, nullptr));
    const int askedInAWholePass = asked;
    // The bank holds two folders and four presets, the default one included: six entries and four
    // reads make ten.
    ASSERT_GT (askedInAWholePass, 8);      // every entry, and every file before it is read

    // Stops at the first question, then the second, up to the last. A count equal to stopAt proves
    // that no question followed the one answered with true, and even a stop at the last one makes
    // the build fail.
    for (int stopAt = 1; stopAt <= askedInAWholePass; ++stopAt)
    {
        asked = 0;
        BankIndex stopped;
        EXPECT_FALSE (bankindex::build (root, [&] { return ++asked >= stopAt; }, stopped, nullptr)) << stopAt;
        EXPECT_EQ (asked, stopAt) << "asked again after the request";
    }
}
