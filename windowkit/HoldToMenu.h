#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

//==================================================================================================
// Turns a left-button press held for a second without moving away into a right click: the hold
// hook hears a copy of the press with the right button added. A press on a scroll bar never
// counts. Registered as a mouse listener of a list or a panel, with its nested children, so that
// menus can be reached without a right button. Message thread only.
class HoldToMenu : public juce::MouseListener,
                   public juce::Timer
{
public:
    static constexpr int holdMs = 1000;
    static constexpr int cancelDistance = 7;      // pixels the pointer may not move during a hold

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // The click that ends a completed hold: the same press (its mouse-down time).
    bool endsCompletedHold (const juce::MouseEvent& e) const;

    std::function<void (const juce::MouseEvent&)> holdHook;

    // The release of a left-button press that neither became a hold nor moved away: a plain click.
    std::function<void (const juce::MouseEvent&)> releaseHook;
    std::optional<juce::MouseEvent> pressEvent;
    juce::Component::SafePointer<juce::Component> pressComponent;     // a row gone by then fires nothing
    bool armed = false;
    bool fired = false;
    juce::Time heldDownTime;

private:
    void disarm();
};

