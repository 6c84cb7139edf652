/*
 * Sits between the host and the engine: it sets up buses and parameters, prepares playback and
 * passes control changes on. Host and editor changes arrive through the parameter tree in
 * parameterChanged, which writes the atomic mirrors in parameterValues. Mapped MIDI values set off
 * the message thread go into the mirrors first and are then queued, and a timer drains that queue
 * on the message thread. Switch events take a queue of their own with sample positions, so a
 * mirror can run ahead of the tree. The constructor attaches the listeners and MIDI hooks before
 * any start-up preset is loaded, and the destructor undoes this in turn.
 */
#include "processor/PluginProcessor.h"

#include "processor/HostNotifications.h"

#include "storage/GlobalSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // The once-per-process start-up work: legacy settings files move before anything reads the
    // settings, then the help-lines switch is read for every instance to share.
    void runProcessWideStartUp()
    {
        // A function-local static is initialised once even when several instances are constructed
        // at the same time; the later ones wait here until the settings have been read.
        static const bool done = []
        {
            migrateLegacySettingsFiles();
            tooltipsEnabled.store (readTooltipsSetting());
            return true;
        }();

        juce::ignoreUnused (done);
    }
}

//==================================================================================================
juce::AudioProcessor::BusesProperties PluginProcessor::makeBusesProperties()
{
    // The order fixes the bus indices: Echo is output bus 1 and Sidechain is input bus 1, and both
    // isBusesLayoutSupported and prepareToPlay look them up by number. Only the sidechain starts
    // disabled.
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Echo", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    // This runs while apvts is still being constructed, so parameterValues and parameterIds must
    // be declared ahead of it in the class. The text functions get pointers into the mirrors,
    // which therefore have to stay at the same address.
    const ParameterTextModes modes { &parameterValues[ParamIndex::delaySync], &parameterValues[ParamIndex::ram],
                                     &parameterValues[ParamIndex::lfoSync] };
    return ::createParameterLayout (parameterValues.load(), modes, parameterIds);
}

PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (makeBusesProperties()),
      apvts (*this, nullptr, "N75", createParameterLayout()),
      midiMap (apvts)
{
    runProcessWideStartUp();
    // Switches kept in atomics are stored as 1 or 0 in a float and tested against 0.5.
    bypassKeepsRunning.store (readBypassKeepRunningSetting() ? 1.0f : 0.0f);

    bypassParameter = apvts.getParameter (ParamIds::bypass);
    // Attached before the start-up preset is loaded further down, so that changes a load makes in
    // the tree reach the mirrors through parameterChanged.
    registerParameterListeners();

    // The cast gives null if the parameter has another type, so a null pointer is possible here as
    // with a missing ID.
    lfoRateParameter = dynamic_cast<juce::AudioParameterFloat*> (apvts.getParameter (ParamIds::lfoRate));
    pitchParameter = apvts.getParameter (ParamIds::pitch);
    holdParameter = apvts.getParameter (ParamIds::hold);
    muteParameter = apvts.getParameter (ParamIds::mute);
    delayBypassParameter = apvts.getParameter (ParamIds::delayBypass);
    takeBusChannelCounts();

    loadFootswitchSettings();
    connectMidiMap();
    startTimer (parameterQueueTimerId, parameterQueueMs);

    wrapperTypeName = getWrapperTypeDescription (wrapperType);
    osName = juce::SystemStats::getOperatingSystemName();

    // Comes before the load below, so that a first run has a preset to find.
    writeStartupPresetIfMissing();

    if (loadsStartupPresetAtConstruction (wrapperType))
        loadDefaultPresetAtStart();

    setProcessingPrecision (doublePrecision);
    setLatencySamples (0);
}

PluginProcessor::~PluginProcessor()
{
    // The drain must not run into a half-destroyed processor.
    stopTimer (parameterQueueTimerId);
    // Done in the destructor body, while apvts and the other members that the map refers to still
    // exist.
    midiMap.saveCurrentIfChanged();

    for (const auto& id : parameterIds)
        apvts.removeParameterListener (id, this);
}

void PluginProcessor::registerParameterListeners()
{
    // One handler serves all the parameters and tells them apart by ID. The destructor walks the
    // same list, so parameterIds must not change in between.
    for (const auto& id : parameterIds)
        apvts.addParameterListener (id, this);
}

void PluginProcessor::connectMidiMap()
{
    // The footswitch keeps its controller as an int, so the hook converts nothing.
    midiMap.footswitchCc = [this] { return footswitch.getCc(); };
    midiMap.setParameter = [this] (juce::AudioProcessorParameter* p, float v) { setRangedParameterFromAnyThread (p, v); };
    midiMap.switchEvent = [this] (const juce::String& id, int value, int samplePos)
    {
        return queueSwitchById (id, value, samplePos);
    };
    // Called last, so the map already has its three hooks when it starts. They capture this
    // processor, which outlives the map because the map is its member.
    midiMap.initialise();
}

//==================================================================================================
const juce::String PluginProcessor::getName() const
{
    return "N75 Skylane";
}

namespace
{
    // Shared by all instances in the process. Until a factory is set it is null, hasEditor answers
    // false and createEditor returns null.
    std::atomic<PluginProcessor::EditorFactory> editorFactory { nullptr };
}

void PluginProcessor::setEditorFactory (EditorFactory factory) noexcept
{
    editorFactory.store (factory);
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // Loaded once, so the pointer that is tested is also the one that is called.
    const auto factory = editorFactory.load();
    return factory != nullptr ? factory (*this) : nullptr;
}

bool PluginProcessor::hasEditor() const
{
    return editorFactory.load() != nullptr;
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    // The main buses must both be mono or both be stereo; a mono input with a stereo output is
    // refused.
    if (mainIn.isDisabled() || mainOut.isDisabled() || mainIn != mainOut || (mainOut != mono && mainOut != stereo))
        return false;

    if (layouts.outputBuses.size() > 1)
    {
        const auto echo = layouts.outputBuses.getReference (1);

        // Echo may be off, as wide as the main output, or stereo beside a mono main. A mono Echo
        // beside a stereo main is refused.
        if (! echo.isDisabled() && echo != mainOut && ! (echo == stereo && mainOut == mono))
            return false;
    }

    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.inputBuses.getReference (1);

        // The sidechain's width is independent of the main buses.
        if (! sidechain.isDisabled() && sidechain != mono && sidechain != stereo)
            return false;
    }

    return true;
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // Copies the tree's present values into the mirrors. It has to come before bypassMix is set
    // below, since that reads the bypass mirror.
    for (const auto& id : parameterIds)
        if (auto* raw = apvts.getRawParameterValue (id))
            parameterChanged (id, raw->load());

    const int mainInputChannels = getBus (true, 0) != nullptr ? getChannelCountOfBus (true, 0) : 0;
    // Keeps room for at least 16 samples even when the host announces a smaller block or zero.
    const int capacity = std::max (16, maximumBlockSize);

    // Sized for the widest of the input and output sides, and never for fewer than one channel, so
    // one buffer can carry either direction.
    conversionBuffer.setSize (std::max ({ 1, mainInputChannels, getTotalNumInputChannels(), getTotalNumOutputChannels() }),
                              capacity);

    const auto* echoBus = getBusCount (false) >= 2 ? getBus (false, 1) : nullptr;
    echoOutputAvailable.store (echoBus != nullptr && echoBus->isEnabled() ? 1 : 0);

    dryBuffer.setSize (std::max (1, mainInputChannels), capacity);

    takeBusChannelCounts();
    settingsSnapshotValid = false;
    notedBlockSamples = -1;
    samplesSinceCallbackStamp = std::numeric_limits<int64_t>::max();

    // The step that takes the bypass mix from 0 to 1 in 5 ms: at 48000 Hz that is 240 samples, so
    // 1/240. The inner limit avoids a division by zero and keeps the step at 1 or below.
    bypassStep = 1.0 / std::max (1.0, 0.005 * sampleRate);
    // Starts at the end point that matches the switch, so playback doesn't begin with a fade.
    bypassMix = parameterValues.isOn (ParamIndex::bypass) ? 1.0 : 0.0;

    setLatencySamples (0);

    preparedSampleRate.store (sampleRate);
    preparedBlockSize.store (maximumBlockSize);

    engine.prepare (sampleRate, maximumBlockSize);
}

void PluginProcessor::releaseResources()
{
    engine.reset();
}

//==================================================================================================
bool PluginProcessor::loadsStartupPresetAtConstruction (WrapperType type) noexcept
{
    // Together with loadsStartupPresetAtFirstEditor this gives each wrapper type at most one of
    // the two moments: AAX waits for its first editor, the others load in the constructor.
    return type != wrapperType_AAX;
}

bool PluginProcessor::loadsStartupPresetAtFirstEditor (WrapperType type, bool stateHadNoWindowWidth) noexcept
{
    return type == wrapperType_AAX && stateHadNoWindowWidth;
}

//==================================================================================================
// Parameter hand-off.

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Takes plain values, not normalised ones. An unknown ID gives a negative index and is
    // dropped.
    const int index = indexOfParameterId (parameterID);

    // A value that is not finite would stay in the engine's filters for good.
    if (index < 0 || ! std::isfinite (newValue))
        return;

    if (index == ParamIndex::delayBypass)
    {
        // Must run before the mirror is written at the end, because the old state is read from it.
        noteDelayBypassChange (parameterValues.isOn (index), newValue > 0.5f);
    }
    else if (index == ParamIndex::triggerFire)
    {
        parameterValues.set (index, newValue);

        if (newValue > 0.5f)
        {
            // Presses closer together than three blocks or 60 ms of rendered audio are one press.
            const auto now = samplesProcessed.load();

            // The stamp moves only with an accepted press, so ignored ones don't lengthen the
            // wait. The clock is rendered audio: while nothing renders, a further press counts as
            // part of the last one.
            if (now - lastTriggerSample.load() >= threeBlocksOr60ms())
            {
                triggerPending.store (1.0f);
                lastTriggerSample.store (now);
            }
        }

        return;
    }

    parameterValues.set (index, newValue);
}

void PluginProcessor::noteDelayBypassChange (bool wasOn, bool nowOn) noexcept
{
    // Switching off withdraws a pending clear. Going from off to on requests one unless the delay
    // is to keep running. A repeated "on", as prepareToPlay can send, leaves the request as it is.
    if (! nowOn)
        clearOnBypassRequest.store (0.0f);
    else if (! wasOn)
        clearOnBypassRequest.store (bypassKeepsRunning.load() > 0.5f ? 0.0f : 1.0f);
}

int64_t PluginProcessor::threeBlocksOr60ms() const noexcept
{
    // The longer of the two spans, in samples. At 48000 Hz, 60 ms is 2880 samples: blocks of 512
    // give 1536, so 2880 applies, while blocks of 2048 give 6144.
    return (int64_t) std::max (3.0 * (double) preparedBlockSize.load(), std::max (preparedSampleRate.load(), 1.0) * 0.06);
}

void PluginProcessor::setBypassKeepsRunning (bool keepRunning) noexcept
{
    bypassKeepsRunning.store (keepRunning ? 1.0f : 0.0f);

    // With the bypass already on, the new choice applies at once; otherwise the next switch to on
    // reads it.
    if (parameterValues.isOn (ParamIndex::delayBypass))
        clearOnBypassRequest.store (keepRunning ? 0.0f : 1.0f);
}

void PluginProcessor::setParameterFromAnyThread (juce::AudioProcessorParameter* parameter, float normalisedValue) noexcept
{
    if (parameter == nullptr)
        return;

    // The host is notified directly only on the message thread. From other threads the change
    // waits in the queue for the timer.
    if (isOnMessageThread())
        sendAsGesture (*parameter, juce::jlimit (0.0f, 1.0f, normalisedValue));
    else
        parameterChangeQueue.post (parameter, normalisedValue);
}

void PluginProcessor::setRangedParameterFromAnyThread (juce::AudioProcessorParameter* parameter, float normalisedValue) noexcept
{
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

    if (ranged == nullptr)
        return;

    // Off the message thread the queue would delay the change until the next drain, so the mirror
    // is set right away. The value is converted and snapped to the range first, because
    // parameterChanged expects a legal plain value.
    if (! isOnMessageThread())
    {
        const auto& range = ranged->getNormalisableRange();
        const auto plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalisedValue)));
        parameterChanged (ranged->paramID, plain);
    }

    setParameterFromAnyThread (parameter, normalisedValue);
}

void PluginProcessor::timerCallback (int timerID)
{
    if (timerID == parameterQueueTimerId)
        drainParameterQueue();
}

void PluginProcessor::drainParameterQueue()
{
    const auto rendered = samplesProcessed.load();
    const bool rendering = rendered != samplesAtLastDrain;
    samplesAtLastDrain = rendered;

    const bool changesWaited = parameterChangeQueue.drain();
    // The short interval holds while audio is rendering or changes were waiting; an idle instance
    // polls at the other one.
    const int interval = rendering || changesWaited ? parameterQueueMs : parameterQueueIdleMs;

    // Restarted only when the interval differs, since startTimer also resets the countdown.
    if (getTimerInterval (parameterQueueTimerId) != interval)
        startTimer (parameterQueueTimerId, interval);
}

//==================================================================================================
// Switch events and the footswitch.

bool PluginProcessor::getSwitchState (const juce::String& id) const noexcept
{
    // Reads the mirrors, so a switch moved by MIDI shows its real state even if the tree hasn't
    // followed. Other IDs read as off.
    switch (getSwitchEventTarget (id))
    {
        case SwitchTarget::hold:        return parameterValues.isOn (ParamIndex::hold);
        case SwitchTarget::mute:        return parameterValues.isOn (ParamIndex::mute);
        case SwitchTarget::delayBypass: return parameterValues.isOn (ParamIndex::delayBypass);
        case SwitchTarget::sidechain:   return parameterValues.isOn (ParamIndex::sidechain);
        case SwitchTarget::reverse:     return parameterValues.isOn (ParamIndex::reverse);
        default:                        return false;
    }
}

void PluginProcessor::setSwitchParameter (const juce::String& id, bool on)
{
    auto* parameter = apvts.getParameter (id);

    if (parameter == nullptr)
        return;

    // The tree may already hold the wanted state while the mirror doesn't: if MIDI turned a switch
    // on in the mirror alone, asking for off changes nothing in the tree and its listener stays
    // silent. The mirror is then written directly.
    if ((parameter->getValue() > 0.5f) == on)
        parameterChanged (id, on ? 1.0f : 0.0f);
    else
        sendAsGesture (*parameter, on ? 1.0f : 0.0f);
}

void PluginProcessor::pushSwitchEvent (int target, bool on, int samplePos) noexcept
{
    switchEvents.pushSwitch (target, on, samplePos);
}

bool PluginProcessor::queueSwitchById (const juce::String& id, int value, int samplePos) noexcept
{
    switch (switchEvents.queueById (id, value, samplePos))
    {
        case SwitchQueueResult::queued:
            return true;

        case SwitchQueueResult::triggerDeferred:
            // Sets the pending flag itself, so the minimum spacing between presses in
            // parameterChanged doesn't apply here.
            triggerPending.store (1.0f);
            return true;

        case SwitchQueueResult::pitchQueued:
            // The event carries a plain pitch value, while the queue takes normalised ones. The
            // event counts as handled even without a pitch parameter.
            if (pitchParameter != nullptr)
                parameterChangeQueue.post (pitchParameter, pitchParameter->convertTo0to1 ((float) value));

            return true;

        case SwitchQueueResult::notHandled:
            break;
    }

    return false;
}

void PluginProcessor::scanFootswitch (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    // Describes where this piece lies within the host's block, so that events can be matched to
    // the piece they belong to.
    const MidiPieceWindow window { subBlockOffset, numSamples, hostBlockLength, getMidiChannel() };
    footswitch.scan (midi, window, getSampleRate(), switchEvents);
}

void PluginProcessor::startFootswitchLearn() noexcept         { footswitch.startLearn(); }
juce::String PluginProcessor::finishFootswitchLearn()         { return footswitch.finishLearn(); }
bool PluginProcessor::saveFootswitchSettings()                { return footswitch.save(); }
void PluginProcessor::loadFootswitchSettings()                { footswitch.load(); }
void PluginProcessor::setFootswitchTarget (int target) noexcept { footswitch.setTarget (target); }
int PluginProcessor::getFootswitchCc() const noexcept         { return footswitch.getCc(); }
int PluginProcessor::getFootswitchTarget() const noexcept     { return footswitch.getTarget(); }

int PluginProcessor::getMidiChannel() const noexcept
{
    // Clamped on reading as well as in the setter, so callers get 0..16 whatever was stored.
    return std::clamp ((int) midiChannel.load(), 0, 16);
}

void PluginProcessor::setMidiChannel (int channel) noexcept
{
    midiChannel.store (std::clamp (channel, 0, 16));
    // The last controller value belonged to the previous channel setting, so it is dropped.
    footswitch.resetLastValue();
}

//==================================================================================================
LoopFileContext PluginProcessor::loopFileContext()
{
    // Values come from the mirrors: REPEAT HOLD and the other switches can change through MIDI or
    // the footswitch without reaching the tree.
    return { engine, apvts, &stateLoadDepth, &stateGeneration,
             [this] (const juce::String& id)
             {
                 // An ID without a mirror reads as 0. The context refers to this processor's own
                 // members and is built afresh for each call.
                 const auto* mirror = parameterValues.find (id);
                 return mirror != nullptr ? mirror->load() : 0.0f;
             } };
}

juce::String PluginProcessor::saveLoop (const juce::File& file)
{
    return ::saveLoop (loopFileContext(), file);
}

juce::String PluginProcessor::exportLoopForDrag (const juce::File& folder, juce::File& fileOut)
{
    // The leading colons select the free function of the same name. The cache is a member, so it
    // persists from one drag to the next.
    return ::exportLoopForDrag (loopFileContext(), loopExportCache, folder, fileOut);
}

juce::String PluginProcessor::importLoop (const juce::File& file, int multiplyChoice)
{
    return ::importLoop (loopFileContext(), file, multiplyChoice);
}

int PluginProcessor::readPadSnapshot (float* dest, int maxSamples) const noexcept
{
    return engine.readPadSnapshot (dest, maxSamples);
}

int PluginProcessor::readHeldLoopSnapshot (float* dest, int maxSamples) const noexcept
{
    return engine.readHeldLoopSnapshot (dest, maxSamples);
}

