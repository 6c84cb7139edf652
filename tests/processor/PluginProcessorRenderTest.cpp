#include "processor/HostedParameters.h"
#include "processor/ProcessorFixture.h"
#include "support/NextPluginType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using processortests::ProcessorTest;

class PluginProcessorRender : public ProcessorTest {};
using processortests::Rendered;

namespace
{
    constexpr int mappedNote = 60;

    void mapNote (PluginProcessor& processor, int note, const char* id)
    {
        processor.midiMap.noteToParam[(size_t) note].store (processor.midiMap.indexOfParameterId (id));
    }

    void mapCc (PluginProcessor& processor, int cc, const char* id)
    {
        processor.midiMap.ccToParam[(size_t) cc].store (processor.midiMap.indexOfParameterId (id));
    }

    processortests::MidiForBlock notesAt (std::vector<int> hostPositions, int note = mappedNote)
    {
        return [hostPositions, note] (int block, int, juce::MidiBuffer& midi)
        {
            if (block == 0)
                for (const int pos : hostPositions)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), pos);
        };
    }

    processortests::MidiForBlock controllersAt (std::vector<std::tuple<int, int, int>> blockCcValue)
    {
        return [blockCcValue] (int block, int, juce::MidiBuffer& midi)
        {
            for (const auto& [b, cc, value] : blockCcValue)
                if (b == block)
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, cc, value), 0);
        };
    }
}

// A MIDI note that flips DELAY BYPASS changes the output from its own sample on, whichever piece
// of the host block it falls in: pieces are the prepared size (at least 16), and a note placed
// beyond the block lands on its last sample. The same input without the note is the reference.
TEST_F (PluginProcessorRender, SwitchEventsLandAtTheirSamplePositions)
{
    struct Case { int prepared; int hostBlock; int notePosition; int expectedSample; };
    const Case cases[] {
        { 256, 1000, 0, 0 }, { 256, 1000, 10, 10 }, { 256, 1000, 255, 255 }, { 256, 1000, 256, 256 },
        { 256, 1000, 700, 700 }, { 256, 1000, 999, 999 }, { 256, 1000, 1200, 999 },
        { 8, 40, 20, 20 }, { 8, 40, 15, 15 }, { 8, 40, 39, 39 },
    };

    const auto input = processortests::noise (3000, 7);

    for (const auto& c : cases)
    {
        auto reference = makeProcessor (48000.0, c.prepared);
        auto flipped = makeProcessor (48000.0, c.prepared);
        mapNote (*reference, mappedNote, ParamIds::delayBypass);
        mapNote (*flipped, mappedNote, ParamIds::delayBypass);

        const auto quiet = processortests::render (*reference, input, c.hostBlock);
        const auto played = processortests::render (*flipped, input, c.hostBlock, notesAt ({ c.notePosition }));

        EXPECT_EQ (processortests::firstDifference (quiet.left, played.left), (size_t) c.expectedSample)
            << "prepared " << c.prepared << " note at " << c.notePosition;
        EXPECT_TRUE (flipped->getSwitchState (ParamIds::delayBypass));
        EXPECT_EQ (parameter (*flipped, ParamIds::delayBypass).getValue(), 0.0f);
    }
}

// Two notes on REPEAT HOLD in one block switch it on and off inside the block: the mirror ends
// off, the host parameter never moves and the panel is asked to refresh. A pitch note sets the
// slider in the render and reaches the host through the queue.
TEST_F (PluginProcessorRender, NoteFlipsStayOnTheProcessorSideAndPitchFollowsThroughTheQueue)
{
    auto processor = makeProcessor (48000.0, 256);
    mapNote (*processor, 30, ParamIds::hold);      // beyond the pitch mapping's reach of 12 semitones
    mapNote (*processor, 72, ParamIds::pitch);
    processortests::HostRecorder host (*processor);

    const auto input = processortests::noise (512, 3);

    processortests::onAudioThread ([&]
    {
        processortests::render (*processor, input, 512, notesAt ({ 10, 200 }, 30));
    });

    EXPECT_FALSE (processor->getSwitchState (ParamIds::hold));
    EXPECT_EQ (processor->panelRefreshPending.exchange (0), 1);

    processortests::onAudioThread ([&]
    {
        processortests::render (*processor, input, 512, notesAt ({ 100 }, 30));
    });

    EXPECT_TRUE (processor->getSwitchState (ParamIds::hold));
    EXPECT_EQ (parameter (*processor, ParamIds::hold).getValue(), 0.0f);

    processortests::onAudioThread ([&]
    {
        processortests::render (*processor, input, 512, notesAt ({ 300 }, 79));   // 7 semitones above
    });

    EXPECT_EQ (processor->parameterValues.get (ParamIndex::pitch), 7.0f);
    EXPECT_TRUE (host.calls.empty());

    processor->timerCallback (2);
    EXPECT_FLOAT_EQ (parameter (*processor, ParamIds::pitch).convertFrom0to1 (parameter (*processor, ParamIds::pitch).getValue()), 7.0f);
    ASSERT_EQ (host.calls.size(), 3u);
    EXPECT_EQ (host.calls[0].kind, 'b');
    EXPECT_EQ (host.calls[0].index, ParamIndex::pitch);
}

// A mapped controller moves its parameter's mirror in the same block, so the engine plays the new
// value at once; the host hears of it from the message thread's next drain, in one gesture.
TEST_F (PluginProcessorRender, MappedControllerMovesItsParameterAndReachesTheHost)
{
    auto processor = makeProcessor (48000.0, 256);
    mapCc (*processor, 20, ParamIds::delayA);
    mapCc (*processor, 21, ParamIds::hold);
    processortests::HostRecorder host (*processor);

    const auto input = processortests::noise (1024, 5);

    processortests::onAudioThread ([&]
    {
        processortests::render (*processor, input, 512, controllersAt ({ { 0, 20, 127 }, { 1, 21, 127 } }));
    });

    EXPECT_EQ (processor->parameterValues.get (ParamIndex::delayA), 67.0f);
    EXPECT_TRUE (processor->getSwitchState (ParamIds::hold));
    EXPECT_TRUE (host.calls.empty());
    EXPECT_NE (parameter (*processor, ParamIds::delayA).getValue(), 1.0f);

    processor->timerCallback (2);

    std::vector<processortests::HostCall> expected;
    processortests::addGesture (expected, ParamIndex::delayA, 1.0f);
    processortests::addGesture (expected, ParamIndex::hold, 1.0f);
    EXPECT_EQ (host.calls, expected);
    EXPECT_EQ (parameter (*processor, ParamIds::delayA).getValue(), 1.0f);
    EXPECT_EQ (processor->parameterValues.get (ParamIndex::delayA), 67.0f);

    // The modulation wheel sets the pad glide and is never a mapping.
    mapCc (*processor, 1, ParamIds::delayB);
    processortests::render (*processor, input, 512, controllersAt ({ { 0, 1, 64 } }));
    EXPECT_NEAR (processor->glideMs.load(), 150.0 + 64.0 / 127.0 * 1850.0, 1.0e-3);
    EXPECT_EQ (processor->parameterValues.get (ParamIndex::delayB), 67.0f);
}

// POWER off crossfades to the dry input over 5 ms while the engine plays on unchanged, then passes
// the input through bit for bit with the Echo pair silent; POWER on fades the processing back in.
TEST_F (PluginProcessorRender, PowerOffPassesTheInputThroughAfterItsFade)
{
    const double rate = 48000.0;
    const int fade = 240;   // 5 ms
    const auto input = processortests::noise (4800, 11, 0.3);

    auto reference = makeProcessor (rate, 256);
    auto bypassed = makeProcessor (rate, 256);
    reference->apvts.getParameter (ParamIds::outputs)->setValueNotifyingHost (1.0f);   // separate Echo
    bypassed->apvts.getParameter (ParamIds::outputs)->setValueNotifyingHost (1.0f);

    const std::vector<double> lead (input.begin(), input.begin() + 1000);
    const std::vector<double> rest (input.begin() + 1000, input.end());
    processortests::render (*reference, lead, 200);
    processortests::render (*bypassed, lead, 200);

    bypassed->apvts.getParameter (ParamIds::bypass)->setValueNotifyingHost (1.0f);
    const auto processed = processortests::render (*reference, rest, 200);
    const auto out = processortests::render (*bypassed, rest, 200);

    for (int i = 0; i < fade - 1; ++i)
    {
        const double mix = (i + 1) / (double) fade;
        ASSERT_NEAR (out.left[(size_t) i], processed.left[(size_t) i] + (rest[(size_t) i] - processed.left[(size_t) i]) * mix, 1e-12) << i;
        ASSERT_NEAR (out.echoLeft[(size_t) i], processed.echoLeft[(size_t) i] * (1.0 - mix), 1e-12) << i;
    }

    bool exact = true, silent = true;

    for (size_t i = fade + 1; i < rest.size(); ++i)
    {
        exact = exact && out.left[i] == rest[i] && out.right[i] == rest[i];
        silent = silent && out.echoLeft[i] == 0.0 && out.echoRight[i] == 0.0;
    }

    EXPECT_TRUE (exact);
    EXPECT_TRUE (silent);

    // Back on: from dry towards the processed signal over 5 ms.
    bypassed->apvts.getParameter (ParamIds::bypass)->setValueNotifyingHost (0.0f);
    const auto back = processortests::render (*bypassed, rest, 200);
    EXPECT_NE (back.left[0], rest[0]);
    EXPECT_NEAR (back.left[0], rest[0], 0.02);
    EXPECT_GT (std::abs (back.left[2000] - rest[2000]), 0.0);

    for (const double x : back.left)
        ASSERT_TRUE (std::isfinite (x));
}

// POWER is the host's bypass parameter, except in the LV2 build, whose host bypass is the enabled
// port: JUCE's LV2 client would otherwise force POWER to that port on every block.
TEST_F (PluginProcessorRender, PowerIsTheHostBypassParameterExceptUnderLv2)
{
    using Type = juce::AudioProcessor::WrapperType;

    for (const auto& [type, offersPower] : { std::pair { Type::wrapperType_Undefined, true }, std::pair { Type::wrapperType_VST3, true },
                                            std::pair { Type::wrapperType_LV2, false } })
    {
        std::unique_ptr<PluginProcessor> processor;
        {
            const testsupport::NextPluginType next (type);
            processor = std::make_unique<PluginProcessor>();
        }

        EXPECT_EQ (processor->getBypassParameter(), offersPower ? processor->apvts.getParameter (ParamIds::bypass) : nullptr)
            << processor->wrapperTypeName;
    }
}

// Blocks the host hands over as bypassed fade and pass through exactly as POWER off does, and
// leave POWER itself alone; the next processed block fades back in as POWER on does.
TEST_F (PluginProcessorRender, HostBypassFadesLikePowerOff)
{
    using processortests::BlockCall;
    const auto input = processortests::noise (4800, 17, 0.3);
    const std::vector<double> lead (input.begin(), input.begin() + 1000);
    const std::vector<double> rest (input.begin() + 1000, input.end());

    auto byPower = makeProcessor (48000.0, 256);
    auto byHost = makeProcessor (48000.0, 256);
    auto* power = byPower->apvts.getParameter (ParamIds::bypass);
    processortests::render (*byPower, lead, 200);
    processortests::render (*byHost, lead, 200);

    power->setValueNotifyingHost (1.0f);
    const auto powerOff = processortests::render (*byPower, rest, 200);
    const auto hostOff = processortests::render (*byHost, rest, 200, {}, BlockCall::bypassed);
    EXPECT_EQ (hostOff.left, powerOff.left);
    EXPECT_EQ (hostOff.right, powerOff.right);
    EXPECT_EQ (hostOff.left.back(), rest.back());
    EXPECT_FALSE (byHost->parameterValues.isOn (ParamIndex::bypass));

    power->setValueNotifyingHost (0.0f);
    const auto powerOn = processortests::render (*byPower, rest, 200);
    const auto hostOn = processortests::render (*byHost, rest, 200);
    EXPECT_EQ (hostOn.left, powerOn.left);
    EXPECT_NE (hostOn.left.back(), rest.back());

    // The host's single-precision call takes the same path.
    juce::AudioBuffer<float> block (std::max (byHost->getTotalNumInputChannels(), byHost->getTotalNumOutputChannels()), 512);
    juce::MidiBuffer midi;

    for (int pass = 0; pass < 2; ++pass)
    {
        block.clear();

        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, (float) rest[(size_t) i]);

        byHost->processBlockBypassed (block, midi);
    }

    EXPECT_EQ (block.getSample (0, 511), (float) rest[511]);
}

// A TRIGGER press while fully bypassed is dropped; one while processing is taken by the next piece.
TEST_F (PluginProcessorRender, TriggerPressWhileBypassedIsDropped)
{
    auto processor = makeProcessor (48000.0, 256);
    const auto input = processortests::noise (2048, 13);

    processor->apvts.getParameter (ParamIds::bypass)->setValueNotifyingHost (1.0f);
    processortests::render (*processor, input, 256);
    processor->parameterChanged (ParamIds::triggerFire, 1.0f);
    processortests::render (*processor, input, 256);
    EXPECT_EQ (processor->triggerPending.load(), 0.0f);

    processor->apvts.getParameter (ParamIds::bypass)->setValueNotifyingHost (0.0f);
    processor->samplesProcessed += 48000;
    processor->parameterChanged (ParamIds::triggerFire, 1.0f);
    EXPECT_EQ (processor->triggerPending.load(), 1.0f);
    processortests::render (*processor, input, 256);
    EXPECT_EQ (processor->triggerPending.load(), 0.0f);
}

// The footswitch learns from rendered audio: one press edge makes a latching pedal (down is on, up
// is off), two make a momentary one (each press toggles). It drives MUTE on the processor side only.
TEST_F (PluginProcessorRender, FootswitchLearnsAndDrivesItsTarget)
{
    struct Case { int presses; const char* message; std::vector<int> pedal; std::vector<bool> muteAfter; };
    const Case cases[] {
        { 1, "Footswitch detected: CC 64 (latching)", { 127, 0, 127, 0 }, { true, false, true, false } },
        { 2, "Footswitch detected: CC 64 (momentary)", { 127, 0, 127, 0 }, { true, true, false, false } },
    };

    const auto input = processortests::noise (512, 17);

    for (const auto& c : cases)
    {
        getFootswitchFile().deleteFile();
        auto processor = makeProcessor (48000.0, 256);
        processor->startFootswitchLearn();

        std::vector<std::tuple<int, int, int>> learn;

        for (int p = 0; p < c.presses; ++p)
        {
            learn.push_back ({ 2 * p, 64, 127 });
            learn.push_back ({ 2 * p + 1, 64, 0 });
        }

        processortests::render (*processor, processortests::noise ((size_t) (512 * 2 * c.presses), 1), 512,
                                controllersAt (learn));
        EXPECT_EQ (processor->finishFootswitchLearn(), c.message);
        EXPECT_EQ (processor->getFootswitchCc(), 64);
        EXPECT_TRUE (getFootswitchFile().existsAsFile());

        processor->setFootswitchTarget (FootswitchTarget::mute);
        processor->saveFootswitchSettings();

        for (size_t step = 0; step < c.pedal.size(); ++step)
        {
            processortests::render (*processor, input, 512, controllersAt ({ { 0, 64, c.pedal[step] } }));
            EXPECT_EQ (processor->getSwitchState (ParamIds::mute), c.muteAfter[step]) << c.presses << " step " << step;
        }

        EXPECT_EQ (parameter (*processor, ParamIds::mute).getValue(), 0.0f);

        // A new instance reads the same pedal from the file.
        auto next = makeProcessor (0.0);
        EXPECT_EQ (next->getFootswitchCc(), 64);
        EXPECT_EQ (next->getFootswitchTarget(), FootswitchTarget::mute);
    }
}

// The learn window counts rendered audio: 2 s of it close the window without a finish.
TEST_F (PluginProcessorRender, FootswitchLearnWindowCountsRenderedAudio)
{
    auto processor = makeProcessor (48000.0, 512);
    processor->startFootswitchLearn();
    processortests::render (*processor, std::vector<double> (93 * 1024, 0.0), 1024);   // just under 96000 samples
    EXPECT_TRUE (processor->footswitch.isLearning());
    processortests::render (*processor, std::vector<double> (2048, 0.0), 1024);
    EXPECT_FALSE (processor->footswitch.isLearning());
}

// Offline rendering resets the engine when it starts and when the position jumps, so a click
// played before that point leaves no echo; a position that follows the audio, or that stands still
// because the host processes offline with its transport stopped, keeps the echo. Realtime jumps
// never reset. Host blocks of 1000 run as pieces of 256, so the prediction must also hold across
// pieces.
TEST_F (PluginProcessorRender, OfflineStartsAndJumpsResetTheEngine)
{
    struct Head : juce::AudioPlayHead
    {
        bool playing = true;
        double ppq = 0.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            return info;
        }
    };

    struct Case { const char* what; bool offlineFromStart; bool offlineAfterClick; bool playing; bool jump; bool echoes; };
    const Case cases[] {
        { "realtime jump", false, false, true, true, true },
        { "offline, position follows", true, true, true, false, true },
        { "offline, transport stopped", true, true, false, false, true },
        { "offline jump", true, true, true, true, false },
        { "offline start after the click", false, true, true, false, false },
    };

    constexpr int block = 1000, clickAt = 100, jumpBlock = 2, blocks = 24;   // the echo comes after 6000 samples

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (48000.0, 256);
        parameter (*processor, ParamIds::outMixIn).setValueNotifyingHost (0.0f);   // the echo alone
        Head head;
        head.playing = c.playing;
        processor->setPlayHead (&head);

        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<double> buffer (channels, block);
        juce::MidiBuffer midi;
        double energyLater = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            processor->setNonRealtime (b == 0 ? c.offlineFromStart : c.offlineAfterClick);

            if (c.jump && b == jumpBlock)
                head.ppq += 10.0;

            buffer.clear();

            if (b == 0)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, clickAt, 0.5);

            processor->processBlock (buffer, midi);

            if (b >= 3)
                for (int i = 0; i < block; ++i)
                    energyLater += buffer.getSample (0, i) * buffer.getSample (0, i);

            if (c.playing)
                head.ppq += block / 48000.0 * 120.0 / 60.0;
        }

        processor->setPlayHead (nullptr);
        EXPECT_EQ (energyLater > 1.0e-3, c.echoes) << c.what << ": " << energyLater;
    }
}

// The stepped settings take the nearest step, halves away from zero, clamped to their range; the
// values just under a half (where adding a half would already round up) stay below it.
TEST_F (PluginProcessorRender, SteppedSettingsRoundToTheNearestStep)
{
    struct Case { const char* id; float value; int expected; int EngineParams::*field; };
    const float justUnderHalf = std::nextafter (0.5f, 0.0f);
    const Case cases[] {
        { ParamIds::delayA, 1.0f, 1, &EngineParams::delayAStep },
        { ParamIds::delayA, std::nextafter (1.5f, 0.0f), 1, &EngineParams::delayAStep },
        { ParamIds::delayA, 2.5f, 3, &EngineParams::delayAStep },
        { ParamIds::delayB, 65.5f, 66, &EngineParams::delayBStep },
        { ParamIds::delayB, 66.6f, 67, &EngineParams::delayBStep },
        { ParamIds::delayB, 0.2f, 1, &EngineParams::delayBStep },
        { ParamIds::ram, justUnderHalf, 0, &EngineParams::ramMode },
        { ParamIds::ram, 0.5f, 1, &EngineParams::ramMode },
        { ParamIds::algo, 4.5f, 5, &EngineParams::algorithm },
        { ParamIds::lfoShape, 2.4999998f, 2, &EngineParams::lfoShape },
        { ParamIds::multiply, 1.5f, 4, &EngineParams::multiply },
        { ParamIds::multiply, justUnderHalf, 1, &EngineParams::multiply },
    };

    for (const auto& c : cases)
    {
        auto processor = makeProcessor (48000.0, 64);
        processor->parameterValues.set (indexOfParameterId (c.id), c.value);
        juce::AudioBuffer<float> buffer (std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels()), 64);
        juce::MidiBuffer midi;
        buffer.clear();
        processor->processBlock (buffer, midi);
        EXPECT_EQ (processor->engine.params.*c.field, c.expected) << c.id << " at " << c.value;
    }
}

// The render keeps the record it gave the engine while nothing it is made of changed. Whatever
// changes after several unchanged blocks reaches the engine in the next block, just as it reaches
// a processor that had it before it was prepared (which builds everything afresh).
TEST_F (PluginProcessorRender, ChangesAfterUnchangedBlocksReachTheEngine)
{
    using Read = std::function<double (const EngineParams&)>;
    using Apply = std::function<void (PluginProcessor&)>;
    // A layout changes while nothing renders: the fresh processor is prepared after it. What the
    // kept processor had before its unchanged blocks (and the fresh one never has) comes first.
    struct Case { const char* what; Apply apply; Read read; bool beforePreparing = false; Apply beforeUnchanged = {}; };

    constexpr int block = 64;
    constexpr int unchangedBlocks = 5;

    const auto renderOneBlock = [] (PluginProcessor& p)
    {
        juce::AudioBuffer<double> buffer (std::max (p.getTotalNumInputChannels(), p.getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        buffer.clear();
        p.processBlock (buffer, midi);
    };

    // A transport playing at 90 BPM.
    struct SlowHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (90.0);
            info.setPpqPosition (4.0);
            return info;
        }
    };

    SlowHead slowHead;
    constexpr int blocksPastTheJumpWindow = 50;   // 3200 samples, past 60 ms at 48 kHz

    const auto hostSets = [] (const char* id, float normalised)
    {
        return [id, normalised] (PluginProcessor& p) { p.apvts.getParameter (id)->setValueNotifyingHost (normalised); };
    };

    // A host state with DELAY B's mix changed, as another instance saved it.
    juce::MemoryBlock savedState;
    {
        auto source = makeProcessor (48000.0, 64);
        source->apvts.getParameter (ParamIds::outMixB)->setValueNotifyingHost (0.25f);
        source->getStateInformation (savedState);
    }

    const Case cases[] {
        { "a host parameter", hostSets (ParamIds::outMixA, 0.3f), [] (const EngineParams& e) { return e.outMixA; } },
        { "a stepped host parameter", hostSets (ParamIds::algo, 1.0f), [] (const EngineParams& e) { return e.algorithm; } },
        { "a value the panel hands over", [] (PluginProcessor& p) { p.parameterChanged (ParamIds::panA, 0.5f); },
          [] (const EngineParams& e) { return e.panA; } },
        { "the override mask", [] (PluginProcessor& p) { p.overrideMask.store (1 << 10); },   // TUNE forced to 0
          [] (const EngineParams& e) { return e.tune; } },
        { "the pad glide", [] (PluginProcessor& p) { p.glideMs.store (900.0f); },
          [] (const EngineParams& e) { return e.glideMs; } },
        { "the clearing mode of DELAY BYPASS", [] (PluginProcessor& p) { p.setBypassKeepsRunning (true); },
          [] (const EngineParams& e) { return e.delayBypassClears; } },
        { "the LFO rate", hostSets (ParamIds::lfoRate, 0.7f), [] (const EngineParams& e) { return e.lfoRateNormalised; } },
        { "a pad press", [] (PluginProcessor& p) { p.triggerPending.store (1.0f); },
          [] (const EngineParams& e) { return e.triggerFire; } },
        { "a host state", [&savedState] (PluginProcessor& p) { p.setStateInformation (savedState.getData(), (int) savedState.getSize()); },
          [] (const EngineParams& e) { return e.outMixB; } },
        { "mono main buses", [] (PluginProcessor& p)   // the Echo pair then starts at the second channel
          {
              auto layout = p.getBusesLayout();
              layout.inputBuses.getReference (0) = juce::AudioChannelSet::mono();
              layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
              ASSERT_TRUE (p.setBusesLayout (layout));
          },
          [] (const EngineParams& e) { return e.echoFirstChannel; }, true },
        // The fade plays on with the settings of the block before it, which had just changed.
        { "a POWER fade after a change",
          [&renderOneBlock] (PluginProcessor& p)
          {
              p.apvts.getParameter (ParamIds::outMixA)->setValueNotifyingHost (0.3f);
              renderOneBlock (p);
              p.apvts.getParameter (ParamIds::bypass)->setValueNotifyingHost (1.0f);
          },
          [] (const EngineParams& e) { return e.outMixA; } },
        { "the play head going away", [] (PluginProcessor& p) { p.setPlayHead (nullptr); },
          [] (const EngineParams& e) { return e.bpm; }, false, [&slowHead] (PluginProcessor& p) { p.setPlayHead (&slowHead); } },
        { "the end of the jump window after a host state",
          [&renderOneBlock] (PluginProcessor& p)
          {
              for (int i = 0; i < blocksPastTheJumpWindow; ++i)
                  renderOneBlock (p);
          },
          [] (const EngineParams& e) { return e.paramJump; }, false,
          [&savedState] (PluginProcessor& p) { p.setStateInformation (savedState.getData(), (int) savedState.getSize()); } },
    };

    // Unprepared; prepared before its first block.
    const auto makeSetUp = [] ()
    {
        auto p = makeProcessor (0.0);
        auto& tune = *p->apvts.getParameter (ParamIds::tune);
        tune.setValueNotifyingHost (tune.convertTo0to1 (12.0f));
        p->apvts.getParameter (ParamIds::delayBypass)->setValueNotifyingHost (1.0f);   // clearing, the default mode
        return p;
    };

    const auto prepare = [] (PluginProcessor& p)
    {
        p.setRateAndBufferSizeDetails (48000.0, block);
        p.prepareToPlay (48000.0, block);
    };

    for (const auto& c : cases)
    {
        auto kept = makeSetUp();
        prepare (*kept);

        if (c.beforeUnchanged)
            c.beforeUnchanged (*kept);

        for (int i = 0; i < unchangedBlocks; ++i)
            renderOneBlock (*kept);

        const double before = c.read (kept->engine.params);
        c.apply (*kept);
        renderOneBlock (*kept);

        auto fresh = makeSetUp();

        if (c.beforePreparing)
            c.apply (*fresh);

        prepare (*fresh);

        if (! c.beforePreparing)
            c.apply (*fresh);

        renderOneBlock (*fresh);

        EXPECT_NE (c.read (fresh->engine.params), before) << c.what << ": the case changes nothing";
        EXPECT_EQ (c.read (kept->engine.params), c.read (fresh->engine.params)) << c.what;
    }
}

// The panel's heartbeat: the time of the host's blocks is taken on the first block after
// preparing and again within every 10 ms of audio (plus the block that passes them), and the
// block length follows the host's block size as it changes.
TEST_F (PluginProcessorRender, CallbackTimeIsRenewedWithinTenMillisecondsOfAudio)
{
    constexpr double rate = 48000.0;
    constexpr int32_t untouched = 12345;
    constexpr int tenMs = 480;
    const std::vector<int> cases[] { { 64 }, { 16 }, { 480 }, { 4096 }, { 64, 1000, 16, 4096, 16 } };

    for (const auto& sizes : cases)
    {
        auto processor = makeProcessor (rate, 256);
        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<double> buffer;
        juce::MidiBuffer midi;
        const int largest = *std::max_element (sizes.begin(), sizes.end());
        int longestGap = 0, gap = 0, renewals = 0;

        for (int i = 0; i < 100; ++i)
        {
            const int size = sizes[(size_t) i % sizes.size()];
            buffer.setSize (channels, size);
            buffer.clear();
            processor->lastCallbackTime.store (untouched);
            processor->processBlock (buffer, midi);
            gap += size;

            const auto stamp = processor->lastCallbackTime.load();
            EXPECT_TRUE (i >= 1 || stamp != untouched) << largest << ": the first block after preparing is stamped";
            EXPECT_EQ (processor->lastBlockMs.load(), (int32_t) std::ceil (size * 1000.0 / rate)) << size;

            if (stamp != untouched)
            {
                EXPECT_LT (juce::Time::getMillisecondCounter() - (juce::uint32) stamp, 1000u) << "a stamp is the time now";
                longestGap = std::max (longestGap, gap);
                gap = 0;
                ++renewals;
            }
        }

        EXPECT_GE (renewals, 3) << largest;
        EXPECT_LE (std::max (longestGap, gap), tenMs + largest) << largest;
    }
}

// Single precision goes through the render's own double buffer: every input channel, the Sidechain
// pair's included, must reach it, and what the host left in the output-only channels (the Echo
// pair, a main output without an input) must not. The same blocks rendered in double precision,
// with silence in those channels, are the reference.
TEST_F (PluginProcessorRender, SinglePrecisionRendersEveryBusLayoutAsDoubleDoes)
{
    using Set = juce::AudioChannelSet;
    struct Case { const char* what; Set mainIn, mainOut, sidechain; };
    const Case cases[] {
        { "stereo main and the Echo pair", Set::stereo(), Set::stereo(), Set::disabled() },
        { "stereo main, the Echo pair and a stereo sidechain", Set::stereo(), Set::stereo(), Set::stereo() },
        { "mono main, the Echo pair and a stereo sidechain", Set::mono(), Set::mono(), Set::stereo() },
        { "mono main and the Echo pair", Set::mono(), Set::mono(), Set::disabled() },
    };

    constexpr int block = 256, blocks = 12;
    constexpr float leftover = 0.75f;

    const auto makeSetUp = [] (const Case& c)
    {
        auto p = makeProcessor (0.0);
        auto layout = p->getBusesLayout();
        layout.inputBuses.getReference (0) = c.mainIn;
        layout.outputBuses.getReference (0) = c.mainOut;
        layout.inputBuses.getReference (1) = c.sidechain;
        EXPECT_TRUE (p->setBusesLayout (layout)) << c.what;
        p->setRateAndBufferSizeDetails (48000.0, block);
        p->prepareToPlay (48000.0, block);

        // The Sidechain heard on both paths and the echoes on their own outputs.
        parameter (*p, ParamIds::sidechain).setValueNotifyingHost (1.0f);
        parameter (*p, ParamIds::inMixAux).setValueNotifyingHost (0.8f);
        parameter (*p, ParamIds::outMixAux).setValueNotifyingHost (0.8f);
        parameter (*p, ParamIds::outputs).setValueNotifyingHost (1.0f);
        return p;
    };

    for (const auto& c : cases)
    {
        auto single = makeSetUp (c);
        auto reference = makeSetUp (c);
        const int inputs = single->getTotalNumInputChannels();
        const int channels = std::max (inputs, single->getTotalNumOutputChannels());
        juce::AudioBuffer<float> singleBuffer (channels, block);
        juce::AudioBuffer<double> referenceBuffer (channels, block);
        juce::MidiBuffer midi;
        double largestDifference = 0.0, largestOutput = 0.0;

        for (int b = 0; b < blocks; ++b)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto input = processortests::noise ((size_t) block, 10 * b + ch + 1, 0.2);

                for (int i = 0; i < block; ++i)
                {
                    const float sample = ch < inputs ? (float) input[(size_t) i] : leftover;
                    singleBuffer.setSample (ch, i, sample);
                    referenceBuffer.setSample (ch, i, ch < inputs ? (double) sample : 0.0);
                }
            }

            single->processBlock (singleBuffer, midi);
            reference->processBlock (referenceBuffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < block; ++i)
                {
                    largestDifference = std::max (largestDifference, std::abs (singleBuffer.getSample (ch, i) - referenceBuffer.getSample (ch, i)));
                    largestOutput = std::max (largestOutput, std::abs (referenceBuffer.getSample (ch, i)));
                }
        }

        EXPECT_GT (largestOutput, 0.01) << c.what << ": silent";
        EXPECT_LT (largestDifference, 1.0e-6) << c.what;
    }
}
