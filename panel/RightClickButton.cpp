/*
 * Sorts presses on a key into menu, learn and toggle, and passes only the last kind on to the
 * toggle button. The menu callback goes first, and the right-click action runs only if no menu
 * opened. A hold that opens something sets a flag that makes mouseUp swallow the release.
 */
#include "panel/RightClickButton.h"

namespace panelparts
{
    bool RightClickButton::openRightClickMenu()
    {
        if (rightClickMenu != nullptr && rightClickMenu())
            return true;

        if (rightClickAction == nullptr)
            return false;

        rightClickAction();
        return true;
    }

    void RightClickButton::mouseDown (const juce::MouseEvent& e)
    {
        // Clears a flag left over from a hold whose release never arrived.
        pressOpenedMenu = false;

        if (e.mods.isRightButtonDown())
        {
            openRightClickMenu();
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
        if (pressOpenedMenu)
        {
            pressOpenedMenu = false;
            return;
        }

        if (isLearnActive() || e.mods.isRightButtonDown())
            return;

        juce::ToggleButton::mouseUp (e);
    }

    bool RightClickButton::openMenuFromHold()
    {
        if (isLearnActive() || ! openRightClickMenu())
            return false;

        pressOpenedMenu = true;
        // The base class won't see this release, so its pressed state is reset here.
        setState (juce::Button::buttonNormal);
        return true;
    }

    bool RightClickButton::hitTest (int x, int y)
    {
        if (hitRect.getWidth() > 0 && hitRect.getHeight() > 0)
            return hitRect.contains (x, y);

        return juce::ToggleButton::hitTest (x, y);
    }
}
