/*
 * Supplies default colours and custom drawing for the browser's controls. BrowserLAF copies
 * palette entries into its own colour table, which a component uses wherever it has no colour of
 * its own. The other two read their colours from the button at each draw, so recolouring a button
 * needs no change here. Hover and pressed shades are derived from one fill colour by the two
 * channel helpers.
 */
#include "browser/BrowserGlyphs.h"
#include "browser/CTBankBrowser.h"

#include "windowkit/FontCompat.h"
#include "windowkit/UiPalette.h"

// The browser's three look-and-feels: its colour table and button font, the star button, and the
// confirm and cancel buttons of the inline panels.

namespace
{
    // Each channel truncated, alpha kept.
    juce::Colour scaleChannels (juce::Colour c, float factor)
    {
        // The factor has to stay between 0 and 1, or the result may not fit the byte. At 0.8 a
        // channel of 101 becomes 80.8 and is cut to 80.
        const auto scale = [factor] (juce::uint8 v) { return (juce::uint8) ((float) v * factor); };
        return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
    }

    // Each channel moved towards white: 255 - (255 - c) * factor, truncated, alpha kept.
    juce::Colour liftChannels (juce::Colour c, float factor)
    {
        // A factor of 1 leaves the channel as it is and smaller ones move it closer to 255. At
        // 0.89285713 a channel of 100 becomes 116.6 and is cut to 116.
        const auto lift = [factor] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * factor); };
        return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    }
}

//==================================================================================================
CTBankBrowser::BrowserLAF::BrowserLAF()
{
    // Fills the table on construction, so the look is usable before initialiseLook runs.
    setColourScheme();
}

void CTBankBrowser::BrowserLAF::setColourScheme()
{
    // setColour stores copies, so a later change of the palette reaches this look only through
    // another call.
    const auto& p = getUiPalette();

    const std::pair<int, juce::Colour> table[] {
        { juce::TextButton::buttonColourId, p[UiPalette::lookButtonFill] },
        { juce::TextButton::buttonOnColourId, p[UiPalette::lookButtonOnFill] },
        { juce::TextButton::textColourOffId, p[UiPalette::lookButtonText] },
        { juce::TextButton::textColourOnId, p[UiPalette::lookButtonText] },
        { juce::ComboBox::outlineColourId, p[UiPalette::outline] },
        { juce::ToggleButton::textColourId, p[UiPalette::mainText] },
        { juce::ToggleButton::tickColourId, p[UiPalette::brightAccent] },
        { juce::ToggleButton::tickDisabledColourId, p[UiPalette::outline] },
        { juce::TextEditor::backgroundColourId, p[UiPalette::fieldFill] },
        { juce::TextEditor::textColourId, p[UiPalette::mainText] },
        { juce::TextEditor::outlineColourId, p[UiPalette::outline] },
        { juce::TextEditor::focusedOutlineColourId, p[UiPalette::accent] },
        { juce::TextEditor::highlightColourId, p[UiPalette::accent].withAlpha ((juce::uint8) 0x66) },
        { juce::TextEditor::highlightedTextColourId, p[UiPalette::mainText] },
        { juce::CaretComponent::caretColourId, p[UiPalette::brightAccent] },
        { juce::ScrollBar::thumbColourId, liftChannels (p[UiPalette::outline], 0.86956525f) },
        { juce::ScrollBar::trackColourId, scaleChannels (p[UiPalette::fieldFill], 0.8f) },
        { juce::ListBox::backgroundColourId, p[UiPalette::fieldFill] },
        { juce::ListBox::outlineColourId, p[UiPalette::outline] },
    };

    // Running this again simply overwrites the same ids.
    for (const auto& [id, colour] : table)
        setColour (id, colour);
}

juce::Font CTBankBrowser::BrowserLAF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // A button 24 pixels high gets a font height of 14.4, so the text grows with the layout.
    return fontcompat::FontOptions (0.6f * (float) buttonHeight);
}

//==================================================================================================
void CTBankBrowser::GlyphFitLAF::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The button's text is not drawn; a star takes its place. Only its colour tells on from off.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId;
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // Based on the shorter side, so the star fits a button of any shape: 22 by 22 gives a radius
    // of 7.92.
    const float radius = juce::jmin (w, h) * 0.36f;

    g.setColour (button.findColour (colourId));
    g.fillPath (browserglyphs::makeStar ({ w / 2.0f, h / 2.0f }, radius));
}

//==================================================================================================
void CTBankBrowser::EdgeButtonLAF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                         bool isMouseOver, bool isButtonDown)
{
    // The colours come from the button itself; the background colour passed in is not used.
    const auto fill = button.findColour (juce::TextButton::buttonColourId);
    const auto edge = button.findColour (juce::TextButton::textColourOffId);
    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    // Half a pixel is taken off each side to make room for the outline, which is stroked on the
    // edge of this area.
    const juce::Rectangle<float> area (0.5f, 0.5f, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 1.0f));

    // Stays empty for a button that is not primary and neither pressed nor under the mouse; such a
    // button shows only its outline.
    std::optional<juce::Colour> body;

    // Pressed is tested before hover because a pressed button usually has the mouse over it as
    // well. A primary button is always filled and turns darker or lighter; the other kind gets the
    // full fill when pressed and about a quarter of its opacity on hover.
    if (primary)
        body = isButtonDown ? scaleChannels (fill, 0.8f) : isMouseOver ? liftChannels (fill, 0.89285713f) : fill;
    else if (isButtonDown)
        body = fill;
    else if (isMouseOver)
        body = fill.withAlpha ((juce::uint8) 0x40);

    if (body.has_value())
    {
        g.setColour (*body);
        g.fillRoundedRectangle (area, 3.0f);
    }

    g.setColour (fill);
    g.drawRoundedRectangle (area, 3.0f, isButtonDown ? 1.6f : 1.2f);

    // Marks the button that Tab has reached in a panel; false asks about the button itself, not
    // its children.
    if (button.hasKeyboardFocus (false))
    {
        // Inset and line width grow with the height but have lower limits. A height of 25 gives an
        // inset of 3 and a line of 1.5, while a very low button keeps 2 and 1.
        const float inset = juce::jmax (2.0f, 0.125f * (h - 1.0f));
        const auto ring = area.reduced (inset);
        g.setColour (edge);
        g.drawRoundedRectangle (ring.withSize (juce::jmax (0.0f, ring.getWidth()), juce::jmax (0.0f, ring.getHeight())),
                                2.0f, juce::jmax (1.0f, 0.0625f * (h - 1.0f)));
    }
}
