#include "engine/DelayEngine.h"

#include <algorithm>
#include <cmath>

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

    inline double limitOutput (double x) noexcept
    {
        if (! (std::abs (x) <= 2.0))
            x = std::isnan (x) ? 0.0 : std::copysign (2.0, x);

        return x;
    }
}

double DelayEngine::saturate (double x, SaturationChain& chain, int channel, double w, double master) noexcept
{
    const auto c = (size_t) channel;
    const double q = clipBeforeDrives (x, chain.first[c], chain.second[c], w, master);
    x = chain.drives.saturate (q, channel);

    if (w > 0.0)
        x += (q - x) * w;

    chain.hysteresis.process (x, channel);
    return limitOutput (x);
}

void DelayEngine::saturatePair (double& left, double& right, SaturationChain& chain, double w, double master) noexcept
{
    const DoublePair q { clipBeforeDrives (left, chain.first[0], chain.second[0], w, master),
                         clipBeforeDrives (right, chain.first[1], chain.second[1], w, master) };
    DoublePair x = chain.drives.saturatePair (q);

    if (w > 0.0)
        x += (q - x) * w;

    double l = x[0], r = x[1];
    chain.hysteresis.processPair (l, r);
    left = limitOutput (l);
    right = limitOutput (r);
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

void DelayEngine::runOutputStage (const BlockIo& io, int n, int internalCount) noexcept
{
    const auto& p = params;
    auto& s = smoothers;

    const int producedA = outputA.process (resampledA.data(), (int) resampledA.size(), internalA.data(), internalCount);
    const int producedB = outputB.process (resampledB.data(), (int) resampledB.size(), internalB.data(), internalCount);

    for (int k = 0; k < producedA; ++k)
        ringA.push (resampledA[(size_t) k]);

    for (int k = 0; k < producedB; ++k)
        ringB.push (resampledB[(size_t) k]);

    const bool stereo = io.numMain >= 2;
    const bool echoExists = io.echoL != nullptr;
    const double separateTarget = (p.echoBusEnabled && echoExists) ? 1.0 : 0.0;

    if (! separateFadeInitialised)
    {
        separateFade.value = separateTarget;
        separateFadeInitialised = true;
    }

    // Host-rate targets.
    const bool jump = p.paramJump != 0;
    s[smOutMixIn].setTarget (dryGainFromKnob (p.outMixIn), p.outMixIn, n, jump);
    s[smOutMixAux].setTarget (dryGainFromKnob (p.outMixAux), p.outMixAux, n, jump);
    const bool tapA = s[smOutMixA].setTarget (tapGainFromKnob (p.outMixA), p.outMixA, n, jump);
    const bool tapB = s[smOutMixB].setTarget (tapGainFromKnob (p.outMixB), p.outMixB, n, jump);
    pairs[pairOutputMix].update (s[smOutMixA], s[smOutMixB], tapA, tapB, linkCode == 0);
    s[smOutMaster].setTarget (outputMasterGain (p.outMixMaster), p.outMixMaster, n, jump);
    const bool panA = s[smPanA].setTarget (p.panA, (p.panA + 1.0) * 0.5, n, jump);
    const bool panB = s[smPanB].setTarget (p.panB, (p.panB + 1.0) * 0.5, n, jump);
    pairs[pairPan].update (s[smPanA], s[smPanB], panA, panB, linkCode == 4);
    s[smBypassIn].setTarget (inputMixGain (p.inMixIn), p.inMixIn, n, jump);
    s[smBypassAux].setTarget (inputMixGain (p.inMixAux), p.inMixAux, n, jump);
    s[smBypassMaster].setTarget (inputMasterGain (p.inMixMaster), p.inMixMaster, n, jump);

    const double phaseTarget = p.phaseIn ? 1.0 : 0.0;
    const double scTarget = p.sidechainEnable ? 1.0 : 0.0;
    const double muteTargetA = p.muteOutA ? 0.0 : 1.0;
    const double muteTargetB = p.muteOutB ? 0.0 : 1.0;
    const double bypassTarget = p.delayBypass ? 1.0 : 0.0;
    const double weightTarget = p.emulation == 0 ? 1.0 : 0.0;
    auto& f = hostFollowers;

    for (int i = 0; i < n; ++i)
    {
        const double inSign = 1.0 - 2.0 * phaseIn.moveToward (phaseTarget);
        const double sc = hostScFade.moveToward (scTarget);

        const double dIn = f[hfDryIn].process (s[smOutMixIn].nextValue (dryGainFromKnob));
        const double dAux = f[hfDryAux].process (s[smOutMixAux].nextValue (dryGainFromKnob) * sc);
        double tapGainA, tapGainB;
        pairs[pairOutputMix].nextValues (s[smOutMixA], s[smOutMixB], &ControlSmoother::nextTapGain, tapGainA, tapGainB);
        const double gA = f[hfTapA].process (tapGainA);
        const double gB = f[hfTapB].process (tapGainB);
        const double master = f[hfMaster].process (s[smOutMaster].nextValue (outputMasterGain));

        double panValueA, panValueB;
        pairs[pairPan].nextValues (s[smPanA], s[smPanB], &ControlSmoother::nextBipolar, panValueA, panValueB);
        double aLeft = 1.0, aRight = 1.0, bLeft = 1.0, bRight = 1.0;

        if (stereo)
        {
            const double pa = std::clamp (panValueA, -1.0, 1.0);
            const double pb = std::clamp (panValueB, -1.0, 1.0);
            aLeft = f[hfPanAL].process (std::min (1.0 - pa, 1.0));
            aRight = f[hfPanAR].process (std::min (1.0 + pa, 1.0));
            bLeft = f[hfPanBL].process (std::min (1.0 - pb, 1.0));
            bRight = f[hfPanBR].process (std::min (1.0 + pb, 1.0));
        }

        const double bIn = f[hfBypassIn].process (s[smBypassIn].nextValue (inputMixGain));
        const double bAux = f[hfBypassAux].process (s[smBypassAux].nextValue (inputMixGain) * sc);
        const double bMaster = f[hfBypassMaster].process (s[smBypassMaster].nextValue (inputMasterGain));

        const double inL = io.mainL[i];
        const double inR = stereo ? io.mainR[i] : inL;
        const double aux = hostAux[(size_t) i];
        const double mono = hostMono[(size_t) i];
        double rA = ringA.pop();
        double rB = ringB.pop();

        const double wBefore = hardwareWeight.value;

        if (wBefore > 0.0)
        {
            rA += ConverterModel::nextTriangular (ditherState[2]) * wBefore * hostDitherAmplitude;
            rB += ConverterModel::nextTriangular (ditherState[3]) * wBefore * hostDitherAmplitude;
        }

        const double muteA = muteOutA.moveToward (muteTargetA);
        const double muteB = muteOutB.moveToward (muteTargetB);

        if (separateFade.value == 0.0 && separateTarget > 0.0)
            clearEchoChain();

        const double sep = separateFade.moveToward (separateTarget);
        const double b = bypassFade.moveToward (bypassTarget);

        const double y = dcBypass.process ((bIn * mono + bAux * aux) * bMaster, dcCoefficientBypass);
        const double bypassSignal = (1.0 - sep) * b * y * bypassGain;

        const double tA = rA * gA * muteA;
        const double tB = rB * gB * muteB;
        const double c = 1.0 - sep;

        double mainL = dcMainL.process (inL * dIn * inSign + aux * dAux + aLeft * c * tA + bLeft * c * tB,
                                        dcCoefficientMix);
        double mainR = mainL;

        if (stereo)
            mainR = dcMainR.process (inR * dIn * inSign + aux * dAux + aRight * c * tA + bRight * c * tB,
                                     dcCoefficientMix);

        mainL = mainL * (1.0 - c * b) + bypassSignal;
        mainR = mainR * (1.0 - c * b) + bypassSignal;

        double echoL = 0.0, echoR = 0.0;

        if (sep > 0.0)
        {
            echoL = dcEchoL.process (sep * (bLeft * tB + aLeft * tA), dcCoefficientMix) * (1.0 - b);
            echoR = stereo ? dcEchoR.process (sep * (bRight * tB + aRight * tA), dcCoefficientMix) * (1.0 - b)
                           : echoL;
        }

        // Overload: the negative excursions only, as the emulated output stage clips them first.
        double level = std::max (-mainL, -mainR);

        if (sep > 0.0)
            level = std::max (level, std::max (-echoL, -echoR));

        overloadEnvelope = std::max (overloadEnvelope - overloadEnvelope * overloadRelease, level);

        if (overloadEnvelope > lowOverloadOn)
            overloadLow = true;
        else if (overloadEnvelope < lowOverloadOff)
            overloadLow = false;

        if (overloadEnvelope > highOverloadOn)
            overloadHigh = true;
        else if (overloadEnvelope < highOverloadOff)
            overloadHigh = false;

        latchLow = latchLow || overloadLow;
        latchHigh = latchHigh || overloadHigh;

        if (hardwareWeight.value == 0.0 && weightTarget > 0.0)
            restartClippers();

        const double w = hardwareWeight.moveToward (weightTarget);

        if (stereo)
        {
            saturatePair (mainL, mainR, mainChain, w, master);
            io.mainL[i] = mainL;
            io.mainR[i] = mainR;
        }
        else
        {
            io.mainL[i] = saturate (mainL, mainChain, 0, w, master);
        }

        if (echoExists)
        {
            if (sep > 0.0)
            {
                if (stereo)
                    saturatePair (echoL, echoR, echoChain, w, master);
                else
                    echoR = echoL = saturate (echoL, echoChain, 0, w, master);

                io.echoL[i] = echoL;

                if (io.echoR != nullptr)
                    io.echoR[i] = echoR;
            }
            else
            {
                io.echoL[i] = 0.0;

                if (io.echoR != nullptr)
                    io.echoR[i] = 0.0;
            }
        }
    }
}

void DelayEngine::publishEndOfBlock() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;

    currentPitch.store ((float) pitchCurrent, relaxed);
    tapAOverRange.store (overRangeA ? 1 : 0, relaxed);
    tapBOverRange.store (overRangeB ? 1 : 0, relaxed);
    headroomDb.store (tapeEnvelope > 1.0e-6 ? (float) (20.0 * std::log10 (tapeEnvelope)) : -120.0f, relaxed);

    if (blockClip)
        clipCount.fetch_add (1, relaxed);

    blockClip = false;
    overloadState.store (overloadLow ? 1 : 0, relaxed);

    if (latchLow)
        overloadCountLow.fetch_add (1, relaxed);

    if (latchHigh)
        overloadCountHigh.fetch_add (1, relaxed);

    latchLow = latchHigh = false;
    padReady.store (padAvailable ? 1 : 0, relaxed);
    padPlaying.store (voiceActive ? 1 : 0, relaxed);

    const bool bypassed = params.delayBypass != 0;
    tapALevel.store (bypassed ? 0.0f : (float) tapEnvelopeA, relaxed);
    tapBLevel.store (bypassed ? 0.0f : (float) tapEnvelopeB, relaxed);
}
