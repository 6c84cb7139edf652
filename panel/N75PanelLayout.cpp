#include "panel/N75Panel.h"

#include "windowkit/EmbeddedFonts.h"
#include "panel/PanelSkin.h"

namespace
{
    // Control indices drawn with a round highlight, and the band sliders, whose highlight follows
    // their thumb.
    bool isRoundControl (int index) noexcept         { return index == 8 || index == 9 || index == 13 || index == 14; }
    bool isBandControl (int index) noexcept          { return index >= 15 && index <= 18; }

    // What the skin's table names, on this panel.
    struct SkinReceiver : PanelSkin::Receiver
    {
        explicit SkinReceiver (N75Panel& p) : panel (p) {}

        N75Panel::MappableSlider& sliderFor (PanelSkin::Slider slider)
        {
            const std::array<N75Panel::MappableSlider*, N75Panel::numSliders> inSkinOrder {
                &panel.delayA, &panel.delayB, &panel.adjust, &panel.rate, &panel.depth, &panel.padGain, &panel.tune,
                &panel.panA, &panel.panB, &panel.multiply, &panel.inputIn, &panel.inputAux, &panel.recirculateA,
                &panel.recirculateB, &panel.inputMaster, &panel.outputIn, &panel.outputAux, &panel.outputA,
                &panel.outputB, &panel.outputMaster, &panel.vcoShape, &panel.pitch, &panel.rolloffA, &panel.lowCutA,
                &panel.rolloffB, &panel.lowCutB
            };
            return *inSkinOrder[(size_t) slider];
        }

        N75Panel::RightClickButton& keyFor (PanelSkin::Key key)
        {
            const std::array<N75Panel::RightClickButton*, 15> inSkinOrder {
                &panel.holdKey, &panel.muteKey, &panel.reverseKey, &panel.delaySyncKey, &panel.vcoSyncKey,
                &panel.powerKey, &panel.muteAKey, &panel.muteBKey, &panel.fxKey, &panel.snapModeKey,
                &panel.phaseInKey, &panel.phaseAKey, &panel.phaseBKey, &panel.delayBypassKey, &panel.echoOutKey
            };
            return *inSkinOrder[(size_t) key];
        }

        template <typename Change>
        void withLook (PanelSkin::Slider slider, Change&& change)
        {
            if (auto* look = getSliderLAF (sliderFor (slider)))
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
            if (auto* look = dynamic_cast<LAFs::ButtonLAF*> (&keyFor (key).getLookAndFeel()))
                look->setSwitchImages (off, on, mode);
        }

        void setHitRect (PanelSkin::Key key, juce::Rectangle<int> area) override { keyFor (key).hitRect = area; }

        N75Panel& panel;
    };
}

//==================================================================================================
N75Panel::MappableSlider* N75Panel::getControlSlider (int index)
{
    const std::array<MappableSlider*, numOverrideControls> byControlIndex {
        &inputIn, &inputAux, &inputMaster, &outputIn, &outputAux, &outputA, &outputB, &outputMaster,
        &panA, &panB, &tune, &pitch, &adjust, &rate, &depth, &rolloffA, &rolloffB, &lowCutA, &lowCutB,
        &recirculateA, &recirculateB
    };

    return index >= 0 && index < numOverrideControls ? byControlIndex[(size_t) index] : nullptr;
}

void N75Panel::loadSkinImages()
{
    SkinReceiver receiver (*this);
    PanelSkin::loadSkinImages (receiver);
}

//==================================================================================================
void N75Panel::resized()
{
    // Fixed places in panel units, whatever the panel's own size: the editor scales the panel.
    struct Place { juce::Component* child; int x, y, w, h; };

    const auto legend = [this] (int index) { return scaleLabels[index]; };

    const Place places[] {
        { &gainInKey, 997, 16, 52, 36 },        { &gainAuxKey, 1062, 16, 52, 36 },
        { &emulationKey, 1345, 16, 250, 36 },   { &ramKey, 1705, 16, 207, 36 },
        { &sidechainKey, 2051, 14, 84, 41 },    { &midiLearnKey, 2152, 11, 48, 48 },
        { &settingsKey, 2214, 11, 48, 48 },     { &powerKey, 58, 81, 140, 122 },
        { &holdKey, 444, 189, 78, 72 },         { &muteKey, 525, 189, 78, 72 },
        { &holdLamp, 466, 94, 62, 62 },         { &muteLamp, 547, 94, 62, 62 },
        { &reverseKey, 67, 268, 78, 72 },       { &reverseLamp, 175, 262, 62, 62 },
        { &pitch, 55, 297, 164, 295 },          { &fxKey, 220, 346, 120, 80 },
        { &snapModeKey, 220, 440, 120, 80 },    { &triggerPadPlace, 59, 512, 161, 146 },
        { &padGain, 240, 541, 45, 71 },         { &tune, 304, 541, 45, 71 },
        { &delaySyncKey, 395, 268, 78, 72 },    { &delaySyncLamp, 513, 262, 62, 62 },
        { &delayA, 438, 330, 124, 151 },        { &delayB, 438, 480, 124, 151 },
        { &vcoSyncKey, 663, 268, 78, 72 },      { &vcoSyncLamp, 780, 262, 62, 62 },
        { &vcoShape, 626, 303, 76, 246 },       { &adjust, 723, 345, 87, 114 },
        { &rate, 702, 485, 135, 161 },          { &depth, 730, 513, 78, 78 },
        { legend (0), 697, 425, 46, 24 },       { legend (1), 732, 317, 70, 24 },
        { legend (2), 792, 425, 40, 24 },       { legend (7), 690, 609, 56, 24 },
        { legend (8), 802, 609, 56, 24 },       { &inputIn, 882, 312, 76, 251 },
        { &inputAux, 949, 312, 76, 251 },       { &recirculateA, 1016, 312, 76, 251 },
        { &recirculateB, 1084, 312, 76, 251 },  { &inputMaster, 1150, 312, 76, 251 },
        { &rolloffA, 1322, 296, 246, 78 },      { &lowCutA, 1322, 296, 246, 78 },
        { &rolloffB, 1322, 364, 246, 78 },      { &lowCutB, 1322, 364, 246, 78 },
        { &multiply, 1401, 450, 105, 149 },     { legend (3), 1366, 432, 36, 24 },
        { legend (4), 1404, 407, 36, 24 },      { legend (5), 1468, 407, 36, 24 },
        { legend (6), 1508, 432, 36, 24 },      { &outputIn, 1601, 312, 76, 251 },
        { &outputAux, 1668, 312, 76, 251 },     { &outputA, 1735, 312, 76, 251 },
        { &outputB, 1803, 312, 76, 251 },       { &outputMaster, 1869, 312, 76, 251 },
        { &panA, 1763, 272, 45, 45 },           { &panB, 1831, 272, 45, 45 },
        { &muteAKey, 1740, 535, 81, 78 },       { &muteBKey, 1807, 535, 81, 78 },
        { &phaseInKey, 1950, 345, 120, 80 },    { &phaseAKey, 1950, 399, 120, 80 },
        { &phaseBKey, 1950, 453, 120, 80 },     { &delayBypassKey, 1950, 508, 120, 80 },
        { &echoOutKey, 1950, 563, 120, 80 },
    };

    for (const auto& place : places)
        place.child->setBounds (place.x, place.y, place.w, place.h);
}

void N75Panel::paint (juce::Graphics& g)
{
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

    for (int i = 0; i < numOverrideControls; ++i)
    {
        auto* control = getControlSlider (i);

        if (control == nullptr || (overrideMaskBits & (1 << i)) == 0)
            continue;

        const auto b = control->getBounds().toFloat();

        if (isRoundControl (i))
        {
            g.fillEllipse (b.getX(), b.getY(), b.getWidth(), juce::jmax (b.getWidth(), 0.0f));
        }
        else if (isBandControl (i))
        {
            const float p = control->isRotary() ? 0.0f : (float) control->getPositionOfValue (control->getValue());
            g.fillEllipse (b.getX() + p - 17.0f, b.getY() + 16.5f, 34.0f, 26.0f);
        }
        else
        {
            g.fillRoundedRectangle (b, 6.0f);
        }
    }
}
