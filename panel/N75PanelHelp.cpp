#include "panel/N75Panel.h"

#include "processor/PluginProcessor.h"

// Which help line each control gives: one provider per control, registered in the order below
// (of equally deep controls under the mouse, the first registered wins). The lines are HelpTexts'.

void N75Panel::registerHelpTexts()
{
    using Provider = std::function<juce::String()>;

    const auto ofParameter = [this] (const char* parameterId) -> Provider
    {
        return [this, parameterId] { return helpTexts.lineOfParameter (parameterId); };
    };

    const auto ofKey = [] (juce::Button& key, juce::String (*line) (bool)) -> Provider
    {
        return [&key, line] { return line (key.getToggleState()); };
    };

    const auto fixed = [] (juce::String (*line)()) -> Provider
    {
        return [line] { return line(); };
    };

    // The hovered row of the selector, unless it only marks what MIDI learn would arm; the chart
    // has no rows and describes the selected algorithm.
    const Provider algorithm = [this]
    {
        const bool learning = algorithmTable.learnActive != nullptr && algorithmTable.learnActive();
        return helpTexts.algorithm (learning ? -1 : algorithmTable.hoverRow);
    };

    const std::pair<juce::Component*, Provider> providers[] {
        { &powerKey, [this] { return panelparts::HelpTexts::power (processor.parameterValues.isOn (ParamIndex::bypass)); } },
        { &algorithmTable, algorithm },
        { &algorithmChart, algorithm },
        { &sidechainKey, [this] { return helpTexts.sidechain(); } },
        { &midiLearnKey, ofKey (midiLearnKey, &panelparts::HelpTexts::midiLearn) },
        { &settingsKey, fixed (&panelparts::HelpTexts::helpMenu) },
        { &holdKey, [this] { return helpTexts.repeatHold(); } },
        { &muteKey, ofParameter (ParamIds::mute) },
        { &ledDisplay, [this] { return helpTexts.display(); } },
        { &trimScrubber, fixed (&panelparts::HelpTexts::trim) },
        { &pitch, ofParameter (ParamIds::pitch) },
        { &snapModeKey, ofKey (snapModeKey, &panelparts::HelpTexts::snapMode) },
        { &fxKey, ofKey (fxKey, &panelparts::HelpTexts::padSend) },
        { &tune, ofParameter (ParamIds::tune) },
        { &padGain, ofParameter (ParamIds::trigGain) },
        { &reverseKey, ofParameter (ParamIds::reverse) },
        { &strobe, fixed (&panelparts::HelpTexts::strobe) },
        { &triggerPad, [this] { return helpTexts.trigger(); } },
        { &delayA, [this] { return helpTexts.delay (0); } },
        { &delayB, [this] { return helpTexts.delay (1); } },
        { &delaySyncKey, ofParameter (ParamIds::delaySync) },
        { &adjust, [this] { return helpTexts.adjust(); } },
        { &depth, [this] { return helpTexts.depth(); } },
        { &rate, [this] { return helpTexts.rate(); } },
        { &vcoShape, [this] { return helpTexts.shape (getShapeRowForHelp()); } },
        { &vcoSyncKey, ofParameter (ParamIds::lfoSync) },
        { &inputIn, ofParameter (ParamIds::inMixIn) },
        { &inputAux, ofParameter (ParamIds::inMixAux) },
        { &recirculateA, ofParameter (ParamIds::recircA) },
        { &recirculateB, ofParameter (ParamIds::recircB) },
        { &inputMaster, ofParameter (ParamIds::inMixMaster) },
        { &headroomLeds, [this] { return helpTexts.headroom(); } },
        { &overloadLed, [this] { return helpTexts.overload(); } },
        { &rolloffA, ofParameter (ParamIds::rolloffA) },
        { &rolloffB, ofParameter (ParamIds::rolloffB) },
        { &lowCutA, ofParameter (ParamIds::lowCutA) },
        { &lowCutB, ofParameter (ParamIds::lowCutB) },
        { &multiply, [this] { return helpTexts.delayMultiply(); } },
        { &ramKey, ofParameter (ParamIds::ram) },
        { &emulationKey, ofParameter (ParamIds::emulation) },
        { &gainInKey, ofParameter (ParamIds::inGain) },
        { &gainAuxKey, ofParameter (ParamIds::auxGain) },
        { &echoOutKey, [this] { return helpTexts.echoOut(); } },
        { &outputIn, ofParameter (ParamIds::outMixIn) },
        { &outputAux, ofParameter (ParamIds::outMixAux) },
        { &outputA, ofParameter (ParamIds::outMixA) },
        { &outputB, ofParameter (ParamIds::outMixB) },
        { &outputMaster, ofParameter (ParamIds::outMixMaster) },
        { &muteAKey, ofParameter (ParamIds::muteOutA) },
        { &muteBKey, ofParameter (ParamIds::muteOutB) },
        { &panA, ofParameter (ParamIds::panA) },
        { &panB, ofParameter (ParamIds::panB) },
        { &phaseInKey, ofParameter (ParamIds::phaseIn) },
        { &phaseAKey, ofParameter (ParamIds::phaseA) },
        { &phaseBKey, ofParameter (ParamIds::phaseB) },
        { &delayBypassKey, [this] { return helpTexts.delayBypass (delayBypassKey.getToggleState()); } },
    };

    for (const auto& [component, provider] : providers)
        addHelpText (component, provider);
}

// The VCO SHAPE position (0 top .. 3 bottom) the line describes: while a press on the selector
// is held, the one it went down on (the drag moves the value, not the line); else the one under a
// mouse source over the selector; -1 when none is over it.
int N75Panel::getShapeRowForHelp()
{
    for (const auto& spot : getMouseSpots())
    {
        if (spot.component == nullptr || (spot.component != &vcoShape && ! vcoShape.isParentOf (spot.component)))
            continue;

        if (spot.buttonDown && shapePress.shapePressed)
            return shapePress.pressedShape;

        return getShapeIndexAt (vcoShape, vcoShape.getLocalPoint (nullptr, spot.screenPosition).y);
    }

    return -1;
}
