#include "engine/DelayEngine.h"
#include "engine/ScopedDenormalsOff.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

// Block processing: grid segments and sub-blocks, the per-block set-up, the input stage at the
// host rate and the per-sample loop at 32000 Hz that drives the delay core.

namespace
{
    // Non-finite input counts as silence; anything beyond the limit is clamped, so no host
    // sample can push the filters' states out of range.
    inline double scrub (double x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0;

        return std::clamp (x, -DelayEngine::inputLimit, DelayEngine::inputLimit);
    }

    // scrub of each lane: the clamp gives std::clamp's bits for every finite lane, and the others
    // are masked to +0.
    inline DoublePair scrubLanes (DoublePair x) noexcept
    {
        return maskLanes (finiteLanes (x), clampLanes (x, -DelayEngine::inputLimit, DelayEngine::inputLimit));
    }

    // Where the input stage reads and writes a sub-block's samples.
    struct InputSamples
    {
        double* mainL;
        double* mainR;
        const double* auxL;
        const double* auxR;
        double* mono;
        double* aux;
    };

    // scrubLanes of four samples.
    __attribute__ ((target ("avx2"))) inline __m256d scrubbed (const double* p) noexcept
    {
        const __m256d x = _mm256_loadu_pd (p), limit = _mm256_set1_pd (DelayEngine::inputLimit);
        const __m256d clamped = _mm256_min_pd (limit, _mm256_max_pd (_mm256_set1_pd (-DelayEngine::inputLimit), x));
        return _mm256_and_pd (_mm256_cmp_pd (_mm256_sub_pd (x, x), _mm256_setzero_pd(), _CMP_EQ_OQ), clamped);
    }

    // The input stage's samples at rest, four per AVX2 register: lane for lane the steps of the
    // two-sample loop (the same clamp, mask and mixes). Answers the first sample it left.
    __attribute__ ((target ("avx2"))) int scrubInputsWide (const InputSamples& s, int n, double gainIn,
                                                          double gainAux, double& peak) noexcept
    {
        const __m256d zero = _mm256_setzero_pd();
        const __m256d in = _mm256_set1_pd (gainIn), side = _mm256_set1_pd (gainAux), half = _mm256_set1_pd (0.5);
        const __m256d magnitude = _mm256_castsi256_pd (_mm256_set1_epi64x (0x7fffffffffffffff));
        __m256d peaks = zero;
        int i = 0;

        for (; i + 3 < n; i += 4)
        {
            const __m256d l = _mm256_mul_pd (scrubbed (s.mainL + i), in);
            const __m256d r = s.mainR != nullptr ? _mm256_mul_pd (scrubbed (s.mainR + i), in) : l;
            _mm256_storeu_pd (s.mainL + i, l);

            if (s.mainR != nullptr)
                _mm256_storeu_pd (s.mainR + i, r);

            _mm256_storeu_pd (s.mono + i, _mm256_mul_pd (_mm256_add_pd (l, r), half));
            __m256d aux = zero;

            if (s.auxL != nullptr)
            {
                aux = scrubbed (s.auxL + i);

                if (s.auxR != nullptr)
                    aux = _mm256_mul_pd (_mm256_add_pd (aux, scrubbed (s.auxR + i)), half);
            }

            peaks = _mm256_max_pd (peaks, _mm256_and_pd (aux, magnitude));
            _mm256_storeu_pd (s.aux + i, _mm256_mul_pd (aux, side));
        }

        alignas (32) double lanes[4];
        _mm256_store_pd (lanes, peaks);
        peak = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
        return i;
    }

    // A biquad section over a run: its state held here, its coefficients read where they are.
    struct SectionRun
    {
        const BiquadSectionPair& section;
        DoublePair z1, z2;

        static SectionRun of (const BiquadSectionPair& s) noexcept   { return { s, s.z1, s.z2 }; }
        DoublePair process (DoublePair x) noexcept                   { return section.processWithState (x, z1, z2); }

        void storeState (BiquadSectionPair& s) const noexcept
        {
            s.z1 = z1;
            s.z2 = z2;
        }
    };

    struct CascadeRun
    {
        std::array<SectionRun, BiquadCascadePair::numSections> sections;

        static CascadeRun of (const BiquadCascadePair& c) noexcept
        {
            return { { SectionRun::of (c.sections[0]), SectionRun::of (c.sections[1]), SectionRun::of (c.sections[2]) } };
        }

        DoublePair process (DoublePair x) noexcept
        {
            x = sections[0].process (x);
            x = sections[1].process (x);
            return sections[2].process (x);
        }

        void storeStates (BiquadCascadePair& c) const noexcept
        {
            for (size_t k = 0; k < sections.size(); ++k)
                sections[k].storeState (c.sections[k]);
        }
    };

    inline double adjustFromKnob (double x) noexcept   { return x * 100.0 - 50.0; }
    inline double tuneFromKnob (double x) noexcept     { return x * 200.0 - 100.0; }
    inline double triggerGainFromKnob (double x) noexcept { return std::pow (10.0, (x * 24.0 - 12.0) * 0.05); }

    inline double lfoDepthFromKnob (double x) noexcept
    {
        return (std::pow (81.0, std::clamp (x, 0.0, 1.0)) - 1.0) / 80.0;
    }

    inline double lfoRateFromKnob (double x) noexcept
    {
        const double c = std::clamp (x, 0.0, 1.0);
        const double c2 = c * c;
        return c2 * c2 * 255.9 + 0.1;
    }

    inline double pitchRatioFor (double semitones, double cents) noexcept
    {
        return std::exp2 (semitones / 12.0 + cents / 1200.0);
    }

    inline double fractionalPart (double x) noexcept
    {
        const double f = x - std::floor (x);
        return (f >= 0.0 && f < 1.0) ? f : 0.0;
    }
}

//==============================================================================
void DelayEngine::process (juce::AudioBuffer<double>& buffer, const double* auxLeft, const double* auxRight,
                           int numSamples, int numMainChannels) noexcept
{
    // Tails and filter states decay toward zero forever; flushing keeps them out of the slow
    // subnormal range.
    const ScopedDenormalsOff noDenormals;

    const int numChannels = buffer.getNumChannels();
    numSamples = std::min (numSamples, buffer.getNumSamples());

    if (! prepared || numSamples <= 0 || numChannels < 1)
        return;

    double* const* channels = buffer.getArrayOfWritePointers();

    BlockIo io;
    io.numMain = (numMainChannels < 1 || numMainChannels > numChannels) ? numChannels : numMainChannels;
    io.mainL = channels[0];
    io.mainR = io.numMain >= 2 ? channels[1] : nullptr;
    io.auxL = auxLeft;
    io.auxR = auxLeft != nullptr ? auxRight : nullptr;

    const int firstEcho = params.echoFirstChannel;
    const int echoCount = params.echoNumChannels;
    // Compared without adding the two, so that no description of the bus can overflow into range.
    const bool echoInBuffer = firstEcho >= 0 && echoCount >= 1 && echoCount <= numChannels - firstEcho;

    if (echoInBuffer && echoCount >= io.numMain)
    {
        io.echoL = channels[firstEcho];
        io.echoR = echoCount > 1 ? channels[firstEcho + 1] : nullptr;
    }
    else if (echoInBuffer)
    {
        // A bus too narrow to carry the echoes still gets silence rather than stale input.
        for (int c = firstEcho; c < firstEcho + echoCount; ++c)
            std::fill (channels[c], channels[c] + numSamples, 0.0);
    }

    // The sub-blocks move only the transport position and the trigger request of the snapshot;
    // the caller gets its snapshot back as it gave it.
    const double savedPosition = params.ppqPosition;
    const uint8_t savedTrigger = params.triggerFire;

    if (! (params.isPlaying && processOnGrid (io, numSamples)))
    {
        for (int o = 0; o < numSamples;)
        {
            const int length = std::min (maximumBlock, numSamples - o);
            atGridBoundary = 0;

            // Most host blocks are one sub-block, which takes the buffer's pointers as they are.
            if (o == 0)
                processBlock (io, length);
            else
                processBlock (io.offsetBy (o), length);

            advanceTransport (length);
            o += length;
        }
    }

    atGridBoundary = 0;
    params.ppqPosition = savedPosition;
    params.triggerFire = savedTrigger;
}

bool DelayEngine::processOnGrid (const BlockIo& io, int numSamples) noexcept
{
    // Segments that start on the grid's boundaries, while the tempo and the position allow one.
    const double beatsPerSample = params.bpm / 60.0 / hostSampleRate;
    const double gridBeats = params.gridBeats;
    const double p0 = params.ppqPosition;

    if (! (gridBeats > 1.0e-6 && params.bpm > 0.0 && std::isfinite (beatsPerSample) && std::isfinite (gridBeats)
           && std::isfinite (p0)))
        return false;

    double f = std::ceil ((p0 - 0.5 * beatsPerSample) / gridBeats) * gridBeats;
    long long m = std::max (0LL, std::llround ((f - p0) / beatsPerSample));
    long long o = 0;

    while (o < numSamples)
    {
        bool onBoundary = false;
        long long d;

        if (m == o)
        {
            onBoundary = true;
            f += gridBeats;
            d = std::max (o + 1, std::llround ((f - p0) / beatsPerSample));
        }
        else
        {
            d = m;
        }

        const long long e = std::min (d, (long long) numSamples);
        params.ppqPosition = p0 + (double) o * beatsPerSample;
        processSegment (io.offsetBy ((int) o), (int) (e - o), onBoundary);
        o = e;
        m = d;
    }

    return true;
}

void DelayEngine::processSegment (const BlockIo& io, int length, bool startsOnBoundary) noexcept
{
    for (int o = 0; o < length;)
    {
        const int n = std::min (maximumBlock, length - o);
        atGridBoundary = (o == 0 && startsOnBoundary) ? 1 : 0;

        processBlock (io.offsetBy (o), n);
        advanceTransport (n);
        o += n;
    }

    atGridBoundary = 0;
}

inline void DelayEngine::advanceTransport (int length) noexcept
{
    if (params.isPlaying)
        params.ppqPosition += (double) length / hostSampleRate * params.bpm / 60.0;

    params.triggerFire = 0;
}

//==============================================================================
void DelayEngine::processBlock (const BlockIo& io, int n) noexcept
{
    linkCode = linkedPairCode.load (std::memory_order_relaxed);

    beginBlock();
    runInputStage (io, n);

    int producedMono = 0, producedAux = 0;
    SincResampler::processPair (inputMono, inputAux, internalMono.data(), internalAux.data(), internalCapacity,
                                hostMono.data(), hostAux.data(), n, producedMono, producedAux);
    const int count = std::min (producedMono, producedAux);

    // The output resamplers make up the difference between the engine latency and a whole
    // number of memory ticks, which the core then takes off the tap delays.
    const double offset = std::clamp (clampedMultiply * latencyTicks - latency, 0.0, 8.0);
    outputA.setDelayOffset (offset);
    outputB.setDelayOffset (offset);

    tapsInA = placeForTaps (outputA, internalA, count);
    tapsInB = placeForTaps (outputB, internalB, count);

    setInternalTargets (count);
    runInternalLoop (count);
    runOutputStage (io, n, count);
    publishEndOfBlock();
}

DelayEngine::DelayTimes DelayEngine::workOutDelayTimes (const DelayTimesInputs& in) const noexcept
{
    DelayTimes t;
    t.inputs = in;
    t.valid = true;
    const double bpm = std::bit_cast<double> (in.bpmBits);
    t.msA = tapDelayMs (in.stepA, in.sync, bpm, in.ramMode);
    t.msB = tapDelayMs (in.stepB, in.sync, bpm, in.ramMode);
    t.memoryTicks = memoryTicksFor (in.ramMode);
    t.clampedMultiply = std::clamp (in.multiply, 1, 8);
    t.inverseMultiply = 1.0 / t.clampedMultiply;
    t.latencyTicks = (int) std::ceil (std::bit_cast<double> (in.latencyBits) / t.clampedMultiply - 1.0e-9);

    // The largest change per sample of a discontinuous LFO shape at each tap: its swing over the
    // tap's delay.
    t.lfoSlewA = 2.0 / (t.clampedMultiply * std::clamp (32.0 * t.msA, 1.0, (double) t.memoryTicks));
    t.lfoSlewB = 2.0 / (t.clampedMultiply * std::clamp (32.0 * t.msB, 1.0, (double) t.memoryTicks));

    t.syncedOverA = in.sync && 32.0 * t.msA > t.memoryTicks;
    t.syncedOverB = in.sync && 32.0 * t.msB > t.memoryTicks;
    return t;
}

inline DelayEngine::DelayTimesInputs DelayEngine::delayTimesInputs() const noexcept
{
    return { appliedStepA, appliedStepB, appliedRamMode, appliedMultiply, appliedSync,
             std::bit_cast<uint64_t> (params.bpm), std::bit_cast<uint64_t> (latency) };
}

void DelayEngine::takeNewDelayTimes() noexcept
{
    const auto& t = keptDelayTimes = workOutDelayTimes (delayTimesInputs());
    msA = t.msA;
    msB = t.msB;
    memoryTicks = t.memoryTicks;
    clampedMultiply = t.clampedMultiply;
    inverseMultiply = t.inverseMultiply;
    latencyTicks = t.latencyTicks;
    lfoSlewA = t.lfoSlewA;
    lfoSlewB = t.lfoSlewB;
}

inline void DelayEngine::updateDelayTimes() noexcept
{
    const auto& t = keptDelayTimes;

    // Nothing else writes these, so with the same inputs they already hold the kept values. The
    // new ones are taken out of line, so that the inputs compared here stay in registers.
    if (! t.valid || ! (t.inputs == delayTimesInputs()))
        takeNewDelayTimes();

    overRangeA = overRangeA || t.syncedOverA;
    overRangeB = overRangeB || t.syncedOverB;
}

__attribute__ ((always_inline)) inline void DelayEngine::beginBlock() noexcept
{
    if (! initialised)
        initialiseSwitchState();

    startFadedSwitchIfNeeded();
    setMultiply (appliedMultiply);

    overRangeA = overRangeB = false;
    updateDelayTimes();
    setUpBlockLfo();
    currentBpm.store ((float) params.bpm, std::memory_order_relaxed);

    runHoldSteps();
    updatePitchGlide();
    setHeldLoopSpan();
}

void DelayEngine::initialiseSwitchState() noexcept
{
    const auto& p = params;
    adoptStructuralSettings();
    outputFade = inputFade = 1.0;
    jumpOnly = false;
    transitionState = 0;

    hardwareWeight.value = appliedEmulation == 0 ? 1.0 : 0.0;
    phaseIn.value = p.phaseIn ? 1.0 : 0.0;
    phaseA.value = p.phaseA ? 1.0 : 0.0;
    phaseB.value = p.phaseB ? 1.0 : 0.0;
    internalRestKept = false;
    initialised = true;
}

inline bool DelayEngine::structuralSettingsChanged() const noexcept
{
    const auto& p = params;
    return p.multiply != appliedMultiply || p.delayAStep != appliedStepA || p.delayBStep != appliedStepB
        || (p.delaySync != 0) != appliedSync || p.emulation != appliedEmulation || p.ramMode != appliedRamMode;
}

inline bool DelayEngine::jumpMovesModulation() const noexcept
{
    const auto& p = params;
    const auto& adjust = smoothers[smAdjust];
    const auto& depth = smoothers[smLfoDepth];

    return p.paramJumpStart && adjust.initialised
        && ((double) p.adjust != adjust.valueTarget || (double) p.lfoDepth != depth.valueTarget
            || ! adjust.settled || ! depth.settled);
}

inline void DelayEngine::startFadedSwitchIfNeeded() noexcept
{
    // Structural settings change only through the faded switch.
    const bool wasRunning = transitionState != 0;
    const bool structural = structuralSettingsChanged();

    // A preset load that moves ADJUST or the LFO depth would sweep the pitch of everything in
    // the memory; it is set behind a dip of the wet signal instead.
    if (jumpMovesModulation())
    {
        if (! jumpPending && ! wasRunning && ! structural)
            jumpOnly = true;

        jumpPending = true;
    }

    if (structural)
        jumpOnly = false;

    if (structural || jumpPending)
        transitionState = 1;
}

DelayEngine::LfoSetUp DelayEngine::workOutLfoSetUp (const LfoSetUpInputs& in) const noexcept
{
    LfoSetUp u;
    u.inputs = in;
    u.valid = true;
    u.syncBeats = getSyncNoteBeats (normalisedToSyncNote (std::bit_cast<float> (in.rateNormalisedBits)));
    u.syncedFrequency = std::bit_cast<double> (in.bpmBits) / (u.syncBeats * 60.0);
    u.clampedFrequency = clampOrLow (in.sync ? u.syncedFrequency : (double) std::bit_cast<float> (in.rateBits), 0.01, 256.0);
    u.shape = in.shape < 0 ? (int) Lfo::ramp : std::min (in.shape, (int) Lfo::sine);
    u.samplesPerCycle = internalRate / u.clampedFrequency;
    u.depth = clampOrLow (std::bit_cast<float> (in.depthBits), 0.0f, 1.0f);

    // What the oscillator takes of them, so that a block with the same inputs only stores it.
    Lfo taken;
    taken.setParameters ((float) u.clampedFrequency, u.depth, u.shape);
    u.lfoRate = taken.rate;
    u.lfoDepth = taken.depth;
    u.lfoShape = taken.shape;
    return u;
}

inline DelayEngine::LfoSetUpInputs DelayEngine::lfoSetUpInputs() const noexcept
{
    const auto& p = params;
    return { std::bit_cast<uint32_t> (p.lfoRateNormalised), std::bit_cast<uint32_t> (p.lfoRate),
             std::bit_cast<uint32_t> (p.lfoDepth), std::bit_cast<uint64_t> (p.bpm), p.lfoShape, p.lfoSync != 0 };
}

void DelayEngine::takeNewLfoSetUp() noexcept
{
    const auto& u = keptLfoSetUp = workOutLfoSetUp (lfoSetUpInputs());
    syncedLfoFrequency = u.syncedFrequency;
    discontinuousShape = u.shape == Lfo::ramp || u.shape == Lfo::square;
    squareShape = u.shape == Lfo::square;
    samplesPerCycle = u.samplesPerCycle;
}

inline void DelayEngine::setUpBlockLfo() noexcept
{
    // The smoothed rate and depth are loaded once the targets are known. In sync the note and
    // the tempo fix the frequency for the whole sub-block.
    const auto& p = params;
    const auto& u = keptLfoSetUp;

    // Nothing else writes these, so with the same inputs they already hold the kept values.
    if (! u.valid || ! (u.inputs == lfoSetUpInputs()))
        takeNewLfoSetUp();

    lfo.frozen = p.lfoSync && ! p.isPlaying;

    if (p.lfoSync && p.isPlaying)
        lfo.phase = fractionalPart (p.ppqPosition / u.syncBeats);

    lfo.rate = u.lfoRate;
    lfo.depth = u.lfoDepth;
    lfo.shape = u.lfoShape;
}

inline void DelayEngine::updatePitchGlide() noexcept
{
    // The pitch glide of the held loop and the pad voice.
    const auto& p = params;
    const double target = std::isfinite (p.pitch) ? (double) p.pitch : pitchTarget;

    if (! pitchInitialised)
    {
        pitchCurrent = pitchTarget = target;
        pitchStep = 0.0;
        pitchInitialised = true;
    }
    else if (target != pitchTarget)
    {
        pitchTarget = target;

        if (p.snapMode)
            snapPitchToTarget();
        else
            pitchStep = (target - pitchCurrent) / (clampOrLow (p.glideMs / 1000.0, 0.005, 5.0) * internalRate);
    }
    else if (p.snapMode && pitchStep != 0.0)
    {
        snapPitchToTarget();
    }

    // No glide (most blocks) steps by exactly 1.
    pitchRatioStep = pitchStep == 0.0 ? 1.0 : std::exp2 (pitchStep / 12.0);
}

void DelayEngine::snapPitchToTarget() noexcept
{
    pitchCurrent = pitchTarget;
    pitchStep = 0.0;
}

inline void DelayEngine::setHeldLoopSpan() noexcept
{
    // The trim window and the loop length of the held loop.
    core.trimStart = (float) std::clamp (trimStartInForce, 0.0, 1.0);
    core.trimEnd = std::max (core.trimStart, (float) std::min (trimEndInForce, 1.0));
    core.loopLength = std::clamp (effectiveHold ? heldLength : memoryTicks, 16, core.memorySize);
}

inline void DelayEngine::runInputStage (const BlockIo& io, int n) noexcept
{
    const auto& p = params;
    const double targetIn = p.inGain20dB ? gain20dB : 1.0;
    const double targetAux = p.auxGain20dB ? gain20dB : 1.0;

    // While the Gain 20dB ramps rest on their targets, their gains are one pair for the sub-block.
    const auto scrubInputs = [&] (auto rampsMove, int from) noexcept
    {
        double peak = 0.0;
        double gainIn = gain20dBIn.value, gainAux = gain20dBAux.value;

        for (int i = from; i < n; ++i)
        {
            if constexpr (decltype (rampsMove)::value)
            {
                gainIn = gain20dBIn.moveToward (targetIn);
                gainAux = gain20dBAux.moveToward (targetAux);
            }

            const double l = scrub (io.mainL[i]) * gainIn;
            const double r = io.mainR != nullptr ? scrub (io.mainR[i]) * gainIn : l;
            io.mainL[i] = l;

            if (io.mainR != nullptr)
                io.mainR[i] = r;

            hostMono[(size_t) i] = (l + r) * 0.5;

            double aux = 0.0;

            if (io.auxL != nullptr)
            {
                aux = scrub (io.auxL[i]);

                if (io.auxR != nullptr)
                    aux = (aux + scrub (io.auxR[i])) * 0.5;
            }

            peak = greaterOf (peak, std::abs (aux));
            hostAux[(size_t) i] = aux * gainAux;
        }

        return peak;
    };

    // The same steps four (on the wide path) or two samples at a time, in the same order (each
    // run of samples is read before it is written): every step works on its sample alone, and the
    // largest of the peaks is the same whichever order they come in.
    const auto scrubPairsAtRest = [&] (int& end) noexcept
    {
        const double gainIn = gain20dBIn.value, gainAux = gain20dBAux.value;
        double widePeak = 0.0;
        int i = 0;

        if (widevectors::enabled())
            i = scrubInputsWide ({ io.mainL, io.mainR, io.auxL, io.auxR, hostMono.data(), hostAux.data() }, n, gainIn,
                                 gainAux, widePeak);

        DoublePair peak = splat (widePeak);

        for (; i + 1 < n; i += 2)
        {
            const DoublePair l = scrubLanes (loadPair (io.mainL + i)) * gainIn;
            const DoublePair r = io.mainR != nullptr ? scrubLanes (loadPair (io.mainR + i)) * gainIn : l;
            storePair (io.mainL + i, l);

            if (io.mainR != nullptr)
                storePair (io.mainR + i, r);

            storePair (hostMono.data() + i, (l + r) * 0.5);

            DoublePair aux = splat (0.0);

            if (io.auxL != nullptr)
            {
                aux = scrubLanes (loadPair (io.auxL + i));

                if (io.auxR != nullptr)
                    aux = (aux + scrubLanes (loadPair (io.auxR + i))) * 0.5;
            }

            peak = greaterOfLanes (peak, absOfLanes (aux));
            storePair (hostAux.data() + i, aux * gainAux);
        }

        end = i;
        return greaterOf (peak[0], peak[1]);
    };

    const bool rampsRest = gain20dBIn.value == targetIn && gain20dBAux.value == targetAux;
    double auxPeak = 0.0;

    if (rampsRest)
    {
        int end = 0;
        const double pairsPeak = scrubPairsAtRest (end);
        auxPeak = greaterOf (pairsPeak, scrubInputs (std::false_type {}, end));
    }
    else
    {
        auxPeak = scrubInputs (std::true_type {}, 0);
    }

    // Updated once per sub-block, decaying by the whole sub-block's share of the 50 ms, so the
    // indicator's release does not depend on the host's block size.
    if (n != auxDecayBlock || auxDecayPerSample != auxDecayRate)
    {
        auxDecayBlock = n;
        auxDecayRate = auxDecayPerSample;
        auxBlockDecay = std::exp (-(double) n * auxDecayPerSample);
    }

    auxEnvelope = std::max (auxPeak, auxEnvelope * auxBlockDecay);

    if (auxEnvelope > 0.001)
        auxState = true;
    else if (auxEnvelope < 0.000501)
        auxState = false;

    sidechainPresent.store (auxState ? 1 : 0, std::memory_order_relaxed);
}

void DelayEngine::retargetInternalSmoothers (int ramp) noexcept
{
    internalRestKept = false;
    const auto& p = params;
    const bool jump = p.paramJump != 0;
    auto& s = smoothers;

    const auto plain = [] (double x) noexcept { return x; };

    retarget (smInMixIn, p.inMixIn, inputMixGain, plain, ramp, jump);
    retarget (smInMixAux, p.inMixAux, inputMixGain, plain, ramp, jump);
    retarget (smInMaster, p.inMixMaster, inputMasterGain, plain, ramp, jump);

    const bool recircA = retarget (smRecircA, p.recircA, recirculationGain, plain, ramp, jump);
    const bool recircB = retarget (smRecircB, p.recircB, recirculationGain, plain, ramp, jump);
    pairs[pairRecirculation].update (s[smRecircA], s[smRecircB], recircA, recircB, linkCode == 1);

    const bool rolloffA = retarget (smRolloffA, p.rolloffA, plain, rolloffHzToKnob, ramp, jump);
    const bool rolloffB = retarget (smRolloffB, p.rolloffB, plain, rolloffHzToKnob, ramp, jump);
    pairs[pairRolloff].update (s[smRolloffA], s[smRolloffB], rolloffA, rolloffB, linkCode == 2);

    const bool lowCutA = retarget (smLowCutA, p.lowCutA, plain, lowCutHzToKnob, ramp, jump);
    const bool lowCutB = retarget (smLowCutB, p.lowCutB, plain, lowCutHzToKnob, ramp, jump);
    pairs[pairLowCut].update (s[smLowCutA], s[smLowCutB], lowCutA, lowCutB, linkCode == 3);

    retarget (smTriggerGain, p.triggerGain,
              [] (double db) noexcept { return db <= -100.0 ? 0.0 : std::pow (10.0, db * 0.05); },
              [] (double db) noexcept { return (db + 12.0) / 24.0; }, ramp, jump);

    if (! p.lfoSync)
        retarget (smLfoRate, p.lfoRate, plain, lfoRateToKnob, ramp, jump);

    retarget (smTune, p.tune, plain, [] (double cents) noexcept { return (cents + 100.0) / 200.0; }, ramp, jump);

    if (! jumpPending)
    {
        retarget (smAdjust, p.adjust, plain, [] (double percent) noexcept { return (percent + 50.0) / 100.0; }, ramp, false);
        retarget (smLfoDepth, p.lfoDepth, plain, logKnob, ramp, false);
    }
}

bool DelayEngine::internalTargetsRepeat() const noexcept
{
    if (params.paramJump != 0)
        return false;

    // setTarget of the same mapped value again is a no-op exactly then.
    const auto taken = [this] (SmootherIndex index) noexcept
    {
        const auto& s = smoothers[(size_t) index];
        const auto& m = targetMappings[(size_t) index];
        return s.initialised && s.rampCount == 0 && m.valid && m.value == s.valueTarget;
    };

    for (const auto index : { smInMixIn, smInMixAux, smInMaster, smRecircA, smRecircB, smRolloffA, smRolloffB,
                              smLowCutA, smLowCutB, smTriggerGain, smTune })
        if (! taken (index))
            return false;

    if ((! params.lfoSync && ! taken (smLfoRate)) || (! jumpPending && ! (taken (smAdjust) && taken (smLfoDepth))))
        return false;

    for (const int pair : { pairRecirculation, pairRolloff, pairLowCut })
        if (pairs[(size_t) pair].leader >= 0)
            return false;

    return true;
}

namespace
{
    // The knobs the internal smoothers aim at, in the order of InternalTargetInputs::values.
    constexpr std::array<float EngineParams::*, 14> internalTargetKnobs {
        &EngineParams::inMixIn, &EngineParams::inMixAux, &EngineParams::inMixMaster, &EngineParams::recircA,
        &EngineParams::recircB, &EngineParams::rolloffA, &EngineParams::rolloffB, &EngineParams::lowCutA,
        &EngineParams::lowCutB, &EngineParams::triggerGain, &EngineParams::lfoRate, &EngineParams::tune,
        &EngineParams::adjust, &EngineParams::lfoDepth
    };
}

inline DelayEngine::InternalTargetInputs DelayEngine::internalTargetInputs() const noexcept
{
    const auto& p = params;

    InternalTargetInputs in;

    for (size_t k = 0; k < internalTargetKnobs.size(); ++k)
        in.values[k] = std::bit_cast<uint32_t> (p.*internalTargetKnobs[k]);

    in.lfoSync = p.lfoSync != 0;
    in.jump = p.paramJump != 0;
    in.jumpPending = jumpPending;
    in.linkCode = linkCode;
    return in;
}

inline bool DelayEngine::internalTargetInputsRepeat() const noexcept
{
    // internalTargetInputs() == keptTargetInputs, read in place rather than built first.
    const auto& p = params;
    const auto& kept = keptTargetInputs;

    for (size_t k = 0; k < internalTargetKnobs.size(); ++k)
        if (kept.values[k] != std::bit_cast<uint32_t> (p.*internalTargetKnobs[k]))
            return false;

    return kept.lfoSync == (p.lfoSync != 0) && kept.jump == (p.paramJump != 0) && kept.jumpPending == jumpPending
        && kept.linkCode == linkCode;
}

inline void DelayEngine::setInternalTargets (int ramp) noexcept
{
    const auto& p = params;
    auto& s = smoothers;
    const auto plain = [] (double x) noexcept { return x; };

    // The same inputs with every target already taken give the same smoothers again.
    if (! internalTargetsKept || ! internalTargetInputsRepeat())
    {
        retargetInternalSmoothers (ramp);
        keptTargetInputs = internalTargetInputs();
        internalTargetsKept = internalTargetsRepeat();
    }

    if (p.lfoSync)
    {
        const auto& rate = mapTarget (smLfoRate, p.lfoRate, plain, lfoRateToKnob);
        s[smLfoRate].jumpTo (rate.value, rate.knob);
    }

    // The LFO follows its smoothers while they move.
    const auto& depth = s[smLfoDepth];
    const auto& rate = s[smLfoRate];
    const int shape = lfo.shape;

    if (depth.lastOutput != (double) p.lfoDepth)
    {
        const double r = p.lfoSync ? clampOrLow (syncedLfoFrequency, 0.01, 256.0) : rate.lastOutput;
        lfo.setParameters ((float) r, (float) depth.lastOutput, shape);
    }
    else if (! p.lfoSync && rate.lastOutput != (double) p.lfoRate)
    {
        lfo.setParameters ((float) rate.lastOutput, (float) depth.lastOutput, shape);
    }

    lfoSmoothing = ! depth.settled || ! rate.settled;

    pitchRatio = restingPitchRatio (pitchCurrent, s[smTune].lastOutput);

    const double scTarget = p.sidechainEnable ? 1.0 : 0.0;

    if (! scFadeStarted)
    {
        internalScFade.value = hostScFade.value = scTarget;
        scFadeStarted = true;
        internalRestKept = false;
    }
}

inline double DelayEngine::restingPitchRatio (double semitones, double cents) noexcept
{
    auto& m = keptPitchRatio;
    const auto pitchBits = std::bit_cast<uint64_t> (semitones), centsBits = std::bit_cast<uint64_t> (cents);

    if (! m.valid || m.pitchBits != pitchBits || m.centsBits != centsBits)
        m = { pitchBits, centsBits, true, pitchRatioFor (semitones, cents) };

    return m.ratio;
}

void DelayEngine::loadLfoFromSmoothers() noexcept
{
    auto& depthSmoother = smoothers[smLfoDepth];
    auto& rateSmoother = smoothers[smLfoRate];
    const double depth = depthSmoother.nextValue (lfoDepthFromKnob);
    double rate = rateSmoother.nextValue (lfoRateFromKnob);

    if (params.lfoSync)
        rate = syncedLfoFrequency;

    lfo.setParameters ((float) clampOrLow (rate, 0.01, 256.0), (float) clampOrLow (depth, 0.0, 1.0), lfo.shape);
}

void DelayEngine::adoptStructuralSettings() noexcept
{
    core.finishTicks();   // the queued samples are recorded in the emulation they were queued under
    const auto& p = params;
    appliedMultiply = p.multiply;
    appliedStepA = p.delayAStep;
    appliedStepB = p.delayBStep;
    appliedSync = p.delaySync != 0;
    appliedEmulation = p.emulation;
    appliedRamMode = p.ramMode;

    const bool hardware = appliedEmulation == 0;
    core.hardware = hardware;
    core.converter[0].hardware = core.converter[1].hardware = hardware;
}

void DelayEngine::applyStructuralSettings() noexcept
{
    const auto& p = params;
    const bool toHardware = p.emulation == 0 && appliedEmulation != 0;
    const int loadedVoicing = appliedVoicingMultiply;

    adoptStructuralSettings();

    if (toHardware)
    {
        transport.restart();
        cachedAdjustValid = false;
    }

    modernSlewInitialised = false;

    // A lower multiply has a wider band; the old voicing's states would ring into it.
    if (std::clamp (appliedMultiply, 1, 8) < loadedVoicing)
    {
        tapCascades.clear();
    }

    setMultiply (appliedMultiply);
    updateDelayTimes();

    if (jumpPending)
    {
        jumpPending = false;
        internalTargetsKept = false;

        if (std::isfinite (p.adjust))
            smoothers[smAdjust].jumpTo (p.adjust, std::clamp ((p.adjust + 50.0) / 100.0, 0.0, 1.0));

        if (std::isfinite (p.lfoDepth))
            smoothers[smLfoDepth].jumpTo (p.lfoDepth, logKnob (p.lfoDepth));

        const double rate = p.lfoSync ? syncedLfoFrequency : smoothers[smLfoRate].lastOutput;
        lfo.setParameters ((float) clampOrLow (rate, 0.01, 256.0),
                           (float) clampOrLow (smoothers[smLfoDepth].lastOutput, 0.0, 1.0), lfo.shape);
    }
}

void DelayEngine::runInternalLoop (int count) noexcept
{
    const auto& p = params;
    const double sidechainTarget = p.sidechainEnable ? 1.0 : 0.0;
    const double phaseTargetA = p.phaseA ? 1.0 : 0.0;
    const double phaseTargetB = p.phaseB ? 1.0 : 0.0;
    const double muteTarget = effectiveMute ? 0.0 : 1.0;
    const bool recirculationCleared = p.delayBypass && p.delayBypassClears;
    const bool sendPad = p.triggerSend != 0;

    auto& controls = coreControls;
    controls.algorithm = p.algorithm;
    controls.hold = effectiveHold;
    controls.reverse = p.reverse != 0;
    controls.holdCut = p.holdCut != 0;

    // At rest the gains and the feedback controls give the same values on every sample: the
    // first is taken for all.
    const bool atRest = internalControlsRest (sidechainTarget, phaseTargetA, phaseTargetB);
    InputGains gains;
    double padGain = 0.0;

    // Without a pad voice (none can start inside the loop) and with both ramps on their targets,
    // the taps' gain is the same on every sample.
    const bool tapGainRests = ! voiceActive && ! fadeActive && soloGain.value == 1.0 && muteGain.value == muteTarget;
    const double restingTapGain = soloGain.value * muteGain.value;
    bool tapDelaysRest = false;

    // With the delays resting too, every control the core takes per sample (gains, signs, fades,
    // delays, speed, send, the mute's hold suspension) is what it already holds after the first.
    const bool coreControlsRepeat = atRest && tapGainRests && ! sendPad && pitchStep == 0.0 && smoothers[smTune].settled;

    // With the Hardware delays resting before the first sample, that sample is like all others.
    if (count > 0 && coreControlsRepeat && hardwareTapDelaysRestBeforeFirstSample())
    {
        gains = restingInputGains();
        takeRestingControls (gains, recirculationCleared);
        core.prepareRestingBlock (controls);
        runRestingSamples (0, count, gains, restingTapGain, false);
        lfo.skip (count);
        transport.advanceBy (cachedSpeedWithoutLfo, count);
        finishInternalLoop();
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        // With everything resting after the first sample (resting delays also mean no switch and
        // no LFO smoothing), the others only carry signal.
        if (i == 1 && coreControlsRepeat && (tapDelaysRest || (transitionState == 0 && ! lfoSmoothing)))
        {
            runRestingSamples (1, count, gains, restingTapGain, ! tapDelaysRest);
            break;
        }

        const bool stepControls = i == 0 || ! atRest;

        if (stepControls)
            gains = nextInputGains (sidechainTarget);

        const double x = gains.aux * internalAux[(size_t) i] + gains.input * internalMono[(size_t) i];

        stepPitch();

        // Only the faded switch moves the fades, the memory clock and the latency.
        const bool switching = transitionState != 0;
        stepStructuralSwitch();   // may apply new structural settings

        if (stepControls || switching)
        {
            controls.multiply = appliedMultiply;
            controls.latencyTicks = (double) latencyTicks;
            controls.outputFade = outputFade;
            controls.inputFade = inputFade;
        }

        if (stepControls)
        {
            controls.phaseSignA = 1.0 - 2.0 * phaseA.moveToward (phaseTargetA);
            controls.phaseSignB = 1.0 - 2.0 * phaseB.moveToward (phaseTargetB);
        }

        if (lfoSmoothing)
            loadLfoFromSmoothers();

        // Resting, the LFO and the tape move on after the loop: nothing in it reads them then.
        if (! tapDelaysRest)
        {
            nextTapDelays (controls.delayA, controls.delayB);

            if (i == 0)
                tapDelaysRest = hardwareTapDelaysRest();
        }

        controls.holdSuspended = effectiveMute && muteGain.value <= 0.0;

        if (stepControls)
        {
            nextFeedbackControls (controls, recirculationCleared);
            padGain = smoothers[smTriggerGain].nextValue (triggerGainFromKnob);
        }

        const double pad = (voiceActive || fadeActive) ? nextPadSample (padGain) : 0.0;
        const double send = padFilter.process (pad);
        controls.triggerSend = sendPad ? send : 0.0;
        controls.speed = pitchRatio;
        controls.inputMaster = gains.master;

        // At rest the feedback controls are those of the first sample, so the core compares only
        // the settings that a structural switch or a fading mute can still change; with the
        // delays resting too, it has them all.
        if (i == 0 || ! atRest)
            core.prepareBlock (controls);
        else if (! (coreControlsRepeat && tapDelaysRest))
            core.prepareSample (controls);

        double tapA = 0.0, tapB = 0.0;
        core.queueTick (x, tapA, tapB);
        voiceTaps (i, tapA, tapB, pad, tapGainRests ? restingTapGain : nextTapGain (muteTarget));
    }

    if (tapDelaysRest)
    {
        lfo.skip (count - 1);
        transport.advanceBy (cachedSpeedWithoutLfo, count - 1);
    }

    finishInternalLoop();
}

inline void DelayEngine::finishInternalLoop() noexcept
{
    core.finishTicks();
    tapeEnvelope = core.recordLevel.envelope;
    blockClip = blockClip || core.recordLevel.clipped;
    core.recordLevel.clipped = false;
}

inline void DelayEngine::takeRestingControls (const InputGains& gains, bool recirculationCleared) noexcept
{
    // What the loop's first sample gives the core while every control, the switch, the pitch, the
    // pad and the Hardware delays rest (their steps change nothing then).
    auto& controls = coreControls;
    controls.multiply = appliedMultiply;
    controls.latencyTicks = (double) latencyTicks;
    controls.outputFade = outputFade;
    controls.inputFade = inputFade;
    // The phase ramps sit on their targets, where a step leaves them.
    controls.phaseSignA = 1.0 - 2.0 * phaseA.value;
    controls.phaseSignB = 1.0 - 2.0 * phaseB.value;
    controls.delayA = 32.0 * msA * cachedStretch;
    controls.delayB = 32.0 * msB * cachedStretch;
    limitTapDelays (controls.delayA, controls.delayB);
    controls.holdSuspended = effectiveMute && muteGain.value <= 0.0;

    // The feedback smoothers are settled and unlinked here, so each one's next value is its last
    // output: read directly, without the calls of the general step.
    const auto& s = smoothers;
    controls.recircA = recirculationCleared ? 0.0f : (float) s[smRecircA].lastOutput;
    controls.recircB = recirculationCleared ? 0.0f : (float) s[smRecircB].lastOutput;
    controls.rolloffHzA = (float) s[smRolloffA].lastOutput;
    controls.rolloffHzB = (float) s[smRolloffB].lastOutput;
    controls.lowCutHzA = (float) s[smLowCutA].lastOutput;
    controls.lowCutHzB = (float) s[smLowCutB].lastOutput;
    controls.triggerSend = 0.0;
    controls.speed = pitchRatio;
    controls.inputMaster = gains.master;
}

void DelayEngine::runRestingSamples (int from, int count, const InputGains& gains, double tapGain, bool delaysMove) noexcept
{
    // What the loop does per sample when nothing moves but perhaps the tap delays: no pitch glide,
    // switch, LFO smoothing, pad voice or send, and the core keeps its other controls. Each part
    // keeps its own state, so each runs over the samples on its own. The mixed input replaces the
    // mono input, which nothing reads afterwards; the moving delays, then the taps' raw outputs,
    // wait in the internal outputs until voiced.
    const int n = count - from;
    double* const mixed = internalMono.data() + from;
    const double* const aux = internalAux.data() + from;
    double* const tapsA = tapsInA + from;
    double* const tapsB = tapsInB + from;

    if (delaysMove)
    {
        for (int i = 0; i < n; ++i)
            nextTapDelays (tapsA[i], tapsB[i]);

        coreControls.delayA = tapsA[n - 1];
        coreControls.delayB = tapsB[n - 1];
    }

    // The gains as locals: the loop then need not check that its stores leave them alone.
    const double auxGain = gains.aux, inputGain = gains.input;

    for (int i = 0; i < n; ++i)
        mixed[i] = auxGain * aux[i] + inputGain * mixed[i];

    for (int i = 0; i < n; ++i)
        padFilter.process (0.0);

    if (delaysMove)
        core.queueTicksAtDelays (mixed, tapsA, tapsB, tapsA, tapsB, n);
    else
        core.queueTicks (mixed, tapsA, tapsB, n);

    if (widevectors::enabled())
        voiceRestingSamplesWide (from, count, tapGain);
    else
        voiceRestingSamples (from, count, tapGain);
}

__attribute__ ((always_inline)) inline void DelayEngine::voiceRestingSamplesWith (int from, int count, double tapGain) noexcept
{
    // The run's state stays in registers; only the filters' states are copied in and back, their
    // coefficients are read in place.
    struct
    {
        double tapEnvelopeA, tapEnvelopeB;
        SectionRun tapPlayback;
        CascadeRun tapCascades;
        std::array<uint64_t, 4> ditherState;
        double tapLevelDecay, internalDitherAmplitude;
        int appliedEmulation;
        double phaseSignA, phaseSignB;
    } voicing { tapEnvelopeA, tapEnvelopeB, SectionRun::of (tapPlayback), CascadeRun::of (tapCascades), ditherState,
                tapLevelDecay, internalDitherAmplitude, appliedEmulation, coreControls.phaseSignA,
                coreControls.phaseSignB };

    for (int i = from; i < count; ++i)
    {
        const DoublePair out = voiceTapPair (voicing, tapsInA[i], tapsInB[i], 0.0, tapGain);
        tapsInA[i] = out[0];
        tapsInB[i] = out[1];
    }

    tapEnvelopeA = voicing.tapEnvelopeA;
    tapEnvelopeB = voicing.tapEnvelopeB;
    voicing.tapPlayback.storeState (tapPlayback);
    voicing.tapCascades.storeStates (tapCascades);
    ditherState = voicing.ditherState;
}

void DelayEngine::voiceRestingSamples (int from, int count, double tapGain) noexcept
{
    voiceRestingSamplesWith (from, count, tapGain);
}

#pragma GCC push_options
#pragma GCC target ("avx2")

// The same operations in VEX encoding (three-operand forms take the coefficients where they are,
// without register copies): the same results bit for bit.
void DelayEngine::voiceRestingSamplesWide (int from, int count, double tapGain) noexcept
{
    voiceRestingSamplesWith (from, count, tapGain);
}

#pragma GCC pop_options

inline bool DelayEngine::internalControlsAtRest (double sidechainTarget, double phaseTargetA, double phaseTargetB) const noexcept
{
    const auto& s = smoothers;

    for (const int index : { smInMixIn, smInMixAux, smInMaster, smRecircA, smRecircB, smRolloffA, smRolloffB,
                             smLowCutA, smLowCutB, smTriggerGain })
        if (! s[(size_t) index].settled)
            return false;

    for (const int pair : { pairRecirculation, pairRolloff, pairLowCut })
        if (pairs[(size_t) pair].leader >= 0)
            return false;

    if (internalScFade.value != sidechainTarget || phaseA.value != phaseTargetA || phaseB.value != phaseTargetB)
        return false;

    // Settled smoothers answer their last output; each follower must already sit on its input.
    const auto& f = internalFollowers;
    return f[0].restsAt (s[smInMixIn].lastOutput) && f[1].restsAt (s[smInMixAux].lastOutput * internalScFade.value)
        && f[2].restsAt (s[smInMaster].lastOutput);
}

inline bool DelayEngine::internalControlsRest (double sidechainTarget, double phaseTargetA, double phaseTargetB) noexcept
{
    // The steps of resting controls leave them at rest: a rest once found holds until they are
    // set again or their targets move.
    const std::array<double, 3> targets { sidechainTarget, phaseTargetA, phaseTargetB };

    if (internalRestKept && targets == keptRestTargets)
        return true;

    internalRestKept = internalControlsAtRest (sidechainTarget, phaseTargetA, phaseTargetB);
    keptRestTargets = targets;
    return internalRestKept;
}

inline DelayEngine::InputGains DelayEngine::restingInputGains() const noexcept
{
    // The sidechain fade on its target, settled smoothers answering their last outputs and each
    // follower resting at its input: nextInputGains would give the followers' values as they are.
    const auto& f = internalFollowers;
    return { f[0].value, f[1].value, f[2].value };
}

inline DelayEngine::InputGains DelayEngine::nextInputGains (double sidechainTarget) noexcept
{
    auto& s = smoothers;
    const double sc = internalScFade.moveToward (sidechainTarget);

    InputGains g;
    g.input = internalFollowers[0].process (s[smInMixIn].nextValue (inputMixGain));
    g.aux = internalFollowers[1].process (s[smInMixAux].nextValue (inputMixGain) * sc);
    g.master = internalFollowers[2].process (s[smInMaster].nextValue (inputMasterGain));
    return g;
}

inline void DelayEngine::stepPitch() noexcept
{
    // Pitch glide, and tune while its smoother moves.
    if (pitchStep != 0.0)
    {
        pitchCurrent += pitchStep;

        if ((pitchStep > 0.0 && pitchCurrent >= pitchTarget) || (pitchStep < 0.0 && pitchCurrent <= pitchTarget))
        {
            pitchCurrent = pitchTarget;
            pitchStep = 0.0;
            pitchRatio = std::exp2 (pitchTarget / 12.0) * std::exp2 (smoothers[smTune].lastOutput / 1200.0);
        }
        else
        {
            pitchRatio *= pitchRatioStep;
        }
    }

    if (! smoothers[smTune].settled)
        pitchRatio = pitchRatioFor (pitchCurrent, smoothers[smTune].nextValue (tuneFromKnob));
}

inline void DelayEngine::stepStructuralSwitch() noexcept
{
    const double fadeStep = switchFadeStep;

    if (transitionState == 1)
    {
        outputFade = std::max (0.0, outputFade - fadeStep);

        if (! jumpOnly)
            inputFade = std::max (0.0, inputFade - fadeStep);

        if (outputFade <= 0.0 && (inputFade <= 0.0 || jumpOnly))
        {
            applyStructuralSettings();
            transitionState = 2;
        }
    }
    else if (transitionState == 2)
    {
        outputFade += fadeStep;
        inputFade = std::min (1.0, inputFade + fadeStep);

        if (outputFade >= 1.0)
        {
            outputFade = 1.0;
            jumpOnly = false;
            transitionState = 0;
        }
    }
}

inline void DelayEngine::nextTapDelays (double& delayA, double& delayB) noexcept
{
    if (appliedEmulation == 0)
        hardwareTapDelays (delayA, delayB);
    else
        modernTapDelays (delayA, delayB);

    limitTapDelays (delayA, delayB);

    if (appliedEmulation == 0)
        return;

    const double memoryLength = (double) memoryTicks;

    // MODERN moves a read position by at most half a memory tick per sample.
    if (! modernSlewInitialised)
    {
        slewDelayA = delayA;
        slewDelayB = delayB;
        modernSlewInitialised = true;
    }
    else
    {
        const double maxStep = 0.5 * inverseMultiply;
        slewDelayA += std::clamp (delayA - slewDelayA, -maxStep, maxStep);
        slewDelayB += std::clamp (delayB - slewDelayB, -maxStep, maxStep);
    }

    delayA = clampOrLow (slewDelayA, 1.0, memoryLength - 2.0);
    delayB = clampOrLow (slewDelayB, 1.0, memoryLength - 2.0);
}

inline void DelayEngine::limitTapDelays (double& delayA, double& delayB) noexcept
{
    const double memoryLength = (double) memoryTicks;

    if (delayA > memoryLength)
        overRangeA = true;

    if (delayB > memoryLength)
        overRangeB = true;

    delayA = clampOrLow (delayA, 1.0, memoryLength - 2.0);
    delayB = clampOrLow (delayB, 1.0, memoryLength - 2.0);
}

inline void DelayEngine::hardwareTapDelays (double& delayA, double& delayB) noexcept
{
    // The tape transport: ADJUST and the LFO move its speed, and each tap reads the memory where
    // the tape that passed the head `delay` ago now is. ADJUST and the depth rest for long
    // stretches, so what follows from them alone is worked out only when they move.
    const double multiply = (double) clampedMultiply;
    const double adjust = std::clamp (smoothers[smAdjust].nextValue (adjustFromKnob), -50.0, 50.0);

    if (! cachedAdjustValid || adjust != cachedAdjust)
    {
        cachedAdjust = adjust;
        cachedStretch = 1.0 + adjust / 100.0;
        cachedControl = transport.controlForSpeed (1.0 / cachedStretch);
        cachedSpeedWithoutLfo = transport.speedForControl (cachedControl);
        cachedAdjustValid = true;
    }

    const double lfoValue = lfo.tick();

    if (lfo.depth != cachedDepth)
    {
        const double depth = lfo.depth;
        cachedDepth = lfo.depth;
        cachedWarped = depth / ((1.0 - depth) / 2.2 + depth);
    }

    // Without depth the LFO's share of the control is exactly zero (its value is finite), and
    // the speed is that of ADJUST alone.
    const double warped = cachedWarped;
    const double stretch = cachedStretch;
    const double speed = warped == 0.0 ? cachedSpeedWithoutLfo
                                       : transport.speedForControl ((1.0 - warped) * cachedControl
                                                                    + (0.5 * lfoValue + 0.5) * warped);
    transport.advance (speed);

    if (warped == 0.0 && transportSteadyFor (stretch, multiply))
    {
        delayA = 32.0 * msA * stretch;
        delayB = 32.0 * msB * stretch;
    }
    else
    {
        double ageA, ageB;
        transport.agesForDistances (32.0 * msA * multiply, 32.0 * msB * multiply, ageA, ageB);
        delayA = ageA * inverseMultiply;
        delayB = ageB * inverseMultiply;
    }
}

inline bool DelayEngine::hardwareTapDelaysRest() const noexcept
{
    // After a sample of the Hardware delays: no switch can run in this sub-block, ADJUST rests,
    // the LFO has no depth and the tape ran steady, so every later sample takes the same plain
    // delays (the steady count only grows at one speed) and only the LFO and the tape move on,
    // at ADJUST's speed.
    return appliedEmulation == 0 && transitionState == 0 && ! lfoSmoothing && smoothers[smAdjust].settled
        && cachedAdjustValid && cachedWarped == 0.0 && transportSteadyFor (cachedStretch, (double) clampedMultiply);
}

inline bool DelayEngine::hardwareTapDelaysRestBeforeFirstSample() const noexcept
{
    // hardwareTapDelaysRest holds already, and the first sample would change nothing it reads: the
    // tape keeps its speed and ADJUST and the depth are those of the kept values.
    return hardwareTapDelaysRest() && transport.getLastSpeed() == cachedSpeedWithoutLfo
        && std::clamp (smoothers[smAdjust].lastOutput, -50.0, 50.0) == cachedAdjust && lfo.depth == cachedDepth;
}

inline bool DelayEngine::transportSteadyFor (double stretch, double multiply) const noexcept
{
    // The tape has run at one speed for longer than the longer tap's delay, and that speed undoes
    // the stretch: the plain delays are the tape's. No delay needs more than the whole history,
    // which a tape that ran steady for long enough already covers.
    const int steadyCount = transport.getSteadyCount(), historySize = transport.getHistorySize();

    if (steadyCount < historySize)
    {
        const double needed = std::min ((double) historySize, std::max (32.0 * msA, 32.0 * msB) * stretch * multiply + 2.0);

        if (! (steadyCount >= needed))
            return false;
    }

    return std::abs (stretch * transport.getLastSpeed() - 1.0) < 1.0e-9;
}

inline void DelayEngine::modernTapDelays (double& delayA, double& delayB) noexcept
{
    const double adjust = smoothers[smAdjust].nextValue (adjustFromKnob);
    const double lfoValue = lfo.tick();
    const double depth = lfo.depth;

    if (! discontinuousShape)
    {
        const double factor = 1.0 + std::clamp (depth * lfoValue * 50.0 + adjust, -50.0, 50.0) / 100.0;
        delayA = 32.0 * msA * factor;
        delayB = 32.0 * msB * factor;
        return;
    }

    // A jump of the LFO would jump the read position; each tap slews it over its own delay
    // instead.
    const auto slewed = [&] (double& value, double maxChange) noexcept
    {
        const double wanted = squareShape ? lfoValue * std::min (maxChange * samplesPerCycle * 0.25, 1.0) : lfoValue;

        if (! modernSlewInitialised)
            value = wanted;
        else
            value += std::clamp (wanted - value, -maxChange, maxChange);

        value = std::clamp (value, -1.0, 1.0);
        return 1.0 + std::clamp (depth * value * 50.0 + adjust, -50.0, 50.0) / 100.0;
    };

    delayA = 32.0 * msA * slewed (slewLfoA, lfoSlewA);
    delayB = 32.0 * msB * slewed (slewLfoB, lfoSlewB);
}

inline void DelayEngine::nextFeedbackControls (DelayCore::Controls& controls, bool recirculationCleared) noexcept
{
    auto& s = smoothers;
    double recircA, recircB;
    pairs[pairRecirculation].nextValues (s[smRecircA], s[smRecircB], &ControlSmoother::nextRecirculationGain,
                                         recircA, recircB);

    if (recirculationCleared)
        recircA = recircB = 0.0;

    double rolloffA, rolloffB, lowCutA, lowCutB;
    pairs[pairRolloff].nextValues (s[smRolloffA], s[smRolloffB], &ControlSmoother::nextRolloffHz, rolloffA, rolloffB);
    pairs[pairLowCut].nextValues (s[smLowCutA], s[smLowCutB], &ControlSmoother::nextLowCutHz, lowCutA, lowCutB);

    controls.recircA = (float) recircA;
    controls.recircB = (float) recircB;
    controls.rolloffHzA = (float) rolloffA;
    controls.rolloffHzB = (float) rolloffB;
    controls.lowCutHzA = (float) lowCutA;
    controls.lowCutHzB = (float) lowCutB;
}

inline double DelayEngine::nextTapGain (double muteTarget) noexcept
{
    return soloGain.moveToward ((voiceActive && voiceMode == 1) ? 0.0 : 1.0) * muteGain.moveToward (muteTarget);
}

inline void DelayEngine::voiceTaps (int i, double tapA, double tapB, double pad, double gain) noexcept
{
    struct Members
    {
        DelayEngine& e;
        double& tapEnvelopeA = e.tapEnvelopeA;
        double& tapEnvelopeB = e.tapEnvelopeB;
        BiquadSectionPair& tapPlayback = e.tapPlayback;
        BiquadCascadePair& tapCascades = e.tapCascades;
        std::array<uint64_t, 4>& ditherState = e.ditherState;
        const double& tapLevelDecay = e.tapLevelDecay;
        const double& internalDitherAmplitude = e.internalDitherAmplitude;
        const int& appliedEmulation = e.appliedEmulation;
        const double& phaseSignA = e.coreControls.phaseSignA;
        const double& phaseSignB = e.coreControls.phaseSignB;
    } members { *this };

    const DoublePair out = voiceTapPair (members, tapA, tapB, pad, gain);
    tapsInA[i] = out[0];
    tapsInB[i] = out[1];
}

template <typename State>
__attribute__ ((always_inline)) inline DoublePair DelayEngine::voiceTapPair (State& s, double tapA, double tapB, double pad,
                                                                             double gain) noexcept
{
    s.tapEnvelopeA = greaterOf (std::abs (gain * tapA), s.tapEnvelopeA * s.tapLevelDecay);
    s.tapEnvelopeB = greaterOf (std::abs (gain * tapB), s.tapEnvelopeB * s.tapLevelDecay);

    DoublePair voiced = s.tapPlayback.process (gain * DoublePair { tapA, tapB } + pad);

    if (s.appliedEmulation == 0)
    {
        const double ditherA = ConverterModel::nextTriangular (s.ditherState[0]) * s.internalDitherAmplitude;
        const double ditherB = ConverterModel::nextTriangular (s.ditherState[1]) * s.internalDitherAmplitude;
        voiced += DoublePair { ditherA, ditherB };
    }

    return s.tapCascades.process (voiced) * DoublePair { s.phaseSignA, s.phaseSignB };
}
