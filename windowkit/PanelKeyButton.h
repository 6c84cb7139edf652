#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==================================================================================================
// A button (T is a JUCE button class) that the Space key clicks while it has the keyboard focus.
// Space is always consumed, also by a disabled button, so it never reaches what lies behind.
template <typename T>
class PanelKeyButton : public T
{
public:
    using T::T;

    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key.getKeyCode() != juce::KeyPress::spaceKey)
            return false;

        auto* parent = this->getParentComponent();

        if (this->isEnabled() && (parent == nullptr || parent->isEnabled()))
            this->triggerClick();

        return true;
    }
};
