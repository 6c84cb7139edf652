#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panelparts
{
    // Listens to the VCO SHAPE selector's mouse and keeps which of its four positions a press
    // went down on, for the selector's help line while the press is held. Message thread only.
    struct ShapePress : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        bool shapePressed = false;
        int pressedShape = -1;      // 0 top .. 3 bottom; -1 outside the selector
    };
}
