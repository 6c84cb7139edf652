/*
 * Runs a race between a one-shot timer and the pointer. A plain left press arms it; moving too far
 * or letting go disarms it. If the timer wins, holdHook gets the press as a right click; if the
 * release wins, releaseHook gets the release. The time of the completed press is kept, so its
 * later release can be recognised.
 */
#include "windowkit/HoldToMenu.h"

void HoldToMenu::disarm()
{
    stopTimer();
    armed = false;
}

void HoldToMenu::mouseDown (const juce::MouseEvent& e)
{
    disarm();

    if (! e.mods.isLeftButtonDown() || e.mods.isRightButtonDown())
        return;

    // The press may land on a child of a scroll bar, so the parents are searched too.
    for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<juce::ScrollBar*> (c) != nullptr)
            return;

    pressEvent.reset();
    // A MouseEvent has const members and cannot be assigned, so the copy is built in place.
    pressEvent.emplace (e);
    pressComponent = e.eventComponent;
    armed = true;
    startTimer (holdMs);
}

void HoldToMenu::mouseDrag (const juce::MouseEvent& e)
{
    if (e.getDistanceFromDragStart() >= cancelDistance)
        disarm();
}

void HoldToMenu::mouseUp (const juce::MouseEvent& e)
{
    // Read first, because disarm() clears the flag.
    const bool wasClick = armed;
    disarm();

    if (wasClick && releaseHook)
        releaseHook (e);
}

void HoldToMenu::timerCallback()
{
    stopTimer();
    const bool completed = armed && pressEvent.has_value() && pressComponent != nullptr;
    // Cleared before the hook runs, so the release that follows is not also reported as a click.
    armed = false;

    if (! completed)
        return;

    const auto& e = *pressEvent;
    const juce::MouseEvent asRightClick (e.source, e.position, e.mods.withFlags (juce::ModifierKeys::rightButtonModifier),
                                         e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY, e.eventComponent,
                                         e.originalComponent, e.eventTime, e.mouseDownPosition, e.mouseDownTime,
                                         e.getNumberOfClicks(), false);
    heldDownTime = e.mouseDownTime;
    fired = true;

    if (holdHook)
        holdHook (asRightClick);
}

bool HoldToMenu::endsCompletedHold (const juce::MouseEvent& e) const
{
    return fired && e.mouseDownTime == heldDownTime;
}
