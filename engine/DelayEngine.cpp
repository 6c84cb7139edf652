/*
 * Brings the delay engine to a known state and installs what it runs on: buffer sizes,
 * rate-dependent coefficients, calibration filters and a loop waiting to enter the memory. The
 * input is resampled from the host rate to the internal rate and the two outputs back again, so
 * prepare works in both rates and ends with reset. reset clears the running state and snaps ramps
 * to the current params; resetAndClear wipes the delay memory as well. loadLoop hands samples over
 * through pendingState, without touching the core itself.
 */
#include "engine/DelayEngine.h"

#include "engine/CalibrationDesign.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    constexpr int transportHistorySize = 524352;

    // Seeds of the four output dither generators after every reset: 16 x 0x5eed0075 + 14 .. + 17,
    // continuing the seeds of the delay core's generators.
    constexpr uint64_t firstDitherSeed = 0x5eed0075eull;
}

//==============================================================================
void RingBuffer::setSize (int newSize)
{
    // A request of zero or less becomes one sample, so the ring is never empty.
    size = std::max (newSize, 1);
    samples.assign ((size_t) size, 0.0);
    clear();
}

//==============================================================================
DelayEngine::DelayEngine()
    : calibration (designedCalibrationTable())
{
    // The core keeps its own copy of the table, so engine and core must be given the same one
    // together, here and in setCalibration.
    core.setCalibration (calibration);
    applyCalibrationConstants();

    // These states last only until the first reset, which puts the fixed seeds in their place.
    for (auto& state : ditherState)
        state = ConverterModel::randomState();

    // The shapes are constants of the output stage: set once, whatever the host rate.
    for (auto* chain : { &mainChain, &echoChain })
    {
        for (auto& clipper : chain->first)
            clipper.setShape (AdaaSoftClipper::firstStageShape);

        for (auto& clipper : chain->second)
            clipper.setShape (AdaaSoftClipper::secondStageShape);
    }
}

DelayEngine::~DelayEngine() = default;

void DelayEngine::setCalibration (const CalibrationTable& table) noexcept
{
    calibration = table;
    core.setCalibration (table);
    applyCalibrationConstants();

    // The tap cascades reload from the new table at the next sub-block.
    const int multiply = appliedVoicingMultiply;
    // The old value is saved first because -1 means that no voicing is loaded. After a reset it is
    // already -1, and the test below skips the reload.
    appliedVoicingMultiply = -1;

    if (multiply > 0)
        setMultiply (multiply);
}

void DelayEngine::prepare (double newHostSampleRate, int maximumBlockSize)
{
    // Zero, negative, infinite and NaN rates all fall back to 48000, which keeps the divisions by
    // rh below finite.
    hostSampleRate = (newHostSampleRate > 0.0 && std::isfinite (newHostSampleRate)) ? newHostSampleRate : 48000.0;
    const double rh = hostSampleRate;

    inputMono.prepare (rh, internalRate);
    inputAux.prepare (rh, internalRate);
    outputA.prepare (internalRate, rh);
    outputB.prepare (internalRate, rh);

    maximumBlock = std::max (16, maximumBlockSize);
    inputMono.reserve (maximumBlock);
    inputAux.reserve (maximumBlock);

    // The most internal samples one host block can give, plus headroom. For 512 samples at 48000
    // Hz, 512 x 32000 / 48000 rounds up to 342, and the margins of 8 and 16 make it 366.
    internalCapacity = std::max ((int) std::ceil (maximumBlock * internalRate / rh) + 8, 16) + 16;
    outputA.reserve (internalCapacity);
    outputB.reserve (internalCapacity);

    hostMono.assign ((size_t) maximumBlock, 0.0);
    hostAux.assign ((size_t) maximumBlock, 0.0);

    for (auto* buffer : { &internalMono, &internalAux, &internalA, &internalB })
        buffer->assign ((size_t) internalCapacity, 0.0);

    resampledA.assign ((size_t) maximumBlock + 16, 0.0);
    resampledB.assign ((size_t) maximumBlock + 16, 0.0);
    for (auto* values : { &driven.mainL, &driven.mainR, &driven.echoL, &driven.echoR, &driven.weight })
        values->assign ((size_t) maximumBlock, 0.0);

    driven.echoSaturated.assign ((size_t) maximumBlock, 0);
    ringA.setSize (std::max (16, 4 * maximumBlock + 64));
    ringB.setSize (std::max (16, 4 * maximumBlock + 64));

    core.prepare();

    // Room is taken now so that these buffers can later grow to loopCapacity samples without
    // allocating.
    for (auto* buffer : { &padA, &padB, &keptLoop, &heldSpan })
        buffer->reserve ((size_t) loopCapacity);

    lfo.sampleRate = internalRate;
    lfo.phase = 0.0;
    lfo.lastSquare = 0.0;
    lfo.frozen = false;
    transport.prepare (transportHistorySize);

    prepareSmoothers (internalRate, rh);
    setMultiply (1);
    applyCalibrationConstants();

    // The sum is in seconds and the last factor turns it into internal samples. The 8.0 / rh term
    // stands for the eight zeros that reset pushes into the rings, so the two must change
    // together; at 48000 Hz they come to 5.33 internal samples.
    latency = ((inputMono.getHalfTaps() + 2) / rh + (outputA.getHalfTaps() + 2) / internalRate + 8.0 / rh)
              * internalRate;

    switchFadeStep = rampStep (1.0, internalRate, 0.0025);
    phaseA.step = phaseB.step = rampStep (1.0, internalRate, 0.005);
    muteGain.step = soloGain.step = rampStep (1.0, internalRate, 0.005);
    phaseIn.step = rampStep (1.0, rh, 0.005);
    // This gain moves between 1 and gain20dB, so its step is made for that distance instead of a
    // full 0 to 1.
    gain20dBIn.step = gain20dBAux.step = rampStep (gain20dB - 1.0, rh, 0.005);

    for (auto* ramp : { &muteOutA, &muteOutB, &bypassFade, &separateFade, &hardwareWeight })
        ramp->step = rampStep (1.0, rh, 0.005);

    // Amplitude follows the square root of half the rate, which keeps the noise density the same
    // at each rate: going from 48000 to 96000 Hz raises the host value by 1.41.
    internalDitherAmplitude = std::sqrt (internalRate / 2.0) * 1.12e-8 / 0.408;
    hostDitherAmplitude = std::sqrt (rh / 2.0) * 9e-9 / 0.408;
    // One-pole coefficients for corners of 1.6 Hz and 3.4 Hz at the host rate; the first is about
    // 0.99979 at 48000 Hz.
    dcCoefficientMix = std::exp (-2.0 * std::numbers::pi * 1.6 / rh);
    dcCoefficientBypass = std::exp (-2.0 * std::numbers::pi * 3.4 / rh);

    for (auto* chain : { &mainChain, &echoChain })
    {
        chain->hysteresis.prepare (rh);
        chain->drives.prepare (rh);
    }

    // A factor per internal sample: the envelope falls to 1/e in 0.1 s, which is 3200 samples.
    core.recordLevel.decay = std::exp (-1.0 / (internalRate * 0.1));
    overloadRelease = 1.0 - std::exp (-1.0 / (rh * 0.047));
    auxDecayPerSample = 1.0 / (rh * 0.05);
    tapLevelDecay = std::exp (-1.0 / (internalRate * 0.0225));

    // Must be set before reset, which fills the rings with their latency samples only when
    // prepared is true.
    prepared = true;
    reset();
}

void DelayEngine::reset() noexcept
{
    clearState();

    inputMono.reset();
    inputAux.reset();
    outputA.reset();
    outputB.reset();

    mainChain.hysteresis.reset();
    core.reset();

    lfo.phase = 0.0;
    lfo.lastSquare = 0.0;
    lfo.frozen = false;
    transport.restart();
    cachedAdjustValid = false;
    modernSlewInitialised = false;

    tapCascades.clear();
    tapPlayback.clear();
    padFilter.clear();
    // No multiply from 1 to 8 equals -1, so the voicing counts as not loaded until loadVoicingFor
    // runs again.
    appliedVoicingMultiply = -1;

    // The 8 host samples of the latency. Before prepare the rings have no room: hosts may release
    // (and so reset) an instance that was never prepared.
    ringA.clear();
    ringB.clear();

    for (int i = 0; prepared && i < 8; ++i)
    {
        ringA.push (0.0);
        ringB.push (0.0);
    }

    muteGain.value = 1.0;
    muteOutA.value = muteOutB.value = 1.0;
    dcMainL.clear();
    dcMainR.clear();
    dcBypass.clear();
    initialised = false;
    // The ramps start at the value their setting asks for, so no fade runs after a reset just to
    // reach it.
    bypassFade.value = params.delayBypass ? 1.0 : 0.0;
    hardwareWeight.value = params.emulation == 0 ? 1.0 : 0.0;
    gain20dBIn.value = params.inGain20dB ? gain20dB : 1.0;
    gain20dBAux.value = params.auxGain20dB ? gain20dB : 1.0;

    restartClippers();
    separateFadeInitialised = false;
    dcEchoL.clear();
    dcEchoR.clear();
    echoChain.hysteresis.reset();

    voiceActive = false;
    fadeActive = false;
    soloGain.value = 1.0;
    holdApplied = false;
    previousEffectiveMute = false;
    padPlaying.store (0, std::memory_order_relaxed);
    effectiveHold = effectiveMute = false;
    armed = fireNow = false;
    triggerArmed.store (0, std::memory_order_relaxed);
    holdResyncRequest = true;

    // The pitch lands on its target with no step left, so a glide cut short by the reset does not
    // resume.
    pitchCurrent = pitchTarget;
    pitchStep = 0.0;
    pitchRatio = 1.0;
    pitchRatioStep = 1.0;
    pitchInitialised = false;

    tapeEnvelope = 0.0;
    blockClip = false;
    overloadEnvelope = 0.0;
    overloadOn = overloadLatched = PairMask {};
    auxEnvelope = 0.0;
    auxState = false;
    tapEnvelopeA = tapEnvelopeB = 0.0;
    headroom.publish (0.0);
    // Relaxed stores order nothing else, so a reader on another thread may see some of these
    // values cleared before others.
    overloadState.store (0, std::memory_order_relaxed);
    sidechainPresent.store (0, std::memory_order_relaxed);
    tapAOverRange.store (0, std::memory_order_relaxed);
    tapBOverRange.store (0, std::memory_order_relaxed);
    tapALevel.store (0.0f, std::memory_order_relaxed);
    tapBLevel.store (0.0f, std::memory_order_relaxed);

    // Fixed seeds make the output dither start from the same states after each reset.
    for (size_t i = 0; i < ditherState.size(); ++i)
        ditherState[i] = firstDitherSeed + i;
}

void DelayEngine::resetAndClear() noexcept
{
    // reset already stops the pad voice, disarms the trigger and asks for the hold re-sync, and
    // the core's reset ends any release; what is left is the memory itself.
    reset();

    for (auto& channel : core.memory)
        std::fill (channel.begin(), channel.end(), 0.0);

    // The core's own reset keeps writePos, so it has to be set back here.
    core.writePos = 0;
    core.loopPhase = 0.0;
    core.holding = false;
}

// Reads the engine's copy of the calibration, so a new table must be stored there before this is
// called.
void DelayEngine::loadVoicingFor (int m) noexcept
{
    appliedVoicingMultiply = m;
    const auto snapshot = makeVoicingSnapshot (calibration.voicingSet (voicingIndexForMultiply (m)));
    tapCascades.load (snapshot);
}

void DelayEngine::prepareSmoothers (double internalRateHz, double hostRate) noexcept
{
    // A follower with a 2 ms time constant: at 32000 Hz that is 64 samples and a coefficient of
    // about 0.0155.
    const double internalCoefficient = 1.0 - std::exp (-1.0 / (internalRateHz * 0.002));
    const double hostCoefficient = 1.0 - std::exp (-1.0 / (hostRate * 0.002));

    for (auto& follower : internalFollowers)
        follower.coefficient = internalCoefficient;

    for (auto& follower : hostFollowers)
        follower.coefficient = hostCoefficient;

    // The order of the smoother indices decides the rate: those before smOutMixIn run at the
    // internal rate, the rest at the host rate. A new one must go on the right side.
    for (int i = 0; i < numSmoothers; ++i)
        smoothers[(size_t) i].prepare (i < smOutMixIn ? internalRateHz : hostRate);

    internalScFade.step = rampStep (1.0, internalRateHz, 0.005);
    hostScFade.step = rampStep (1.0, hostRate, 0.005);

    clearState();
}

// Shared by prepareSmoothers and reset. Besides the smoothing state it drops the kept targets and
// host values, so none from before the clear is reused.
void DelayEngine::clearState() noexcept
{
    for (auto& follower : internalFollowers)
        follower.clear();

    for (auto& follower : hostFollowers)
        follower.clear();

    for (auto& smoother : smoothers)
        smoother.clear();

    for (auto& pair : pairs)
        pair.clear();

    jumpPending = false;
    scFadeStarted = false;
    internalTargetsKept = false;
    internalRestKept = false;
    keptHost.valid = false;
}

// The taps and the pad voice share one playback section. The voicing cascades are not touched
// here; loadVoicingFor fills them.
void DelayEngine::applyCalibrationConstants() noexcept
{
    const auto playback = calibration.section (CalibrationTable::playbackSection);
    tapPlayback.setFromSection (playback);
    padFilter.setFromSection (playback);
}

double DelayEngine::getTapDelayMs (int step, bool synced) const noexcept
{
    return tapDelayMs (step, synced, params.bpm, appliedRamMode);
}

// pendingState is 0 when the slot is free, 1 while it is being filled and 2 when the loop is
// ready. A call made while it is not 0 returns false and changes nothing.
bool DelayEngine::loadLoop (const float* samples, int count, int length, int ramMode, int multiply)
{
    // Claiming the slot first keeps a second caller out while this one fills it.
    uint8_t expected = 0;

    if (! pendingState.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        return false;

    pendingLength = std::clamp (length, 16, loopCapacity);
    // A negative ramMode means choose by length: mode 0 if the loop fits its memory, otherwise 1.
    // Values above 1 count as 1.
    pendingRamMode = ramMode >= 0 ? std::min (ramMode, 1) : (pendingLength > memoryTicksFor (0) ? 1 : 0);
    pendingMultiply = std::clamp (multiply, 1, 8);

    // Null samples or a count of zero or less give an empty buffer, while pendingLength keeps the
    // full loop length. With count 100 and length 5000, 100 samples are stored for a loop of 5000.
    const int n = (samples != nullptr && count > 0) ? std::min (pendingLength, count) : 0;
    pendingSamples.resize ((size_t) n);

    // The memory only ever holds converted samples within full scale; a damaged file must not
    // put anything else into it.
    for (int i = 0; i < n; ++i)
    {
        // The finite test is needed because clamp would let a NaN through; an infinity becomes 0,
        // and 1.5 becomes 1.
        const double v = (double) samples[i];
        pendingSamples[(size_t) i] = std::isfinite (v) ? std::clamp (v, -1.0, 1.0) : 0.0;
    }

    // Stored last, so that a thread which reads 2 with acquire ordering also sees the finished
    // samples and settings.
    pendingState.store (2, std::memory_order_seq_cst);
    return true;
}
