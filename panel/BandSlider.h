#pragma once

#include "panel/MappableSlider.h"

#include <functional>

namespace panelparts
{
    //==============================================================================================
    // A horizontal filter-edge slider: the ROLLOFF and the LOW CUT of one tap share one track with
    // one frequency scale (linear from 20 to 800 Hz over the first 12/67 of the travel, then
    // logarithmic up to 15000 Hz), keep each other in order (a low cut at most half its roll-off,
    // a roll-off at least twice its low cut while the low cut is on) and split the mouse between
    // them: the one whose cap is nearer takes it. The roll-off draws the band between the two caps.
    class BandSlider : public MappableSlider
    {
    public:
        static constexpr double linearShare = 12.0 / 67.0;     // the 20..800 Hz part of the travel
        static constexpr double logShare = 55.0 / 67.0;
        static constexpr double lowCutOffBelowHz = 24.0;       // below it the low cut reads "OFF"
        static constexpr float capRadius = 17.0f;              // the round cap answers a little beyond its rim

        BandSlider() = default;

        BandSlider* partner = nullptr;    // the other slider of the same track
        bool isLowCut = false;
        bool groupLinked = false;         // a band-group gesture drives this slider
        std::function<double (double)> groupLimit;

        // The scale of the track, 0..1 to Hz and back (both clamped to the track).
        static double frequencyAtProportion (double proportion) noexcept;
        static double proportionOfFrequency (double hz) noexcept;

        double proportionOfLengthToValue (double proportion) override;
        double valueToProportionOfLength (double value) override;
        bool hitTest (int x, int y) override;

        // Whether a point (slider coordinates) lies on this slider's round cap, which stands
        // centred on its value's position at the height of the cap image's anchor.
        bool isOnCap (juce::Point<float> point);
        void mouseDrag (const juce::MouseEvent&) override;
        void valueChanged() override;
        void paint (juce::Graphics&) override;

    private:
        double thumbPosition() { return getPositionOfValue (getValue()); }

        JUCE_DECLARE_NON_COPYABLE (BandSlider)
    };
}
