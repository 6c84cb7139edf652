/*
 * Turns mouse positions into one of six rows and keeps the selection as the slider's own value, so
 * there is no second copy to keep in step. Presses and drags go through rowAt to selectRow, which
 * sets the value; hoverRow serves the display and is -1 while no row is hovered. paint draws the
 * keys from both.
 */
#include "panel/AlgorithmTable.h"

#include "panel/FilmStrip.h"

#include "N75SkinData.h"

#include <cmath>

namespace panelparts
{
    AlgorithmTable::AlgorithmTable()
    {
        setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);

        const auto frames = loadFilmStrip (BinaryData::N75_button_png, BinaryData::N75_button_pngSize, 2);
        upImage = frames[0];
        pressedImage = frames[1];
    }

    int AlgorithmTable::rowAt (juce::Point<int> point) noexcept
    {
        // At y = 50 this is floor (46.5 / 43) = 1, so x = 10 gives row 1 and x = 148 gives row 4.
        // The limit makes a drag above or below the keys count for the nearest cell.
        const auto cell = juce::jlimit (0, rowsPerColumn - 1, (int) std::floor (((float) point.y - firstRowTop) / (float) cellHeight));
        return cell + (point.x < columnWidth ? 0 : rowsPerColumn);
    }

    int AlgorithmTable::getSelectedRow() const noexcept
    {
        return juce::jlimit (0, numAlgorithms - 1, (int) std::lround (getValue()));
    }

    void AlgorithmTable::selectRow (int row)
    {
        auto* parent = getParentComponent();

        if (! isEnabled() || (parent != nullptr && ! parent->isEnabled()) || row == (int) std::lround (getValue()))
            return;

        // The notification below is synchronous so that listeners hear the new value while the
        // gesture is still open; it closes at the end of this scope.
        const ScopedDragNotification gesture (*this);
        setValue ((double) row, juce::sendNotificationSync);
    }

    void AlgorithmTable::mouseDown (const juce::MouseEvent& e)
    {
        if (! handOverMenuOrLearnPress (e))
            selectRow (rowAt (e.getPosition()));
    }

    void AlgorithmTable::mouseDrag (const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown() || isLearnActive())
            return;

        setHoverRow (rowAt (e.getPosition()));
        // A drag across several rows makes one gesture for each change, since selectRow opens its
        // own.
        selectRow (hoverRow);
    }

    void AlgorithmTable::mouseMove (const juce::MouseEvent& e)
    {
        setHoverRow (rowAt (e.getPosition()));
    }

    void AlgorithmTable::mouseExit (const juce::MouseEvent& e)
    {
        MappableSlider::mouseExit (e);
        setHoverRow (-1);
    }

    void AlgorithmTable::setHoverRow (int row)
    {
        if (row == hoverRow)
            return;

        hoverRow = row;
        repaint();
    }

    juce::Point<float> AlgorithmTable::cellOrigin (int row) noexcept
    {
        // Row 4 has 4 / 3 = 1 and 4 % 3 = 1, which gives { 148, 43 }.
        return { (float) (columnWidth * (row / rowsPerColumn)), (float) (cellHeight * (row % rowsPerColumn)) };
    }

    void AlgorithmTable::paint (juce::Graphics& g)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        const int selected = getSelectedRow();

        for (int row = 0; row < numAlgorithms; ++row)
        {
            const auto origin = cellOrigin (row);
            g.drawImageAt (row == selected ? pressedImage : upImage, (int) origin.x, (int) origin.y);
        }

        if (hoverRow >= 0 && hoverRow != selected && ! isLearnActive())
        {
            const auto origin = cellOrigin (hoverRow);
            g.setOpacity (hoverOpacity);
            g.drawImageAt (pressedImage, (int) origin.x, (int) origin.y);
        }
    }
}
