#pragma once

#include "engine/BiquadCascade.h"
#include "engine/CalibrationTable.h"
#include "engine/ControlSmoother.h"
#include "engine/EngineConstants.h"
#include "engine/DelayCore.h"
#include "engine/EngineParams.h"
#include "engine/HysteresisModel.h"
#include "engine/Lfo.h"
#include "engine/SampleSnapshot.h"
#include "engine/SignalHelpers.h"
#include "engine/SincResampler.h"
#include "engine/TapeTransport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

//==============================================================================
// Small pieces of engine state, kept beside their only owner.

// A first-order follower that smooths the steps a mapped control still makes (2 ms): the first
// input after a clear is taken as it is.
struct OnePoleFollower
{
    double value = 0.0;
    double coefficient = 1.0;
    bool initialised = false;

    double process (double input) noexcept
    {
        if (! initialised)
        {
            initialised = true;
            value = input;
            return value;
        }

        value += (input - value) * coefficient;
        return value;
    }

    void clear() noexcept { value = 0.0; initialised = false; }

    // True when process (input) would leave the value exactly as it is (so it will on every
    // later sample with the same input).
    bool restsAt (double input) const noexcept
    {
        return initialised && std::bit_cast<uint64_t> (value + (input - value) * coefficient) == std::bit_cast<uint64_t> (value);
    }
};

// The FIFO between an output resampler and the host-rate output stage. When full, a push drops
// the oldest sample; an empty buffer pops 0. Sized before audio runs, never resized by it.
class RingBuffer
{
public:
    void setSize (int newSize);
    void clear() noexcept   { readIndex = writeIndex = fill = 0; }

    void push (double x) noexcept
    {
        samples[(size_t) writeIndex] = x;

        if (++writeIndex == size)
            writeIndex = 0;

        if (fill < size)
            ++fill;
        else if (++readIndex == size)   // full: the oldest sample goes
            readIndex = 0;
    }

    double pop() noexcept
    {
        if (fill == 0)
            return 0.0;

        const double x = samples[(size_t) readIndex];

        if (++readIndex == size)
            readIndex = 0;

        --fill;
        return x;
    }

    // push of each of the count samples in turn, as one or two copies.
    void pushRun (const double* x, int count) noexcept
    {
        if (count > size)
        {
            for (int i = 0; i < count; ++i)
                push (x[i]);

            return;
        }

        // The copy past the wrap (and in popRun the zeros of an emptied buffer) is rare: only
        // where it has samples is the library called for it.
        const int first = std::min (count, size - writeIndex);
        std::copy (x, x + first, samples.data() + writeIndex);

        if (first < count)
            std::copy (x + first, x + count, samples.data());

        writeIndex = first < count ? count - first : writeIndex + first;

        if (writeIndex == size)
            writeIndex = 0;

        // Full, the buffer keeps the newest size samples and reads from the oldest of them.
        fill += count;

        if (fill >= size)
        {
            fill = size;
            readIndex = writeIndex;
        }
    }

    // Where up to count pushes can be written in place: after the newest sample, in one piece and
    // over no unread one. commitPushed then takes in those written, as pushRun of them would.
    // nullptr where they do not fit so.
    double* pushSpace (int count) noexcept
    {
        return count >= 0 && count <= size - writeIndex && count <= size - fill ? samples.data() + writeIndex : nullptr;
    }

    // The first count samples of the space pushSpace gave (asked for at least count), as pushed.
    void commitPushed (int count) noexcept
    {
        writeIndex += count;

        if (writeIndex == size)
            writeIndex = 0;

        fill += count;
    }

    // count pops at once where the buffer holds them in one piece (no wrap, none missing): the
    // samples, read where they are, stay there until the next push. nullptr, and nothing popped,
    // otherwise.
    const double* popInPlace (int count) noexcept
    {
        if (count > fill || count > size - readIndex)
            return nullptr;

        const double* run = samples.data() + readIndex;
        readIndex += count;

        if (readIndex == size)
            readIndex = 0;

        fill -= count;
        return run;
    }

    // count pops in turn into out: the stored samples, then 0 for each pop of an empty buffer.
    void popRun (double* out, int count) noexcept
    {
        const int taken = std::min (count, fill);
        const int first = std::min (taken, size - readIndex);
        std::copy (samples.data() + readIndex, samples.data() + readIndex + first, out);

        if (first < taken)
            std::copy (samples.data(), samples.data() + (taken - first), out + first);

        if (taken < count)
            std::fill (out + taken, out + count, 0.0);

        readIndex = first < taken ? taken - first : readIndex + first;

        if (readIndex == size)
            readIndex = 0;

        fill -= taken;
    }

private:
    std::vector<double> samples;
    int32_t size = 0, readIndex = 0, writeIndex = 0, fill = 0;
};

//==============================================================================
// The real-time signal processor of the plug-in: a stereo host buffer at any rate goes in, the
// delayed, recirculated and saturated main output (and the Echo output pair) comes out. Between
// the input and output resamplers everything runs at the emulated unit's internal 32000 Hz.
//
// Threads: prepare, reset, setCalibration and the destructor run only while no audio is
// processed; process, resetAndClear and the kept-loop restore request run on the audio thread;
// loadLoop runs on the message thread. Everything else that leaves the engine (meters, flags,
// snapshots) is published through atomics and sequence-counted snapshots, readable from any
// thread without a lock.
//
// Large (two 256 KiB snapshots inline), so it lives inside its owner and is never copied.
class DelayEngine
{
public:
    static constexpr double internalRate = internalSampleRate;
    static constexpr int loopCapacity = longMemoryTicks;
    static constexpr int padFadeWindow = 512;

    // Installs the designed calibration table into the engine and its core, so that nothing ever
    // runs on unset coefficients. Allocates.
    DelayEngine();
    ~DelayEngine();

    DelayEngine (const DelayEngine&) = delete;
    DelayEngine& operator= (const DelayEngine&) = delete;

    //==========================================================================
    // Lifecycle (audio stopped).

    // Installs another calibration table (tests use CalibrationTable::identity()) in the engine
    // and the core; takes effect at once. Audio must be stopped.
    void setCalibration (const CalibrationTable& table) noexcept;
    const CalibrationTable& getCalibration() const noexcept   { return calibration; }

    // Sizes everything for the host rate and largest block, then resets. Allocates.
    void prepare (double newHostSampleRate, int maximumBlockSize);

    // Clears all signal state; keeps the memory, the held-loop and pad samples, the loaded and
    // kept loops and the snapshots.
    void reset() noexcept;

    // reset, plus an empty delay memory and a stopped pad voice. Audio thread (between two
    // process calls) or with audio stopped.
    void resetAndClear() noexcept;

    //==========================================================================
    // Audio thread.

    // Processes numSamples samples. The main input is in the first numMainChannels channels
    // (replaced by the main output; below 1 or above the channel count means every channel); the
    // Echo bus, when params names one, is overwritten with the Echo output or silence. auxLeft and
    // auxRight (either may be null) are the sidechain at the buffer's offset. params must already
    // hold the snapshot for this call.
    void process (juce::AudioBuffer<double>& buffer, const double* auxLeft, const double* auxRight,
                  int numSamples, int numMainChannels) noexcept;

    // After resetAndClear: whether a loaded loop is kept, and the request to put it back into the
    // pad (and into the memory when REPEAT HOLD is on) at the start of the next sub-block.
    bool keepsLoadedLoop() const noexcept   { return loadedKept && ! keptLoop.empty(); }
    void requestKeptLoopRestore() noexcept  { restoreKeptRequest = true; }

    //==========================================================================
    // Message thread.

    // Hands an imported loop to the audio thread, which installs it at its next sub-block. False,
    // changing nothing, while an earlier hand-over has not been taken yet. Allocates (here, on
    // the calling thread).
    bool loadLoop (const float* samples, int count, int length, int ramMode, int multiply);

    //==========================================================================
    // Any thread.

    // Copy the held-loop or pad snapshot; the number of samples copied, 0 when empty or when no
    // consistent copy could be made.
    int readHeldLoopSnapshot (float* dest, int maxSamples) const noexcept { return heldLoopSnapshot.read (dest, maxSamples); }
    int readPadSnapshot (float* dest, int maxSamples) const noexcept      { return padSnapshot.read (dest, maxSamples); }

    //==========================================================================
    // Audio thread, or with audio stopped (they read state the audio thread writes).

    // Delay time of a tap in ms before ADJUST and modulation, at the tempo of params and the RAM
    // mode the engine has switched to. Other threads use tapDelayMs (EngineParams.h).
    double getTapDelayMs (int step, bool synced) const noexcept;

    // Engine latency in internal samples (0 until prepared), the largest sub-block, and the core
    // for inspection.
    double getLatency() const noexcept        { return latency; }
    int getMaximumBlock() const noexcept      { return maximumBlock; }
    const DelayCore& getCore() const noexcept { return core; }

    //==========================================================================
    // Steps of prepare and reset; setMultiply and applyCalibrationConstants are also safe on the
    // audio thread.
    // Inline: every sub-block sets it, mostly to the voicing already loaded.
    void setMultiply (int multiply) noexcept
    {
        const int m = std::clamp (multiply, 1, 8);

        if (m != appliedVoicingMultiply)
            loadVoicingFor (m);
    }
    void loadVoicingFor (int multiply) noexcept;
    void prepareSmoothers (double internalRateHz, double hostRate) noexcept;
    void clearState() noexcept;
    void applyCalibrationConstants() noexcept;

    //==========================================================================
    // Inputs.
    EngineParams params;                        // the snapshot for the current call
    double hostSampleRate = 48000.0;            // read by the render between pieces of a block
    std::atomic<int32_t> linkedPairCode { -1 }; // written by the panel during a linked drag

    // Published, written by the audio thread once per sub-block.
    std::atomic<float> currentBpm { 120.0f };
    std::atomic<float> currentPitch { 0.0f };
    // The level going into the memory. The audio thread publishes it as it is and the readers
    // take its decibels, which spares the audio thread a logarithm per sub-block.
    class HeadroomMeter
    {
    public:
        static constexpr float silentDb = -120.0f;

        void publish (double level) noexcept { linear.store (level, std::memory_order_relaxed); }

        float decibels() const noexcept
        {
            const double level = linear.load (std::memory_order_relaxed);
            return level > silentLevel ? (float) (20.0 * std::log10 (level)) : silentDb;
        }

    private:
        static constexpr double silentLevel = 1.0e-6;
        static_assert (std::atomic<double>::is_always_lock_free);
        std::atomic<double> linear { 0.0 };
    };
    HeadroomMeter headroom;
    std::atomic<float> tapALevel { 0.0f }, tapBLevel { 0.0f };
    std::atomic<uint8_t> sidechainPresent { 0 };
    std::atomic<uint8_t> tapAOverRange { 0 }, tapBOverRange { 0 };
    std::atomic<uint8_t> overloadState { 0 };
    std::atomic<uint8_t> padReady { 0 }, padPlaying { 0 }, triggerArmed { 0 };
    // +1 for every sub-block in which the memory's input reached full scale, or the lower or upper
    // output overload state was on at any sample: a lasting overload keeps counting, not only its
    // onset. Readers compare them with their last reading.
    std::atomic<int32_t> clipCount { 0 }, overloadCountLow { 0 }, overloadCountHigh { 0 };
    std::atomic<int32_t> capturedRamMode { -1 }, capturedMultiply { 1 };

    SampleSnapshot heldLoopSnapshot, padSnapshot;

    // A capture from a memory whose peak stays below this is skipped as silent. It sits just
    // above the idle floor of the memory with the designed calibration: the HARDWARE record
    // dither alone reaches 1.85e-4 (three converter steps at its top gain) and 1.95e-4 while the
    // converter's gain still climbs after a reset; MODERN stays below 1e-4.
    static constexpr double silenceThreshold = 2.2e-4;

    // Input samples beyond this magnitude are clamped before anything uses them (+36 dBFS).
    static constexpr double inputLimit = 64.0;

private:
    // The gain of the Gain 20dB switches: 443 / 43, slightly more than 10.
    static constexpr double gain20dB = 10.30232558139535;

    // The memory length in ticks of a RAM mode.
    static constexpr int memoryTicksFor (int ramMode) noexcept   { return memoryTicksForRamMode (ramMode); }

    //==========================================================================
    enum SmootherIndex
    {
        smInMixIn, smInMixAux, smInMaster, smAdjust, smRecircA, smRecircB, smRolloffA, smRolloffB,
        smLowCutA, smLowCutB, smTriggerGain, smLfoDepth, smLfoRate, smTune,
        smOutMixIn, smOutMixAux, smOutMixA, smOutMixB, smOutMaster, smPanA, smPanB,
        smBypassIn, smBypassAux, smBypassMaster,
        numSmoothers
    };

    enum PairIndex { pairOutputMix, pairRecirculation, pairRolloff, pairLowCut, pairPan, numPairs };

    enum HostFollower
    {
        hfDryIn, hfDryAux, hfTapA, hfTapB, hfMaster, hfPanAL, hfPanAR, hfPanBL, hfPanBR,
        hfBypassIn, hfBypassAux, hfBypassMaster, numHostFollowers
    };

    // The host channels of one sub-block, already at its offset.
    struct BlockIo
    {
        double* mainL = nullptr;
        double* mainR = nullptr;     // null with one main channel
        double* echoL = nullptr;     // null without an Echo output
        double* echoR = nullptr;     // null with a one-channel Echo bus
        const double* auxL = nullptr;
        const double* auxR = nullptr;
        int numMain = 1;

        BlockIo offsetBy (int offset) const noexcept
        {
            const auto at = [offset] (auto* p) noexcept { return p != nullptr ? p + offset : p; };
            return { at (mainL), at (mainR), at (echoL), at (echoR), at (auxL), at (auxR), numMain };
        }
    };

    // process
    // The sub-blocks of a playing transport with a grid: false (nothing processed) without one.
    bool processOnGrid (const BlockIo& io, int numSamples) noexcept;
    void processSegment (const BlockIo& io, int length, bool startsOnBoundary) noexcept;
    void processBlock (const BlockIo& io, int n) noexcept;
    void advanceTransport (int length) noexcept;

    // What the block set-up works out from its inputs alone, kept with the inputs it came from so
    // that a block with the same inputs takes it as it is.
    struct DelayTimesInputs
    {
        int32_t stepA = -1, stepB = -1, ramMode = -1, multiply = -1;
        bool sync = false;
        uint64_t bpmBits = 0, latencyBits = 0;
        bool operator== (const DelayTimesInputs&) const = default;
    };

    struct DelayTimes
    {
        DelayTimesInputs inputs;
        bool valid = false;
        double msA = 0.0, msB = 0.0, inverseMultiply = 1.0, lfoSlewA = 0.0, lfoSlewB = 0.0;
        int memoryTicks = 0, clampedMultiply = 1, latencyTicks = 0;
        bool syncedOverA = false, syncedOverB = false;
    };

    struct LfoSetUpInputs
    {
        uint32_t rateNormalisedBits = 0, rateBits = 0, depthBits = 0;
        uint64_t bpmBits = 0;
        int32_t shape = 0;
        bool sync = false;
        bool operator== (const LfoSetUpInputs&) const = default;
    };

    struct LfoSetUp
    {
        LfoSetUpInputs inputs;
        bool valid = false;
        double syncBeats = 1.0, syncedFrequency = 2.0, clampedFrequency = 1.0, samplesPerCycle = 1.0;
        float depth = 0.0f;
        int shape = 0;
        float lfoRate = 1.0f, lfoDepth = 0.0f;   // setParameters of the three above
        int32_t lfoShape = 0;
    };

    struct PitchRatioMemo
    {
        uint64_t pitchBits = 0, centsBits = 0;
        bool valid = false;
        double ratio = 1.0;
    };

    // The inputs of the internal smoothers' targets, bit for bit; internalTargetInputsRepeat
    // compares them with the snapshot in place.
    struct InternalTargetInputs
    {
        std::array<uint32_t, 14> values {};
        bool lfoSync = false, jump = false, jumpPending = false;
        int32_t linkCode = -1;
    };

    // block set-up and the internal-rate loop
    void beginBlock() noexcept;
    void initialiseSwitchState() noexcept;   // the first block: the settings in force, no fade
    bool structuralSettingsChanged() const noexcept;
    bool jumpMovesModulation() const noexcept;   // a preset jump that moves ADJUST or the LFO depth
    void startFadedSwitchIfNeeded() noexcept;
    void setUpBlockLfo() noexcept;
    void updatePitchGlide() noexcept;
    void snapPitchToTarget() noexcept;
    void setHeldLoopSpan() noexcept;
    void runInputStage (const BlockIo& io, int n) noexcept;
    void setInternalTargets (int ramp) noexcept;
    void retargetInternalSmoothers (int ramp) noexcept;
    InternalTargetInputs internalTargetInputs() const noexcept;
    bool internalTargetInputsRepeat() const noexcept;   // the snapshot's inputs are those kept
    // True when retargetInternalSmoothers, given the same inputs again, would change nothing: no
    // jump, every target taken with no ramp left, no link between a pair.
    bool internalTargetsRepeat() const noexcept;

    // A smoother's target for one parameter value: its plain value and knob position, worked out
    // again only when the parameter changes (bit for bit), not on every sub-block.
    struct TargetMapping
    {
        uint32_t inputBits = 0;
        bool valid = false;
        double value = 0.0, knob = 0.0;
    };

    template <typename ToValue, typename ToKnob>
    const TargetMapping& mapTarget (SmootherIndex index, float input, ToValue&& toValue, ToKnob&& toKnob) noexcept
    {
        auto& m = targetMappings[(size_t) index];
        const auto bits = std::bit_cast<uint32_t> (input);

        if (! m.valid || m.inputBits != bits)
            m = { bits, true, toValue (input), toKnob (input) };

        return m;
    }

    // setTarget of the smoother with the mapped target.
    template <typename ToValue, typename ToKnob>
    bool retarget (SmootherIndex index, float input, ToValue&& toValue, ToKnob&& toKnob, int ramp, bool jump) noexcept
    {
        const auto& m = mapTarget (index, input, toValue, toKnob);
        return smoothers[(size_t) index].setTarget (m.value, m.knob, ramp, jump);
    }
    void runInternalLoop (int count) noexcept;

    // The steps of one internal sample.
    struct InputGains
    {
        double input = 0.0, aux = 0.0, master = 0.0;
    };

    // True when the input gains, the tap signs and the feedback controls cannot change during the
    // sub-block: their smoothers settled, the followers on their inputs, the ramps at their targets.
    bool internalControlsAtRest (double sidechainTarget, double phaseTargetA, double phaseTargetB) const noexcept;
    // internalControlsAtRest, kept from block to block while nothing sets what it reads.
    bool internalControlsRest (double sidechainTarget, double phaseTargetA, double phaseTargetB) noexcept;
    InputGains nextInputGains (double sidechainTarget) noexcept;
    // nextInputGains while internalControlsAtRest holds: each of its steps then leaves its value.
    InputGains restingInputGains() const noexcept;
    void runRestingSamples (int from, int count, const InputGains& gains, double tapGain, bool delaysMove) noexcept;
    // Its voicing of the taps' raw outputs in place; the wide form compiled for AVX2 (WideVectors.h).
    void voiceRestingSamplesWith (int from, int count, double tapGain) noexcept;
    void voiceRestingSamples (int from, int count, double tapGain) noexcept;
    void voiceRestingSamplesWide (int from, int count, double tapGain) noexcept;
    // The core's controls of the first sample when it rests like all the others.
    void takeRestingControls (const InputGains& gains, bool recirculationCleared) noexcept;
    void finishInternalLoop() noexcept;   // the queued ticks recorded, the record meters taken
    void stepPitch() noexcept;
    void stepStructuralSwitch() noexcept;
    void nextTapDelays (double& delayA, double& delayB) noexcept;
    void hardwareTapDelays (double& delayA, double& delayB) noexcept;
    bool transportSteadyFor (double stretch, double multiply) const noexcept;
    // True when the Hardware delays of the sample just taken hold for the rest of the sub-block;
    // then the later samples only step the LFO and the tape.
    bool hardwareTapDelaysRest() const noexcept;
    // The same before the sub-block's first sample, which then changes nothing it reads.
    bool hardwareTapDelaysRestBeforeFirstSample() const noexcept;
    void limitTapDelays (double& delayA, double& delayB) noexcept;   // noted when beyond the memory, kept inside it
    void modernTapDelays (double& delayA, double& delayB) noexcept;
    void nextFeedbackControls (DelayCore::Controls& controls, bool recirculationCleared) noexcept;
    double nextTapGain (double muteTarget) noexcept;   // the solo and mute ramps' step
    void voiceTaps (int i, double tapA, double tapB, double pad, double gain) noexcept;
    // The voicing's steps on a state with the members' names: the engine itself, or a run's copy
    // of the state that stays in registers.
    template <typename State>
    static DoublePair voiceTapPair (State& state, double tapA, double tapB, double pad, double gain) noexcept;
    // Takes the newest structural settings as the applied ones, with the converters' emulation.
    void adoptStructuralSettings() noexcept;
    void applyStructuralSettings() noexcept;
    void updateDelayTimes() noexcept;
    DelayTimesInputs delayTimesInputs() const noexcept;
    void takeNewDelayTimes() noexcept;   // worked out afresh, with the members that take them
    DelayTimes workOutDelayTimes (const DelayTimesInputs& inputs) const noexcept;
    LfoSetUpInputs lfoSetUpInputs() const noexcept;
    void takeNewLfoSetUp() noexcept;
    LfoSetUp workOutLfoSetUp (const LfoSetUpInputs& inputs) const noexcept;
    double restingPitchRatio (double semitones, double cents) noexcept;   // pitchRatioFor, kept per input pair
    void loadLfoFromSmoothers() noexcept;

    // held loop, pad voice, snapshots
    void runHoldSteps() noexcept;
    void resyncHoldAfterReset() noexcept;
    void restoreKeptLoop() noexcept;
    void takeTrimWindow() noexcept;
    void armTrigger (bool boundary) noexcept;
    void takeHandedOverLoop() noexcept;   // once pendingState is 2
    void firePadVoice() noexcept;
    void captureOrWriteHeldLoop() noexcept;
    double nextPadSample (double padGain) noexcept;
    void startPadFade() noexcept;
    void swapPadBuffers() noexcept;
    void publishPadSnapshot() noexcept;
    void publishHeldLoop (const std::vector<double>& source) noexcept;

    // output stage and meters
    // The saturated output stage of one output pair: two soft clippers per channel, the cubic
    // drives and the hysteresis.
    struct SaturationChain
    {
        std::array<AdaaSoftClipper, 2> first, second;
        ChannelRampPair drives;
        HysteresisModel hysteresis;
    };

    // What the output stage's controls aim at in one sub-block.
    struct HostTargets
    {
        bool stereo = true;
        double phase = 0.0, sidechain = 0.0, muteA = 1.0, muteB = 1.0, bypass = 0.0, hardware = 0.0, separate = 0.0;
    };

    // The output stage's control values for one host sample.
    struct HostControls
    {
        double inSign = 1.0, sidechain = 0.0, dryIn = 0.0, dryAux = 0.0, gainA = 0.0, gainB = 0.0, master = 1.0;
        double aLeft = 1.0, aRight = 1.0, bLeft = 1.0, bRight = 1.0;
        double bypassIn = 0.0, bypassAux = 0.0, bypassMaster = 0.0;
        double muteA = 1.0, muteB = 1.0, separate = 0.0, bypass = 0.0;
        double ditherWeight = 0.0;   // the Hardware weight before this sample's step
        double hardware = 0.0;       // and after it
    };

    // One host sample of the mixed outputs before the saturation; the Echo pair is 0 while the
    // separate outputs are off.
    struct MixedSample
    {
        double mainL = 0.0, mainR = 0.0, echoL = 0.0, echoR = 0.0;
    };

    // A sub-block on its way through the saturation, an array per value: both pairs' samples and
    // their Hardware weights. The Echo pair is saturated only while the separate outputs are on
    // (else it holds the mix's silence).
    // The resting mix with the separate outputs off sets echoIdle instead of writing a zero flag
    // per sample: the passes after it leave the Echo pair out without scanning for its runs.
    struct DrivenBlock
    {
        std::vector<double> mainL, mainR, echoL, echoR, weight;
        std::vector<uint8_t> echoSaturated;
        bool echoIdle = false;
    };

    // What setHostTargets reads, bit for bit: the knobs, then the switches and the layout.
    struct HostInputs
    {
        std::array<uint32_t, 10> knobs {};
        std::array<uint8_t, 8> switches {};
    };

    // The targets and the controls of the last sub-block that ran at rest. A later sub-block with
    // the same inputs and no jump finds the controls where they were (setHostTargets changes
    // nothing then, and the resting controls leave every smoother, follower and ramp as it was),
    // so it takes these. Cleared with the control state.
    struct KeptHostControls
    {
        HostInputs inputs;
        HostTargets targets;
        HostControls controls;
        int restRun = -1;   // the run of samples for these controls (see restRunOf)
        // How many of the driven block's weights hold these controls' Hardware weight: every
        // sub-block since they were worked out ran at rest with them, and each leaves them so.
        int weightsHeld = 0;
        bool valid = false;
    };

    static HostInputs hostInputsOf (const EngineParams& p, const BlockIo& io) noexcept;

    void runOutputStage (const BlockIo& io, int n, int internalCount) noexcept;
    void resampleTaps (int internalCount) noexcept;
    void popTaps (int n) noexcept;   // the sub-block's taps from the rings, to tapRunA and B
    // count taps go straight into the resampler's input when they fit there, else into buffer.
    static double* placeForTaps (SincResampler& resampler, std::vector<double>& buffer, int count) noexcept
    {
        double* const space = resampler.inputSpace (count);
        return space != nullptr ? space : buffer.data();
    }
    HostTargets setHostTargets (const BlockIo& io, int n) noexcept;
    HostControls nextHostControls (const HostTargets& targets) noexcept;
    // True when no host-rate control can change during the sub-block: every smoother settled,
    // every follower on its input, every ramp at its target.
    bool hostControlsAtRest (const HostTargets& targets) const noexcept;
    MixedSample mixSample (const BlockIo& io, int i, const HostControls& controls, bool stereo) noexcept;
    void noteOverload (const MixedSample& mixed, double separate) noexcept;
    // The saturation (one channel takes channel 0 of a chain): the soft clippers, the cubic drives,
    // then the hysteresis with the output limit; the main pair, and the Echo pair while it is in use.
    void clipSample (const BlockIo& io, int i, const MixedSample& mixed, const HostControls& controls, bool stereo) noexcept;
    void mixAndClipSample (const BlockIo& io, int i, const HostControls& controls, bool stereo) noexcept;
    // mixAndClipSample over the sub-block with controls that do not change in it.
    // Which of mixAndClipAtRest's runs resting controls take: -1 for none, sample by sample.
    static int restRunOf (const BlockIo& io, const HostControls& controls, bool stereo) noexcept;
    void mixAndClipAtRest (const BlockIo& io, int n, const HostControls& controls, int run, bool stereo) noexcept;
    // Its loops, specialised per stereo, Hardware and separate outputs; the wide form is the same
    // loop in the VEX encoding (fewer register copies), taken where the wide paths run.
    template <bool stereo, bool hardware, bool separate>
    void mixAndClipRun (const BlockIo& io, int n, const HostControls& controls) noexcept;
    template <bool stereo, bool hardware, bool separate>
    __attribute__ ((target ("avx2"))) void mixAndClipRunWide (const BlockIo& io, int n, const HostControls& controls) noexcept;
    template <bool stereo, bool hardware, bool separate>
    void mixAndClipLoop (const BlockIo& io, int n, const HostControls& controls) noexcept;
    static void driveChain (const SaturationChain& chain, bool stereo, double& left, double& right, double w) noexcept;
    void driveSample (int i, bool stereo) noexcept;
    // The drives of a stereo sub-block two samples at a time in AVX2 registers (see WideVectors.h).
    void driveStereoBlockWide (int n) noexcept;
    // The hysteresis of both pairs over the sub-block, then the output limit and the outputs.
    void solveBlock (int n, bool stereo) noexcept;
    void writeOutputs (const BlockIo& io, int n, bool stereo) noexcept;
    void restartClippers() noexcept;   // all eight start a fresh antiderivative history
    void clearEchoChain() noexcept;
    void publishEndOfBlock() noexcept;

    //==========================================================================
    CalibrationTable calibration;
    bool prepared = false;

    int maximumBlock = 512;
    int internalCapacity = 0;
    double latency = 0.0;
    int appliedVoicingMultiply = -1;

    // Structural settings in force, and the faded switch that changes them.
    int appliedMultiply = 1, appliedStepA = 60, appliedStepB = 67;
    bool appliedSync = false;
    int appliedEmulation = 1, appliedRamMode = 0;
    bool initialised = false;
    int transitionState = 0;   // 0 idle, 1 fading out, 2 fading in
    double outputFade = 1.0, inputFade = 1.0;
    bool jumpPending = false, jumpOnly = false;
    double switchFadeStep = 1.0 / 80.0;

    // Per-block values of the internal loop.
    uint8_t atGridBoundary = 0;
    double msA = 1024.0, msB = 2048.0;
    int memoryTicks = longMemoryTicks;
    int latencyTicks = 0;            // T
    int clampedMultiply = 1;
    double inverseMultiply = 1.0;
    double lfoSlewA = 0.0, lfoSlewB = 0.0;   // per-sample limit of a discontinuous LFO shape
    bool overRangeA = false, overRangeB = false;
    bool discontinuousShape = false, squareShape = false;
    double samplesPerCycle = internalSampleRate;
    double syncedLfoFrequency = 2.0;   // LFO Sync: bpm / (60 x the note's beats)
    bool lfoSmoothing = false;
    int linkCode = -1;
    DelayCore::Controls coreControls;   // what the core gets each internal sample

    DelayTimes keptDelayTimes;
    LfoSetUp keptLfoSetUp;
    PitchRatioMemo keptPitchRatio;
    // The inputs of the last retargeting, and whether the same inputs may skip it: cleared by
    // every path that sets, clears or jumps an internal smoother outside it.
    InternalTargetInputs keptTargetInputs;
    bool internalTargetsKept = false;
    // Whether internalControlsAtRest held for keptRestTargets with nothing it reads set since:
    // cleared by every path that retargets, clears or places the internal smoothers, followers,
    // the sidechain fade or the phase ramps outside their steps.
    bool internalRestKept = false;
    std::array<double, 3> keptRestTargets {};
    // The aux meter's decay over a sub-block of auxDecayBlock samples at auxDecayRate per sample
    // (-1: none worked out yet).
    int auxDecayBlock = -1;
    double auxDecayRate = 0.0, auxBlockDecay = 1.0;

    // Control smoothing.
    std::array<ControlSmoother, numSmoothers> smoothers;
    std::array<TargetMapping, numSmoothers> targetMappings;
    std::array<LinkedSmootherPair, numPairs> pairs { {
        LinkedSmootherPair { tapGainFromKnob, tapDbFromKnob, tapGainFromDb, outputMixTapKnobFromDb },
        LinkedSmootherPair { recirculationGainFromKnob },
        LinkedSmootherPair { rolloffHzFromKnob, rolloffLog2FromKnob, hzFromLog2, rolloffKnobFromLog2 },
        LinkedSmootherPair { lowCutHzFromKnob, lowCutLog2FromKnob, hzFromLog2, lowCutKnobFromLog2 },
        LinkedSmootherPair { bipolarFromKnob },
    } };
    std::array<OnePoleFollower, 3> internalFollowers;   // In, Aux, Master
    std::array<OnePoleFollower, numHostFollowers> hostFollowers;

    // Ramps.
    LinearRamp internalScFade, hostScFade;
    bool scFadeStarted = false;
    LinearRamp phaseA, phaseB, phaseIn;
    LinearRamp gain20dBIn, gain20dBAux;
    LinearRamp muteGain, soloGain;
    LinearRamp muteOutA, muteOutB;
    LinearRamp bypassFade, separateFade, hardwareWeight;
    bool separateFadeInitialised = false;

    // Signal components.
    SincResampler inputMono, inputAux, outputA, outputB;
    BiquadCascadePair tapCascades;   // both taps side by side, tap A in lane 0
    BiquadSectionPair tapPlayback;
    BiquadSection padFilter;
    SaturationChain mainChain, echoChain;
    DelayCore core;
    TapeTransport transport;
    Lfo lfo;
    std::array<uint64_t, 4> ditherState {};   // internal A, internal B, host A, host B

    double internalDitherAmplitude = 0.0, hostDitherAmplitude = 0.0;
    double dcCoefficientMix = 1.0, dcCoefficientBypass = 1.0;
    double overloadRelease = 1.0, auxDecayPerSample = 0.0, tapLevelDecay = 1.0;

    // Work buffers.
    std::vector<double> hostMono, hostAux;
    std::vector<double> internalMono, internalAux, internalA, internalB;
    std::vector<double> resampledA, resampledB;
    DrivenBlock driven;
    RingBuffer ringA, ringB;
    // The sub-block's taps: in the rings where they lie in one piece, else copied into resampledA
    // and B.
    const double* tapRunA = nullptr;
    const double* tapRunB = nullptr;
    // Where the internal loop leaves the voiced taps: straight in the output resamplers' input,
    // or in internalA and B where a block does not fit there. Set before every internal loop.
    double* tapsInA = nullptr;
    double* tapsInB = nullptr;

    // Modulation.
    double slewLfoA = 0.0, slewLfoB = 0.0, slewDelayA = 0.0, slewDelayB = 0.0;
    bool modernSlewInitialised = false;
    // What the Hardware tap delays take from ADJUST (its stretch, the transport's control and
    // speed without the LFO) and from the LFO depth (its warped share), kept while they rest.
    double cachedAdjust = 0.0, cachedStretch = 1.0, cachedControl = 0.0, cachedSpeedWithoutLfo = 1.0;
    bool cachedAdjustValid = false;
    float cachedDepth = std::numeric_limits<float>::quiet_NaN();   // no depth yet
    double cachedWarped = 0.0;
    double pitchCurrent = 0.0, pitchTarget = 0.0, pitchStep = 0.0, pitchRatio = 1.0, pitchRatioStep = 1.0;
    bool pitchInitialised = false;

    // Meters.
    double auxEnvelope = 0.0;
    bool auxState = false;
    double tapeEnvelope = 0.0;
    bool blockClip = false;
    double tapEnvelopeA = 0.0, tapEnvelopeB = 0.0;
    double overloadEnvelope = 0.0;
    // The overload switches (lower in lane 0, upper in lane 1; all ones when on) and whether each
    // was on in this block, kept in the layout the runs of samples work in.
    PairMask overloadOn {}, overloadLatched {};

    // Output stage.
    DcBlocker dcMainL, dcMainR, dcBypass, dcEchoL, dcEchoR;
    KeptHostControls keptHost;

    // Held loop and pad voice.
    std::vector<double> padA, padB;
    int padLength = 0, padBLength = 0;
    bool padAvailable = false, padBPending = false;

    bool voiceActive = false;
    double voicePosition = 0.0, voiceStart = 0.0, voiceEnd = 0.0;
    int voiceMode = 0;
    double attackCounter = 1.0e9, endFade = 1.0;
    bool endFadeRestart = true;

    bool fadeActive = false;
    std::array<double, padFadeWindow> fadeWindow {};
    int fadeBase = 0;
    double fadePosition = 0.0, fadeStart = 0.0, fadeEnd = 0.0, fadeGain = 0.0, fadeGainStep = 1.0;
    bool fadeReverse = false;

    bool effectiveHold = false, effectiveMute = false, holdApplied = false, previousEffectiveMute = false;
    int heldLength = shortMemoryTicks;
    bool holdResyncRequest = true;
    std::vector<double> heldSpan;

    double trimStartInForce = 0.0, trimEndInForce = 1.0;
    // The trim knobs' bits the window in force was worked out from.
    bool trimWindowTaken = false;
    std::array<uint32_t, 2> trimWindowBits {};
    bool armed = false, fireNow = false;

    // Loop hand-over: 0 free, 1 being filled by loadLoop, 2 ready for the audio thread.
    std::atomic<uint8_t> pendingState { 0 };
    std::vector<double> pendingSamples;
    int pendingLength = shortMemoryTicks, pendingRamMode = 0, pendingMultiply = 1;
    bool loadedNotWritten = false, loadedKept = false, restoreKeptRequest = false;
    std::vector<double> keptLoop;
};
