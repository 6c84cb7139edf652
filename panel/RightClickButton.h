#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace panelparts
{
    //==============================================================================================
    // Every panel key bound to a parameter: a toggle button whose right button never toggles it
    // (it opens the key's menu, or runs its right-click action), whose left press arms MIDI learn
    // while learn is on, and which answers the mouse only inside its hit rectangle when it has one
    // (keys drawn from images cover more than the key face). Message thread only.
    class RightClickButton : public juce::ToggleButton
    {
    public:
        RightClickButton() = default;
        explicit RightClickButton (const juce::String& buttonText) : juce::ToggleButton (buttonText) {}
        ~RightClickButton() override = default;

        std::function<void()> rightClickAction;
        juce::Rectangle<int> hitRect;             // empty: the whole key

        std::function<bool()> learnActive;        // true while MIDI learn is on
        std::function<void()> learnClick;         // arms learn on this key
        std::function<bool()> rightClickMenu;     // opens the key's menu; true when one opened

        // A long press stands in for a right click: the key's menu (or right-click action) opens and
        // the release of that press toggles nothing. True when something was opened.
        bool openMenuFromHold();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool hitTest (int x, int y) override;

    private:
        bool isLearnActive() const { return learnActive != nullptr && learnActive(); }
        bool openRightClickMenu();

        bool pressOpenedMenu = false;             // the current press opened a menu: its release is the menu's

        JUCE_DECLARE_NON_COPYABLE (RightClickButton)
    };
}
