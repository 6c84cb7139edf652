#include "windowkit/ToastMessage.h"

#include "windowkit/FontCompat.h"

namespace
{
    constexpr float fadeStep = 0.2f;
    constexpr float fadeOutEnd = 0.1f;
    constexpr float boxHeight = 25.0f;
    constexpr float textHeight = 17.5f;
}

ToastMessage::ToastMessage()
{
    setVisible (false);
    setInterceptsMouseClicks (false, true);
}

ToastMessage::~ToastMessage()
{
    stopTimer (fadeInTimerId);
    stopTimer (fadeOutTimerId);
    stopTimer (holdTimerId);
}

void ToastMessage::show (const juce::String& newText, juce::Component& parent)
{
    setVisible (true);

    if (getParentComponent() != &parent)
        parent.addAndMakeVisible (this);

    setBounds (parent.getLocalBounds());
    showing = true;
    text = newText;

    // The ticks repaint only the box; a longer message needs its own, larger box redrawn.
    const auto oldBox = box;
    box = measureBox();
    repaint (oldBox.getUnion (box));

    // The new message owns the toast from here: whatever the old one was doing stops.
    stopTimer (holdTimerId);
    stopTimer (fadeOutTimerId);
    startTimer (fadeInTimerId, fadeIntervalMs);
}

void ToastMessage::timerCallback (int timerId)
{
    if (timerId == fadeInTimerId)
    {
        alpha += fadeStep;

        if (alpha >= 1.0f)
        {
            stopTimer (fadeInTimerId);
            startTimer (holdTimerId, holdMs);
            alpha = 1.0f;
        }
    }
    else if (timerId == holdTimerId)
    {
        stopTimer (holdTimerId);
        startTimer (fadeOutTimerId, fadeIntervalMs);
    }
    else if (timerId == fadeOutTimerId)
    {
        alpha -= fadeStep;

        if (alpha <= fadeOutEnd)
        {
            stopTimer (fadeOutTimerId);
            showing = false;
            text.clear();
            alpha = 0.0f;
        }
    }
    else
    {
        return;
    }

    repaint (box);
}

juce::Rectangle<int> ToastMessage::measureBox() const
{
    // Twice as wide as the text measured in the default font, centred.
    const auto textWidth = fontcompat::getStringWidth (juce::AttributedString (text));
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    return { (int) (w / 2.0f - textWidth), (int) (h / 2.0f - boxHeight / 2.0f), (int) (2.0f * textWidth),
             (int) boxHeight };
}

void ToastMessage::paintOverChildren (juce::Graphics& g)
{
    if (! showing)
        return;

    box = measureBox();

    g.setOpacity (alpha * 0.8f);
    g.fillRoundedRectangle (box.toFloat(), 5.0f);

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.setFont (fontcompat::FontOptions (textHeight));
    g.drawText (text, box, juce::Justification::centred, true);
}
