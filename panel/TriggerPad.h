#pragma once

#include "panel/LiveReadings.h"
#include "windowkit/InlineMenu.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginProcessor;

namespace panelparts
{
    //==============================================================================================
    // The square pad that fires the pad voice: a left press sets the trigger switch to 1 inside a
    // change gesture and its release sets it back to 0, never sooner than 30 ms after the press,
    // so that the shortest click still reaches the audio thread as a trigger. It shows whether a
    // pad sample is loaded, whether a trigger waits for the grid and whether the voice plays, and
    // its right click opens its own menu (trigger mode, grid lock, the grid subdivision page,
    // MIDI Forget). Only the 108 x 108 face answers the mouse.
    //
    // A trigger still held when the pad goes is released and its gesture ended, so the switch
    // never stays at 1 at the host. Message thread only.
    class TriggerPad : public juce::Component,
                       public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 33;
        static constexpr juce::uint32 minimumHoldMs = 30;   // a trigger stays at 1 at least this long
        static constexpr juce::uint32 flashMs = 50;         // a press on a loaded pad lights it this long

        // Menu ids: the trigger modes, grid lock and MIDI Forget; the subdivision page and its
        // segments have the control menus' ids (ControlMenu.h).
        enum MenuId
        {
            layerId = 1,
            soloId = 2,
            gridLockId = 3,
            forgetId = 4
        };

        explicit TriggerPad (PluginProcessor& processor);
        ~TriggerPad() override;

        //==========================================================================================
        // Hooks of MIDI learn, filled by the panel; an empty hook does nothing.
        std::function<bool()> learnActive;                  // MIDI learn is on
        std::function<void()> learnClick;                   // arms learn on the pad
        std::function<juce::String()> mappingText;          // the pad's MIDI mapping, empty without one
        std::function<void()> forgetMapping;                // forgets it

        // Appends the grid subdivision page, its segment of index current ticked, to pages (the
        // control menus' page, whose segments choose controlmenu::firstSubdivisionId + index).
        std::function<void (InlineMenu::Pages&, int current)> appendSubdivisionPage;

        // The millisecond counter; tests set their own.
        MillisecondClock clock;

        //==========================================================================================
        // The pad's menu as it would open now, and what a chosen id does.
        InlineMenu::Pages buildMenu() const;
        void handleMenuResult (int chosenId);

        // What the pad shows: a sample is loaded, the pad is lit (the voice plays, or a press just
        // flashed it), a trigger waits for the grid.
        bool showsLoaded() const noexcept { return shownLoaded; }
        bool showsLit() const noexcept { return shownLit; }
        bool showsArmed() const noexcept { return shownArmed; }
        bool isTriggerHeld() const noexcept { return triggerHeld; }

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;
        void timerCallback() override;

    private:
        juce::uint32 now() const { return readClock (clock); }
        void pressTrigger();
        void releaseTrigger();
        void releaseWhenDue();
        void followEngine();
        void showMenu (juce::Point<int> position);
        void setParameterInGesture (const char* parameterId, float plainValue);

        PluginProcessor& processor;
        std::unique_ptr<juce::ParameterAttachment> triggerAttachment;
        juce::Image idleFrame, litFrame;

        bool shownLoaded = false, shownLit = false, shownArmed = false;
        juce::uint32 flashUntilMs = 0;                      // 0: no flash
        bool triggerHeld = false;
        bool releaseSeen = false;
        bool buttonDown = false;                            // a mouse button is down on the pad
        juce::uint32 pressTimeMs = 0;

        JUCE_DECLARE_NON_COPYABLE (TriggerPad)
    };
}
