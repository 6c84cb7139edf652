#include <gtest/gtest.h>

// JUCE's own X11 declarations, before any other JUCE header: the tests put JUCE's connection into
// the states that a host and a window manager leave it in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "host/XServerSession.h"
#include "windowkit/EmbeddedWindowInput.h"

#include <memory>
#include <poll.h>
#include <vector>

// The layer that keeps the mouse and the keys reaching the window on Linux, against the X server
// the test command started (no window manager: the tests move the X focus themselves, from a
// connection of their own, as a window manager or a host does).

namespace
{
    constexpr int eventTimeoutMs = 20000;     // only a wait whose event never comes runs into it

    ::Display* juceDisplay()
    {
        return juce::XWindowSystem::getInstance()->getDisplay();
    }

    // Runs JUCE's message loop, which reads JUCE's X connection when its socket turns readable.
    // Not the real-window tests' pump: that one wakes JUCE's connection itself, which here is the
    // connection under test.
    bool pumpUntil (const std::function<bool()>& done)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) eventTimeoutMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    bool socketIsReadable (::Display* display)
    {
        pollfd connection { ConnectionNumber (display), POLLIN, 0 };
        return poll (&connection, 1, 0) > 0;
    }

    // Returns once JUCE has handled every event the server had sent its connection and every
    // message posted while it did, including the events that its own answers (a focus it asked
    // for) brought: the round is repeated until one brings nothing new.
    bool settle()
    {
        for (;;)
        {
            XSync (juceDisplay(), False);

            if (! pumpUntil ([] { return XEventsQueued (juceDisplay(), QueuedAfterReading) == 0; }))
                return false;

            auto ran = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([ran] { *ran = true; });

            if (! pumpUntil ([ran] { return *ran; }))
                return false;

            XSync (juceDisplay(), False);

            if (XEventsQueued (juceDisplay(), QueuedAlready) == 0 && ! socketIsReadable (juceDisplay()))
                return true;
        }
    }

    struct Field : juce::Component
    {
        Field() { setWantsKeyboardFocus (true); }
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        void mouseUp (const juce::MouseEvent&) override { if (onRelease) onRelease(); }

        int presses = 0;
        std::function<void()> onRelease;
    };

    // A window with two fields side by side, A at the left and B at the right.
    struct TwoFields : juce::Component
    {
        TwoFields()
        {
            addAndMakeVisible (a);
            addAndMakeVisible (b);
            setBounds (40, 40, 200, 100);
        }

        void resized() override
        {
            a.setBounds (0, 0, 100, 100);
            b.setBounds (100, 0, 100, 100);
        }

        Field a, b;
    };

    class EmbeddedWindowInputTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            realwindow::installXErrorHandler ([] (const std::string& error) { ADD_FAILURE() << error; });
        }

        void SetUp() override
        {
            ASSERT_NE (std::getenv ("DISPLAY"), nullptr) << "run under an X server (the test command uses xvfb-run)";
            ASSERT_TRUE (x.isOpen());
            ASSERT_NE (juceDisplay(), nullptr);
        }

        // Shows the component in a window of its own, or inside a window of the test's own as a
        // host embeds a plug-in's window; returns once the server maps it.
        void show (juce::Component& window, realwindow::XWindow inside = 0)
        {
            window.addToDesktop (0, inside != 0 ? (void*) inside : nullptr);
            window.setVisible (true);
            ASSERT_TRUE (pumpUntil ([&] { return isViewable (windowOf (window)); }));
            ASSERT_TRUE (settle());
        }

        // A top-level window of the test's own connection, mapped.
        realwindow::XWindow makeTopLevel (juce::Rectangle<int> area)
        {
            const auto made = XCreateSimpleWindow (x.display, DefaultRootWindow (x.display), area.getX(), area.getY(),
                                                   (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0, 0, 0);
            XMapWindow (x.display, made);
            ownWindows.push_back (made);
            EXPECT_TRUE (pumpUntil ([&] { return isViewable (made); }));
            return made;
        }

        // The X focus goes to a window of the test's, as a host or a window manager moves it;
        // returns once JUCE has handled what followed.
        void moveTheXFocusTo (realwindow::XWindow window)
        {
            XSetInputFocus (x.display, window, RevertToParent, CurrentTime);
            XSync (x.display, False);
            ASSERT_TRUE (settle());
        }

        static realwindow::XWindow windowOf (juce::Component& c)
        {
            auto* peer = c.getPeer();
            return peer != nullptr ? (realwindow::XWindow) peer->getNativeHandle() : 0;
        }

        // A press and a release at a point of the window, sent by another client straight to it.
        void sendClick (juce::Component& window, juce::Point<int> at) const
        {
            for (const int type : { ButtonPress, ButtonRelease })
            {
                XEvent event {};
                event.xbutton.type = type;
                event.xbutton.window = windowOf (window);
                event.xbutton.root = DefaultRootWindow (x.display);
                event.xbutton.x = at.x;
                event.xbutton.y = at.y;
                event.xbutton.button = Button1;
                event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
                event.xbutton.same_screen = True;
                XSendEvent (x.display, event.xbutton.window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                            &event);
            }

            XSync (x.display, False);
        }

        // The server's pointer comes to the point and stays there, and a click is sent there;
        // returns once JUCE has handled both.
        void clickWithThePointer (juce::Component& window, juce::Point<int> at)
        {
            x.movePointer (window.localPointToGlobal (at));
            x.sync();
            sendClick (window, at);
            ASSERT_TRUE (settle());
        }

        // Shows the fields inside a host's top-level window, as a plug-in's window is, and clicks
        // B with the pointer resting on it.
        void embedAndClickB (TwoFields& window)
        {
            host = makeTopLevel ({ 40, 260, 300, 150 });
            window.setTopLeftPosition (0, 0);
            show (window, host);
            clickWithThePointer (window, { 150, 20 });
            ASSERT_TRUE (window.b.hasKeyboardFocus (false));
        }

        // The X focus goes to another application's window; returns once JUCE has heard of it.
        void takeTheXFocusAway()
        {
            moveTheXFocusTo (makeTopLevel ({ 300, 40, 50, 50 }));
        }

        bool isViewable (realwindow::XWindow window) const
        {
            XWindowAttributes attributes {};
            return XGetWindowAttributes (x.display, window, &attributes) != 0 && attributes.map_state == IsViewable;
        }

        void TearDown() override
        {
            for (const auto window : ownWindows)
                XDestroyWindow (x.display, window);

            x.sync();
        }

        realwindow::XServerSession x;
        std::vector<realwindow::XWindow> ownWindows;
        realwindow::XWindow host = 0;           // the top-level window embedAndClickB made
    };
}

//==================================================================================================
TEST_F (EmbeddedWindowInputTest, EventsThatARoundTripLeftInXlibsQueueAreHandled)
{
    TwoFields window;
    EmbeddedWindowInput input (window);
    show (window);

    // The press reaches JUCE's socket; a request of JUCE's connection that waits for its reply
    // outside JUCE's reader (as a paint or a pointer query does) takes it off the socket.
    sendClick (window, { 20, 20 });
    XSync (juceDisplay(), False);
    ASSERT_GT (XEventsQueued (juceDisplay(), QueuedAlready), 0);
    ASSERT_FALSE (socketIsReadable (juceDisplay())) << "the socket still announces the press";

    EXPECT_TRUE (pumpUntil ([&] { return window.a.presses == 1; })) << "the press stayed in Xlib's queue";
    EXPECT_EQ (XEventsQueued (juceDisplay(), QueuedAlready), 0);
}

TEST_F (EmbeddedWindowInputTest, TheFieldAClickFocusesKeepsTheFocusWhenTheXFocusComesBack)
{
    TwoFields window;
    EmbeddedWindowInput input (window);
    show (window);

    window.a.grabKeyboardFocus();
    ASSERT_TRUE (settle());
    ASSERT_TRUE (window.a.hasKeyboardFocus (false));

    // The window loses the X focus with A focused; a click on B then brings it back. JUCE hands
    // the focus back to A when it hears that the X focus came back, after B took it.
    takeTheXFocusAway();
    ASSERT_FALSE (window.a.hasKeyboardFocus (false));

    sendClick (window, { 150, 20 });
    ASSERT_TRUE (settle());
    EXPECT_EQ (window.b.presses, 1);
    EXPECT_TRUE (window.b.hasKeyboardFocus (false)) << "the click's field lost the focus";
}

TEST_F (EmbeddedWindowInputTest, AFocusTheClickGaveToAnotherWindowStaysThere)
{
    TwoFields window, dialog;
    EmbeddedWindowInput input (window);
    show (window);
    dialog.setTopLeftPosition (40, 200);
    show (dialog);

    // The press focuses B; its release puts the focus into the other window (a dialog's field).
    window.b.onRelease = [&] { dialog.a.grabKeyboardFocus(); };
    sendClick (window, { 150, 20 });
    ASSERT_TRUE (settle());

    EXPECT_EQ (window.b.presses, 1);
    EXPECT_TRUE (dialog.a.hasKeyboardFocus (false)) << "the window took the focus back from the dialog";
    EXPECT_TRUE (x.focusIsInside (windowOf (dialog)));
}

TEST_F (EmbeddedWindowInputTest, TheFieldAClickFocusedKeepsTheKeysWhenTheHostTakesTheXFocus)
{
    TwoFields window;
    EmbeddedWindowInput input (window);
    embedAndClickB (window);

    // The host answers the click by putting the X focus on its own window; the pointer still
    // rests on B. The field asks for the focus again, and the X focus comes back with it.
    moveTheXFocusTo (host);
    EXPECT_TRUE (window.b.hasKeyboardFocus (false)) << "the host's window kept the keys";
    EXPECT_TRUE (x.focusIsInside (windowOf (window)));

    // Once per click: a second move stays with the host.
    moveTheXFocusTo (host);
    EXPECT_FALSE (window.b.hasKeyboardFocus (false));
    EXPECT_FALSE (x.focusIsInside (windowOf (window)));
}

TEST_F (EmbeddedWindowInputTest, AnXFocusMoveThatIsNoAnswerToTheClickStays)
{
    struct Case
    {
        const char* what;
        std::function<void (TwoFields&)> move;
    };

    const Case cases[] {
        { "another application's window", [this] (TwoFields&) { takeTheXFocusAway(); } },
        { "the host's window once the pointer has gone on to the host's own part", [this] (TwoFields& w)
          {
              x.movePointer (w.localPointToGlobal (juce::Point<int> (250, 120)));
              x.sync();
              ASSERT_TRUE (settle());
              moveTheXFocusTo (host);
          } },
    };

    for (const auto& c : cases)
    {
        TwoFields window;
        EmbeddedWindowInput input (window);
        embedAndClickB (window);

        c.move (window);
        EXPECT_FALSE (window.b.hasKeyboardFocus (false)) << c.what;
        EXPECT_FALSE (x.focusIsInside (windowOf (window))) << c.what;
    }
}

TEST_F (EmbeddedWindowInputTest, APressAWindowManagerHeldBackReachesTheWindowOnce)
{
    TwoFields window;
    EmbeddedWindowInput input (window);
    show (window);
    x.movePointer (window.localPointToGlobal (juce::Point<int> (20, 20)));
    x.sync();
    ASSERT_TRUE (settle());

    // A window manager that focuses on a click holds every press back (a passive grab that
    // freezes the pointer) until it has done so, then hands it on to the window.
    XGrabButton (x.display, Button1, AnyModifier, windowOf (window), False, ButtonPressMask | ButtonReleaseMask,
                 GrabModeSync, GrabModeAsync, None, None);
    x.sync();

    // The pointer moves within A and presses; the window's move is still on its way when a timer
    // of the window reads the buttons (down, held back from the window).
    x.movePointer (window.localPointToGlobal (juce::Point<int> (21, 20)));
    x.setButtonDown (true);
    x.sync();
    EXPECT_TRUE (readModifiersNow().isLeftButtonDown());
    ASSERT_TRUE (settle());
    EXPECT_EQ (window.a.presses, 0) << "the move became a press";

    // The window manager hands the press on; the release follows; the timer reads again before
    // the window has handled either.
    XAllowEvents (x.display, ReplayPointer, CurrentTime);
    x.setButtonDown (false);
    x.sync();
    EXPECT_FALSE (readModifiersNow().isLeftButtonDown());
    ASSERT_TRUE (settle());

    XUngrabButton (x.display, Button1, AnyModifier, windowOf (window));
    x.sync();
    EXPECT_EQ (window.a.presses, 1) << "one click, pressed " << window.a.presses << " times";
    EXPECT_FALSE (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown());
}
