#include "engine/DelayEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>

// REPEAT HOLD, the loop hand-over, the pad voice and the snapshots that publish them.

void DelayEngine::runHoldSteps() noexcept
{
    const auto& p = params;
    const bool boundary = atGridBoundary != 0 && p.isPlaying;

    // The requests and the hand-over are rare: tested here, so that most blocks make no call.
    if (holdResyncRequest)
        resyncHoldAfterReset();

    if (restoreKeptRequest)
        restoreKeptLoop();

    // Grid-locked switches wait for the next boundary while the transport plays.
    if (! (p.gridLockHold && p.isPlaying && ! boundary))
        effectiveHold = p.hold != 0;

    if (! (p.gridLockMute && p.isPlaying && ! boundary))
        effectiveMute = p.mute != 0;

    takeTrimWindow();
    armTrigger (boundary);

    if (pendingState.load (std::memory_order_acquire) == 2)
        takeHandedOverLoop();

    if (effectiveHold && ! holdApplied)
        captureOrWriteHeldLoop();

    holdApplied = effectiveHold;

    // Leaving MUTE during a hold: the span is what the memory now holds.
    if (effectiveHold && previousEffectiveMute && ! effectiveMute)
    {
        core.readMemory (heldSpan, heldLength);
        publishHeldLoop (heldSpan);
        core.loopPhase = 0.0;
    }

    previousEffectiveMute = effectiveMute;

    if (fireNow)
        firePadVoice();

    if (p.delayBypass)
    {
        if (voiceActive)
            startPadFade();

        voiceActive = false;
        armed = false;
        triggerArmed.store (0, std::memory_order_relaxed);
    }
}

void DelayEngine::resyncHoldAfterReset() noexcept
{
    // A hold that is on across a reset continues on the unchanged memory, without a new capture.
    // While the memory is still frozen it keeps looping the span it looped (an imported loop can
    // be shorter than the memory); a cleared memory holds the memory's length.
    const bool continuesFrozen = params.hold != 0 && core.holding;
    effectiveHold = holdApplied = params.hold != 0;

    if (! continuesFrozen)
        heldLength = memoryTicksFor (params.ramMode);

    holdResyncRequest = false;
}

void DelayEngine::restoreKeptLoop() noexcept
{
    restoreKeptRequest = false;

    if (! keepsLoadedLoop())
        return;

    padA = keptLoop;   // within the reserved capacity
    padLength = (int) padA.size();
    padAvailable = true;
    padBPending = false;

    if (params.hold)
    {
        core.writeMemory (padA.data(), padLength, padLength);
        heldLength = padLength;
        loadedNotWritten = false;
    }
    else
    {
        loadedNotWritten = true;
    }

    publishPadSnapshot();
    publishHeldLoop (padA);
}

inline void DelayEngine::takeTrimWindow() noexcept
{
    // The same knob values give the same window again.
    const std::array<uint32_t, 2> bits { std::bit_cast<uint32_t> (params.trimStart), std::bit_cast<uint32_t> (params.trimEnd) };

    if (trimWindowTaken && bits == trimWindowBits)
        return;

    trimWindowTaken = true;
    trimWindowBits = bits;
    trimStartInForce = std::clamp ((double) params.trimStart, 0.0, 0.995);
    trimEndInForce = std::max (trimStartInForce + 0.005, std::min ((double) params.trimEnd, 1.0));

    if (! std::isfinite (trimStartInForce))
        trimStartInForce = 0.0;

    if (! std::isfinite (trimEndInForce))
        trimEndInForce = 1.0;
}

inline void DelayEngine::armTrigger (bool boundary) noexcept
{
    // A grid-locked press waits for the next boundary while the transport plays.
    if (params.triggerFire)
    {
        if (params.gridLockTrigger && params.isPlaying)
            armed = true;
        else
            fireNow = true;
    }

    if (armed && boundary)
    {
        armed = false;
        fireNow = true;
    }

    triggerArmed.store (armed ? 1 : 0, std::memory_order_relaxed);
}

void DelayEngine::takeHandedOverLoop() noexcept
{
    // An imported loop from the message thread, once its state says it is ready.
    padBPending = false;
    const int length = pendingLength;
    const auto given = std::min (pendingSamples.size(), (size_t) length);
    padA.assign (pendingSamples.begin(), pendingSamples.begin() + (std::ptrdiff_t) given);
    padA.resize ((size_t) length, 0.0);
    padLength = length;
    padAvailable = true;
    voiceActive = false;
    fadeActive = false;
    capturedRamMode.store (pendingRamMode, std::memory_order_relaxed);
    capturedMultiply.store (pendingMultiply, std::memory_order_relaxed);
    publishPadSnapshot();

    if (effectiveHold)
    {
        core.writeMemory (padA.data(), padLength, length);
        heldLength = length;
        loadedNotWritten = false;
    }
    else
    {
        loadedNotWritten = true;
    }

    // Kept in both cases, so that a reset-and-clear can put the loop back whether or not
    // REPEAT HOLD was on when it arrived.
    keptLoop = padA;
    loadedKept = true;

    publishHeldLoop (padA);
    pendingState.store (0, std::memory_order_seq_cst);
}

void DelayEngine::firePadVoice() noexcept
{
    const auto& p = params;

    if (voiceActive && ! p.delayBypass)
        startPadFade();

    if (padBPending)
        swapPadBuffers();

    const double length = (double) padLength;

    if (padAvailable && padLength > 1 && ! p.delayBypass)
    {
        attackCounter = 0.0;
        endFadeRestart = true;
        voiceStart = length * trimStartInForce;
        voiceEnd = std::min (length - 1.0, length * trimEndInForce);
        voicePosition = p.reverse ? voiceEnd : voiceStart;
        voiceMode = p.triggerMode;
        voiceActive = voiceEnd - voiceStart > 1.0;
    }

    fireNow = false;
}

void DelayEngine::captureOrWriteHeldLoop() noexcept
{
    core.loopPhase = 0.0;

    if (loadedNotWritten)
    {
        core.writeMemory (padA.data(), padLength, padLength);
        loadedNotWritten = false;
        heldLength = padLength;
        return;
    }

    const int length = memoryTicks;   // of the applied RAM mode
    heldLength = length;

    // Nothing but the idle floor: the hold engages on the silent memory and keeps the old pad.
    if (core.peakOfLast (length) < silenceThreshold)
        return;

    const bool intoB = voiceActive;
    auto& target = intoB ? padB : padA;
    core.readMemory (target, length);
    capturedRamMode.store (appliedRamMode, std::memory_order_relaxed);
    capturedMultiply.store (std::clamp (appliedMultiply, 1, 8), std::memory_order_relaxed);

    if (intoB)
    {
        // The playing voice finishes on the old sample; the next trigger plays this one.
        padBLength = (int) padB.size();
        padBPending = true;
    }
    else
    {
        padLength = (int) padA.size();
        padBPending = false;
        publishPadSnapshot();
    }

    padAvailable = true;
    publishHeldLoop (target);
}

double DelayEngine::nextPadSample (double padGain) noexcept
{
    const double step = ((params.reverse != 0) ? -pitchRatio : pitchRatio) * inverseMultiply;
    double p = 0.0;

    if (voiceActive)
    {
        const int x = padLength;
        const bool reversed = params.reverse != 0;
        const double sample = padA[(size_t) std::clamp ((int) voicePosition, 0, x - 1)];
        const double remaining = reversed ? voicePosition - voiceStart : voiceEnd - voicePosition;
        const double r = remaining / std::max (internalRate * 0.002 * pitchRatio * inverseMultiply, 1.0);
        const double target = std::clamp (r, 0.0, 1.0);

        if (endFadeRestart)
        {
            endFade = target;
            endFadeRestart = false;
        }
        else
        {
            constexpr double maxMove = 1.2 / (internalRate * 0.002);
            endFade += std::clamp (target - endFade, -maxMove, maxMove);
        }

        const double attack = std::min (attackCounter / (internalRate * 0.0015), 1.0);
        attackCounter += 1.0;
        p = attack * endFade * sample * outputFade * padGain;
        voicePosition += step;

        if (voicePosition >= voiceEnd || voicePosition <= voiceStart)
        {
            voiceActive = false;

            if (padBPending)
                swapPadBuffers();
        }
    }

    if (fadeActive)
    {
        const int idx = std::clamp ((int) std::floor (fadePosition) - fadeBase, 0, padFadeWindow - 1);
        p += fadeGain * fadeWindow[(size_t) idx] * outputFade * padGain;
        fadeGain -= fadeGainStep;
        fadePosition += (fadeReverse ? -pitchRatio : pitchRatio) * inverseMultiply;

        if (fadeGain <= 0.0 || fadePosition >= fadeEnd || fadePosition <= fadeStart)
            fadeActive = false;
    }

    return p;
}

void DelayEngine::startPadFade() noexcept
{
    const int x = padLength;
    fadeReverse = params.reverse != 0;
    fadePosition = voicePosition;
    fadeBase = (int) std::floor (voicePosition) - padFadeWindow / 2;

    for (int k = 0; k < padFadeWindow; ++k)
        fadeWindow[(size_t) k] = x > 0 ? padA[(size_t) std::clamp (fadeBase + k, 0, x - 1)] : 0.0;

    fadeStart = voiceStart;
    fadeEnd = voiceEnd;
    fadeActive = true;
    fadeGainStep = rampStep (1.0, internalRate, 0.002);
    fadeGain = std::min (attackCounter / (internalRate * 0.0015), 1.0) * endFade;
}

void DelayEngine::swapPadBuffers() noexcept
{
    std::swap (padA, padB);
    padLength = padBLength;
    padBPending = false;
    publishPadSnapshot();
}

void DelayEngine::publishPadSnapshot() noexcept
{
    padSnapshot.publish (padA.data(), padLength);
}

void DelayEngine::publishHeldLoop (const std::vector<double>& source) noexcept
{
    heldLoopSnapshot.publish (source.data(), (int) source.size());
}
