/*
 * Draws one line of help text and cross-fades between texts with a single timer. setText records
 * the latest request in pendingText, while currentText is what paint draws; the timer copies one
 * to the other when the fade-out reaches zero, then fades back in. fadingOut gives the direction,
 * and the timer runs until alpha is back at 1. The static layout functions break text into at most
 * two lines, of which paint draws the first.
 */
#include "windowkit/TooltipStrip.h"

#include "windowkit/FontCompat.h"

#include <cmath>

namespace
{
    constexpr float textInset = 18.0f;
    constexpr float fadeOutStep = 0.1f;
    constexpr float fadeInStep = 1.0f / 18.0f;
    constexpr juce::uint32 backgroundArgb = 0xcc252525;

    float lineWidth (const juce::Font& font, const juce::String& line, float extraPerCharacter)
    {
        // Extra spacing lies between characters, so n characters have n - 1 gaps; the max keeps an
        // empty line from counting as -1.
        return fontcompat::getStringWidth (font, line)
               + (float) std::max (line.length() - 1, 0) * extraPerCharacter;
    }

    // Fills line from words, starting at index next; the first word always fits. Returns the index
    // of the first word that did not fit (words.size() when all did).
    int fillLine (const juce::Font& font, const juce::StringArray& words, int next, float maxWidth,
                  float extraPerCharacter, juce::String& line)
    {
        for (; next < words.size(); ++next)
        {
            const auto candidate = line.isEmpty() ? words[next] : line + " " + words[next];

            // The check on an empty line places a word wider than maxWidth anyway, so a call with
            // words left takes at least one of them. line must be empty on entry.
            if (line.isNotEmpty() && lineWidth (font, candidate, extraPerCharacter) > maxWidth)
                return next;

            line = candidate;
        }

        return next;
    }
}

//==================================================================================================
TooltipStrip::TooltipStrip (PhosphorTheme& t) : theme (t, this)
{
    setInterceptsMouseClicks (false, false);
}

TooltipStrip::~TooltipStrip()
{
    stopTimer (fadeTimerId);
}

void TooltipStrip::setText (const juce::String& text, bool immediate)
{
    // Compared with the last request, not the shown text: while A fades out for B, asking for A
    // must get through to turn the fade round.
    if (text == pendingText)
        return;

    pendingText = text;

    if (immediate || currentText.isEmpty() || text.isEmpty())
    {
        stopTimer (fadeTimerId);
        currentText = text;
        alpha = 1.0f;
        fadingOut = false;
        repaint();
        return;
    }

    if (! fadingOut)
    {
        fadingOut = true;
        // Also reached in the middle of a fade-in, where alpha then falls from its present level
        // instead of jumping to 1.
        startTimer (fadeTimerId, fadeIntervalMs);
        return;
    }

    // Already fading out: the shown text asked for again fades back in; any other text simply
    // waits for the end of the fade-out.
    if (text == currentText)
        fadingOut = false;
}

void TooltipStrip::timerCallback (int timerId)
{
    if (timerId != fadeTimerId)
        return;

    if (fadingOut)
    {
        alpha -= fadeOutStep;

        if (alpha <= 0.0f)
        {
            alpha = 0.0f;
            // The swap happens at zero opacity, so it cannot be seen. The timer keeps running, and
            // the next tick starts the fade-in.
            currentText = pendingText;
            fadingOut = false;
        }
    }
    else
    {
        alpha += fadeInStep;

        if (alpha >= 1.0f)
        {
            alpha = 1.0f;
            stopTimer (fadeTimerId);
        }
    }

    repaint();
}

void TooltipStrip::phosphorThemeChanged()
{
    repaint();
}

//==================================================================================================
juce::Font TooltipStrip::makeStripFont()
{
    return fontcompat::FontOptions (34.0f).withStyle ("Bold");
}

bool TooltipStrip::layoutText (const juce::Font& font, const juce::String& text, float maxWidth,
                               float extraPerCharacter, juce::String& line1, juce::String& line2)
{
    juce::StringArray words;
    words.addTokens (text, " ", "");
    // Runs of spaces leave empty tokens; dropping them makes the lines use single spaces. A text
    // without words gives two empty lines and counts as fitting.
    words.removeEmptyStrings (false);
    line1.clear();
    line2.clear();

    const auto next = fillLine (font, words, 0, maxWidth, extraPerCharacter, line1);

    if (next == words.size())
        return true;

    if (fillLine (font, words, next, maxWidth, extraPerCharacter, line2) == words.size())
        return true;

    line2 << "...";
    return false;
}

void TooltipStrip::paint (juce::Graphics& g)
{
    auto* t = theme.get();

    // An empty strip with help lines on goes on and draws its background without text.
    if (t == nullptr || (currentText.isEmpty() && helpLinesOn != nullptr && ! helpLinesOn()))
        return;

    if (isCovered != nullptr && isCovered())
        return;

    const auto font = makeStripFont();
    juce::String line1, line2;
    layoutText (font, currentText, (float) getWidth() - 2.0f * textInset, 0.0f, line1, line2);

    // A filled second line means that the text was cut, and the dots on the first line show it.
    if (line2.isNotEmpty())
        line1 << "...";

    g.setColour (juce::Colour (backgroundArgb));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    // Smooth easing of the linear fade, flat at both ends: 0.25 becomes about 0.16 and 0.5 stays
    // 0.5. Only the text fades; the background keeps its own opacity.
    const auto eased = (3.0f - 2.0f * alpha) * alpha * alpha;
    const auto alphaByte = std::min (juce::roundToInt (eased * 255.0f), 255);
    g.setColour (t->getPhosphorColour (0.7f).withAlpha ((juce::uint8) std::max (alphaByte, 0)));
    g.setFont (font);

    // Text is drawn from its baseline, so centring needs half of ascent minus descent: height 40,
    // ascent 26 and descent 8 give 20 + 9 = 29.
    const auto baseline = juce::roundToInt ((float) getHeight() / 2.0f + (font.getAscent() - font.getDescent()) / 2.0f);
    g.drawSingleLineText (line1, (int) textInset, baseline);
}
