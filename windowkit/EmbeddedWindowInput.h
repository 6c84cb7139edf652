#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

//==================================================================================================
// What JUCE 7.0.5's window needs on Linux so that the mouse and the keys reach the plug-in inside
// a host's window, under a window manager or not. Elsewhere it does nothing.
//
// Events left in Xlib's queue: JUCE reads its X connection only when the socket turns readable.
// A request that waits for a reply on the message thread (a paint waiting for its shared-memory
// completion, a pointer or modifier query) also reads whatever events came before the reply into
// Xlib's queue; the socket is then empty, and those events (a press, a key) wait there until the
// server happens to send something else. A watch finds them and sends an event of its own through
// the server, which makes the socket readable, so JUCE's own reader takes them all.
//
// The keyboard focus a click gave: a window manager moves the X focus to the host's top-level
// window around every click, so the editor's X window loses and regains it. When JUCE hears of
// the regain, it hands the keyboard focus back to the component that held it at the loss, even
// when the click has just focused another one (the search box, a value label's editor, the menu
// the click opened). The component a click focused gets it back once JUCE has handled what came
// with the click; a focus that went to another window (a dialog) stays there. When the host or its
// window manager then moves the X focus to a window of the host's while the pointer still rests
// on the editor, JUCE drops the keyboard focus; the component asks for it again, once per click
// (which brings the X focus back): the host's window took it in answer to the same click.
//
// One per editor, message thread only.
class EmbeddedWindowInput
{
public:
    explicit EmbeddedWindowInput (juce::Component& editor);
    ~EmbeddedWindowInput();

    // How often Xlib's queue is looked into while an editor is open.
    static constexpr int queueCheckMs = 10;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedWindowInput)
};

//==================================================================================================
// The keyboard modifiers and the mouse buttons as the system has them now, for a timer that must
// notice a release the window never heard of. JUCE's own realtime read on Linux writes the
// server's buttons into the record its event handling goes by, ahead of the events still on their
// way: the next crossing or move it handles then turns them into a press nobody made, on whatever
// the real click has just opened (a click on the preset bar also closed the browser it opened).
// This read leaves that record alone and answers what JUCE's read answers. Message thread.
juce::ModifierKeys readModifiersNow();
