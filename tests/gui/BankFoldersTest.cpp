#include "BankFixture.h"

#include "browser/BankFolders.h"
#include "storage/Platform.h"

#include <gtest/gtest.h>

// The browser's folders between its looks: a folder is listed again when its time on disk says its
// entries changed, a listing too young to be sure of is never taken on trust, and a pass's newer
// listing replaces an older one. A change "the time does not show" is made here by putting the
// folder's time back after it, as a change within one tick of a coarse file-system clock leaves it.

namespace
{
    struct FolderCache : guitest::BankFixture
    {
        juce::File root = getBankRoot();
        juce::File folder = root.getChildFile ("Cached");
        BankFolders folders;

        juce::StringArray listed() { return namesOf (folders.presetsIn (folder.getFullPathName())); }

        void addKeepingTime (const juce::String& name)
        {
            const auto before = platform::modificationTimeMs (folder);
            addPreset ("Cached/" + name);
            setFileTimeMs (folder, before);
        }

        void ageFolder (juce::int64 ms) { setFileTimeMs (folder, juce::Time::currentTimeMillis() - ms); }
    };
}

//==================================================================================================
TEST_F (FolderCache, AFolderIsListedAgainWhenItsTimeChangesAndOnlyThen)
{
    addPreset ("Cached/One");
    ageFolder (60000);
    folders.update (root);
    EXPECT_EQ (listed(), juce::StringArray ("One"));

    // Not looked at again: its time says nothing changed.
    addKeepingTime ("Two");
    EXPECT_EQ (listed(), juce::StringArray ("One"));

    ageFolder (30000);
    EXPECT_EQ (listed(), juce::StringArray ({ "One", "Two" }));
}

TEST_F (FolderCache, AListingThatBeganCloseToTheFoldersTimeIsNeverTakenOnTrust)
{
    addPreset ("Cached/One");                               // the folder's time is now
    folders.update (root);

    addKeepingTime ("Two");
    EXPECT_EQ (listed(), juce::StringArray ({ "One", "Two" }));

    // The same for folders: one made inside without a new time is found by the next look.
    const auto before = platform::modificationTimeMs (folder);
    ASSERT_TRUE (folder.getChildFile ("Inner").createDirectory());
    setFileTimeMs (folder, before);
    folders.update (root);
    EXPECT_EQ (folders.sortedFolders(), juce::StringArray (folder.getFullPathName(),
                                                            folder.getChildFile ("Inner").getFullPathName()));
}

TEST_F (FolderCache, APassesNewerListingReplacesAnOlderOneButNeverANewerOne)
{
    addPreset ("Cached/One");
    ageFolder (60000);
    folders.update (root);
    addKeepingTime ("Two");
    ASSERT_EQ (listed(), juce::StringArray ("One"));

    // A pass lists every folder itself: what the folder's time did not show, the pass saw.
    BankIndex pass;
    ASSERT_TRUE (bankindex::build (root, {}, pass, nullptr));
    folders.takeNewerListings (pass.folders);
    EXPECT_EQ (listed(), juce::StringArray ({ "One", "Two" }));

    // The browser's own later look stays, whatever an earlier pass brings afterwards.
    addPreset ("Cached/Three");
    ageFolder (20000);
    ASSERT_EQ (listed(), juce::StringArray ({ "One", "Three", "Two" }));
    folders.takeNewerListings (pass.folders);
    EXPECT_EQ (listed(), juce::StringArray ({ "One", "Three", "Two" }));
}
