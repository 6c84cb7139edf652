#include "host/HostedWindow.h"
#include "support/HostAudio.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/keysym.h>

#include <atomic>
#include <cmath>

// The editor's own window in a host's, beside a window manager (host/HostedWindow.h): its size,
// the browser through it, the gestures of a drag, the keys the window manager must not take away,
// the routing chart, the loop dragged out as a file and the overload lamp lit by the host's audio.

using namespace realwindow;

namespace
{
    // Text on the browser's dark panel, and its grey hint text.
    bool isText (juce::Colour c)
    {
        return c.getBrightness() > 0.3f;
    }

    // Places in editor coordinates at the design size.
    const juce::Point<int> delayALabel (250, 234);        // the value label under DELAY A, shown while hovered
    const juce::Rectangle<int> delayALabelArea (219, 228, 62, 12);
    const juce::Point<int> inputInCap (466, 190);         // the input mix IN fader's cap
    const juce::Point<int> settingsKey { 1119, 17 };      // the gear
    const juce::Point<int> firstMenuRow { 1107, 44 };     // the settings menu's first row, right of its text

    const juce::Point<int> searchBox { 300, 51 };
    const juce::Rectangle<int> searchHint { 150, 44, 200, 14 };   // the empty box's grey hint text, right of the caret
    const juce::Rectangle<int> searchCount { 740, 42, 90, 18 };   // "matches / all", right of the star
    const juce::Point<int> browserClose { 770, 346 };     // its CLOSE key

    const juce::Colour abAccent (0xff3a8fd8);             // the lit segment of the A/B key
    const juce::Colour menuColour (0xff2a2a2a);           // the settings menu's body
    const juce::Colour selectedText (0xff1a5f94);         // a value label's selected text while it is edited

    [[maybe_unused]] const auto* const windowManagerEnvironment
        = ::testing::AddGlobalTestEnvironment (new WindowManagerEnvironment);

    class HostedEditorWindow : public HostedWindowTest
    {
    protected:
        // Opens the bank browser from the preset bar and closes it with its CLOSE key.
        void openAndCloseTheBrowser()
        {
            x.click (onScreen (barName));
            ASSERT_TRUE (shows (inBrowser, browserColour)) << seenAt (inBrowser);
            x.click (onScreen (browserClose));
            ASSERT_TRUE (showsRed (delayAKnob)) << seenAt (delayAKnob);
        }
    };
}

//==================================================================================================
TEST_F (HostedEditorWindow, OpensAtTheDesignSizeAndPaints)
{
    ASSERT_TRUE (plugin->hasEditor());
    auto& e = openWindow();

    EXPECT_EQ (e.getWidth(), designWidth);
    EXPECT_EQ (e.getHeight(), designHeight);
    EXPECT_EQ (x.windowSize (pluginWindow), e.getLocalBounds());

    // The plug-in drew into its window: the panel (its red DELAY A knob), and slot A lit on the A/B key.
    EXPECT_TRUE (shows ({ 307, 17 }, abAccent)) << seenAt ({ 307, 17 });
}

TEST_F (HostedEditorWindow, AHostResizeKeepsTheRatioAndTheMinimum)
{
    auto& e = openWindow();

    for (const int width : { 1000, 1500, 800 })
    {
        hostResize (width, 700);
        EXPECT_NEAR (e.getHeight(), e.getWidth() * (double) designHeight / designWidth, 1.0) << width;
        EXPECT_NEAR (e.getWidth(), width, 1.0) << width;
    }

    hostResize (300, 100);
    EXPECT_EQ (e.getWidth(), 571);
    EXPECT_EQ (e.getHeight(), 186);

    // The new size is drawn too: the A/B key's lit segment, now at half scale.
    EXPECT_TRUE (shows ({ 307, 17 }, abAccent)) << seenAt ({ 307, 17 });
}

TEST_F (HostedEditorWindow, ReopeningRestoresTheWidthKeptInTheState)
{
    openWindow();
    hostResize (1000, 326);
    const int width = editor->getWidth();
    ASSERT_NE (width, designWidth);

    closeWindow();
    auto& reopened = openWindow();
    EXPECT_EQ (reopened.getWidth(), width);
    EXPECT_NEAR (reopened.getHeight(), width * (double) designHeight / designWidth, 1.0);
}

TEST_F (HostedEditorWindow, TheBrowserOpensAndClosesThroughTheWindow)
{
    openWindow();

    // The bar opens it; its CLOSE key closes it; the panel shows again where it stood.
    openAndCloseTheBrowser();

    // Opened again, a click elsewhere in the window closes it.
    x.click (onScreen (barName));
    EXPECT_TRUE (shows (inBrowser, browserColour));
    x.click (onScreen (juce::Point<int> (1000, 200)));
    EXPECT_TRUE (showsRed (delayAKnob)) << seenAt (inBrowser);
}

TEST_F (HostedEditorWindow, ClosingWhileTheBrowserIsOpenIsClean)
{
    openWindow();

    x.click (onScreen (barName));
    EXPECT_TRUE (shows (inBrowser, browserColour)) << seenAt (inBrowser);

    closeWindow();

    // The instance goes on: it renders and opens a new window.
    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->prepareToPlay (48000.0, 512);
    plugin->processBlock (buffer, midi);

    auto& reopened = openWindow();
    EXPECT_EQ (reopened.getWidth(), designWidth);
}

namespace
{
    // Counts the change gestures the plug-in opens and closes at the host.
    struct GestureCounter : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

        int begun = 0, ended = 0;
    };
}

TEST_F (HostedEditorWindow, ClosingDuringADragLeavesNoGestureOpen)
{
    openWindow();
    auto* inputIn = findParameter ("Input Mix In");
    ASSERT_NE (inputIn, nullptr);

    GestureCounter gestures;
    plugin->addListener (&gestures);

    // Press on the input mix IN fader's cap and drag it down; the button stays held.
    x.movePointer (onScreen (inputInCap));
    x.setButtonDown (true);
    ASSERT_TRUE (pumpUntil ([&] { return gestures.begun > 0; })) << "the press opened no gesture";

    const float pressed = inputIn->getValue();
    x.movePointer (onScreen (inputInCap + juce::Point<int> (0, 20)));
    ASSERT_TRUE (pumpUntil ([&] { return inputIn->getValue() < pressed; })) << "the drag moved nothing";
    EXPECT_EQ (gestures.ended, 0) << "the drag ended while the button was held";

    closeWindow();
    EXPECT_TRUE (pumpUntil ([&] { return gestures.ended == gestures.begun; }))
        << gestures.begun << " gestures opened, " << gestures.ended << " closed";

    plugin->removeListener (&gestures);
    x.setButtonDown (false);
    x.sync();
}

//==================================================================================================
// The keys under the window manager: it moves the X focus to the host's top-level window around
// every click, and whatever takes typing in the plug-in must still get the keys.

TEST_F (HostedEditorWindow, TheFirstClickOnAValueLabelEditsItsParameter)
{
    openWindow();
    auto* delayA = findParameter ("Delay A");
    ASSERT_NE (delayA, nullptr);
    const float typed = delayA->getValueForText ("200");
    ASSERT_GT (std::abs (typed - delayA->getValue()), 0.01f);

    // The label fades in while the pointer rests on it (its text ends up pure white); then one
    // click opens its editor with the text selected.
    x.movePointer (onScreen (delayALabel));
    ASSERT_TRUE (showsIn (delayALabelArea, [] (juce::Colour c) { return near (c, juce::Colours::white, 3); }))
        << "the value label did not show";
    x.click (onScreen (delayALabel));
    ASSERT_TRUE (showsIn (delayALabelArea, [] (juce::Colour c) { return near (c, selectedText, 12); }))
        << "the first click opened no editor";

    x.typeKeys ({ XK_2, XK_0, XK_0, XK_Return });
    EXPECT_TRUE (reaches (*delayA, typed)) << delayA->getCurrentValueAsText();
}

TEST_F (HostedEditorWindow, TheSearchBoxTakesTypingAfterItsFirstClick)
{
    openWindow();
    x.click (onScreen (barName));
    ASSERT_TRUE (shows (inBrowser, browserColour));

    // With the keyboard focus the box drops its grey hint text; what is typed then searches.
    ASSERT_TRUE (showsIn (searchHint, isText));
    x.click (onScreen (searchBox));
    ASSERT_TRUE (showsNoneIn (searchHint, isText)) << "the search box did not take the keyboard focus";

    x.typeKeys ({ XK_z, XK_q });
    EXPECT_TRUE (showsIn (searchCount, isText)) << "the search box took no typing";
}

TEST_F (HostedEditorWindow, AfterTheBrowserHasClosedTheSettingsMenuTakesKeys)
{
    openWindow();
    openAndCloseTheBrowser();

    const auto panel = pixelAt (firstMenuRow);
    x.click (onScreen (settingsKey));
    ASSERT_TRUE (shows (firstMenuRow, menuColour)) << "the settings menu did not open";

    // Down highlights the first row; Escape closes the menu.
    x.typeKeys ({ XK_Down });
    EXPECT_TRUE (changesFrom (firstMenuRow, menuColour)) << "Down did not reach the menu";
    x.typeKeys ({ XK_Escape });
    EXPECT_TRUE (shows (firstMenuRow, panel)) << "Escape did not reach the menu";
}

//==================================================================================================
namespace
{
    // What the host hears of one parameter: its changes and its change gestures.
    struct ParameterWatch : juce::AudioProcessorListener
    {
        explicit ParameterWatch (int watched) : index (watched) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float value) override
        {
            if (i == index)
                lastValue = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { begun += i == index ? 1 : 0; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ended += i == index ? 1 : 0; }

        const int index;
        std::atomic<float> lastValue { -1.0f };
        std::atomic<int> begun { 0 }, ended { 0 };
    };

    // The routing chart and the CRISS-X key of the selector, in editor coordinates at the design size.
    const juce::Point<int> routingChart (1024, 87);
    const juce::Point<int> crissCrossKey (880, 120);
}

TEST_F (HostedEditorWindow, ClickingTheRoutingChartChangesTheAlgorithmAtTheHost)
{
    auto* algorithm = findParameter ("Algorithm");
    ASSERT_NE (algorithm, nullptr);
    ASSERT_EQ (algorithm->getValue(), 0.0f);        // CLASSIC

    openWindow();

    ParameterWatch watch (algorithm->getParameterIndex());
    plugin->addListener (&watch);

    // The chart steps to the next algorithm (REVERB, 1 of 0..5) in one gesture the host sees end.
    x.click (onScreen (routingChart));
    EXPECT_TRUE (pumpUntil ([&] { return watch.ended.load() == 1 && std::abs (algorithm->getValue() - 0.2f) < 1.0e-4f; }))
        << "algorithm " << algorithm->getValue() << ", gestures " << watch.begun.load() << "/" << watch.ended.load();
    EXPECT_EQ (watch.begun.load(), 1);
    EXPECT_NEAR (watch.lastValue.load(), 0.2f, 1.0e-4f);

    // The selector's key picks one directly: CRISS-X, the last.
    x.click (onScreen (crissCrossKey));
    EXPECT_TRUE (pumpUntil ([&] { return watch.ended.load() == 2 && std::abs (algorithm->getValue() - 1.0f) < 1.0e-4f; }))
        << "algorithm " << algorithm->getValue();

    plugin->removeListener (&watch);
}

namespace
{
    const juce::Point<int> scrubberMiddle (524, 107);     // the trim scrubber, in editor coordinates at the design size
}

TEST_F (HostedEditorWindow, AShiftDragOnTheScrubberDropsTheTrimmedLoopAsAFile)
{
    // The instance plays a tone, then holds it (REPEAT HOLD).
    auto* hold = findParameter ("Repeat Hold");
    ASSERT_NE (hold, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;

    for (int block = 0; block < 100; ++block)
    {
        if (block == 90)
            hold->setValueNotifyingHost (1.0f);

        buffer.clear();

        for (int i = 0; i < 512; ++i)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample (channel, i, 0.3f * std::sin ((float) (block * 512 + i) * 0.05f));

        plugin->processBlock (buffer, midi);
    }

    openWindow();

    FileDropTarget target (x, { 1300, 100, 300, 300 });
    ASSERT_TRUE (pumpUntil ([&] { target.handleEvents(); return target.mapped; }));

    // Shift held, the button pressed on the scrubber and moved: the drag goes out of the window.
    // Whatever happens, the keys are let go again for the tests that follow.
    struct HeldShiftAndButton
    {
        explicit HeldShiftAndButton (const XServerSession& session) : x (session) { x.setKeyDown (XK_Shift_L, true); }
        ~HeldShiftAndButton() { release(); }

        void release() const
        {
            x.setButtonDown (false);
            x.setKeyDown (XK_Shift_L, false);
        }

        const XServerSession& x;
    } held (x);

    x.movePointer (onScreen (scrubberMiddle));
    ASSERT_TRUE (pumpUntil ([&] { return editor->getScreenBounds().contains (juce::Desktop::getMousePosition()); }));
    x.setButtonDown (true);

    for (int step = 1; step <= 4; ++step)
        x.movePointer (onScreen (scrubberMiddle + juce::Point<int> (5 * step, 0)));

    // Over the target, the drag enters it and the target accepts it; then the button is released
    // (after the target's answer, which the plug-in reads before the release).
    x.movePointer ({ 1400, 200 });
    ASSERT_TRUE (pumpUntil ([&] { target.handleEvents(); return target.accepted; })) << "the drag never reached the drop target";
    EXPECT_TRUE (target.entered);
    held.release();
    ASSERT_TRUE (pumpUntil ([&] { target.handleEvents(); return target.finished; })) << "no drop arrived";
    EXPECT_FALSE (target.left);

    // One file URI: a WAV in the loops folder, holding the loop.
    const auto uri = target.dropped.trim();
    ASSERT_TRUE (uri.startsWith ("file://")) << uri;
    const juce::File file (juce::URL::removeEscapeChars (uri.fromFirstOccurrenceOf ("file://", false, false)));
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Loops");
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 32000.0);
    EXPECT_GT (reader->lengthInSamples, 1000);
}

namespace
{
    // The overload lamp's lens, below its highlight, in editor coordinates at the design size.
    const juce::Point<int> overloadLamp (1012, 149);

    bool isLitLamp (juce::Colour c)
    {
        return c.getRed() > 150 && c.getRed() > c.getBlue() + 60;
    }
}

TEST_F (HostedEditorWindow, ALoudSignalLightsTheOverloadLampOnScreen)
{
    openWindow();
    ASSERT_TRUE (showsRed (delayAKnob));
    testsupport::HostAudio audio (*plugin);

    // A quiet signal leaves the lamp dark; the panel has drawn it by the time the knob shows.
    audio.render (1, audio.sine (220.0, 0.05f));
    EXPECT_FALSE (isLitLamp (x.pixelAt (onScreen (overloadLamp)))) << x.pixelAt (onScreen (overloadLamp)).toDisplayString (false);

    // Loud blocks keep coming, as from a running host, until the lamp shows lit on the screen.
    EXPECT_TRUE (pumpUntil ([&]
    {
        audio.render (1, audio.sine (220.0, 1.5f));
        return isLitLamp (x.pixelAt (onScreen (overloadLamp)));
    })) << x.pixelAt (onScreen (overloadLamp)).toDisplayString (false);

    // Quiet again: the lamp goes out once the output has room.
    EXPECT_TRUE (pumpUntil ([&]
    {
        audio.render (1, audio.sine (220.0, 0.0f));
        return ! isLitLamp (x.pixelAt (onScreen (overloadLamp)));
    })) << x.pixelAt (onScreen (overloadLamp)).toDisplayString (false);
}
