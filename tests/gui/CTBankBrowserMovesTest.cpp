/*
 * Turns a drag into a path string and a point on the folder list, hands both to the list's drop
 * handler, and then checks what became of it on disk and in the program. A bare full path stands
 * for a preset and a prefixed one for a folder, while the point alone picks the target. Tests
 * write their files, refresh the browser so that the files have rows, drop, and compare the status
 * sentence, the files, the loaded path, the slots and the favorites. Within a test, later drops
 * start from where earlier ones left things.
 */
#include "BankFixture.h"

#include "storage/Platform.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// Moving presets and folders by dropping them on the folder list, and starring by a drop on
// Favorites, driven through the folder list's own drop callback over a bank the tests build.

namespace
{
    struct BankMoves : guitest::BankFixture
    {
        // The browser opens before a test has added its presets, which is why the tests refresh it
        // once their files are written.
        BankMoves() { browser->setOpen (true); }

        // Rows 0 and 1 hold the Favorites and Search views, so a folder's row is its index plus 2:
        // index 3 sits in row 5. The folder has to be in the browser's index already, and the
        // result can go stale when a move or a refresh changes the list.
        int rowOf (const juce::File& folder) const
        {
            return browser->getFolderIndex (folder.getFullPathName()) + 2;
        }

        // A drop as the folder list hears it, in the middle of a row (row -1: below the rows).
        void drop (const juce::String& description, int row)
        {
            // Half a row is added to land clear of the row edges: with rows 20 high, row 3 gives y
            // = 3 * 20 + 10 = 70. The sum knows nothing of scrolling, so the row has to be where
            // an unscrolled list would put it. Row -1 aims 2 pixels above the bottom edge, which
            // is below the rows only while they do not fill the list.
            const int rowHeight = browser->cats.getRowHeight();
            const juce::Point<int> at (20, row < 0 ? browser->cats.getHeight() - 2 : row * rowHeight + rowHeight / 2);
            browser->cats.itemDropped ({ description, &browser->files, at });
        }

        // The row is looked up at the moment of the drop, so in a run of moves a call uses the
        // index as the one before it left it.
        void drop (const juce::File& preset, const juce::File& folder) { drop (preset.getFullPathName(), rowOf (folder)); }

        // The prefix marks the path as a folder's; presets are dropped as a bare path.
        static juce::String folderToken (const juce::File& folder)
        {
            return CatListBox::folderDragPrefix + folder.getFullPathName();
        }

        juce::String said() const { return browser->status.statusText(); }

        static juce::File bank (const juce::String& relative) { return getBankRoot().getChildFile (relative); }
    };
}

//==================================================================================================
TEST_F (BankMoves, ADroppedPresetMovesWithItsStarTheLoadedPresetAndTheSlots)
{
    const auto lead = addPreset ("Lead", "Bright.");
    addPreset ("Keys/Organ");
    juce::String error;
    ASSERT_TRUE (toggleFavourite (lead, error));
    processor.setLoadedPreset (lead.getFullPathName(), "Lead");
    // Slot 1 is pointed at the file by hand, to show that a slot which merely remembers the path
    // is rewritten too.
    processor.abSlots.infos[1].path = lead.getFullPathName();
    browser->refreshBank();

    drop (lead, bank ("Keys"));

    const auto moved = bank ("Keys/Lead.N75Preset");
    EXPECT_EQ (said(), "Moved \"Lead\" to \"Keys\".");
    EXPECT_FALSE (lead.exists());
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_EQ (loadedPath(), moved.getFullPathName());
    EXPECT_EQ (processor.abSlots.infos[1].path, moved.getFullPathName());
    // Stars are kept as paths relative to the bank root, so the move has to rewrite the entry from
    // Lead.N75Preset to Keys/Lead.N75Preset. Comparing the whole array also shows that the old
    // entry is gone and none was doubled.
    EXPECT_EQ (loadFavouritesList(), juce::StringArray ("Keys/Lead.N75Preset"));
    // The question is put for the path the preset left: a move counts as a change there, although
    // no file remains at it.
    EXPECT_TRUE (browser->isChangedSinceIndex (lead.getFullPathName()));

    // The browser shows where it went, the preset selected.
    EXPECT_EQ (browser->listing.currentFolder(), browser->getFolderIndex (bank ("Keys").getFullPathName()));
    EXPECT_EQ (browser->listing.listedPaths()[browser->getSelectedPresetRow()], moved.getFullPathName());

    // Back to the top of the bank.
    drop (moved, getBankRoot());
    // The root has a row like a folder, but the message names it in words. The preset is back at
    // its first path, which is why lead names an existing file again.
    EXPECT_EQ (said(), "Moved \"Lead\" to the top of the bank.");
    EXPECT_TRUE (lead.existsAsFile());
}

TEST_F (BankMoves, ADroppedFolderMovesWithEverythingInIt)
{
    const auto deep = addPreset ("Bass/Sub/Deep");
    addPreset ("Keys/Organ");
    juce::String error;
    ASSERT_TRUE (toggleFavourite (deep, error));
    processor.setLoadedPreset (deep.getFullPathName(), "Deep");
    processor.abSlots.infos[0].path = deep.getFullPathName();
    browser->refreshBank();

    // Only the folder is named in the drag, yet the star, the slot and the loaded path point at a
    // file inside it. Their leading part has to be exchanged: Bass/Sub/Deep becomes Keys/Sub/Deep.
    drop (folderToken (bank ("Bass/Sub")), rowOf (bank ("Keys")));

    const auto moved = bank ("Keys/Sub/Deep.N75Preset");
    EXPECT_EQ (said(), "Moved folder \"Sub\" to \"Keys\", with everything in it.");
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_FALSE (bank ("Bass/Sub").exists());
    EXPECT_EQ (loadedPath(), moved.getFullPathName());
    EXPECT_EQ (processor.getLoadedPresetName(), "Deep");
    EXPECT_EQ (processor.abSlots.infos[0].path, moved.getFullPathName());
    EXPECT_EQ (loadFavouritesList(), juce::StringArray ("Keys/Sub/Deep.N75Preset"));
    EXPECT_TRUE (browser->isChangedSinceIndex (deep.getFullPathName()));

    // Bass has been empty since Sub left it, but it still has a row and takes the folder back.
    drop (folderToken (bank ("Keys/Sub")), rowOf (bank ("Bass")));
    EXPECT_EQ (said(), "Moved folder \"Sub\" to \"Bass\", with everything in it.");

    // This builds a chain for the moves below: Bass goes into Keys, which makes
    // Keys/Bass/Sub/Inner. Sub may not go into Inner, its own child, but Inner may leave for Keys
    // and then return to Sub.
    addPreset ("Bass/Sub/Inner/x");
    browser->refreshBank();
    drop (folderToken (bank ("Bass")), rowOf (bank ("Keys")));
    drop (folderToken (bank ("Keys/Bass/Sub")), rowOf (bank ("Keys/Bass/Sub/Inner")));
    EXPECT_EQ (said(), "Cannot move \"Sub\" inside itself.");
    drop (folderToken (bank ("Keys/Bass/Sub/Inner")), rowOf (bank ("Keys")));
    EXPECT_EQ (said(), "Moved folder \"Inner\" to \"Keys\", with everything in it.");
    drop (folderToken (bank ("Keys/Inner")), rowOf (bank ("Keys/Bass/Sub")));
    // A folder deeper than one level is named by its whole path below the root, joined with middle
    // dots. The dot is outside ASCII, so the expected text is built from its two UTF-8 bytes.
    EXPECT_EQ (said(), juce::String::fromUTF8 ("Moved folder \"Inner\" to \"Keys \xc2\xb7 Bass \xc2\xb7 Sub\", with everything in it."));
}

TEST_F (BankMoves, RefusedDropsSayWhyAndChangeNothingOnDisk)
{
    const auto lead = addPreset ("Lead", "in the root");
    const auto organ = addPreset ("Keys/Organ", "in Keys");
    addPreset ("Keys/Lead", "another Lead");
    addPreset ("Keys/bass/Low");
    addPreset ("Bass/Deep");
    // ORGAN differs from Organ only in letter case. A case-sensitive file system would hold both,
    // so the refusal below has to come from the program's own comparison.
    addPreset ("Bass/ORGAN");
    const auto locked = bank ("Locked");
    ASSERT_TRUE (locked.createDirectory());

    // Outside the bank, and inside it only through a link that leads out.
    const auto elsewhere = juce::File (juce::String (testsupport::temporaryHome())).getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    const auto stranger = elsewhere.getChildFile ("Stranger.N75Preset");
    ASSERT_TRUE (stranger.replaceWithText ("not a bank preset"));
    // The link is made at Linked in the bank and points to Elsewhere. A path through it begins
    // with the bank root like any other, so comparing path text alone would take Stranger for a
    // bank preset.
    ASSERT_TRUE (elsewhere.createSymbolicLink (bank ("Linked"), true));
    browser->refreshBank();

    const auto gone = bank ("Gone.N75Preset").getFullPathName();
    const auto keys = rowOf (bank ("Keys"));

    struct Case
    {
        const char* what;
        juce::String description;
        int row;
        juce::String message;
    };

    // The order of the checks shows here: Default dropped below the rows gets the startup message,
    // while Lead dropped there hears that the folder is missing. The rows are worked out as the
    // table is built and stay right, because no case may change the bank.
    const Case cases[] {
        { "a preset onto its own folder", organ.getFullPathName(), keys, "\"Organ\" is already in \"Keys\"." },
        { "a root preset onto the root", lead.getFullPathName(), rowOf (getBankRoot()),
          "\"Lead\" is already in the top of the bank." },
        { "a name taken there", lead.getFullPathName(), keys,
          "\"Keys\" already has a \"Lead\". Rename one of them first; nothing was moved." },
        { "a name taken there in other letter case", organ.getFullPathName(), rowOf (bank ("Bass")),
          "\"Bass\" already has a \"Organ\". Rename one of them first; nothing was moved." },

        { "the startup preset", getDefaultPresetFile().getFullPathName(), keys,
          "\"Default\" is the startup preset and stays in the bank root. Nothing was moved." },
        { "the startup preset below the rows", getDefaultPresetFile().getFullPathName(), -1,
          "\"Default\" is the startup preset and stays in the bank root. Nothing was moved." },
        { "a preset below the rows", lead.getFullPathName(), -1, "That folder is no longer in the bank. Nothing was moved." },
        { "a folder below the rows", folderToken (bank ("Bass")), -1, "That folder is no longer in the bank. Nothing was moved." },
        { "a folder onto itself", folderToken (bank ("Keys")), keys, "Cannot move \"Keys\" inside itself." },
        { "a folder onto its subfolder", folderToken (bank ("Keys")), rowOf (bank ("Keys/bass")),
          "Cannot move \"Keys\" inside itself." },
        { "a folder onto its parent", folderToken (bank ("Keys/bass")), keys, "\"bass\" is already in \"Keys\"." },
        { "a folder name taken there in other letter case", folderToken (bank ("Keys/bass")), rowOf (getBankRoot()),
          "the top of the bank already has a folder called \"bass\". Rename one of them first; nothing was moved." },
        { "a preset on Search", lead.getFullPathName(), 1,
          "Search is a view, not a place. Drop it on a folder, or on Favorites to star it." },
        { "a folder on Favorites", folderToken (bank ("Keys")), 0,
          "Folders cannot be favorites. Star the presets inside it instead." },
        { "a vanished preset", gone, keys, "\"Gone\" is gone (deleted or moved outside N75). Nothing was moved." },
        { "a vanished folder", folderToken (bank ("Vanished")), keys,
          "The folder \"Vanished\" is gone (renamed, moved or deleted outside N75). Nothing was moved." },
        { "a preset from outside the bank", stranger.getFullPathName(), keys,
          "\"Stranger\" is not in the preset bank. Nothing was moved." },
        { "a preset behind a link that leads out", bank ("Linked/Stranger.N75Preset").getFullPathName(), keys,
          "\"Stranger\" is not in the preset bank. Nothing was moved." },
        { "a folder from outside the bank", folderToken (elsewhere), keys,
          "\"Elsewhere\" is not in the preset bank. Nothing was moved." },
        { "into a read-only folder", lead.getFullPathName(), rowOf (locked),
          "Could not move \"Lead\" to \"Locked\". Something took that name just now, or the folder refused the write. "
          "Nothing was moved." },
    };

    // Mode 0555 lets the folder be read and entered but not written to, so the move into it fails
    // at the file system. A process running as root is not held by these bits. The snapshot
    // follows the change of mode, so it describes the bank as the drops find it.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    const auto before = bankOnDisk();

    for (const auto& c : cases)
    {
        drop (c.description, c.row);
        EXPECT_EQ (said(), c.message) << c.what;
        EXPECT_EQ (bankOnDisk(), before) << c.what;
        // Stranger's real place is outside the bank, so it is looked at by itself.
        EXPECT_TRUE (stranger.existsAsFile()) << c.what;
    }

    // A folder deleted behind the browser's back: its row is still listed, but nothing moves there.
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0755), 0);
    // The row is taken while the folder is still there, and no refresh follows the deletion, so
    // the drop lands on a row whose folder no longer exists.
    const int lockedRow = rowOf (locked);
    ASSERT_TRUE (locked.deleteRecursively());
    drop (lead.getFullPathName(), lockedRow);
    EXPECT_EQ (said(), "That folder is no longer in the bank. Nothing was moved.");
    EXPECT_TRUE (lead.existsAsFile());

    // Elsewhere is outside the bank and is cleared here. The link goes first, so the bank is not
    // left with one that leads nowhere.
    bank ("Linked").deleteFile();
    elsewhere.deleteRecursively();
}

// Twins made outside the program: moving one leaves the other, its star and its slot where they were.
TEST_F (BankMoves, ATwinInOtherLetterCaseIsAPresetOfItsOwn)
{
    // Both files can exist in one folder only on a case-sensitive file system, which this test
    // needs.
    const auto upper = addPreset ("Twins/Pad", "upper");
    const auto lower = addPreset ("Twins/pad", "lower");
    addPreset ("Keys/Organ");
    juce::String error;
    ASSERT_TRUE (toggleFavourite (upper, error));
    processor.abSlots.infos[0].path = upper.getFullPathName();
    browser->refreshBank();

    drop (lower, bank ("Keys"));

    EXPECT_EQ (said(), "Moved \"pad\" to \"Keys\".");
    EXPECT_TRUE (upper.existsAsFile());
    EXPECT_TRUE (bank ("Keys/pad.N75Preset").existsAsFile());
    // A comparison that ignored letter case would have taken the path of pad for that of Pad and
    // sent the slot and the star along to Keys.
    EXPECT_EQ (processor.abSlots.infos[0].path, upper.getFullPathName());
    EXPECT_EQ (loadFavouritesList(), juce::StringArray ("Twins/Pad.N75Preset"));
}

TEST_F (BankMoves, APresetDroppedOnFavoritesIsStarredInPlace)
{
    const auto lead = addPreset ("Keys/Lead");
    browser->refreshBank();

    // The same bare path that moves a preset when dropped on a folder only stars it on row 0.
    drop (lead.getFullPathName(), 0);
    EXPECT_EQ (said(), "\"Lead\" is now a favorite; the file did not move.");
    EXPECT_TRUE (lead.existsAsFile());
    EXPECT_TRUE (browser->isStarred (lead.getFullPathName()));

    // A second drop is not a toggle: the star has to stay, and the message points to the click
    // that removes it.
    drop (lead.getFullPathName(), 0);
    EXPECT_EQ (said(), "\"Lead\" is already a favorite. Click its star to remove it.");
    EXPECT_TRUE (isFavourite (lead));

    // Default may not leave the root, but starring moves nothing, so it is accepted here.
    drop (getDefaultPresetFile().getFullPathName(), 0);
    EXPECT_EQ (said(), "\"Default\" is now a favorite; the file did not move.");

    const auto gone = bank ("Keys/Gone.N75Preset").getFullPathName();
    drop (gone, 0);
    EXPECT_EQ (said(), "\"Gone\" is gone (deleted or moved outside N75). It was not starred.");
    EXPECT_TRUE (browser->isChangedSinceIndex (gone));
    // Two entries, Lead and Default: the repeated drop added no duplicate, and the missing preset
    // was not recorded.
    EXPECT_EQ (loadFavouritesList().size(), 2);
}
