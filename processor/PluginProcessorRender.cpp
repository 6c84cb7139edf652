#include "processor/PluginProcessor.h"
#include "engine/DoublePair.h"
#include "engine/ScopedDenormalsOff.h"

#include <algorithm>
#include <bit>
#include <cmath>

// The audio path: host blocks cut into pieces no longer than the prepared size, each piece turned
// into one parameter snapshot and one or more engine calls split at the timed switch events, and
// the POWER crossfade. Audio thread only; no lock, no allocation, no wait.

namespace
{
    // A mirror as an integer setting: nearest, halves away from zero, clamped to lo..hi (NaN gives lo).
    int roundedSetting (float value, int lo, int hi) noexcept
    {
        if (! (value > (float) lo))
            return lo;

        if (value >= (float) hi)
            return hi;

        // lround without the library call: the value lies in (lo, hi) with lo >= 0, so it is
        // positive, its fraction is exact and a half rounds up, away from zero.
        int whole = (int) value;

        if (value - (float) whole >= 0.5f)
            ++whole;

        return whole;
    }

    // A float is not finite when its exponent bits are all set. Counted in integers, the check
    // runs in the same vectors as the conversion.
    constexpr uint32_t floatExponentBits = 0x7f800000u;

    inline uint32_t notFiniteCount (float sample) noexcept
    {
        return (std::bit_cast<uint32_t> (sample) & floatExponentBits) == floatExponentBits ? 1u : 0u;
    }

    // One channel from the host's precision to the render's or back. The two never overlap, which
    // spares the vectorised loop its overlap check.
    template <typename From, typename To>
    void convertSamples (const From* __restrict source, To* __restrict dest, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            dest[i] = (To) source[i];
    }

    // Two channels in one pass: every pass through a vectorised loop pays its own entry and exit,
    // which a short block feels.
    template <typename From, typename To>
    void convertSamplePair (const From* __restrict first, const From* __restrict second, To* __restrict firstDest,
                            To* __restrict secondDest, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            firstDest[i] = (To) first[i];
            secondDest[i] = (To) second[i];
        }
    }

    // Four channels in one pass: the main pair with the Echo or the Sidechain pair, the buffer
    // most hosts hand over.
    template <typename From, typename To>
    void convertSampleQuad (const From* __restrict a, const From* __restrict b, const From* __restrict c,
                            const From* __restrict d, To* __restrict aDest, To* __restrict bDest, To* __restrict cDest,
                            To* __restrict dDest, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            aDest[i] = (To) a[i];
            bDest[i] = (To) b[i];
            cDest[i] = (To) c[i];
            dDest[i] = (To) d[i];
        }
    }

    // The same for input channels, answering whether every sample was finite.
    bool convertInputSamples (const float* __restrict source, double* __restrict dest, int n) noexcept
    {
        uint32_t notFinite = 0;

        for (int i = 0; i < n; ++i)
        {
            notFinite += notFiniteCount (source[i]);
            dest[i] = (double) source[i];
        }

        return notFinite == 0;
    }

    bool convertInputSamplePair (const float* __restrict first, const float* __restrict second, double* __restrict firstDest,
                                 double* __restrict secondDest, int n) noexcept
    {
        uint32_t notFinite = 0;

        for (int i = 0; i < n; ++i)
        {
            notFinite += notFiniteCount (first[i]) + notFiniteCount (second[i]);
            firstDest[i] = (double) first[i];
            secondDest[i] = (double) second[i];
        }

        return notFinite == 0;
    }

    bool convertInputSampleQuad (const float* __restrict a, const float* __restrict b, const float* __restrict c,
                                 const float* __restrict d, double* __restrict aDest, double* __restrict bDest,
                                 double* __restrict cDest, double* __restrict dDest, int n) noexcept
    {
        uint32_t notFinite = 0;

        for (int i = 0; i < n; ++i)
        {
            notFinite += (notFiniteCount (a[i]) + notFiniteCount (b[i])) + (notFiniteCount (c[i]) + notFiniteCount (d[i]));
            aDest[i] = (double) a[i];
            bDest[i] = (double) b[i];
            cDest[i] = (double) c[i];
            dDest[i] = (double) d[i];
        }

        return notFinite == 0;
    }

    // A host piece's input channels into the render's buffer, answering whether every sample was
    // finite. The channels after them are outputs only, which the render writes before it reads
    // them: the host's leftovers there are not worth converting.
    bool convertInputPiece (const juce::AudioBuffer<float>& host, int offset, juce::AudioBuffer<double>& render, int n,
                            int inputChannels) noexcept
    {
        const int numChannels = std::min (render.getNumChannels(), inputChannels);
        const auto in = [&host, offset] (int ch) { return host.getReadPointer (ch, offset); };
        const auto out = [&render] (int ch) { return render.getWritePointer (ch); };
        bool finite = true;
        int ch = 0;

        for (; ch + 3 < numChannels; ch += 4)
            finite = convertInputSampleQuad (in (ch), in (ch + 1), in (ch + 2), in (ch + 3), out (ch), out (ch + 1),
                                             out (ch + 2), out (ch + 3), n) && finite;

        if (ch + 1 < numChannels)
        {
            finite = convertInputSamplePair (in (ch), in (ch + 1), out (ch), out (ch + 1), n) && finite;
            ch += 2;
        }

        if (ch < numChannels)
            finite = convertInputSamples (in (ch), out (ch), n) && finite;

        return finite;
    }

    // Two rendered channels back into the host's buffer. A host may hand the same memory for two
    // channels; then they are written one after the other, as the later channel must win.
    void convertOutputPair (const juce::AudioBuffer<double>& render, juce::AudioBuffer<float>& host, int ch, int offset, int n) noexcept
    {
        float* first = host.getWritePointer (ch, offset);
        float* second = host.getWritePointer (ch + 1, offset);

        if (first == second)
        {
            convertSamples (render.getReadPointer (ch), first, n);
            convertSamples (render.getReadPointer (ch + 1), second, n);
        }
        else
        {
            convertSamplePair (render.getReadPointer (ch), render.getReadPointer (ch + 1), first, second, n);
        }
    }

    // The rendered piece back into the host's buffer: four channels a pass where they are four
    // places, else pair by pair in channel order.
    void convertOutputPiece (const juce::AudioBuffer<double>& render, juce::AudioBuffer<float>& host, int offset, int n) noexcept
    {
        const int numChannels = render.getNumChannels();
        int ch = 0;

        for (; ch + 3 < numChannels; ch += 4)
        {
            float* const a = host.getWritePointer (ch, offset);
            float* const b = host.getWritePointer (ch + 1, offset);
            float* const c = host.getWritePointer (ch + 2, offset);
            float* const d = host.getWritePointer (ch + 3, offset);

            if (a == b || a == c || a == d || b == c || b == d || c == d)
            {
                convertOutputPair (render, host, ch, offset, n);
                convertOutputPair (render, host, ch + 2, offset, n);
            }
            else
            {
                convertSampleQuad (render.getReadPointer (ch), render.getReadPointer (ch + 1), render.getReadPointer (ch + 2),
                                   render.getReadPointer (ch + 3), a, b, c, d, n);
            }
        }

        if (ch + 1 < numChannels)
        {
            convertOutputPair (render, host, ch, offset, n);
            ch += 2;
        }

        if (ch < numChannels)
            convertSamples (render.getReadPointer (ch), host.getWritePointer (ch, offset), n);
    }

    // The fixed values the panel's override mask forces, by bit.
    namespace Override
    {
        constexpr int inMixIn = 0, inMixAux = 1, inMixMaster = 2, outMixIn = 3, outMixAux = 4, outMixA = 5,
                      outMixB = 6, outMixMaster = 7, panA = 8, panB = 9, tune = 10, pitch = 11, adjust = 12,
                      lfoRate = 13, lfoDepth = 14, rolloffA = 15, rolloffB = 16, lowCutA = 17, lowCutB = 18,
                      recircA = 19, recircB = 20;
    }
}

//==================================================================================================
void PluginProcessor::noteBlockLength (int numSamples, double rate) noexcept
{
    notedBlockSamples = numSamples;
    notedBlockRate = rate;
    lastBlockMs.store (rate > 0.0 ? (int32_t) std::ceil ((double) numSamples * 1000.0 / rate) : 0);
}

void PluginProcessor::stampCallbackTime (int numSamples) noexcept
{
    samplesSinceCallbackStamp = numSamples;
    lastCallbackTime.store ((int32_t) juce::Time::getMillisecondCounter());
}

inline int PluginProcessor::startHostBlock (int numSamples) noexcept
{
    if (numSamples < 1)
        return 0;

    const double rate = getSampleRate();

    // The block's length in ms changes only with the block size or the rate.
    if (numSamples != notedBlockSamples || rate != notedBlockRate)
        noteBlockLength (numSamples, rate);

    // The clock is read once per this much audio (and on the first block after preparing): a
    // stamp is never staler than it plus one block, far inside the heartbeat's window.
    constexpr double stampIntervalSeconds = 0.01;

    if ((double) samplesSinceCallbackStamp < rate * stampIntervalSeconds)
        samplesSinceCallbackStamp += numSamples;
    else
        stampCallbackTime (numSamples);

    hostBlockLength = numSamples;
    return dryBuffer.getNumSamples();
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int pieceCapacity = startHostBlock (n);

    if (pieceCapacity < 1)
        return;

    for (subBlockOffset = 0; subBlockOffset < n; subBlockOffset += pieceCapacity)
    {
        const int length = std::min (n - subBlockOffset, pieceCapacity);
        juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), subBlockOffset, length);
        renderBlock (piece, midi);
    }
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int n = buffer.getNumSamples();
    const int pieceCapacity = startHostBlock (n);

    if (pieceCapacity < 1)
        return;

    const int numChannels = buffer.getNumChannels();

    for (subBlockOffset = 0; subBlockOffset < n; subBlockOffset += pieceCapacity)
    {
        const int length = std::min (n - subBlockOffset, pieceCapacity);

        // Within the capacity prepareToPlay gave it, this never reallocates.
        conversionBuffer.setSize (numChannels, length, false, false, true);

        pieceKnownFinite = convertInputPiece (buffer, subBlockOffset, conversionBuffer, length, getTotalNumInputChannels());
        renderBlock (conversionBuffer, midi);
        pieceKnownFinite = false;
        convertOutputPiece (conversionBuffer, buffer, subBlockOffset, length);
    }
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedValueSetter<bool> bypassedByHost (hostBypassed, true);
    processBlock (buffer, midi);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedValueSetter<bool> bypassedByHost (hostBypassed, true);
    processBlock (buffer, midi);
}

//==================================================================================================
void PluginProcessor::renderBlock (juce::AudioBuffer<double>& piece, juce::MidiBuffer& midi) noexcept
{
    const ScopedDenormalsOff noDenormals;

    const int n = piece.getNumSamples();
    const auto layout = describePiece (piece);
    // Only this thread counts: a plain add, no locked one.
    samplesProcessed.store (samplesProcessed.load (std::memory_order_relaxed) + n, std::memory_order_release);

    const auto head = readPlayHead (getPlayHead());
    const double tempo = head.hasBpm ? head.bpm : 120.0;
    const double beatOffset = subBlockOffset >= 1 ? (double) subBlockOffset / std::max (getSampleRate(), 1.0) * tempo / 60.0 : 0.0;

    // Outputs that have no input.
    for (int ch = layout.inputChannels; ch < std::min (layout.mainOutputChannels, layout.channels); ++ch)
        piece.clear (ch, 0, n);

    if (n == 0)
        return;

    echoOutputAvailable.store (layout.echoUsable ? 1 : 0, std::memory_order_release);
    if (! pieceKnownFinite)
        silenceNonFiniteInput (piece);

    followTransport (head, beatOffset, n);

    switchEvents.reset (parameterValues.isOn (ParamIndex::hold), parameterValues.isOn (ParamIndex::mute),
                        parameterValues.isOn (ParamIndex::delayBypass), parameterValues.isOn (ParamIndex::sidechain),
                        parameterValues.isOn (ParamIndex::reverse));

    // Most pieces carry no MIDI while no pedal is being learnt: then both scans would find nothing.
    if (! midi.isEmpty() || footswitch.isLearning())
    {
        scanFootswitch (midi, n);
        dispatchMidi (midi, n);
    }

    const double target = hostBypassed || parameterValues.isOn (ParamIndex::bypass) ? 1.0 : 0.0;

    // Fully bypassed: the engine is cleared once and idles; the input passes unchanged.
    if (bypassMix >= 1.0 && target >= 1.0)
    {
        idleWhileBypassed (piece, layout);
        return;
    }

    bypassResetDone = false;

    const int dryChannels = std::min (dryBuffer.getNumChannels(), layout.inputChannels);

    // Only the POWER crossfade reads the dry copy, and only when it fades or has faded.
    const bool fading = bypassMix > 0.0 || target >= 1.0;

    for (int ch = 0; fading && ch < dryChannels; ++ch)
    {
        if (piece.hasBeenCleared())
            dryBuffer.clear (ch, 0, n);
        else
            dryBuffer.copyFrom (ch, 0, piece, ch, 0, n);
    }

    makeEngineSnapshot (layout, head, beatOffset, target, n);

    const double* auxLeft = nullptr;
    const double* auxRight = nullptr;

    if (layout.sidechainCount >= 1 && layout.inputChannels < layout.channels)
    {
        auxLeft = piece.getReadPointer (layout.inputChannels);

        if (layout.sidechainCount >= 2 && layout.inputChannels + 1 < layout.channels)
            auxRight = piece.getReadPointer (layout.inputChannels + 1);
    }

    runEngine (piece, auxLeft, auxRight, n, layout.inputChannels);

    // Only a listed event can carry a pitch.
    if (double semitones = 0.0; switchEvents.size() != 0 && switchEvents.getLastPitch (semitones))
        parameterValues.set (ParamIndex::pitch, (float) semitones);

    publishSwitchChanges();

    if (fading)
        applyPowerFade (piece, n, dryChannels, layout.echoUsable, layout.echoFirst, layout.echoCount, target);
}

inline PluginProcessor::PlayHeadState PluginProcessor::readPlayHead (juce::AudioPlayHead* playHead)
{
    PlayHeadState state;

    if (playHead == nullptr)
        return state;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return state;

    state.hasPosition = true;
    state.isPlaying = position->getIsPlaying();

    if (const auto bpm = position->getBpm(); bpm.hasValue())
    {
        state.hasBpm = true;
        state.bpm = *bpm;
    }

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue())
    {
        state.hasPpq = true;
        state.ppq = *ppq;
    }

    return state;
}

void PluginProcessor::takeBusChannelCounts() noexcept
{
    const auto enabledChannels = [this] (bool isInput, int index)
    {
        const auto* bus = getBusCount (isInput) > index ? getBus (isInput, index) : nullptr;
        return bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;
    };

    mainInputChannelCount.store (getBus (true, 0) != nullptr ? getChannelCountOfBus (true, 0) : 0);
    mainOutputChannelCount.store (getBus (false, 0) != nullptr ? getChannelCountOfBus (false, 0) : 0);
    echoChannelCount.store (enabledChannels (false, 1));
    sidechainChannelCount.store (enabledChannels (true, 1));
}

void PluginProcessor::processorLayoutsChanged()
{
    takeBusChannelCounts();
}

inline PluginProcessor::PieceLayout PluginProcessor::describePiece (const juce::AudioBuffer<double>& piece) const noexcept
{
    PieceLayout layout;
    layout.channels = piece.getNumChannels();
    layout.inputChannels = mainInputChannelCount.load();
    layout.mainOutputChannels = mainOutputChannelCount.load();
    layout.sidechainCount = sidechainChannelCount.load();

    // The Echo pair follows the main output's channels in the buffer.
    layout.echoCount = echoChannelCount.load();
    layout.echoFirst = layout.mainOutputChannels;
    layout.echoUsable = layout.echoCount >= 1 && layout.channels >= layout.echoFirst + layout.echoCount;
    layout.separateOutputs = layout.echoUsable && parameterValues.isOn (ParamIndex::outputs);
    return layout;
}

void PluginProcessor::silenceNonFiniteInput (juce::AudioBuffer<double>& piece) noexcept
{
    const int n = piece.getNumSamples();
    const int numChannels = piece.getNumChannels();

    // One sample that is not finite makes the sum of all of them not finite, in any order of
    // adding: eight samples at a time in four pairs of lanes. Where the sum is not finite (huge
    // finite samples can overflow it too), each sample is looked at.
    constexpr int stride = 8;
    DoublePair sums[4] { splat (0.0), splat (0.0), splat (0.0), splat (0.0) };
    double sum = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const double* x = piece.getReadPointer (ch);
        int i = 0;

        for (; i + stride <= n; i += stride)
            for (int lane = 0; lane < 4; ++lane)
                sums[lane] += loadPair (x + i + 2 * lane);

        for (; i < n; ++i)
            sum += x[i];
    }

    const DoublePair total = (sums[0] + sums[1]) + (sums[2] + sums[3]);

    if (std::isfinite (sum + total[0] + total[1]))
        return;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double* x = piece.getWritePointer (ch);

        for (int i = 0; i < n; ++i)
            if (! std::isfinite (x[i]))
                x[i] = 0.0;
    }
}

inline void PluginProcessor::followTransport (const PlayHeadState& head, double beatOffset, int n) noexcept
{
    const double fs = getSampleRate();
    const double tempo = head.hasBpm ? head.bpm : 120.0;

    // Offline rendering: a start or a jump of the position resets the engine.
    const bool offline = isNonRealtime();
    bool restart = offline && ! wasOffline;

    if (offline && head.hasPosition && head.hasPpq)
    {
        const double p = head.ppq;

        // A host that processes offline with its transport stopped gives the same position for
        // every block: a position that stands still is no jump, or every block would be a restart
        // and no echo would ever sound.
        if (expectedPpqValid && std::abs (p + beatOffset - expectedPpq) > 0.001 && p != lastOfflineHeadPpq)
            restart = true;

        expectedPpq = p + beatOffset + tempo * ((double) n / std::max (1.0, fs)) / 60.0;
        expectedPpqValid = true;
        lastOfflineHeadPpq = p;
    }
    else if (! offline)
    {
        expectedPpqValid = false;
    }

    wasOffline = offline;

    if (restart)
    {
        engine.resetAndClear();

        if (engine.keepsLoadedLoop())
            engine.requestKeptLoopRestore();

        bypassResetDone = false;
    }

    const bool playing = head.hasPosition && head.isPlaying;

    if (restart || (playing && ! wasPlaying))
        glideMs.store (150.0f);

    wasPlaying = playing;
}

void PluginProcessor::idleWhileBypassed (juce::AudioBuffer<double>& piece, const PieceLayout& layout) noexcept
{
    if (! bypassResetDone)
    {
        engine.resetAndClear();
        bypassResetDone = true;
    }

    if (layout.echoUsable)
        for (int ch = layout.echoFirst; ch < layout.echoFirst + layout.echoCount; ++ch)
            piece.clear (ch, 0, piece.getNumSamples());

    publishSwitchChanges();
    triggerPending.store (0.0f);    // a press made while bypassed is dropped
}

inline void PluginProcessor::makeEngineSnapshot (const PieceLayout& layout, const PlayHeadState& head, double beatOffset,
                                                 double target, int n) noexcept
{
    auto& snapshot = engine.params;
    const int mask = overrideMask.load();
    takeSettingsSnapshot (mask);
    snapshot.echoBusEnabled = layout.separateOutputs ? 1 : 0;
    snapshot.echoFirstChannel = layout.echoUsable ? layout.echoFirst : -1;
    snapshot.echoNumChannels = layout.echoUsable ? layout.echoCount : 0;

    // Each piece sets these from scratch: the record may hold the last piece's.
    const bool hasBpm = head.hasPosition && head.hasBpm;
    const bool hasPpq = head.hasPosition && head.hasPpq;
    snapshot.bpm = hasBpm ? head.bpm : settingsSnapshot.bpm;
    snapshot.ppqPosition = hasPpq ? head.ppq + beatOffset : settingsSnapshot.ppqPosition;
    snapshot.isPlaying = head.hasPosition ? (head.isPlaying ? 1 : 0) : settingsSnapshot.isPlaying;
    snapshot.paramJump = settingsSnapshot.paramJump;
    snapshot.paramJumpStart = settingsSnapshot.paramJumpStart;

    // While fading towards dry the engine plays on with the settings it had, so the fade does not
    // carry a change made together with the bypass. A pad press is consumed once, never repeated.
    if (target >= 1.0 && bypassMix < 1.0 && lastParamsValid)
    {
        const auto bpm = snapshot.bpm;
        const auto ppq = snapshot.ppqPosition;
        const auto isPlaying = snapshot.isPlaying;
        snapshot = lastParams;
        snapshot.bpm = bpm;
        snapshot.ppqPosition = ppq;
        snapshot.isPlaying = isPlaying;
        snapshot.triggerFire = 0;
        engineHoldsSettings = false;
    }
    else
    {
        // While the settings record is the one the kept copy was taken from, only the fields this
        // piece set besides it can differ (the transport fields and the press are set anew when
        // the copy is used).
        if (lastParamsHoldSettings)
        {
            lastParams.lfoRateNormalised = snapshot.lfoRateNormalised;
            lastParams.echoBusEnabled = snapshot.echoBusEnabled;
            lastParams.echoFirstChannel = snapshot.echoFirstChannel;
            lastParams.echoNumChannels = snapshot.echoNumChannels;
        }
        else
        {
            lastParams = snapshot;
            lastParamsHoldSettings = true;
        }

        lastParamsValid = true;
        engineHoldsSettings = true;
    }

    if (stateLoadDepth.load() >= 1 || stateGeneration.load() != seenStateGeneration)
    {
        seenStateGeneration = stateGeneration.load();
        jumpCountdown = threeBlocksOr60ms();
        snapshot.paramJump = snapshot.paramJumpStart = 1;
    }
    else if (jumpCountdown >= 1)
    {
        jumpCountdown -= n;
        snapshot.paramJump = 1;
    }

    if (mask != appliedOverrideMask)
    {
        appliedOverrideMask = mask;
        snapshot.paramJump = snapshot.paramJumpStart = 1;
    }
}

inline PluginProcessor::SnapshotInputs PluginProcessor::readSnapshotInputs (int mask) const noexcept
{
    SnapshotInputs inputs;
    inputs.mirrorWrites = parameterValues.writeCount();    // first: it vouches for the values read after it
    inputs.mask = mask;
    inputs.clearsOnBypass = clearOnBypassRequest.load() > 0.5f;
    inputs.glideMsBits = std::bit_cast<uint32_t> (glideMs.load());
    return inputs;
}

inline void PluginProcessor::takeSettingsSnapshot (int mask) noexcept
{
    const auto inputs = readSnapshotInputs (mask);

    if (! settingsSnapshotValid || inputs != settingsSnapshotInputs)
    {
        settingsSnapshot = buildSnapshot (inputs);
        settingsSnapshotInputs = inputs;
        settingsSnapshotValid = true;
        engineHoldsSettings = false;
        lastParamsHoldSettings = false;
    }

    auto& snapshot = engine.params;

    // The record the engine kept from the last piece already holds these settings, unless that
    // piece changed them or they changed since.
    if (! engineHoldsSettings)
        snapshot = settingsSnapshot;

    // Taking the press here consumes it, whatever the render does with the snapshot afterwards.
    // Presses are rare: the exchange, a locked operation, runs only when one waits.
    snapshot.triggerFire = triggerPending.load() != 0.0f && triggerPending.exchange (0.0f) > 0.5f ? 1 : 0;
    snapshot.lfoRateNormalised = lfoRateNormalised();
}

inline float PluginProcessor::lfoRateNormalised() noexcept
{
    if (lfoRateParameter == nullptr)
        return 0.0f;

    // What getValue gives: the plain value converted, a power each time, the same while the value is.
    const float plain = lfoRateParameter->get();

    if (! lfoRateConverted || std::bit_cast<uint32_t> (plain) != std::bit_cast<uint32_t> (lfoRatePlainSeen))
    {
        lfoRateNormalisedSeen = lfoRateParameter->convertTo0to1 (plain);
        lfoRatePlainSeen = plain;
        lfoRateConverted = true;
    }

    return lfoRateNormalisedSeen;
}

//==================================================================================================
void PluginProcessor::dispatchMidi (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    const MidiPieceWindow window { subBlockOffset, numSamples, hostBlockLength, getMidiChannel() };

    for (const auto message : midi)
    {
        const int position = window.place (message);

        if (position < 0 || message.numBytes < 3)
            continue;

        const int status = message.data[0] & 0xf0;
        const int data1 = message.data[1];
        const int data2 = message.data[2];

        if (status == 0x90 && data2 > 0)
        {
            midiMap.handleNote (data1, true, position);
        }
        else if (status == 0x80 || status == 0x90)
        {
            midiMap.handleNote (data1, false, position);
        }
        else if (status == 0xb0)
        {
            // The modulation wheel sets the pad voice's pitch glide, 150 to 2000 ms.
            if (data1 == 1)
                glideMs.store (150.0f + (float) data2 / 127.0f * 1850.0f);

            midiMap.handleController (data1, data2, position);
        }
    }
}

EngineParams PluginProcessor::buildSnapshot (const SnapshotInputs& inputs) const noexcept
{
    const int mask = inputs.mask;
    const auto& m = parameterValues;
    const auto forced = [mask] (int bit) noexcept { return (mask & (1 << bit)) != 0; };
    const auto value = [&] (int bit, int index, float fixed) noexcept { return forced (bit) ? fixed : m.get (index); };

    EngineParams p;
    p.inMixIn = value (Override::inMixIn, ParamIndex::inMixIn, 0.0f);
    p.inMixAux = value (Override::inMixAux, ParamIndex::inMixAux, 0.0f);
    p.inMixMaster = value (Override::inMixMaster, ParamIndex::inMixMaster, 0.487f);
    p.recircA = value (Override::recircA, ParamIndex::recircA, 0.0f);
    p.recircB = value (Override::recircB, ParamIndex::recircB, 0.0f);
    p.outMixIn = value (Override::outMixIn, ParamIndex::outMixIn, 0.0f);
    p.outMixAux = value (Override::outMixAux, ParamIndex::outMixAux, 0.0f);
    p.outMixA = value (Override::outMixA, ParamIndex::outMixA, 0.0f);
    p.outMixB = value (Override::outMixB, ParamIndex::outMixB, 0.0f);
    p.outMixMaster = value (Override::outMixMaster, ParamIndex::outMixMaster, 1.0f);
    p.panA = value (Override::panA, ParamIndex::panA, 0.0f);
    p.panB = value (Override::panB, ParamIndex::panB, 0.0f);
    p.rolloffA = value (Override::rolloffA, ParamIndex::rolloffA, 15000.0f);
    p.rolloffB = value (Override::rolloffB, ParamIndex::rolloffB, 15000.0f);
    p.lowCutA = value (Override::lowCutA, ParamIndex::lowCutA, 20.0f);
    p.lowCutB = value (Override::lowCutB, ParamIndex::lowCutB, 20.0f);
    p.lfoDepth = value (Override::lfoDepth, ParamIndex::lfoDepth, 0.0f);
    p.lfoRate = value (Override::lfoRate, ParamIndex::lfoRate, 0.1f);
    p.tune = value (Override::tune, ParamIndex::tune, 0.0f);
    p.adjust = -value (Override::adjust, ParamIndex::adjust, 0.0f);

    p.snapMode = m.isOn (ParamIndex::snapMode) ? 1 : 0;
    p.pitch = value (Override::pitch, ParamIndex::pitch, 0.0f);

    if (p.snapMode != 0)
        p.pitch = std::round (p.pitch);

    p.delayAStep = roundedSetting (m.get (ParamIndex::delayA), 1, numDelaySteps);
    p.delayBStep = roundedSetting (m.get (ParamIndex::delayB), 1, numDelaySteps);
    p.ramMode = roundedSetting (m.get (ParamIndex::ram), 0, 1);
    p.emulation = roundedSetting (m.get (ParamIndex::emulation), 0, 1);
    p.algorithm = roundedSetting (m.get (ParamIndex::algo), 0, 5);
    p.lfoShape = roundedSetting (m.get (ParamIndex::lfoShape), 0, 3);
    p.triggerMode = roundedSetting (m.get (ParamIndex::triggerMode), 0, 1);
    p.multiply = 1 << roundedSetting (m.get (ParamIndex::multiply), 0, 3);

    const auto on = [&m] (int index) noexcept -> uint8_t { return m.isOn (index) ? 1 : 0; };
    p.delaySync = on (ParamIndex::delaySync);
    p.inGain20dB = on (ParamIndex::inGain);
    p.auxGain20dB = on (ParamIndex::auxGain);
    p.phaseIn = on (ParamIndex::phaseIn);
    p.phaseA = on (ParamIndex::phaseA);
    p.phaseB = on (ParamIndex::phaseB);
    p.lfoSync = on (ParamIndex::lfoSync);
    p.hold = on (ParamIndex::hold);
    p.mute = on (ParamIndex::mute);
    p.holdCut = on (ParamIndex::holdCut);
    p.muteOutA = on (ParamIndex::muteOutA);
    p.muteOutB = on (ParamIndex::muteOutB);
    p.delayBypass = on (ParamIndex::delayBypass);
    p.sidechainEnable = on (ParamIndex::sidechain);
    p.reverse = on (ParamIndex::reverse);
    p.triggerSend = on (ParamIndex::trigSend);
    p.gridLockHold = on (ParamIndex::glHold);
    p.gridLockMute = on (ParamIndex::glMute);
    p.gridLockTrigger = on (ParamIndex::glTrigger);
    p.delayBypassClears = inputs.clearsOnBypass ? 1 : 0;

    p.glideMs = inputs.glideMs();
    p.trimStart = m.get (ParamIndex::trimStart);
    p.trimEnd = m.get (ParamIndex::trimEnd);
    p.triggerGain = m.get (ParamIndex::trigGain);
    p.triggerFire = 0;

    p.gridBeats = syncNoteBeats[(size_t) roundedSetting (m.get (ParamIndex::gridSubdiv), 0, numSyncNotes - 1)];
    p.lfoRateNormalised = 0.0f;
    p.bpm = 120.0;
    p.ppqPosition = 0.0;
    p.isPlaying = 0;
    return p;
}

inline void PluginProcessor::runEngine (juce::AudioBuffer<double>& piece, const double* auxLeft, const double* auxRight,
                                        int n, int numMainChannels) noexcept
{
    if (switchEvents.size() == 0)
        engine.process (piece, auxLeft, auxRight, n, numMainChannels);
    else
        runEngineBetweenEvents (piece, auxLeft, auxRight, n, numMainChannels);
}

void PluginProcessor::runEngineBetweenEvents (juce::AudioBuffer<double>& piece, const double* auxLeft,
                                              const double* auxRight, int n, int numMainChannels) noexcept
{
    // Split at the events: each takes effect from its own sample on. An event listed after a later
    // one but placed earlier takes effect where the walk reaches it. The record the engine keeps
    // then no longer holds the settings alone.
    engineHoldsSettings = false;
    auto working = engine.params;
    const bool keepsRunning = bypassKeepsRunning.load() > 0.5f;
    int next = 0;

    for (int j = 0; j < n;)
    {
        for (; next < switchEvents.size() && switchEvents[next].samplePos <= j; ++next)
        {
            const auto& event = switchEvents[next];
            const uint8_t on = event.value > 0.5 ? 1 : 0;

            switch (event.target)
            {
                case SwitchTarget::trigger:     working.triggerFire = 1; break;
                case SwitchTarget::pitch:       working.pitch = (float) event.value; break;
                case SwitchTarget::hold:        working.hold = on; break;
                case SwitchTarget::mute:        working.mute = on; break;
                case SwitchTarget::sidechain:   working.sidechainEnable = on; break;
                case SwitchTarget::reverse:     working.reverse = on; break;

                case SwitchTarget::delayBypass:
                    // The clearing mode holds for a flip from MIDI or the pedal just as for the key.
                    if (on != working.delayBypass)
                        working.delayBypassClears = on != 0 && ! keepsRunning ? 1 : 0;

                    working.delayBypass = on;
                    break;

                default: break;
            }
        }

        const int end = next < switchEvents.size() ? std::min (switchEvents[next].samplePos, n) : n;

        engine.params = working;
        juce::AudioBuffer<double> part (piece.getArrayOfWritePointers(), piece.getNumChannels(), j, end - j);
        engine.process (part, auxLeft != nullptr ? auxLeft + j : nullptr, auxRight != nullptr ? auxRight + j : nullptr,
                        end - j, numMainChannels);

        working.triggerFire = 0;

        if (working.isPlaying)
            working.ppqPosition += (double) (end - j) / engine.hostSampleRate * working.bpm / 60.0;

        j = end;
    }

    engine.params = working;
}

void PluginProcessor::publishSwitchChanges() noexcept
{
    if (! switchEvents.haveStatesChanged())
        return;

    const bool wasBypassed = parameterValues.isOn (ParamIndex::delayBypass);
    const bool nowBypassed = switchEvents.getState (SwitchTarget::delayBypass);

    parameterValues.set (ParamIndex::hold, switchEvents.getState (SwitchTarget::hold) ? 1.0f : 0.0f);
    parameterValues.set (ParamIndex::mute, switchEvents.getState (SwitchTarget::mute) ? 1.0f : 0.0f);
    parameterValues.set (ParamIndex::delayBypass, nowBypassed ? 1.0f : 0.0f);
    parameterValues.set (ParamIndex::sidechain, switchEvents.getState (SwitchTarget::sidechain) ? 1.0f : 0.0f);
    parameterValues.set (ParamIndex::reverse, switchEvents.getState (SwitchTarget::reverse) ? 1.0f : 0.0f);

    noteDelayBypassChange (wasBypassed, nowBypassed);
    panelRefreshPending.store (1);
}

void PluginProcessor::applyPowerFade (juce::AudioBuffer<double>& piece, int n, int numMainChannels, bool echoUsable,
                                      int echoFirst, int echoCount, double target) noexcept
{
    double* const* channels = piece.getArrayOfWritePointers();
    const double* const* dry = dryBuffer.getArrayOfReadPointers();
    const int echoEnd = echoUsable ? echoFirst + echoCount : echoFirst;

    for (int i = 0; i < n; ++i)
    {
        bypassMix = bypassMix < target ? std::min (bypassMix + bypassStep, target)
                                       : std::max (bypassMix - bypassStep, target);

        if (bypassMix >= 1.0)
        {
            for (int ch = 0; ch < numMainChannels; ++ch)
                channels[ch][i] = dry[ch][i];

            for (int ch = echoFirst; ch < echoEnd; ++ch)
                channels[ch][i] = 0.0;
        }
        else if (bypassMix > 0.0)
        {
            for (int ch = 0; ch < numMainChannels; ++ch)
                channels[ch][i] += (dry[ch][i] - channels[ch][i]) * bypassMix;

            for (int ch = echoFirst; ch < echoEnd; ++ch)
                channels[ch][i] *= 1.0 - bypassMix;
        }
    }
}
