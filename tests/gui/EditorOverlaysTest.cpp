/*
 * Checks how the editor shares its window among the help strip, the menus, the overlays and MIDI
 * learn. Each test opens an editor through the fixture, then calls its mouse and timer handlers
 * directly, so that time moves only with the fixture's clock and ticks. An overlay hides the
 * working parts and lists them in hiddenChildren; the tests follow that list until the last
 * overlay closes. The help-lines switch is global and also saved, so the tests that depend on it
 * set it first with a HelpLinesSwitch. The helpers below use the editor, so open() must come
 * before them.
 */
#include "EditorFixture.h"

#include "storage/GlobalSettings.h"
#include "windowkit/BackdropBlur.h"

#include <gtest/gtest.h>

namespace
{
    struct EditorOverlays : guitest::EditorFixture
    {
        // A press on the panel's own background at a panel point, as the editor hears it.
        void pressPanel (juce::Point<int> panelPoint, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // The editor's own handler gets an event whose component is the panel, so the point
            // stays in panel units and the editor has to convert or test it there.
            editor->mouseDown (guitest::mouseAt (editor->panel, panelPoint, mods));
        }

        void closeVersionWindowByClick()
        {
            editor->versionWindow.mouseDown (guitest::mouseAt (editor->versionWindow, { 5, 5 }));
        }

        // The parts an overlay must hide and later bring back. The bank browser is left out
        // because it is visible only while open; tests that open it check it separately.
        std::vector<juce::Component*> workingParts() const
        {
            return { &editor->panel, &editor->abKey, &editor->copyKey, &editor->tooltipStrip, editor->bankBar.get() };
        }

        // MIDI learn switched on by the panel's key.
        void startLearning()
        {
            // The flag comes first: the timer this call starts stops itself at a tick that finds
            // learnActive off.
            processor.midiMap.learnActive = true;
            editor->panel.onMidiMapEdited (true);
        }

        // A note learn that the audio thread refused, and the learn timer's tick that reports it.
        void refuseANoteLearn()
        {
            // No audio thread runs here, so the test writes the conflict fields by hand and then
            // runs the tick that reads them.
            processor.midiMap.conflictTarget = 0;
            processor.midiMap.conflictParam = 1;
            processor.midiMap.conflictNote = 60;
            tick (PluginEditor::midiLearnTimerId);
        }

        // True only when each part has the asked state. allVisible (false) therefore means that
        // all are hidden, not that some are, and a half-restored window fails both ways.
        bool allVisible (bool visible) const
        {
            for (auto* part : workingParts())
                if (part->isVisible() != visible)
                    return false;

            return true;
        }
    };

    // Panel units are twice the editor's units at its 1142 width, so this point lies at (500, 360)
    // there, below the strip's top at about 348.
    const juce::Point<int> stripPointOnPanel { 1000, 720 };     // inside the strip (109, 697, 2057, 42)
}

//==================================================================================================
// Status messages and hover help share the strip.

TEST_F (EditorOverlays, AStatusMessageHoldsTheStripThenHoverHelpReturns)
{
    // The second start lies just before the millisecond counter wraps to 0.
    for (const juce::uint32 start : { 1000000u, 0xffffff00u })
    {
        // Set before open(), and the editor is closed after each pass, so no time kept from one
        // start is compared with the other.
        clock = start;
        auto& e = open();

        e.showStatusMessage ("Saved \"Warm\".", 4000);
        EXPECT_EQ (e.tooltipStrip.getCurrentText(), "Saved \"Warm\".");

        // One millisecond before the hold ends. From the second start the counter has wrapped by
        // now: 0xffffff00 + 3999 is 3743, and the hold ends at 3744.
        clock = start + 3999;
        e.showHelpText ("Delay A sets the first tap.");
        // Hover help would wait as pending text while the old line fades, so a refused line shows
        // here as one that never became pending.
        EXPECT_NE (e.tooltipStrip.getPendingText(), "Delay A sets the first tap.") << start;
        tick();
        EXPECT_EQ (e.tooltipStrip.getCurrentText(), "Saved \"Warm\".") << start;

        // One millisecond past the hold, 3745 from the second start; the same help line is now
        // accepted and waits for the fade.
        clock = start + 4001;
        e.showHelpText ("Delay A sets the first tap.");
        EXPECT_EQ (e.tooltipStrip.getPendingText(), "Delay A sets the first tap.") << start;

        close();
    }
}

TEST_F (EditorOverlays, WithoutHoverHelpTheExpiredMessageIsClearedByTheTimer)
{
    auto& e = open();
    e.showStatusMessage ("Copied A over B; both slots now match.", 4000);

    clock += 3000;
    tick();
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), "Copied A over B; both slots now match.");

    // 4500 ms after the message, past its 4000. No help line comes to replace it, so the tick
    // alone has to clear the strip.
    clock += 1500;
    tick();
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), juce::String());
    // 0 stands for no hold, which is why the fixture's clock starts far from 0.
    EXPECT_EQ (e.statusHoldUntil, 0u);
}

TEST_F (EditorOverlays, HoverHelpOfTheSameControlShowsAtOnce)
{
    auto& e = open();
    e.tooltipStrip.setText ("first", true);

    // Without the flag a new line waits until the old one has faded out; with it, as in the second
    // half, the new line replaces the old one directly.
    e.panel.helpTextImmediate = false;
    e.showHelpText ("second");
    EXPECT_TRUE (e.tooltipStrip.isFadingOut());

    // Puts the first line back at once, so that the second half does not start from the fade begun
    // above.
    e.tooltipStrip.setText ("first", true);
    e.panel.helpTextImmediate = true;
    e.showHelpText ("second, same control");
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), "second, same control");
}

TEST_F (EditorOverlays, MenuHelpLinesFollowTheHelpLinesSwitch)
{
    auto& e = open();
    // Skips the fade, so that the current text shows the outcome right after the call.
    e.panel.helpTextImmediate = true;

    {
        guitest::HelpLinesSwitch off (false);
        e.showMenuItemHelp ("Opens the About window.");
        EXPECT_EQ (e.tooltipStrip.getCurrentText(), juce::String());
    }

    guitest::HelpLinesSwitch on (true);
    e.showMenuItemHelp ("Opens the About window.");
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), "Opens the About window.");
}

//==================================================================================================
// Clicking the strip switches the help lines.

TEST_F (EditorOverlays, AClickOnTheStripSwitchesHelpLinesForEveryEditorAndRemembersIt)
{
    guitest::HelpLinesSwitch on (true);

    // The second start lies just before the millisecond counter wraps to 0.
    for (const juce::uint32 start : { 1000000u, 0xffffffe0u })
    {
        // Each pass switches the lines off and on again, so the second pass also begins with them
        // on.
        clock = start;
        open();

        pressPanel (stripPointOnPanel);
        EXPECT_FALSE (tooltipsEnabled.load()) << start;
        EXPECT_FALSE (readTooltipsSetting()) << start;

        // From the second start the first press is at 0xffffffe0 and this one at 28, so the gap of
        // 60 comes out right only in unsigned 32-bit arithmetic.
        clock += 60;                            // a double click counts once
        pressPanel (stripPointOnPanel);
        EXPECT_FALSE (tooltipsEnabled.load()) << start;

        // 61 ms after the first press but only 1 ms after the ignored one: an ignored press must
        // not restart the wait, or this one would be dropped too.
        clock += 1;
        pressPanel (stripPointOnPanel);
        EXPECT_TRUE (tooltipsEnabled.load()) << start;
        EXPECT_TRUE (readTooltipsSetting()) << start;
        close();
    }
}

TEST_F (EditorOverlays, ASwitchOfHelpLinesThatCannotBeSavedSaysSo)
{
    guitest::HelpLinesSwitch on (true);
    auto& e = open();

    const auto settings = getGlobalSettingsFile();
    // A folder takes the place of the settings file under the same name, which makes the write
    // fail on any platform without changing permissions.
    settings.deleteFile();
    ASSERT_TRUE (settings.createDirectory());   // nothing can be written there now

    e.toggleTooltips();
    // The switch takes effect for this session even though it could not be saved.
    EXPECT_FALSE (tooltipsEnabled.load());
    EXPECT_TRUE (e.tooltipStrip.getPendingText().contains ("could not be written")) << e.tooltipStrip.getPendingText();
    EXPECT_TRUE (e.isStatusMessageHeld());

    // Frees the path again, so that later tests can write their settings there.
    settings.deleteRecursively();
}

TEST_F (EditorOverlays, ClicksThatDoNotSwitchHelpLines)
{
    guitest::HelpLinesSwitch on (true);
    auto& e = open();

    struct Case
    {
        const char* what;
        std::function<void()> arrange, press, undo;
    };

    // The rows share one editor and run in order, so each undo must restore what its arrange
    // changed. In the last two rows the point is on the strip and the button is right, so only the
    // editor's state can reject the press.
    const Case cases[] {
        { "a right click", [] {}, [&] { pressPanel (stripPointOnPanel, juce::ModifierKeys::rightButtonModifier); }, [] {} },
        { "a click above the strip", [] {}, [&] { pressPanel ({ 1000, 600 }); }, [] {} },
        { "a click on a key", [] {},
          [&] { e.mouseDown (guitest::mouseAt (e.abKey, { 5, 5 }, juce::ModifierKeys::leftButtonModifier)); }, [] {} },
        { "a click while the browser is open", [&] { e.bankBrowser->setOpen (true); },
          [&] { pressPanel (stripPointOnPanel); }, [&] { e.bankBrowser->setOpen (false); } },
        { "a click while MIDI learn is on", [&] { processor.midiMap.learnActive = true; },
          [&] { pressPanel (stripPointOnPanel); }, [&] { processor.midiMap.learnActive = false; } },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        c.press();
        EXPECT_TRUE (tooltipsEnabled.load()) << c.what;
        c.undo();
    }
}

//==================================================================================================
// Overlays.

TEST_F (EditorOverlays, OverlayAndObstructionTests)
{
    auto& e = open();

    struct Case
    {
        const char* what;
        std::function<void()> arrange, undo;
        bool overlayOpen, unobstructed;
    };

    // The two answers are separate: a menu and MIDI learn obstruct the panel without counting as
    // overlays, while the browser, the About window and the card do both.
    const Case cases[] {
        { "nothing open", [] {}, [] {}, false, true },
        { "the browser", [&] { e.bankBrowser->setOpen (true); }, [&] { e.bankBrowser->setOpen (false); }, true, false },
        { "a menu", [&] { e.showInlineMenu (nullptr, { 10, 10 }, { InlineMenu::Item (1, "One", true, false, {}) }, {}); },
          [&] { e.inlineMenu.dismiss(); }, false, false },
        { "MIDI learn", [&] { processor.midiMap.learnActive = true; }, [&] { processor.midiMap.learnActive = false; },
          false, false },
        { "the About window", [&] { e.showVersionWindow(); }, [&] { closeVersionWindowByClick(); tick(); }, true, false },
        { "the modifier-key card", [&] { e.showModKeysCard(); }, [&] { e.modKeysCard.hide(); }, true, false },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        EXPECT_EQ (e.isOverlayOpen(), c.overlayOpen) << c.what;
        EXPECT_EQ (e.isPanelUnobstructed(), c.unobstructed) << c.what;
        c.undo();
        EXPECT_TRUE (e.isPanelUnobstructed()) << c.what << " closed";
    }
}

TEST_F (EditorOverlays, TheAboutWindowHidesTheWindowBehindABlurredVeilUntilItCloses)
{
    guitest::HelpLinesSwitch on (true);
    auto& e = open();
    e.bankBrowser->setOpen (true);
    // Taken before the overlay opens, while the browser still shows; it is the sharp picture that
    // the blurred one is compared with.
    const auto sharp = guitest::snapshot (e);

    e.showVersionWindow();
    EXPECT_TRUE (allVisible (false));
    EXPECT_FALSE (e.bankBrowser->isVisible());
    EXPECT_TRUE (e.versionWindow.isVisible());
    EXPECT_EQ (e.versionWindow.shown, 1);
    // The strip is hidden by now but still takes the text.
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), productTagline);
    ASSERT_TRUE (e.backdropImage.isValid());

    // The picture behind it is the window at half its size (a quarter of the pixels), stretched
    // over the window when painted.
    EXPECT_EQ (e.backdropImage.getWidth(), juce::roundToInt (e.getWidth() * backdropblur::pictureScale));
    EXPECT_EQ (e.backdropImage.getHeight(), juce::roundToInt (e.getHeight() * backdropblur::pictureScale));
    // Draws the backdrop alone, stretched over the window but without the veil, so that blur and
    // veil can be checked apart.
    const auto stretched = guitest::render (e.getWidth(), e.getHeight(), [&] (juce::Graphics& g)
    {
        g.drawImage (e.backdropImage, e.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    });

    // The window as it was, blurred (a sharp edge of the panel's art goes soft), under a veil of
    // 0xff232323 at 20 %.
    const auto painted = guitest::render (e.getWidth(), e.getHeight(), [&] (juce::Graphics& g) { e.paint (g); });
    const juce::Point<int> edge (892, 186);         // the white line across the output AUX fader's cap
    EXPECT_GT (std::abs (stretched.getPixelAt (edge.x, edge.y).getBrightness()
                         - sharp.getPixelAt (edge.x, edge.y).getBrightness()), 0.1f);

    // One point on the sharp edge and one away from it, so that the veil is checked on differing
    // content.
    for (const auto& at : { edge, juce::Point<int> (1000, 200) })
    {
        // A fifth of the veil's colour goes into each channel: white, 255, becomes 0.8 * 255 + 0.2
        // * 35 = 211. The tolerance of 2 allows for rounding.
        const auto veiled = stretched.getPixelAt (at.x, at.y).interpolatedWith (juce::Colour (0xff232323), 0.2f);
        EXPECT_TRUE (guitest::colourNear (painted.getPixelAt (at.x, at.y), veiled, 2)) << at.toString();
    }

    // Its own click hides it, and the window is back at once, not only at the next tick.
    closeVersionWindowByClick();
    EXPECT_FALSE (e.versionWindow.isVisible());
    EXPECT_FALSE (e.isInfoOverlayOpen());
    EXPECT_TRUE (allVisible (true));
    EXPECT_TRUE (e.bankBrowser->isVisible());
    EXPECT_TRUE (e.hiddenChildren.isEmpty());
}

// The open browser covers the strip but for slivers at its sides and below it: nothing of the
// strip, neither its bar nor its text, shows there.
TEST_F (EditorOverlays, NothingOfTheStripPeeksOutFromUnderTheOpenBrowser)
{
    guitest::HelpLinesSwitch on (true);
    auto& e = open();
    e.bankBrowser->setOpen (true);
    e.showStatusMessage ("Short slider help that runs along the strip.", 4000);

    const auto strip = e.getTooltipStripArea();
    const auto browser = e.bankBrowser->getBoundsInParent();
    // If the browser covered the whole strip, the count below would be 0 whatever the strip
    // painted.
    ASSERT_FALSE (browser.contains (strip));

    // How many pixels of the strip outside the browser its painting changes.
    const auto peeking = [&]
    {
        // Two snapshots that differ only in the strip's visibility: a pixel that changes was
        // painted by the strip. It is made visible again at the end, so the count can be repeated.
        const auto shown = guitest::snapshot (e);
        e.tooltipStrip.setVisible (false);
        const auto without = guitest::snapshot (e);
        e.tooltipStrip.setVisible (true);
        int changed = 0;

        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            for (int x = strip.getX(); x < strip.getRight(); ++x)
                if (! browser.contains (x, y) && shown.getPixelAt (x, y) != without.getPixelAt (x, y))
                    ++changed;

        return changed;
    };

    EXPECT_EQ (peeking(), 0);

    e.bankBrowser->setOpen (false);
    // The browser's bounds were taken while it was open, so this counts the same slivers as before
    // and proves that the 0 did not come from a strip that paints nothing.
    EXPECT_GT (peeking(), 1000);        // uncovered, the strip shows again
}

TEST_F (EditorOverlays, TheModifierCardClosesFromItsBackdropAndBringsTheWindowBackAtOnce)
{
    auto& e = open();
    e.showInlineMenu (nullptr, { 10, 10 }, { InlineMenu::Item (1, "One", true, false, {}) }, {});

    e.showModKeysCard();
    EXPECT_FALSE (e.inlineMenu.isVisible());        // an overlay closes the menu first
    EXPECT_TRUE (e.modKeysCard.isVisible());
    EXPECT_TRUE (e.modKeysCard.backdrop.isVisible());
    EXPECT_TRUE (allVisible (false));

    // The press goes to the backdrop, not to the card, and no tick follows: the click itself must
    // bring the parts back.
    e.modKeysCard.backdrop.mouseDown (guitest::mouseAt (e.modKeysCard.backdrop, { 3, 3 }));
    EXPECT_FALSE (e.modKeysCard.isVisible());
    EXPECT_TRUE (allVisible (true));
}

TEST_F (EditorOverlays, AChildDeletedWhileAnOverlayIsOpenIsNotShownAgain)
{
    auto& e = open();
    auto extra = std::make_unique<juce::Component>();
    e.addAndMakeVisible (*extra);

    e.showVersionWindow();
    EXPECT_FALSE (extra->isVisible());
    // The five working parts and the extra one; the closed browser was not visible, so it is not
    // listed.
    ASSERT_EQ (e.hiddenChildren.size(), 6);

    // Deleted while still listed as hidden: closing the overlay must skip it rather than touch a
    // dead component.
    extra.reset();
    closeVersionWindowByClick();
    tick();

    EXPECT_TRUE (allVisible (true));
    EXPECT_TRUE (e.hiddenChildren.isEmpty());
}

TEST_F (EditorOverlays, ASecondOverlayOnTopKeepsTheFirstListOfHiddenChildren)
{
    auto& e = open();
    e.showVersionWindow();
    const auto hidden = e.hiddenChildren.size();

    e.showModKeysCard();
    // The children are already hidden when the card opens, so a list made anew here would lose the
    // parts that must come back at the end.
    EXPECT_EQ (e.hiddenChildren.size(), hidden);

    e.modKeysCard.hide();                           // the About window is still open
    EXPECT_TRUE (allVisible (false));

    closeVersionWindowByClick();
    tick();
    EXPECT_TRUE (allVisible (true));
}

//==================================================================================================
// Menus.

TEST_F (EditorOverlays, MenusOpenAtTheirDesignPositionAboveTheStripAtEveryWidth)
{
    auto& e = open();
    std::vector<InlineMenu::Item> items { InlineMenu::Item (1, "One", true, false, "help one") };

    // Half, full and one and a half times the design width, giving heights of 186, 372 and 558.
    for (const int width : { 571, 1142, 1713 })
    {
        e.setSize (width, (int) std::nearbyint (width * 372.0 / 1142.0));
        const float s = (float) width / 1142.0f;

        e.showInlineMenu (&e.panel, { 100, 200 }, items, {});
        // The position stays in design units at each width, panel (100, 200) being halved to (50,
        // 100); the transform does the scaling, so at width 571 the menu appears at (25, 50).
        EXPECT_EQ (e.inlineMenu.getPosition(), juce::Point<int> (50, 100)) << width;
        EXPECT_EQ (e.inlineMenu.getTransform(), juce::AffineTransform::scale (s)) << width;
        // The backdrop ends at 348 of the 372 units, which leaves the strip uncovered while a menu
        // is open.
        EXPECT_EQ (e.inlineMenu.backdrop.getBounds(), juce::Rectangle<int> (0, 0, 1142, 348)) << width;
        EXPECT_EQ (e.getMenuAreaHeight(), 348) << width;
        EXPECT_TRUE (e.isInlineMenuOpen());

        // An anchor below the strip's top is moved up to it; the menu stays above the strip.
        e.showInlineMenu (&e.panel, { 100, 740 }, items, {});
        EXPECT_LE (e.inlineMenu.getBottom(), 348) << width;
        e.inlineMenu.dismiss();
    }
}

TEST_F (EditorOverlays, AMenusHighlightedRowShowsItsHelpLine)
{
    guitest::HelpLinesSwitch on (true);
    auto& e = open();
    e.panel.helpTextImmediate = true;
    int chosen = 0;

    e.showInlineMenuPages (nullptr, { 20, 20 }, { { InlineMenu::Item (7, "Seven", true, false, "help for seven") } },
                           [&chosen] (int id) { chosen = id; });
    // Nothing is highlighted yet, so one step down lands on the only row.
    e.inlineMenu.moveHighlight (1);
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), "help for seven");

    e.inlineMenu.choose (7);
    EXPECT_EQ (chosen, 7);
    EXPECT_FALSE (e.isInlineMenuOpen());
}

//==================================================================================================
// Timers.

TEST_F (EditorOverlays, TheLearnTimerRunsWhileMidiLearnIsOnAndStopsItself)
{
    auto& e = open();
    EXPECT_FALSE (e.isTimerRunning (PluginEditor::midiLearnTimerId));

    startLearning();
    ASSERT_TRUE (e.isTimerRunning (PluginEditor::midiLearnTimerId));
    EXPECT_EQ (e.getTimerInterval (PluginEditor::midiLearnTimerId), 100);

    // A refused note learn shows on the panel's toast.
    refuseANoteLearn();
    EXPECT_TRUE (e.panel.toast.isShowing());
    EXPECT_TRUE (e.panel.toast.getText().isNotEmpty());
    // Reporting a conflict does not end the learning, so the timer must go on.
    EXPECT_TRUE (e.isTimerRunning (PluginEditor::midiLearnTimerId));

    // Switching the flag off stops nothing by itself; the next tick sees it and stops the timer.
    processor.midiMap.learnActive = false;
    tick (PluginEditor::midiLearnTimerId);
    EXPECT_FALSE (e.isTimerRunning (PluginEditor::midiLearnTimerId));
}

TEST_F (EditorOverlays, ALearnConflictShowsOverTheMidiMappingManagerThatHidesThePanel)
{
    auto& e = open();
    startLearning();
    e.showMidiMapManagePanel();
    // The case matters only while the panel is hidden, since a toast inside a hidden parent could
    // not be seen.
    ASSERT_FALSE (e.panel.isVisible());

    refuseANoteLearn();
    EXPECT_TRUE (e.panel.toast.isShowing());
    EXPECT_TRUE (e.panel.toast.getText().isNotEmpty());
    // The toast has moved out of the panel into a layer of the editor that stays visible.
    EXPECT_EQ (e.panel.toast.getParentComponent(), &e.toastLayer);
    EXPECT_TRUE (e.toastLayer.isVisible());

    processor.midiMap.learnActive = false;
    tick (PluginEditor::midiLearnTimerId);
}

TEST_F (EditorOverlays, AnEditorOpenedWhileLearnIsOnStartsTheLearnTimer)
{
    // Set before the editor exists, so no key press can start the timer; opening has to look at
    // the flag itself.
    processor.midiMap.learnActive = true;
    EXPECT_TRUE (open().isTimerRunning (PluginEditor::midiLearnTimerId));
    processor.midiMap.learnActive = false;
}

TEST_F (EditorOverlays, TheStateTimerTakesARaisedPanelRefresh)
{
    auto& e = open();
    EXPECT_TRUE (e.isTimerRunning (PluginEditor::stateTimerId));
    EXPECT_EQ (e.getTimerInterval (PluginEditor::stateTimerId), 500);
    EXPECT_EQ (e.getTimerInterval (PluginEditor::displayTimerId), 500);

    processor.panelRefreshPending = 1;
    tick();
    // The tick takes the request by setting the flag back to 0, so one request is not served again
    // at the next tick.
    EXPECT_EQ (processor.panelRefreshPending.load(), 0);
}
