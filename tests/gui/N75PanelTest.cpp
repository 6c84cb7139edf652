/*
 * Checks the panel's help lines, its MIDI learn key and toast, and the override mask that grows
 * while Ctrl and Alt are held over a control. Three fixtures split the work: one records the lines
 * the panel sends and feeds it a made-up mouse, one leaves the lines going to the editor's strip,
 * and one builds a processor and a panel without an editor. The tests call the update and timer
 * methods themselves and step the time by hand, so no test waits for a real hold to pass.
 */
#include "EditorFixture.h"

#include "panel/N75Panel.h"

#include <gtest/gtest.h>

namespace
{
    // Replacing onHelpText diverts the lines into sent. hover only prepares what the panel will
    // find, so each test calls updateHelpStrip afterwards to make it look.
    struct Panel : guitest::EditorFixture
    {
        Panel()
        {
            open();
            panel().onHelpText = [this] (const juce::String& text)
            {
                sent.add (text);
                // Read inside the callback because the flag describes the line being sent at that
                // moment; entry i belongs to line i of sent.
                immediate.push_back (panel().helpTextImmediate);
            };
            panel().mouseSpots = [this] { return spots; };
        }

        N75Panel& panel() { return editor->panel; }

        // The mouse over component, at a point of the panel (in panel units).
        void hover (juce::Component* component, juce::Point<int> panelPoint = { 10, 10 })
        {
            // Replaces the whole list, so one spot lies under the mouse at a time. Component and
            // point are independent: the point stays at (10, 10) by default wherever the component
            // lies.
            spots = { { component, panel().localPointToGlobal (panelPoint).toFloat() } };
        }

        std::vector<N75Panel::MouseSpot> spots;
        juce::StringArray sent;
        std::vector<bool> immediate;
    };

    // The panel in its editor, its lines going to the editor's strip, the mouse resting where
    // restOn puts it.
    struct PanelInEditor : guitest::EditorFixture
    {
        void restOn (juce::Component* component, juce::Point<int> panelPoint = { 10, 10 })
        {
            // The lambda outlives this call, so both arguments are captured by value. The screen
            // position is worked out at each call and follows the panel.
            editor->panel.mouseSpots = [this, component, panelPoint]
            {
                return std::vector<N75Panel::MouseSpot> { { component, editor->panel.localPointToGlobal (panelPoint).toFloat() } };
            };
        }

        void tickPanel() { editor->panel.timerCallback(); }
        juce::String strip() const { return editor->tooltipStrip.getPendingText(); }
    };

    // The panel alone, for the gesture tests: no editor around it.
    struct PanelAlone : ::testing::Test
    {
        PanelAlone()
        {
            panel.setBounds (0, 0, N75Panel::panelWidth, N75Panel::panelHeight);
        }

        void update (bool both, bool any, int candidate) { panel.updateOverrideMask (both, any, candidate, now); }

        // Declared before the panel that is built on it: members are destroyed in reverse order,
        // so the processor is still there when the panel goes.
        PluginProcessor processor;
        N75Panel panel { processor };
        juce::uint32 now = 5000;
    };
}

//==================================================================================================
TEST_F (Panel, PlacesItsKeysAndHidesTheInfoDumpKey)
{
    EXPECT_EQ (panel().settingsKey.getBounds(), juce::Rectangle<int> (2214, 11, 48, 48));
    EXPECT_EQ (panel().midiLearnKey.getBounds(), juce::Rectangle<int> (2152, 11, 48, 48));
    EXPECT_FALSE (panel().settingsKey.getClickingTogglesState());
    EXPECT_TRUE (panel().midiLearnKey.getClickingTogglesState());

    EXPECT_FALSE (panel().infoDumpKey.isVisible());
    EXPECT_EQ (panel().infoDumpKey.getParentComponent(), &panel());
    EXPECT_EQ (panel().infoDumpKey.getButtonText(), "ct_n75_infodump_b");
    // The key is hidden, yet its toggle must still drive the parameter, so the change is sent with
    // a notification.
    panel().infoDumpKey.setToggleState (true, juce::sendNotification);   // the editor's click
    EXPECT_EQ (rawValue ("ct_n75_infodump_b"), 1.0f);
    EXPECT_TRUE (panel().onSettingsClicked);
}

TEST_F (Panel, HelpLinesForWhatLiesUnderTheMouse)
{
    guitest::HelpLinesSwitch on (true);

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::String expected;
    };

    // Neighbouring cases expect different lines, so a case that sent nothing would leave the
    // previous line as the last entry and fail.
    const Case cases[] {
        { "nothing registered under the mouse", [&] { hover (&panel(), { 1000, 300 }); }, productTagline },
        { "a registered key", [&] { hover (&editor->abKey); }, "A/B slots. Click to switch. Not saved in presets." },
        { "the preset bar", [&] { hover (editor->bankBar.get()); }, "Click to browse presets. Arrows step through them." },
        { "the strip's part of the panel", [&] { hover (&panel(), { 1000, 720 }); }, helpLinesOffText },
        { "no mouse at all", [&] { spots.clear(); }, productTagline },
    };

    for (const auto& c : cases)
    {
        c.arrange();
        panel().updateHelpStrip();
        ASSERT_FALSE (sent.isEmpty()) << c.what;
        EXPECT_EQ (sent[sent.size() - 1], c.expected) << c.what;
    }

    // The same line is sent once.
    const int count = sent.size();
    panel().updateHelpStrip();
    EXPECT_EQ (sent.size(), count);
}

TEST_F (Panel, TheInnermostRegisteredComponentWins)
{
    guitest::HelpLinesSwitch on (true);
    juce::Component outer, inner;
    outer.setBounds (100, 100, 400, 200);
    inner.setBounds (10, 10, 50, 50);
    outer.addAndMakeVisible (inner);
    panel().addAndMakeVisible (outer);
    // The inner component is registered first, so a rule by which the last registration wins would
    // give "outer" here and fail.
    panel().addHelpText (&inner, [] { return juce::String ("inner"); });
    panel().addHelpText (&outer, [] { return juce::String ("outer"); });

    hover (&inner);
    panel().updateHelpStrip();
    EXPECT_EQ (sent[sent.size() - 1], "inner");

    hover (&outer);
    panel().updateHelpStrip();
    EXPECT_EQ (sent[sent.size() - 1], "outer");
}

TEST_F (Panel, AChangedLineOfTheSameControlIsMarkedForShowingAtOnce)
{
    guitest::HelpLinesSwitch on (true);
    juce::String line ("first line");
    juce::Component control;
    control.setBounds (100, 100, 50, 50);
    panel().addAndMakeVisible (control);
    panel().addHelpText (&control, [&line] { return line; });

    hover (&control);
    panel().updateHelpStrip();
    line = "second line";
    panel().updateHelpStrip();
    hover (&editor->abKey);
    panel().updateHelpStrip();

    // A newly entered control gives false, a new text of that same control true, and the move to
    // another key false again.
    EXPECT_EQ (immediate, (std::vector<bool> { false, true, false }));
}

TEST_F (Panel, NoLineWhileAMenuIsOpenAndTheLineAgainAfterIt)
{
    guitest::HelpLinesSwitch on (true);
    hover (&editor->abKey);
    panel().updateHelpStrip();
    const int count = sent.size();

    editor->showInlineMenu (nullptr, { 10, 10 }, { InlineMenu::Item (1, "One", true, false, {}) }, {});
    // An open menu holds the update back altogether: not even an empty line goes out.
    panel().updateHelpStrip();
    EXPECT_EQ (sent.size(), count);

    editor->inlineMenu.dismiss();
    panel().updateHelpStrip();
    // The mouse has not moved and the line equals the last one sent, yet it must go out again
    // after the menu. sent[count] is the first entry added since.
    EXPECT_EQ (sent.size(), count + 1);
    EXPECT_EQ (sent[count], "A/B slots. Click to switch. Not saved in presets.");
}

TEST_F (Panel, AnOpenOverlayGivesTheTaglineAndHelpOffSendsOneEmptyLine)
{
    guitest::HelpLinesSwitch on (true);
    editor->bankBrowser->setOpen (true);
    hover (&editor->abKey);
    panel().updateHelpStrip();
    EXPECT_EQ (sent[sent.size() - 1], productTagline);

    editor->bankBrowser->setOpen (false);
    tooltipsEnabled = false;
    panel().updateHelpStrip();
    panel().updateHelpStrip();
    EXPECT_EQ (sent[sent.size() - 1], juce::String());
    // One tagline and one empty line: the second update with help off adds nothing.
    EXPECT_EQ (sent.size(), 2);
}

TEST_F (PanelInEditor, TheLineUnderARestingMouseComesBackAfterAStatusMessage)
{
    guitest::HelpLinesSwitch on (true);

    struct Case
    {
        const char* what;
        const char* startupMessage;             // shown by the editor as it opens; null: none
        std::function<void()> rest, showStatus;
        int holdMs;
        juce::String expected;
    };

    const Case cases[] {
        { "hover help on a key", nullptr, [this] { restOn (&editor->abKey); },
          [this] { editor->showStatusMessage ("Copied A over B; both slots now match.", PluginEditor::abStatusMs); },
          PluginEditor::abStatusMs, "A/B slots. Click to switch. Not saved in presets." },
        { "the tagline after a browser status", nullptr, [this] { restOn (&editor->panel, { 1000, 300 }); },
          [this] { editor->bankBrowser->onStatus ("Saved \"Warm\"."); }, PluginEditor::browserStatusMs, productTagline },
        { "the tagline after the startup message", "The startup preset could not be written.",
          [this] { restOn (&editor->panel, { 1000, 300 }); }, [] {}, PluginEditor::startupMessageMs, productTagline },
    };

    for (const auto& c : cases)
    {
        if (c.startupMessage != nullptr)
        {
            const juce::ScopedLock sl (processor.lock);
            processor.startupMessage = c.startupMessage;
        }

        open();
        c.rest();
        // Puts the hover line up first, so the status message has something to displace. In the
        // startup case the message already stands, and this tick must not push it out.
        tickPanel();
        c.showStatus();
        const auto message = strip();
        // Without this check the case could pass with no message shown at all.
        ASSERT_NE (message, c.expected) << c.what;

        // One millisecond short of the hold, then one past it: for a hold of 1000 the checks would
        // fall at 999 and 1001.
        clock += (juce::uint32) c.holdMs - 1;
        tickPanel();
        EXPECT_EQ (strip(), message) << c.what << ": held";

        clock += 2;
        tickPanel();
        EXPECT_EQ (strip(), c.expected) << c.what << ": the panel's next update after the hold";

        tick();                                 // the state timer's expiry step empties no strip now
        tickPanel();
        EXPECT_EQ (strip(), c.expected) << c.what << ": after the state timer";
        close();
    }
}

//==================================================================================================
TEST_F (Panel, TheMidiLearnKeyDrivesLearnAndTellsTheEditor)
{
    auto& key = panel().midiLearnKey;
    auto& map = processor.midiMap;

    // The state is set silently and the handler called by hand, so it runs once for each change.
    // It goes by the key's state, on here and off below.
    key.setToggleState (true, juce::dontSendNotification);
    panel().onMidiLearnKeyClicked();
    EXPECT_TRUE (map.learnActive.load());
    EXPECT_TRUE (editor->isTimerRunning (PluginEditor::midiLearnTimerId));
    EXPECT_FALSE (editor->isPanelUnobstructed());

    panel().setMidiLearnTarget (map.indexOfParameterId ("ct_n75_delaya_s"));
    EXPECT_EQ (map.learnTarget.load(), map.indexOfParameterId ("ct_n75_delaya_s"));
    panel().setMidiLearnTarget (map.indexOfParameterId ("no_such_parameter"));
    EXPECT_EQ (map.learnTarget.load(), -1);

    // A real target again, so that the final -1 comes from leaving learn and not from the unknown
    // id above.
    panel().setMidiLearnTarget (map.indexOfParameterId ("ct_n75_delayb_s"));
    key.setToggleState (false, juce::dontSendNotification);
    panel().onMidiLearnKeyClicked();
    EXPECT_FALSE (map.learnActive.load());
    EXPECT_EQ (map.learnTarget.load(), -1);
}

TEST_F (Panel, ToastsShowOverThePanel)
{
    panel().showToast ("Note C4 already in use.");
    EXPECT_TRUE (panel().toast.isShowing());
    EXPECT_EQ (panel().toast.getParentComponent(), &panel());
    EXPECT_EQ (panel().toast.getText(), "Note C4 already in use.");
}

//==================================================================================================
TEST_F (PanelAlone, RestingOnAControlWithCtrlAndAltHeldOverridesIt)
{
    // Bit 13 is RATE. The rest starts at 5000, is one millisecond short at 5249, and at 5250 the
    // mask becomes 1 << 13 = 8192.
    update (true, true, 13);
    now += 249;
    update (true, true, 13);
    EXPECT_EQ (processor.overrideMask.load(), 0);

    now += 1;
    update (true, true, 13);
    EXPECT_EQ (processor.overrideMask.load(), 1 << 13);

    update (true, true, 8);                     // the bit of RATE stays while PAN A is rested on
    // PAN A needs 250 ms of its own; bit 8 then joins the mask: 8192 + 256 = 8448.
    now += 250;
    update (true, true, 8);
    EXPECT_EQ (processor.overrideMask.load(), (1 << 13) | (1 << 8));

    update (false, true, -1);                   // Alt released
    EXPECT_EQ (processor.overrideMask.load(), 0);

    // Time has stood still since PAN A's rest reached 250 ms, so a start time kept across the
    // release would set the bit right here.
    update (true, true, 8);                     // held again: the rest starts anew
    EXPECT_EQ (processor.overrideMask.load(), 0);
}

TEST_F (PanelAlone, EachOverrideBitNamesOneControl)
{
    struct Case { int bit; N75Panel::MappableSlider& control; };

    const Case cases[] {
        { 0, panel.inputIn }, { 1, panel.inputAux }, { 2, panel.inputMaster }, { 3, panel.outputIn },
        { 4, panel.outputAux }, { 5, panel.outputA }, { 6, panel.outputB }, { 7, panel.outputMaster },
        { 8, panel.panA }, { 9, panel.panB }, { 10, panel.tune }, { 11, panel.pitch }, { 12, panel.adjust },
        { 13, panel.rate }, { 14, panel.depth }, { 15, panel.rolloffA }, { 16, panel.rolloffB },
        { 17, panel.lowCutA }, { 18, panel.lowCutB }, { 19, panel.recirculateA }, { 20, panel.recirculateB },
    };

    for (const auto& c : cases)
        EXPECT_EQ (panel.getControlSlider (c.bit), &c.control) << c.bit;

    // -1 is also the candidate the tests pass when the mouse rests on no control, so it must give
    // null like a bit past the end.
    for (const int outside : { -1, N75Panel::numOverrideControls, 31 })
        EXPECT_EQ (panel.getControlSlider (outside), nullptr) << outside;
}

TEST_F (PanelAlone, TheRestIsMeasuredAcrossTheCountersWrap)
{
    // 128 below the 32-bit wrap: adding 300 gives 172, and the unsigned difference from the start
    // is still 300, past the 250 needed.
    now = 0xffffff80u;
    update (true, true, 13);
    now += 300;                                 // wrapped to a small number
    update (true, true, 13);
    EXPECT_EQ (processor.overrideMask.load(), 1 << 13);
}

TEST_F (PanelAlone, ACancelledOverrideWaitsForTheKeysToBeReleased)
{
    update (true, true, 13);
    now += 300;
    update (true, true, 13);
    ASSERT_NE (processor.overrideMask.load(), 0);

    panel.cancelOverrideMask();
    EXPECT_EQ (processor.overrideMask.load(), 0);

    // Much longer than 250 ms, and still no bit: while the keys stay down, a new rest does not
    // undo the cancel.
    now += 1000;
    update (true, true, 13);
    now += 300;
    update (true, true, 13);
    EXPECT_EQ (processor.overrideMask.load(), 0);

    update (false, false, -1);                  // both released, then held again
    update (true, true, 13);
    now += 300;
    update (true, true, 13);
    EXPECT_EQ (processor.overrideMask.load(), 1 << 13);
}

TEST_F (PanelAlone, OverriddenControlsAreDarkenedAndTheMaskClearsWithThePanel)
{
    update (true, true, 13);
    now += 300;
    update (true, true, 13);

    // Cleared to transparent, so any alpha in the image comes from paintOverChildren.
    juce::Image image (juce::Image::ARGB, N75Panel::panelWidth, N75Panel::panelHeight, true);
    {
        juce::Graphics g (image);
        panel.paintOverChildren (g);
    }

    EXPECT_GT (image.getPixelAt (702 + 67, 485 + 80).getAlpha(), 100);    // inside RATE's circle
    EXPECT_EQ (image.getPixelAt (1785, 294).getAlpha(), 0);               // PAN A is not overridden

    {
        // Outlives the panel, so its mask can be read once the panel is gone. A bit left behind
        // would stay set with no panel to notice the keys being released.
        PluginProcessor other;
        auto closing = std::make_unique<N75Panel> (other);
        closing->updateOverrideMask (true, true, 13, 0);
        closing->updateOverrideMask (true, true, 13, 300);
        ASSERT_NE (other.overrideMask.load(), 0);
        closing.reset();
        EXPECT_EQ (other.overrideMask.load(), 0);
    }
}
