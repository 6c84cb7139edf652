// JUCE's own X11 declarations on Linux (its window system and the Xlib functions it loaded), as
// JUCE's other modules use them: this file talks to the connection JUCE opened. Before any JUCE
// header; elsewhere it changes nothing.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "windowkit/EmbeddedWindowInput.h"

#if JUCE_LINUX || JUCE_BSD

namespace
{
    // Null without an X server.
    ::Display* getJuceDisplay()
    {
        return juce::XWindowSystem::getInstance()->getDisplay();
    }

    // Events in Xlib's queue of JUCE's connection, which its socket may no longer announce.
    int countQueuedEvents (::Display* display)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        return juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready);
    }

    //==============================================================================================
    // One for the process (every editor shares JUCE's one connection): a small input-only window
    // that is never mapped, to which the wake-up events go (JUCE drops events for windows that are
    // not its own), and the timer that looks into Xlib's queue.
    class QueueWatch : private juce::Timer
    {
    public:
        QueueWatch()
        {
            if (auto* display = getJuceDisplay())
            {
                auto* x = juce::X11Symbols::getInstance();
                const juce::XWindowSystemUtilities::ScopedXLock lock;
                XSetWindowAttributes attributes {};
                wakeWindow = x->xCreateWindow (display, x->xRootWindow (display, x->xDefaultScreen (display)),
                                               0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent, 0, &attributes);
            }

            if (wakeWindow != 0)
                startTimer (EmbeddedWindowInput::queueCheckMs);
        }

        ~QueueWatch() override
        {
            stopTimer();

            if (auto* display = getJuceDisplay(); display != nullptr && wakeWindow != 0)
            {
                const juce::XWindowSystemUtilities::ScopedXLock lock;
                juce::X11Symbols::getInstance()->xDestroyWindow (display, wakeWindow);
            }
        }

    private:
        void timerCallback() override
        {
            auto* display = getJuceDisplay();

            if (display == nullptr || countQueuedEvents (display) == 0)
                return;

            XClientMessageEvent wake {};
            wake.type = ClientMessage;
            wake.display = display;
            wake.window = wakeWindow;
            wake.format = 32;

            auto* x = juce::X11Symbols::getInstance();
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            x->xSendEvent (display, wakeWindow, False, NoEventMask, reinterpret_cast<XEvent*> (&wake));
            x->xFlush (display);
        }

        ::Window wakeWindow = 0;
    };

    //==============================================================================================
    // The X window tree around the editor's window.
    ::Window parentOf (::Display* display, ::Window window)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (juce::X11Symbols::getInstance()->xQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        if (children != nullptr)
            juce::X11Symbols::getInstance()->xFree (children);

        return parent == root ? 0 : parent;
    }

    // The window's top-level window (the window manager's frame around it, when there is one).
    ::Window topLevelOf (::Display* display, ::Window window)
    {
        for (auto parent = parentOf (display, window); parent != 0; parent = parentOf (display, parent))
            window = parent;

        return window;
    }

    bool isInside (::Display* display, ::Window window, ::Window ancestor)
    {
        for (; window != 0; window = parentOf (display, window))
            if (window == ancestor)
                return true;

        return false;
    }

    // True when the X focus left the editor's window for another window of the same top-level
    // window: the host's, or its window manager's frame.
    bool hostHasTakenTheXFocus (juce::Component& editor)
    {
        auto* display = getJuceDisplay();
        auto* peer = editor.getPeer();

        if (display == nullptr || peer == nullptr)
            return false;

        const auto ours = (::Window) peer->getNativeHandle();
        ::Window focused = 0;
        int revertTo = 0;

        const juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xGetInputFocus (display, &focused, &revertTo);

        if (focused == None || focused == PointerRoot || isInside (display, focused, ours))
            return false;

        return topLevelOf (display, focused) == topLevelOf (display, ours);
    }

    //==============================================================================================
    // After each press and release in the editor, the component the click focused is
    // remembered. Once JUCE has handled the events that came with the click (the X focus coming
    // back among them), that component gets the focus back if another one of the editor took it.
    // When the host or its window manager then takes the X focus to its own window while the
    // pointer still rests on the editor, the keyboard focus goes with it (JUCE drops it); the
    // component asks for it again, once per click, which brings the X focus back too.
    class FocusKeeper : private juce::MouseListener,
                        private juce::AsyncUpdater,
                        private juce::FocusChangeListener
    {
    public:
        explicit FocusKeeper (juce::Component& editorToWatch) : editor (editorToWatch)
        {
            editor.addMouseListener (this, true);
            juce::Desktop::getInstance().addFocusChangeListener (this);
        }

        ~FocusKeeper() override
        {
            juce::Desktop::getInstance().removeFocusChangeListener (this);
            cancelPendingUpdate();
            editor.removeMouseListener (this);
        }

    private:
        void mouseDown (const juce::MouseEvent&) override { rememberFocus(); }
        void mouseUp (const juce::MouseEvent&) override   { rememberFocus(); }

        bool isInEditor (juce::Component* c) const { return c != nullptr && (c == &editor || editor.isParentOf (c)); }

        void rememberFocus()
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (! isInEditor (focused))
                return;

            clickFocused = focused;
            mayTakeTheXFocusBack = true;
            triggerAsyncUpdate();
        }

        void handleAsyncUpdate() override { giveTheFocusBack(); }

        void globalFocusChanged (juce::Component* focused) override
        {
            if (focused != nullptr || ! mayTakeTheXFocusBack || ! editor.isMouseOver (true) || ! hostHasTakenTheXFocus (editor))
                return;

            mayTakeTheXFocusBack = false;
            giveTheFocusBack();
        }

        void giveTheFocusBack()
        {
            auto* wanted = clickFocused.getComponent();
            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            // A focus that went to another window (a dialog) stays there.
            if (wanted == nullptr || wanted == focused || (focused != nullptr && ! isInEditor (focused)))
                return;

            if (wanted->isShowing() && wanted->getWantsKeyboardFocus() && ! wanted->isCurrentlyBlockedByAnotherModalComponent())
                wanted->grabKeyboardFocus();
        }

        juce::Component& editor;
        juce::Component::SafePointer<juce::Component> clickFocused;
        bool mayTakeTheXFocusBack = false;
    };
}

juce::ModifierKeys readModifiersNow()
{
    auto* display = getJuceDisplay();

    if (display == nullptr)
        return juce::ModifierKeys::getCurrentModifiersRealtime();

    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    auto* x = juce::X11Symbols::getInstance();

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        x->xQueryPointer (display, x->xRootWindow (display, x->xDefaultScreen (display)),
                          &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    }

    int buttons = 0;
    buttons |= (mask & Button1Mask) != 0 ? juce::ModifierKeys::leftButtonModifier : 0;
    buttons |= (mask & Button2Mask) != 0 ? juce::ModifierKeys::middleButtonModifier : 0;
    buttons |= (mask & Button3Mask) != 0 ? juce::ModifierKeys::rightButtonModifier : 0;

    // The keys as JUCE's events left them, as its own read answers too.
    return juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons);
}

struct EmbeddedWindowInput::Impl
{
    explicit Impl (juce::Component& editor) : focusKeeper (editor) {}

    juce::SharedResourcePointer<QueueWatch> queueWatch;
    FocusKeeper focusKeeper;
};

#else

juce::ModifierKeys readModifiersNow()
{
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

struct EmbeddedWindowInput::Impl
{
    explicit Impl (juce::Component&) {}
};

#endif

EmbeddedWindowInput::EmbeddedWindowInput (juce::Component& editor) : impl (std::make_unique<Impl> (editor)) {}

EmbeddedWindowInput::~EmbeddedWindowInput() = default;
