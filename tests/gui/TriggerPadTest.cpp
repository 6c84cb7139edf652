/*
 * Drives the trigger pad of an opened editor with simulated mouse presses and checks the trigger
 * parameter, the host gestures, the pad's display and its menu. Time comes from a clock the tests
 * move by hand, and timerCallback() is called directly, so the usual order is press, move the
 * clock, run the timer, then look. What the pad shows comes from flags the engine publishes, which
 * some tests fill by rendering audio and others by storing them directly. The last two tests close
 * the window during a press, then read the parameter and the gesture log, which are reached
 * through the processor and not the editor.
 */
#include "PanelFixture.h"

#include "panel/ControlMenu.h"
#include "support/HostAudio.h"

#include <gtest/gtest.h>

// The trigger pad: its press rules, what it shows of the engine, its menu, and what it leaves
// behind when the window closes under a held press; the shape selector's press.

namespace
{
    using Pad = N75Panel::TriggerPad;

    struct TriggerPad : guitest::PanelFixture
    {
        TriggerPad()
        {
            // The pad is reached through the panel, so the editor has to be open before its clock
            // can be replaced.
            openAt (PluginEditor::designWidth);
            pad().clock = [this] { return clock; };
        }

        Pad& pad() { return panel().triggerPad; }

        // Moves the clock without running the pad: a deferred release or the end of a flash shows
        // after the next timerCallback().
        void later (int ms) { clock += (juce::uint32) ms; }


        float trigger() { return rawValue ("ct_n75_triggerfire_b"); }

        // In the pad's own coordinates: with the pad at (59, 512) this is (162, 569) in its
        // parent.
        const juce::Point<int> onFace { 103, 57 };
    };
}

//==================================================================================================
TEST_F (TriggerPad, AShortClickHoldsTheTriggerForThirtyMilliseconds)
{
    guitest::GestureLog gestures (processor);
    const int index = indexOf ("ct_n75_triggerfire_b");

    press (pad(), onFace);
    EXPECT_EQ (trigger(), 1.0f);
    later (5);
    // Released before 30 ms have passed, so the pad keeps the parameter at 1 and leaves the
    // release to its timer.
    release (pad(), onFace);
    EXPECT_EQ (trigger(), 1.0f) << "released after 5 ms";

    later (20);
    pad().timerCallback();
    EXPECT_EQ (trigger(), 1.0f) << "25 ms after the press";

    // 5 + 20 + 5 = 30 ms: the limit itself already counts as elapsed.
    later (5);
    pad().timerCallback();
    EXPECT_EQ (trigger(), 0.0f) << "30 ms after the press";
    // The deferred release belongs to the same gesture as the press, so the host sees one begin
    // and one end.
    EXPECT_EQ (gestures.begunFor (index), 1);
    EXPECT_EQ (gestures.endedFor (index), 1);

    // A longer press ends at its release, and a new press while one is held closes that first.
    press (pad(), onFace);
    later (40);
    // At 40 ms the minimum is over, so the release drops the trigger itself, with no timer call in
    // between.
    release (pad(), onFace);
    EXPECT_EQ (trigger(), 0.0f);
    press (pad(), onFace);
    press (pad(), onFace);
    // Four presses so far. The fourth ended the third's gesture before beginning its own, which
    // leaves three ended and one still open with the trigger at 1.
    EXPECT_EQ (gestures.begunFor (index), 4);
    EXPECT_EQ (gestures.endedFor (index), 3);
    EXPECT_EQ (trigger(), 1.0f);
}

TEST_F (TriggerPad, OnlyThePadsFaceTakesTheMouse)
{
    EXPECT_EQ (pad().getBounds(), juce::Rectangle<int> (59, 512, 161, 146));

    for (const auto& inside : { juce::Point<int> (50, 4), juce::Point<int> (157, 111), onFace })
        EXPECT_EQ (componentAt (pad().getPosition() + inside), &pad()) << inside.toString();

    // These points lie within the 161 x 146 bounds, so it is the pad's hit test that refuses them.
    // With the points above they pin the edges: x 49 is out and 50 in, y 112 is out and 111 in.
    for (const auto& outside : { juce::Point<int> (20, 57), juce::Point<int> (49, 57), juce::Point<int> (103, 112) })
        EXPECT_NE (componentAt (pad().getPosition() + outside), &pad()) << outside.toString();
}

TEST_F (TriggerPad, APressOnACapturedLoopPlaysThePadVoiceAndAnEmptyPadPlaysNothing)
{
    testsupport::HostAudio audio (processor);
    const auto tone = audio.sine (330.0, 0.5f);

    // Empty: the press reaches the processor, but there is nothing to play.
    audio.renderMs (200.0, tone);
    audioRuns();
    pad().timerCallback();
    ASSERT_FALSE (pad().showsLoaded());
    press (pad(), onFace);
    release (pad(), onFace);
    audio.renderMs (50.0, tone);
    audioRuns();
    pad().timerCallback();
    EXPECT_EQ (processor.engine.padPlaying.load(), 0);
    EXPECT_FALSE (pad().showsLit());

    // REPEAT HOLD captures what went through the delay; the pad then plays it.
    processor.setSwitchParameter ("ct_n75_hold_b", true);
    audio.renderMs (100.0, tone);
    audioRuns();
    pad().timerCallback();
    ASSERT_TRUE (pad().showsLoaded());
    EXPECT_FALSE (pad().showsLit());

    later (100);
    press (pad(), onFace);
    audio.render (1, tone);
    audioRuns();
    EXPECT_EQ (processor.engine.padPlaying.load(), 1) << "the processor took the trigger";
    later (40);
    release (pad(), onFace);
    pad().timerCallback();
    EXPECT_TRUE (pad().showsLit());
}

TEST_F (TriggerPad, APressOnALoadedPadFlashesAndPowerOffShowsNothingOfTheEngine)
{
    // The flag is stored directly and no audio is rendered, so padPlaying stays 0 and the light
    // after the press can come from the flash alone.
    processor.engine.padReady.store (1);
    audioRuns();
    pad().timerCallback();
    EXPECT_TRUE (pad().showsLoaded());
    EXPECT_FALSE (pad().showsLit());

    press (pad(), onFace);
    release (pad(), onFace);
    later (10);
    audioRuns();
    pad().timerCallback();
    EXPECT_TRUE (pad().showsLit()) << "the flash";
    later (45);
    audioRuns();
    pad().timerCallback();
    EXPECT_FALSE (pad().showsLit()) << "55 ms after the press";

    processor.engine.padPlaying.store (1);
    processor.engine.triggerArmed.store (1);
    pad().timerCallback();
    EXPECT_TRUE (pad().showsLit());
    EXPECT_TRUE (pad().showsArmed());

    setParameter ("ct_n75_bypass_b", 1.0f);
    pad().timerCallback();
    EXPECT_FALSE (pad().showsLit());
    EXPECT_FALSE (pad().showsArmed());
    // Power off hides playing and armed, but a loaded pad still shows as loaded.
    EXPECT_TRUE (pad().showsLoaded());

    // Power is back on and both flags are still 1, so the gap in the audio is what darkens the pad
    // below.
    setParameter ("ct_n75_bypass_b", 0.0f);
    later (300);                    // no block for 300 ms: the audio has stopped
    pad().timerCallback();
    EXPECT_FALSE (pad().showsLit());
    EXPECT_FALSE (pad().showsArmed());
}

TEST_F (TriggerPad, TheGlowMarksALoadedPadAndMoreAnArmedOne)
{
    const auto blueAt = [this]
    {
        // The timer has to run before the snapshot, or the picture would show the flags as they
        // were at the previous reading.
        pad().timerCallback();
        return (int) guitest::snapshot (pad()).getPixelAt (80, 40).getBlue();
    };

    audioRuns();
    const int empty = blueAt();
    processor.engine.padReady.store (1);
    const int loaded = blueAt();
    processor.engine.triggerArmed.store (1);
    const int armed = blueAt();

    // The flags add up: padReady stays 1 when the pad is armed, so the third reading is of a pad
    // both loaded and armed. The margin of 5 levels asks for a visible step, not a rounding
    // difference.
    EXPECT_GT (loaded, empty + 5);
    EXPECT_GT (armed, loaded + 5);
}

TEST_F (TriggerPad, WhileLearnIsOnAPressOnlyArmsLearn)
{
    int armed = 0;
    pad().learnActive = [] { return true; };
    pad().learnClick = [&armed] { ++armed; };

    press (pad(), onFace);
    release (pad(), onFace);
    // One call for a press and its release together: the release does not arm learn a second time.
    EXPECT_EQ (armed, 1);
    EXPECT_EQ (trigger(), 0.0f);
    EXPECT_FALSE (pad().isTriggerHeld());
}

TEST_F (TriggerPad, TheMenuSetsModeGridLockAndSubdivisionAndForgetsAMapping)
{
    // Flattens a page to one string, so that a single comparison covers its rows, their order and
    // the separators.
    const auto texts = [] (const InlineMenu::Page& page)
    {
        juce::StringArray result;

        for (const auto& item : page)
            result.add (item.isSeparator ? "-" : item.text);

        return result.joinIntoString ("|");
    };

    auto pages = pad().buildMenu();
    ASSERT_FALSE (pages.empty());
    EXPECT_EQ (texts (pages[0]), "Mode|Layer|Solo|-|Grid Lock|Grid Subdivision");
    EXPECT_TRUE (pages[0][1].ticked);
    EXPECT_FALSE (pages[0][2].ticked);
    // This id is a link to page 1, not a choice; the next test clicks through it.
    EXPECT_EQ (pages[0][5].id, -101);

    guitest::GestureLog gestures (processor);
    struct Choice { int id; const char* parameterId; float value; };

    // The order matters: Solo comes before Layer so that both change the value, and id 3 toggles,
    // giving 1 and then 0. Subdivision ids are 300 plus the index, so 312 sets 12.
    for (const auto& c : { Choice { 2, "ct_n75_triggermode_s", 1.0f }, Choice { 1, "ct_n75_triggermode_s", 0.0f },
                           Choice { 3, "ct_n75_gltrigger_b", 1.0f }, Choice { 3, "ct_n75_gltrigger_b", 0.0f },
                           Choice { 312, "ct_n75_gridsubdiv_s", 12.0f }, Choice { 318, "ct_n75_gridsubdiv_s", 18.0f } })
    {
        gestures.clear();
        pad().handleMenuResult (c.id);
        EXPECT_EQ (rawValue (c.parameterId), c.value) << c.id;
        EXPECT_EQ (gestures.begunFor (indexOf (c.parameterId)), 1) << c.id;
        EXPECT_EQ (gestures.openGestures(), 0) << c.id;
    }

    setParameter ("ct_n75_triggermode_s", 1.0f);
    setParameter ("ct_n75_gltrigger_b", 1.0f);
    // Ticks are set when the menu is built, so the earlier pages would still show the old state.
    pages = pad().buildMenu();
    EXPECT_TRUE (pages[0][2].ticked);
    EXPECT_TRUE (pages[0][4].ticked);

    // With a mapping the menu names it, and its item forgets it.
    int forgotten = 0;
    // A mapping text adds a separator and the forget item, whose id is 4.
    pad().mappingText = [] { return juce::String ("Note C3"); };
    pad().forgetMapping = [&forgotten] { ++forgotten; };
    pages = pad().buildMenu();
    EXPECT_EQ (texts (pages[0]), "Mode|Layer|Solo|-|Grid Lock|Grid Subdivision|-|MIDI Forget (Note C3)");
    pad().handleMenuResult (4);
    EXPECT_EQ (forgotten, 1);

    // A right press opens it in the editor's menu and fires nothing.
    press (pad(), onFace, right());
    EXPECT_TRUE (editor->isInlineMenuOpen());
    EXPECT_EQ (texts (editor->inlineMenu.getPages()[0]), texts (pages[0]));
    EXPECT_EQ (trigger(), 0.0f);
}

// The pad menu's "Grid Subdivision" row leads to the control menus' subdivision page, clicked
// through as the mouse would.
TEST_F (TriggerPad, TheSubdivisionRowOpensTheSharedPageWhoseChoiceSetsTheSubdivision)
{
    namespace controlmenu = panelparts::controlmenu;
    setParameter ("ct_n75_gridsubdiv_s", 7.0f);
    // Created after the subdivision is set to 7, so that the count below is of the menu choice
    // alone.
    guitest::GestureLog gestures (processor);
    auto& menu = editor->inlineMenu;

    press (pad(), onFace, right());
    ASSERT_TRUE (menu.isOpen());
    ASSERT_TRUE (guitest::clickMenuItem (menu, controlmenu::subdivisionPageLink));
    ASSERT_EQ (menu.getCurrentPage(), 1);

    // The page is the control menus' own, the current subdivision (1/4) ticked.
    const auto shared = controlmenu::makeSubdivisionPage (7);
    // A reference into the menu's own pages, read before the choice that closes the menu.
    const auto& shown = menu.getPages()[1];
    // The loop indexes both pages by the same row, so a difference in size must stop the test
    // here.
    ASSERT_EQ (shown.size(), shared.size());

    for (size_t row = 0; row < shown.size(); ++row)
    {
        EXPECT_EQ (shown[row].text, shared[row].text) << row;
        ASSERT_EQ (shown[row].segments.size(), shared[row].segments.size()) << row;

        for (size_t i = 0; i < shown[row].segments.size(); ++i)
        {
            EXPECT_EQ (shown[row].segments[i].id, shared[row].segments[i].id) << row;
            EXPECT_EQ (shown[row].segments[i].ticked, shared[row].segments[i].ticked) << row;
        }
    }

    // "1/8 T" sets subdivision 12 in one gesture and closes the menu.
    ASSERT_TRUE (guitest::clickMenuItem (menu, controlmenu::firstSubdivisionId + 12));
    EXPECT_FALSE (menu.isOpen());
    EXPECT_EQ (rawValue ("ct_n75_gridsubdiv_s"), 12.0f);
    EXPECT_EQ (gestures.begunFor (indexOf ("ct_n75_gridsubdiv_s")), 1);
    EXPECT_EQ (gestures.openGestures(), 0);
    EXPECT_EQ (trigger(), 0.0f);
}

//==================================================================================================
// Closing the window under a held press.

TEST_F (TriggerPad, ClosingTheWindowWhileThePadIsHeldReleasesTheTriggerAndEndsItsGesture)
{
    guitest::GestureLog gestures (processor);
    press (pad(), onFace);
    ASSERT_EQ (trigger(), 1.0f);
    ASSERT_EQ (gestures.openGestures(), 1);

    // Neither a release nor a timer call comes first: closing has to end the press itself.
    // Otherwise the processor, which outlives the window, would keep the trigger at 1 and the host
    // an open gesture.
    close();
    EXPECT_EQ (trigger(), 0.0f);
    EXPECT_EQ (gestures.openGestures(), 0);
}

TEST_F (TriggerPad, ThePressedShapeIsKeptWhileHeldAndClosingUnderItEndsItsGesture)
{
    guitest::GestureLog gestures (processor);
    auto& selector = panel().vcoShape;
    auto& shapePress = panel().shapePress;

    // The selector's mouse listeners hear its presses after it (as JUCE delivers them).
    const auto pressAt = [&] (juce::Point<int> at)
    {
        press (selector, at);
        // press() reaches the selector alone, so the listener is called by hand, after it.
        shapePress.mouseDown (guitest::mouseAt (selector, at, left()));
    };

    // The height of the press picks the shape: y 200 gives shape 3, and y 10 below gives shape 0.
    pressAt ({ 38, 200 });
    EXPECT_TRUE (shapePress.shapePressed);
    EXPECT_EQ (shapePress.pressedShape, 3);
    release (selector, { 38, 200 });
    shapePress.mouseUp (guitest::mouseAt (selector, { 38, 200 }, left()));
    EXPECT_FALSE (shapePress.shapePressed);

    pressAt ({ 38, 10 });
    EXPECT_EQ (shapePress.pressedShape, 0);
    // The first press's gesture ended with its release, so the one open here belongs to the press
    // still held.
    ASSERT_EQ (gestures.openGestures(), 1);

    close();
    EXPECT_EQ (gestures.openGestures(), 0);
}
