/*
 * Drives the real editor over a bank of preset files that each test writes itself, then checks the
 * menu's rows, the status text and the tags read back from disk. openBrowser swaps the browser's
 * posting to the message thread for a queue, so what a background pass reports waits in held until
 * passOver runs it. The tests write their presets before openBrowser, so that the first pass finds
 * them. tagsMenuOf selects a preset, clicks TAGS and turns the first page of the open menu into
 * strings, which the tests compare with the expected rows.
 */
#include "BankFixture.h"
#include "EditorFixture.h"

#include "support/FileLimits.h"

#include "browser/BrowserTags.h"

#include "storage/Platform.h"

#include <gtest/gtest.h>

// The tags menu as a user meets it in the window: TAGS opens the editor's own menu below the
// button, with the preset's tags ticked and the bank's most used ones beside them, and a chosen
// row adds or removes that tag in the preset file.

namespace
{
    struct TagsInWindow : guitest::EditorOverEmptyBank
    {
        juce::File addPreset (const juce::String& name, const juce::StringArray& tags)
        {
            const auto file = getBankRoot().getChildFile (name + presetFileExtension);
            // The settings are whatever the processor holds at the moment; the presets differ in
            // name and tags only.
            auto data = processor.capturePresetData (name, {});
            data.tags = tags;
            // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
            // function that returns a file.
            EXPECT_TRUE (writePresetFile (file, data, &processor));

            // A minute old, so that any rewrite gives it a new time.
            guitest::BankFixture::setFileTimeMs (file, platform::modificationTimeMs (file) - 60000);
            return file;
        }

        // The browser open through the preset bar, with the first pass over the bank adopted.
        CTBankBrowser& openBrowser()
        {
            auto& e = open();
            auto& browser = *e.bankBrowser;
            // Installed before the click that opens the browser, so that what the opening posts is
            // queued too. held has no lock: passOver reads it only after waitForPass has returned.
            browser.postToMessageThread = [this] (std::function<void()> call) { held.push_back (std::move (call)); };
            e.bankBar->onNameClicked();
            passOver (browser);
            return browser;
        }

        // Runs one pass over the bank to its end and then calls what it posted, in the order of
        // posting.
        void passOver (CTBankBrowser& browser)
        {
            browser.startPoll();
            // On a timeout ASSERT leaves this helper only; the test that called it goes on, with
            // the failure recorded.
            ASSERT_TRUE (browser.poll.waitForPass (60000));
            // The queue is moved out before it is run: a call that posts again then adds to an
            // empty held, not to the vector being walked, and waits for the next passOver.
            auto calls = std::move (held);
            held.clear();

            for (auto& call : calls)
                call();
        }

        // TAGS over a preset: the rows of the menu that opens, as "[x] text #id".
        juce::StringArray tagsMenuOf (CTBankBrowser& browser, const juce::File& preset)
        {
            EXPECT_TRUE (browser.selectPresetPath (preset.getFullPathName()));
            guitest::click (browser.tagsButton);
            juce::StringArray rows;

            // A menu that stayed closed gives an empty list, so page 0 is read only when there is
            // one.
            if (! editor->inlineMenu.isOpen())
                return rows;

            // A ticked item "warm  (2)" with id 100 becomes "[x] warm  (2) #100". " (off)" marks
            // disabled items, but never a header.
            for (const auto& item : editor->inlineMenu.getPages()[0])
                rows.add (item.isSeparator ? juce::String ("---")
                                           : (item.ticked ? "[x] " : "") + item.text + " #" + juce::String (item.id)
                                                 + (item.enabled || item.isHeader ? "" : " (off)"));

            return rows;
        }

        // Reads the file afresh, so the tests see what was stored and not what the browser
        // remembers.
        juce::StringArray tagsOf (const juce::File& file)
        {
            PresetData data;
            EXPECT_TRUE (readPresetFile (file, data));
            return data.tags;
        }

        // Calls the browser has posted and no passOver has taken yet.
        std::vector<std::function<void()>> held;
    };
}

//==================================================================================================
TEST_F (TagsInWindow, TheMenuTicksThePresetsTagsThenOffersTheBanksMostUsedWithTheirCounts)
{
    // Case and accents do not split a tag: warm in A and Wärm in E make 2, pad in A, B and C makes
    // 3, dark in B, C and D makes 3, keys makes 1. A's own tags keep their stored order, warm (2)
    // before pad (3); the others follow by count.
    const auto a = addPreset ("A", { "warm", "pad" });
    addPreset ("B", { "Pad", "dark" });
    addPreset ("C", { "pad", "dark", "keys" });
    addPreset ("D", { "dark" });
    addPreset ("E", { juce::String::fromUTF8 ("W\xc3\xa4rm") });      // counts with "warm"
    auto& browser = openBrowser();

    // Tag ids run on from 100 through both groups, so dark, the third tag row, is 102.
    EXPECT_EQ (tagsMenuOf (browser, a), juce::StringArray ({ "A - tags #0", "[x] warm  (2) #100", "[x] pad  (3) #101",
                                                             "dark  (3) #102", "keys  (1) #103", "---",
                                                             "New tag... #1" }));
    EXPECT_EQ (editor->inlineMenu.getLastPlacementPoint(),
               editor->getLocalPoint (&browser.tagsButton, juce::Point<int> (0, browser.tagsButton.getHeight())));

    // A row adds or removes its tag in the file.
    editor->inlineMenu.choose (102);
    EXPECT_EQ (tagsOf (a), juce::StringArray ({ "warm", "pad", "dark" }));
    EXPECT_EQ (browser.status.statusText(), "\"dark\" added to \"A\".");

    // A now holds warm, pad and dark. The menu is opened anew for the second choice, and its first
    // tag row, 100, is warm again.
    tagsMenuOf (browser, a);
    editor->inlineMenu.choose (100);
    EXPECT_EQ (tagsOf (a), juce::StringArray ({ "pad", "dark" }));
    EXPECT_EQ (browser.status.statusText(), "\"warm\" removed from \"A\".");
    EXPECT_EQ (browser.status.selectionHint(), juce::String::fromUTF8 ("pad, dark  \xc2\xb7  "));

    // The rewrite is not the browser's bank change: the next pass sees it and re-reads.
    passOver (browser);
    EXPECT_EQ (browser.status.statusText(), CTBankBrowser::bankChangedText);
}

TEST_F (TagsInWindow, APresetWithManyTagsShowsItsOwnAndSaysHowManyTheBankHolds)
{
    juce::StringArray ten;

    for (int i = 1; i <= 10; ++i)
        ten.add ("t" + juce::String (i));

    // Ten tags here and x in the other preset make the 11 that the last row reports.
    const auto many = addPreset ("Many", ten);
    addPreset ("Other", { "x" });
    auto& browser = openBrowser();

    const auto rows = tagsMenuOf (browser, many);
    // Row 0 is the header, rows 1 to 8 are the first eight of the preset's ten tags, row 9 is the
    // separator and row 11 the last: 12 rows in all.
    ASSERT_EQ (rows.size(), 1 + 8 + 3);
    EXPECT_EQ (rows[1], "[x] t1  (1) #100");
    EXPECT_EQ (rows[8], "[x] t8  (1) #107");
    EXPECT_EQ (rows[9], "---");
    EXPECT_EQ (rows[11], "More tags... (11 in the bank) #1");
}

TEST_F (TagsInWindow, NewTagOpensTheDescriptionAndTagsPanelOfThatPreset)
{
    const auto a = addPreset ("A", { "warm" });
    auto& browser = openBrowser();

    tagsMenuOf (browser, a);
    editor->inlineMenu.choose (browsertags::newTagId);
    EXPECT_TRUE (browser.savePanel.isVisible());
    EXPECT_TRUE (browser.savePanel.editingDescription);
    EXPECT_EQ (browser.savePanel.tagsEditor.getText(), "warm");
}

TEST_F (TagsInWindow, WithoutAReadablePresetTheMenuSaysSoOrDoesNotOpen)
{
    const auto broken = getBankRoot().getChildFile ("Broken.N75Preset");
    // The extension is enough for the file to be listed and selected; only reading its contents
    // fails.
    ASSERT_TRUE (broken.replaceWithText ("no preset"));
    auto& browser = openBrowser();

    EXPECT_EQ (tagsMenuOf (browser, broken),
               juce::StringArray ({ "Broken - tags #0", "(could not read that preset) #0 (off)" }));
    // Closed by hand, or the isOpen check after the next click would still see this menu.
    editor->inlineMenu.dismiss();

    browser.files.deselectAllRows();
    guitest::click (browser.tagsButton);
    EXPECT_FALSE (editor->inlineMenu.isOpen());
    EXPECT_EQ (browser.status.statusText(), "Select a preset first; TAGS edits the tags of one preset.");
}

TEST_F (TagsInWindow, ATagChangeOfTheLoadedPresetRenewsItsRecordedTime)
{
    const auto a = addPreset ("A", { "warm" });
    addPreset ("B", { "dark" });
    auto& browser = openBrowser();
    ASSERT_TRUE (browser.loadPresetAtRow (browser.listing.listedPaths().indexOf (a.getFullPathName()), false));
    // The browser has to be open for the click on TAGS, and one more pass is adopted before its
    // menu is read.
    editor->bankBrowser->setOpen (true);
    passOver (browser);

    tagsMenuOf (browser, a);
    // warm, the preset's own tag, has id 100, so dark is 101.
    editor->inlineMenu.choose (101);        // dark
    EXPECT_EQ (tagsOf (a), juce::StringArray ({ "warm", "dark" }));
    // Storing the tag gives the file a new time. This holds only if the time the processor
    // recorded at loading is renewed with it; otherwise the browser's own write would pass for a
    // change from outside.
    EXPECT_FALSE (hasChangedOnDisk (a, processor.getLoadedPresetInfo().modTimeMs));
}

TEST_F (TagsInWindow, ATagThatCannotBeStoredLeavesTheFileAsItWas)
{
    juce::StringArray twelve;

    for (int i = 1; i <= 12; ++i)
        twelve.add ("t" + juce::String (i));

    const auto full = addPreset ("Full", twelve);
    auto& browser = openBrowser();
    const auto before = full.loadFileAsString();

    // The preset already holds twelve tags, so t13 breaks the limit. #hash would break it as well,
    // yet its message is about the first character: that rule is checked before the count.
    const std::pair<juce::String, const char*> cases[] {
        { "t13", "That is 13 tags; the limit is 12." },
        { "#hash", "A tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that "
                   "started with one could never be searched for." },
    };

    for (const auto& [tag, message] : cases)
    {
        browser.toggleTag (full.getFullPathName(), tag);
        EXPECT_EQ (browser.status.statusText(), message) << tag;
        EXPECT_EQ (full.loadFileAsString(), before) << tag;
    }

    {
        // t1 is on the preset already, so this call removes it and neither rule above applies; the
        // write is what fails. The block ends the limit before the checks that follow.
        testsupport::FileSizeLimit diskFull (16);
        browser.toggleTag (full.getFullPathName(), "t1");
    }
    EXPECT_EQ (browser.status.statusText(), "Could not update that preset's tags.");
    EXPECT_EQ (full.loadFileAsString(), before);

    // With the file gone the toggle stops at reading, which has a message of its own.
    ASSERT_TRUE (full.deleteFile());
    browser.toggleTag (full.getFullPathName(), "t1");
    EXPECT_EQ (browser.status.statusText(), "Could not read that preset.");
}
