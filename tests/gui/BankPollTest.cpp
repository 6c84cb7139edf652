#include "BankFixture.h"

#include "storage/Platform.h"

#include <chrono>

// The bank poll thread against a real bank: passes started by the browser, results posted back
// and applied on the message thread, the browser's own writes, and stopping. These run under
// ThreadSanitizer too.

namespace
{
    struct BankPoll : guitest::BankFixture
    {
        void openVisible()
        {
            browser->setOpen (true);
            awaitPass();
            deliverPosted();
            statuses.clear();
            browser->status.clearMessage();
        }

        // How often the browser said the bank changed since the last look.
        int changeReports()
        {
            const int reports = browser->status.statusText() == CTBankBrowser::bankChangedText ? 1 : 0;
            browser->status.clearMessage();
            return reports;
        }
    };
}

//==================================================================================================
TEST_F (BankPoll, ThreePassesReadABankOf4500NewPresets)
{
    ASSERT_TRUE (getDefaultPresetFile().deleteFile());
    addPresetCopies ("Big", "Pad", 4500);

    for (const int unread : { 2500, 500, 0 })
    {
        runPass();
        ASSERT_NE (browser->poll.bankIndex(), nullptr);
        EXPECT_EQ ((int) browser->poll.bankIndex()->entries.size(), 4500);
        EXPECT_EQ (browser->poll.bankIndex()->unreadCount, unread);
    }

    // Entries read in the first pass were carried over, not read again, and kept what was read.
    const auto* first = browser->poll.bankIndex()->find (getBankRoot().getChildFile ("Big/Pad 1.N75Preset").getFullPathName());
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->parsed && first->readOk);
    EXPECT_EQ (first->description, "Copied preset.");
    EXPECT_EQ (first->tags, juce::StringArray ("copy"));
}

TEST_F (BankPoll, TouchingOnePresetRereadsOnlyItAndReportsOnce)
{
    const auto touched = addPreset ("Touched", "Before.");
    const auto untouched = addPreset ("Untouched", "Before.");
    openVisible();

    // Both files get new texts; only one gets a new time (the other keeps its time to the ms).
    const auto keptTime = platform::modificationTimeMs (untouched);
    addPreset ("Touched", "After.");
    addPreset ("Untouched", "After.");
    setFileTimeMs (untouched, keptTime);
    setFileTimeMs (touched, platform::modificationTimeMs (touched) + 5);

    runPass();
    EXPECT_EQ (browser->poll.bankIndex()->find (touched.getFullPathName())->description, "After.");
    EXPECT_EQ (browser->poll.bankIndex()->find (untouched.getFullPathName())->description, "Before.");
    EXPECT_EQ (changeReports(), 1);

    runPass();
    EXPECT_EQ (changeReports(), 0);
}

TEST_F (BankPoll, AnOutsideChangeIsReportedButTheBrowsersOwnWriteIsNot)
{
    openVisible();

    addPreset ("Keys/From Outside");
    runPass();
    EXPECT_EQ (changeReports(), 1);
    EXPECT_EQ (browser->listing.folderPaths().size(), 2);          // the new folder is listed

    // The browser's own write stores the bank's new fingerprint at once.
    addPreset ("Keys/From The Browser");
    browser->refreshBank();
    runPass();
    EXPECT_EQ (changeReports(), 0);
}

TEST_F (BankPoll, AnOutsideChangeRightAfterTheBrowsersOwnReReadIsStillReported)
{
    openVisible();

    // The browser re-reads after a change of its own; another program writes before the next pass.
    browser->refreshBank();
    addPreset ("Keys/From Outside");
    runPass();
    EXPECT_EQ (changeReports(), 1);
    EXPECT_EQ (browser->listing.folderPaths().size(), 2);

    runPass();
    EXPECT_EQ (changeReports(), 0);
}

TEST_F (BankPoll, AnOwnWriteWhileAPassRunsIsNotReportedAsAChangeOutside)
{
    const auto old = addPreset ("Old Name");
    openVisible();

    // The pass sees the bank before the write and ends after it.
    browser->startPoll();
    awaitPass();
    ASSERT_EQ (heldCalls(), 1);

    ASSERT_TRUE (platform::renameNoReplace (old, old.getSiblingFile ("New Name.N75Preset")));
    browser->noteFileChanged (old.getFullPathName());
    browser->refreshBank();

    deliverPosted();
    EXPECT_EQ (changeReports(), 0);
    EXPECT_TRUE (browser->isChangedSinceIndex (old.getFullPathName()));     // not seen by a pass yet

    runPass();
    EXPECT_EQ (changeReports(), 0);
    EXPECT_FALSE (browser->isChangedSinceIndex (old.getFullPathName()));
}

TEST_F (BankPoll, ABrowserThatIsHiddenOrBusyAdoptsTheIndexWithoutReReading)
{
    for (const bool hidden : { true, false })
    {
        openVisible();

        if (hidden)
            browser->setOpen (false);
        else
            browser->savePanel.setVisible (true);

        const auto before = browser->poll.bankFingerprint();
        addPreset (hidden ? "While Hidden" : "While Saving");
        runPass();

        EXPECT_NE (browser->poll.bankIndex()->find (getBankRoot().getChildFile (hidden ? "While Hidden.N75Preset"
                                                                                : "While Saving.N75Preset")
                                                 .getFullPathName()),
                   nullptr) << hidden;
        EXPECT_EQ (browser->poll.bankFingerprint(), before) << hidden;
        EXPECT_EQ (changeReports(), 0) << hidden;
        EXPECT_TRUE (statuses.isEmpty()) << hidden;

        browser->savePanel.setVisible (false);
    }
}

TEST_F (BankPoll, AMissingRootIsRecreatedAndReportedOnce)
{
    openVisible();
    addPreset ("Gone/Soon");
    runPass();
    changeReports();

    ASSERT_TRUE (getBankRoot().deleteRecursively());
    runPass();
    EXPECT_EQ (changeReports(), 1);
    EXPECT_TRUE (getBankRoot().isDirectory());
    EXPECT_EQ (browser->poll.bankFingerprint(), 0);

    runPass();
    EXPECT_EQ (changeReports(), 0);
}

TEST_F (BankPoll, DestroyingTheBrowserDuringAPassReturnsPromptlyAndNothingArrivesAfterwards)
{
    using steady = std::chrono::steady_clock;
    const auto since = [] (steady::time_point start) { return (steady::now() - start).count(); };
    addPresetCopies ("Big", "Lead", 4500);

    // A whole pass over this bank, reading 2000 of its files (its result is never delivered, so
    // the next pass has nothing to carry over and reads as many).
    const auto passStart = steady::now();
    browser->startPoll();
    awaitPass();
    const auto wholePass = since (passStart);
    dropPosted();

    browser->startPoll();
    ASSERT_TRUE (browser->poll.isRunning());
    const auto destroyStart = steady::now();
    browser.reset();
    const auto destruction = since (destroyStart);

    // The walk stops at the next entry or read, long before the pass would have ended.
    EXPECT_LT (destruction * 4, wholePass);
    EXPECT_EQ (heldCalls(), 0);
}

TEST_F (BankPoll, AResultForABrowserThatIsGoneDoesNothing)
{
    browser->startPoll();
    awaitPass();
    ASSERT_EQ (heldCalls(), 1);

    browser.reset();
    EXPECT_EQ (deliverPosted(), 1);
}
