#include "host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <cmath>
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
            window = showInWindowOfItsOwn (*editor);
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

        // A parameter of the hosted plug-in by its name; null when it has none of that name.
        juce::AudioProcessorParameter* findParameter (const juce::String& name) const
        {
            for (auto* p : plugin->getParameters())
                if (p->getName (100) == name)
                    return p;

            return nullptr;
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
    ASSERT_TRUE (showsRed (delayAKnob));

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
    // A window of the test's own that accepts file drops (XDND version 5), as a host's track
    // area or a file manager would: it accepts every position, and on a drop asks the source
    // for the dragged list of file URIs.
    struct DropTarget
    {
        explicit DropTarget (Display* d, juce::Rectangle<int> area) : display (d)
        {
            window = XCreateSimpleWindow (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                          (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0, 0, 0);
            XSelectInput (display, window, StructureNotifyMask | PropertyChangeMask);
            const long version = 5;
            XChangeProperty (display, window, atom ("XdndAware"), XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (&version), 1);
            XMapRaised (display, window);
            XFlush (display);
        }

        ~DropTarget()
        {
            XDestroyWindow (display, window);
            XFlush (display);
        }

        Atom atom (const char* name) const { return XInternAtom (display, name, False); }

        // Answers what has arrived for the window; called while the test waits.
        void handleEvents()
        {
            while (XPending (display) > 0)
            {
                XEvent event {};
                XNextEvent (display, &event);

                if (event.type == MapNotify && event.xmap.window == window)
                    mapped = true;
                else if (event.type == ClientMessage && event.xclient.window == window)
                    handleMessage (event.xclient);
                else if (event.type == SelectionNotify && event.xselection.requestor == window)
                    readDroppedList (event.xselection.property);
            }
        }

        void handleMessage (const XClientMessageEvent& message)
        {
            source = (Window) message.data.l[0];

            if (message.message_type == atom ("XdndEnter"))
                entered = true;
            else if (message.message_type == atom ("XdndPosition"))
            {
                reply ("XdndStatus", 1 | 2, 0, 0, (long) atom ("XdndActionCopy"));
                accepted = true;
            }
            else if (message.message_type == atom ("XdndDrop"))
                XConvertSelection (display, atom ("XdndSelection"), atom ("text/uri-list"), atom ("N75_DROPPED"), window, CurrentTime);
            else if (message.message_type == atom ("XdndLeave"))
                left = true;

            XFlush (display);
        }

        void reply (const char* type, long flags, long l2, long l3, long l4) const
        {
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.display = display;
            event.xclient.window = source;
            event.xclient.message_type = atom (type);
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) window;
            event.xclient.data.l[1] = flags;
            event.xclient.data.l[2] = l2;
            event.xclient.data.l[3] = l3;
            event.xclient.data.l[4] = l4;
            XSendEvent (display, source, False, NoEventMask, &event);
        }

        void readDroppedList (Atom property)
        {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;

            if (property != None
                && XGetWindowProperty (display, window, property, 0, 65536, True, AnyPropertyType, &type, &format, &items,
                                       &remaining, &data) == Success && data != nullptr)
            {
                dropped = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);
                XFree (data);
            }

            reply ("XdndFinished", 1, (long) atom ("XdndActionCopy"), 0, 0);
            XFlush (display);
            finished = true;
        }

        Display* display;
        Window window = 0, source = 0;
        bool mapped = false, entered = false, accepted = false, left = false, finished = false;
        juce::String dropped;
    };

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
    ASSERT_TRUE (showsRed (delayAKnob));

    DropTarget target (x.display, { 1300, 100, 300, 300 });
    ASSERT_TRUE (pumpUntil ([&] { target.handleEvents(); return target.mapped; }));

    // Shift held, the button pressed on the scrubber and moved: the drag goes out of the window.
    // Whatever happens, the keys are let go again for the tests that follow.
    struct HeldShiftAndButton
    {
        explicit HeldShiftAndButton (const XConnection& c) : x (c), shift (XKeysymToKeycode (c.display, XK_Shift_L))
        {
            XTestFakeKeyEvent (x.display, shift, True, CurrentTime);
            XFlush (x.display);
        }

        ~HeldShiftAndButton() { release(); }

        void release()
        {
            x.setButtonDown (false);
            XTestFakeKeyEvent (x.display, shift, False, CurrentTime);
            XFlush (x.display);
        }

        const XConnection& x;
        const KeyCode shift;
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
