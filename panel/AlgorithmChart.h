#pragma once

#include "panel/AlgorithmTable.h"

#include <array>

namespace panelparts
{
    //==============================================================================================
    // The LCD routing diagram beside the routing selector: the diagram of the selected algorithm,
    // with an orange glow under the tap A and tap B boxes whose strength follows the taps' output
    // levels (setTapLevels, from the panel's timer). It follows the selector, and stands for it
    // under the mouse: a click steps to the next algorithm (after the last, the first), a right
    // click or a click while MIDI learn is on is the selector's.
    //
    // Message thread only.
    class AlgorithmChart : public juce::Component,
                           private juce::Slider::Listener
    {
    public:
        static constexpr int maxSteps = 20;
        static constexpr juce::uint32 glowArgb = 0xffff4500;

        explicit AlgorithmChart (AlgorithmTable& table);
        ~AlgorithmChart() override;

        // Takes the taps' levels as glow steps; repaints the glow of each tap whose steps changed.
        void setTapLevels (float levelA, float levelB);

        // 0 at 0.001 and below; else 1 step at -60 dB and below up to all steps at -6 dB and above.
        static int levelToSteps (float level) noexcept;

        // Five rings of rounded rectangles around spot, fading outwards; the strength grows with steps.
        static void drawTapGlow (juce::Graphics& g, juce::Rectangle<float> spot, juce::Colour colour, int steps);

        // Where the diagram of an algorithm (0..5) has its tap boxes, in chart coordinates, and the
        // area a tap box's glow covers.
        static juce::Rectangle<float> tapASpot (int algorithm) noexcept;
        static juce::Rectangle<float> tapBSpot (int algorithm) noexcept;
        static juce::Rectangle<int> glowAreaOf (juce::Rectangle<float> spot) noexcept;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;

        AlgorithmTable& table;
        int stepsA = 0, stepsB = 0;
        std::array<juce::Image, AlgorithmTable::numAlgorithms> images;

    private:
        void sliderValueChanged (juce::Slider*) override { repaint(); }

        JUCE_DECLARE_NON_COPYABLE (AlgorithmChart)
    };
}
