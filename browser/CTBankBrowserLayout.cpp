/*
 * Turns the component's current size into bounds, fonts, painted shapes and one clickable text.
 * initialiseLook colours the child controls, resized shares out the width and height among them,
 * and paint draws the surface they sit on. The status band is no child: getStatusBand computes it
 * for both paint and the hit test, while resized merely leaves room for it. Those two calculations
 * use the same design sizes and have to be changed together. A mouse release over the band passes
 * through isOverStatusName before it reaches renameClicked.
 */
#include "browser/BrowserGeometry.h"
#include "browser/CTBankBrowser.h"

#include "windowkit/FontCompat.h"
#include "windowkit/UiPalette.h"

#include <cmath>

// The browser's colours, what it paints itself (background, border, status band and text), where
// every child goes, and the click on the status name. Sizes in design units of a browser 720
// units wide, recomputed from the width in every paint, layout and hit test.

using browsergeometry::take;

//==================================================================================================
int CTBankBrowser::scaled (float designUnits) const
{
    // The factor is 1 at the design width; at one and a half times that width, 10 design units
    // become 15 pixels.
    return browsergeometry::scaledUnits (designUnits, (float) getWidth() / designWidth);
}

std::vector<juce::Component*> CTBankBrowser::getButtonRow()
{
    // The order here is the order on screen, left to right. resized divides the width by six
    // buttons and five gaps, so adding or removing an entry means changing those numbers too.
    return { &newFolderButton, &saveButton, &saveAsButton, &renameButton, &deleteButton, &closeButton };
}

void CTBankBrowser::initialiseLook()
{
    // Colours set on a component win over those of its look-and-feel, so the look's table is only
    // the fallback for what is set below.
    const auto& p = getUiPalette();
    look.setColourScheme();

    const std::pair<int, UiPalette::Entry> searchColours[] {
        { juce::TextEditor::backgroundColourId, UiPalette::fieldFill },
        { juce::TextEditor::textColourId, UiPalette::mainText },
        { juce::TextEditor::highlightedTextColourId, UiPalette::mainText },
        { juce::TextEditor::highlightColourId, UiPalette::selectionFill },
        { juce::TextEditor::outlineColourId, UiPalette::outline },
        { juce::TextEditor::focusedOutlineColourId, UiPalette::accent },
        { juce::CaretComponent::caretColourId, UiPalette::brightAccent },
    };

    for (const auto& [id, entry] : searchColours)
        searchBox.setColour (id, p[entry]);

    // The placeholder and its colour are set in one call, so the current text is read back and
    // passed in unchanged.
    searchBox.setTextToShowWhenEmpty (searchBox.getTextToShowWhenEmpty(), p[UiPalette::placeholderText]);

    // The casts give both lists one common type, which the braced list needs because their own
    // classes differ.
    for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
    {
        list->setColour (juce::ListBox::backgroundColourId, p[UiPalette::fieldFill]);
        list->setColour (juce::ListBox::outlineColourId, p[UiPalette::outline]);
    }

    for (auto* button : getButtonRow())
    {
        button->setColour (juce::TextButton::buttonColourId, p[UiPalette::buttonFill]);
        button->setColour (juce::TextButton::textColourOffId, p[UiPalette::mainText]);
    }

    // These two are toggles: textColourOnId shows the accent while they are on. The buttons of the
    // row get no such colour.
    for (auto* button : { &tagsButton, &starButton })
    {
        button->setColour (juce::TextButton::buttonColourId, p[UiPalette::buttonFill]);
        button->setColour (juce::TextButton::textColourOffId, p[UiPalette::mainText]);
        button->setColour (juce::TextButton::textColourOnId, p[UiPalette::accent]);
    }

    searchCountLabel.setColour (juce::Label::textColourId, p[UiPalette::dimText]);
    initialisePanelLook();
}

//==================================================================================================
juce::Rectangle<int> CTBankBrowser::getStatusBand() const
{
    const int m = scaled (10.0f);
    const int h = juce::jmax (0, getHeight() - 2 * m);
    // Removes the button row and the gap above it, 24 + 6 units in resized. With an inner height
    // of 480 pixels at factor 1, h1 is 450, b is 38 and the band starts at 10 + 450 - 38 = 422.
    const int h1 = h - juce::jmin (h, scaled (30.0f));
    const int b = juce::jmin (h1, scaled (38.0f));
    return { m, m + h1 - b, juce::jmax (0, getWidth() - 2 * m), b };
}

void CTBankBrowser::paint (juce::Graphics& g)
{
    const auto& palette = getUiPalette();
    // The unrounded factor serves radii, line widths and font sizes; positions go through scaled
    // to land on whole pixels.
    const float s = (float) getWidth() / designWidth;
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette[UiPalette::browserFill]);
    g.fillRoundedRectangle (bounds, 8.0f * s);
    g.setColour (palette[UiPalette::outline]);
    g.drawRoundedRectangle (bounds, 8.0f * s, 1.4f * s);

    const auto band = getStatusBand();
    g.setColour (palette[UiPalette::wellFill]);
    g.fillRoundedRectangle (band.toFloat(), 4.0f * s);

    // The margin keeps the text off the rounded corners; a long text may wrap to two lines.
    const auto textArea = band.reduced (scaled (10.0f), scaled (4.0f));

    g.setColour (palette[UiPalette::statusLineText]);
    g.setFont (fontcompat::FontOptions (15.0f * s));
    g.drawFittedText (getStatusLineText(), textArea, juce::Justification::centredLeft, 2);
}

void CTBankBrowser::resized()
{
    const float s = (float) getWidth() / designWidth;
    const int m = scaled (10.0f);
    const int x0 = m, y0 = m;
    const int w0 = juce::jmax (0, getWidth() - 2 * m), h0 = juce::jmax (0, getHeight() - 2 * m);

    // The search row, laid out from its right end.
    int rowWidth = w0, heightLeft = h0;
    // take hands out a piece and lowers the amount left, so the order of the calls decides which
    // parts are served first when space is short.
    const int t = take (heightLeft, scaled (22.0f));
    int right = x0 + w0;

    // Each call moves right past the placed component and its gap, so the components must be
    // placed from right to left. With 700 pixels to share at factor 1, the count covers 620 to
    // 710, the star 590 to 612 and the tags button 492 to 582, leaving 474 for the search box.
    const auto placeFromRight = [&] (juce::Component& c, int want)
    {
        const int w = take (rowWidth, want);
        right -= w;
        c.setBounds (right, y0, w, t);
        right -= take (rowWidth, scaled (8.0f));
    };

    placeFromRight (searchCountLabel, scaled (90.0f));
    // The row height is also the width, which keeps the star button square.
    placeFromRight (starButton, t);
    placeFromRight (tagsButton, scaled (90.0f));
    searchBox.setBounds (x0, y0, rowWidth, t);

    const juce::Font searchFont = fontcompat::FontOptions (15.0f * s);
    searchBox.setFont (searchFont);
    const auto border = searchBox.getBorder();
    const int textHeight = (int) std::ceil (searchFont.getHeight());
    // Keeps the usual indent of 4 while the line fits; otherwise the spare height is halved. With
    // t = 22, borders of 1 and a text height of 18, 1 + 4 + 18 exceeds 21, so the indent becomes
    // 1.
    const int topIndent = border.getTop() + 4 + textHeight <= t - border.getBottom()
                            ? 4
                            : juce::jmax (0, (t - border.getTop() - border.getBottom() - textHeight) / 2);
    searchBox.setIndents (searchBox.getLeftIndent(), topIndent);

    searchCountLabel.setFont (fontcompat::FontOptions (10.0f * s));

    // The lists, the status band and the button row below it.
    const int listsTop = y0 + t + take (heightLeft, scaled (6.0f));
    const int buttonHeight = take (heightLeft, scaled (24.0f));
    // The discarded results reserve the gap, the status band and another gap. The lists get
    // whatever height remains, so they absorb changes in the browser's height.
    take (heightLeft, scaled (6.0f));
    take (heightLeft, scaled (38.0f));
    take (heightLeft, scaled (6.0f));
    const int listsHeight = heightLeft;

    int listWidth = w0;
    const int catsWidth = take (listWidth, scaled (190.0f));
    const int gap = take (listWidth, scaled (8.0f));
    cats.setBounds (x0, listsTop, catsWidth, listsHeight);
    files.setBounds (x0 + catsWidth + gap, listsTop, listWidth, listsHeight);

    for (auto* list : { static_cast<juce::ListBox*> (&cats), static_cast<juce::ListBox*> (&files) })
    {
        // A row height of at least 1 holds even when the browser has no width yet and every scaled
        // size is tiny.
        list->setRowHeight (juce::jmax (1, scaled (24.0f)));
        list->updateContent();
    }

    const int buttonTop = y0 + h0 - buttonHeight;
    // The division rounds down: (700 - 30) / 6 gives 111, and the 4 pixels left over stay free at
    // the right end.
    const int buttonWidth = juce::jmax (0, (w0 - 5 * scaled (6.0f)) / 6);
    int buttonRowLeft = w0, x = x0;

    for (auto* button : getButtonRow())
    {
        const int w = take (buttonRowLeft, buttonWidth);
        button->setBounds (x, buttonTop, w, buttonHeight);
        x += w + take (buttonRowLeft, scaled (6.0f));
    }

    const int W = getWidth(), H = getHeight();
    // The same rounded margin is subtracted on both sides, so the panel stays centred.
    savePanel.setBounds (W / 6, H / 8, juce::jmax (0, W - 2 * (W / 6)), juce::jmax (0, H - 2 * (H / 8)));
    warningPanel.setBounds (juce::roundToInt (0.1f * (float) W), juce::roundToInt (0.3f * (float) H),
                            juce::roundToInt (0.8f * (float) W), juce::roundToInt (0.4f * (float) H));

    // A new size needs a new picture behind the open panel.
    if (scrim.isVisible())
        showScrim (true);
}

//==================================================================================================
bool CTBankBrowser::isOverStatusName (juce::Point<int> position) const
{
    // Right and bottom edges are exclusive, so a band from 422 with height 38 ends at pixel 459.
    const auto band = getStatusBand();
    const bool inBand = position.x >= band.getX() && position.x < band.getRight() && position.y >= band.getY()
                     && position.y < band.getBottom();

    // The band counts as a name only while it can be showing the selected preset: no open panel,
    // no live message, no hover hint and a selected row that is still listed.
    return inBand && ! savePanel.isVisible() && ! warningPanel.isVisible()
        && ! status.isMessageLive() && status.hoverHint().isEmpty() && getSelectedPresetRow() >= 0;
}

void CTBankBrowser::mouseMove (const juce::MouseEvent& e)
{
    // The event is converted to the browser's coordinates first, since the band is measured in
    // those.
    const bool overName = isOverStatusName (e.getEventRelativeTo (this).getPosition());
    setMouseCursor (overName ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void CTBankBrowser::mouseUp (const juce::MouseEvent& e)
{
    // The status name renames the selected preset: the preset is what was acted on last.
    if (isOverStatusName (e.getEventRelativeTo (this).getPosition()))
    {
        // Set before renameClicked so that the preset list, not the folder list, is marked as the
        // active one.
        folderListActive = false;
        renameClicked();
    }
}
