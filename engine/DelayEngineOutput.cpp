#include "engine/DelayEngine.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

// The host-rate output stage: the taps back from 32000 Hz, the main mix with the dry signals,
// delay bypass, the Echo pair, the output saturation, the overload detector and the meters.

namespace
{
    constexpr double outputStageGain = 0.5494505494505495;   // 1 / 1.82
    constexpr double bypassGain = 1.7741935483870968;        // 55 / 31
    constexpr double lowOverloadOn = 1.6399018399999998, lowOverloadOff = 1.54186423;
    constexpr double highOverloadOn = 1.8399999999999999, highOverloadOff = 1.73;

    inline double dryGainFromKnob (double x) noexcept  { return outputMixDryGain (x) * 10.0; }

    inline double softClip (double x) noexcept
    {
        const double m = std::abs (x);
        return m <= 1.0 ? x : std::copysign (1.0 + std::tanh (m - 1.0), x);
    }
}

namespace
{
    // The saturation before the cubic drives: the first soft clipper blended in by the Hardware
    // weight w, the master gain and the second soft clipper.
    inline double clipBeforeDrives (double x, AdaaSoftClipper& first, AdaaSoftClipper& second, double w,
                                    double master) noexcept
    {
        if (w > 0.0)
            x += (first.process (x) - x) * w;

        x *= master * outputStageGain;
        return w > 0.0 ? softClip (x) * (1.0 - w) + second.process (x) * w : softClip (x);
    }

    // The end of the run of equal flags that starts at i, eight flags at a time while they match.
    inline int runEnd (const uint8_t* flags, int i, int n) noexcept
    {
        const uint8_t flag = flags[i];
        const uint64_t eight = 0x0101010101010101ull * flag;
        int end = i + 1;

        for (uint64_t next = 0; end + 8 <= n; end += 8)
        {
            std::memcpy (&next, flags + end, sizeof (next));

            if (next != eight)
                break;
        }

        while (end < n && flags[end] == flag)
            ++end;

        return end;
    }

    inline double limitOutput (double x) noexcept
    {
        if (! (std::abs (x) <= 2.0))
            x = std::isnan (x) ? 0.0 : std::copysign (2.0, x);

        return x;
    }

    // limitOutput of each lane: the bits it gives, NaN to +0 included (the clamp passes a NaN on
    // and leaves every value within the limits as it is, -0 too).
    inline DoublePair limitOutputLanes (DoublePair x) noexcept
    {
        return maskLanes (x == x, clampLanes (x, splat (-2.0), splat (2.0)));
    }

    void limitOutputs (const double* in, double* out, int n) noexcept
    {
        int i = 0;

        for (; i + 1 < n; i += 2)
        {
            storePair (out + i, limitOutputLanes (loadPair (in + i)));
        }

        if (i < n)
            out[i] = limitOutput (in[i]);
    }
}

inline void DelayEngine::driveChain (const SaturationChain& chain, bool stereo, double& left, double& right,
                                     double w) noexcept
{
    if (stereo)
    {
        const DoublePair q { left, right };
        DoublePair x = chain.drives.saturatePair (q);

        if (w > 0.0)
            x += (q - x) * w;

        left = x[0];
        right = x[1];
        return;
    }

    const double q = left;
    double x = chain.drives.saturate (q, 0);

    if (w > 0.0)
        x += (q - x) * w;

    left = x;
}

void DelayEngine::restartClippers() noexcept
{
    for (auto* clippers : { &mainChain.first, &mainChain.second, &echoChain.first, &echoChain.second })
        for (auto& clipper : *clippers)
            clipper.reset();
}

void DelayEngine::clearEchoChain() noexcept
{
    dcEchoL.clear();
    dcEchoR.clear();

    for (int c = 0; c < 2; ++c)
    {
        echoChain.first[(size_t) c].reset();
        echoChain.second[(size_t) c].reset();
    }

    // Both channels from zero magnetisation, without the solver's memory of the last time the
    // Echo pair was in use.
    echoChain.hysteresis.reset();
}

// The passes that run once per sub-block and call into the kernels (the taps' resampling and
// rings, the solves, the outputs) are inlined into it: their own calls cost about what they do.
void DelayEngine::runOutputStage (const BlockIo& io, int n, int internalCount) noexcept
{
    resampleTaps (internalCount);
    popTaps (n);

    const HostInputs inputs = hostInputsOf (params, io);
    const bool jump = params.paramJump != 0;
    auto& kept = keptHost;
    bool atRest = kept.valid && ! jump && std::memcmp (&kept.inputs, &inputs, sizeof (inputs)) == 0;

    if (! atRest)
    {
        kept.targets = setHostTargets (io, n);
        atRest = hostControlsAtRest (kept.targets);
        kept.valid = atRest && ! jump;
        kept.inputs = inputs;
        kept.weightsHeld = 0;

        if (atRest)
        {
            kept.controls = nextHostControls (kept.targets);
            kept.restRun = restRunOf (io, kept.controls, kept.targets.stereo);
        }
    }

    const HostTargets& targets = kept.targets;
    driven.echoIdle = false;

    // The saturation in three passes over the sub-block: the mix and the soft clippers, the cubic
    // drives, the hysteresis solves. Each pass is one chain of dependent steps per sample (only
    // the solves also from sample to sample); run apart, the steps of neighbouring samples overlap.
    if (atRest)
    {
        // Every control gives the same value on every sample: the first is taken for all, and the
        // loop over constant controls lets the compiler take their products out of it.
        mixAndClipAtRest (io, n, kept.controls, kept.restRun, targets.stereo);
    }
    else
    {
        for (int i = 0; i < n; ++i)
            mixAndClipSample (io, i, nextHostControls (targets), targets.stereo);
    }

    if (targets.stereo && widevectors::enabled())
        driveStereoBlockWide (n);
    else
        for (int i = 0; i < n; ++i)
            driveSample (i, targets.stereo);

    solveBlock (n, targets.stereo);
    writeOutputs (io, n, targets.stereo);
}

__attribute__ ((always_inline)) inline void DelayEngine::resampleTaps (int internalCount) noexcept
{
    // The resampled taps go straight into the rings where the most a call can give fits there in
    // one piece, else through resampledA and B.
    const int most = (int) resampledA.size();
    double* const spaceA = ringA.pushSpace (most);
    double* const spaceB = ringB.pushSpace (most);
    int producedA = 0, producedB = 0;
    SincResampler::processPair (outputA, outputB, spaceA != nullptr ? spaceA : resampledA.data(),
                                spaceB != nullptr ? spaceB : resampledB.data(), most, tapsInA, tapsInB, internalCount,
                                producedA, producedB);

    const auto take = [] (RingBuffer& ring, const double* space, const std::vector<double>& buffer, int produced) noexcept
    {
        if (space != nullptr)
            ring.commitPushed (produced);
        else
            ring.pushRun (buffer.data(), produced);
    };

    take (ringA, spaceA, resampledA, producedA);
    take (ringB, spaceB, resampledB, producedB);
}

__attribute__ ((always_inline)) inline void DelayEngine::popTaps (int n) noexcept
{
    // The resampled runs are in the rings now: the sub-block reads its taps there, or from their
    // buffers where a ring wraps within them or runs short.
    const auto taps = [n] (RingBuffer& ring, std::vector<double>& buffer) noexcept
    {
        if (const double* run = ring.popInPlace (n))
            return run;

        ring.popRun (buffer.data(), n);
        return (const double*) buffer.data();
    };

    tapRunA = taps (ringA, resampledA);
    tapRunB = taps (ringB, resampledB);
}

DelayEngine::HostInputs DelayEngine::hostInputsOf (const EngineParams& p, const BlockIo& io) noexcept
{
    // Compared as bytes: no padding may hide in it.
    static_assert (std::has_unique_object_representations_v<HostInputs>);

    const auto bits = [] (float x) noexcept { return std::bit_cast<uint32_t> (x); };
    HostInputs in;
    in.knobs = { bits (p.outMixIn), bits (p.outMixAux), bits (p.outMixA), bits (p.outMixB), bits (p.outMixMaster),
                 bits (p.panA), bits (p.panB), bits (p.inMixIn), bits (p.inMixAux), bits (p.inMixMaster) };
    in.switches = { (uint8_t) (io.numMain >= 2), (uint8_t) (p.echoBusEnabled != 0 && io.echoL != nullptr),
                    p.phaseIn, p.sidechainEnable, p.muteOutA, p.muteOutB, p.delayBypass, (uint8_t) (p.emulation == 0) };
    return in;
}

DelayEngine::HostTargets DelayEngine::setHostTargets (const BlockIo& io, int n) noexcept
{
    const auto& p = params;
    auto& s = smoothers;

    HostTargets t;
    t.stereo = io.numMain >= 2;
    t.separate = (p.echoBusEnabled && io.echoL != nullptr) ? 1.0 : 0.0;

    if (! separateFadeInitialised)
    {
        separateFade.value = t.separate;
        separateFadeInitialised = true;
    }

    const bool jump = p.paramJump != 0;
    const auto plain = [] (double x) noexcept { return x; };
    const auto panKnob = [] (double pan) noexcept { return (pan + 1.0) * 0.5; };
    retarget (smOutMixIn, p.outMixIn, dryGainFromKnob, plain, n, jump);
    retarget (smOutMixAux, p.outMixAux, dryGainFromKnob, plain, n, jump);
    const bool tapA = retarget (smOutMixA, p.outMixA, tapGainFromKnob, plain, n, jump);
    const bool tapB = retarget (smOutMixB, p.outMixB, tapGainFromKnob, plain, n, jump);
    pairs[pairOutputMix].update (s[smOutMixA], s[smOutMixB], tapA, tapB, linkCode == 0);
    retarget (smOutMaster, p.outMixMaster, outputMasterGain, plain, n, jump);
    const bool panA = retarget (smPanA, p.panA, plain, panKnob, n, jump);
    const bool panB = retarget (smPanB, p.panB, plain, panKnob, n, jump);
    pairs[pairPan].update (s[smPanA], s[smPanB], panA, panB, linkCode == 4);
    retarget (smBypassIn, p.inMixIn, inputMixGain, plain, n, jump);
    retarget (smBypassAux, p.inMixAux, inputMixGain, plain, n, jump);
    retarget (smBypassMaster, p.inMixMaster, inputMasterGain, plain, n, jump);

    t.phase = p.phaseIn ? 1.0 : 0.0;
    t.sidechain = p.sidechainEnable ? 1.0 : 0.0;
    t.muteA = p.muteOutA ? 0.0 : 1.0;
    t.muteB = p.muteOutB ? 0.0 : 1.0;
    t.bypass = p.delayBypass ? 1.0 : 0.0;
    t.hardware = p.emulation == 0 ? 1.0 : 0.0;
    return t;
}

namespace
{
    // A tap's pan position as its left and right gains: full on its own side, fading on the other.
    inline void panGains (double pan, double& left, double& right) noexcept
    {
        const double p = std::clamp (pan, -1.0, 1.0);
        left = std::min (1.0 - p, 1.0);
        right = std::min (1.0 + p, 1.0);
    }
}

DelayEngine::HostControls DelayEngine::nextHostControls (const HostTargets& t) noexcept
{
    auto& s = smoothers;
    auto& f = hostFollowers;
    HostControls c;

    c.inSign = 1.0 - 2.0 * phaseIn.moveToward (t.phase);
    c.sidechain = hostScFade.moveToward (t.sidechain);
    c.dryIn = f[hfDryIn].process (s[smOutMixIn].nextValue (dryGainFromKnob));
    c.dryAux = f[hfDryAux].process (s[smOutMixAux].nextValue (dryGainFromKnob) * c.sidechain);

    double tapGainA, tapGainB;
    pairs[pairOutputMix].nextValues (s[smOutMixA], s[smOutMixB], &ControlSmoother::nextTapGain, tapGainA, tapGainB);
    c.gainA = f[hfTapA].process (tapGainA);
    c.gainB = f[hfTapB].process (tapGainB);
    c.master = f[hfMaster].process (s[smOutMaster].nextValue (outputMasterGain));

    double panA, panB;
    pairs[pairPan].nextValues (s[smPanA], s[smPanB], &ControlSmoother::nextBipolar, panA, panB);

    if (t.stereo)
    {
        double left, right;
        panGains (panA, left, right);
        c.aLeft = f[hfPanAL].process (left);
        c.aRight = f[hfPanAR].process (right);
        panGains (panB, left, right);
        c.bLeft = f[hfPanBL].process (left);
        c.bRight = f[hfPanBR].process (right);
    }

    c.bypassIn = f[hfBypassIn].process (s[smBypassIn].nextValue (inputMixGain));
    c.bypassAux = f[hfBypassAux].process (s[smBypassAux].nextValue (inputMixGain) * c.sidechain);
    c.bypassMaster = f[hfBypassMaster].process (s[smBypassMaster].nextValue (inputMasterGain));

    c.ditherWeight = hardwareWeight.value;
    c.muteA = muteOutA.moveToward (t.muteA);
    c.muteB = muteOutB.moveToward (t.muteB);

    if (separateFade.value == 0.0 && t.separate > 0.0)
        clearEchoChain();

    c.separate = separateFade.moveToward (t.separate);
    c.bypass = bypassFade.moveToward (t.bypass);

    if (hardwareWeight.value == 0.0 && t.hardware > 0.0)
        restartClippers();

    c.hardware = hardwareWeight.moveToward (t.hardware);
    return c;
}

bool DelayEngine::hostControlsAtRest (const HostTargets& t) const noexcept
{
    const auto& s = smoothers;
    const auto& f = hostFollowers;

    for (const int index : { smOutMixIn, smOutMixAux, smOutMixA, smOutMixB, smOutMaster, smPanA, smPanB,
                             smBypassIn, smBypassAux, smBypassMaster })
        if (! s[(size_t) index].settled)
            return false;

    if (pairs[pairOutputMix].leader >= 0 || pairs[pairPan].leader >= 0)
        return false;

    if (phaseIn.value != t.phase || hostScFade.value != t.sidechain || muteOutA.value != t.muteA
        || muteOutB.value != t.muteB || separateFade.value != t.separate || bypassFade.value != t.bypass
        || hardwareWeight.value != t.hardware)
        return false;

    // Settled smoothers answer their last output; each follower must already sit on its input.
    const double sc = hostScFade.value;
    bool resting = f[hfDryIn].restsAt (s[smOutMixIn].lastOutput)
                && f[hfDryAux].restsAt (s[smOutMixAux].lastOutput * sc)
                && f[hfTapA].restsAt (s[smOutMixA].lastOutput) && f[hfTapB].restsAt (s[smOutMixB].lastOutput)
                && f[hfMaster].restsAt (s[smOutMaster].lastOutput)
                && f[hfBypassIn].restsAt (s[smBypassIn].lastOutput)
                && f[hfBypassAux].restsAt (s[smBypassAux].lastOutput * sc)
                && f[hfBypassMaster].restsAt (s[smBypassMaster].lastOutput);

    if (resting && t.stereo)
    {
        double aLeft, aRight, bLeft, bRight;
        panGains (s[smPanA].lastOutput, aLeft, aRight);
        panGains (s[smPanB].lastOutput, bLeft, bRight);
        resting = f[hfPanAL].restsAt (aLeft) && f[hfPanAR].restsAt (aRight) && f[hfPanBL].restsAt (bLeft)
               && f[hfPanBR].restsAt (bRight);
    }

    return resting;
}

__attribute__ ((always_inline)) inline DelayEngine::MixedSample DelayEngine::mixSample (const BlockIo& io, int i, const HostControls& c, bool stereo) noexcept
{
    const double inL = io.mainL[i];
    const double inR = stereo ? io.mainR[i] : inL;
    const double aux = hostAux[(size_t) i];
    const double mono = hostMono[(size_t) i];
    double rA = tapRunA[i];
    double rB = tapRunB[i];

    if (c.ditherWeight > 0.0)
    {
        rA += ConverterModel::nextTriangular (ditherState[2]) * c.ditherWeight * hostDitherAmplitude;
        rB += ConverterModel::nextTriangular (ditherState[3]) * c.ditherWeight * hostDitherAmplitude;
    }

    const double sep = c.separate, b = c.bypass;
    const double y = dcBypass.process ((c.bypassIn * mono + c.bypassAux * aux) * c.bypassMaster, dcCoefficientBypass);
    const double bypassSignal = (1.0 - sep) * b * y * bypassGain;

    const double tA = rA * c.gainA * c.muteA;
    const double tB = rB * c.gainB * c.muteB;
    const double combined = 1.0 - sep;

    MixedSample m;
    m.mainL = dcMainL.process (inL * c.dryIn * c.inSign + aux * c.dryAux + c.aLeft * combined * tA
                                   + c.bLeft * combined * tB,
                               dcCoefficientMix);
    m.mainR = m.mainL;

    if (stereo)
        m.mainR = dcMainR.process (inR * c.dryIn * c.inSign + aux * c.dryAux + c.aRight * combined * tA
                                       + c.bRight * combined * tB,
                                   dcCoefficientMix);

    m.mainL = m.mainL * (1.0 - combined * b) + bypassSignal;
    m.mainR = m.mainR * (1.0 - combined * b) + bypassSignal;

    if (sep > 0.0)
    {
        m.echoL = dcEchoL.process (sep * (c.bLeft * tB + c.aLeft * tA), dcCoefficientMix) * (1.0 - b);
        m.echoR = stereo ? dcEchoR.process (sep * (c.bRight * tB + c.aRight * tA), dcCoefficientMix) * (1.0 - b)
                         : m.echoL;
    }

    return m;
}

namespace
{
    // The overload detector's state on its way through samples, in locals: both switches side by
    // side (low in lane 0, high in lane 1). On above the upper level, off below the lower one, else
    // as it was; as bit operations, which take fewer instructions than the branches.
    struct OverloadLanes
    {
        double envelope;
        PairMask on, latched;

        void note (double level, double release) noexcept
        {
            envelope = greaterOf (envelope - envelope * release, level);
            const DoublePair e = splat (envelope);
            on = (e > DoublePair { lowOverloadOn, highOverloadOn }) | (on & ~(e < DoublePair { lowOverloadOff, highOverloadOff }));
            latched = latched | on;
        }
    };

    // The negative excursions only, as the emulated output stage clips them first.
    inline double overloadLevel (double mainL, double mainR) noexcept   { return greaterOf (-mainL, -mainR); }

    inline double overloadLevel (double mainL, double mainR, double echoL, double echoR) noexcept
    {
        return greaterOf (overloadLevel (mainL, mainR), greaterOf (-echoL, -echoR));
    }
}

__attribute__ ((always_inline)) inline void DelayEngine::noteOverload (const MixedSample& m, double separate) noexcept
{
    OverloadLanes track { overloadEnvelope, overloadOn, overloadLatched };
    track.note (separate > 0.0 ? overloadLevel (m.mainL, m.mainR, m.echoL, m.echoR) : overloadLevel (m.mainL, m.mainR),
                overloadRelease);
    overloadEnvelope = track.envelope;
    overloadOn = track.on;
    overloadLatched = track.latched;
}

__attribute__ ((always_inline)) inline void DelayEngine::clipSample (const BlockIo& io, int i, const MixedSample& m, const HostControls& c,
                                     bool stereo) noexcept
{
    const double w = c.hardware;
    auto& d = driven;
    const auto k = (size_t) i;
    d.weight[k] = w;
    d.mainL[k] = clipBeforeDrives (m.mainL, mainChain.first[0], mainChain.second[0], w, c.master);
    d.mainR[k] = stereo ? clipBeforeDrives (m.mainR, mainChain.first[1], mainChain.second[1], w, c.master) : 0.0;

    const bool echoSaturated = io.echoL != nullptr && c.separate > 0.0;
    d.echoSaturated[k] = echoSaturated ? 1 : 0;
    d.echoL[k] = m.echoL;
    d.echoR[k] = m.echoR;

    if (echoSaturated)
    {
        d.echoL[k] = clipBeforeDrives (m.echoL, echoChain.first[0], echoChain.second[0], w, c.master);

        if (stereo)
            d.echoR[k] = clipBeforeDrives (m.echoR, echoChain.first[1], echoChain.second[1], w, c.master);
    }
}

__attribute__ ((always_inline)) inline void DelayEngine::mixAndClipSample (const BlockIo& io, int i, const HostControls& controls, bool stereo) noexcept
{
    const MixedSample mixed = mixSample (io, i, controls, stereo);
    noteOverload (mixed, controls.separate);
    clipSample (io, i, mixed, controls, stereo);
}

int DelayEngine::restRunOf (const BlockIo& io, const HostControls& c, bool stereo) noexcept
{
    // At rest the Hardware weight and the separate fade sit on their targets, 0 or 1. The kept
    // controls' inputs hold whether the Echo pair is there when the fade is 1.
    const bool hardware = c.hardware == 1.0 && c.ditherWeight == 1.0;
    const bool modern = c.hardware == 0.0 && c.ditherWeight == 0.0;
    const bool separate = c.separate == 1.0 && io.echoL != nullptr;
    const bool combined = c.separate == 0.0;

    if (! ((hardware || modern) && (separate || combined)))
        return -1;

    return (stereo ? 4 : 0) + (hardware ? 2 : 0) + (separate ? 1 : 0);
}

void DelayEngine::mixAndClipAtRest (const BlockIo& io, int n, const HostControls& c, int run, bool stereo) noexcept
{
    if (run >= 0)
    {
        using Run = void (DelayEngine::*) (const BlockIo&, int, const HostControls&) noexcept;
        static constexpr Run runs[2][8] {
            { &DelayEngine::mixAndClipRun<false, false, false>, &DelayEngine::mixAndClipRun<false, false, true>,
              &DelayEngine::mixAndClipRun<false, true, false>, &DelayEngine::mixAndClipRun<false, true, true>,
              &DelayEngine::mixAndClipRun<true, false, false>, &DelayEngine::mixAndClipRun<true, false, true>,
              &DelayEngine::mixAndClipRun<true, true, false>, &DelayEngine::mixAndClipRun<true, true, true> },
            { &DelayEngine::mixAndClipRunWide<false, false, false>, &DelayEngine::mixAndClipRunWide<false, false, true>,
              &DelayEngine::mixAndClipRunWide<false, true, false>, &DelayEngine::mixAndClipRunWide<false, true, true>,
              &DelayEngine::mixAndClipRunWide<true, false, false>, &DelayEngine::mixAndClipRunWide<true, false, true>,
              &DelayEngine::mixAndClipRunWide<true, true, false>, &DelayEngine::mixAndClipRunWide<true, true, true> },
        };
        (this->*runs[widevectors::enabled() ? 1 : 0][run]) (io, n, c);
        return;
    }

    for (int i = 0; i < n; ++i)
        mixAndClipSample (io, i, c, stereo);
}

namespace
{
    // clipBeforeDrives at the Hardware weight 1: the blend toward the first clipper takes all of
    // it, and softClip (x) * 0, which is a zero of x's sign (softClip keeps the sign; a NaN stays
    // a NaN either way), is added to the second clipper's output.
    __attribute__ ((always_inline)) inline double clipBeforeDrivesHardware (double x, AdaaSoftClipper& first,
                                                                          AdaaSoftClipper& second, double scale) noexcept
    {
        x += first.process (x) - x;
        x *= scale;
        return std::copysign (0.0, x) + second.process (x);
    }

    // The same for both channels of a pair, the clippers' history in locals.
    __attribute__ ((always_inline)) inline DoublePair clipBeforeDrivesHardware (DoublePair x, SoftClipperLanes& first,
                                                                              SoftClipperLanes& second, double scale) noexcept
    {
        x += first.process (x) - x;
        x *= scale;
        const DoublePair zeroOfSign = (DoublePair) ((PairMask) x & (PairMask) splat (-0.0));
        return zeroOfSign + second.process (x);
    }

    bool anyStartsFresh (const std::array<AdaaSoftClipper, 2>& first, const std::array<AdaaSoftClipper, 2>& second) noexcept
    {
        return first[0].startsFresh() || first[1].startsFresh() || second[0].startsFresh() || second[1].startsFresh();
    }
}

namespace
{
    // Two channels' DC blockers as one pair of lanes, and back.
    inline DcBlockerPair asPair (const DcBlocker& left, const DcBlocker& right) noexcept
    {
        return { DoublePair { left.x1, right.x1 }, DoublePair { left.y1, right.y1 } };
    }

    inline void splitPair (const DcBlockerPair& pair, DcBlocker& left, DcBlocker& right) noexcept
    {
        left = { pair.x1[0], pair.y1[0] };
        right = { pair.x1[1], pair.y1[1] };
    }
}

// mixSample, noteOverload and clipSample of every sample with the weights that steer their
// branches known when compiling, and the state carried from sample to sample in locals (the
// stores into the sub-block's arrays would otherwise have it reloaded on every sample). It gives
// the general path's bits: where an operation differs in form, its comment says why.
template <bool stereo, bool hardware, bool separate>
__attribute__ ((always_inline)) inline void DelayEngine::mixAndClipLoop (const BlockIo& io, int n, const HostControls& c) noexcept
{
    // The paired clippers carry a history the first sample after a reset has yet to start: that
    // sample takes the general path, which starts it.
    int start = 0;

    if constexpr (hardware && stereo)
    {
        if (n > 0 && (anyStartsFresh (mainChain.first, mainChain.second)
                      || (separate && anyStartsFresh (echoChain.first, echoChain.second))))
        {
            mixAndClipSample (io, 0, c, stereo);
            start = 1;
        }
    }

    const double* __restrict inL = io.mainL;
    const double* __restrict inR = stereo ? io.mainR : io.mainL;
    const double* __restrict aux = hostAux.data();
    const double* __restrict mono = hostMono.data();
    const double* __restrict tapsA = tapRunA;
    const double* __restrict tapsB = tapRunB;
    auto& d = driven;
    double* __restrict outL = d.mainL.data();
    double* __restrict outR = d.mainR.data();
    double* __restrict outEchoL = d.echoL.data();
    double* __restrict outEchoR = d.echoR.data();

    DcBlocker dcL = dcMainL, dcB = dcBypass, dcEL = dcEchoL;
    DcBlockerPair dcPair = asPair (dcMainL, dcMainR), dcEchoPair = asPair (dcEchoL, dcEchoR);
    const DoublePair panA { c.aLeft, c.aRight }, panB { c.bLeft, c.bRight };
    uint64_t ditherA = ditherState[2], ditherB = ditherState[3];
    OverloadLanes track { overloadEnvelope, overloadOn, overloadLatched };
    const double release = overloadRelease, mixPole = dcCoefficientMix, bypassPole = dcCoefficientBypass;
    const double ditherAmplitude = hostDitherAmplitude;

    // At rest the input's sign is +1 or -1 and each mute 0 or 1: taken into the gains first they
    // give the same bits ((x g) s = x (g s) for s = +-1, and (x g) m = x (g m) for m = 0 or 1 and
    // a finite x g, the zeros' signs included).
    const double dryIn = c.dryIn * c.inSign, gainA = c.gainA * c.muteA, gainB = c.gainB * c.muteB;
    const double sep = c.separate, b = c.bypass, combined = 1.0 - sep;
    const double bypassWeight = (1.0 - sep) * b, mainWeight = 1.0 - combined * b, echoWeight = 1.0 - b;
    const double scale = c.master * outputStageGain;
    SoftClipperLanes mainFirst (mainChain.first[0], mainChain.first[1]), mainSecond (mainChain.second[0], mainChain.second[1]);
    SoftClipperLanes echoFirst (echoChain.first[0], echoChain.first[1]), echoSecond (echoChain.second[0], echoChain.second[1]);

    for (int i = start; i < n; ++i)
    {
        const double left = inL[i];
        const double right = inR[i];
        double rA = tapsA[i];
        double rB = tapsB[i];

        if constexpr (hardware)
        {
            // The dither weight is 1.
            rA += ConverterModel::nextTriangular (ditherA) * ditherAmplitude;
            rB += ConverterModel::nextTriangular (ditherB) * ditherAmplitude;
        }

        const double y = dcB.process ((c.bypassIn * mono[i] + c.bypassAux * aux[i]) * c.bypassMaster, bypassPole);
        const double bypassSignal = bypassWeight * y * bypassGain;

        const double tA = rA * gainA;
        const double tB = rB * gainB;

        double mainL, mainR;

        if constexpr (stereo)
        {
            // Both channels side by side, each lane as the one-channel mix below.
            const DoublePair in { left, right };
            const DoublePair mixed = dcPair.process (in * dryIn + aux[i] * c.dryAux + panA * combined * tA
                                                         + panB * combined * tB,
                                                     mixPole)
                                   * mainWeight
                                   + bypassSignal;
            mainL = mixed[0];
            mainR = mixed[1];

            if constexpr (hardware)
            {
                const DoublePair out = clipBeforeDrivesHardware (mixed, mainFirst, mainSecond, scale);
                outL[i] = out[0];
                outR[i] = out[1];
            }
        }
        else
        {
            mainL = dcL.process (left * dryIn + aux[i] * c.dryAux + c.aLeft * combined * tA
                                     + c.bLeft * combined * tB,
                                 mixPole)
                  * mainWeight
                  + bypassSignal;
            mainR = mainL;
        }

        if constexpr (hardware && ! stereo)
        {
            outL[i] = clipBeforeDrivesHardware (mainL, mainChain.first[0], mainChain.second[0], scale);
            outR[i] = 0.0;
        }
        else if constexpr (! hardware)
        {
            outL[i] = softClip (mainL * scale);
            outR[i] = stereo ? softClip (mainR * scale) : 0.0;
        }

        if constexpr (separate)
        {
            double echoL, echoR;

            if constexpr (stereo)
            {
                const DoublePair echo = dcEchoPair.process (sep * (panB * tB + panA * tA), mixPole) * echoWeight;
                echoL = echo[0];
                echoR = echo[1];

                if constexpr (hardware)
                {
                    const DoublePair out = clipBeforeDrivesHardware (echo, echoFirst, echoSecond, scale);
                    outEchoL[i] = out[0];
                    outEchoR[i] = out[1];
                }
            }
            else
            {
                echoL = dcEL.process (sep * (c.bLeft * tB + c.aLeft * tA), mixPole) * echoWeight;
                echoR = echoL;
            }
            track.note (overloadLevel (mainL, mainR, echoL, echoR), release);

            if constexpr (hardware && ! stereo)
            {
                outEchoL[i] = clipBeforeDrivesHardware (echoL, echoChain.first[0], echoChain.second[0], scale);
                outEchoR[i] = echoR;
            }
            else if constexpr (! hardware)
            {
                outEchoL[i] = softClip (echoL * scale);
                outEchoR[i] = stereo ? softClip (echoR * scale) : echoR;
            }
        }
        else
        {
            track.note (overloadLevel (mainL, mainR), release);
        }
    }

    if constexpr (hardware && stereo)
    {
        mainFirst.store();
        mainSecond.store();

        if constexpr (separate)
        {
            echoFirst.store();
            echoSecond.store();
        }
    }

    // The Echo pair's blockers move only where the loop runs them.
    if constexpr (stereo)
    {
        splitPair (dcPair, dcMainL, dcMainR);

        if constexpr (separate)
            splitPair (dcEchoPair, dcEchoL, dcEchoR);
    }
    else
    {
        dcMainL = dcL;

        if constexpr (separate)
            dcEchoL = dcEL;
    }

    dcBypass = dcB;
    ditherState[2] = ditherA;
    ditherState[3] = ditherB;
    overloadEnvelope = track.envelope;
    overloadOn = track.on;
    overloadLatched = track.latched;

    // What clipSample stores on every sample is the same for all of them here (the weights stay
    // from the last sub-block with these controls, see KeptHostControls); the Echo pair's silence
    // while it is not saturated is not read (see writeOutputs).
    const auto count = (std::ptrdiff_t) n;

    if (keptHost.weightsHeld < n)
    {
        std::fill_n (d.weight.begin(), count, c.hardware);
        keptHost.weightsHeld = n;
    }

    if constexpr (separate)
        std::fill_n (d.echoSaturated.begin(), count, 1);
    else
        d.echoIdle = true;
}

template <bool stereo, bool hardware, bool separate>
void DelayEngine::mixAndClipRun (const BlockIo& io, int n, const HostControls& controls) noexcept
{
    mixAndClipLoop<stereo, hardware, separate> (io, n, controls);
}

// The same operations in the same order: GCC contracts nothing into FMA for this target, so the
// bits are the SSE2 loop's.
template <bool stereo, bool hardware, bool separate>
void DelayEngine::mixAndClipRunWide (const BlockIo& io, int n, const HostControls& controls) noexcept
{
    mixAndClipLoop<stereo, hardware, separate> (io, n, controls);
}

inline void DelayEngine::driveSample (int i, bool stereo) noexcept
{
    auto& d = driven;
    const auto k = (size_t) i;
    driveChain (mainChain, stereo, d.mainL[k], d.mainR[k], d.weight[k]);

    if (! d.echoIdle && d.echoSaturated[k] != 0)
        driveChain (echoChain, stereo, d.echoL[k], d.echoR[k], d.weight[k]);
}

#pragma GCC push_options
#pragma GCC target ("avx2,fma")
#pragma GCC optimize ("fp-contract=off")

namespace
{
    // cubicsaturation::stage for two stereo samples in one AVX2 register: lane for lane the same
    // results (the clamp as MINPD of MAXPD). Each step's 1.5 u - ((u / 2) u) u is taken as
    // 1.5 u - (u u u) / 2 in one FMA: halving is exact (to a lane whose cube is far below the
    // rounding of 1.5 u), so the product the FMA subtracts is the one the steps subtract, and the
    // chain of dependent steps is shorter. Nothing else is contracted.
    inline __m256d cubicStageWide (__m256d in, __m256d drive) noexcept
    {
        using namespace cubicsaturation;
        const __m256d oneAndAHalf = _mm256_set1_pd (1.5), half = _mm256_set1_pd (0.5);
        __m256d u = _mm256_min_pd (_mm256_set1_pd (1.0), _mm256_max_pd (_mm256_set1_pd (-1.0), _mm256_mul_pd (in, drive)));

        for (int i = 0; i < 3; ++i)
            u = _mm256_fnmadd_pd (half, _mm256_mul_pd (_mm256_mul_pd (u, u), u), _mm256_mul_pd (oneAndAHalf, u));

        return _mm256_add_pd (_mm256_mul_pd (u, _mm256_set1_pd (stageCeiling)),
                              _mm256_mul_pd (_mm256_sub_pd (_mm256_set1_pd (1.0), drive), in));
    }

    // The per-lane values for two stereo samples held as (left, left, right, right): each
    // channel's value twice.
    inline __m256d perChannel (DoublePair pair) noexcept
    {
        return _mm256_set_pd (pair[1], pair[1], pair[0], pair[0]);
    }

    // DelayEngine::driveChain on a stereo pair, for two samples at once: the lanes hold the two
    // left samples, then the two right ones.
    struct TwoStereoDrives
    {
        explicit TwoStereoDrives (const ChannelRampPair& drives) noexcept
            : first (perChannel (drives.stageDrives (0))), second (perChannel (drives.stageDrives (1)))
        {
        }

        void apply (double* left, double* right, const double* weights) const noexcept
        {
            const __m256d q = _mm256_set_m128d (_mm_loadu_pd (right), _mm_loadu_pd (left));
            __m256d x = cubicStageWide (cubicStageWide (q, first), second);
            x = _mm256_mul_pd (x, _mm256_set1_pd (cubicsaturation::makeUp));

            // Blended toward the input where the Hardware weight is above 0.
            const __m256d w = _mm256_broadcast_pd (reinterpret_cast<const __m128d*> (weights));
            const __m256d blended = _mm256_add_pd (x, _mm256_mul_pd (_mm256_sub_pd (q, x), w));
            x = _mm256_blendv_pd (x, blended, _mm256_cmp_pd (w, _mm256_setzero_pd(), _CMP_GT_OQ));

            _mm_storeu_pd (left, _mm256_castpd256_pd128 (x));
            _mm_storeu_pd (right, _mm256_extractf128_pd (x, 1));
        }

        __m256d first, second;
    };
}

void DelayEngine::driveStereoBlockWide (int n) noexcept
{
    auto& d = driven;
    const TwoStereoDrives mainDrives (mainChain.drives);
    int i = 0;

    for (; i + 1 < n; i += 2)
        mainDrives.apply (&d.mainL[(size_t) i], &d.mainR[(size_t) i], &d.weight[(size_t) i]);

    if (i < n)
        driveChain (mainChain, true, d.mainL[(size_t) i], d.mainR[(size_t) i], d.weight[(size_t) i]);

    if (d.echoIdle)
        return;

    // The Echo pair over the runs of samples that saturate it; a run's odd last sample alone.
    const TwoStereoDrives echoDrives (echoChain.drives);

    for (int start = 0; start < n;)
    {
        const int end = runEnd (d.echoSaturated.data(), start, n);

        if (d.echoSaturated[(size_t) start] != 0)
        {
            int k = start;

            for (; k + 1 < end; k += 2)
                echoDrives.apply (&d.echoL[(size_t) k], &d.echoR[(size_t) k], &d.weight[(size_t) k]);

            if (k < end)
                driveChain (echoChain, true, d.echoL[(size_t) k], d.echoR[(size_t) k], d.weight[(size_t) k]);
        }

        start = end;
    }
}

namespace
{
    // limitOutputs four samples per register, lane for lane the same operations.
    void limitOutputsWide (const double* in, double* out, int n) noexcept
    {
        int i = 0;

        for (; i + 3 < n; i += 4)
        {
            const __m256d x = _mm256_loadu_pd (in + i);
            const __m256d clamped = _mm256_min_pd (_mm256_set1_pd (2.0), _mm256_max_pd (_mm256_set1_pd (-2.0), x));
            _mm256_storeu_pd (out + i, _mm256_and_pd (_mm256_cmp_pd (x, x, _CMP_EQ_OQ), clamped));
        }

        limitOutputs (in + i, out + i, n - i);
    }
}

#pragma GCC pop_options

__attribute__ ((always_inline)) inline void DelayEngine::solveBlock (int n, bool stereo) noexcept
{
    auto& d = driven;

    if (! stereo)
    {
        // One channel: channel 0 of each chain.
        for (int i = 0; i < n; ++i)
        {
            const auto k = (size_t) i;
            mainChain.hysteresis.process (d.mainL[k], 0);

            if (! d.echoIdle && d.echoSaturated[k] != 0)
                echoChain.hysteresis.process (d.echoL[k], 0);
        }

        return;
    }

    if (d.echoIdle)
        return mainChain.hysteresis.processPairs (d.mainL.data(), d.mainR.data(), n);

    // Runs of samples with and without the Echo pair: with it, both pairs solve side by side.
    for (int i = 0; i < n;)
    {
        const uint8_t echo = d.echoSaturated[(size_t) i];
        const int end = runEnd (d.echoSaturated.data(), i, n);
        const auto k = (size_t) i;

        if (echo != 0)
            HysteresisModel::processTwoPairs (mainChain.hysteresis, &d.mainL[k], &d.mainR[k], echoChain.hysteresis,
                                              &d.echoL[k], &d.echoR[k], end - i);
        else
            mainChain.hysteresis.processPairs (&d.mainL[k], &d.mainR[k], end - i);

        i = end;
    }
}

__attribute__ ((always_inline)) inline void DelayEngine::writeOutputs (const BlockIo& io, int n, bool stereo) noexcept
{
    auto& d = driven;
    const auto limitOutputsOf = widevectors::enabled() ? limitOutputsWide : limitOutputs;
    limitOutputsOf (d.mainL.data(), io.mainL, n);

    if (stereo)
        limitOutputsOf (d.mainR.data(), io.mainR, n);

    if (io.echoL == nullptr)
        return;

    if (d.echoIdle)
    {
        std::fill_n (io.echoL, n, 0.0);

        if (io.echoR != nullptr)
            std::fill_n (io.echoR, n, 0.0);

        return;
    }

    // Runs of samples with and without the Echo pair's saturation. Without it the Echo pair
    // carries the mix's silence, +0: with an Echo output, only the separate fade at 0 leaves the
    // pair unsaturated, and the mix gives the pair nothing then.
    for (int i = 0; i < n;)
    {
        const uint8_t echo = d.echoSaturated[(size_t) i];
        const int end = runEnd (d.echoSaturated.data(), i, n);
        const auto k = (size_t) i;
        const int length = end - i;

        if (echo != 0)
        {
            limitOutputsOf (&d.echoL[k], io.echoL + i, length);

            if (io.echoR != nullptr)
                limitOutputsOf (stereo ? &d.echoR[k] : &d.echoL[k], io.echoR + i, length);
        }
        else
        {
            std::fill_n (io.echoL + i, length, 0.0);

            if (io.echoR != nullptr)
                std::fill_n (io.echoR + i, length, 0.0);
        }

        i = end;
    }
}

void DelayEngine::publishEndOfBlock() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    currentPitch.store ((float) pitchCurrent, relaxed);
    tapAOverRange.store (overRangeA ? 1 : 0, relaxed);
    tapBOverRange.store (overRangeB ? 1 : 0, relaxed);
    headroom.publish (tapeEnvelope);

    if (blockClip)
        clipCount.fetch_add (1, relaxed);

    blockClip = false;
    overloadState.store (overloadOn[0] != 0 ? 1 : 0, relaxed);

    if (overloadLatched[0] != 0)
        overloadCountLow.fetch_add (1, relaxed);

    if (overloadLatched[1] != 0)
        overloadCountHigh.fetch_add (1, relaxed);

    overloadLatched = PairMask {};
    padReady.store (padAvailable ? 1 : 0, relaxed);
    padPlaying.store (voiceActive ? 1 : 0, relaxed);

    const bool bypassed = params.delayBypass != 0;
    tapALevel.store (bypassed ? 0.0f : (float) tapEnvelopeA, relaxed);
    tapBLevel.store (bypassed ? 0.0f : (float) tapEnvelopeB, relaxed);
}
