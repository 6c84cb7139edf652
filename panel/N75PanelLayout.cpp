/*
 * Passes the skin's images and measures on to the controls, places the controls, and paints what
 * lies under and over them. Skin data comes in through SkinReceiver, which finds the control by
 * its slot and drops whatever has no matching control or look. The background goes into
 * backgroundImage, which paint() draws below the children; paintOverChildren() then adds the
 * override highlights and, last, the MIDI learn labels.
 */
#include "panel/N75Panel.h"

#include "windowkit/EmbeddedFonts.h"
#include "panel/PanelSkin.h"

//==================================================================================================
// What the skin's table names, on this panel: the controls in those skin slots.
struct N75Panel::SkinReceiver : PanelSkin::Receiver
{
    explicit SkinReceiver (N75Panel& p) : panel (p) {}

    // Runs the change at once, on the look the slider has at that moment, so the lambdas can
    // capture their arguments by reference. Sliders must have their looks before the skin is
    // loaded; otherwise the change is silently lost.
    template <typename Change>
    void withLook (PanelSkin::Slider slider, Change&& change)
    {
        if (auto* control = panel.findSlider (slider))
            if (auto* look = getSliderLAF (*control))
                change (*look);
    }

    void setBackground (juce::Image background) override { panel.backgroundImage = background; }

    void setFilmStrip (PanelSkin::Slider slider, juce::Array<juce::Image> frames) override
    {
        withLook (slider, [&] (LAFs::SliderLAF& look) { look.setFilmStrip (frames); });
    }

    void setThumbImage (PanelSkin::Slider slider, juce::Image cap, float anchorX, float anchorY) override
    {
        withLook (slider, [&] (LAFs::SliderLAF& look) { look.setThumbImage (cap, anchorX, anchorY); });
    }

    void setKnobInset (PanelSkin::Slider slider, int inset) override
    {
        withLook (slider, [&] (LAFs::SliderLAF& look) { look.knobInset = inset; });
    }

    void setLabelLift (PanelSkin::Slider slider, int lift) override
    {
        withLook (slider, [&] (LAFs::SliderLAF& look) { look.labelLift = lift; });
    }

    void setSwitchImages (PanelSkin::Key key, juce::Image off, juce::Image on, PanelSkin::ImageMode mode) override
    {
        if (auto* control = panel.findKey (key))
            if (auto* look = dynamic_cast<LAFs::ButtonLAF*> (&control->getLookAndFeel()))
                look->setSwitchImages (off, on, mode);
    }

    void setHitRect (PanelSkin::Key key, juce::Rectangle<int> area) override
    {
        if (auto* control = panel.findKey (key))
            control->hitRect = area;
    }

    N75Panel& panel;
};

//==================================================================================================
void N75Panel::loadSkinImages()
{
    // The receiver lives only for this call and holds a mere reference to the panel. The controls
    // table must be filled by now, or the look-ups find nothing to dress.
    SkinReceiver receiver (*this);
    PanelSkin::loadSkinImages (receiver);
}

//==================================================================================================
void N75Panel::resized()
{
    // Fixed places in panel units, whatever the panel's own size: the editor scales the panel.
    for (const auto& control : controls)
        if (! control.place.isEmpty())
            control.component().setBounds (control.place);
}

void N75Panel::paint (juce::Graphics& g)
{
    // Matters because the editor scales the panel: the background is then resampled as it is
    // drawn.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (backgroundImage.isValid() && ! g.getClipBounds().isEmpty())
        g.drawImageAt (backgroundImage, 0, 0);

    // The legends beside the three keys at the top, which the background leaves to the panel.
    g.setColour (juce::Colours::white);
    g.setFont (getInterFont (17.5f));
    g.drawText ("GAIN 20dB", juce::Rectangle<int> (850, 21, 136, 28), juce::Justification::centredRight, true);
    g.drawText ("EMULATION", juce::Rectangle<int> (1180, 21, 151, 28), juce::Justification::centredRight, true);
    g.drawText ("RAM", juce::Rectangle<int> (1600, 21, 96, 28), juce::Justification::centredRight, true);
}

void N75Panel::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (overrideHighlightArgb));

    // Bits with no slider row are skipped, as are those the override gesture does not hold.
    for (int bit = 0; bit < numOverrideControls; ++bit)
        if (const auto* control = findControlWithBit (bit); control != nullptr && overrideGesture.holds (bit))
            paintOverrideHighlight (g, *control);

    if (isMidiLearnActive())
        paintMidiMapLabels (g);
}

// A disc over a round control, an ellipse that follows a band slider's cap, else the control's box.
void N75Panel::paintOverrideHighlight (juce::Graphics& g, const Control& control) const
{
    const auto& slider = *control.slider();
    const auto b = slider.getBounds().toFloat();

    if (control.has (Control::roundHighlight))
    {
        // The width serves as the height too, so the disc sits at the top of a taller box: rate's
        // 135 by 161 box gets a 135 circle, and the lowest 26 units stay clear.
        g.fillEllipse (b.getX(), b.getY(), b.getWidth(), juce::jmax (b.getWidth(), 0.0f));
    }
    else if (control.role == Control::Role::bandSlider)
    {
        // A position along the track exists only for a linear slider, so a rotary one counts as 0.
        const float p = slider.isRotary() ? 0.0f : (float) slider.getPositionOfValue (slider.getValue());
        // Centres the 34 by 26 ellipse on the cap: with rolloffA at x 1322 and p at 100, it runs
        // from 1405 to 1439, around 1422.
        g.fillEllipse (b.getX() + p - 17.0f, b.getY() + 16.5f, 34.0f, 26.0f);
    }
    else
    {
        g.fillRoundedRectangle (b, 6.0f);
    }
}
