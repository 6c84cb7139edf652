#include "panel/MappableSlider.h"

#include "panel/ValueChip.h"

#include <cmath>

namespace panelparts
{
    namespace
    {
        bool isFineModifier (const juce::ModifierKeys& mods) noexcept
        {
            return mods.isAltDown() && ! mods.isShiftDown() && ! mods.isCtrlDown();
        }

        bool isEnabledWithParent (const juce::Component& c)
        {
            return c.isEnabled() && (c.getParentComponent() == nullptr || c.getParentComponent()->isEnabled());
        }
    }

    //==============================================================================================
    // Rotary drags are measured in the top-level component's pixels, so a full turn takes the same
    // mouse travel at every window size; a fine fader press moves the cap relatively, at an eighth
    // of its track's speed, instead of jumping to the mouse.
    void MappableSlider::setDragDistances (const juce::MouseEvent& e)
    {
        if (isRotary())
        {
            const int base = isFineModifier (e.mods) ? fineDragPixels : normalDragPixels;
            auto* top = getTopLevelComponent();
            const auto unit = top->getLocalPoint (this, juce::Point<float> (100.0f, 0.0f))
                                  .getDistanceFrom (top->getLocalPoint (this, juce::Point<float>()));
            const float scale = unit / 100.0f;

            if (scale > 0.0f)
                setMouseDragSensitivity (juce::jmax (1, juce::roundToInt ((float) base * dragSensitivity / scale)));

            return;
        }

        // A right press drags from where the cap stands; a left one jumps to the mouse unless fine.
        const bool right = e.mods.isRightButtonDown();
        const bool fine = fineFaderDrag && isFineModifier (e.mods) && ! right;
        setSliderSnapsToMousePosition (! fine && ! right);

        if (fine)
        {
            const auto track = getLookAndFeel().getSliderLayout (*this).sliderBounds;
            setMouseDragSensitivity (juce::jmax (1, 8 * (isHorizontal() ? track.getWidth() : track.getHeight())));
        }
    }

    // JUCE's slider handles the press before its listeners hear it, so the look's setup of the
    // drag mode would come too late for the press itself: it is made here first. A right drag is
    // a velocity drag; a left one with Ctrl too, unless no modifier may make one (fixedDragMode).
    void MappableSlider::prepareDragMode (const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown())
            setVelocityModeParameters (0.01, 0, 0.1, true, juce::ModifierKeys::rightButtonModifier);
        else
            setVelocityModeParameters (0.01, 0, 0.1, ! fixedDragMode, juce::ModifierKeys::ctrlModifier);
    }

    void MappableSlider::mouseDown (const juce::MouseEvent& e)
    {
        pressOpenedMenu = false;
        valueAtPress = getValue();

        if (beforeMouseDown != nullptr)
            beforeMouseDown (e);

        if (e.mods.isRightButtonDown())
        {
            if (rightClickMenu != nullptr && rightClickMenu())
            {
                pressOpenedMenu = true;
                return;
            }
        }
        else if (isLearnActive())
        {
            if (learnClick != nullptr)
                learnClick();

            return;
        }

        prepareDragMode (e);
        setDragDistances (e);

        if (valueChip != nullptr && isEnabledWithParent (*this))
            valueChip->showFor (this, chipParameterId, chipBounds, true);

        juce::Slider::mouseDown (e);
    }

    bool MappableSlider::handOverMenuOrLearnPress (const juce::MouseEvent& e)
    {
        if (e.mods.isRightButtonDown())
        {
            if (rightClickMenu != nullptr)
                rightClickMenu();

            return true;
        }

        if (! isLearnActive())
            return false;

        if (learnClick != nullptr)
            learnClick();

        return true;
    }

    void MappableSlider::mouseDrag (const juce::MouseEvent& e)
    {
        if (isLearnActive() || pressOpenedMenu)
            return;

        // Keeps Ctrl for the panel's balance gesture: no modifier makes this a velocity drag.
        if (fixedDragMode && ! e.mods.isRightButtonDown())
            setVelocityModeParameters (0.01, 0, 0.1, false, juce::ModifierKeys::ctrlModifier);

        if (isEnabled())
            juce::Slider::mouseDrag (e);
    }

    void MappableSlider::mouseUp (const juce::MouseEvent& e)
    {
        if (pressOpenedMenu)
        {
            pressOpenedMenu = false;
            return;
        }

        // A drag that began before learn was switched on (another finger on the MIDI LEARN key)
        // still ends, so its change gesture closes.
        if (isLearnActive() && ! dragOpen)
            return;

        juce::Slider::mouseUp (e);
    }

    void MappableSlider::mouseEnter (const juce::MouseEvent& e)
    {
        juce::Slider::mouseEnter (e);

        if (valueChip != nullptr && isEnabled() && ! isLearnActive())
            valueChip->showFor (this, chipParameterId, chipBounds, false);
    }

    void MappableSlider::mouseExit (const juce::MouseEvent& e)
    {
        juce::Slider::mouseExit (e);

        if (valueChip != nullptr)
        {
            valueChip->stopTimer (ValueChip::fadeInTimerId);
            valueChip->startTimer (ValueChip::hoverTimerId, ValueChip::checkMs);
        }
    }

    //==============================================================================================
    bool MappableSlider::isOverValueLabel (int x, int y) const
    {
        for (auto* child : getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label->isVisible() && label->getAlpha() > 0.01f && label->getBounds().contains (x, y);

        return false;
    }

    bool MappableSlider::hitTest (int x, int y)
    {
        if (ringOuterRadius <= 0.0f)
            return juce::Slider::hitTest (x, y);

        const juce::Point<float> p ((float) x, (float) y);
        const float d = p.getDistanceFrom (ringCentre);

        if (d >= ringInnerRadius && d <= ringOuterRadius)
            return true;

        if (d > ringOuterRadius && d <= ringBandRadius)
        {
            // 0 points straight down: the gap is centred on the bottom of the band.
            const float angle = std::atan2 (p.x - ringCentre.x, p.y - ringCentre.y);
            return std::abs (juce::radiansToDegrees (angle)) > ringGapDegrees;
        }

        return isOverValueLabel (x, y);
    }

    //==============================================================================================
    void MappableSlider::endOpenDrag()
    {
        if (! dragOpen)
            return;

        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent release (juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                        juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                        this, this, now, {}, now, 1, false);
        juce::Slider::mouseUp (release);
    }

    // As with a right click on a mapped control, nothing moves: a fader whose cap jumped to the
    // press goes back.
    bool MappableSlider::openMenuFromHold()
    {
        if (isLearnActive() || rightClickMenu == nullptr || ! rightClickMenu())
            return false;

        if (dragOpen)
        {
            setValue (valueAtPress, juce::sendNotificationSync);
            endOpenDrag();
        }

        pressOpenedMenu = true;
        return true;
    }

    double MappableSlider::getValueFromText (const juce::String& text)
    {
        if (acceptTypedText != nullptr && ! acceptTypedText (text))
            return getValue();

        return juce::Slider::getValueFromText (text);
    }
}
