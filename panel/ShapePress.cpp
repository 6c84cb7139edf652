/*
 * Records which row of a slider a press hit; mouseUp clears only shapePressed, so pressedShape
 * keeps its last value and means something only while shapePressed is true.
 */
#include "panel/ShapePress.h"

#include "panel/SliderLAF.h"

namespace panelparts
{
    void ShapePress::mouseDown (const juce::MouseEvent& e)
    {
        auto* selector = dynamic_cast<juce::Slider*> (e.eventComponent);

        if (selector == nullptr)
            return;

        const bool inside = selector->getLocalBounds().contains (e.getPosition());
        pressedShape = inside ? getShapeIndexAt (*selector, e.position.y) : -1;
        shapePressed = true;
    }

    void ShapePress::mouseUp (const juce::MouseEvent&)
    {
        shapePressed = false;
    }
}
