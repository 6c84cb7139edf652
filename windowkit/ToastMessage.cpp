/*
 * Shows a temporary message as a small state machine on three timers: fade-in starts the hold, the
 * hold starts the fade-out, and the fade-out clears the message. show restarts that chain from any
 * point. The length of the text selects one of two layouts, a fixed-height note or a wrapped
 * sentence whose text grows when the parent is scaled down. Both the ticks and painting depend on
 * the box that layOut stores, and painting measures it again before drawing.
 */
#include "windowkit/ToastMessage.h"

#include "windowkit/FontCompat.h"

#include <cmath>

namespace
{
    constexpr float fadeStep = 0.2f;
    // Fading out from 1.0 in steps of 0.2 lands near 0.2 and then near 0, so a limit between the
    // two ends the fade on the fifth tick whatever the float rounding.
    constexpr float fadeOutEnd = 0.1f;
    constexpr float noteBoxHeight = 25.0f;
    constexpr float noteCorner = 5.0f;
    constexpr float boxOpacity = 0.8f;

    // A sentence's box: the widest it may be against the toast, and its margins in text heights.
    constexpr float sentenceWidthShare = 0.8f;
    constexpr float sentenceSideMargin = 1.0f;
    constexpr float sentenceTopMargin = 0.4f;
}

ToastMessage::ToastMessage()
{
    setVisible (false);
    // The toast covers its whole parent, so without this it would swallow the clicks meant for the
    // controls beneath.
    setInterceptsMouseClicks (false, true);
}

ToastMessage::~ToastMessage()
{
    stopTimer (fadeInTimerId);
    stopTimer (fadeOutTimerId);
    stopTimer (holdTimerId);
}

bool ToastMessage::isShortNote (const juce::String& s)
{
    return s.length() <= shortNoteLength;
}

int ToastMessage::readingHoldMs (const juce::String& s)
{
    if (isShortNote (s))
        return holdMs;

    // Multiplying before dividing keeps the fraction of a second: 31 characters give 1000 + 31000
    // / 15 = 3066 ms, while 30 are still a note and give 1000.
    return holdMs + s.length() * 1000 / readingCharactersPerSecond;
}

void ToastMessage::show (const juce::String& newText, juce::Component& parent, int minimumHoldMs)
{
    setVisible (true);

    if (getParentComponent() != &parent)
        parent.addAndMakeVisible (this);

    // Parent, bounds and text must all be in place before layOut: the box is centred in these
    // bounds, and a sentence's text height depends on the transforms of the parents.
    setBounds (parent.getLocalBounds());
    showing = true;
    text = newText;
    holdTime = juce::jmax (readingHoldMs (text), minimumHoldMs);

    // The ticks repaint only the box; a longer message needs its own, larger box redrawn.
    const auto oldBox = box;
    layOut();
    repaint (oldBox.getUnion (box));

    // The new message owns the toast from here: whatever the old one was doing stops.
    stopTimer (holdTimerId);
    stopTimer (fadeOutTimerId);
    // alpha is left as it is, so a replacement does not flash. If the old message was at full
    // strength, the first tick is clamped to 1 and the hold begins at once.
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
            startTimer (holdTimerId, holdTime);
            alpha = 1.0f;
        }
    }
    else if (timerId == holdTimerId)
    {
        // Timers repeat until stopped; left running, this one would fire again after another hold
        // time.
        stopTimer (holdTimerId);
        startTimer (fadeOutTimerId, fadeIntervalMs);
    }
    else if (timerId == fadeOutTimerId)
    {
        alpha -= fadeStep;

        if (alpha <= fadeOutEnd)
        {
            stopTimer (fadeOutTimerId);
            // The component stays visible and merely stops painting. box still holds the old area,
            // so the repaint below erases the last faint frame.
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

float ToastMessage::getScreenScale() const
{
    juce::AffineTransform transform;

    for (const auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        transform = transform.followedBy (c->getTransform());

    // The determinant is an area factor, so its root is the length factor: a uniform scale of 0.5
    // has determinant 0.25. The absolute value covers mirrored transforms.
    const auto scale = std::sqrt (std::abs (transform.getDeterminant()));
    // A collapsed transform would give 0, which getTextHeight divides by.
    return scale > 0.0f ? scale : 1.0f;
}

float ToastMessage::getTextHeight() const
{
    if (isShortNote (text))
        return noteTextHeight;

    // At scale 0.5 this is max (17.5, 22) = 22 units, which is 11 pixels on screen; at scale 1 it
    // stays 17.5.
    return juce::jmax (noteTextHeight, minimumSentencePixels / getScreenScale());
}

void ToastMessage::layOut()
{
    box = isShortNote (text) ? measureNoteBox() : measureSentenceBox();
}

juce::AttributedString ToastMessage::makeSentence (juce::Colour colour) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, fontcompat::FontOptions (getTextHeight()), colour);
    return attributed;
}

juce::Rectangle<int> ToastMessage::measureNoteBox() const
{
    // Twice as wide as the text measured in the default font, centred.
    const auto textWidth = fontcompat::getStringWidth (juce::AttributedString (text));
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    return { (int) (w / 2.0f - textWidth), (int) (h / 2.0f - noteBoxHeight / 2.0f), (int) (2.0f * textWidth),
             (int) noteBoxHeight };
}

juce::Rectangle<int> ToastMessage::measureSentenceBox()
{
    const auto height = getTextHeight();
    const auto sideMargin = sentenceSideMargin * height;
    const auto topMargin = sentenceTopMargin * height;

    // For a toast 400 wide with text height 17.5 this is 320 - 35 = 285. The lower bound keeps the
    // wrapping width positive in a very narrow parent. The value is stored because painting wraps
    // the text again and must get the same lines.
    sentenceWidth = juce::jmax (height, (float) getWidth() * sentenceWidthShare - 2.0f * sideMargin);
    // The colour has no effect on the measurement; painting rebuilds the layout with the faded
    // one.
    sentenceLayout.createLayout (makeSentence (juce::Colours::white), sentenceWidth);

    const auto boxWidth = std::ceil (sentenceLayout.getWidth() + 2.0f * sideMargin);
    const auto boxHeight = std::ceil (sentenceLayout.getHeight() + 2.0f * topMargin);
    return juce::Rectangle<float> (boxWidth, boxHeight).withCentre (getLocalBounds().toFloat().getCentre())
                                                       .getSmallestIntegerContainer();
}

void ToastMessage::paintOverChildren (juce::Graphics& g)
{
    if (! showing)
        return;

    // The parent's scale may have changed since the message was shown.
    layOut();

    const bool note = isShortNote (text);
    const auto height = getTextHeight();

    g.setOpacity (alpha * boxOpacity);
    // The corner radius grows with the text, from 5 at height 17.5 to about 6.3 at height 22.
    g.fillRoundedRectangle (box.toFloat(), noteCorner * height / noteTextHeight);

    const auto colour = juce::Colours::white.withAlpha (alpha);

    if (note)
    {
        g.setColour (colour);
        g.setFont (fontcompat::FontOptions (noteTextHeight));
        g.drawText (text, box, juce::Justification::centred, true);
        return;
    }

    // A text layout draws in the colours of its text, so the fade level goes into them.
    sentenceLayout.createLayout (makeSentence (colour), sentenceWidth);
    sentenceLayout.draw (g, box.toFloat());
}
