#pragma once

#include "panel/MappableSlider.h"

namespace panelparts
{
    //==============================================================================================
    // The routing selector: six round keys in two columns of three beside the six algorithms'
    // printed names (CLASSIC, REVERB, PARALLEL / SERIES, PING-PONG, CRISS-X). Pressing or dragging
    // over a row selects that algorithm; the selected row's key is drawn pressed, a hovered one
    // faintly so. Its value is the algorithm (0..5); the panel attaches it to its parameter.
    //
    // A selection is one change gesture (a drag notification around the new value); pressing the
    // selected row changes nothing and opens none. Message thread only.
    class AlgorithmTable : public MappableSlider
    {
    public:
        static constexpr int numAlgorithms = 6;
        static constexpr int rowsPerColumn = 3;
        static constexpr int columnWidth = 148;       // panel units from one column of keys to the next
        static constexpr int cellHeight = 43;
        static constexpr float firstRowTop = 3.5f;
        static constexpr float hoverOpacity = 0.35f;

        AlgorithmTable();

        // The row (0..5) that a point of the selector stands for; every point stands for one.
        static int rowAt (juce::Point<int> point) noexcept;

        // The selected algorithm, clamp (round (value), 0, 5).
        int getSelectedRow() const noexcept;

        // Selects row in one change gesture when the selector and its parent are enabled and row is
        // not already selected.
        void selectRow (int row);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override {}
        void mouseDoubleClick (const juce::MouseEvent&) override {}
        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        int hoverRow = -1;
        juce::Image upImage, pressedImage;      // the round key's two frames

    private:
        void setHoverRow (int row);
        static juce::Point<float> cellOrigin (int row) noexcept;

        JUCE_DECLARE_NON_COPYABLE (AlgorithmTable)
    };
}
