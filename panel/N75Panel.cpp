#include "panel/N75Panel.h"

#include "panel/TypedValue.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    using Role = N75Panel::Control::Role;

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
// Each role is built in the order of the rows, the roles in this order, so the children lie in
// the order of the table.
N75Panel::N75Panel (PluginProcessor& p)
    : processor (p),
      overrideGesture ([this] (int mask) { handOverrideMask (mask); }),
      helpRouter (*this, [this] (const juce::String& line, bool immediate) { sendHelpLine (line, immediate); },
                  [this] (const juce::Component& c) { return hasRightClickOptions (&c); }),
      linkedGestures (makeLinkedControls())
{
    buildScaleLabels();
    controls = makeControlTable();

    buildAll (Role::knob);
    shapeKnobs();
    buildAll (Role::fader);
    hearLinkedSliders();
    setDragOptions();
    buildAll (Role::bandSlider);
    pairBandSliders();
    buildAll (Role::pitchSlider);
    buildAll (Role::key);
    linkOutputMutes();
    buildAll (Role::settingsKey);
    setValueLabelsShown (valueLabelsShown);
    setDoubleClickValues();
    attachParameterWatchers();
    buildAll (Role::selector);
    buildAll (Role::widget);
    yieldLegendsToCaps();
    wireTrimScrubber();
    wireWidgets();
    buildAll (Role::learnKey);
    wireMidiLearn();
    linkValueChip();
    registerHelpTexts();
    loadSkinImages();
    cancelOverrideOnCtrlAltPress();
    checkTypedValues();

    startTimer (timerIntervalMs);
}

N75Panel::~N75Panel()
{
    processor.overrideMask.store (0);
    stopTimer();
    vcoShape.removeMouseListener (&shapePress);
    removeMouseListener (&menuHold);

    // A drag the mouse is still holding would leave its parameter's change gesture open at the
    // host once the slider and its attachment are gone, and so would the followers of a linked
    // drag; the engine stops gliding a linked pair.
    for (const auto& control : controls)
        if (auto* slider = control.slider())
            slider->endOpenDrag();

    linkedGestures.endAll();

    // A control armed for learning would otherwise take the next controller that arrives, with no
    // window to show it.
    processor.midiMap.learnTarget.exchange (-1);

    for (const auto& control : controls)
        if (control.has (Control::heard))
            control.slider()->removeListener (this);

    for (const auto& control : controls)
        if (control.hasLook())
            control.component().setLookAndFeel (nullptr);

    backgroundImage = {};
}

//==================================================================================================
// Building by the table.

void N75Panel::buildAll (Role role)
{
    for (const auto& control : controls)
        if (control.role == role)
            build (control);
}

void N75Panel::build (const Control& control)
{
    switch (control.role)
    {
        case Role::knob:            attachKnob (control); break;
        case Role::fader:           attachFader (control); break;
        case Role::bandSlider:      attachBandSlider (control); break;
        case Role::pitchSlider:     attachPitchSlider (control); break;
        case Role::key:             attachButton (control); break;
        case Role::settingsKey:     buildSettingsKey (control); break;
        case Role::learnKey:        buildMidiLearnKey (control); break;
        case Role::selector:        attachRoutingSelector (control); break;
        case Role::widget:          addWidget (control); break;
    }
}

void N75Panel::addWidget (const Control& control)
{
    addAndMakeVisible (control.component());

    if (control.has (Control::behindOthers))
        control.component().toBack();
}

void N75Panel::bindSlider (const Control& control, juce::Slider::SliderStyle style, bool valueLabel)
{
    auto& slider = *control.slider();
    auto* look = new LAFs::SliderLAF (std::get<LAFs::SliderLAF::Kind> (control.look));
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    look->labelsShown = valueLabel;
    look->reservesLabelStrip = valueLabel;
    slider.setLookAndFeel (look);
    addAndMakeVisible (slider);

    auto* parameter = processor.apvts.getParameter (control.parameterId);
    sliderAttachments.add (parameter != nullptr
                               ? new juce::AudioProcessorValueTreeState::SliderAttachment (processor.apvts, control.parameterId, slider)
                               : nullptr);
    slider.setDoubleClickReturnValue (slider.isDoubleClickReturnEnabled(), slider.getDoubleClickReturnValue(),
                                      juce::ModifierKeys());

    if (valueLabel)
        valueLabelLooks.add (look);

    sliderLooks.add (look);
}

void N75Panel::attachKnob (const Control& control)
{
    bindSlider (control, juce::Slider::RotaryHorizontalVerticalDrag, control.has (Control::valueLabel));
}

void N75Panel::attachFader (const Control& control)
{
    bindSlider (control, juce::Slider::LinearVertical, true);
}

void N75Panel::attachBandSlider (const Control& control)
{
    bindSlider (control, juce::Slider::LinearHorizontal, false);
}

// Its step follows SNAP MODE (applySnapMode); it has no value label.
void N75Panel::attachPitchSlider (const Control& control)
{
    control.slider()->setDoubleClickReturnValue (true, 0.0);
    bindSlider (control, juce::Slider::LinearVertical, false);
}

LAFs::ButtonLAF& N75Panel::makeKeyLook (const Control& control)
{
    return *keyLooks.add (new LAFs::ButtonLAF (std::get<LAFs::ButtonLAF::Code> (control.look)));
}

void N75Panel::attachButton (const Control& control)
{
    auto& key = *control.key();
    const juce::String parameterId (control.parameterId);
    key.setLookAndFeel (&makeKeyLook (control));
    addAndMakeVisible (key);

    if (control.has (Control::hidden))
    {
        key.setVisible (false);
        key.setInterceptsMouseClicks (false, false);
    }

    if (! control.has (Control::followsSwitch))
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
}

void N75Panel::buildSettingsKey (const Control& control)
{
    settingsKey.setLookAndFeel (&makeKeyLook (control));
    settingsKey.setClickingTogglesState (false);
    settingsKey.onClick = [this]
    {
        if (onSettingsClicked)
            onSettingsClicked();
    };
    addAndMakeVisible (settingsKey);
}

void N75Panel::buildMidiLearnKey (const Control& control)
{
    midiLearnKey.setClickingTogglesState (true);
    midiLearnKey.setLookAndFeel (&makeKeyLook (control));
    addAndMakeVisible (midiLearnKey);
    midiLearnKey.setToggleState (processor.midiMap.learnActive.load(), juce::dontSendNotification);
    midiLearnKey.onClick = [this] { onMidiLearnKeyClicked(); };
}

// Draws itself; the attachment gives it the parameter's range and opens a gesture for each selection.
void N75Panel::attachRoutingSelector (const Control& control)
{
    auto& selector = *control.slider();
    addAndMakeVisible (selector);

    if (processor.apvts.getParameter (control.parameterId) != nullptr)
        algorithmAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.apvts, control.parameterId, selector);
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
// The settings of single controls that the table leaves to them.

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

void N75Panel::shapeKnobs()
{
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

    for (auto* knob : { &adjust, &tune, &padGain, &multiply })
        knob->dragSensitivity = 0.8f;

    depth.dragSensitivity = 0.4f;
    multiply.setRotaryParameters (juce::MathConstants<float>::twoPi - 0.9f, juce::MathConstants<float>::twoPi + 0.9f, true);

    vcoShape.setSliderStyle (juce::Slider::LinearVertical);
    vcoShape.setNormalisableRange (makeInvertedShapeRange());
    vcoShape.setDoubleClickReturnValue (false, 0.0);
}

// The sliders whose drags the panel hears (the linked gestures start from them); the band sliders
// are heard before they are bound.
void N75Panel::hearLinkedSliders()
{
    for (const auto& control : controls)
        if (control.has (Control::heard))
            control.slider()->addListener (this);
}

void N75Panel::setDragOptions()
{
    for (const auto& control : controls)
        if (auto* slider = control.slider(); slider != nullptr && control.has (Control::fineDrag))
        {
            slider->fineFaderDrag = true;
            slider->fixedDragMode = control.has (Control::fixedDrag);
        }
}

void N75Panel::pairBandSliders()
{
    rolloffA.partner = &lowCutA;
    lowCutA.partner = &rolloffA;
    rolloffB.partner = &lowCutB;
    lowCutB.partner = &rolloffB;
    lowCutA.isLowCut = true;
    lowCutB.isLowCut = true;
}

// Shift links the two output mutes (buttonClicked).
void N75Panel::linkOutputMutes()
{
    muteAKey.addListener (this);
    muteBKey.addListener (this);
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

// Text typed into a value label that reads as no value of its parameter changes nothing, and the
// help strip says so.
void N75Panel::checkTypedValues()
{
    for (const auto& control : controls)
        if (auto* slider = control.slider(); slider != nullptr && control.parameterId != nullptr)
            slider->acceptTypedText = [this, slider, id = juce::String (control.parameterId)] (const juce::String& typed)
            {
                auto* parameter = processor.apvts.getParameter (id);
                return parameter == nullptr || panelparts::acceptTypedValue (*slider, *parameter, typed);
            };
}

// A legend printed over a filter track yields to the track's caps: MULTIPLY's legends lie over the
// lower rim of the ROLLOFF B and LOW CUT B caps' travel.
void N75Panel::yieldLegendsToCaps()
{
    for (const auto& legendRow : controls)
        if (auto* legend = dynamic_cast<ScaleLabel*> (&legendRow.component()))
            for (const auto& track : controls)
                if (track.role == Role::bandSlider && track.place.intersects (legendRow.place))
                    legend->yieldToCapOf (*static_cast<BandSlider*> (track.slider()));
}

// The scrubber's messages go to the toast. A handle's right click opens the shared control menu
// below the strip, with the MIDI mapping of that handle's trim parameter.
void N75Panel::wireTrimScrubber()
{
    trimScrubber.onMessage = [this] (const juce::String& text) { showToast (text); };
    trimScrubber.onHandleMenu = [this] (juce::Component& anchor, const juce::String& gridLockId, std::function<void()> onGridLockOn)
    {
        const auto* trimId = gridLockId == ParamIds::glTrimStart ? ParamIds::trimStart : ParamIds::trimEnd;
        showControlMenu (&anchor, gridLockId, std::move (onGridLockOn), processor.midiMap.indexOfParameterId (trimId));
    };
}

void N75Panel::cancelOverrideOnCtrlAltPress()
{
    for (const auto& control : controls)
        if (auto* slider = control.slider())
            slider->beforeMouseDown = [this] (const juce::MouseEvent& e)
            {
                if (e.mods.isCtrlDown() && e.mods.isAltDown())
                    cancelOverrideMask();
            };
}
