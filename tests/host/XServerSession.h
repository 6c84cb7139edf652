#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

struct _XDisplay;     // Xlib's Display; Xlib's own header stays out of the tests (its macros meet GoogleTest's names)

// The real-window test's own side of the X server the test command started: what it reads back
// (pixels, windows, the X input focus) and what it sends as a user would, through the server's
// test extension (the pointer, the buttons and the keys go through the server, so the window
// manager sees them as it sees a user's). Message thread of the test only.
namespace realwindow
{
    using XWindow = unsigned long;       // an X window id
    using XKeySym = unsigned long;

    class XServerSession
    {
    public:
        XServerSession();
        ~XServerSession();

        bool isOpen() const noexcept { return display != nullptr; }

        juce::Colour pixelAt (juce::Point<int> screen) const;

        // What the screen area shows (one read); empty when it cannot be read.
        juce::Image grab (juce::Rectangle<int> screenArea) const;

        // True when some pixel of the screen area satisfies test.
        bool anyPixelIn (juce::Rectangle<int> screenArea, const std::function<bool (juce::Colour)>& test) const;

        // The deepest window under a screen point.
        XWindow windowAt (juce::Point<int> screen) const;

        // Whether the window still exists, and its size (empty when it does not).
        bool windowExists (XWindow window) const;
        juce::Rectangle<int> windowSize (XWindow window) const;

        // The window that holds the X input focus, and whether it is window or lies inside it.
        XWindow focusWindow() const;
        bool focusIsInside (XWindow window) const;

        void movePointer (juce::Point<int> screen) const;
        void setButtonDown (bool down) const;
        void click (juce::Point<int> screen) const;      // moves there, presses and releases
        void setKeyDown (XKeySym key, bool down) const;
        void typeKeys (std::initializer_list<XKeySym> keys) const;
        void typeText (const juce::String& text) const;  // lower-case letters, digits and spaces

        // Returns once the server has handled everything sent so far.
        void sync() const;

        _XDisplay* const display;

    private:
        JUCE_DECLARE_NON_COPYABLE (XServerSession)
    };

    //==============================================================================================
    // A window of the test's own that accepts file drops (XDND version 5), as a host's track area
    // or a file manager would: it accepts every position, and on a drop asks the source for the
    // dragged list of file URIs. The window manager leaves it where it is put.
    class FileDropTarget
    {
    public:
        FileDropTarget (const XServerSession& session, juce::Rectangle<int> screenArea);
        ~FileDropTarget();

        // Answers what has arrived for the window; called while the test waits.
        void handleEvents();

        bool mapped = false, entered = false, accepted = false, left = false, finished = false;
        juce::String dropped;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl;

        JUCE_DECLARE_NON_COPYABLE (FileDropTarget)
    };

    //==============================================================================================
    // The window manager beside the X server: when none runs yet, openbox (click to focus, as
    // Debian configures it) is started and waited for until it announces itself on the root
    // window (_NET_SUPPORTING_WM_CHECK); it is stopped again at the end.
    class WindowManager
    {
    public:
        WindowManager() = default;
        ~WindowManager() { stop(); }

        // An empty text once a window manager runs; otherwise what went wrong.
        std::string start (const std::string& program);
        void stop();

        // Whether a window manager announces itself on the display's root window.
        static bool isAnnounced (_XDisplay* display);

    private:
        pid_t started = 0;

        JUCE_DECLARE_NON_COPYABLE (WindowManager)
    };

    // Runs the test's message loop (which also drives the plug-in's own events through the host's
    // run loop) until done() holds; false when the bound passes first.
    bool pumpUntil (const std::function<bool()>& done, int maximumMs);

    // Returns once the host (JUCE's hosting in this program) has handled every event the server
    // had sent it and the messages those handlers posted: JUCE's embedding posts a call that
    // must not outlive the host's window. False when the bound passes first.
    bool settleHost (int maximumMs);

    // X errors are reported, not fatal: neither this program nor the plug-in is a JUCE
    // application, so nothing else installs a handler, and Xlib's default one ends the process.
    // Errors that a window that went or a property never set give are expected and counted;
    // others are handed to onUnexpected.
    void installXErrorHandler (std::function<void (const std::string&)> onUnexpected);
}
