#include "GuiTest.h"

#include "browser/CTBankBrowser.h"
#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // A browser over a bank that holds the startup Default and what a test adds. The bank is
    // shared by every test of a run, so each test starts from a bank emptied but for the Default.
    struct BankBrowser : ::testing::Test
    {
        BankBrowser()
        {
            clearBankButDefault();
            browser = makeBrowser();
        }

        ~BankBrowser() override
        {
            browser.reset();
            clearBankButDefault();
        }

        static void clearBankButDefault()
        {
            for (const auto& entry : juce::RangedDirectoryIterator (getBankRoot(), false, "*",
                                                                    juce::File::findFilesAndDirectories))
                if (entry.getFile() != getDefaultPresetFile())
                    entry.getFile().deleteRecursively();

            saveFavouritesList ({});
        }

        std::unique_ptr<CTBankBrowser> makeBrowser()
        {
            auto b = std::make_unique<CTBankBrowser> (&processor);
            b->onStatus = [this] (const juce::String& text) { statuses.add (text); };
            b->onPresetLoaded = [this] (const juce::String& name) { loads.add (name); };
            b->millisecondCounter = [this] { return clock; };
            b->setBounds (0, 0, 720, 338);
            return b;
        }

        juce::File addPreset (const juce::String& relativePath, const juce::String& note = {})
        {
            const auto file = getBankRoot().getChildFile (relativePath + ".N75Preset");
            auto data = processor.capturePresetData (file.getFileNameWithoutExtension(), note);
            EXPECT_TRUE (writePresetFile (file, data, &processor)) << relativePath;
            return file;
        }

        juce::String loadedPath() const { return processor.getLoadedPresetPath(); }
        juce::String lastStatus() const { return statuses[statuses.size() - 1]; }

        juce::uint32 clock = 1000000;
        PluginProcessor processor;
        std::unique_ptr<CTBankBrowser> browser;
        juce::StringArray statuses, loads;
    };
}

//==================================================================================================
TEST_F (BankBrowser, StepsSayWhyNothingWasLoaded)
{
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    };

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
        browser->stepPreset (1);
        ASSERT_FALSE (statuses.isEmpty()) << c.what;
        EXPECT_EQ (lastStatus(), c.message) << c.what;
        EXPECT_TRUE (loads.isEmpty()) << c.what;
    }
}

TEST_F (BankBrowser, StepsWalkTheWholeBankInOrderAndWrapAtBothEnds)
{
    const auto defaultPath = getDefaultPresetFile().getFullPathName();
    const juce::StringArray order { defaultPath, addPreset ("Alpha").getFullPathName(),
                                    addPreset ("beta 2").getFullPathName(), addPreset ("Beta 10").getFullPathName(),
                                    addPreset ("Keys/Organ").getFullPathName() };

    // Nothing loaded from the bank yet: the first step goes to its top.
    for (int i = 0; i <= order.size(); ++i)
    {
        browser->stepPreset (1);
        EXPECT_EQ (loadedPath(), order[i % order.size()]) << i;
    }

    EXPECT_EQ (loads[0], "Default");
    EXPECT_EQ (loads[1], "Alpha");
    EXPECT_EQ (browser->loadedName, "Default");

    browser->stepPreset (-1);                               // back from the top to the last folder's end
    EXPECT_EQ (loadedPath(), order[4]);
    EXPECT_EQ (browser->folderPaths[browser->currentFolder], getBankRoot().getChildFile ("Keys").getFullPathName());
    EXPECT_EQ (processor.getLoadedPresetName(), "Organ");
}

TEST_F (BankBrowser, AfterTheLoadedPresetVanishedAStepLandsWhereItStood)
{
    const auto alpha = addPreset ("Alpha").getFullPathName();
    const auto beta = addPreset ("Beta");
    const auto gamma = addPreset ("Gamma").getFullPathName();

    for (const auto& [delta, expected] : { std::pair { 1, gamma }, std::pair { -1, alpha } })
    {
        processor.setLoadedPreset (beta.getFullPathName(), "Beta");
        browser->setLoadedName ("Beta");
        browser->stepPreset (0);                            // loads Beta itself and learns its neighbours
        ASSERT_EQ (loadedPath(), beta.getFullPathName());

        beta.deleteFile();
        browser->stepPreset (delta);
        EXPECT_EQ (loadedPath(), expected) << delta;
        addPreset ("Beta");
    }
}

TEST_F (BankBrowser, AFileThatCannotBeReadLoadsNothing)
{
    const auto broken = getBankRoot().getChildFile ("Broken.N75Preset");
    ASSERT_TRUE (broken.replaceWithText ("not a preset"));
    processor.setLoadedPreset (getDefaultPresetFile().getFullPathName(), "Default");

    browser->stepPreset (1);
    EXPECT_EQ (lastStatus(), "Could not read that file.");
    EXPECT_EQ (loadedPath(), getDefaultPresetFile().getFullPathName());
    EXPECT_TRUE (loads.isEmpty());
}

TEST_F (BankBrowser, ALoadedPresetsDescriptionGoesToTheHelpStripFitted)
{
    addPreset ("Described", "Warm tape echo. Long tail for pads.");
    browser->fitsHelpLine = [] (const juce::String& text) { return text.length() <= 16; };

    browser->stepPreset (1);                                // Default
    browser->stepPreset (1);                                // Described
    EXPECT_EQ (lastStatus(), "Warm tape echo.");
}

TEST (BankBrowserText, FittingToTheHelpLine)
{
    struct Case
    {
        const char* text;
        int limit;
        const char* expected;
    };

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

    EXPECT_EQ (CTBankBrowser::fitToHelpLine ("No hook, no change. At all.", {}), "No hook, no change. At all.");
}

//==================================================================================================
TEST_F (BankBrowser, FavouritesViewStepsThroughTheStarsAndIsRememberedForTheNextBrowser)
{
    browser.reset();
    processor.browserShowsFavourites = true;
    browser = makeBrowser();
    ASSERT_EQ (browser->viewMode, CTBankBrowser::favouritesView);

    browser->stepPreset (1);
    EXPECT_EQ (lastStatus(), "Favorites is empty. Pick a folder.");

    juce::String error;
    const auto one = addPreset ("One"), two = addPreset ("Keys/Two");
    ASSERT_TRUE (toggleFavourite (one, error));
    ASSERT_TRUE (toggleFavourite (two, error));

    const auto starred = getFavouriteFiles();           // in natural path order
    ASSERT_EQ (starred.size(), 2);

    for (int i = 0; i < 3; ++i)
    {
        browser->stepPreset (1);
        EXPECT_EQ (loadedPath(), starred[i % 2].getFullPathName()) << i;
    }

    browser.reset();
    EXPECT_TRUE (processor.browserShowsFavourites);

    browser = makeBrowser();
    browser->showFolder (0);
    browser.reset();
    EXPECT_FALSE (processor.browserShowsFavourites);
}

TEST_F (BankBrowser, ListsPresetsInNaturalOrderWithTheDefaultFirst)
{
    const auto folder = getBankRoot().getChildFile ("Order");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto* name : { "Zed.N75Preset", "a 10.N75Preset", "a 9.n75preset", "default.N75Preset",
                              "._Zed.N75Preset", ".hidden.N75Preset", "notes.txt" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    juce::StringArray names;

    for (const auto& path : CTBankBrowser::listPresetsInFolder (folder.getFullPathName()))
        names.add (juce::File (path).getFileName());

    EXPECT_EQ (names, juce::StringArray ({ "default.N75Preset", ".hidden.N75Preset", "a 9.n75preset",
                                           "a 10.N75Preset", "Zed.N75Preset" }));
}

TEST_F (BankBrowser, FoldersAreTheVisibleOnesInTreeOrder)
{
    const auto root = getBankRoot();

    for (const auto* path : { "keys", "Bass/Deep", "Bass", ".git" })
        ASSERT_TRUE (root.getChildFile (path).createDirectory());

    ASSERT_TRUE (root.getChildFile ("keys").createSymbolicLink (root.getChildFile ("Linked"), true));

    browser->refreshBank();
    ASSERT_EQ (browser->folderPaths[0], root.getFullPathName());
    juce::StringArray relative;

    for (int i = 1; i < browser->folderPaths.size(); ++i)
        relative.add (juce::File (browser->folderPaths[i]).getRelativePathFrom (root));

    EXPECT_EQ (relative, juce::StringArray ({ "Bass", "Bass/Deep", "keys" }));
}

//==================================================================================================
TEST_F (BankBrowser, OpeningShowsTheLoadedPresetsFolderAndClosingStopsEverything)
{
    addPreset ("Keys/First");
    const auto second = addPreset ("Keys/Second");
    processor.setLoadedPreset (second.getFullPathName(), "Second");

    browser->setOpen (true);
    EXPECT_TRUE (browser->isVisible());
    EXPECT_TRUE (browser->isTimerRunning());
    EXPECT_EQ (browser->getTimerInterval(), 250);
    EXPECT_EQ (browser->listedPaths[browser->getSelectedPresetRow()], second.getFullPathName());
    EXPECT_EQ (browser->nextStepPath, getDefaultPresetFile().getFullPathName());      // wraps to the top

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
    browser->renaming = browser->editingDescription = browser->folderPanel = true;
    EXPECT_TRUE (browser->isInlinePanelOpen());

    browser->closeSavePanel();
    EXPECT_FALSE (browser->savePanel.isVisible());
    EXPECT_FALSE (browser->renaming || browser->editingDescription || browser->folderPanel);
    EXPECT_FALSE (browser->isInlinePanelOpen());

    browser->warningPanel.setVisible (true);
    EXPECT_TRUE (browser->isInlinePanelOpen());
}

TEST_F (BankBrowser, StatusGoesToItsLineWhileOpenAndToTheHelpStripWhileClosed)
{
    browser->showStatus ("Closed, so the strip.");
    EXPECT_EQ (lastStatus(), "Closed, so the strip.");

    browser->setOpen (true);
    browser->showStatus ("Open, so the line.");
    EXPECT_EQ (browser->statusText, "Open, so the line.");
    EXPECT_EQ (statuses.size(), 1);

    // Shown in the status band.
    const auto image = guitest::snapshot (*browser);
    EXPECT_GT (guitest::countInkedPixels (image, { 20, 264, 680, 30 }), 0);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (12, 262), juce::Colour (0xff0a0a0a), 4));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (360, 5), juce::Colour (0xff252525), 4));

    clock += 4000;
    browser->timerCallback();
    EXPECT_EQ (browser->statusText, "Open, so the line.");
    clock += 1;
    browser->timerCallback();
    EXPECT_TRUE (browser->statusText.isEmpty());
    EXPECT_EQ (browser->statusUntilMs, 0u);
}
