#include "host/HostedWindow.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/keysym.h>

// Saving a preset through the plug-in's real window as a user does it, beside a window manager
// (host/HostedWindow.h): the preset bar's name opens the browser, SAVE AS opens its panel, the name
// is typed and Return saves; the preset file then stands in the bank. Every step waits for what it
// caused (a pixel, a file), never for a time.

using namespace realwindow;

namespace
{
    // In editor coordinates at the design size (the browser stands at (120, 30)).
    const juce::Point<int> saveAsButton { 419, 346 };
    const juce::Point<int> inSavePanel { 340, 304 };         // the panel's own fill, left of its buttons
    const juce::Colour savePanelColour (0xff2a2a2a);

    [[maybe_unused]] const auto* const windowManagerEnvironment
        = ::testing::AddGlobalTestEnvironment (new WindowManagerEnvironment);

    class HostedBrowserSave : public HostedWindowTest {};
}

//==================================================================================================
TEST_F (HostedBrowserSave, APresetSavedThroughTheWindowStandsInTheBank)
{
    // The bank of this program's HOME, which the plug-in shares; the loaded Default's folder, the
    // bank root, is the one on show when the browser opens.
    const auto bank = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("Documents/Corvane Tessly/N75 Skylane/Presets");
    const auto saved = bank.getChildFile ("window save 7.N75Preset");
    saved.deleteFile();

    openWindow();

    x.click (onScreen (barName));
    ASSERT_TRUE (shows (inBrowser, browserColour)) << "the browser did not open: " << seenAt (inBrowser);

    x.click (onScreen (saveAsButton));
    ASSERT_TRUE (shows (inSavePanel, savePanelColour)) << "SAVE AS opened no panel: " << seenAt (inSavePanel);

    x.typeText ("window save 7");
    x.typeKeys ({ XK_Return });

    EXPECT_TRUE (pumpUntil ([&] { return saved.existsAsFile(); })) << "nothing was saved in " << bank.getFullPathName();
    EXPECT_TRUE (changesFrom (inSavePanel, savePanelColour)) << "the panel stayed open";
    EXPECT_GT (saved.getSize(), 0);
}
