/*
 * Draws the About window with a hexagonal logo, the product and build details and a web link, and
 * hides it on a press outside the link. The constructor prepares the texts and the link, resized()
 * places the link, and paint() draws the rest in colours read from the theme each time. Sizes are
 * derived from the window's own, but the arrangement follows the shape of its parent.
 */
#include "editor/VersionWindowGui.h"

#include "editor/ProductSettings.h"
#include "processor/PluginProcessor.h"
#include "windowkit/PolygonPath.h"

namespace
{
    // Rounds position and size separately to whole pixels: x 10.4 with width 20.4 gives 10 and 20,
    // so the right edge is 30, not 31.
    juce::Rectangle<int> roundedRect (float x, float y, float w, float h)
    {
        return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
    }

    // The first corner straight above the centre.
    juce::Path hexagon (juce::Point<float> centre, float radius)
    {
        return polygonpath::closed (polygonpath::cornersAround (centre, 6, [=] (int) { return radius; }));
    }
}

//==================================================================================================
void VersionWindowGui::DesktopLink::clicked()
{
    // The base class would launch the address itself; this override hands it to open instead, and
    // without a callback a click does nothing.
    if (open)
        open (getURL().toString (false));
}

//==================================================================================================
VersionWindowGui::VersionWindowGui (PluginProcessor& p, PhosphorTheme& t)
    : version (productVersion),
      buildDate (formatBuildDate (__DATE__)),
      buildYear (buildDate.length() < 5 ? buildDate : buildDate.getLastCharacters (4)),
      processor (p),
      theme (t, this)
{
    setSize (designWidth, designHeight);

    link.setURL (juce::URL (makerWebPageAddress));
    link.setButtonText (makerWebPageText);
    link.setColour (juce::HyperlinkButton::textColourId, t.getPhosphorColour (0.7f));
    link.setFont (t.getFont (10.0f), false, juce::Justification::centred);
    addAndMakeVisible (link);
}

VersionWindowGui::~VersionWindowGui() = default;

juce::String VersionWindowGui::formatBuildDate (const juce::String& compilerDate)
{
    // __DATE__ pads a one-digit day with a second space, so "May  5" becomes "May 5" here. The
    // constructor cuts the year from the last four characters of the result.
    juce::StringArray parts;
    parts.addTokens (compilerDate, " ", "");
    parts.removeEmptyStrings (true);
    return parts.joinIntoString (" ");
}

std::pair<juce::String, juce::String> VersionWindowGui::splitLogoWords (const juce::String& name)
{
    const auto upper = name.toUpperCase();
    const auto space = upper.indexOfChar (' ');

    // Without a space the index is -1, and with a leading one it is 0; in both cases the whole
    // name is the first word. "Ab cd ef" gives "AB" and "CD EF".
    if (space <= 0)
        return { upper, {} };

    return { upper.substring (0, space), upper.substring (space + 1) };
}

// The window names four paragraphs but the maker line has no text of its own; the three that are
// given stand, without invented words between them.
juce::String VersionWindowGui::getAboutText() const
{
    return juce::String (productName) + " v" + version + "\n\n"
           + "Build date: " + buildDate + "\n\n"
           + processor.wrapperTypeName + " plug-in for " + processor.osName.substring (0, 7);
}

void VersionWindowGui::mouseDown (const juce::MouseEvent& e)
{
    // A press on the link reaches the link, which opens the page; anywhere else closes the window.
    if (link.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;

    // The flag goes first: the editor's visibility listener asks it and brings the window back
    // at once.
    shown = 0;
    setVisible (false);
}

void VersionWindowGui::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto linkWidth = (int) ((float) w * 0.9f);
    const auto linkHeight = (int) ((float) h * 0.06f);
    // The link is centred at 95 % of the height: in a 300 by 400 window it is 270 by 24 with its
    // top left corner at 15, 368.
    link.setBounds ((int) ((float) w * 0.5f) - linkWidth / 2, (int) ((float) h * 0.95f) - linkHeight / 2,
                    linkWidth, linkHeight);

    if (auto* t = theme.get())
        link.setFont (t->getFont (10.0f), false, juce::Justification::centred);
}

void VersionWindowGui::phosphorThemeChanged()
{
    repaint();
}

bool VersionWindowGui::isParentWiderThanTall() const
{
    // The parent decides; without one the primary display does, and without either the window
    // counts as tall.
    if (auto* parent = getParentComponent())
        return parent->getWidth() > parent->getHeight();

    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->totalArea.getWidth() > display->totalArea.getHeight();

    return false;
}

void VersionWindowGui::paint (juce::Graphics& g)
{
    const auto* t = theme.get();

    if (t == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto corner = w * 0.02f;

    g.setColour (t->baseColour);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, corner);
    g.setColour (t->getPhosphorColour (0.18f));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, corner, 1.0f);

    const auto logoSize = w * 0.3f;
    juce::Rectangle<float> logo;
    juce::Rectangle<int> textArea;

    if (isParentWiderThanTall())
    {
        // The logo is centred at a quarter of the width and the text fills the right half. At a
        // width of 400 the logo runs from 40 to 160 and the text starts at 200.
        logo = { w * 0.25f - logoSize / 2.0f, h * 0.5f - logoSize / 2.0f, logoSize, logoSize };
        const auto textWidth = std::min (getWidth(), getWidth() / 2);
        textArea = { getWidth() - textWidth, 0, textWidth, getHeight() };
    }
    else
    {
        // The logo is centred at 15 % of the height and the text takes the lowest 80 %: at a
        // height of 500 it starts at 100.
        logo = { w * 0.5f - logoSize / 2.0f, h * 0.15f - logoSize / 2.0f, logoSize, logoSize };
        const auto textHeight = std::min (getHeight(), (int) (h * 0.8f));
        textArea = { 0, getHeight() - textHeight, getWidth(), textHeight };
    }

    drawLogo (g, *t, logo);

    g.setColour (t->getPhosphorColour (0.7f));
    // The font height is 12 at designHeight and scales in proportion, so twice that height gives
    // 24.
    g.setFont (t->getFont (h * 12.0f / (float) designHeight));
    g.drawFittedText (getAboutText(), textArea, juce::Justification::centred, 12, 1.0f);
}

void VersionWindowGui::drawLogo (juce::Graphics& g, const PhosphorTheme& t, juce::Rectangle<float> square) const
{
    const auto c = square.getCentre();
    // 0.45 of the side keeps the outer corners inside the square: a side of 100 gives a radius of
    // 45 and leaves 5 above and below.
    const auto r = std::min (square.getWidth(), square.getHeight()) * 0.45f;

    g.setColour (t.getPhosphorColour (0.7f));
    g.strokePath (hexagon (c, r), juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered));
    g.setColour (t.getPhosphorColour (0.4f));
    g.strokePath (hexagon (c, 0.78f * r), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered));

    const auto [first, second] = splitLogoWords (productName);

    g.setColour (t.getPhosphorColour (0.85f));
    g.setFont (t.getFont (r * 0.55f));
    g.drawText (first, roundedRect (c.x - r, c.y - 0.4f * r, 2.0f * r, 0.8f * r), juce::Justification::centred, false);

    if (second.isNotEmpty())
    {
        g.setColour (t.getPhosphorColour (0.3f));
        g.setFont (t.getFont (r * 0.2f));
        g.drawText (second, roundedRect (c.x - r, c.y + 0.25f * r, 2.0f * r, 0.3f * r),
                    juce::Justification::centred, false);
    }
}
