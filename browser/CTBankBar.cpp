/*
 * Draws the preset bar and turns presses on it into steps or a click on the name. resized computes
 * the three boxes that both mouseDown and paint work from, so hit areas and drawing agree. The
 * name and the changed mark are pushed in through setters, while the missing-file state is polled
 * by the timer; each repaints only when its value changes.
 */
#include "browser/CTBankBar.h"

#include "windowkit/FontCompat.h"
#include "windowkit/UiPalette.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    int roundHalfEven (double x)
    {
        // Under the default rounding mode ties go to the even number: 2.5 gives 2 and 3.5 gives 4.
        return (int) std::nearbyint (x);
    }

    bool namesNoFile (const juce::String& path)
    {
        // A folder at that path counts as no file too.
        return ! juce::File (path).existsAsFile();
    }
}

//==================================================================================================
CTBankBar::CTBankBar (PluginProcessor* p, CTBankBrowser* b) : processor (p), browser (b)
{
    setMouseClickGrabsKeyboardFocus (false);
    startTimer (fileCheckIntervalMs);
    // The first check runs at once, so a missing file does not wait a second to show.
    timerCallback();
}

CTBankBar::~CTBankBar()
{
    stopTimer();
}

void CTBankBar::setPresetName (const juce::String& name)
{
    if (name == presetName)
        return;

    presetName = name;
    repaint();
}

void CTBankBar::setChangedMark (bool changed)
{
    if (changed == changedMark)
        return;

    changedMark = changed;
    repaint();
}

void CTBankBar::timerCallback()
{
    if (processor == nullptr)
        return;

    const auto loaded = processor->getLoadedPresetPath();
    // The unresolved path counts only while nothing is loaded. With both paths empty, missing
    // stays false and the name is shown plain.
    const auto unresolved = loaded.isEmpty() ? processor->getUnresolvedPresetPath() : juce::String();
    const bool missing = loaded.isNotEmpty() ? namesNoFile (loaded) : unresolved.isNotEmpty() && namesNoFile (unresolved);

    if (missing != fileMissing)
    {
        fileMissing = missing;
        repaint();
    }
}

//==================================================================================================
void CTBankBar::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 200 by 21 the arrows are 20 wide, the gap is 2 and the name box runs from 22 for 156. At
    // a width of 30 the left arrow keeps 20, the right one gets the remaining 10 and the name box
    // shrinks to 0.
    const int a = roundHalfEven (h / 21.0 * 20.0);
    const int aL = juce::jmin (w, a);
    const int aR = juce::jmin (a, w - aL);
    const int g = roundHalfEven (h / 21.0 * 2.0);

    leftArrowBox = { 0, 0, aL, h };
    rightArrowBox = { w - aR, 0, aR, h };
    nameBox = { aL + g, 0, juce::jmax (0, w - aL - aR - 2 * g), juce::jmax (0, h) };
}

void CTBankBar::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();

    // A right press on the name does nothing, but on an arrow it steps as a left press does.
    if (e.mods.isRightButtonDown() && nameBox.contains (p))
        return;

    if (leftArrowBox.contains (p))
    {
        if (onStep)
            onStep (-1);
    }
    else if (rightArrowBox.contains (p))
    {
        if (onStep)
            onStep (1);
    }
    else if (nameBox.contains (p) && onNameClicked)
    {
        onNameClicked();
    }
}

void CTBankBar::paintArrow (juce::Graphics& g, juce::Rectangle<int> box, bool pointsLeft, float u) const
{
    const auto& palette = getUiPalette();
    const auto shrunk = box.toFloat().reduced (u);
    const auto body = shrunk.withSize (juce::jmax (0.0f, shrunk.getWidth()), juce::jmax (0.0f, shrunk.getHeight()));

    g.setColour (palette[UiPalette::lookButtonFill]);
    g.fillRoundedRectangle (body, 3.0f * u);
    g.setColour (palette[UiPalette::arrowOutline]);
    g.drawRoundedRectangle (body, 3.0f * u, u);

    const auto c = box.toFloat().getCentre();
    // The sign turns the triangle round: pointing left, tip is -3u, which puts the base at c.x +
    // 3u and the point at c.x - 3u.
    const float tip = pointsLeft ? -3.0f * u : 3.0f * u;
    juce::Path triangle;
    triangle.addTriangle (c.x - tip, c.y - 4.5f * u, c.x - tip, c.y + 4.5f * u, c.x + tip, c.y);

    g.setColour (palette[UiPalette::lookButtonText]);
    g.fillPath (triangle);
}

void CTBankBar::paint (juce::Graphics& g)
{
    const auto& palette = getUiPalette();
    const float h = (float) getHeight();
    const float u = h / 21.0f;

    if (! leftArrowBox.isEmpty())
        paintArrow (g, leftArrowBox, true, u);

    if (! rightArrowBox.isEmpty())
        paintArrow (g, rightArrowBox, false, u);

    g.setColour (palette[UiPalette::wellFill]);
    g.fillRoundedRectangle (nameBox.toFloat(), 3.0f * u);
    g.setColour (palette[UiPalette::outline]);
    g.drawRoundedRectangle (nameBox.toFloat(), 3.0f * u, u);

    const int style = juce::Font::bold | (fileMissing ? juce::Font::italic : 0);
    const juce::Font font = fontcompat::FontOptions (0.68f * h, style);
    const auto text = fileMissing ? presetName + " (deleted)" : presetName;
    const int p = roundHalfEven (0.76 * h);
    const auto textArea = nameBox.withTrimmedLeft (p).withTrimmedRight (p);

    g.setFont (font);
    const auto nameColour = palette[UiPalette::statusLineText];
    // withAlpha replaces the palette colour's own alpha, here with 199 of 255, to dim the name.
    g.setColour (fileMissing ? nameColour.withAlpha ((juce::uint8) 0xc7) : nameColour);
    g.drawText (text, textArea, juce::Justification::centred, true);

    if (! changedMark)
        return;

    const float d = 6.0f * u;
    // drawText shortens a long name to the text area, so the dot is placed by the width shown, not
    // the full width.
    const float t = juce::jmin (fontcompat::getStringWidth (font, text), (float) textArea.getWidth());
    const float centre = (float) (textArea.getX() + textArea.getWidth() / 2);
    // The dot sits 5 units left of the text but at least its own width inside the name box. In the
    // 200 by 21 bar the centre is 100: a text 40 wide gives x = 100 - 20 - 5 - 6 = 69, while one
    // filling all 124 gives 27, raised to 28.
    const float x = juce::jmax (centre - t / 2.0f - 5.0f * u - d, (float) nameBox.getX() + d);
    const float y = (float) nameBox.getCentreY() - d / 2.0f;

    const auto mark = palette[UiPalette::changedMark];
    // A fully transparent changedMark colour in the palette means that the accent colour is used
    // instead.
    g.setColour (mark.getAlpha() != 0 ? mark : palette[UiPalette::accent]);
    g.fillEllipse (x, y, d, d);
}
