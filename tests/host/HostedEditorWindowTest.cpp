#include "host/HostedBundle.h"
#include "host/XServerSession.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/keysym.h>

#include <functional>
#include <memory>

// The built VST3 bundle's editor in a real window, on the X server the test command started, with
// a window manager beside it as users have one: the host side is JUCE's VST3 hosting (as in the
// hosted plug-in tests); the plug-in draws into its own X window inside the host's, so what it
// shows is read back from the server, and the mouse and the keys go through the server as a
// user's do. Every step waits for what the window shows, the host hears or the server reports;
// none waits for a time.

namespace
{
    constexpr int designWidth = 1142, designHeight = 372;

    // Only a wait whose event never comes runs into this bound; it fails the step.
    constexpr int eventTimeoutMs = 20000;

    bool pumpUntil (const std::function<bool()>& done)
    {
        return realwindow::pumpUntil (done, eventTimeoutMs);
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Drawn by the panel in its skin's colours: the DELAY A knob is red.
    bool isRed (juce::Colour c)
    {
        return c.getRed() > c.getGreen() + 60 && c.getRed() > c.getBlue() + 60;
    }

    // Text on the browser's dark panel, and its grey hint text.
    bool isText (juce::Colour c)
    {
        return c.getBrightness() > 0.3f;
    }

    // Places in editor coordinates at the design size.
    const juce::Point<int> delayAKnob (240, 196);
    const juce::Point<int> delayALabel (250, 234);        // the value label under DELAY A, shown while hovered
    const juce::Rectangle<int> delayALabelArea (219, 228, 62, 12);
    const juce::Point<int> inputInCap (466, 190);         // the input mix IN fader's cap
    const juce::Point<int> barName { 140, 16 };           // the preset bar's name
    const juce::Point<int> settingsKey { 1119, 17 };      // the gear
    const juce::Point<int> firstMenuRow { 1107, 44 };     // the settings menu's first row, right of its text

    const juce::Point<int> inBrowser { 324, 200 };        // the browser's panel, between its two lists
                                                          // (the panel's DELAY A knob lies under the browser)
    const juce::Point<int> searchBox { 300, 51 };
    const juce::Rectangle<int> searchHint { 150, 44, 200, 14 };   // the empty box's grey hint text, right of the caret
    const juce::Rectangle<int> searchCount { 740, 42, 90, 18 };   // "matches / all", right of the star
    const juce::Point<int> browserClose { 770, 346 };     // its CLOSE key

    const juce::Colour abAccent (0xff3a8fd8);             // the lit segment of the A/B key
    const juce::Colour browserColour (0xff252525);        // the bank browser's panel
    const juce::Colour menuColour (0xff2a2a2a);           // the settings menu's body
    const juce::Colour selectedText (0xff1a5f94);         // a value label's selected text while it is edited

    //==============================================================================================
    // One window manager for the whole program, started beside the X server unless one runs.
    class WindowManagerEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            realwindow::installXErrorHandler ([] (const std::string& error) { ADD_FAILURE() << error; });
            const auto problem = manager.start (N75_OPENBOX);
            ASSERT_TRUE (problem.empty()) << problem;
        }

        void TearDown() override { manager.stop(); }

    private:
        realwindow::WindowManager manager;
    };

    [[maybe_unused]] const auto* const windowManagerEnvironment
        = ::testing::AddGlobalTestEnvironment (new WindowManagerEnvironment);

    //==============================================================================================
    class HostedEditorWindow : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { description = describeBuiltBundle(); }
        static void TearDownTestSuite() { description.reset(); }

        void SetUp() override
        {
            ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under an X server (the test command uses xvfb-run)";
            ASSERT_TRUE (x.isOpen());
            ASSERT_TRUE (realwindow::WindowManager::isAnnounced (x.display)) << "no window manager runs";
            ASSERT_NE (description, nullptr) << "no single plug-in found in " << N75_VST3_BUNDLE;

            juce::VST3PluginFormat format;
            juce::String error;
            plugin = format.createInstanceFromDescription (*description, 48000.0, 512, error);
            ASSERT_NE (plugin, nullptr) << error.toStdString();
        }

        void TearDown() override
        {
            closeWindow();
            plugin.reset();
        }

        // The plug-in's editor in a window of its own, which the window manager places; returns
        // once the plug-in has drawn its panel there.
        juce::AudioProcessorEditor& openWindow()
        {
            editor.reset (plugin->createEditorIfNeeded());
            EXPECT_NE (editor, nullptr);
            window = std::make_unique<juce::Component>();
            window->setOpaque (true);
            window->addAndMakeVisible (*editor);
            window->setBounds (editor->getLocalBounds());
            window->addToDesktop (0);
            window->setVisible (true);

            EXPECT_TRUE (showsRed (delayAKnob)) << "the panel was not drawn";
            pluginWindow = x.windowAt (onScreen (delayAKnob));
            return *editor;
        }

        // Returns once the plug-in's X window is gone. JUCE's embedding posts calls that must not
        // outlive the host's window, so the host first handles what it was sent.
        void closeWindow()
        {
            if (editor == nullptr)
                return;

            EXPECT_TRUE (realwindow::settleHost (eventTimeoutMs));
            plugin->editorBeingDeleted (editor.get());
            editor.reset();
            window.reset();

            EXPECT_TRUE (pumpUntil ([&] { return ! x.windowExists (pluginWindow); })) << "the plug-in's window stayed";
            pluginWindow = 0;
        }

        // Resizes the way a host does when the user drags its window; returns once the plug-in's
        // own X window has the size the host settled on and the host has handled what followed.
        void hostResize (int width, int height)
        {
            editor->setSize (width, height);
            window->setSize (editor->getWidth(), editor->getHeight());
            EXPECT_TRUE (pumpUntil ([&] { return x.windowSize (pluginWindow) == editor->getLocalBounds(); }))
                << "the plug-in's window stayed at " << x.windowSize (pluginWindow).toString();
            EXPECT_TRUE (realwindow::settleHost (eventTimeoutMs));
        }

        // A point given at the design size, on the screen at the editor's size.
        juce::Point<int> onScreen (juce::Point<int> designPoint) const
        {
            const auto scale = (float) editor->getWidth() / (float) designWidth;
            return editor->localPointToGlobal ((designPoint.toFloat() * scale).roundToInt());
        }

        juce::Rectangle<int> onScreen (juce::Rectangle<int> designArea) const
        {
            return designArea + onScreen (juce::Point<int>());
        }

        juce::Colour pixelAt (juce::Point<int> designPoint) const
        {
            return x.pixelAt (onScreen (designPoint));
        }

        bool shows (juce::Point<int> designPoint, juce::Colour colour)
        {
            return pumpUntil ([&] { return near (pixelAt (designPoint), colour); });
        }

        bool showsRed (juce::Point<int> designPoint)
        {
            return pumpUntil ([&] { return isRed (pixelAt (designPoint)); });
        }

        bool changesFrom (juce::Point<int> designPoint, juce::Colour before)
        {
            return pumpUntil ([&] { return ! near (pixelAt (designPoint), before); });
        }

        bool showsIn (juce::Rectangle<int> designArea, const std::function<bool (juce::Colour)>& test)
        {
            return pumpUntil ([&] { return x.anyPixelIn (onScreen (designArea), test); });
        }

        bool showsNoneIn (juce::Rectangle<int> designArea, const std::function<bool (juce::Colour)>& test)
        {
            return pumpUntil ([&] { return ! x.anyPixelIn (onScreen (designArea), test); });
        }

        juce::AudioProcessorParameter* findParameter (const juce::String& name) const
        {
            for (auto* parameter : plugin->getParameters())
                if (parameter->getName (256) == name)
                    return parameter;

            return nullptr;
        }

        bool reaches (juce::AudioProcessorParameter& parameter, float value)
        {
            return pumpUntil ([&] { return std::abs (parameter.getValue() - value) < 1.0e-4f; });
        }

        // Opens the bank browser from the preset bar and closes it with its CLOSE key.
        void openAndCloseTheBrowser()
        {
            x.click (onScreen (barName));
            ASSERT_TRUE (shows (inBrowser, browserColour)) << pixelAt (inBrowser).toDisplayString (false);
            x.click (onScreen (browserClose));
            ASSERT_TRUE (showsRed (delayAKnob)) << pixelAt (delayAKnob).toDisplayString (false);
        }

        static inline std::unique_ptr<juce::PluginDescription> description;
        realwindow::XServerSession x;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
        realwindow::XWindow pluginWindow = 0;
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
    EXPECT_TRUE (shows ({ 307, 17 }, abAccent)) << pixelAt ({ 307, 17 }).toDisplayString (false);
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
    EXPECT_TRUE (shows ({ 307, 17 }, abAccent)) << pixelAt ({ 307, 17 }).toDisplayString (false);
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
    EXPECT_TRUE (showsRed (delayAKnob)) << pixelAt (inBrowser).toDisplayString (false);
}

TEST_F (HostedEditorWindow, ClosingWhileTheBrowserIsOpenIsClean)
{
    openWindow();

    x.click (onScreen (barName));
    EXPECT_TRUE (shows (inBrowser, browserColour)) << pixelAt (inBrowser).toDisplayString (false);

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
