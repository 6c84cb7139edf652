#include "panel/N75Panel.h"

#include "processor/PluginProcessor.h"

// The linked drags (LinkedGestures): the panel hears the drags of its linked sliders and hands
// them on with the modifier keys held as each drag starts.

panelparts::LinkedControls N75Panel::makeLinkedControls()
{
    return { delayA, delayB, recirculateA, recirculateB, inputIn, inputAux, inputMaster,
             outputIn, outputAux, outputA, outputB, outputMaster, panA, panB,
             rolloffA, lowCutA, rolloffB, lowCutB,
             processor.apvts, processor.engine.linkedPairCode,
             [this] { return delaySyncKey.getToggleState(); } };
}

void N75Panel::sliderDragStarted (juce::Slider* slider)
{
    const auto mods = juce::ModifierKeys::currentModifiers;

    if (slider != nullptr)
        linkedGestures.dragStarted (*slider, { mods.isShiftDown(), mods.isCtrlDown(), mods.isAltDown() });
}

void N75Panel::sliderValueChanged (juce::Slider* slider)
{
    if (slider != nullptr)
        linkedGestures.valueChanged (*slider);
}

void N75Panel::sliderDragEnded (juce::Slider* slider)
{
    if (slider != nullptr)
        linkedGestures.dragEnded (*slider);
}

void N75Panel::endPairLinkDrag()  { linkedGestures.endPairLinkDrag(); }
void N75Panel::endBandLinkDrag()  { linkedGestures.endBandLinkDrag(); }
void N75Panel::endBalanceDrag()   { linkedGestures.endBalanceDrag(); }
