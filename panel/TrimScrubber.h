#pragma once

#include "panel/LoopWaveform.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PluginProcessor;

namespace panelparts
{
    //==============================================================================================
    // The strip under the LED display that shows the captured sound (the held loop, or the pad
    // sample while REPEAT HOLD is off) as a waveform and carries its two trim handles, TRIM START
    // and TRIM END (fractions 0..1 of the memory window).
    //
    // A press moves the nearer handle to it and a drag carries it, in one change gesture, never
    // closer than minimumGap to the other; with that handle's grid lock on it lands on the tempo
    // grid, otherwise it moves to the nearest zero crossing when released. A Shift drag pulls the
    // trimmed loop out as a WAV file in the loops folder (an external file drag). The three dots at
    // the right open the loop file menu (save, load, recent loops); a right click on a handle
    // opens that handle's control menu through onHandleMenu, elsewhere the loop file menu.
    //
    // The loop, its files and the recent list belong to the processor: the strip copies the
    // engine's snapshots through it (only when one changed, looked at every 250 ms) and calls its
    // loop file operations; what they answer goes to onMessage as one complete sentence. A handle
    // gesture still open when the strip goes is ended, so the host never keeps one open.
    //
    // Message thread only.
    class TrimScrubber : public juce::Component,
                         public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 250;
        static constexpr float handleOrigin = 3.5f;               // x of the value 0
        static constexpr float trackLength = 911.0f;              // from the value 0 to 1
        static constexpr double minimumGap = 0.005;               // between the two handles
        static constexpr float handleMenuReach = 18.0f;           // a right click this near a handle is the handle's
        static constexpr int dragOutDistance = 5;                 // units a Shift press must move to start a drag-out
        static constexpr juce::uint32 baseArgb = 0xffff4500;

        enum Handle { noHandle = 0, startHandle = 1, endHandle = 2 };

        // The loop file menu's ids (the menu's own page link ids aside).
        enum MenuId { saveLoopId = 1, loadLoopId = 2, firstRecentLoopId = 100 };

        explicit TrimScrubber (PluginProcessor& processor);
        ~TrimScrubber() override;

        //==============================================================================================
        // Hooks the panel fills; an empty hook is not called.

        // Shows a one-line message (the panel's toast).
        std::function<void (const juce::String&)> onMessage;

        // The control menu of a handle, anchored at the strip: its grid-lock parameter ID, and the
        // action to run when the menu switches that grid lock on (re-snapping the handle).
        std::function<void (juce::Component& anchor, const juce::String& gridLockId, std::function<void()> onGridLockOn)> onHandleMenu;

        // How a file chooser is shown; onChosen gets the chosen file (nothing when none was chosen).
        // Tests answer in its place; by default the chooser runs asynchronously.
        std::function<void (juce::FileChooser&, int chooserFlags, std::function<void (const juce::File&)> onChosen)> launchChooser;

        // How the external drag of the exported file starts; true when it started. By default JUCE's
        // external file drag (XDND on Linux), the file not movable.
        std::function<bool (const juce::StringArray& files)> startExternalDrag;

        //==============================================================================================
        // Positions: a trim value's x in the strip, and an x's value (clamped to 0..1).
        static float xOfValue (double value) noexcept;
        static double valueAtX (float x) noexcept;

        double getTrimStart() const;
        double getTrimEnd() const;

        // v on the tempo grid of the grid subdivision, tempo and memory window; v itself when one
        // grid step is no shorter than the window (or vanishingly short).
        double snapToGrid (double v) const;

        // v at the nearest zero crossing of the shown sound within 50 samples; else v.
        double snapToZeroCrossing (double v) const;

        // The control menu of a handle (startHandle or endHandle).
        void showHandleMenu (int handle);

        // Puts the handle on the grid, kept minimumGap from the other, in one complete gesture.
        void applyGridToHandle (int handle);

        // Exports the trimmed loop into the loops folder and starts the external drag of the file.
        void startDragOut();

        // The loop file menu at position (strip coordinates); only with an editor above the strip.
        void showLoopMenu (juce::Point<int> position);

        // What a chosen loop file menu item does.
        void chooseLoopFile (int chosenId);

        // Saves the held loop into file, then tells the outcome.
        void saveLoopTo (const juce::File& file);

        // Reads what file holds and loads it: a loop file of this program at once, other audio
        // after the loop-fit menu (at menuPosition) has chosen its rate.
        void showLoopInfo (const juce::File& file);

        //==============================================================================================
        void timerCallback() override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        //==============================================================================================
        PluginProcessor& processor;
        std::unique_ptr<juce::ParameterAttachment> trimStartAttachment, trimEndAttachment;

        int activeHandle = noHandle;
        juce::int64 stateHash = -1;
        LoopWaveform waveform;
        int snapshotKey = -1;
        juce::Point<int> menuPosition;
        std::unique_ptr<juce::FileChooser> chooser;
        bool dragOutArmed = false;
        bool shiftHover = false;

    private:
        juce::ParameterAttachment* attachmentOf (int handle) const;
        double valueOf (int handle) const;
        double keptApart (int handle, double v) const;
        bool isGridLocked (int handle) const;
        bool showsPadSample() const;
        int windowMsPer1X() const;          // the memory window at MULTIPLY 1X: 256 or 2048 ms
        int memoryMs() const;               // the window at the current MULTIPLY
        bool updateWaveform();
        juce::int64 computeStateHash() const;
        void moveActiveHandleTo (float x);
        void endHandleGesture();
        void tell (const juce::String& message);
        void showLoopFitMenu (const juce::File& file, double lengthMs);
        void importLoopAt (const juce::File& file, int multiplyChoice);
        void launch (int chooserFlags, std::function<void (const juce::File&)> onChosen);

        void paintWaveform (juce::Graphics&) const;
        void paintHandles (juce::Graphics&, int windowMs) const;
        void paintMenuDots (juce::Graphics&) const;

        juce::Point<int> pressPoint;

        JUCE_DECLARE_NON_COPYABLE (TrimScrubber)
    };
}
