/*
 * Makes a printed legend clickable by setting its target slider to a fixed value. The target and
 * the sliders in capsAbove are held as plain pointers, so they must outlive the label.
 */
#include "panel/ScaleLabel.h"

#include "panel/BandSlider.h"

namespace panelparts
{
    ScaleLabel::ScaleLabel (MappableSlider& slider, double legendValue, const juce::String& legendText)
        : target (&slider), value (legendValue), text (legendText)
    {
        setName (legendText);
    }

    void ScaleLabel::yieldToCapOf (BandSlider& slider)
    {
        capsAbove.addIfNotAlreadyThere (&slider);
    }

    bool ScaleLabel::hitTest (int x, int y)
    {
        const juce::Point<float> point ((float) x, (float) y);

        // The point is converted to each slider's own coordinates before the cap test. Returning
        // false lets the mouse reach whatever lies behind the label.
        for (auto* slider : capsAbove)
            if (slider->isVisible() && slider->isOnCap (slider->getLocalPoint (this, point)))
                return false;

        return juce::Component::hitTest (x, y);
    }

    void ScaleLabel::mouseDown (const juce::MouseEvent& e)
    {
        if (target->handOverMenuOrLearnPress (e))
            return;

        auto* parent = target->getParentComponent();

        if (! target->isEnabled() || (parent != nullptr && ! parent->isEnabled()))
            return;

        // Opens the change gesture and closes it at the end of the scope, so the synchronous value
        // change falls inside it.
        const juce::Slider::ScopedDragNotification gesture (*target);
        target->setValue (value, juce::sendNotificationSync);
    }

    void ScaleLabel::mouseEnter (const juce::MouseEvent&)
    {
        hovered = true;
        repaint();
    }

    void ScaleLabel::mouseExit (const juce::MouseEvent&)
    {
        hovered = false;
        repaint();
    }

    void ScaleLabel::paint (juce::Graphics& g)
    {
        if (! hovered)
            return;

        g.setColour (juce::Colour (0x14ffffff));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    }
}
