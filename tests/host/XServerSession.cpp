// The host side is JUCE (its VST3 hosting): its own X connection is JUCE's, declared by JUCE's
// X11 headers, which come before any other JUCE header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "host/XServerSession.h"

#include <X11/extensions/XTest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Gives a test program a user's access to the X server: pixels and windows are read back and input
// is sent over a connection of its own, separate from the one JUCE uses as host. Input is only
// flushed, not waited for, so callers pair it with pumpUntil, which runs the message loop until
// the effect shows. File drops are answered from the events on the session's connection, which
// handleEvents must be called to read. The window manager is a child process that is owned only if
// it was started here. X errors from the process's Xlib connections meet in one handler.
extern char** environ;

namespace realwindow
{
    namespace
    {
        // Major opcodes of the core X protocol, as XErrorEvent::request_code carries them.
        constexpr int getWindowAttributesRequest = 3, queryTreeRequest = 15, changePropertyRequest = 18,
                      getPropertyRequest = 20;

        // Empty until installXErrorHandler fills it; while it is empty, handleXError drops errors
        // silently.
        std::function<void (const std::string&)> unexpectedXError;

        // A bare server runs no window manager, so a property read or written by an atom that only
        // a window manager makes fails with BadAtom; a window that went gives BadWindow to the
        // questions about it. Neither is a fault of the window.
        bool isExpected (const XErrorEvent& error)
        {
            // Both codes must match: BadWindow from a property read (20) is expected, while
            // BadWindow from a property change (18) is reported.
            const int request = error.request_code;

            if (error.error_code == BadAtom)
                return request == changePropertyRequest || request == getPropertyRequest;

            if (error.error_code == BadWindow)
                return request == getWindowAttributesRequest || request == queryTreeRequest
                    || request == getPropertyRequest;

            return false;
        }

        // Xlib ignores the returned value. The handler runs while Xlib is reading the connection,
        // so neither it nor the callback may send requests on that display.
        int handleXError (::Display* display, XErrorEvent* error)
        {
            if (isExpected (*error) || unexpectedXError == nullptr)
                return 0;

            char text[256] {};
            XGetErrorText (display, error->error_code, text, (int) sizeof (text));
            unexpectedXError (std::string ("X error: ") + text + " (request " + std::to_string ((int) error->request_code)
                              + ")");
            return 0;
        }

        // Takes eight bits each of red, green and blue from the top down, so 0xff8040 becomes
        // (255, 128, 64). This needs a visual with that layout.
        juce::Colour toColour (unsigned long pixel)
        {
            return juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                 (juce::uint8) (pixel & 0xff));
        }

        // The window named by a window's _NET_SUPPORTING_WM_CHECK; 0 without one.
        ::Window readSupportingCheck (::Display* display, ::Window window)
        {
            // False creates the atom if nobody has yet, so the read below has a valid atom even on
            // a bare server.
            const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
            Atom type = None;
            int format = 0;
            unsigned long count = 0, left = 0;
            unsigned char* data = nullptr;
            ::Window found = 0;

            // Success alone proves little: a missing property or one of another type also returns
            // Success, with no items. Xlib hands format 32 data over as an array of unsigned long,
            // even where long has 64 bits, hence the cast.
            if (XGetWindowProperty (display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &left, &data)
                    == Success
                && data != nullptr && type == XA_WINDOW && format == 32 && count == 1)
                found = (::Window) *reinterpret_cast<unsigned long*> (data);

            if (data != nullptr)
                XFree (data);

            return found;
        }
    }

    //==============================================================================================
    // The host's JUCE reads its connection only when the socket turns readable, as the plug-in's
    // does: events that a round trip left in Xlib's queue would wait there. An event of the
    // test's own, sent through the server to a window of the host's connection that JUCE does not
    // know (so it drops it), makes the socket readable again.
    namespace
    {
        ::Display* hostDisplay()
        {
            return juce::XWindowSystem::getInstance()->getDisplay();
        }

        ::Window hostWakeWindow()
        {
            // Made once, on the first call, and kept for the program's life. InputOnly requires
            // depth and border width 0. It is never mapped, since it only has to be an address for
            // events.
            static const ::Window window = [d = hostDisplay()]
            {
                XSetWindowAttributes attributes {};
                return XCreateWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                      0, &attributes);
            }();

            return window;
        }

        void wakeHostQueue()
        {
            auto* d = hostDisplay();

            // QueuedAlready looks at Xlib's queue without reading the socket: with nothing
            // stranded there, no wake event is needed. The null check also protects
            // hostWakeWindow, which would otherwise create its window on no display.
            if (d == nullptr || XEventsQueued (d, QueuedAlready) == 0)
                return;

            XClientMessageEvent wake {};
            wake.type = ClientMessage;
            wake.display = d;
            wake.window = hostWakeWindow();
            wake.format = 32;
            // With an empty event mask the server sends the event to the client that created the
            // window, which is the host's own connection.
            XSendEvent (d, wake.window, False, NoEventMask, reinterpret_cast<XEvent*> (&wake));
            XFlush (d);
        }
    }

    bool pumpUntil (const std::function<bool()>& done, int maximumMs)
    {
        // The condition is tested before the bound, so one that already holds returns true without
        // dispatching any message, and one met during the last slice still counts.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) maximumMs;

        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            // Short slices let done() be asked again about every 5 ms. The wake follows each slice
            // because done() or a handler may have made a round trip that left events queued.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            wakeHostQueue();
        }

        return true;
    }

    // Works in two stages, first the events and then the messages they posted. Each stage has the
    // whole bound, so the call can take up to twice maximumMs.
    bool settleHost (int maximumMs)
    {
        auto* d = hostDisplay();

        if (d == nullptr)
            return true;

        // The round trip brings in every event the server sent before its reply; False keeps them
        // queued for JUCE to handle.
        XSync (d, False);

        if (! pumpUntil ([d] { return XEventsQueued (d, QueuedAfterReading) == 0; }, maximumMs))
            return false;

        // The flag is shared because the posted call may still run after a timeout has ended this
        // function; a reference to a local would dangle then. The call is queued behind the
        // messages already posted, so once it runs, those have run.
        auto ran = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([ran] { *ran = true; });
        return pumpUntil ([ran] { return *ran; }, maximumMs);
    }

    //==============================================================================================
    void installXErrorHandler (std::function<void (const std::string&)> onUnexpected)
    {
        // Stored before the handler goes in, so that no error finds the handler without its
        // receiver. Xlib keeps one handler per process, so this replaces any earlier one for all
        // connections.
        unexpectedXError = std::move (onUnexpected);
        XSetErrorHandler (handleXError);
    }

    //==============================================================================================
    // The test command (xvfb-run) starts the program once its server takes connections.
    XServerSession::XServerSession() : display (XOpenDisplay (nullptr)) {}

    XServerSession::~XServerSession()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    // Reads the root window, so the result is what the screen shows there, whichever window drew
    // it. A point off the screen fails, giving a transparent black colour and an X error for the
    // handler.
    juce::Colour XServerSession::pixelAt (juce::Point<int> screen) const
    {
        XImage* image = XGetImage (display, DefaultRootWindow (display), screen.x, screen.y, 1, 1, AllPlanes, ZPixmap);

        if (image == nullptr)
            return {};

        const auto pixel = XGetPixel (image, 0, 0);
        XDestroyImage (image);
        return toColour (pixel);
    }

    juce::Image XServerSession::grab (juce::Rectangle<int> area) const
    {
        // A zero width or height is an error for the server, so an empty area is never asked for.
        if (area.isEmpty())
            return {};

        XImage* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                   (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

        if (image == nullptr)
            return {};

        // Left uncleared, as the loops write every pixel.
        juce::Image shown (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
                shown.setPixelAt (x, y, toColour (XGetPixel (image, x, y)));

        XDestroyImage (image);
        return shown;
    }

    // Tests a single snapshot, not pixels read one after the other. An area that is empty or
    // cannot be read has no pixels, so the answer is false there too.
    bool XServerSession::anyPixelIn (juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test) const
    {
        const auto shown = grab (area);

        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                if (test (shown.getPixelAt (x, y)))
                    return true;

        return false;
    }

    XWindow XServerSession::windowAt (juce::Point<int> screen) const
    {
        const ::Window root = DefaultRootWindow (display);
        ::Window from = root, child = 0, found = root;
        int x = 0, y = 0;

        // Each pass goes one level down, for instance from the root to a frame, then to the window
        // inside it. The point stays in root coordinates throughout, and child is the mapped child
        // of from that contains it, or 0 at the deepest level. Where no window lies, the root is
        // returned.
        while (XTranslateCoordinates (display, root, from, screen.x, screen.y, &x, &y, &child) && child != 0)
        {
            from = child;
            found = child;
        }

        return found;
    }

    bool XServerSession::windowExists (XWindow window) const
    {
        return ! windowSize (window).isEmpty();
    }

    // The rectangle starts at (0, 0); it says nothing about where the window is. An X window is at
    // least 1 by 1, so empty can stand for a window that is gone, which windowExists relies on.
    juce::Rectangle<int> XServerSession::windowSize (XWindow window) const
    {
        XWindowAttributes attributes {};

        if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
            return {};

        return { attributes.width, attributes.height };
    }

    XWindow XServerSession::focusWindow() const
    {
        ::Window focused = 0;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        return focused;
    }

    bool XServerSession::focusIsInside (XWindow window) const
    {
        // Walks up from the focused window towards the root. None (0) and PointerRoot are focus
        // states and not windows, so they end the walk at once.
        for (::Window w = focusWindow(); w != 0 && w != PointerRoot;)
        {
            if (w == window)
                return true;

            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;

            // Fails when the window went away during the walk. The child list is not used, but
            // Xlib allocates it and the caller has to free it.
            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return false;

            if (children != nullptr)
                XFree (children);

            w = parent == root ? 0 : parent;
        }

        return false;
    }

    void XServerSession::movePointer (juce::Point<int> screen) const
    {
        // Screen -1 means the screen the pointer is on. The flush matters, as the request would
        // otherwise stay in Xlib's output buffer while the test waits for its effect.
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XFlush (display);
    }

    void XServerSession::setButtonDown (bool down) const
    {
        XTestFakeButtonEvent (display, Button1, down ? True : False, CurrentTime);
        XFlush (display);
    }

    // A button event carries no position, so the pointer has to move first.
    void XServerSession::click (juce::Point<int> screen) const
    {
        movePointer (screen);
        setButtonDown (true);
        setButtonDown (false);
    }

    void XServerSession::setKeyDown (XKeySym key, bool down) const
    {
        // A keysym is turned into the key that carries it, and no Shift is added: a capital letter
        // would press the same key as its small one.
        XTestFakeKeyEvent (display, XKeysymToKeycode (display, key), down ? True : False, CurrentTime);
        XFlush (display);
    }

    // Each key is released before the next goes down, so doubled letters give two strokes. A chord
    // needs setKeyDown, with the modifier held.
    void XServerSession::typeKeys (std::initializer_list<XKeySym> keys) const
    {
        for (const auto key : keys)
        {
            setKeyDown (key, true);
            setKeyDown (key, false);
        }
    }

    void XServerSession::typeText (const juce::String& text) const
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            // Letters and digits have keysyms equal to their character codes, so 'a' (0x61) and
            // '7' (0x37) pass unchanged.
            typeKeys ({ c == ' ' ? (XKeySym) XK_space : (XKeySym) c });
        }
    }

    //==============================================================================================
    struct FileDropTarget::Impl
    {
        // The window lives on the session's connection, so the session must outlive the drop
        // target.
        Impl (FileDropTarget& o, ::Display* d, juce::Rectangle<int> area) : owner (o), display (d)
        {
            // Not managed by the window manager, so it stays where the drag will go.
            XSetWindowAttributes attributes {};
            attributes.override_redirect = True;
            // StructureNotifyMask brings the MapNotify that sets mapped. The drag's client
            // messages need no mask.
            attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
            window = XCreateWindow (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                    (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0, CopyFromParent,
                                    InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
            // A long, because Xlib reads format 32 data as longs. Drag sources look for this
            // property before they offer a window anything.
            const long version = 5;
            XChangeProperty (display, window, atom ("XdndAware"), XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (&version), 1);
            XMapRaised (display, window);
            XFlush (display);
        }

        ~Impl()
        {
            XDestroyWindow (display, window);
            XFlush (display);
        }

        Atom atom (const char* name) const { return XInternAtom (display, name, False); }

        void handleMessage (const XClientMessageEvent& message)
        {
            // XDND messages from a source carry its window in the first item; the replies go
            // there.
            source = (::Window) message.data.l[0];

            if (message.message_type == atom ("XdndEnter"))
                owner.entered = true;
            else if (message.message_type == atom ("XdndPosition"))
            {
                // Bit 1 accepts the drop and bit 2 asks for position messages to keep coming; the
                // empty rectangle names no area where they could stop.
                reply ("XdndStatus", 1 | 2, 0, 0, (long) atom ("XdndActionCopy"));
                owner.accepted = true;
            }
            else if (message.message_type == atom ("XdndDrop"))
                XConvertSelection (display, atom ("XdndSelection"), atom ("text/uri-list"), atom ("N75_DROPPED"), window,
                                   CurrentTime);
            else if (message.message_type == atom ("XdndLeave"))
                owner.left = true;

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

            // None means the source could not deliver the list. The length counts 32-bit units, so
            // up to 256 KiB are read, and True deletes the property once it was read to its end.
            if (property != None
                && XGetWindowProperty (display, window, property, 0, 65536, True, AnyPropertyType, &type, &format, &items,
                                       &remaining, &data) == Success && data != nullptr)
            {
                owner.dropped = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) items);
                XFree (data);
            }

            // Sent even when no list came, so that the source is not left waiting for the end of
            // the drag.
            reply ("XdndFinished", 1, (long) atom ("XdndActionCopy"), 0, 0);
            XFlush (display);
            // Tells that the exchange is over, not that text arrived: dropped may still be empty.
            owner.finished = true;
        }

        FileDropTarget& owner;
        ::Display* const display;
        ::Window window = 0, source = 0;
    };

    FileDropTarget::FileDropTarget (const XServerSession& session, juce::Rectangle<int> area)
        : impl (std::make_unique<Impl> (*this, session.display, area))
    {
    }

    FileDropTarget::~FileDropTarget() = default;

    // Never blocks. It takes every event off the session's connection and discards those for other
    // windows, so two targets on one session would lose each other's events.
    void FileDropTarget::handleEvents()
    {
        auto* display = impl->display;

        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            if (event.type == MapNotify && event.xmap.window == impl->window)
                mapped = true;
            else if (event.type == ClientMessage && event.xclient.window == impl->window)
                impl->handleMessage (event.xclient);
            else if (event.type == SelectionNotify && event.xselection.requestor == impl->window)
                impl->readDroppedList (event.xselection.property);
        }
    }

    // Input calls only flush; this makes a round trip and leaves arrived events in the queue.
    void XServerSession::sync() const
    {
        XSync (display, False);
    }

    //==============================================================================================
    bool WindowManager::isAnnounced (_XDisplay* display)
    {
        // The named window must name itself in turn. A window manager that died can leave the
        // root's property behind, but its window is gone, so the second read gives 0. That read
        // raises BadWindow, which ends the process unless installXErrorHandler was called before.
        const auto check = readSupportingCheck (display, DefaultRootWindow (display));
        return check != 0 && readSupportingCheck (display, check) == check;
    }

    std::string WindowManager::start (const std::string& program)
    {
        XServerSession watcher;

        if (! watcher.isOpen())
            return "no X server to run a window manager on";

        // Selected before the first look, so that the announcement cannot fall between the two.
        XSelectInput (watcher.display, DefaultRootWindow (watcher.display), PropertyChangeMask);
        // Makes sure the server has the selection before the property is read.
        XSync (watcher.display, False);

        // Started stays 0 here, so stop() leaves a window manager alone that was already running.
        if (isAnnounced (watcher.display))
            return {};

        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init (&quiet);
        posix_spawn_file_actions_addopen (&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The list must end in a null pointer. As posix_spawn does not search PATH, program has to
        // be a path to the executable.
        std::vector<char*> arguments { const_cast<char*> (program.c_str()), const_cast<char*> ("--sm-disable"), nullptr };
        const int spawned = posix_spawn (&started, program.c_str(), &quiet, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy (&quiet);

        if (spawned != 0)
        {
            // The process id is unspecified after a failed spawn, and stop() must not signal it.
            started = 0;
            return "could not start " + program;
        }

        // Each property change on the root window is a moment to look again; the bound only ends a
        // wait for a window manager that never comes.
        constexpr int giveUpMs = 30000;
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds (giveUpMs);

        while (! isAnnounced (watcher.display))
        {
            int status = 0;

            // WNOHANG only looks. A child found ended is reaped by this call, so its id may be
            // reused and is forgotten at once.
            if (waitpid (started, &status, WNOHANG) == started)
            {
                started = 0;
                return program + " ended before it announced itself";
            }

            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (giveUpAt - std::chrono::steady_clock::now());

            // The child still runs here and stays in started, so stop() or the destructor ends it.
            if (left.count() <= 0)
                return program + " did not announce itself on the root window";

            pollfd connection { ConnectionNumber (watcher.display), POLLIN, 0 };

            // Reading the properties may already have moved events into Xlib's queue, where poll
            // cannot see them; polling then could sleep through the announcement.
            if (XPending (watcher.display) == 0)
                poll (&connection, 1, (int) left.count());

            // What the events say does not matter, since the loop's condition reads the properties
            // afresh. Emptying the queue lets the next pass sleep again.
            while (XPending (watcher.display) > 0)
            {
                XEvent event;
                XNextEvent (watcher.display, &event);
            }
        }

        return {};
    }

    void WindowManager::stop()
    {
        // Makes a second call harmless, such as the destructor's after an explicit stop. It also
        // matters for kill, which takes 0 as the caller's whole process group.
        if (started == 0)
            return;

        kill (started, SIGTERM);
        int status = 0;
        // Blocks until the child has ended, so it leaves no zombie and no window manager still
        // running.
        waitpid (started, &status, 0);
        started = 0;
    }
}
