#include "panel/RightClickButton.h"

namespace panelparts
{
    void RightClickButton::mouseDown (const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown())
        {
            if (rightClickMenu != nullptr && rightClickMenu())
                return;

            if (rightClickAction != nullptr)
                rightClickAction();

            return;
        }

        if (isLearnActive())
        {
            if (learnClick != nullptr)
                learnClick();

            return;
        }

        juce::ToggleButton::mouseDown (e);
    }

    void RightClickButton::mouseUp (const juce::MouseEvent& e)
    {
        if (isLearnActive() || e.mods.isRightButtonDown())
            return;

        juce::ToggleButton::mouseUp (e);
    }

    bool RightClickButton::hitTest (int x, int y)
    {
        if (hitRect.getWidth() > 0 && hitRect.getHeight() > 0)
            return hitRect.contains (x, y);

        return juce::ToggleButton::hitTest (x, y);
    }
}
