#include "processor/HostedParameters.h"
#include "processor/ProcessorFixture.h"
#include "storage/GlobalSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

using processortests::ProcessorTest;

class PluginProcessorBasics : public ProcessorTest {};

namespace
{
    struct IndexRow
    {
        int index;
        const char* id;
    };

#define N75_ROW(name) { ParamIndex::name, ParamIds::name }

    // Every mirror position names the parameter at that place in the layout.
    const IndexRow indexRows[] {
        N75_ROW (delayA), N75_ROW (delayB), N75_ROW (delaySync), N75_ROW (adjust), N75_ROW (multiply), N75_ROW (ram),
        N75_ROW (algo), N75_ROW (inMixIn), N75_ROW (inMixAux), N75_ROW (recircA), N75_ROW (recircB),
        N75_ROW (inMixMaster), N75_ROW (outMixIn), N75_ROW (outMixAux), N75_ROW (outMixA), N75_ROW (outMixB),
        N75_ROW (outMixMaster), N75_ROW (panA), N75_ROW (panB), N75_ROW (rolloffA), N75_ROW (rolloffB),
        N75_ROW (phaseIn), N75_ROW (phaseA), N75_ROW (phaseB), N75_ROW (lfoDepth), N75_ROW (lfoRate),
        N75_ROW (lfoShape), N75_ROW (lfoSync), N75_ROW (pitch), N75_ROW (tune), N75_ROW (snapMode), N75_ROW (reverse),
        N75_ROW (triggerFire), N75_ROW (triggerMode), N75_ROW (trigGain), N75_ROW (trigSend), N75_ROW (hold),
        N75_ROW (mute), N75_ROW (holdCut), N75_ROW (muteOutA), N75_ROW (muteOutB), N75_ROW (delayBypass),
        N75_ROW (sidechain), N75_ROW (bypass), N75_ROW (infoDump), N75_ROW (trimStart), N75_ROW (trimEnd),
        N75_ROW (glHold), N75_ROW (glMute), N75_ROW (glTrimStart), N75_ROW (glTrimEnd), N75_ROW (glTrigger),
        N75_ROW (gridSubdiv), N75_ROW (emulation), N75_ROW (lowCutA), N75_ROW (lowCutB), N75_ROW (inGain),
        N75_ROW (auxGain), N75_ROW (outputs),
    };

#undef N75_ROW

    void writeSettingsValue (const char* key, const juce::var& value)
    {
        auto settings = openGlobalSettings();
        ASSERT_TRUE (setAndSaveGlobalSetting (*settings, key, value));
    }
}

// The processor's tree, its ID list and its mirrors all follow the layout order; each mirror
// starts at its parameter's default and follows the parameter from then on.
TEST_F (PluginProcessorBasics, MirrorsFollowTheLayoutAndTheParameters)
{
    auto processor = makeProcessor (0.0);
    ASSERT_EQ (std::size (indexRows), (size_t) numParameters);
    ASSERT_EQ (processor->parameterIds.size(), numParameters);
    ASSERT_EQ (processor->getParameters().size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& row = indexRows[i];
        EXPECT_EQ (row.index, i) << row.id;
        EXPECT_EQ (processor->parameterIds[i], row.id);

        auto& p = parameter (*processor, row.id);
        EXPECT_EQ (p.getParameterIndex(), i) << row.id;
        EXPECT_EQ (processor->parameterValues.get (i), parameterTable[(size_t) i].defaultValue) << row.id;

        // Half-way through the range, in the parameter's own units.
        p.setValueNotifyingHost (0.5f);
        EXPECT_EQ (processor->parameterValues.get (i), p.convertFrom0to1 (p.getValue())) << row.id;
    }

    EXPECT_EQ (processor->getBypassParameter(), processor->apvts.getParameter (ParamIds::bypass));
    EXPECT_EQ (processor->getName(), "N75 Skylane");
    EXPECT_EQ (processor->getTailLengthSeconds(), 8.0);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_TRUE (processor->isUsingDoublePrecision());
}

TEST_F (PluginProcessorBasics, UnknownAndNonFiniteValuesChangeNoMirror)
{
    auto processor = makeProcessor();
    const auto before = processor->parameterValues.load();

    processor->parameterChanged ("ct_n75_nothing_s", 3.0f);
    processor->parameterChanged ("CT_N75_DELAYA_S", 3.0f);
    processor->parameterChanged (ParamIds::delayA, std::numeric_limits<float>::quiet_NaN());
    processor->parameterChanged (ParamIds::outMixA, std::numeric_limits<float>::infinity());

    EXPECT_EQ (processor->parameterValues.load(), before);
}

// The settings decide the DELAY BYPASS mode at construction; anything but 0 or 1 means clearing.
TEST_F (PluginProcessorBasics, ConstructionReadsTheDelayBypassMode)
{
    struct Case { juce::var stored; float keepsRunning; };
    const Case cases[] { { 1, 1.0f }, { 0, 0.0f }, { 7, 0.0f }, { "yes", 0.0f } };

    for (const auto& c : cases)
    {
        writeSettingsValue (bypassKeepRunningSettingKey, c.stored);
        auto processor = makeProcessor (0.0);
        EXPECT_EQ (processor->bypassKeepsRunning.load(), c.keepsRunning) << c.stored.toString();
    }
}

// Engaging DELAY BYPASS picks the clearing mode; switching the mode while engaged takes effect at
// once; disengaging always ends clearing.
TEST_F (PluginProcessorBasics, DelayBypassClearingFollowsTheModeAndTheSwitch)
{
    auto processor = makeProcessor();
    auto& clear = processor->clearOnBypassRequest;

    processor->parameterChanged (ParamIds::delayBypass, 1.0f);
    EXPECT_EQ (clear.load(), 1.0f);

    processor->setBypassKeepsRunning (true);
    EXPECT_EQ (clear.load(), 0.0f);

    processor->parameterChanged (ParamIds::delayBypass, 1.0f);   // still engaged: unchanged
    EXPECT_EQ (clear.load(), 0.0f);

    processor->setBypassKeepsRunning (false);
    EXPECT_EQ (clear.load(), 1.0f);

    processor->parameterChanged (ParamIds::delayBypass, 0.0f);
    EXPECT_EQ (clear.load(), 0.0f);

    processor->setBypassKeepsRunning (true);
    processor->parameterChanged (ParamIds::delayBypass, 1.0f);
    EXPECT_EQ (clear.load(), 0.0f);

    processor->setBypassKeepsRunning (false);   // a mode change while off engages nothing
    processor->parameterChanged (ParamIds::delayBypass, 0.0f);
    EXPECT_EQ (clear.load(), 0.0f);
}

// TRIGGER presses closer than max (3 blocks, 60 ms) of rendered audio count once: at 48 kHz with
// 512-sample blocks that is 2880 samples, so 20 ms later is too soon, and with no audio rendered
// in between every further press is too soon.
TEST_F (PluginProcessorBasics, TriggerPressesNeedDistanceInRenderedAudio)
{
    auto processor = makeProcessor (48000.0, 512);
    auto press = [&] { processor->parameterChanged (ParamIds::triggerFire, 1.0f); };
    auto take = [&] { return processor->triggerPending.exchange (0.0f) > 0.5f; };

    press();
    EXPECT_TRUE (take());
    press();
    EXPECT_FALSE (take());

    processor->samplesProcessed += 960;   // 20 ms
    press();
    EXPECT_FALSE (take());

    processor->samplesProcessed += 1919;  // one sample short of 2880
    press();
    EXPECT_FALSE (take());

    processor->samplesProcessed += 1;
    press();
    EXPECT_TRUE (take());

    processor->parameterChanged (ParamIds::triggerFire, 0.0f);
    EXPECT_FALSE (take());
    EXPECT_EQ (processor->parameterValues.get (ParamIndex::triggerFire), 0.0f);
}

// A sample that is not finite is taken as silence, wherever it sits in the block: the output is
// that of the same block with a zero in its place, bit for bit. The block's length is
// not a multiple of four, so the last samples are looked at on their own.
TEST_F (PluginProcessorBasics, NonFiniteInputSamplesAreSilenced)
{
    struct Case { const char* name; int channel, index; float value; };
    const Case cases[] {
        { "NaN first", 0, 0, std::numeric_limits<float>::quiet_NaN() },
        { "infinity in the second channel", 1, 6, std::numeric_limits<float>::infinity() },
        { "negative infinity last", 0, 509, -std::numeric_limits<float>::infinity() },
        { "NaN among the last", 1, 508, std::numeric_limits<float>::quiet_NaN() },
    };

    constexpr int block = 510;

    const auto render = [] (const Case& c, float value)
    {
        auto processor = makeProcessor (48000.0, 512);
        // Bypassed, the input reaches the outputs unchanged: the engine's own limits hide nothing.
        processor->apvts.getParameter (ParamIds::bypass)->setValueNotifyingHost (1.0f);
        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;
        buffer.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) (i + 40 * ch)));

        buffer.setSample (c.channel, c.index, value);
        processor->processBlock (buffer, midi);
        return buffer;
    };

    for (const auto& c : cases)
    {
        const auto bad = render (c, c.value), silenced = render (c, 0.0f);

        for (int ch = 0; ch < bad.getNumChannels(); ++ch)
            for (int i = 0; i < block; ++i)
                ASSERT_EQ (std::bit_cast<uint32_t> (bad.getSample (ch, i)), std::bit_cast<uint32_t> (silenced.getSample (ch, i)))
                    << c.name << ", channel " << ch << ", sample " << i;
    }
}

// On the message thread a change goes to the host at once, clamped, inside a gesture; from any
// other thread it waits in the queue for the 5 ms timer.
TEST_F (PluginProcessorBasics, ParameterChangesReachTheHostFromAnyThread)
{
    auto processor = makeProcessor();
    processortests::HostRecorder host (*processor);
    auto* mix = processor->apvts.getParameter (ParamIds::outMixA);
    const int index = mix->getParameterIndex();

    processor->setParameterFromAnyThread (mix, 1.7f);
    std::vector<processortests::HostCall> expected;
    processortests::addGesture (expected, index, 1.0f);
    EXPECT_EQ (host.calls, expected);
    EXPECT_EQ (processor->parameterValues.get (ParamIndex::outMixA), 1.0f);

    host.calls.clear();
    processortests::onAudioThread ([&] { processor->setRangedParameterFromAnyThread (mix, 0.25f); });

    // The mirror moved at once; the host hears of it only when the timer drains the queue.
    EXPECT_EQ (processor->parameterValues.get (ParamIndex::outMixA), 0.25f);
    EXPECT_TRUE (host.calls.empty());

    processor->timerCallback (1);
    EXPECT_TRUE (host.calls.empty());

    processor->timerCallback (2);
    expected.clear();
    processortests::addGesture (expected, index, 0.25f);
    EXPECT_EQ (host.calls, expected);
}

// The queue's timer keeps its 5 ms while the host renders, looks only every 100 ms once a drain
// finds nothing rendered and nothing waiting, and a change posted meanwhile still reaches the host
// at the next look, which brings the 5 ms back.
TEST_F (PluginProcessorBasics, TheParameterQueueIsDrainedEvery5msWhileAudioRendersAndWatchedWhileNothingDoes)
{
    auto processor = makeProcessor (48000.0, 512);
    processortests::HostRecorder host (*processor);
    constexpr int timer = PluginProcessor::parameterQueueTimerId;
    const auto interval = [&] { return processor->getTimerInterval (timer); };
    const auto renderBlock = [&] { processortests::render (*processor, std::vector<double> (512, 0.0), 512); };

    EXPECT_EQ (interval(), 5);
    renderBlock();
    processor->timerCallback (timer);
    EXPECT_EQ (interval(), 5) << "a block was rendered since the last drain";

    processor->timerCallback (timer);
    EXPECT_EQ (interval(), 100) << "nothing rendered, nothing waiting";
    processor->timerCallback (timer);
    EXPECT_EQ (interval(), 100);

    auto* mix = processor->apvts.getParameter (ParamIds::outMixB);
    processortests::onAudioThread ([&] { processor->setRangedParameterFromAnyThread (mix, 0.75f); });
    processor->timerCallback (timer);
    std::vector<processortests::HostCall> expected;
    processortests::addGesture (expected, mix->getParameterIndex(), 0.75f);
    EXPECT_EQ (host.calls, expected);
    EXPECT_EQ (interval(), 5) << "a change waited";

    processor->timerCallback (timer);
    EXPECT_EQ (interval(), 100);
    renderBlock();
    processor->timerCallback (timer);
    EXPECT_EQ (interval(), 5) << "rendering again";
}

// A key click after a MIDI flip: the parameter already holds the state, so only the mirror returns.
TEST_F (PluginProcessorBasics, SwitchStatesAndTheSwitchSetter)
{
    auto processor = makeProcessor();
    processortests::HostRecorder host (*processor);

    for (const auto* id : { ParamIds::hold, ParamIds::mute, ParamIds::delayBypass, ParamIds::sidechain, ParamIds::reverse })
    {
        EXPECT_FALSE (processor->getSwitchState (id));
        processor->parameterValues.set (indexOfParameterId (id), 1.0f);    // as a MIDI flip leaves it
        EXPECT_TRUE (processor->getSwitchState (id)) << id;

        processor->setSwitchParameter (id, false);
        EXPECT_FALSE (processor->getSwitchState (id)) << id;
        EXPECT_TRUE (host.calls.empty()) << id;

        processor->setSwitchParameter (id, true);
        EXPECT_TRUE (processor->getSwitchState (id)) << id;
        EXPECT_EQ (host.calls.size(), 3u) << id;
        EXPECT_EQ (processor->apvts.getParameter (id)->getValue(), 1.0f) << id;
        host.calls.clear();
    }

    EXPECT_FALSE (processor->getSwitchState (ParamIds::bypass));
    processor->setSwitchParameter ("ct_n75_nothing_b", true);
}

// The startup preset comes at construction in every format but AAX; AAX takes it with the first
// editor, and only when the state it opens on carries no window width.
TEST_F (PluginProcessorBasics, StartupPresetTimingByFormat)
{
    using P = PluginProcessor;
    struct Case { juce::AudioProcessor::WrapperType type; bool atConstruction, atEditorWithoutWidth; };
    const Case cases[] {
        { P::wrapperType_VST3, true, false }, { P::wrapperType_Undefined, true, false },
        { P::wrapperType_Standalone, true, false }, { P::wrapperType_AAX, false, true },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (P::loadsStartupPresetAtConstruction (c.type), c.atConstruction) << (int) c.type;
        EXPECT_EQ (P::loadsStartupPresetAtFirstEditor (c.type, true), c.atEditorWithoutWidth) << (int) c.type;
        EXPECT_FALSE (P::loadsStartupPresetAtFirstEditor (c.type, false)) << (int) c.type;
    }

    auto processor = makeProcessor (0.0);
    EXPECT_TRUE (processor->startupPresetApplied);
    EXPECT_TRUE (processor->stateHasNoWindowWidth());
    processor->apvts.state.setProperty ("ct_n75_wwidth", 800, nullptr);
    EXPECT_FALSE (processor->stateHasNoWindowWidth());
}

// The host state carries the tree with the processor's side of the five switches, the MIDI channel
// and the DELAY BYPASS mode; a restore never starts with REPEAT HOLD or MUTE on, and data that is
// not a state of ours changes nothing.
TEST_F (PluginProcessorBasics, HostStateRoundTripAndRefusals)
{
    auto source = makeProcessor();
    parameter (*source, ParamIds::delayA).setValueNotifyingHost (parameter (*source, ParamIds::delayA).convertTo0to1 (12.0f));
    source->parameterValues.set (indexOfParameterId (ParamIds::reverse), 1.0f);   // a MIDI flip
    source->parameterValues.set (indexOfParameterId (ParamIds::hold), 1.0f);
    source->setMidiChannel (9);
    source->setBypassKeepsRunning (true);

    juce::MemoryBlock state;
    source->getStateInformation (state);

    auto target = makeProcessor();
    const auto generation = target->stateGeneration.load();
    target->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (target->parameterValues.get (ParamIndex::delayA), 12.0f);
    EXPECT_TRUE (target->getSwitchState (ParamIds::reverse));
    EXPECT_EQ (parameter (*target, ParamIds::reverse).getValue(), 1.0f);
    EXPECT_FALSE (target->getSwitchState (ParamIds::hold));
    EXPECT_EQ (target->getMidiChannel(), 9);
    EXPECT_EQ (target->bypassKeepsRunning.load(), 1.0f);
    EXPECT_EQ (target->stateGeneration.load(), generation + 1);
    EXPECT_EQ (target->stateLoadDepth.load(), 0);
    EXPECT_EQ (target->presetLoadCounter.load(), 1);

    // Refused: garbage, a truncated state, an oversized one, another root.
    juce::MemoryBlock other;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), other);
    std::vector<char> oversized (70000, 'x');
    const std::vector<std::pair<const void*, int>> refused {
        { "garbage", 7 }, { state.getData(), (int) state.getSize() - 3 }, { oversized.data(), (int) oversized.size() },
        { other.getData(), (int) other.getSize() }, { nullptr, 10 },
    };

    for (const auto& [data, size] : refused)
    {
        target->setStateInformation (data, size);
        EXPECT_EQ (target->parameterValues.get (ParamIndex::delayA), 12.0f);
        EXPECT_EQ (target->presetLoadCounter.load(), 1);
    }
}
