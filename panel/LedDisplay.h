#pragma once

#include "panel/LiveReadings.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PluginProcessor;

namespace panelparts
{
    // The display's text of sync note noteIndex (0 "1/1 D" .. 18 "1/64", clamped) at a multiply
    // factor (below 2 counts as 1): "1/" + the note's denominator / factor + its suffix ("d"
    // dotted, "t" triplet), so 1/8 at 2X reads "1/4". A note that would need a denominator below 1
    // reads "1/1d" with overflow set.
    juce::String getNoteValueText (int noteIndex, int factor, bool& overflow);

    // n is a prime number.
    bool isPrime (int n) noexcept;

    //==============================================================================================
    // The orange seven-segment read-out: the delay times of tap A and tap B (ms in step mode, note
    // values with DELAY SYNC on, at the memory size and multiply in use) and the length of the
    // trimmed held loop in ms, each over faint "88888" ghost digits with a glow; an "OVR" mark over
    // a tap whose note cannot be shown or that the engine reports as longer than the memory; and
    // three lamps, HOLD, PRIME (a prime step time) and UNCAL (ADJUST off its detent).
    //
    // Its timer (125 ms) reads the parameter mirrors and the engine's over-range flags into a
    // Readout, the display's whole state, and repaints only the fields that changed; paint draws
    // the Readout. The digits are the embedded seven-segment face, which has no "/": the display
    // draws its own slash in the face's segment shape. Message thread only.
    class LedDisplay : public juce::Component,
                       public juce::Timer
    {
    public:
        static constexpr int timerIntervalMs = 125;

        // Everything the display shows.
        struct Readout
        {
            juce::String tapA, tapB, loop;
            bool overA = false, overB = false;
            bool hold = false, prime = false, uncal = false;

            bool operator== (const Readout&) const;
            bool operator!= (const Readout& other) const { return ! operator== (other); }
        };

        explicit LedDisplay (PluginProcessor& processor);

        // What the processor and the engine give now, and what the display shows.
        Readout read() const;
        const Readout& getReadout() const noexcept { return shown; }

        // Appends the display's slash, two segment bars with a gap at its middle, to path at x.
        static void drawSegmentGlyph (juce::Path& path, float x);

        // Where the display draws each field, in its own coordinates (glow included).
        static constexpr int tapAX = 31, tapBX = 255, loopX = 479;
        juce::Rectangle<int> getDigitsArea (int x) const;
        static juce::Rectangle<int> getOverArea (int digitsX);
        static juce::Rectangle<int> getLampArea (int lampY);
        static constexpr int holdLampY = 19, primeLampY = 39, uncalLampY = 57;

        // The millisecond counter; tests set their own.
        MillisecondClock clock;

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        void drawDigits (juce::Graphics& g, const juce::String& text, int x) const;
        void drawLamp (juce::Graphics& g, int lampY, bool on) const;
        void repaintChanges (const Readout& before, const Readout& after);

        PluginProcessor& processor;
        juce::Image lampOff, lampOn;
        Readout shown;

        JUCE_DECLARE_NON_COPYABLE (LedDisplay)
    };
}
