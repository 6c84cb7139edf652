#include "host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <memory>

// The built VST3 bundle's editor in a real window, on the X server the test command started: the
// host side is JUCE's VST3 hosting (as in the hosted plug-in tests); the plug-in draws into its own
// X window inside it, so what it shows is read back from the server.

namespace
{
    constexpr int designWidth = 1142, designHeight = 372;

    // X errors are reported, not fatal: neither this program nor the plug-in is a JUCE application,
    // so nothing else installs a handler, and Xlib's default one ends the process. A bare server
    // runs no window manager, so reading or writing a window property by an atom that only a
    // window manager makes fails with BadAtom; that is no fault of the window.
    int reportXError (Display* display, XErrorEvent* event)
    {
        constexpr int changePropertyRequest = 18, getPropertyRequest = 20;

        if (event->error_code == BadAtom
            && (event->request_code == changePropertyRequest || event->request_code == getPropertyRequest))
            return 0;

        char text[256] {};
        XGetErrorText (display, event->error_code, text, (int) sizeof (text));
        ADD_FAILURE() << "X error: " << text << " (request " << (int) event->request_code << ")";
        return 0;
    }

    // Runs the message loop (which also drives the plug-in's own events through the host's run
    // loop) until done() holds or the time is up.
    bool pumpUntil (const std::function<bool()>& done, int maximumMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maximumMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        return true;
    }

    void pumpFor (int ms)
    {
        pumpUntil ([] { return false; }, ms);
    }

    // A connection of the test's own to the X server, to read pixels and send mouse presses.
    struct XConnection
    {
        XConnection() : display (openDisplay()) {}

        // A server that is still starting refuses connections for a moment: a few tries, then none.
        static Display* openDisplay()
        {
            for (int attempt = 0; attempt < 50; ++attempt)
            {
                if (auto* opened = XOpenDisplay (nullptr))
                    return opened;

                juce::Thread::sleep (100);
            }

            return nullptr;
        }

        ~XConnection() { if (display != nullptr) XCloseDisplay (display); }

        juce::Colour pixelAt (juce::Point<int> screen) const
        {
            XImage* image = XGetImage (display, DefaultRootWindow (display), screen.x, screen.y, 1, 1, AllPlanes, ZPixmap);

            if (image == nullptr)
                return {};

            const auto pixel = XGetPixel (image, 0, 0);
            XDestroyImage (image);
            return juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                 (juce::uint8) (pixel & 0xff));
        }

        // The deepest window under a screen point, and the point in its coordinates.
        Window windowAt (juce::Point<int> screen, int& x, int& y) const
        {
            Window root = DefaultRootWindow (display), from = root, child = 0, found = root;
            int fx = screen.x, fy = screen.y;

            while (XTranslateCoordinates (display, root, from, screen.x, screen.y, &fx, &fy, &child) && child != 0)
            {
                from = child;
                found = child;
            }

            XTranslateCoordinates (display, root, found, screen.x, screen.y, &x, &y, &child);
            return found;
        }

        void click (juce::Point<int> screen) const
        {
            int x = 0, y = 0;
            const auto target = windowAt (screen, x, y);

            for (const int type : { ButtonPress, ButtonRelease })
            {
                XEvent event {};
                event.xbutton.type = type;
                event.xbutton.display = display;
                event.xbutton.window = target;
                event.xbutton.root = DefaultRootWindow (display);
                event.xbutton.x = x;
                event.xbutton.y = y;
                event.xbutton.x_root = screen.x;
                event.xbutton.y_root = screen.y;
                event.xbutton.button = Button1;
                event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
                event.xbutton.same_screen = True;
                event.xbutton.time = CurrentTime;
                XSendEvent (display, target, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            }

            XFlush (display);
        }

        // The server's own pointer (XTEST): the plug-in then sees a button that stays down, where
        // a sent event lasts only until it asks the server for the pointer's state.
        void movePointer (juce::Point<int> screen) const
        {
            XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
            XFlush (display);
        }

        void setButtonDown (bool down) const
        {
            XTestFakeButtonEvent (display, Button1, down ? True : False, CurrentTime);
            XFlush (display);
        }

        Display* display;
    };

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

    const juce::Point<int> delayAKnob (240, 196);         // in editor coordinates at the design size
    const juce::Colour abAccent (0xff3a8fd8);             // the lit segment of the A/B key
    const juce::Colour browserColour (0xff252525);        // the bank browser's panel

    const juce::Point<int> barName { 140, 16 };           // the preset bar's name
    const juce::Point<int> inBrowser { 324, 200 };        // the browser's panel, between its two lists
                                                          // (the panel's DELAY A knob lies under the browser)

    class HostedEditorWindow : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            XSetErrorHandler (reportXError);

            description = describeBuiltBundle();
        }

        static void TearDownTestSuite() { description.reset(); }

        void SetUp() override
        {
            ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under an X server (the test command uses xvfb-run)";
            ASSERT_NE (x.display, nullptr);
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

        // The plug-in's editor in a window of its own at the screen's top-left corner.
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
            pumpFor (200);
            return *editor;
        }

        void closeWindow()
        {
            if (editor != nullptr)
                plugin->editorBeingDeleted (editor.get());

            editor.reset();
            window.reset();
            pumpFor (100);
        }

        // Resizes the way a host does when the user drags its window.
        void hostResize (int width, int height)
        {
            editor->setSize (width, height);
            window->setSize (editor->getWidth(), editor->getHeight());
            pumpFor (100);
        }

        juce::Point<int> onScreen (juce::Point<int> editorPoint) const
        {
            return editor->localPointToGlobal (editorPoint);
        }

        bool shows (juce::Point<int> editorPoint, juce::Colour colour)
        {
            return pumpUntil ([&] { return near (x.pixelAt (onScreen (editorPoint)), colour); });
        }

        bool showsRed (juce::Point<int> editorPoint)
        {
            return pumpUntil ([&] { return isRed (x.pixelAt (onScreen (editorPoint))); });
        }

        static inline std::unique_ptr<juce::PluginDescription> description;
        XConnection x;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
    };
}

//==================================================================================================
TEST_F (HostedEditorWindow, OpensAtTheDesignSizeAndPaints)
{
    ASSERT_TRUE (plugin->hasEditor());
    auto& e = openWindow();

    EXPECT_EQ (e.getWidth(), designWidth);
    EXPECT_EQ (e.getHeight(), designHeight);

    // The plug-in drew into its window: the panel (its red DELAY A knob), and slot A lit on the A/B key.
    EXPECT_TRUE (showsRed (delayAKnob)) << x.pixelAt (onScreen (delayAKnob)).toDisplayString (false);
    EXPECT_TRUE (shows ({ 307, 17 }, abAccent)) << x.pixelAt (onScreen ({ 307, 17 })).toDisplayString (false);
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

    // The new size is drawn too: the A/B key's lit segment at half scale.
    EXPECT_TRUE (shows ({ 154, 9 }, abAccent)) << x.pixelAt (onScreen ({ 154, 9 })).toDisplayString (false);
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
    ASSERT_TRUE (showsRed (delayAKnob));

    x.click (onScreen (barName));
    EXPECT_TRUE (shows (inBrowser, browserColour)) << x.pixelAt (onScreen (inBrowser)).toDisplayString (false);

    // A click elsewhere in the window closes it; the panel shows again where it stood.
    x.click (onScreen ({ 1000, 200 }));
    EXPECT_TRUE (showsRed (delayAKnob)) << x.pixelAt (onScreen (inBrowser)).toDisplayString (false);

    // Once the rest of a double click would be over, the bar opens it again, and closes it.
    pumpFor (500);
    x.click (onScreen (barName));
    EXPECT_TRUE (shows (inBrowser, browserColour));
    x.click (onScreen (barName));
    EXPECT_TRUE (showsRed (delayAKnob));
}

TEST_F (HostedEditorWindow, ClosingWhileTheBrowserIsOpenIsClean)
{
    openWindow();
    ASSERT_TRUE (showsRed (delayAKnob));

    x.click (onScreen (barName));
    EXPECT_TRUE (shows (inBrowser, browserColour)) << x.pixelAt (onScreen (inBrowser)).toDisplayString (false);

    closeWindow();

    // The instance goes on: it renders and opens a new window.
    juce::AudioBuffer<float> buffer (std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;
    buffer.clear();
    plugin->prepareToPlay (48000.0, 512);
    plugin->processBlock (buffer, midi);

    auto& reopened = openWindow();
    EXPECT_EQ (reopened.getWidth(), designWidth);
    EXPECT_TRUE (showsRed (delayAKnob));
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
    ASSERT_TRUE (showsRed (delayAKnob));

    GestureCounter gestures;
    plugin->addListener (&gestures);

    // Press on the input mix IN fader's cap and drag it down; the button stays held.
    const juce::Point<int> cap (466, 190);
    x.movePointer (onScreen (cap));
    pumpFor (100);
    x.setButtonDown (true);
    x.movePointer (onScreen (cap + juce::Point<int> (0, 20)));
    ASSERT_TRUE (pumpUntil ([&] { return gestures.begun > 0; })) << "the press opened no gesture";
    pumpFor (200);
    EXPECT_EQ (gestures.ended, 0) << "the drag ended while the button was held";

    closeWindow();
    EXPECT_TRUE (pumpUntil ([&] { return gestures.ended == gestures.begun; }, 2000))
        << gestures.begun << " gestures opened, " << gestures.ended << " closed";

    plugin->removeListener (&gestures);
    x.setButtonDown (false);
    pumpFor (100);
}

namespace
{
    // The overload lamp's lens, below its highlight, in editor coordinates at the design size.
    const juce::Point<int> overloadLamp (1012, 149);

    bool isLitLamp (juce::Colour c)
    {
        return c.getRed() > 150 && c.getRed() > c.getBlue() + 60;
    }

    // Renders one block of a sine of that amplitude on every input of the hosted plug-in.
    struct HostedAudio
    {
        explicit HostedAudio (juce::AudioPluginInstance& p) : plugin (p)
        {
            plugin.prepareToPlay (48000.0, blockSize);
            buffer.setSize (std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
        }

        void renderBlock (float amplitude)
        {
            buffer.clear();

            for (int channel = 0; channel < plugin.getTotalNumInputChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (channel, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) (position + i) / 48000.0));

            juce::MidiBuffer midi;
            plugin.processBlock (buffer, midi);
            position += blockSize;
        }

        static constexpr int blockSize = 512;
        juce::AudioPluginInstance& plugin;
        juce::AudioBuffer<float> buffer;
        long long position = 0;
    };
}

TEST_F (HostedEditorWindow, ALoudSignalLightsTheOverloadLampOnScreen)
{
    openWindow();
    ASSERT_TRUE (showsRed (delayAKnob));
    HostedAudio audio (*plugin);

    // A quiet signal leaves the lamp dark; the panel has drawn it by the time the knob shows.
    audio.renderBlock (0.05f);
    EXPECT_FALSE (isLitLamp (x.pixelAt (onScreen (overloadLamp)))) << x.pixelAt (onScreen (overloadLamp)).toDisplayString (false);

    // Loud blocks keep coming, as from a running host, until the lamp shows lit on the screen.
    EXPECT_TRUE (pumpUntil ([&]
    {
        audio.renderBlock (1.5f);
        return isLitLamp (x.pixelAt (onScreen (overloadLamp)));
    })) << x.pixelAt (onScreen (overloadLamp)).toDisplayString (false);

    // Quiet again: the lamp goes out once the output has room.
    EXPECT_TRUE (pumpUntil ([&]
    {
        audio.renderBlock (0.0f);
        return ! isLitLamp (x.pixelAt (onScreen (overloadLamp)));
    })) << x.pixelAt (onScreen (overloadLamp)).toDisplayString (false);
}
