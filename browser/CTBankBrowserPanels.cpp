/*
 * Draws and arranges two overlay panels inside the browser, and dims and blurs the browser behind
 * them while one is up. Showing or hiding a panel fires its visibility hook, which calls
 * showScrim; that picks the open panel, paints the browser without the overlays into an image,
 * shrinks and blurs it, and hands it to the scrim together with the panel's bounds. The panels
 * measure themselves in design units, so one layout serves different widths. wireInlinePanels has
 * to run before a panel is first shown, since without its hooks no scrim appears.
 */
#include "browser/BrowserGeometry.h"
#include "browser/CTBankBrowser.h"

#include "windowkit/FontCompat.h"
#include "windowkit/UiPalette.h"
#include "storage/PresetNames.h"

#include <algorithm>

// The two inline panels (the SavePanel for names, descriptions and tags, the WarningInlinePanel
// for confirmations) and the scrim behind them: their layout, drawing and live counters, the
// hooks that keep the scrim behind whichever is open, and the order Tab walks inside them.

using browsergeometry::take;

namespace
{
    const UiPalette& palette = getUiPalette();

    constexpr int scrimReduction = 4;               // the snapshot is a quarter of the browser each way
    constexpr int scrimBlurKernelSize = 5;
    constexpr float scrimBlurRadius = 2.0f;
    // As shares of 255 these are about 45 % for the shade over the browser, 85 % for the panel's
    // shadow and 90 % for the padlock.
    constexpr juce::uint8 scrimShadeAlpha = 0x73, scrimShadowAlpha = 0xd9, lockAlpha = 0xe6;
    constexpr int minShadowRadius = 6, shadowRadiusDivisor = 30;
    // Status text may be squeezed to 85 % of its natural width before it is cut short.
    constexpr float minimumStatusSqueeze = 0.85f;
    // The panel widths at which one unit equals one pixel. A SavePanel 720 pixels wide has a scale
    // of 720 / 480 = 1.5.
    constexpr float savePanelDesignWidth = 480.0f, warningPanelDesignWidth = 576.0f;

    juce::Font defaultFont (float height)
    {
        return fontcompat::FontOptions (height);
    }

    // Left to right by x; the first of equals stays first.
    std::vector<juce::Component*> leftToRight (std::vector<juce::Component*> components)
    {
        std::stable_sort (components.begin(), components.end(),
                          [] (const juce::Component* a, const juce::Component* b) { return a->getX() < b->getX(); });
        return components;
    }

    // Insets all four sides but stops the size at zero: a rectangle 2 wide inset by 1.5 gets width
    // 0, not -1, though its corner still moves by 1.5.
    juce::Rectangle<float> shrunk (juce::Rectangle<float> r, float by)
    {
        return { r.getX() + by, r.getY() + by, juce::jmax (0.0f, r.getWidth() - 2.0f * by),
                 juce::jmax (0.0f, r.getHeight() - 2.0f * by) };
    }

    // The padlock: a rounded body with its shackle above, centred in box.
    void drawLock (juce::Graphics& g, juce::Rectangle<int> box, float k)
    {
        const auto centre = box.toFloat().getCentre();
        // With k = 1 the body runs from 2.5 above the centre to 6.5 below it, and the top of the
        // shackle reaches 10.5 above.
        const float bodyTop = centre.y - 4.5f * k + 2.0f * k;

        g.fillRoundedRectangle (centre.x - 6.5f * k, bodyTop, 13.0f * k, 9.0f * k, 1.5f * k);

        juce::Path shackle;
        shackle.startNewSubPath (centre.x - 4.0f * k, bodyTop);
        shackle.lineTo (centre.x - 4.0f * k, bodyTop - 4.0f * k);
        // JUCE measures arc angles clockwise from the top, so minus to plus a quarter turn goes
        // over the top from left to right. The arc continues the current sub-path, which joins it
        // to the left leg without a break.
        shackle.addCentredArc (centre.x, bodyTop - 4.0f * k, 4.0f * k, 4.0f * k, 0.0f,
                               -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
        shackle.lineTo (centre.x + 4.0f * k, bodyTop);
        g.strokePath (shackle, juce::PathStrokeType (1.6f * k));
    }
}

//==================================================================================================
// What both panels share.

CTBankBrowser::InlinePanel::InlinePanel (float designWidthInUnits) : designWidth (designWidthInUnits)
{
    const std::pair<juce::Button*, juce::LookAndFeel*> buttons[] { { &actionButton, &primaryLook },
                                                                   { &cancelButton, &secondaryLook } };

    for (const auto& [button, look] : buttons)
    {
        // setLookAndFeel does not take ownership, so the look has to outlive its use by the
        // button.
        button->setLookAndFeel (look);
        // The buttons start outside keyboard focus, and the hide hooks in wireInlinePanels return
        // them to that state. A click on one leaves the focus in the text field being edited.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }
}

float CTBankBrowser::InlinePanel::unitScale() const
{
    return (float) getWidth() / designWidth;
}

// Layout and painting both take their whole-pixel lengths from here, so an area worked out in
// paint() matches the room resized() left for it. Fonts and strokes use the fractional unitScale()
// instead.
int CTBankBrowser::InlinePanel::scaled (float units) const
{
    return browsergeometry::scaledUnits (units, unitScale());
}

// JUCE calls this on a real change only. Calling setVisible (true) on a panel already showing does
// not reach the hook, so the scrim keeps its old snapshot.
void CTBankBrowser::InlinePanel::visibilityChanged()
{
    if (visibilityHook)
        visibilityHook (isVisible());
}

void CTBankBrowser::InlinePanel::broughtToFront()
{
    if (broughtToFrontHook)
        broughtToFrontHook();
}

// Fills the row from its right edge: cancel first, then the gap, then the action button, so in a
// narrow row cancel gets its width first. At scale 1 in a row ending at x = 468, cancel starts at
// 378 and the action button covers 280 to 370.
void CTBankBrowser::InlinePanel::placeButtons (juce::Rectangle<int> row)
{
    int widthLeft = row.getWidth(), right = row.getRight();

    const int cancelWidth = take (widthLeft, scaled (90.0f));
    right -= cancelWidth;
    cancelButton.setBounds (right, row.getY(), cancelWidth, row.getHeight());
    right -= take (widthLeft, scaled (8.0f));
    const int actionWidth = take (widthLeft, scaled (90.0f));
    actionButton.setBounds (right - actionWidth, row.getY(), actionWidth, row.getHeight());
}

//==================================================================================================
// The SavePanel.

CTBankBrowser::SavePanel::SavePanel() : InlinePanel (savePanelDesignWidth)
{
    for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel })
    {
        label->setFont (defaultFont (10.0f));
        addAndMakeVisible (*label);
    }

    nameEditor.setSelectAllWhenFocused (true);
    descriptionEditor.setMultiLine (true, true);
    descriptionEditor.setReturnKeyStartsNewLine (true);

    // Escape and Return go on to the browser, which closes or confirms (the description keeps
    // Return for its new lines).
    for (auto* field : { &nameEditor, &descriptionEditor, &tagsEditor })
    {
        field->setEscapeAndReturnKeysConsumed (false);
        addAndMakeVisible (*field);
    }

    for (auto* counter : { &descriptionCounter, &tagCounter })
    {
        counter->setJustificationType (juce::Justification::centredRight);
        counter->setFont (defaultFont (10.0f));
        // Clicks pass through the counters to whatever lies beneath them.
        counter->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*counter);
    }
}

// Measures the text as one line at 12 units against the panel width less both margins; at design
// width that limit is 480 - 24 = 456 pixels. resized() places the fields by this answer, so a new
// explanation that crosses the limit needs another resized() to move them.
bool CTBankBrowser::SavePanel::isExplanationTwoLines() const
{
    const float k = unitScale();
    const int width = juce::jmax (0, getWidth() - 2 * scaled (12.0f));
    return fontcompat::getStringWidth (defaultFont (12.0f * k), explanation) > (float) width;
}

// A second line grows upwards, so the bottom edge stays put above the buttons. In a panel 300 high
// at scale 1, one line covers y 248 to 264 and two lines cover 233 to 264, with the buttons
// starting at 266.
juce::Rectangle<int> CTBankBrowser::SavePanel::getExplanationArea() const
{
    const int extra = isExplanationTwoLines() ? scaled (15.0f) : 0;
    return { scaled (12.0f), getHeight() - scaled (52.0f) - extra, juce::jmax (0, getWidth() - 2 * scaled (12.0f)),
             juce::jmax (0, scaled (16.0f)) + extra };
}

// The status text gets the gap between the tags field and the explanation, so the answer is
// meaningful only after resized() has placed tagsEditor. A gap under 10 units gives an empty area,
// and paint() then draws no status.
juce::Rectangle<int> CTBankBrowser::SavePanel::getStatusArea() const
{
    const int top = tagsEditor.getBottom() + scaled (4.0f);
    const int bottom = getExplanationArea().getY() - scaled (2.0f);

    if (bottom - top < scaled (10.0f))
        return {};

    return { scaled (12.0f), top, juce::jmax (0, getWidth() - 2 * scaled (12.0f)), bottom - top };
}

void CTBankBrowser::SavePanel::resized()
{
    const float k = unitScale();

    for (auto* label : { &nameLabel, &descriptionLabel, &tagsLabel, &descriptionCounter, &tagCounter })
        label->setFont (defaultFont (10.0f * k));

    // applyFontToAllText also restyles text already typed; setFont alone would affect only what is
    // entered later.
    for (auto* field : { &nameEditor, &descriptionEditor, &tagsEditor })
        field->applyFontToAllText (defaultFont (14.0f * k));

    const int mx = scaled (12.0f), my = scaled (10.0f);
    const int w = juce::jmax (0, getWidth() - 2 * mx), innerHeight = juce::jmax (0, getHeight() - 2 * my);
    int remaining = innerHeight, y = my;

    // Cuts rows from the top down, charging each to the height that remains, so that in a panel
    // too short for the layout the later rows shrink instead of running past the bottom margin.
    // Calls whose result is dropped are gaps.
    const auto nextRow = [&] (int want)
    {
        const juce::Rectangle<int> row (mx, y, w, take (remaining, want));
        y += row.getHeight();
        return row;
    };

    nameLabel.setBounds (nextRow (scaled (14.0f)));

    auto nameRow = nextRow (scaled (22.0f));
    // The padlock's space is taken off whether or not the name is locked, so the name field keeps
    // its width when the lock comes and goes.
    lockBox = nameRow.removeFromRight (juce::jmin (w, scaled (26.0f)));
    nameEditor.setBounds (nameRow);

    nextRow (scaled (6.0f));
    auto descriptionRow = nextRow (scaled (14.0f));
    descriptionCounter.setBounds (descriptionRow.removeFromRight (juce::jmin (w, scaled (56.0f))));
    descriptionLabel.setBounds (descriptionRow);

    // The description takes what the rows below and the explanation leave of the panel.
    const int explanationTop = getExplanationArea().getY();
    // The 42 units are the gap, label row and field of the tags below; the 30 keep room for the
    // status text. In a panel 300 high at scale 1, y is 66 and the explanation starts at 248, so
    // the height is 248 - 30 - 42 - 66 = 110. The tags field then ends at 218 and the status area
    // covers 222 to 246. In low panels the minimum of 52 wins and eats into the status area.
    descriptionEditor.setBounds (
        nextRow (juce::jmax (scaled (52.0f), explanationTop - scaled (30.0f) - scaled (42.0f) - y)));

    nextRow (scaled (6.0f));
    auto tagsRow = nextRow (scaled (14.0f));
    tagCounter.setBounds (tagsRow.removeFromRight (juce::jmin (w, scaled (56.0f))));
    tagsLabel.setBounds (tagsRow);
    tagsEditor.setBounds (nextRow (scaled (22.0f)));

    // Limited to what the rows above left over, so the buttons get thinner in a short panel rather
    // than covering the tags field.
    const int buttonHeight = juce::jmin (scaled (24.0f), remaining);
    placeButtons ({ mx, my + innerHeight - buttonHeight, w, buttonHeight });
}

bool CTBankBrowser::SavePanel::isNameLocked() const
{
    return nameEditor.isReadOnly() || ! nameEditor.isEnabled();
}

// Locks or frees the name field and matches its text colour. Unlocking removes the colour
// override, so the look and feel's colour applies again.
void CTBankBrowser::SavePanel::setNameEditable (bool editable)
{
    nameEditor.setReadOnly (! editable);

    if (editable)
        nameEditor.removeColour (juce::TextEditor::textColourId);
    else
        nameEditor.setColour (juce::TextEditor::textColourId, palette[UiPalette::readOnlyText]);

    // Existing text keeps its old colour until it is recoloured, so this must follow the change of
    // override above. Passing false keeps the looked-up colour from being stored as a new
    // override, which would undo removeColour.
    nameEditor.applyColourToAllText (nameEditor.findColour (juce::TextEditor::textColourId), false);
    // The padlock is painted by the panel, not by the editor, so the panel itself has to repaint.
    repaint();
}

// Leaves just the name row and the buttons when show is false. Bounds are not touched, so the
// status area, which is measured from the tags field, stays where it was.
void CTBankBrowser::SavePanel::showPresetFields (bool show)
{
    for (auto* c : std::initializer_list<juce::Component*> { &descriptionLabel, &descriptionEditor, &descriptionCounter,
                                                             &tagsLabel, &tagsEditor, &tagCounter })
        c->setVisible (show);
}

void CTBankBrowser::SavePanel::paint (juce::Graphics& g)
{
    const float k = unitScale();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (palette[UiPalette::inlinePanelFill]);
    g.fillRoundedRectangle (bounds, 6.0f * k);
    g.setColour (palette[UiPalette::mainText]);
    // Insetting by half the stroke width (1.25 of 2.5) keeps the whole border inside the panel,
    // where it is not clipped.
    g.drawRoundedRectangle (shrunk (bounds, 1.25f * k), 6.0f * k, 2.5f * k);

    g.setColour (palette[UiPalette::dimText]);

    if (const auto area = getExplanationArea(); explanation.isNotEmpty())
    {
        g.setFont (defaultFont (12.0f * k));

        // A taller area means getExplanationArea added the second line. That text wraps over two
        // lines without being squeezed; a single line ends in an ellipsis if it does not fit.
        if (area.getHeight() > scaled (16.0f))
            g.drawFittedText (explanation, area, juce::Justification::centredLeft, 2, 1.0f);
        else
            g.drawText (explanation, area, juce::Justification::centredLeft, true);
    }

    if (const auto area = getStatusArea(); statusText.isNotEmpty() && ! area.isEmpty())
    {
        g.setFont (defaultFont (10.0f * k));
        // One line for each 12 units: the usual gap of 24 units holds two. The inner jmax prevents
        // a division by zero in a tiny panel, the outer one keeps at least one line.
        const int lines = juce::jmax (1, area.getHeight() / juce::jmax (1, scaled (12.0f)));
        g.drawFittedText (statusText, area, juce::Justification::topLeft, lines, minimumStatusSqueeze);
    }

    if (isNameLocked() && ! lockBox.isEmpty())
    {
        g.setColour (palette[UiPalette::dimText].withAlpha (lockAlpha));
        drawLock (g, lockBox, k);
    }
}

//==================================================================================================
// The WarningInlinePanel.

CTBankBrowser::WarningInlinePanel::WarningInlinePanel() : InlinePanel (warningPanelDesignWidth)
{
    actionButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { cancel(); };
    setVisible (false);
}

// Does not close the panel itself; that is up to the hook.
void CTBankBrowser::WarningInlinePanel::confirm()
{
    if (confirmHook)
        confirmHook();
}

// A cancelHook replaces the default of hiding the panel, so it takes over the closing as well.
void CTBankBrowser::WarningInlinePanel::cancel()
{
    if (cancelHook)
        cancelHook();
    else
        setVisible (false);
}

void CTBankBrowser::WarningInlinePanel::resized()
{
    const int innerHeight = juce::jmax (0, getHeight() - 2 * scaled (12.0f));
    const int buttonHeight = juce::jmin (innerHeight, scaled (24.0f));
    const int rowWidth = juce::jmax (0, getWidth() - 2 * scaled (16.0f));

    // Each layout shows the cancel button again, so code that wants it hidden must hide it after
    // the last resize.
    cancelButton.setVisible (true);
    placeButtons ({ scaled (16.0f), scaled (12.0f) + innerHeight - buttonHeight, rowWidth, buttonHeight });
}

void CTBankBrowser::WarningInlinePanel::paint (juce::Graphics& g)
{
    const float k = unitScale();
    const auto bounds = getLocalBounds().toFloat();
    const int innerHeight = juce::jmax (0, getHeight() - 2 * scaled (12.0f));

    g.setColour (palette[UiPalette::inlinePanelFill]);
    g.fillRoundedRectangle (bounds, 6.0f * k);
    g.setColour (palette[UiPalette::outline]);
    g.drawRoundedRectangle (bounds, 6.0f * k, 1.4f * k);

    g.setColour (palette[UiPalette::mainText]);
    g.setFont (defaultFont (12.0f * k));
    // The 32 units held back are the 24 of the buttons plus a gap of 8. In a panel 120 high at
    // scale 1 the message covers y 12 to 76 and the buttons start at 84.
    g.drawFittedText (message, scaled (16.0f), scaled (12.0f), juce::jmax (0, getWidth() - 2 * scaled (16.0f)),
                      juce::jmax (0, innerHeight - scaled (32.0f)), juce::Justification::centredTop, 4);
}

//==================================================================================================
// The scrim.

CTBankBrowser::SaveScrim::SaveScrim()
{
    // The scrim takes the clicks that miss the panel, so the controls behind it cannot be used
    // while it shows.
    setInterceptsMouseClicks (true, false);
}

void CTBankBrowser::SaveScrim::paint (juce::Graphics& g)
{
    if (snapshot.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        // Stretches the reduced snapshot back over the whole browser; the blur hides the enlarged
        // pixels.
        g.drawImage (snapshot, getLocalBounds().toFloat());
    }

    g.fillAll (palette[UiPalette::scrimShade].withAlpha (scrimShadeAlpha));

    // panelBounds is in browser coordinates, which fit here because the scrim starts at the
    // browser's own origin. The radius grows with the panel: 480 wide gives 480 / 30 = 16, while
    // 150 would give 5 and is raised to 6.
    if (! panelBounds.isEmpty())
        juce::DropShadow (palette[UiPalette::scrimShade].withAlpha (scrimShadowAlpha),
                          juce::jmax (minShadowRadius, panelBounds.getWidth() / shadowRadiusDivisor), {})
            .drawForRectangle (g, panelBounds);
}

//==================================================================================================
// The browser around its panels.

void CTBankBrowser::wireInlinePanels()
{
    // Children added later lie in front, so the scrim starts at the back and warningPanel, added
    // last, on top.
    addChildComponent (scrim);
    addChildComponent (savePanel);

    savePanel.visibilityHook = [this] (bool visible)
    {
        if (! visible)
            for (auto* button : { &savePanel.actionButton, &savePanel.cancelButton })
                button->setWantsKeyboardFocus (false);

        // Asks about both panels instead of using visible: when a warning closes over an open
        // SavePanel, the scrim must be rebuilt for that panel and not removed.
        showScrim (isInlinePanelOpen());
    };

    warningPanel.visibilityHook = [this] (bool visible)
    {
        if (! visible)
            for (auto* button : { &warningPanel.actionButton, &warningPanel.cancelButton })
                button->setWantsKeyboardFocus (false);

        showScrim (isInlinePanelOpen());
    };

    // Slips the scrim directly beneath the open panel again after toFront has changed the order of
    // the children.
    const auto keepScrimBehind = [this]
    {
        if (auto* panel = getOpenInlinePanel(); panel != nullptr && scrim.isVisible())
            scrim.toBehind (panel);
    };

    savePanel.broughtToFrontHook = keepScrimBehind;
    warningPanel.broughtToFrontHook = keepScrimBehind;

    savePanel.descriptionEditor.onTextChange = [this] { updateDescriptionCounter(); };
    savePanel.tagsEditor.onTextChange = [this] { updateTagCounter(); };
    savePanel.cancelButton.onClick = [this] { closeSavePanel(); };

    addChildComponent (warningPanel);
}

void CTBankBrowser::initialisePanelLook()
{
    for (auto* label : { &savePanel.nameLabel, &savePanel.descriptionLabel, &savePanel.tagsLabel })
        label->setColour (juce::Label::textColourId, palette[UiPalette::dimText]);

    for (auto* field : { &savePanel.nameEditor, &savePanel.descriptionEditor, &savePanel.tagsEditor })
    {
        field->setColour (juce::TextEditor::backgroundColourId, palette[UiPalette::panelFieldFill]);
        field->setColour (juce::TextEditor::outlineColourId, palette[UiPalette::outline]);
        field->setColour (juce::TextEditor::focusedOutlineColourId, palette[UiPalette::accent]);
        field->setColour (juce::CaretComponent::caretColourId, palette[UiPalette::brightAccent]);
    }

    // Confirm buttons carry whichever text colour stands out more from their fill.
    const auto confirmFill = palette[UiPalette::brightAccent];
    const auto light = palette[UiPalette::mainText], dark = palette[UiPalette::inlinePanelFill];
    // Compares perceived brightness. With a fill of 0.7, a light text of 0.9 is 0.2 away and a
    // dark one of 0.1 is 0.6 away, so dark is chosen; a tie goes to light.
    const auto distance = [&confirmFill] (juce::Colour c)
    { return std::abs (c.getPerceivedBrightness() - confirmFill.getPerceivedBrightness()); };
    const auto confirmText = distance (dark) > distance (light) ? dark : light;

    for (auto* button : { &savePanel.actionButton, &warningPanel.actionButton })
    {
        button->setColour (juce::TextButton::buttonColourId, confirmFill);
        button->setColour (juce::TextButton::textColourOffId, confirmText);
    }

    for (auto* button : { &savePanel.cancelButton, &warningPanel.cancelButton })
    {
        button->setColour (juce::TextButton::buttonColourId, palette[UiPalette::dimText]);
        button->setColour (juce::TextButton::textColourOffId, palette[UiPalette::mainText]);
    }

    updateDescriptionCounter();
    updateTagCounter();
}

// Hiding comes first and, through the visibility hook, removes the scrim or rebuilds it for an
// open warning. The mode flags are cleared even if the panel was already hidden, so this can be
// called at any time. The text in the fields stays.
void CTBankBrowser::closeSavePanel()
{
    savePanel.setVisible (false);
    savePanel.renaming = false;
    savePanel.editingDescription = false;
    savePanel.folderPanel = false;
}

bool CTBankBrowser::isInlinePanelOpen() const
{
    return savePanel.isVisible() || warningPanel.isVisible();
}

// When both panels are visible the warning wins, so the scrim lies beneath it and Tab stays inside
// it.
juce::Component* CTBankBrowser::getOpenInlinePanel()
{
    if (warningPanel.isVisible())
        return &warningPanel;

    return savePanel.isVisible() ? &savePanel : nullptr;
}

// The order matters: a hidden component cannot take keyboard focus, so the panel is shown and
// raised before the field asks for it. Showing it also takes the scrim's snapshot.
void CTBankBrowser::openSavePanel (juce::TextEditor& field)
{
    savePanel.setVisible (true);
    savePanel.toFront (true);
    field.grabKeyboardFocus();
}

// Paints the browser by hand in JUCE's own order, leaving out both panels and the scrim. With them
// in the picture, a rebuilt snapshot would contain the old shade and the panel itself.
void CTBankBrowser::paintForScrim (juce::Graphics& g)
{
    paint (g);

    for (auto* child : getChildren())
    {
        if (! child->isVisible() || child == &savePanel || child == &warningPanel || child == &scrim)
            continue;

        const juce::Graphics::ScopedSaveState saved (g);
        // Clip before moving the origin: getBounds() is in browser coordinates, and after
        // setOrigin a child at (10, 20) would be clipped at (20, 40). The saved state undoes both
        // for the next child.
        g.reduceClipRegion (child->getBounds());
        g.setOrigin (child->getPosition());
        child->paintEntireComponent (g, true);
    }

    paintOverChildren (g);
}

void CTBankBrowser::showScrim (bool show)
{
    auto* panel = show ? getOpenInlinePanel() : nullptr;

    if (panel == nullptr)
    {
        scrim.setVisible (false);
        // Drops the image, so no memory is held while the panels are closed.
        scrim.snapshot = {};
        return;
    }

    // At least one pixel each way, because an image without size cannot be drawn into.
    juce::Image whole (juce::Image::ARGB, juce::jmax (1, getWidth()), juce::jmax (1, getHeight()), true);
    {
        // The block ends the Graphics before the image is read, so that its drawing is complete.
        juce::Graphics g (whole);
        paintForScrim (g);
    }

    // The blur works on a sixteenth of the pixels.
    const auto reduced = whole.rescaled (juce::jmax (1, whole.getWidth() / scrimReduction),
                                         juce::jmax (1, whole.getHeight() / scrimReduction),
                                         juce::Graphics::highResamplingQuality);
    // applyToImage needs a separate destination of the same size and format as its source. For a
    // browser of 1200 by 800 that is 300 by 200, where the kernel of 5 pixels spans 20 of the
    // browser's.
    juce::Image blurred (juce::Image::ARGB, reduced.getWidth(), reduced.getHeight(), true);
    juce::ImageConvolutionKernel kernel (scrimBlurKernelSize);
    kernel.createGaussianBlur (scrimBlurRadius);
    kernel.applyToImage (blurred, reduced, reduced.getBounds());

    scrim.snapshot = blurred;
    // A copy of the bounds at this moment; if the panel moves or resizes, showScrim has to run
    // again to move the shadow.
    scrim.panelBounds = panel->getBounds();
    scrim.setBounds (getLocalBounds());
    scrim.setVisible (true);
    scrim.toBehind (panel);
    scrim.repaint();
}

//==================================================================================================
// Counters.

void CTBankBrowser::updateDescriptionCounter()
{
    // Surrounding blanks and line breaks are not counted. The number goes below zero when the text
    // is too long: three characters over shows -3 in the accent colour.
    const int left = maxDescriptionCharacters - savePanel.descriptionEditor.getText().trim().length();
    auto& counter = savePanel.descriptionCounter;
    counter.setText (juce::String (left), juce::dontSendNotification);
    counter.setColour (juce::Label::textColourId, palette[left < 0 ? UiPalette::accent : UiPalette::dimText]);
}

void CTBankBrowser::updateTagCounter()
{
    const int tags = splitTags (savePanel.tagsEditor.getText()).size();
    auto& counter = savePanel.tagCounter;
    counter.setText (juce::String (tags) + " / " + juce::String (maxTagsPerPreset), juce::dontSendNotification);
    // Reaching the limit exactly is still fine; the accent colour starts one tag above it.
    counter.setColour (juce::Label::textColourId,
                       palette[tags > maxTagsPerPreset ? UiPalette::accent : UiPalette::dimText]);
}

//==================================================================================================
// Tab inside an open panel.

juce::Component* CTBankBrowser::getPanelFocusOrder (juce::Component* current, bool forward)
{
    // Lists the stops of the open panel in order, finds the current one and steps from it,
    // wrapping at both ends. Read-only, hidden and disabled fields are left out, so with a locked
    // name the SavePanel starts at the description.
    std::vector<juce::Component*> stops;

    const auto takesFocus = [] (const juce::Component& c) { return c.isVisible() && c.isEnabled(); };

    if (warningPanel.isVisible())
    {
        stops = leftToRight ({ &warningPanel.actionButton, &warningPanel.cancelButton });
    }
    else if (savePanel.isVisible())
    {
        for (auto* field : { &savePanel.nameEditor, &savePanel.descriptionEditor, &savePanel.tagsEditor })
            if (takesFocus (*field) && ! field->isReadOnly())
                stops.push_back (field);

        for (auto* button : leftToRight ({ &savePanel.actionButton, &savePanel.cancelButton }))
            if (takesFocus (*button))
                stops.push_back (button);
    }

    if (stops.empty())
        return nullptr;

    int at = -1;

    for (int i = 0; i < (int) stops.size(); ++i)
        if (current != nullptr && (stops[(size_t) i] == current || stops[(size_t) i]->isParentOf (current)))
            at = i;

    const int n = (int) stops.size();

    // Focus outside the panel enters at the first stop going forward and at the last going back.
    if (at < 0)
        return forward ? stops.front() : stops.back();

    // Adding n - 1 steps back without a negative remainder. With five stops, forward from 4 gives
    // 5 % 5 = 0 and back from 0 gives 4 % 5 = 4.
    return stops[(size_t) ((at + (forward ? 1 : n - 1)) % n)];
}
