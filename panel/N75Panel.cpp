#include "panel/N75Panel.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    // The switches that MIDI notes and the footswitch flip on the processor side: their keys
    // follow PluginProcessor::getSwitchState instead of an attachment.
    bool isProcessorSideSwitch (const juce::String& id)
    {
        return id == ParamIds::hold || id == ParamIds::mute || id == ParamIds::delayBypass || id == ParamIds::sidechain
            || id == ParamIds::reverse;
    }

    // Alt stays free for the fine drag: no single-click modifier returns a control to its value.
    void setDoubleClickValue (juce::Slider& slider, double value)
    {
        slider.setDoubleClickReturnValue (true, value, juce::ModifierKeys());
    }

    // The shape selector: value 0 at the top of the vertical track, 3 at the bottom, whole steps.
    juce::NormalisableRange<double> makeInvertedShapeRange()
    {
        juce::NormalisableRange<double> range (
            0.0, 3.0,
            [] (double start, double end, double proportion) { return end - (end - start) * proportion; },
            [] (double start, double end, double value) { return 1.0 - (value - start) / (end - start); },
            [] (double start, double end, double value) { return juce::jlimit (start, end, (double) std::round (value)); });
        range.interval = 1.0;
        return range;
    }
}

//==================================================================================================
N75Panel::N75Panel (PluginProcessor& p) : processor (p)
{
    buildScaleLabels();
    buildKnobs();
    buildFaders();

    for (auto* slider : getListenedSliders())
        slider->addListener (this);

    for (auto* fader : { &inputIn, &inputAux, &recirculateA, &recirculateB, &inputMaster,
                         &outputIn, &outputAux, &outputA, &outputB, &outputMaster })
    {
        fader->fineFaderDrag = true;
        fader->fixedDragMode = fader != &inputMaster && fader != &outputMaster;
    }

    pitch.fineFaderDrag = true;

    for (auto* band : { &rolloffA, &rolloffB, &lowCutA, &lowCutB })
        band->fineFaderDrag = true;

    buildBandSliders();
    buildPitchSlider();
    buildKeys();
    setValueLabelsShown (valueLabelsShown);
    setDoubleClickValues();
    attachParameterWatchers();
    addWidgets();

    midiLearnKey.setClickingTogglesState (true);
    midiLearnKey.setLookAndFeel (&midiLearnLook);
    addAndMakeVisible (midiLearnKey);
    midiLearnKey.setToggleState (processor.midiMap.learnActive.load(), juce::dontSendNotification);
    midiLearnKey.onClick = [this] { onMidiLearnKeyClicked(); };

    linkValueChip();
    loadSkinImages();

    for (auto* slider : getAllSliders())
        slider->beforeMouseDown = [this] (const juce::MouseEvent& e)
        {
            if (e.mods.isCtrlDown() && e.mods.isAltDown())
                cancelOverrideMask();
        };

    startTimer (timerIntervalMs);
}

N75Panel::~N75Panel()
{
    processor.overrideMask.store (0);
    stopTimer();

    // A drag the mouse is still holding would leave its parameter's change gesture open at the
    // host once the slider and its attachment are gone.
    for (auto* slider : getAllSliders())
        slider->endOpenDrag();

    for (auto* slider : getListenedSliders())
        slider->removeListener (this);

    for (auto* slider : getAllSliders())
        slider->setLookAndFeel (nullptr);

    for (auto* key : getAllKeys())
        key->setLookAndFeel (nullptr);

    for (juce::Button* key : { &infoDumpKey, &settingsKey, &midiLearnKey })
        key->setLookAndFeel (nullptr);

    backgroundImage = {};
}

//==================================================================================================
std::array<N75Panel::MappableSlider*, N75Panel::numSliders> N75Panel::getAllSliders()
{
    return { &delayA, &delayB, &adjust, &depth, &rate, &tune, &padGain, &multiply, &vcoShape, &pitch,
             &inputIn, &inputAux, &recirculateA, &recirculateB, &inputMaster,
             &outputIn, &outputAux, &outputA, &outputB, &outputMaster, &panA, &panB,
             &rolloffA, &rolloffB, &lowCutA, &lowCutB };
}

std::array<juce::Button*, N75Panel::numKeys> N75Panel::getAllKeys()
{
    return { &delaySyncKey, &vcoSyncKey, &phaseInKey, &phaseAKey, &phaseBKey, &holdKey, &muteKey,
             &muteAKey, &muteBKey, &delayBypassKey, &sidechainKey, &snapModeKey, &fxKey, &ramKey, &emulationKey,
             &reverseKey, &powerKey, &gainInKey, &gainAuxKey, &echoOutKey };
}

// The sliders whose drags the panel hears (the linked gestures start from them).
std::array<N75Panel::MappableSlider*, 18> N75Panel::getListenedSliders()
{
    return { &outputA, &outputB, &recirculateA, &recirculateB, &rolloffA, &rolloffB, &lowCutA, &lowCutB,
             &panA, &panB, &delayA, &delayB, &inputMaster, &outputMaster, &inputIn, &inputAux, &outputIn, &outputAux };
}

//==================================================================================================
// Binding.

void N75Panel::bindSlider (MappableSlider& slider, int lookKind, const juce::String& parameterId, bool valueLabel,
                           juce::Slider::SliderStyle style)
{
    learnRegistry.push_back ({ &slider, parameterId });
    auto* look = new LAFs::SliderLAF (lookKind);
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    look->labelsShown = valueLabel;
    look->reservesLabelStrip = valueLabel;
    slider.setLookAndFeel (look);
    addAndMakeVisible (slider);

    auto* parameter = processor.apvts.getParameter (parameterId);
    sliderAttachments.add (parameter != nullptr
                               ? new juce::AudioProcessorValueTreeState::SliderAttachment (processor.apvts, parameterId, slider)
                               : nullptr);
    slider.setDoubleClickReturnValue (slider.isDoubleClickReturnEnabled(), slider.getDoubleClickReturnValue(),
                                      juce::ModifierKeys());

    if (valueLabel)
        valueLabelLooks.add (look);

    sliderLooks.add (look);
}

void N75Panel::attachKnob (MappableSlider& slider, int lookKind, const juce::String& parameterId, bool valueLabel)
{
    bindSlider (slider, lookKind, parameterId, valueLabel, juce::Slider::RotaryHorizontalVerticalDrag);
}

void N75Panel::attachFader (MappableSlider& slider, int lookKind, const juce::String& parameterId)
{
    bindSlider (slider, lookKind, parameterId, true, juce::Slider::LinearVertical);
}

void N75Panel::attachBandSlider (BandSlider& slider, int lookKind, const juce::String& parameterId)
{
    bindSlider (slider, lookKind, parameterId, false, juce::Slider::LinearHorizontal);
}

void N75Panel::attachButton (juce::Button& key, LAFs::ButtonLAF& look, const juce::String& parameterId)
{
    learnRegistry.push_back ({ &key, parameterId });
    key.setLookAndFeel (&look);
    addAndMakeVisible (key);

    if (! isProcessorSideSwitch (parameterId))
    {
        auto* parameter = processor.apvts.getParameter (parameterId);
        auto* attachment = parameter != nullptr
                               ? new juce::ButtonParameterAttachment (*parameter, key, processor.apvts.undoManager)
                               : nullptr;

        if (attachment != nullptr)
            attachment->sendInitialUpdate();

        buttonAttachments.add (attachment);
        return;
    }

    key.setClickingTogglesState (true);
    key.setToggleState (processor.getSwitchState (parameterId), juce::dontSendNotification);
    key.onClick = [this, &key, parameterId] { toggleParameterFromKey (key, parameterId); };
    switchKeys.push_back ({ &key, parameterId });
}

void N75Panel::toggleParameterFromKey (juce::Button& key, const juce::String& parameterId)
{
    const bool on = key.getToggleState();
    auto* parameter = processor.apvts.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    if ((parameter->getValue() > 0.5f) == on)
    {
        processor.parameterChanged (parameterId, on ? 1.0f : 0.0f);
        return;
    }

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);
    parameter->endChangeGesture();
}

void N75Panel::buttonClicked (juce::Button* button)
{
    // Shift links the two output mutes: the other key follows, and its attachment writes its own
    // parameter.
    if (! juce::ModifierKeys::currentModifiers.isShiftDown())
        return;

    if (button == &muteAKey)
        muteBKey.setToggleState (muteAKey.getToggleState(), juce::sendNotification);
    else if (button == &muteBKey)
        muteAKey.setToggleState (muteBKey.getToggleState(), juce::sendNotification);
}

void N75Panel::applySnapMode (float snapModeValue)
{
    pitch.setRange (-12.0, 12.0, snapModeValue > 0.5f ? 1.0 : 0.01);
}

void N75Panel::refreshDelayTexts()
{
    delayA.updateText();
    delayB.updateText();
}

//==================================================================================================
// Construction steps.

void N75Panel::buildKnobs()
{
    attachKnob (delayA, 13, ParamIds::delayA, true);
    attachKnob (delayB, 14, ParamIds::delayB, true);
    attachKnob (adjust, 15, ParamIds::adjust, true);
    attachKnob (rate, 18, ParamIds::lfoRate, true);
    attachKnob (depth, 19, ParamIds::lfoDepth, false);

    // RATE is the outer ring and DEPTH the inner disc of one concentric knob; the gap at the
    // bottom of RATE's outer band leaves its scale legends to their own click areas.
    depth.ringCentre = { 39.0f, 39.0f };
    depth.ringOuterRadius = 39.0f;
    rate.ringCentre = { 67.5f, 67.5f };
    rate.ringInnerRadius = 39.0f;
    rate.ringOuterRadius = 57.5f;
    rate.ringBandRadius = 67.5f;
    rate.ringGapDegrees = 35.0f;
    rate.setRotaryParameters (juce::MathConstants<float>::pi * 7.0f / 6.0f, juce::MathConstants<float>::pi * 17.0f / 6.0f, true);

    attachKnob (tune, 15, ParamIds::tune, true);
    attachKnob (padGain, 15, ParamIds::trigGain, true);
    attachKnob (multiply, 16, ParamIds::multiply, true);
    attachKnob (vcoShape, 20, ParamIds::lfoShape, false);
    attachKnob (panA, 13, ParamIds::panA, false);
    attachKnob (panB, 14, ParamIds::panB, false);

    for (auto* knob : { &adjust, &tune, &padGain, &multiply })
        knob->dragSensitivity = 0.8f;

    depth.dragSensitivity = 0.4f;
    multiply.setRotaryParameters (juce::MathConstants<float>::twoPi - 0.9f, juce::MathConstants<float>::twoPi + 0.9f, true);

    vcoShape.setSliderStyle (juce::Slider::LinearVertical);
    vcoShape.setNormalisableRange (makeInvertedShapeRange());
    vcoShape.setDoubleClickReturnValue (false, 0.0);
}

void N75Panel::buildFaders()
{
    attachFader (inputIn, 21, ParamIds::inMixIn);
    attachFader (inputAux, 22, ParamIds::inMixAux);
    attachFader (recirculateA, 23, ParamIds::recircA);
    attachFader (recirculateB, 24, ParamIds::recircB);
    attachFader (inputMaster, 25, ParamIds::inMixMaster);
    attachFader (outputIn, 21, ParamIds::outMixIn);
    attachFader (outputAux, 22, ParamIds::outMixAux);
    attachFader (outputA, 23, ParamIds::outMixA);
    attachFader (outputB, 24, ParamIds::outMixB);
    attachFader (outputMaster, 25, ParamIds::outMixMaster);
}

void N75Panel::buildBandSliders()
{
    attachBandSlider (rolloffA, 26, ParamIds::rolloffA);
    attachBandSlider (rolloffB, 27, ParamIds::rolloffB);
    attachBandSlider (lowCutA, 28, ParamIds::lowCutA);
    attachBandSlider (lowCutB, 29, ParamIds::lowCutB);

    rolloffA.partner = &lowCutA;
    lowCutA.partner = &rolloffA;
    rolloffB.partner = &lowCutB;
    lowCutB.partner = &rolloffB;
    lowCutA.isLowCut = true;
    lowCutB.isLowCut = true;
}

// Its step follows SNAP MODE (applySnapMode); it has no value label.
void N75Panel::buildPitchSlider()
{
    pitch.setDoubleClickReturnValue (true, 0.0);
    bindSlider (pitch, 30, ParamIds::pitch, false, juce::Slider::LinearVertical);
}

void N75Panel::buildKeys()
{
    attachButton (delaySyncKey, delaySyncLook, ParamIds::delaySync);
    attachButton (vcoSyncKey, vcoSyncLook, ParamIds::lfoSync);
    attachButton (phaseInKey, phaseInLook, ParamIds::phaseIn);
    attachButton (phaseAKey, phaseALook, ParamIds::phaseA);
    attachButton (phaseBKey, phaseBLook, ParamIds::phaseB);
    attachButton (holdKey, holdLook, ParamIds::hold);
    attachButton (muteKey, muteLook, ParamIds::mute);
    attachButton (muteAKey, muteALook, ParamIds::muteOutA);
    attachButton (muteBKey, muteBLook, ParamIds::muteOutB);
    muteAKey.addListener (this);
    muteBKey.addListener (this);
    attachButton (delayBypassKey, delayBypassLook, ParamIds::delayBypass);
    attachButton (sidechainKey, sidechainLook, ParamIds::sidechain);
    attachButton (powerKey, powerLook, ParamIds::bypass);
    attachButton (infoDumpKey, infoDumpLook, ParamIds::infoDump);
    infoDumpKey.setVisible (false);
    infoDumpKey.setInterceptsMouseClicks (false, false);
    attachButton (snapModeKey, snapModeLook, ParamIds::snapMode);
    attachButton (fxKey, fxLook, ParamIds::trigSend);
    attachButton (reverseKey, reverseLook, ParamIds::reverse);
    attachButton (ramKey, ramLook, ParamIds::ram);
    attachButton (emulationKey, emulationLook, ParamIds::emulation);
    attachButton (gainInKey, gainInLook, ParamIds::inGain);
    attachButton (gainAuxKey, gainAuxLook, ParamIds::auxGain);
    attachButton (echoOutKey, echoOutLook, ParamIds::outputs);

    settingsKey.setLookAndFeel (&settingsLook);
    settingsKey.setClickingTogglesState (false);
    settingsKey.onClick = [this]
    {
        if (onSettingsClicked)
            onSettingsClicked();
    };
    addAndMakeVisible (settingsKey);
}

void N75Panel::buildScaleLabels()
{
    struct Legend { MappableSlider& knob; double value; const char* text; };

    for (const auto& legend : { Legend { adjust, -50.0, "1.5X" }, Legend { adjust, 0.0, "(cal) 1X" },
                                Legend { adjust, 50.0, ".5X" }, Legend { multiply, 0.0, "1X" },
                                Legend { multiply, 1.0, "2X" }, Legend { multiply, 2.0, "4X" },
                                Legend { multiply, 3.0, "8X" }, Legend { rate, 0.1, ".1Hz" },
                                Legend { rate, 256.0, "256Hz" } })
        scaleLabels.add (new ScaleLabel (legend.knob, legend.value, legend.text));
}

void N75Panel::setDoubleClickValues()
{
    struct Return { MappableSlider& slider; double value; };

    for (const auto& r : { Return { adjust, 0.0 }, Return { tune, 0.0 }, Return { padGain, 0.0 },
                           Return { panA, -1.0 }, Return { panB, 1.0 }, Return { outputIn, 0.593 },
                           Return { outputAux, 0.593 }, Return { outputA, 0.8 }, Return { outputB, 0.8 },
                           Return { outputMaster, 1.0 }, Return { inputIn, 0.75 }, Return { inputAux, 0.0 },
                           Return { inputMaster, 0.75 }, Return { recirculateA, 0.0 }, Return { recirculateB, 0.0 } })
        setDoubleClickValue (r.slider, r.value);
}

// The parameters whose changes reshape other controls: SNAP MODE the pitch slider's step, DELAY
// SYNC and RAM the delay knobs' texts.
void N75Panel::attachParameterWatchers()
{
    if (auto* snap = processor.apvts.getParameter (ParamIds::snapMode))
    {
        snapModeAttachment = std::make_unique<juce::ParameterAttachment> (*snap, [this] (float value) { applySnapMode (value); });
        applySnapMode (snap->convertFrom0to1 (snap->getValue()));
    }

    delayTextRefresh.call = [this] { refreshDelayTexts(); };

    for (auto [id, attachment] : { std::pair { ParamIds::delaySync, &delaySyncAttachment },
                                   std::pair { ParamIds::ram, &ramAttachment } })
        if (auto* parameter = processor.apvts.getParameter (id))
            *attachment = std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float)
            {
                delayTextRefresh.triggerAsyncUpdate();
            });
}

void N75Panel::addWidgets()
{
    for (auto* legend : scaleLabels)
        addAndMakeVisible (legend);

    addAndMakeVisible (triggerPadPlace);

    for (auto* lamp : { &holdLamp, &muteLamp, &reverseLamp, &delaySyncLamp, &vcoSyncLamp })
        addAndMakeVisible (lamp);
}

void N75Panel::linkValueChip()
{
    struct Chip { MappableSlider& slider; const char* parameterId; juce::Rectangle<int> bounds; };

    const juce::Rectangle<int> rolloffChipA (1336, 290, 112, 26), rolloffChipB (1336, 400, 112, 26);

    for (const auto& c : { Chip { depth, ParamIds::lfoDepth, { 730, 610, 78, 26 } },
                           Chip { panA, ParamIds::panA, { 1746, 244, 80, 26 } },
                           Chip { panB, ParamIds::panB, { 1814, 244, 80, 26 } },
                           Chip { rolloffA, ParamIds::rolloffA, rolloffChipA },
                           Chip { rolloffB, ParamIds::rolloffB, rolloffChipB },
                           Chip { lowCutA, ParamIds::lowCutA, rolloffChipA },
                           Chip { lowCutB, ParamIds::lowCutB, rolloffChipB },
                           Chip { pitch, ParamIds::pitch, { 98, 495, 130, 26 } } })
    {
        c.slider.valueChip = &valueChip;
        c.slider.chipParameterId = c.parameterId;
        c.slider.chipBounds = c.bounds;
    }

    addChildComponent (valueChip);
}
