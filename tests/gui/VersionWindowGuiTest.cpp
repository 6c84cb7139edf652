/*
 * Tests the about window on its own, built from a processor and a theme without an editor. The
 * fixture overwrites the format and system names, so the expected text does not depend on the
 * machine. Presses are sent as direct mouse calls, and the logo's place is read from the pixels of
 * a snapshot, since it depends on the shape of the parent component.
 */
#include "GuiTest.h"

#include "editor/ProductSettings.h"
#include "editor/VersionWindowGui.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
    struct AboutFixture : ::testing::Test
    {
        AboutFixture()
        {
            // The window member is already built when this body runs, so getAboutText() has to
            // read the names when it is called, not keep them from construction.
            processor.wrapperTypeName = "VST3";
            processor.osName = "Windows 10";
        }

        // Order matters: the window takes the processor and the theme by declaration before it,
        // and is destroyed before them, so it can still leave the theme's listener list.
        guitest::DefaultFontLook defaults;
        PluginProcessor processor;
        PhosphorTheme theme;
        VersionWindowGui window { processor, theme };
    };
}

TEST_F (AboutFixture, TextNamesProductVersionBuildDateFormatAndSystem)
{
    EXPECT_EQ (window.version, "1.1.0");
    // Only the first 7 characters of the system name are used, which turns "Windows 10" into
    // "Windows".
    EXPECT_EQ (window.getAboutText(),
               "N75 Skylane v1.1.0\n\nBuild date: " + window.buildDate + "\n\nVST3 plug-in for Windows");

    processor.osName = "Linux";     // shorter than 7 characters: whole
    EXPECT_TRUE (window.getAboutText().endsWith ("\n\nVST3 plug-in for Linux"));

    // The compiler's date, with single spaces ("Nov  7 2026" has two).
    EXPECT_TRUE (std::regex_match (window.buildDate.toStdString(), std::regex ("[A-Z][a-z]{2} [1-9][0-9]? [0-9]{4}")))
        << window.buildDate;
    EXPECT_EQ (window.buildYear, window.buildDate.getLastCharacters (4));
    EXPECT_EQ (VersionWindowGui::formatBuildDate ("Nov  7 2026"), "Nov 7 2026");
    EXPECT_EQ (VersionWindowGui::formatBuildDate ("Nov 27 2026"), "Nov 27 2026");
}

TEST (VersionWindowGuiLogo, NameSplitsAtItsFirstSpace)
{
    // Both parts come back in upper case. A space at the very start does not split, so " Lead"
    // stays whole with its space, and later spaces stay in the second part, as in "B C".
    const struct { const char* name; const char* first; const char* second; } cases[] {
        { "N75 Skylane", "N75", "SKYLANE" },
        { "Solo", "SOLO", "" },
        { " Lead", " LEAD", "" },
        { "a b c", "A", "B C" },
    };

    for (const auto& c : cases)
    {
        const auto [first, second] = VersionWindowGui::splitLogoWords (c.name);
        EXPECT_EQ (first, c.first) << c.name;
        EXPECT_EQ (second, c.second) << c.name;
    }
}

TEST_F (AboutFixture, TheLinkSitsCentredNearTheBottomAndOpensTheMakersPage)
{
    EXPECT_EQ (window.getWidth(), 480);
    EXPECT_EQ (window.getHeight(), 250);
    EXPECT_EQ (window.link.getBounds(), juce::Rectangle<int> (24, 230, 432, 15));
    EXPECT_EQ (window.link.getURL().toString (false), makerWebPageAddress);
    EXPECT_EQ (window.link.getButtonText(), makerWebPageText);
    EXPECT_FALSE (juce::String (makerWebPageText).contains ("://"));
    EXPECT_EQ (window.link.findColour (juce::HyperlinkButton::textColourId), theme.getPhosphorColour (0.7f));
    EXPECT_EQ (window.link.getParentComponent(), &window);

    window.setSize (614, 320);
    // Still centred after the resize: 31 + 552 = 583 leaves 31 of 614 on the right, as 24 + 432
    // leaves 24 of 480.
    EXPECT_EQ (window.link.getBounds(), juce::Rectangle<int> (31, 295, 552, 19));

    // A click hands the address to the owner's hook (the editor gives it to the desktop's opener
    // and watches it), not to JUCE's launcher (which goes through a shell and reports nothing).
    juce::StringArray opened;
    window.link.open = [&] (const juce::String& address) { opened.add (address); return true; };
    const auto centre = window.link.getLocalBounds().getCentre();
    // juce::Button makes its mouse handlers protected, so the calls go through the Component base,
    // where they are public. The click needs both the press and the release.
    static_cast<juce::Component&> (window.link).mouseDown (guitest::mouseAt (window.link, centre));
    static_cast<juce::Component&> (window.link).mouseUp (guitest::mouseAt (window.link, centre));
    EXPECT_EQ (opened, juce::StringArray (makerWebPageAddress));
}

TEST_F (AboutFixture, APressOutsideTheLinkClosesIt)
{
    window.setVisible (true);
    // Set by hand to stand for an open window; the closing press must bring it back to 0 as well
    // as hide the window.
    window.shown = 1;

    // This press goes to the window itself at a point within the link's bounds, and must leave it
    // open.
    window.mouseDown (guitest::mouseAt (window, window.link.getBounds().getCentre()));
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.shown, 1);

    window.mouseDown (guitest::mouseAt (window, { 20, 20 }));
    EXPECT_FALSE (window.isVisible());
    EXPECT_EQ (window.shown, 0);
}

// In a landscape parent (the editor) the logo sits in the left half; in a portrait one at the top.
TEST_F (AboutFixture, TheLogoFollowsTheShapeOfTheParent)
{
    juce::Component parent;
    parent.addAndMakeVisible (window);
    window.setBounds (0, 0, 480, 250);

    // The outer hexagon's left edge: x = centre - 0.866 R with R = 0.135 W.
    const auto r = 0.3f * 480.0f * 0.45f;
    // Counts, in a row of five pixels around x, those that differ from the card's base colour, so
    // 0 means nothing is drawn there.
    const auto inkNear = [&] (const juce::Image& image, float x, float y)
    {
        int ink = 0;

        for (int px = (int) x - 2; px <= (int) x + 2; ++px)
            ink += guitest::colourNear (image.getPixelAt (px, (int) y), theme.baseColour, 6) ? 0 : 1;

        return ink;
    };

    parent.setSize (1142, 372);
    const auto wide = guitest::snapshot (window);
    // R is 64.8, so the edge is 56.1 left of the centre: near x = 64 in the landscape layout and x
    // = 184 in the portrait one. Each layout is checked at both places, which shows that the logo
    // moved and was not drawn twice.
    EXPECT_GT (inkNear (wide, 120.0f - 0.866f * r, 125.0f), 0);
    EXPECT_EQ (inkNear (wide, 240.0f - 0.866f * r, 37.5f), 0);

    parent.setSize (300, 600);
    const auto tall = guitest::snapshot (window);
    EXPECT_EQ (inkNear (tall, 120.0f - 0.866f * r, 125.0f), 0);
    EXPECT_GT (inkNear (tall, 240.0f - 0.866f * r, 37.5f), 0);

    // The card itself: base colour inside, a dim ramp outline.
    EXPECT_EQ (wide.getPixelAt (30, 40), theme.baseColour);
    EXPECT_TRUE (guitest::colourNear (wide.getPixelAt (240, 1), theme.getPhosphorColour (0.18f), 40));
}

TEST_F (AboutFixture, ListensToItsThemeWhileItLives)
{
    EXPECT_EQ (theme.getNumListeners(), 1);

    {
        // The inner scope ends the second window while the theme lives on. If its destructor did
        // not deregister, the theme would keep a pointer to a destroyed listener.
        VersionWindowGui second (processor, theme);
        EXPECT_EQ (theme.getNumListeners(), 2);
    }

    EXPECT_EQ (theme.getNumListeners(), 1);
}
