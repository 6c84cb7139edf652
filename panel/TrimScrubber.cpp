/*
 * Turns mouse input on the strip into changes of the two trim parameters and keeps its picture in
 * step with the engine. A left press chooses activeHandle and opens a gesture, moves send values
 * through the grid lock and the gap rule, and the release sets a last value and closes the
 * gesture; the attachments need that order. While activeHandle is noHandle, attachmentOf answers
 * null and this path does nothing. A Shift press sets dragOutArmed instead, and a long enough move
 * exports the loop. Apart from the mouse, the timer compares a snapshot key and a state hash with
 * the stored ones to decide on a repaint.
 */
#include "panel/TrimScrubber.h"

#include "panel/LoopFileMenu.h"
#include "processor/PluginProcessor.h"

#include <cmath>

// The trim scrubber: its handles, the tempo grid and zero crossings, the timer and the drag-out.
// Its loop file menu is TrimScrubberFiles.cpp, its painting TrimScrubberPaint.cpp.

namespace panelparts
{
    namespace
    {
        // As a fraction of the window: at or below this a step is too small to divide by sensibly.
        constexpr double shortestGridStep = 1.0e-6;
        constexpr int shortWindowMs = 256, longWindowMs = 2048;
        constexpr int highestMultiplyIndex = 3;     // 8X

        // Choice parameters arrive as floats, so 2.9999 must round to 3 instead of being cut to 2.
        // The clamp keeps the result usable as an array index or a shift count.
        int roundedIndex (float value, int low, int high) noexcept
        {
            return juce::jlimit (low, high, (int) std::lround (value));
        }
    }

    TrimScrubber::TrimScrubber (PluginProcessor& p) : processor (p)
    {
        // A parameter that is not found leaves its attachment null, which the handle methods test
        // for. The callback only repaints, as the values are read afresh from the processor.
        for (auto [id, attachment] : { std::pair { ParamIds::trimStart, &trimStartAttachment },
                                       std::pair { ParamIds::trimEnd, &trimEndAttachment } })
            if (auto* parameter = processor.apvts.getParameter (id))
                *attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float) { repaint(); });

        launchChooser = [] (juce::FileChooser& c, int chooserFlags, std::function<void (const juce::File&)> onChosen)
        {
            c.launchAsync (chooserFlags, [onChosen] (const juce::FileChooser& done)
            {
                // A cancelled dialog yields an empty File, which ends here, so onChosen needs no
                // test of its own.
                if (const auto file = done.getResult(); file != juce::File())
                    onChosen (file);
            });
        };

        startExternalDrag = [this] (const juce::StringArray& files)
        {
            return juce::DragAndDropContainer::performExternalDragDropOfFiles (files, false, this);
        };

        startTimer (timerIntervalMs);
    }

    // The body runs before the attachments are destroyed, so the gesture can still be ended
    // through them.
    TrimScrubber::~TrimScrubber()
    {
        // The window may close while a handle is held: its gesture must not stay open at the host.
        endHandleGesture();
    }

    //==============================================================================================
    float TrimScrubber::xOfValue (double value) noexcept
    {
        // The inverse of valueAtX inside the track: 0.5 gives 0.5 * 911 + 3.5 = 459, and x 459
        // gives 0.5 back.
        return (float) value * trackLength + handleOrigin;
    }

    double TrimScrubber::valueAtX (float x) noexcept
    {
        return juce::jlimit (0.0, 1.0, (double) ((x - handleOrigin) / trackLength));
    }

    double TrimScrubber::getTrimStart() const
    {
        return processor.parameterValues.get (ParamIndex::trimStart);
    }

    double TrimScrubber::getTrimEnd() const
    {
        return processor.parameterValues.get (ParamIndex::trimEnd);
    }

    // Null for noHandle as well as for a missing parameter, so one null test covers both.
    juce::ParameterAttachment* TrimScrubber::attachmentOf (int handle) const
    {
        return handle == startHandle ? trimStartAttachment.get() : handle == endHandle ? trimEndAttachment.get() : nullptr;
    }

    // Anything but startHandle reads as the end, even noHandle, so callers make sure of a real
    // handle first.
    double TrimScrubber::valueOf (int handle) const
    {
        return handle == startHandle ? getTrimStart() : getTrimEnd();
    }

    // The start stays before the end and the end after the start, minimumGap apart.
    double TrimScrubber::keptApart (int handle, double v) const
    {
        // With the end at 0.5 the start goes no higher than 0.495; with the start at 0.5 the end
        // goes no lower than 0.505.
        return handle == startHandle ? juce::jmin (getTrimEnd() - minimumGap, v) : juce::jmax (getTrimStart() + minimumGap, v);
    }

    int TrimScrubber::windowMsPer1X() const
    {
        return processor.parameterValues.isOn (ParamIndex::ram) ? longWindowMs : shortWindowMs;
    }

    int TrimScrubber::memoryMs() const
    {
        // Each multiply index doubles the window: index 2 makes 256 ms into 1024 ms, index 3 makes
        // 2048 ms into 16384 ms.
        return windowMsPer1X() << roundedIndex (processor.parameterValues.get (ParamIndex::multiply), 0, highestMultiplyIndex);
    }

    bool TrimScrubber::isGridLocked (int handle) const
    {
        const auto lock = handle == startHandle ? ParamIndex::glTrimStart : ParamIndex::glTrimEnd;
        return handle != noHandle && processor.parameterValues.isOn (lock);
    }

    //==============================================================================================
    double TrimScrubber::snapToGrid (double v) const
    {
        const auto& values = processor.parameterValues;
        const double beats = syncNoteBeats[(size_t) roundedIndex (values.get (ParamIndex::gridSubdiv), 0, numSyncNotes - 1)];
        // The floor of 1 BPM keeps the division below valid when the engine reports a tempo of 0.
        const double tempo = juce::jmax (1.0, (double) processor.engine.currentBpm.load());
        // The grid step as a fraction of the window. One beat at 120 BPM is 500 ms, in a 2048 ms
        // window about 0.244, so v = 0.4 is 1.64 steps and lands on 2 steps, about 0.488. In a 256
        // ms window the step is 1.95 and v stays as it is.
        const double step = beats * 60000.0 / tempo / (double) memoryMs();

        if (step <= shortestGridStep || step >= 1.0)
            return v;

        // Rounding up can pass the end of the window: with a step of 0.6, v = 1 rounds to 2 steps,
        // 1.2, and is clamped to 1.
        return juce::jlimit (0.0, 1.0, std::round (v / step) * step);
    }

    double TrimScrubber::snapToZeroCrossing (double v) const
    {
        return waveform.snapToZeroCrossing (v);
    }

    void TrimScrubber::applyGridToHandle (int handle)
    {
        // The gap is applied after the grid and wins over it: a start snapped to 0.488 with the
        // end at 0.49 goes to 0.485, off the grid.
        if (auto* attachment = attachmentOf (handle))
            attachment->setValueAsCompleteGesture ((float) keptApart (handle, snapToGrid (valueOf (handle))));
    }

    void TrimScrubber::showHandleMenu (int handle)
    {
        // The menu may outlive the strip, hence the SafePointer in the action it runs later.
        if (onHandleMenu != nullptr)
            onHandleMenu (*this, handle == startHandle ? ParamIds::glTrimStart : ParamIds::glTrimEnd,
                          [safe = juce::Component::SafePointer<TrimScrubber> (this), handle]
                          {
                              if (safe != nullptr)
                                  safe->applyGridToHandle (handle);
                          });
    }

    //==============================================================================================
    // Mouse.

    void TrimScrubber::mouseDown (const juce::MouseEvent& e)
    {
        const float x = e.position.x;

        if (e.mods.isRightButtonDown())
        {
            // Where the reach of both handles overlaps, the start handle's menu opens.
            if (std::abs (x - xOfValue (getTrimStart())) <= handleMenuReach)
                showHandleMenu (startHandle);
            else if (std::abs (x - xOfValue (getTrimEnd())) <= handleMenuReach)
                showHandleMenu (endHandle);
            else
                showLoopMenu (e.getPosition());

            return;
        }

        // The dots lie within the track's x range, so this test comes before a handle is chosen;
        // otherwise a press on them would move one. The menu opens at y 56, the lower edge of the
        // area (40 + 16).
        if (juce::Rectangle<int> (820, 40, 36, 16).contains (e.getPosition()))
        {
            showLoopMenu ({ 820, 56 });
            return;
        }

        pressPoint = e.getPosition();
        // An armed press leaves without choosing a handle, so the moves and the release that
        // follow change no trim value.
        dragOutArmed = e.mods.isShiftDown();

        if (dragOutArmed)
            return;

        // A tie takes the start handle.
        const bool nearerEnd = std::abs (x - xOfValue (getTrimEnd())) < std::abs (x - xOfValue (getTrimStart()));
        activeHandle = nearerEnd ? endHandle : startHandle;

        // The gesture opens before the first value is set, since the press itself already moves
        // the handle.
        if (auto* attachment = attachmentOf (activeHandle))
            attachment->beginGesture();

        moveActiveHandleTo (x);
    }

    void TrimScrubber::mouseDrag (const juce::MouseEvent& e)
    {
        // The distance is rounded: a move of (3, 4) is 5 and starts the drag, (2, 4) is 4.47 and
        // does not.
        if (dragOutArmed && juce::roundToInt (e.getPosition().getDistanceFrom (pressPoint)) >= dragOutDistance)
        {
            // Disarmed before the export, so further moves of the same press do not export again.
            dragOutArmed = false;
            startDragOut();
        }

        moveActiveHandleTo (e.position.x);
    }

    void TrimScrubber::moveActiveHandleTo (float x)
    {
        auto* attachment = attachmentOf (activeHandle);

        if (attachment == nullptr)
            return;

        auto v = valueAtX (x);

        if (isGridLocked (activeHandle))
            v = snapToGrid (v);

        attachment->setValueAsPartOfGesture ((float) keptApart (activeHandle, v));
    }

    void TrimScrubber::mouseUp (const juce::MouseEvent&)
    {
        // The last value is set while the gesture is still open. The gap is checked again because
        // the crossing found may lie too near the other handle, and a grid-locked handle is left
        // out so that it stays on its grid.
        if (auto* attachment = attachmentOf (activeHandle); attachment != nullptr && ! isGridLocked (activeHandle))
            attachment->setValueAsPartOfGesture ((float) keptApart (activeHandle, snapToZeroCrossing (valueOf (activeHandle))));

        endHandleGesture();
        dragOutArmed = false;
    }

    // Harmless to call twice: the first call leaves noHandle behind, for which there is no
    // attachment to end.
    void TrimScrubber::endHandleGesture()
    {
        if (auto* attachment = attachmentOf (activeHandle))
            attachment->endGesture();

        activeHandle = noHandle;
    }

    //==============================================================================================
    void TrimScrubber::startDragOut()
    {
        juce::File file;
        // An empty message means success, and only then is file used for the drag.
        const auto message = processor.exportLoopForDrag (getLoopsFolder(), file);

        if (message.isNotEmpty())
        {
            tell (loopfilemenu::afterExport (message));
            return;
        }

        if (startExternalDrag == nullptr || ! startExternalDrag ({ file.getFullPathName() }))
            tell ("Could not start the drag.");
    }

    // Empty messages are dropped here, so callers can pass on an answer without testing it.
    void TrimScrubber::tell (const juce::String& message)
    {
        if (onMessage != nullptr && message.isNotEmpty())
            onMessage (message);
    }

    //==============================================================================================
    // The timer: a new snapshot rebuilds the waveform; a change of what the picture shows repaints.

    bool TrimScrubber::showsPadSample() const
    {
        // With REPEAT HOLD off but no pad sample ready, the held loop is shown.
        return ! processor.parameterValues.isOn (ParamIndex::hold) && processor.engine.padReady.load() != 0;
    }

    bool TrimScrubber::updateWaveform()
    {
        const bool pad = showsPadSample();
        const auto& snapshot = pad ? processor.engine.padSnapshot : processor.engine.heldLoopSnapshot;
        // The lowest bit of the sequence gives way to the source: sequences 6 and 7 both make key
        // 6 for the held loop and 7 for the pad. Switching the source therefore rebuilds the
        // waveform even when neither snapshot changed.
        const int key = (snapshot.getSequence() & ~1) | (pad ? 1 : 0);

        if (key == snapshotKey)
            return false;

        snapshotKey = key;
        waveform.rebuild ([this, pad] (float* dest, int max)
        {
            return pad ? processor.readPadSnapshot (dest, max) : processor.readHeldLoopSnapshot (dest, max);
        });
        return true;
    }

    juce::int64 TrimScrubber::computeStateHash() const
    {
        const auto& values = processor.parameterValues;
        const auto index = [&values] (int i) { return (juce::int64) std::lround (values.get (i)); };
        // Trim values count in steps of 0.00001, less than a hundredth of a unit on the 911 unit
        // track, so smaller changes cause no repaint from the timer.
        const auto s = (juce::int64) std::llround (getTrimStart() * 100000.0);
        const auto e = (juce::int64) std::llround (getTrimEnd() * 100000.0);

        // A state the timer should repaint for has to enter this sum.
        return (juce::int64) activeHandle * 23 + index (ParamIndex::multiply) * 131 + index (ParamIndex::ram) * 1031
             + (shiftHover ? 29 : 0) + s + e * 1000003 + (values.isOn (ParamIndex::glTrimEnd) ? 19 : 0)
             + (values.isOn (ParamIndex::glTrimStart) ? 17 : 0) + (values.isOn (ParamIndex::hold) ? 7 : 0);
    }

    void TrimScrubber::timerCallback()
    {
        // Called on its own line, not inside the condition below, so that it runs on every tick.
        const bool rebuilt = updateWaveform();
        // Set before the hash is computed, which includes it; Shift pressed over a resting mouse
        // sends no mouse event, so it is polled here.
        shiftHover = isMouseOver (false) && activeHandle == noHandle
                  && juce::ModifierKeys::getCurrentModifiersRealtime().isShiftDown();

        const auto hash = computeStateHash();

        if (rebuilt || hash != stateHash)
        {
            stateHash = hash;
            repaint();
        }
    }
}
