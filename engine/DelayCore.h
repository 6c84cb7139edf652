#pragma once

#include "engine/BiquadCascade.h"
#include "engine/CalibrationTable.h"
#include "engine/ConverterModel.h"
#include "engine/EngineConstants.h"
#include "engine/RecordPath.h"
#include "engine/SignalHelpers.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The sample memory of the emulated delay unit and everything that sits directly around it: two
// memory channels (channel 0 is read by tap A, channel 1 by tap B), the write head, the memory
// clock divider (MULTIPLY), the interpolated reads at the two delays, the feedback path of each
// tap with its voicing, roll-off and low cut, the six routing algorithms, the REVERB level
// normaliser, the record path (DC blocking, HARDWARE dither, record filters, one converter per
// channel) and the held loop. Everything runs at the internal rate of 32000 Hz.
//
// The audible taps are returned raw (times the output fade and the normaliser); the engine voices
// them. The engine hands every per-sample control over in one Controls record before each tick;
// the members are public because it also sets the held loop's trim, length and phase and the
// emulation once per block and reads memory, writePos and recordLevel, and tests inspect them.
// Only the constructor, prepare() and readMemory() into a too small array allocate; everything
// else is safe on the audio thread.
class DelayCore
{
public:
    enum Algorithm { classic = 0, reverb, parallel, series, pingPong, crissX };

    static constexpr int32_t preparedMemorySize = memoryChannelSamples;
    static constexpr int interpolationRows = 257;
    static constexpr int interpolationTaps = 16;
    static constexpr double recirculationScale = 0.39090909090909093;   // 43 / 110

    // Holds the identity calibration until another table is installed, so it never runs on NaN.
    DelayCore();

    // Installs a copy of the table and reloads every filter loaded from it (the record and
    // playback sections at once, the voicing of the current MULTIPLY too once one is loaded).
    // Filter states are kept. Call it with audio stopped or from the audio thread.
    void setCalibration (const CalibrationTable& table) noexcept;

    // Coefficients for the rate, the read kernels, the memory (sized once), the converters'
    // seeds and the calibration filters; ends with reset(). Allocates; audio must be stopped.
    void prepare();

    // Clears the running state. Keeps the memory, writePos, the delays, the trim window and the
    // loaded coefficients.
    void reset() noexcept;

    // Loads calibration section 12 into both record filters and section 13 into both feedback
    // playback filters, rounded to single precision.
    void loadCalibrationFilters() noexcept;

    // Everything the engine sets for one tick.
    struct Controls
    {
        double delayA = 4096.0, delayB = 8192.0;     // in memory ticks behind the write head
        int multiply = 1;                            // memory clock divider, 1..8
        float recircA = 0.0f, recircB = 0.0f;        // feedback gains, 0..1.2
        int algorithm = classic;
        float rolloffHzA = 20000.0f, rolloffHzB = 20000.0f;
        float lowCutHzA = 0.0f, lowCutHzB = 0.0f;    // below 24 Hz: off
        bool hold = false;                           // REPEAT HOLD
        bool holdSuspended = false;                  // the hold waits (a muted memory)
        bool holdCut = false;                        // a release cuts the loop off instead of playing it out
        bool reverse = false;
        double speed = 1.0;                          // held-loop play speed, 0.25..4
        double inputMaster = 1.0;
        double phaseSignA = 1.0, phaseSignB = 1.0;   // +1 or -1 per tap's feedback
        double latencyTicks = 0.0;                   // memory ticks the outputs read ahead of the feedback
        double outputFade = 1.0, inputFade = 1.0;    // the faded switch of structural settings
        double triggerSend = 0.0;                    // the pad voice sent into the memory
    };

    // Per-sample setup, called before every tick; cheap when nothing but the delays, gains, fades
    // and the send changed. Out-of-range values are clamped (NaN counts as the low end of a
    // clamped range). reset() makes the next call take every setting afresh.
    void prepareBlock (const Controls& controls) noexcept;
    // prepareBlock for a sample whose feedback, filter, routing and hold settings the caller knows
    // to be those of the last call: only the settings that can still move from sample to sample
    // (the memory clock and latency of a structural switch, a mute suspending the hold) are
    // compared.
    void prepareSample (const Controls& controls) noexcept
    {
        const Controls& inForce = settingsInForce;

        if (settingsTaken && controls.multiply == inForce.multiply && controls.latencyTicks == inForce.latencyTicks
            && controls.holdSuspended == inForce.holdSuspended)
            takeSampleControls (controls);
        else
            prepareBlock (controls);
    }

    // prepareBlock where the settings are most likely those in force (a sub-block that rests from
    // its first sample): the comparison made here, the new settings' work out of line.
    void prepareRestingBlock (const Controls& controls) noexcept
    {
        if (settingsTaken && sameSettings (controls, settingsInForce))
            takeSampleControls (controls);
        else
            prepareBlock (controls);
    }

    // One internal sample: x is the mixed input; outA and outB receive the two raw tap outputs,
    // which are the reads of the previous memory tick. The same as queueTick then finishTicks.
    void tick (double x, double& outA, double& outB) noexcept;

    // One internal sample whose outputs are ready at once but whose filters and memory write wait
    // in a queue, so that finishTicks runs each filter over the queued samples together and the
    // samples' filter work overlaps. The queue is finished on its own before a read could reach a
    // queued sample (the shortest delay bounds it), before new settings, when full, and by
    // finishTicks; the memory, recordPeak and recordLevel are only up to date after that.
    void queueTick (double x, double& outA, double& outB) noexcept;
    void finishTicks() noexcept;

    // count queueTick calls in a row (x[i] in, outA[i] and outB[i] out), with the same results.
    // With the memory clock at the sample rate and no hold, play-out or normaliser, the controls
    // are taken once for the run rather than on every tick.
    void queueTicks (const double* x, double* outA, double* outB, int count) noexcept;
    // The same with the tap delays of each tick (as prepareSample takes them) and every other
    // control resting; the outputs may take the delays' places.
    void queueTicksAtDelays (const double* x, const double* delaysA, const double* delaysB, double* outA, double* outB,
                             int count) noexcept;

    // The level of what is recorded, over every sample: the envelope follows the peak of both
    // channels with the decay (per internal sample) the engine sets; clipped notes a peak at or
    // above full scale until the engine clears it.
    struct RecordLevel
    {
        double envelope = 0.0, decay = 1.0;
        bool clipped = false;
    };

    RecordLevel recordLevel;

    // The sample `delay` memory ticks behind writePos: exact at whole delays, linear below 9
    // ticks, the 16-tap kernel otherwise.
    double readInterpolated (int channel, double delay) const noexcept;

    void buildInterpolationTable() noexcept;

    // One roll-off filter for hz: a one-pole low pass whose zero makes its magnitude at 12 kHz
    // equal to that of an analogue one-pole with the same corner; unity gain at DC.
    void setRolloff (float hz, double& gain, double& zero, double& pole) const noexcept;

    // Places a loop just behind the write head in both channels: max(length, 16) samples (at
    // most the memory), the first `count` from values, the rest zeros. writePos stays.
    void writeMemory (const double* values, int count, int length) noexcept;

    // The last `length` samples of channel 0 in time order (at least one). Resizes `out`, which
    // allocates only when its capacity is too small; give it room on the audio thread.
    void readMemory (std::vector<double>& out, int length) const;

    // The largest magnitude in the last `length` samples of channel 0 (at most the memory).
    double peakOfLast (int length) const noexcept;

    // The memory index `count` samples behind the write head, wrapped into the memory.
    int indexBehindWriteHead (int count) const noexcept;

    // Advances the held-loop play position by one memory tick and returns the loop's values at
    // the four reads: each tap's feedback read at its delay and its output read at the delay less
    // the output latency. base is the memory position of the trim window's start.
    void tickHeldLoop (double base, double& feedbackA, double& feedbackB, double& outputA, double& outputB) noexcept;

    // Leaves the hold: continues the memory seamlessly (whole loop, speed 1, forwards, no CUT)
    // or lets the loop play out at each tap.
    void releaseHold() noexcept;

    // The low cut of one tap's feedback: its blend in and the corner its coefficients were made for.
    struct LowCutFilter
    {
        double mix = 0.0, mixTarget = 0.0;
        double madeForHz = -1.0;   // clamped corner the coefficients were made for
        // The settings of the last design (NaN: none yet); the same two give the same design.
        float designedLowCutHz = std::numeric_limits<float>::quiet_NaN();
        float designedRolloffHz = std::numeric_limits<float>::quiet_NaN();
    };

    // Both taps' feedback filters side by side (tap A in lane 0): the playback filter, the
    // voicing, the roll-off (from setRolloff) and the low cut (from designLowCut), each lane
    // computed exactly as one tap's filters on their own.
    struct FeedbackFilters
    {
        BiquadSectionPair playback;
        BiquadCascadePair voicing;
        DoublePair rolloffGain = splat (1.0), rolloffZero {}, rolloffPole {}, rolloffIn {}, rolloffOut {};
        DoublePair lowCutC0 = splat (1.0), lowCutC1 {}, lowCutIn {}, lowCutState {};
    };

    CalibrationTable calibration = CalibrationTable::identity();
    bool prepared = false;
    double rate = internalSampleRate;

    double dcCoeff10 = 1.0;
    // The record path runs both memory channels side by side (channel 0 in lane 0).
    DcBlockerPair dc10;   // the MODERN record path's 10 Hz blocker
    // HARDWARE emulation: selects the DC blocker, the record dither and both converters'
    // quantiser (the converters' own flags are not consulted by the core).
    bool hardware = false;
    double dcCoeff7 = 1.0, dcCoeff4 = 1.0;
    DcBlockerPair dc7, dc4;   // HARDWARE's two stages, 7.2 Hz then 4 Hz
    std::array<uint64_t, 2> ditherState {};
    double ditherAmplitude = 0.0;

    int32_t memorySize = shortMemoryTicks;
    std::array<std::vector<double>, 2> memory;
    std::array<std::array<double, interpolationTaps>, interpolationRows> interpolationTable {};
    int32_t writePos = 0;
    int32_t clockCounter = 0;
    int32_t multiply = 1;

    double delayA = 4096.0, delayB = 8192.0;
    float recircA = 0.0f, recircB = 0.0f;
    int32_t algorithm = classic;
    float rolloffHzA = -1.0f, rolloffHzB = -1.0f;
    LowCutFilter lowCutA, lowCutB;
    FeedbackFilters feedbackFilters;
    double lowCutRampStep = 1.0;

    // The reads of the last memory tick: the feedback reads at the delays, the output reads at
    // the delays less the latency.
    double readA = 0.0, readB = 0.0, outReadA = 0.0, outReadB = 0.0;
    double latencyTicks = 0.0;
    double outputFade = 1.0, inputFade = 1.0;
    double normPeak = 0.0, normGain = 1.0;
    double normDecay = 0.0, normAttack = 1.0, normRelease = 1.0;

    bool hold = false, holdSuspended = false;
    double speed = 1.0;
    bool reverse = false;
    float trimStart = 0.0f, trimEnd = 1.0f;
    int32_t loopLength = shortMemoryTicks;
    double loopPhase = 0.0;
    bool holding = false;
    int32_t releaseFadeCount = 0, releaseFadeLength = 1;
    double loopBase = 0.0;
    bool holdCut = false;
    double triggerSend = 0.0;
    bool playOut = false, playOutCut = false;
    int32_t playOutCount = 0;
    std::array<double, 4> playOutWeight { 1.0, 1.0, 1.0, 1.0 };

    RecordPathPair recordPaths;   // channel 0 in lane 0
    std::array<ConverterModel, 2> converter;
    int32_t lastMultiply = -1;

    double inputMaster = 1.0;
    double phaseSignA = 1.0, phaseSignB = 1.0;
    double recordPeak = 0.0;

private:
    // The steps of prepareBlock: the controls that move per sample, and the settings (feedback,
    // filters, routing, hold, latency), taken only when they differ from those in force.
    void takeSampleControls (const Controls& controls) noexcept
    {
        phaseSignA = controls.phaseSignA;
        inputMaster = controls.inputMaster;
        phaseSignB = controls.phaseSignB;
        outputFade = controls.outputFade;
        inputFade = controls.inputFade;
        triggerSend = controls.triggerSend;
        takeTapDelays (controls.delayA, controls.delayB);
        speed = clampOrLow (controls.speed, 0.25, 4.0);
    }

    // The tap delays, kept inside the memory.
    void takeTapDelays (double a, double b) noexcept
    {
        const double longest = (double) (memorySize - 2);
        delayA = clampOrLow (a, 1.0, longest);
        delayB = clampOrLow (b, 1.0, longest);
    }
    static bool sameSettings (const Controls& a, const Controls& b) noexcept
    {
        // Bit for bit, so that a change of sign of a zero or a NaN counts as a change.
        return a.multiply == b.multiply && a.algorithm == b.algorithm && sameBits (a.recircA, b.recircA)
            && sameBits (a.recircB, b.recircB) && sameBits (a.rolloffHzA, b.rolloffHzA)
            && sameBits (a.rolloffHzB, b.rolloffHzB) && sameBits (a.lowCutHzA, b.lowCutHzA)
            && sameBits (a.lowCutHzB, b.lowCutHzB) && sameBits (a.latencyTicks, b.latencyTicks)
            && a.hold == b.hold && a.holdSuspended == b.holdSuspended && a.holdCut == b.holdCut
            && a.reverse == b.reverse;
    }

    template <typename T>
    static bool sameBits (T a, T b) noexcept
    {
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    }
    void takeSettings (const Controls& controls) noexcept;
    bool ticksRunSteady() const noexcept;
    bool queueClearOf (double nearest) const noexcept;
    template <bool delaysMove>
    void queueSteadyTicks (const double* x, const double* delaysA, const double* delaysB, double* outA, double* outB,
                           int count) noexcept;

    Controls settingsInForce;
    bool settingsTaken = false;

    // The steps of a tick.
    void updateNormaliser() noexcept;
    bool advanceMemoryClock() noexcept;   // true on a memory tick, which takes new reads
    template <int routing>
    void routeIntoMemory (int index, DoublePair feedback) noexcept;

    // The queue of ticks waiting for their filters: each sample's feedback input (the reads
    // times their gain), its input and controls, and whether it writes the memory.
    static constexpr int maxQueuedTicks = 64;

    struct QueuedTicks
    {
        std::array<DoublePair, maxQueuedTicks> feedbackIn, phaseSigns, toMemory;
        std::array<double, maxQueuedTicks> x, master, pad, fade, voicedA;
        std::array<int32_t, maxQueuedTicks> writeAt;   // the memory index, or -1 for none
        int count = 0, pendingWrites = 0;
    };

    QueuedTicks queued;

    bool readsClearOfQueue() const noexcept;
    void runQueuedFeedback (int count) noexcept;
    void runQueuedFeedbackWide (int count) noexcept;   // compiled for AVX2 (WideVectors.h)
    void shapeAndRouteAll (int count) noexcept;         // shapeAndRouteQueued for the routing and blend in force
    // The roll-off, low cut, gains and routing of the queued feedback (routing: classic also
    // stands for reverb, crissX for any other value), for a low-cut blend that moves, rests or
    // rests at 0 in both taps.
    enum LowCutBlend { lowCutBlendMoves, lowCutBlendRests, lowCutBlendOff };

    template <int routing, int lowCutBlend>
    void shapeAndRouteQueued (int count) noexcept;
    void routeQueued (int count) noexcept;
    void recordQueued (int count) noexcept;
    // Its steps, in the encoding of the caller; the AVX2 form runs the record sections two to a
    // register.
    template <bool sectionsTwoToARegister>
    void recordQueuedWith (int count) noexcept;
    void recordQueuedWide (int count) noexcept;   // compiled for AVX2 (WideVectors.h)
    void convertAndWrite (int count) noexcept;   // the queued samples through the converters into the memory

    void loadMultiplyFilters (int forMultiply) noexcept;
    void designLowCut (int tap, float lowCutHz, float rolloffHz) noexcept;
    void designRolloff (int tap, float hz) noexcept;
    // How a channel's two reads are made for the delay, the latency and the memory size it was
    // worked out for (a NaN delay is never the same): the output read's delay, and for whole
    // delays inside the memory the samples both reads take.
    struct ReadPlan
    {
        double delay = std::numeric_limits<double>::quiet_NaN(), latency = 0.0;
        int32_t size = 0;
        bool made = false;   // else only the delay, the latency and the size are noted
        double outDelay = 1.0;
        bool whole = false;
        int32_t feedbackOffset = 0, outputOffset = 0;
    };

    std::array<ReadPlan, 2> readPlans;

    ReadPlan planReads (double delay) const noexcept;
    // A channel's feedback and output reads (readAt, or readTwoAt one kernel for both), the
    // output read at outputDelay (delay).
    void readChannel (int channel, double delay, ReadPlan& plan, double& read, double& outRead) noexcept;
    void readChannelWithoutPlan (int channel, double delay, ReadPlan& plan, double& read, double& outRead) noexcept;
    // Keeps the delay that a plan is not yet made for: a second tick at the same delay makes it.
    void forgetPlan (ReadPlan& plan, double delay) const noexcept;
    double outputDelay (double delay) const noexcept   { return std::max (delay - latencyTicks, 1.0); }
    void readBoth (int channel, double delay, double outDelay, double& read, double& outRead) const noexcept;
    void readLive() noexcept;
    // After a release: the held loop faded out of the live reads, or played out at each tap.
    void blendHeldLoopIntoReads (double outDelayA, double outDelayB) noexcept;
    double readAt (int channel, double delay) const noexcept;               // readInterpolated, inline
    double readBetweenSamples (int channel, double delay) const noexcept;   // its path for other delays
    // Both reads of a channel at once, exactly as two readAt calls: the wide form's shortcut for
    // two reads between samples with one kernel inside the memory, else readTwoAtGeneral.
    void readTwoAt (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept;
    void readTwoAtGeneral (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept;
    void readTwoAtWide (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept;
    // Whether the shortcut applies; then the two samples the reads are centred on and the fraction.
    bool twoReadsShareInsideKernel (double delay, double otherDelay, int& n, int& otherN, double& f) const noexcept;
    // Its shared-kernel path for two reads between samples; false (nothing read) when their
    // fractions differ.
    bool readTwoWithOneKernel (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept;

    // The kernel reads in a form (two or four taps per register, see DelayCore.cpp), and the
    // memory window a kernel applies to, centred on a sample (gathered into `wrapped` at the
    // memory's ends).
    template <typename KernelForm>
    void blendKernel (double fraction, KernelForm& kernel) const noexcept;
    template <typename KernelForm>
    double readBetweenSamplesWith (int channel, double delay) const noexcept;
    template <typename KernelForm>
    bool readTwoWithOneKernelWith (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept;
    double readBetweenSamplesWide (int channel, double delay) const noexcept;   // AVX2 (WideVectors.h)
    bool readTwoWithOneKernelWide (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept;
    const double* kernelWindow (const double* channelSamples, int sample, double* wrapped) const noexcept;
    double heldSample (int channel, double delay, double window, double base) const noexcept;
    double heldWindowStart() const noexcept;   // memory position of the trim window's start
    double wrapPosition (double position) const noexcept;
};
