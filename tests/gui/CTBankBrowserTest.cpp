/*
 * Builds preset files and folders on disk, drives the bank browser over them by steps, row clicks,
 * key presses and timer callbacks called by hand, and then reads back what was listed, loaded and
 * said. A load shows up in two places: the path the processor holds, and the loads list, which
 * gathers preset names. Messages go to the statuses list while the browser is closed and to its
 * own status line while it is open. Searches answer from an index made by a separate pass, so
 * those tests wait for the pass and deliver its posted result before they type. Row numbers in the
 * folder list run two ahead of folder indexes.
 */
#include "BankFixture.h"

#include "browser/BankIndex.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The browser's lists, loading and the three views, driven through its own list rows, hooks and
// handlers over a bank the tests build.

namespace
{
    struct BankBrowser : guitest::BankFixture
    {
        // A preset whose Recirculate A is set apart from every other preset's.
        juce::File addPresetWithRecirculation (const juce::String& relativePath, float recirculation)
        {
            // The extension is added here, so callers pass a path below the bank root without it,
            // with folders separated by slashes.
            const auto file = getBankRoot().getChildFile (relativePath + presetFileExtension);
            // The rest of the data is the processor's present state, so two presets made one after
            // the other differ in this value and in their names. That lets a test tell from the
            // parameter alone which of them was loaded.
            auto data = processor.capturePresetData (file.getFileNameWithoutExtension(), {});
            data.values[ParamIds::recircA] = recirculation;
            // An ASSERT macro returns without a value and would not compile in a function that
            // returns a file, hence EXPECT.
            EXPECT_TRUE (writePresetFile (file, data, &processor));
            return file;
        }

        static juce::SparseSet<int> rowSet (int row)
        {
            // JUCE ranges leave out their end, so row 42 becomes { 42, 43 } and the set holds
            // exactly one row.
            juce::SparseSet<int> rows;
            rows.addRange ({ row, row + 1 });
            return rows;
        }

        float recirculation() const { return processor.apvts.getRawParameterValue (ParamIds::recircA)->load(); }
        // With nothing selected the row is negative, and a StringArray answers an index outside
        // its range with an empty string. A comparison then fails cleanly instead of reading out
        // of bounds.
        juce::String selectedPath() const { return browser->listing.listedPaths()[browser->getSelectedPresetRow()]; }
        // The point is relative to the row. A row 24 high has its star box at { 3, 3, 18, 18 },
        // which gives (12, 12).
        juce::Point<int> starPoint() const { return browser->getStarBoxBounds (browser->files.getRowHeight()).getCentre(); }

        // Typing into the search box (its text-change hook runs after the keystroke).
        void search (const juce::String& text)
        {
            // The false keeps setText from sending its own change message, so the hook runs once,
            // from the call below.
            browser->searchBox.setText (text, false);
            browser->searchBox.onTextChange();
        }
    };
}

//==================================================================================================
TEST_F (BankBrowser, StepsSayWhyNothingWasLoaded)
{
    struct Case
    {
        const char* what;
        // Run just before the step. It changes the files on disk and does not ask the browser to
        // refresh.
        std::function<void()> arrange;
        const char* message;
    };

    // The order matters, because the cases share one bank: the second swaps the Default for Solo,
    // and the third clears what the second left before it deletes the Default.
    const Case cases[] {
        { "only the Default", [] {}, "Only the Default is in the bank." },
        { "one other preset", [this] { getDefaultPresetFile().deleteFile(); addPreset ("Solo"); },
          "No other preset in the bank." },
        { "nothing at all", [] { clearBankButDefault(); getDefaultPresetFile().deleteFile(); },
          "The bank has no presets." },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        // A bank with a single preset answers with a message instead of a load. With other presets
        // present, the first step does load the Default, as the next test shows.
        browser->stepPreset (1);
        ASSERT_FALSE (statuses.isEmpty()) << c.what;
        EXPECT_EQ (lastStatus(), c.message) << c.what;
        EXPECT_TRUE (loads.isEmpty()) << c.what;
    }
}

// Checks the order of a walk through several folders, the wrap at both ends, and that the folder
// on show follows the preset loaded.
TEST_F (BankBrowser, StepsWalkTheWholeBankInOrderAndWrapAtBothEnds)
{
    const auto defaultPath = getDefaultPresetFile().getFullPathName();
    // Letter case is ignored and numbers count by value, so "beta 2" stands before "Beta 10"; a
    // plain text comparison would swap them. Presets in the root come before those in the Keys
    // folder.
    const juce::StringArray order { defaultPath, addPreset ("Alpha").getFullPathName(),
                                    addPreset ("beta 2").getFullPathName(), addPreset ("Beta 10").getFullPathName(),
                                    addPreset ("Keys/Organ").getFullPathName() };

    // Nothing loaded from the bank yet: the first step goes to its top.
    for (int i = 0; i <= order.size(); ++i)
    {
        // Six steps over five presets: at i = 5 the expected index is 5 % 5 = 0, the Default
        // again.
        browser->stepPreset (1);
        EXPECT_EQ (loadedPath(), order[i % order.size()]) << i;
    }

    EXPECT_EQ (loads[0], "Default");
    EXPECT_EQ (loads[1], "Alpha");
    EXPECT_EQ (browser->getLoadedName(), "Default");

    browser->stepPreset (-1);                               // back from the top to the last folder's end
    EXPECT_EQ (loadedPath(), order[4]);
    // Stepping into another folder also moves the list there. currentFolder is an index into
    // folderPaths, so the two are read together.
    EXPECT_EQ (browser->listing.folderPaths()[browser->listing.currentFolder()], getBankRoot().getChildFile ("Keys").getFullPathName());
    EXPECT_EQ (processor.getLoadedPresetName(), "Organ");
}

// Checks that a step still has a starting point when the file it would start from is gone.
TEST_F (BankBrowser, AfterTheLoadedPresetVanishedAStepLandsWhereItStood)
{
    const auto alpha = addPreset ("Alpha").getFullPathName();
    const auto beta = addPreset ("Beta");
    const auto gamma = addPreset ("Gamma").getFullPathName();

    // Beta stands between Alpha and Gamma, so a step forward must reach Gamma and a step back
    // Alpha.
    for (const auto& [delta, expected] : { std::pair { 1, gamma }, std::pair { -1, alpha } })
    {
        // The processor holds the path and the browser holds a name of its own, so both are set to
        // make Beta the loaded preset.
        processor.setLoadedPreset (beta.getFullPathName(), "Beta");
        browser->setLoadedName ("Beta");
        browser->stepPreset (0);                            // loads Beta itself and learns its neighbours
        ASSERT_EQ (loadedPath(), beta.getFullPathName());

        // From here Beta's place can no longer be found in the files. The neighbours learnt by the
        // step of 0 are what the next step has to go by.
        beta.deleteFile();
        browser->stepPreset (delta);
        EXPECT_EQ (loadedPath(), expected) << delta;
        // Puts Beta back, so that the second round starts from the same three presets as the
        // first.
        addPreset ("Beta");
    }
}

TEST_F (BankBrowser, AFileThatCannotBeReadLoadsNothing)
{
    const auto broken = getBankRoot().getChildFile ("Broken.N75Preset");
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    // This records the Default as loaded without loading it, so loads stays empty and would show a
    // load made by the step.
    processor.setLoadedPreset (getDefaultPresetFile().getFullPathName(), "Default");

    // The Default is listed first and Broken is the other preset, so a step forward lands on the
    // unreadable file. The loaded path must then stay where it was.
    browser->stepPreset (1);
    EXPECT_EQ (lastStatus(), "Could not read that file.");
    EXPECT_EQ (loadedPath(), getDefaultPresetFile().getFullPathName());
    EXPECT_TRUE (loads.isEmpty());
}

TEST_F (BankBrowser, ALoadedPresetsDescriptionGoesToTheHelpStripFitted)
{
    addPreset ("Described", "Warm tape echo. Long tail for pads.");
    // "Warm tape echo." has 15 characters and fits the limit of 16, while the whole description
    // does not, so the second sentence is dropped.
    browser->fitsHelpLine = [] (const juce::String& text) { return text.length() <= 16; };

    browser->stepPreset (1);                                // Default
    browser->stepPreset (1);                                // Described
    EXPECT_EQ (lastStatus(), "Warm tape echo.");
}

// Checks the order in which text is cut: the whole text if it fits, then whole sentences, then
// whole words.
TEST (BankBrowserText, FittingToTheHelpLine)
{
    struct Case
    {
        const char* text;
        int limit;
        const char* expected;
    };

    // With a limit of 10, "One. Two." has 9 characters and is kept. With 12 no full sentence of
    // the tape text fits, so it is cut at a word and loses the comma left at the end; with 15,
    // "Warm tape, soft" fits exactly. The last row shows the lower bound: a first word that is too
    // long is still returned whole, not cut or emptied.
    const Case cases[] {
        { "Fits whole.", 40, "Fits whole." },
        { "One. Two. Three is long.", 10, "One. Two." },
        { "Is it? Yes! Then more", 12, "Is it? Yes!" },
        { "Warm tape, soft highs and a long tail", 12, "Warm tape" },          // no trailing comma
        { "Warm tape, soft highs and a long tail", 15, "Warm tape, soft" },
        { "Unbreakablewordthatneverfits here", 5, "Unbreakablewordthatneverfits" },
    };

    for (const auto& c : cases)
    {
        const int limit = c.limit;
        const auto fits = [limit] (const juce::String& t) { return t.length() <= limit; };
        EXPECT_EQ (CTBankBrowser::fitToHelpLine (c.text, fits), c.expected) << c.text;
    }

    // Without a fit test to ask, the text comes back as it went in, second sentence included.
    EXPECT_EQ (CTBankBrowser::fitToHelpLine ("No hook, no change. At all.", {}), "No hook, no change. At all.");
}

//==================================================================================================
TEST_F (BankBrowser, FavouritesViewStepsThroughTheStarsAndIsRememberedForTheNextBrowser)
{
    // The order matters: a browser writes its view into the flag as it is destroyed, so the old
    // one has to go before the flag is set. The new one reads the flag as it is made.
    browser.reset();
    processor.browserShowsFavourites = true;
    browser = makeBrowser();
    ASSERT_EQ (browser->listing.viewMode(), CTBankBrowser::favouritesView);

    browser->stepPreset (1);
    EXPECT_EQ (lastStatus(), "Favorites is empty. Pick a folder.");

    juce::String error;
    // One star in the root and one in a folder, so the steps below have to cross folders without
    // leaving the favourites view.
    const auto one = addPreset ("One"), two = addPreset ("Keys/Two");
    // The stars are set through the free function, not through the browser, and no refresh
    // follows. The steps below have to find them all the same.
    ASSERT_TRUE (toggleFavourite (one, error));
    ASSERT_TRUE (toggleFavourite (two, error));

    const auto starred = getFavouriteFiles();           // in natural path order
    ASSERT_EQ (starred.size(), 2);

    // Three steps over two stars: the third has index 2 % 2 = 0 and so checks the wrap.
    for (int i = 0; i < 3; ++i)
    {
        browser->stepPreset (1);
        EXPECT_EQ (loadedPath(), starred[i % 2].getFullPathName()) << i;
    }

    browser.reset();
    EXPECT_TRUE (processor.browserShowsFavourites);

    browser = makeBrowser();
    // Index 0 is the bank root. Showing it leaves the favourites view, so the flag must read false
    // once this browser is destroyed.
    browser->showFolder (0);
    browser.reset();
    EXPECT_FALSE (processor.browserShowsFavourites);
}

TEST_F (BankBrowser, ListsPresetsInNaturalOrderWithTheDefaultFirst)
{
    struct Case
    {
        const char* what;
        // The array behind this list lives as long as the cases because the struct is a plain
        // aggregate. With a constructor taking the list, it would be gone after the declaration.
        std::initializer_list<const char*> files;
        const char* listed;
    };

    // A leading dot alone does not hide a preset, so ".hidden" is listed, while "._Bass" is not.
    // In the last case just the exact spelling "Default" moves up, and the other two spellings
    // stay in their alphabetical place. That case needs a file system that tells upper from lower
    // case.
    const Case cases[] {
        { "numbers by value, any case of the extension, resource forks left out",
          { "Bass 10.N75Preset", "Bass 2.N75Preset", "Default.N75Preset", "._Bass.N75Preset", "a 9.n75preset",
            ".hidden.N75Preset", "notes.txt" },
          "Default, .hidden, a 9, Bass 2, Bass 10" },
        { "a lower-case default moves up too", { "Zed.N75Preset", "Alpha.N75Preset", "default.N75Preset" },
          "default, Alpha, Zed" },
        { "of two spellings the exact Default, the startup preset, comes first",
          { "DEFAULT.N75Preset", "default.N75Preset", "Bass.N75Preset", "Default.N75Preset" },
          "Default, Bass, DEFAULT, default" },
    };

    for (const auto& c : cases)
    {
        const auto folder = getBankRoot().getChildFile ("Order");
        // Clears the files of the case before. On the first round there may be no such folder, and
        // JUCE counts deleting a missing file as success.
        ASSERT_TRUE (folder.deleteRecursively() && folder.createDirectory());

        for (const auto* name : c.files)
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

        // The files hold a single "x" and are listed all the same: the listing goes by file name
        // and does not check that a preset can be read.
        EXPECT_EQ (namesOf (CTBankBrowser::listPresetsInFolder (folder.getFullPathName())).joinIntoString (", "), c.listed)
            << c.what;
    }
}

// Checks that hidden folders and links are left out and that a parent stands before its
// subfolders.
TEST_F (BankBrowser, FoldersAreTheVisibleOnesInTreeOrder)
{
    const auto root = getBankRoot();

    for (const auto* path : { "keys", "Bass/Deep", "Bass", ".git" })
        ASSERT_TRUE (root.getChildFile (path).createDirectory());

    // The file the call is made on is the target and the argument is the link, so "Linked" points
    // to "keys". It is not expected in the list below, where the same presets would otherwise
    // appear twice.
    ASSERT_TRUE (root.getChildFile ("keys").createSymbolicLink (root.getChildFile ("Linked"), true));

    browser->refreshBank();
    ASSERT_EQ (browser->listing.folderPaths()[0], root.getFullPathName());
    juce::StringArray relative;

    // Index 0 is the root itself, checked above, so the relative paths start at 1.
    for (int i = 1; i < browser->listing.folderPaths().size(); ++i)
        relative.add (juce::File (browser->listing.folderPaths()[i]).getRelativePathFrom (root));

    EXPECT_EQ (relative, juce::StringArray ({ "Bass", "Bass/Deep", "keys" }));
}

//==================================================================================================
TEST_F (BankBrowser, OpeningShowsTheLoadedPresetsFolderAndClosingStopsEverything)
{
    addPreset ("Keys/First");
    const auto second = addPreset ("Keys/Second");
    // The path is set without a load, and opening the browser has to find the folder and the row
    // from it.
    processor.setLoadedPreset (second.getFullPathName(), "Second");

    browser->setOpen (true);
    EXPECT_TRUE (browser->isVisible());
    EXPECT_TRUE (browser->isTimerRunning());
    EXPECT_EQ (browser->getTimerInterval(), 250);
    EXPECT_EQ (browser->listing.listedPaths()[browser->getSelectedPresetRow()], second.getFullPathName());
    // Keys/Second is the last preset of the bank, in its last folder, so the next step from it is
    // the Default.
    EXPECT_EQ (browser->listing.stepNeighbours().nextStepPath, getDefaultPresetFile().getFullPathName());      // wraps to the top

    // Both panels are shown directly, to check that closing the browser hides them along with the
    // list.
    browser->savePanel.setVisible (true);
    browser->warningPanel.setVisible (true);
    browser->setOpen (false);
    EXPECT_FALSE (browser->isVisible());
    EXPECT_FALSE (browser->isTimerRunning());
    EXPECT_FALSE (browser->isInlinePanelOpen());
}

TEST_F (BankBrowser, ClosingTheSavePanelForgetsWhatItWasOpenFor)
{
    browser->savePanel.setVisible (true);
    // The panel serves several jobs, told apart by these flags. One left set would make the next
    // opening of the panel act for the wrong job.
    browser->savePanel.renaming = browser->savePanel.editingDescription = browser->savePanel.folderPanel = true;
    EXPECT_TRUE (browser->isInlinePanelOpen());

    browser->closeSavePanel();
    EXPECT_FALSE (browser->savePanel.isVisible());
    EXPECT_FALSE (browser->savePanel.renaming || browser->savePanel.editingDescription || browser->savePanel.folderPanel);
    EXPECT_FALSE (browser->isInlinePanelOpen());

    // Either panel counts as open by itself; here the save panel is already hidden.
    browser->warningPanel.setVisible (true);
    EXPECT_TRUE (browser->isInlinePanelOpen());
}

TEST_F (BankBrowser, StatusGoesToItsLineWhileOpenAndToTheHelpStripWhileClosed)
{
    browser->showStatus ("Closed, so the strip.");
    EXPECT_EQ (lastStatus(), "Closed, so the strip.");

    browser->setOpen (true);
    browser->showStatus ("Open, so the line.");
    EXPECT_EQ (browser->status.statusText(), "Open, so the line.");
    // The count is still 1, from the message shown while closed, so the second one did not reach
    // the help strip as well.
    EXPECT_EQ (statuses.size(), 1);

    // Shown in the status band.
    const auto image = guitest::snapshot (*browser);
    // The rectangle is given as x, y, width and height. The check asks for some drawn pixels there
    // and not for exact text, so a change of font does not break it.
    EXPECT_GT (guitest::countInkedPixels (image, { 20, 264, 680, 30 }), 0);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (12, 262), juce::Colour (0xff0a0a0a), 4));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (360, 5), juce::Colour (0xff252525), 4));

    // The tests move the clock by hand. A message is still shown after exactly 4000 ms and is
    // removed by the first tick after that, at 4001.
    clock += 4000;
    browser->timerCallback();
    EXPECT_EQ (browser->status.statusText(), "Open, so the line.");
    clock += 1;
    browser->timerCallback();
    EXPECT_TRUE (browser->status.statusText().isEmpty());
    // Zero means that no message is waiting to run out.
    EXPECT_EQ (browser->status.statusUntilMs(), 0u);
}

//==================================================================================================
// Folder rows, drags and drops.

TEST_F (BankBrowser, FolderRowsIndentAndNameTheirFolders)
{
    for (const auto* path : { "Bass/Deep/Sub", "Bass/Soft", "Keys" })
        ASSERT_TRUE (getBankRoot().getChildFile (path).createDirectory());

    browser->refreshBank();
    // Two rows stand above the folders: the favourites and the search. A folder's row is therefore
    // its index plus 2, a sum used throughout these tests.
    ASSERT_EQ (browser->catModel.getNumRows(), 2 + 6);       // the root and five folders

    struct Case
    {
        const char* folder;     // below the root; empty: the root
        int depth;
        const char* label;
    };

    // The bytes c2 b7 are a middle dot in UTF-8, which is why the labels go through fromUTF8
    // below. The label gives the whole way down from the root, so two folders named alike under
    // different parents can be told apart.
    const Case cases[] {
        { "", 0, "All / root" },
        { "Bass", 1, "Bass" },
        { "Bass/Deep", 2, "Bass \xc2\xb7 Deep" },
        { "Bass/Deep/Sub", 3, "Bass \xc2\xb7 Deep \xc2\xb7 Sub" },
        { "Keys", 1, "Keys" },
    };

    for (const auto& c : cases)
    {
        const auto path = juce::String (c.folder).isEmpty() ? getBankRoot().getFullPathName()
                                                             : getBankRoot().getChildFile (c.folder).getFullPathName();
        // The path is looked up in lower case, to show that getFolderIndex finds a folder whatever
        // the case of the path.
        const int index = browser->getFolderIndex (path.toUpperCase() == path ? path : path.toLowerCase());
        // A negative index means not found, and the checks below need a valid one, so the test
        // stops here.
        ASSERT_GE (index, 0) << c.folder;
        EXPECT_EQ (browser->listing.getFolderDepth (index), c.depth) << c.folder;
        EXPECT_EQ (browser->getFolderLabel (index), juce::String::fromUTF8 (c.label)) << c.folder;

        // Every folder but the root drags as its token.
        const auto drag = browser->catModel.getDragSourceDescription (rowSet (index + 2));
        // The root must not be dragged. It gives no token, and a void var turns into an empty
        // string.
        EXPECT_EQ (drag.toString(), index == 0 ? juce::String() : "N75FOLDER:" + path) << c.folder;
    }

    // An index outside the list gets the root's answers, depth 0 and its label, and not an error.
    for (const int outside : { -1, 99 })
    {
        EXPECT_EQ (browser->listing.getFolderDepth (outside), 0);
        EXPECT_EQ (browser->getFolderLabel (outside), "All / root");
    }

    // Rows 0 and 1 are the favourites and the search, not folders, so there is nothing to drag.
    EXPECT_TRUE (browser->catModel.getDragSourceDescription (rowSet (0)).isVoid());
    EXPECT_TRUE (browser->catModel.getDragSourceDescription (rowSet (1)).isVoid());
}

// Checks that a drag carries the full path, and that it carries nothing for several rows or for a
// row past the end.
TEST_F (BankBrowser, APresetRowDragsAsItsFullPath)
{
    const auto preset = addPreset ("Dragged");
    browser->refreshBank();
    const int row = browser->listing.listedPaths().indexOf (preset.getFullPathName());
    ASSERT_GE (row, 0);

    EXPECT_EQ (browser->getDragSourceDescription (rowSet (row)).toString(), preset.getFullPathName());

    juce::SparseSet<int> two;
    // This range covers rows 0 and 1. A drag names a single preset, so a selection of two yields
    // no description.
    two.addRange ({ 0, 2 });
    EXPECT_TRUE (browser->getDragSourceDescription (two).isVoid());
    EXPECT_TRUE (browser->getDragSourceDescription (rowSet (42)).isVoid());
}

TEST (BankBrowserDrops, TheFolderListTakesBankDropsOnlyWhileSomethingActsOnThem)
{
    CatListBox cats ("cats");
    cats.setBounds (0, 0, 190, 216);
    // The list stands alone here, without a browser, so no drop hook is set until the test sets
    // one.
    cats.setRowHeight (24);
    const auto details = [&] (const juce::String& description, juce::Point<int> at)
    { return juce::DragAndDropTarget::SourceDetails (description, &cats, at); };

    // Both forms are matched with their exact case: the preset extension and the folder token in
    // front of a path.
    const std::pair<const char*, bool> descriptions[] {
        { "/bank/Lead.N75Preset", true },
        { "/bank/Lead.n75preset", false },
        { "N75FOLDER:/bank/Keys", true },
        { "n75folder:/bank/Keys", false },
        { "/bank/notes.txt", false },
    };

    for (const auto& [description, wanted] : descriptions)
    {
        EXPECT_FALSE (cats.isInterestedInDragSource (details (description, {})));   // no drop hook yet
        // What counts as a bank drag depends on the text alone, so this holds with or without a
        // hook.
        EXPECT_EQ (CatListBox::isBankDragDescription (description), wanted) << description;
    }

    cats.dropHook = [] (const juce::String&, int) {};
    EXPECT_TRUE (cats.isInterestedInDragSource (details ("N75FOLDER:/x", {})));
}

TEST_F (BankBrowser, ADragOverTheFolderListLightsItsRowAndTheDropReachesTheBrowser)
{
    auto& cats = browser->cats;
    const auto details = [&] (const juce::String& description, juce::Point<int> at)
    { return juce::DragAndDropTarget::SourceDetails (description, &browser->files, at); };
    // The browser has set its own drop hook on this list, so the folder drag is welcome at once.
    EXPECT_TRUE (cats.isInterestedInDragSource (details ("N75FOLDER:/x", {})));

    // Over the root row the row lights up; below the last row the drop has no row.
    cats.itemDragMove (details ("N75FOLDER:/x", { 20, 2 * 24 + 5 }));
    // The height was 2 * 24 + 5 = 53, which lies in row 2, the root's row below the favourites and
    // the search.
    EXPECT_EQ (browser->dropHighlightRow, 2);
    cats.itemDropped (details ("N75FOLDER:/x", { 20, 200 }));
    // The drop clears the highlight even though it hit no row. Without that the row would stay lit
    // after the drag.
    EXPECT_EQ (browser->dropHighlightRow, -1);
    // The browser is closed, so the message lands in statuses. It names the folder by the last
    // part of the dragged path, "x".
    EXPECT_EQ (statuses[statuses.size() - 1], "The folder \"x\" is gone (renamed, moved or deleted outside N75). Nothing was moved.");
}

TEST (BankBrowserRows, StarBoxesScaleWithTheRow)
{
    // The side is the row height less the margin on both sides: 24 - 2 * 3 = 18 and 20 - 2 * 2 =
    // 16. For very low rows neither the margin nor the side drops below 1, so the box is not
    // empty.
    const std::pair<int, juce::Rectangle<int>> cases[] {
        { 24, { 3, 3, 18, 18 } }, { 20, { 2, 2, 16, 16 } }, { 3, { 1, 1, 1, 1 } }, { 1, { 1, 1, 1, 1 } },
    };

    for (const auto& [height, box] : cases)
        EXPECT_EQ (CTBankBrowser::getStarBoxBounds (height), box) << height;
}

TEST_F (BankBrowser, TheSelectionHintShowsTagsAndDescription)
{
    const auto tagged = addPreset ("Tagged", "Warm", { "pad", "dark" });
    const auto plain = addPreset ("Plain", "Just a note.");
    const auto broken = getBankRoot().getChildFile ("Broken.N75Preset");
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    browser->refreshBank();

    // Tags come first, then a dot, then the description; without tags the dot goes too. The
    // unreadable file still has a row, and its hint says what is wrong with it.
    const std::pair<juce::File, juce::String> cases[] {
        { tagged, juce::String::fromUTF8 ("pad, dark  \xc2\xb7  Warm") },
        { plain, "Just a note." },
        { broken, "(unreadable preset)" },
    };

    for (const auto& [file, hint] : cases)
    {
        browser->updateSelectionHint (browser->listing.listedPaths().indexOf (file.getFullPathName()));
        EXPECT_EQ (browser->status.selectionHint(), hint) << file.getFileName();
    }

    // Row -1 stands for no selection and must clear the hint left by the broken preset.
    browser->updateSelectionHint (-1);
    EXPECT_TRUE (browser->status.selectionHint().isEmpty());
}

//==================================================================================================
// Clicks, keys and long presses.

TEST_F (BankBrowser, AClickLoadsTheRowIntoTheProcessorAndADoubleClickAlsoCloses)
{
    // The two values differ from each other and are exact in binary, so reading the parameter back
    // tells which preset really reached the processor.
    const auto low = addPresetWithRecirculation ("Low", 0.125f);
    const auto high = addPresetWithRecirculation ("High", 0.75f);
    browser->setOpen (true);

    // The row is looked up after opening, because opening the browser decides which folder is
    // listed.
    clickRow (browser->files, browser->listing.listedPaths().indexOf (low.getFullPathName()));
    EXPECT_FLOAT_EQ (recirculation(), 0.125f);
    EXPECT_EQ (loadedPath(), low.getFullPathName());
    EXPECT_EQ (processor.getLoadedPresetName(), "Low");
    // Comparing the whole list shows that one click makes one load and not two.
    EXPECT_EQ (loads, juce::StringArray ("Low"));
    EXPECT_EQ (selectedPath(), low.getFullPathName());
    EXPECT_TRUE (browser->isVisible());

    doubleClickRow (browser->files, browser->listing.listedPaths().indexOf (high.getFullPathName()));
    EXPECT_FLOAT_EQ (recirculation(), 0.75f);
    EXPECT_EQ (browser->getLoadedName(), "High");
    EXPECT_FALSE (browser->isVisible());
}

// Checks that the star box is a target of its own inside the row: a click there changes the
// favourite and leaves the loaded preset and the selection alone.
TEST_F (BankBrowser, AStarClickStarsWithoutLoadingOrMovingTheSelection)
{
    const auto first = addPreset ("First");
    const auto second = addPreset ("Second");
    browser->setOpen (true);
    const int firstRow = browser->listing.listedPaths().indexOf (first.getFullPathName());
    const int secondRow = browser->listing.listedPaths().indexOf (second.getFullPathName());

    clickRow (browser->files, firstRow);
    // Forgets the load made by the click above, so that a load caused by a star click would stand
    // out.
    loads.clear();

    clickRow (browser->files, secondRow, starPoint());
    EXPECT_TRUE (isFavourite (second));
    EXPECT_TRUE (browser->listing.isRowStarred (secondRow));
    EXPECT_EQ (browser->status.statusText(), "\"Second\" starred.");
    EXPECT_EQ (selectedPath(), first.getFullPathName());
    EXPECT_EQ (loadedPath(), first.getFullPathName());

    doubleClickRow (browser->files, secondRow, starPoint());     // two more star clicks, nothing loaded
    // The preset was starred before the double click. Its two clicks take the star off and put it
    // back, so it ends up starred.
    EXPECT_TRUE (isFavourite (second));
    EXPECT_TRUE (loads.isEmpty());
    EXPECT_TRUE (browser->isVisible());

    // With nothing selected before, a star click leaves nothing selected.
    browser->files.deselectAllRows();
    clickRow (browser->files, secondRow, starPoint());
    EXPECT_FALSE (isFavourite (second));
    EXPECT_EQ (browser->status.statusText(), "\"Second\" un-starred.");
    // Any negative row means that nothing is selected.
    EXPECT_LT (browser->getSelectedPresetRow(), 0);
}

TEST_F (BankBrowser, AHeldPressActsAsARightClickAndItsReleaseLoadsNothing)
{
    const auto held = addPreset ("Held", "Held long.");
    browser->setOpen (true);
    const int row = browser->listing.listedPaths().indexOf (held.getFullPathName());
    browser->files.selectRow (row);          // selected rows take their click on release

    auto* rowComponent = rowComponentOf (browser->files, row);
    // The press lies at x = 120, to the right of the star box, so that it counts as a press on the
    // row and not on the star.
    const auto down = guitest::mouseAt (*rowComponent, { 120, 12 }, juce::ModifierKeys::leftButtonModifier);
    rowComponent->mouseDown (down);
    // Events are handed over by hand, so the hold helper gets the same press as the row, after it,
    // as a mouse listener would.
    browser->filesHold.mouseDown (down);
    ASSERT_TRUE (browser->filesHold.isTimerRunning());
    EXPECT_EQ (browser->filesHold.getTimerInterval(), 1000);

    // Called directly so the test need not wait the full second. The hold selects the row and
    // shows its hint, as a right click would, without loading.
    browser->filesHold.timerCallback();
    EXPECT_EQ (selectedPath(), held.getFullPathName());
    EXPECT_EQ (browser->status.selectionHint(), "Held long.");
    EXPECT_TRUE (loads.isEmpty());

    // The row hears the release before the hold helper does. The finished hold must therefore
    // still be known at this point, or the release would count as a click and load the preset.
    rowComponent->mouseUp (releaseOf (down));
    browser->filesHold.mouseUp (releaseOf (down));
    EXPECT_TRUE (loads.isEmpty());
    EXPECT_TRUE (loadedPath() != held.getFullPathName());
}

// Checks the hold helper by itself: what starts a hold, what ends it early, and that it reports a
// finished one.
TEST (BankBrowserHold, APressHeldStillBecomesARightClick)
{
    juce::Component list;
    juce::ScrollBar bar (true);
    list.addAndMakeVisible (bar);
    list.setBounds (0, 0, 200, 100);
    bar.setBounds (190, 0, 10, 100);

    struct Case
    {
        const char* what;
        juce::Component* pressed;
        juce::ModifierKeys mods;
        int dragBy;             // pixels moved during the hold
        bool fires;
    };

    // A hand is not quite still, so a move of up to 6 pixels is allowed and 7 ends the hold. The
    // right button already opens the menu by itself, and a press on the scroll bar is meant for
    // scrolling.
    const Case cases[] {
        { "held still", &list, juce::ModifierKeys::leftButtonModifier, 0, true },
        { "moved 6 pixels", &list, juce::ModifierKeys::leftButtonModifier, 6, true },
        { "moved 7 pixels", &list, juce::ModifierKeys::leftButtonModifier, 7, false },
        { "the right button", &list, juce::ModifierKeys::rightButtonModifier, 0, false },
        { "on the scroll bar", &bar, juce::ModifierKeys::leftButtonModifier, 0, false },
    };

    for (const auto& c : cases)
    {
        // A new helper for each case, so that no press or finished hold carries over.
        HoldToMenu hold;
        int heard = 0;
        bool heardRightButton = false;
        // The press was made with the left button, but the hook gets an event with the right
        // button down, so the code for right clicks can take it as it is.
        hold.holdHook = [&] (const juce::MouseEvent& e) { ++heard; heardRightButton = e.mods.isRightButtonDown(); };

        const auto down = guitest::mouseAt (*c.pressed, { 5, 5 }, c.mods);
        hold.mouseDown (down);

        // The drag starts at x = 5, so a case of 7 ends at 12, a distance of 7.
        if (c.dragBy > 0)
            hold.mouseDrag (down.withNewPosition (juce::Point<float> (5.0f + (float) c.dragBy, 5.0f)));

        // Called even where the press should not have started a hold, so the callback itself must
        // do nothing then.
        hold.timerCallback();
        EXPECT_EQ (heard, c.fires ? 1 : 0) << c.what;
        EXPECT_EQ (heardRightButton, c.fires) << c.what;
        // True after a hold that fired and false otherwise. The release of a normal click must not
        // be swallowed.
        EXPECT_EQ (hold.endsCompletedHold (down), c.fires) << c.what;
    }
}

TEST_F (BankBrowser, KeyMovesLoadEveryPresetTheyLandOn)
{
    addPreset ("A1");
    addPreset ("A2");
    browser->setOpen (true);
    const int last = browser->listing.listedPaths().size() - 1;
    // Selecting a row from code loads nothing; the single load counted below comes from the key.
    browser->files.selectRow (last - 1);

    EXPECT_TRUE (browser->files.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (loadedPath(), browser->listing.listedPaths()[last]);
    EXPECT_EQ (loads.size(), 1);
    EXPECT_TRUE (browser->isVisible());

    // The selection cannot move further, so the preset already loaded is not loaded a second time.
    browser->files.keyPressed (juce::KeyPress (juce::KeyPress::downKey));    // already at the end
    EXPECT_EQ (loads.size(), 1);
}

TEST_F (BankBrowser, FolderRowsSwitchTheView)
{
    addPreset ("Keys/Organ");
    browser->setOpen (true);
    // The folder's index plus the two rows above the folders.
    const int keysRow = browser->getFolderIndex (getBankRoot().getChildFile ("Keys").getFullPathName()) + 2;

    clickRow (browser->cats, 0);
    EXPECT_EQ (browser->listing.viewMode(), CTBankBrowser::favouritesView);
    EXPECT_TRUE (browser->folderListActive);

    clickRow (browser->cats, 1);                                // only focuses the search box
    EXPECT_EQ (browser->listing.viewMode(), CTBankBrowser::favouritesView);

    clickRow (browser->cats, keysRow);
    EXPECT_EQ (browser->listing.viewMode(), CTBankBrowser::folderView);
    EXPECT_EQ (namesOf (browser->listing.listedPaths()), juce::StringArray ("Organ"));

    // A click on the folder on show does not list it again; a key move onto it does.
    addPreset ("Keys/Piano");
    clickRow (browser->cats, keysRow);
    // Still one preset: the new file does not show up, because the click on the folder already on
    // show was ignored.
    EXPECT_EQ (browser->listing.listedPaths().size(), 1);
    // Calls the hook a key move would use. It lists the folder again and so picks up Piano.
    browser->cats.rowHook (keysRow);
    EXPECT_EQ (browser->listing.listedPaths().size(), 2);
}

//==================================================================================================
// Views and the search.

TEST_F (BankBrowser, TheSearchListsPresetsMatchingEveryWord)
{
    addPreset ("Pads/Warm Pad");
    addPreset ("Pads/Slow", "Warm and slow.", { "Pad" });
    addPreset ("Keys/Organ", {}, { "keys" });
    // The last string is split because a hex escape runs on as long as hex digits follow: written
    // in one piece, the "e" would become part of the escape.
    addPreset (juce::String::fromUTF8 ("Keys/Cr\xc3\xa8me"), juce::String::fromUTF8 ("Br\xc3\xbbl\xc3\xa9" "e."));
    browser->setOpen (true);
    // The search reads the index that the pass builds, and the browser gets it with the posted
    // call. Typing before both steps would search without these presets.
    awaitPass();
    deliverPosted();

    struct Case
    {
        const char* text;
        const char* listed;
    };

    // A word with # must match a tag, so "Warm Pad", which has none, drops out of the first case,
    // and # alone finds what has some tag. The word "pads" matches the folder name. In the last
    // case accents are ignored, and one word is found in the name and the other in the
    // description.
    const Case cases[] {
        { "warm #pad", "Slow" },
        { "#", "Organ, Slow" },
        { "#z", "" },
        { "WARM", "Slow, Warm Pad" },
        { "pads", "Slow, Warm Pad" },
        { "creme brulee", "Cr\xc3\xa8me" },
    };

    for (const auto& c : cases)
    {
        search (juce::String::fromUTF8 (c.text));
        EXPECT_EQ (browser->listing.viewMode(), CTBankBrowser::searchView) << c.text;
        EXPECT_EQ (namesOf (browser->listing.listedPaths()).joinIntoString (", "), juce::String::fromUTF8 (c.listed)) << c.text;
        // These lists are far below the limit of 500, so the number of matches and the number of
        // rows agree.
        EXPECT_EQ (browser->listing.searchMatchCount(), browser->listing.listedPaths().size()) << c.text;
    }

    // The star keeps the search to favourites, at once in search view.
    search ("warm");
    juce::String error;
    ASSERT_TRUE (toggleFavourite (getBankRoot().getChildFile ("Pads/Slow.N75Preset"), error));
    // The star was set outside the browser, which takes it up here. Without this the filter below
    // would work from the older set.
    browser->reloadFavourites();
    // The synchronous notification runs the button's handler before the call returns, so the list
    // can be checked on the next line.
    browser->starButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (namesOf (browser->listing.listedPaths()), juce::StringArray ("Slow"));

    // Nothing but spaces: back to the folder on show.
    search ("   ");
    EXPECT_EQ (browser->listing.viewMode(), CTBankBrowser::folderView);
    // The spaces are removed as well, so the box does not look like a search in progress.
    EXPECT_TRUE (browser->searchBox.isEmpty());
}

TEST_F (BankBrowser, ALargeSearchListsTheFirst500AndCountsEveryMatch)
{
    // More than twice the limit, so that the cut list and the full count clearly differ.
    addPresetCopies ("Pads", "Pad", 1234);
    browser->setOpen (true);
    awaitPass();
    deliverPosted();

    search ("pad");
    // The list is cut to the first 500 but the count is not, and the label and the status text
    // need both numbers.
    EXPECT_EQ (browser->listing.listedPaths().size(), 500);
    EXPECT_EQ (browser->listing.searchMatchCount(), 1234);
    EXPECT_EQ (browser->searchCountLabel.getText(), "500 / 1234");
    EXPECT_EQ (browser->getStatusText(), "showing the first 500 of 1234 matches - type another word.");

    // The index order: natural, so Pad 2 before Pad 10.
    EXPECT_EQ (namesOf (browser->listing.listedPaths())[1], "Pad 2");
}

TEST_F (BankBrowser, TheSearchLeavesOutWhatTheBrowserChangedSinceThePass)
{
    const auto renamed = addPreset ("Moved/Lead One");
    addPreset ("Moved/Lead Two");
    addPreset ("Kept/Lead Three");
    browser->setOpen (true);
    awaitPass();
    deliverPosted();

    // Nothing moves on disk here. The browser is told that the path changed, and the entry from
    // the earlier pass must no longer be offered.
    browser->noteFileChanged (renamed.getFullPathName());
    search ("lead");
    EXPECT_EQ (namesOf (browser->listing.listedPaths()).joinIntoString (", "), "Lead Three, Lead Two");

    // Noting a folder leaves out what lies below it too, so "Lead Two" goes without having been
    // noted itself.
    browser->noteFolderChanged (getBankRoot().getChildFile ("Moved").getFullPathName());
    search ("lead");
    EXPECT_EQ (namesOf (browser->listing.listedPaths()).joinIntoString (", "), "Lead Three");
}

TEST_F (BankBrowser, ClosingClearsTheSearchAndTheNextOpeningShowsTheFolder)
{
    addPreset ("Keys/Organ");
    browser->setOpen (true);
    browser->showFolder (browser->getFolderIndex (getBankRoot().getChildFile ("Keys").getFullPathName()));
    // Kept to check that the search, and the closing after it, do not lose the folder that was on
    // show.
    const int folder = browser->listing.currentFolder();

    search ("organ");
    ASSERT_EQ (browser->listing.viewMode(), CTBankBrowser::searchView);

    browser->setOpen (false);
    EXPECT_TRUE (browser->searchBox.isEmpty());
    EXPECT_TRUE (browser->searchCountLabel.getText().isEmpty());
    EXPECT_EQ (browser->listing.viewMode(), CTBankBrowser::folderView);

    browser->setOpen (true);
    EXPECT_EQ (browser->listing.currentFolder(), folder);
    // The marked row in the folder list has to match the folder listed, again with the two rows
    // above it counted in.
    EXPECT_EQ (browser->cats.getSelectedRow(), folder + 2);
}

// Checks that the list is changed by a posted call and not in the middle of the click that caused
// it.
TEST_F (BankBrowser, UnstarringInTheFavouritesViewRemovesTheRowAfterTheClick)
{
    juce::String error;
    const auto starred = addPreset ("Starred");
    ASSERT_TRUE (toggleFavourite (starred, error));
    browser->setOpen (true);
    browser->showFavourites();
    ASSERT_EQ (browser->listing.listedPaths().size(), 1);
    awaitPass();
    // Throws away the calls left by opening, so that the count of 1 below belongs to the click
    // alone.
    dropPosted();

    clickRow (browser->files, 0, starPoint());
    EXPECT_EQ (browser->listing.listedPaths().size(), 1);        // still there while the click is handled
    // The one posted call takes the row away. Doing it at once would remove the row while its own
    // mouse handler is still running.
    EXPECT_EQ (deliverPosted(), 1);
    EXPECT_TRUE (browser->listing.listedPaths().isEmpty());
}

// Checks that the list picks up stars it was not told about, and that it leaves them alone while
// the save panel is open.
TEST_F (BankBrowser, TheFavouritesViewFollowsStarsSetElsewhereEverySixthTick)
{
    juce::String error;
    const auto mine = addPreset ("Mine"), theirs = addPreset ("Theirs");
    ASSERT_TRUE (toggleFavourite (mine, error));
    browser->setOpen (true);
    browser->showFavourites();
    // Selected by path so that the check at the end can show that the selection survives the new
    // listing.
    browser->selectPresetPath (mine.getFullPathName());

    ASSERT_TRUE (toggleFavourite (theirs, error));          // another instance stars one
    // The tick counter may stand anywhere at this point, which is why a full round is run and not
    // a single tick.
    const auto tickUntilSixth = [&]
    {
        // Any six ticks in a row hold one sixth tick.
        for (int i = 0; i < CTBankBrowser::pollEveryTicks; ++i)
            browser->timerCallback();
    };

    // With the SavePanel open the sixth tick neither re-reads nor starts a pass.
    awaitPass();
    // Clears what opening left behind, so that a held call counted below could come from these
    // ticks alone.
    dropPosted();
    browser->savePanel.setVisible (true);
    tickUntilSixth();
    EXPECT_EQ (browser->listing.listedPaths().size(), 1);
    EXPECT_FALSE (browser->poll.isRunning());
    EXPECT_EQ (heldCalls(), 0);

    browser->savePanel.setVisible (false);
    tickUntilSixth();
    EXPECT_EQ (namesOf (browser->listing.listedPaths()), juce::StringArray ({ "Mine", "Theirs" }));
    // The selection follows the preset's path, so reading the list again does not lose it.
    EXPECT_EQ (selectedPath(), mine.getFullPathName());
    awaitPass();
}

// Checks the gap between a listing and the files: the row is still there although its file has
// been deleted.
TEST_F (BankBrowser, APresetThatVanishedLoadsNothingAndSaysSo)
{
    const auto vanishing = addPreset ("Vanishing");
    browser->setOpen (true);
    processor.setLoadedPreset (getDefaultPresetFile().getFullPathName(), "Default");
    ASSERT_TRUE (vanishing.deleteFile());

    EXPECT_FALSE (browser->loadPresetAtRow (browser->listing.listedPaths().indexOf (vanishing.getFullPathName()), false));
    EXPECT_EQ (browser->status.statusText(), "Moved or vanished; nothing loaded.");
    EXPECT_EQ (loadedPath(), getDefaultPresetFile().getFullPathName());
    // A row outside the list is refused in the same way, with false and no load.
    EXPECT_FALSE (browser->loadPresetAtRow (99, false));
}

// Checks that presets are told apart by the exact case of their path. It needs a file system that
// does the same.
TEST_F (BankBrowser, TwoSpellingsOfOneNameAreTwoPresetsEachFoundByItsOwnPath)
{
    const auto upper = addPreset ("Pads/Warm"), lower = addPreset ("Pads/warm");
    addPreset ("Pads/Zed");
    processor.setLoadedPreset (lower.getFullPathName(), "warm");
    browser->setLoadedName ("warm");

    browser->setOpen (true);
    EXPECT_EQ (selectedPath(), lower.getFullPathName());
    // "Warm" sorts just before "warm", so the neighbour check would fail if the two were taken for
    // one preset.
    EXPECT_EQ (browser->listing.stepNeighbours().prevStepPath, upper.getFullPathName());

    browser->stepPreset (-1);
    EXPECT_EQ (loadedPath(), upper.getFullPathName());
    browser->stepPreset (1);
    EXPECT_EQ (loadedPath(), lower.getFullPathName());
    // Folders are looked up without regard to case, unlike presets, so both spellings give one
    // index.
    EXPECT_EQ (browser->getFolderIndex (getBankRoot().getChildFile ("pads").getFullPathName()),
               browser->getFolderIndex (getBankRoot().getChildFile ("Pads").getFullPathName()));
}

//==================================================================================================
TEST_F (BankBrowser, NamesOnDiskThatAreNotUtf8AreLeftOutOfEveryListing)
{
    // Names on disk are bytes. JUCE's directory iterator copied such a name into a buffer sized by
    // the characters it decodes (an overlong form decodes to fewer bytes, an overlong zero ends the
    // count), and its text walkers step past the end of a sequence cut short.
    const auto rootBytes = getBankRoot().getFullPathName().toStdString() + "/";
    const std::string tail (40, 'x');
    // The first two are sequences cut short after two bytes and one byte, and the byte fc does not
    // occur in valid UTF-8.
    const std::string folders[] = { "\xe2\xa9", "\xcd", "Keys\xfc" };
    // The second and third are overlong forms; the others hold a byte that is not valid and a
    // sequence cut short after plain text.
    const std::string presets[] = { "\xfc", "\xc1\x85", std::string ("\xc0\x80", 2) + tail, "cut \xe2\xa9" };

    const auto organ = addPreset ("Keys/Organ"), inside = addPreset ("Keys/Inside");
    const auto cafe = addPreset (juce::String::fromUTF8 ("Caf\xc3\xa9"));
    // The odd files are copies of a readable preset, so it must be their names, not their
    // contents, that keep them out.
    const auto model = organ.getFullPathName().toStdString();

    for (const auto& name : folders)
    {
        ASSERT_EQ (::mkdir ((rootBytes + name).c_str(), 0700), 0);
        // The file has a proper name inside a folder with a broken one. It must stay out too,
        // because its path contains the folder's bytes.
        std::filesystem::copy_file (model, rootBytes + name + "/Inside.N75Preset");
    }

    for (const auto& name : presets)
        std::filesystem::copy_file (model, rootBytes + name + ".N75Preset");

    // The browser's own order: the Default, the rest of the root, then the Keys folder. The
    // accented name is valid UTF-8 and has to stay.
    const juce::StringArray everyPreset { getDefaultPresetFile().getFullPathName(), cafe.getFullPathName(),
                                          inside.getFullPathName(), organ.getFullPathName() };

    BankIndex index;
    ASSERT_TRUE (bankindex::build (getBankRoot(), {}, index, nullptr));
    juce::StringArray indexed;

    for (const auto& entry : index.entries)
        indexed.add (entry.path);

    // The index holds whole-path order; the browser's own lists put the Default first.
    EXPECT_EQ (indexed, juce::StringArray (cafe.getFullPathName(), getDefaultPresetFile().getFullPathName(),
                                           inside.getFullPathName(), organ.getFullPathName()));

    juce::StringArray collected;
    bankindex::collectFolders (getBankRoot(), collected);
    // This list leaves out the root itself, while the browser's folder list below has it in front.
    EXPECT_EQ (collected, juce::StringArray (getBankRoot().getChildFile ("Keys").getFullPathName()));

    browser->refreshBank();
    const juce::StringArray bankFolders { getBankRoot().getFullPathName(), getBankRoot().getChildFile ("Keys").getFullPathName() };
    const juce::StringArray rootPresets { getDefaultPresetFile().getFullPathName(), cafe.getFullPathName() };
    EXPECT_EQ (browser->listing.folderPaths(), bankFolders);
    EXPECT_EQ (CTBankBrowser::listPresetsInFolder (getBankRoot().getFullPathName()), rootPresets);
    EXPECT_EQ (browser->collectAllPresets(), everyPreset);

    // Five steps over four presets, so the last one wraps to the Default.
    for (int i = 0; i <= everyPreset.size(); ++i)
    {
        browser->stepPreset (1);
        EXPECT_EQ (loadedPath(), everyPreset[i % everyPreset.size()]) << i;
    }

    runPass();
    search ("caf");
    EXPECT_EQ (browser->listing.listedPaths(), juce::StringArray (cafe.getFullPathName()));
    // This word and the next occur just in names that are not valid, so an empty result shows that
    // the index left them out.
    search ("cut");
    EXPECT_TRUE (browser->listing.listedPaths().isEmpty());
    search ("xxx");
    EXPECT_TRUE (browser->listing.listedPaths().isEmpty());

    // The fixture's cleaning lists the bank through JUCE: these go first.
    for (const auto& name : folders)
        std::filesystem::remove_all (rootBytes + name);

    for (const auto& name : presets)
        std::filesystem::remove (rootBytes + name + ".N75Preset");
}

//==================================================================================================
TEST_F (BankBrowser, FoldersTooDeepToBeListedAreSaidOnceOnTheStatusLine)
{
    // 60 levels of 255-byte names, made and removed level by level through open folders: past
    // about 16 levels the path is longer than the system lets a program open.
    constexpr int levels = 60;

    struct NestedFolders
    {
        const std::string name = std::string (255, 'n');
        // The first entry is the bank root and entry i is the folder i levels below it.
        std::vector<int> opened;

        // Runs on an early return from a failed ASSERT as well, so the deep folders do not stay
        // behind for later tests.
        ~NestedFolders()
        {
            // Goes from the deepest folder upwards, since a folder has to be empty to be removed.
            // Each is removed through its parent's descriptor, because its full path may be too
            // long to use. The loop stops before entry 0, as the bank root is closed but not
            // removed.
            for (int i = (int) opened.size() - 1; i > 0; --i)
            {
                ::close (opened[(size_t) i]);
                ::unlinkat (opened[(size_t) i - 1], name.c_str(), AT_REMOVEDIR);
            }

            if (! opened.empty())
                ::close (opened[0]);
        }
    } nested;

    nested.opened.push_back (::open (getBankRoot().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY));
    ASSERT_GE (nested.opened.back(), 0);

    for (int i = 0; i < levels; ++i)
    {
        ASSERT_EQ (::mkdirat (nested.opened.back(), nested.name.c_str(), 0700), 0) << i;
        // Opened relative to the folder above, so the length of the full path does not matter
        // here.
        nested.opened.push_back (::openat (nested.opened.back(), nested.name.c_str(), O_RDONLY | O_DIRECTORY));
        ASSERT_GE (nested.opened.back(), 0) << i;
    }

    // A folder is listed while the path of the folder holding it can be opened.
    const int rootBytes = (int) getBankRoot().getFullPathName().getNumBytesAsUTF8();
    int shown = 0;

    // Each level adds a slash and 255 bytes, and PATH_MAX counts the closing zero, hence the
    // strict comparison. With a PATH_MAX of 4096 and a root of 40 bytes, 40 + 15 * 256 = 3880
    // still passes and 40 + 16 * 256 = 4136 does not, so 16 levels are shown.
    while (shown < levels && rootBytes + shown * (1 + (int) nested.name.size()) < PATH_MAX)
        ++shown;

    browser->setOpen (true);
    EXPECT_EQ (browser->status.statusText(),
               "A folder lies too deep in the bank to be read (the path is longer than this system allows), so what it "
               "holds is not listed. Move it nearer the bank root.");
    // The root plus the levels that can be reached; what can be read is still listed despite the
    // message.
    EXPECT_EQ (browser->listing.folderPaths().size(), 1 + shown);

    // Once: neither the next look nor the next opening says it again.
    browser->status.clearMessage();
    browser->refreshBank();
    browser->setOpen (false);
    browser->setOpen (true);
    // The pass looks at the bank too, so its result is delivered before checking that the message
    // has not come back.
    awaitPass();
    deliverPosted();
    EXPECT_TRUE (browser->status.statusText().isEmpty());
}

TEST (BankBrowserText, APresetsNameIsComparedAsItsDisplayText)
{
    // The left-to-right mark: it takes part in the file name but cannot be seen.
    const auto hidden = juce::String::charToString ((juce::juce_wchar) 0x200e);
    const juce::String accented = juce::String::fromUTF8 ("W\xc3\xa4rme");

    struct Case
    {
        juce::String fileName, name;
    };

    // No answer is written beside the pairs. They cover names that match, names that are just the
    // start of one another, blanks at the ends, invisible and control characters, accents, dots in
    // odd places, and very long names.
    const Case cases[] {
        { "Warm Pad.N75Preset", "Warm Pad" },
        { "Warm Pad.N75Preset", "Warm" },
        { "Warm.N75Preset", "Warm Pad" },
        { " Warm .N75Preset", "Warm" },
        { "Warm" + hidden + "Pad.N75Preset", "WarmPad" },
        { hidden + "Warm.N75Preset", "Warm" },
        { "Tab\tIn.N75Preset", "TabIn" },
        { accented + ".N75Preset", accented },
        { accented + " .N75Preset", accented },
        { "no extension", "no extension" },
        { ".hidden", ".hidden" },
        { "two.dots.N75Preset", "two.dots" },
        { juce::String::repeatedString ("x", 300) + ".N75Preset", juce::String::repeatedString ("x", 300) },
        { juce::String::repeatedString ("x", 1100) + ".N75Preset", juce::String::repeatedString ("x", 1024) },
    };

    for (const auto& c : cases)
    {
        // The folder has a dot in its name, so a search for the extension must not run back past
        // the last slash when the file itself has none.
        const auto path = "/bank/Folder.d/" + c.fileName;
        // Cleaning the name and then comparing is the rule, and isSamePresetName has to give the
        // same answer. A change to the cleaning therefore has to be matched there.
        const bool expected = sanitiseDisplayText (bankindex::presetNameOf (path)) == c.name;
        EXPECT_EQ (CTBankBrowser::isSamePresetName (c.name, path), expected) << c.fileName;
    }
}
