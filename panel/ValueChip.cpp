/*
 * Runs the value chip as a cycle of three timers. showFor binds it to a slider and parameter and
 * starts the fade-in. At full opacity the hover timer takes over, keeps the text current and, once
 * the mouse has left both chip and control, hands over to the fade-out, which ends in hide. The
 * chip is its own label listener, so it sets its text without notification to keep these updates
 * from being taken for edits.
 */
#include "panel/ValueChip.h"

#include "windowkit/EmbeddedFonts.h"
#include "panel/MappableSlider.h"
#include "panel/TypedValue.h"
#include "processor/PluginProcessor.h"

namespace panelparts
{
    ValueChip::ValueChip (PluginProcessor* p) : processor (p)
    {
        setFont (getInterFont (18.0f));
        setJustificationType (juce::Justification::centred);
        setBorderSize ({ 2, 4, 2, 4 });
        setColour (textColourId, juce::Colours::white);
        setColour (textWhenEditingColourId, juce::Colours::white);
        setColour (backgroundColourId, juce::Colour (0xe6000000));
        setColour (backgroundWhenEditingColourId, juce::Colours::black);
        setColour (outlineColourId, juce::Colours::transparentBlack);
        setColour (outlineWhenEditingColourId, juce::Colours::transparentBlack);
        setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff1a5f94));
        setEditable (true, false, false);
        addListener (this);
    }

    ValueChip::~ValueChip()
    {
        removeListener (this);
    }

    juce::RangedAudioParameter* ValueChip::findParameter() const
    {
        return processor != nullptr ? processor->apvts.getParameter (parameterId) : nullptr;
    }

    juce::String ValueChip::getValueText() const
    {
        auto* parameter = findParameter();
        return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
    }

    void ValueChip::showFor (MappableSlider* slider, const juce::String& id, juce::Rectangle<int> bounds, bool force)
    {
        if ((! hoverEnabled && ! force) || isBeingEdited())
            return;

        // A repeated call for the same slider only refreshes the text and resumes the fade-in from
        // the present opacity.
        if (slider != currentSlider.getComponent())
        {
            // Moving between two controls that share the chip's place keeps it showing.
            const bool shownHereAlready = isVisible() && getBounds() == bounds;
            currentSlider = slider;
            parameterId = id;
            setBounds (bounds);

            if (! shownHereAlready)
                setAlpha (0.0f);
        }

        setText (getValueText(), juce::dontSendNotification);
        setVisible (true);
        toFront (false);
        stopTimer (fadeOutTimerId);
        stopTimer (hoverTimerId);
        startTimer (fadeInTimerId, fadeInMs);
    }

    void ValueChip::hide()
    {
        for (const int id : { fadeInTimerId, hoverTimerId, fadeOutTimerId })
            stopTimer (id);

        // An open editor is closed with its text discarded, so hiding sends no half-typed value to
        // the parameter.
        hideEditor (true);
        setVisible (false);
        currentSlider = nullptr;
    }

    void ValueChip::labelTextChanged (juce::Label*)
    {
        auto* parameter = findParameter();

        if (parameter == nullptr)
        {
            setText ({}, juce::dontSendNotification);
            return;
        }

        if (! acceptTypedValue (*this, *parameter, getText()))
        {
            setText (parameter->getCurrentValueAsText(), juce::dontSendNotification);
            return;
        }

        // The setter takes a normalised value, hence the clamp to 0 to 1. The gesture calls around
        // it let the host record the edit as one change, and the text is then read back so that
        // the chip shows the parameter's own wording.
        const float value = juce::jlimit (0.0f, 1.0f, parameter->getValueForText (getText()));
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (value);
        parameter->endChangeGesture();
        setText (parameter->getCurrentValueAsText(), juce::dontSendNotification);
    }

    void ValueChip::mouseEnter (const juce::MouseEvent&)
    {
        stopTimer (fadeOutTimerId);
        startTimer (fadeInTimerId, fadeInMs);
    }

    void ValueChip::mouseExit (const juce::MouseEvent&)
    {
        // Leaving the chip may mean moving back onto its control, so the hover check decides
        // instead of a fade starting at once.
        stopTimer (fadeInTimerId);
        startTimer (hoverTimerId, checkMs);
    }

    bool ValueChip::isMouseOnChipOrControl() const
    {
        return isMouseOver (true) || (currentSlider != nullptr && currentSlider->isMouseOver (true));
    }

    void ValueChip::timerCallback (int timerId)
    {
        switch (timerId)
        {
            case fadeInTimerId:
                // From 0, four ticks of 25 ms reach full opacity, about 100 ms in all.
                setAlpha (juce::jmin (1.0f, getAlpha() + 0.25f));

                if (getAlpha() >= 1.0f)
                {
                    stopTimer (fadeInTimerId);
                    startTimer (hoverTimerId, checkMs);
                }
                break;

            case hoverTimerId:
                // Tested first because setText would close the open editor. The timer runs on, so
                // the mouse check resumes after the edit.
                if (isBeingEdited())
                    break;

                if (isMouseOnChipOrControl())
                {
                    setText (getValueText(), juce::dontSendNotification);
                }
                else
                {
                    stopTimer (hoverTimerId);
                    startTimer (fadeOutTimerId, checkMs);
                }
                break;

            case fadeOutTimerId:
                // From full opacity this takes about ten ticks, half a second; mouseEnter or
                // showFor can stop it on the way and fade back in.
                setAlpha (juce::jmax (0.0f, getAlpha() - 0.1f));

                if (getAlpha() <= 0.0f)
                    hide();
                break;

            default:
                break;
        }
    }
}
