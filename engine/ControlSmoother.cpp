/*
 * Smooths control values sample by sample and lets two of them move in step. prepare derives the
 * step limits from the sample rate, takeTarget turns a new value into a ramp of the knob target or
 * a fading jump, and stepTowardTarget moves the position after that target.
 * LinkedSmootherPair::update picks a leader once both smoothers have their targets, and
 * followLeader then writes the other smoother's output from the leader's progress. Both classes
 * work on the same public smoother state, so a change to its meaning affects both.
 */
#include "engine/ControlSmoother.h"

#include <algorithm>
#include <cmath>

void ControlSmoother::prepare (double sampleRate) noexcept
{
    // At 48000 Hz: minStep 1/48000, slewRate 1/240, maxStep 1/3840 and a jump fade of 240 samples.
    minStep = 1.0 / sampleRate;
    slewRate = 1.0 / (0.005 * sampleRate);
    maxStep = 1.0 / (0.08 * sampleRate);
    jumpLength = (int32_t) std::max (1L, std::lround (0.005 * sampleRate));
    clear();
}

void ControlSmoother::clear() noexcept
{
    // Position and values may stay stale, because the next accepted target takes the first-target
    // branch and overwrites them.
    initialised = false;
    settled = true;
    following = false;
    rampCount = 0;
    rampStep = 0.0;
    jumpCount = 0;
    jumpOffset = 0.0;
}

bool ControlSmoother::takeTarget (double value, double knob, int32_t rampSamples, bool jump) noexcept
{
    if (! std::isfinite (value) || ! std::isfinite (knob))
        return false;

    const double k = std::clamp (knob, 0.0, 1.0);

    if (! initialised || jump)
    {
        // Repeating a jump to the value already reached must not restart a fade that is still
        // running.
        if (initialised && value == valueTarget && rampCount == 0 && position == target && ! following)
            return false;

        // A first target has nothing to fade from; a jump fades from wherever the output was.
        const double offset = initialised ? lastOutput - value : 0.0;
        initialised = true;
        valueTarget = lastOutput = value;
        rampPosition = rampEnd = position = target = k;
        rampCount = 0;
        rampStep = 0.0;
        jumpOffset = offset;
        jumpCount = (offset != 0.0) ? jumpLength : 0;
        settled = (jumpCount == 0);
        following = false;
        return false;
    }

    // A ramp still running is restarted from its current point, even for the same value, so the
    // knob target never leaps. From 0.2 to 0.6 over 32 samples the step is 0.0125.
    if (value != valueTarget || rampCount > 0)
    {
        rampEnd = k;
        valueTarget = value;
        settled = false;
        rampCount = std::max (rampSamples, (int32_t) 1);
        rampStep = (k - rampPosition) / (double) rampCount;
        return true;
    }

    return false;
}

void ControlSmoother::jumpTo (double value, double knob) noexcept
{
    if (! std::isfinite (value) || ! std::isfinite (knob))
        return;

    rampPosition = rampEnd = position = target = std::clamp (knob, 0.0, 1.0);
    rampCount = 0;
    rampStep = 0.0;
    jumpCount = 0;
    jumpOffset = 0.0;
    valueTarget = lastOutput = value;
    settled = true;
    following = false;
    initialised = true;
}

double ControlSmoother::stepTowardTarget() noexcept
{
    const double d = target - position;

    if (d == 0.0)
        return position;

    // The step is proportional to the distance between two limits: the cap applies above 0.0625 of
    // the range, the floor below 0.005, so the approach ends instead of creeping on forever.
    const double distance = std::abs (d);
    double s = distance * slewRate;

    if (s > maxStep)
        s = maxStep;
    else if (s < minStep)
        s = minStep;

    // Landing exactly on the target matters, since nextValue detects arrival by comparing the two
    // for equality.
    if (distance <= s)
        position = target;
    else
        position += (d > 0.0) ? s : -s;

    return position;
}

//==============================================================================
LinkedSmootherPair::LinkedSmootherPair (Mapping knobToValueFn, Mapping knobToDomainFn,
                                        Mapping domainToValueFn, Mapping domainToKnobFn) noexcept
    : knobToValue (knobToValueFn),
      knobToDomain (knobToDomainFn),
      domainToValue (domainToValueFn),
      domainToKnob (domainToKnobFn)
{
}

void LinkedSmootherPair::update (ControlSmoother& a, ControlSmoother& b, bool startedA, bool startedB,
                                 bool linkedDrag) noexcept
{
    // A jump (or a clear) of the follower has already taken it out of the link.
    if (leader >= 0 && ! (leader == 0 ? b : a).following)
        leader = -1;

    if (! startedA && ! startedB)
        return;

    if (leader >= 0)
    {
        // New targets during a link: the follower resumes on its own from where it was led.
        auto& follower = (leader == 0) ? b : a;
        // followerDomain may be in the mapped domain, so it is turned back into a knob position
        // first.
        double f = mapped ? domainToKnob (followerDomain) : followerDomain;
        f = std::clamp (f, 0.0, 1.0);

        follower.following = false;
        follower.rampPosition = follower.position = follower.target = f;

        if (follower.rampCount > 0)
        {
            // takeTarget computed its step from the parked end position, so it is redone from f:
            // 0.3 to 0.7 over 40 samples gives 0.01.
            follower.rampStep = (follower.rampEnd - f) / (double) follower.rampCount;
            follower.settled = false;
        }
        else
        {
            // Only the leader got a new target; the follower slews on to its old end without a
            // ramp.
            follower.target = follower.rampEnd;
            follower.rampStep = 0.0;

            if (f == follower.rampEnd)
            {
                follower.settled = true;
                follower.lastOutput = follower.valueTarget;
            }
        }

        leader = -1;
    }

    if (! ((startedA && startedB) || linkedDrag))
        return;

    // A smoother at rest has no way to share, and a led output would leave out a jump's fading
    // offset.
    if (a.jumpCount > 0 || b.jumpCount > 0 || a.settled || b.settled)
        return;

    // The longer remaining knob distance leads; on a tie A does.
    leader = (std::abs (b.rampEnd - b.position) > std::abs (a.rampEnd - a.position)) ? 1 : 0;
    auto& leading = (leader == 0) ? a : b;
    auto& follower = (leader == 0) ? b : a;

    mapped = (knobToDomain != nullptr && domainToValue != nullptr && domainToKnob != nullptr);
    captureEndpoints (leading, follower);

    if (mapped && ! (std::isfinite (leaderStart) && std::isfinite (leaderEnd)
                     && std::isfinite (followerStart) && std::isfinite (followerEnd)))
    {
        // For example the dB of a tap gain at knob 0: only the knob domain can be interpolated.
        mapped = false;
        // Captured again because the endpoints depend on mapped, which has just changed.
        captureEndpoints (leading, follower);
    }

    followerDomain = followerStart;

    // Parks the follower's knob state at its end, so nothing is left to move when the link
    // finishes; valueTarget keeps the exact final value.
    follower.rampPosition = follower.position = follower.target = follower.rampEnd;
    follower.rampCount = 0;
    follower.rampStep = 0.0;
    follower.settled = false;
    follower.following = true;
}

void LinkedSmootherPair::captureEndpoints (const ControlSmoother& leaderSmoother,
                                           const ControlSmoother& followerSmoother) noexcept
{
    leaderStart = leaderSmoother.position;
    leaderEnd = leaderSmoother.rampEnd;
    followerStart = followerSmoother.position;
    followerEnd = followerSmoother.rampEnd;

    if (mapped)
    {
        leaderStart = knobToDomain (leaderStart);
        leaderEnd = knobToDomain (leaderEnd);
        followerStart = knobToDomain (followerStart);
        followerEnd = knobToDomain (followerEnd);
    }
}

void LinkedSmootherPair::followLeader (ControlSmoother& a, ControlSmoother& b) noexcept
{
    if (leader < 0)
        return;

    const auto& leading = (leader == 0) ? a : b;
    auto& follower = (leader == 0) ? b : a;

    if (leading.settled)
    {
        // The exact target value replaces the interpolated one, so no rounding error remains at
        // rest.
        follower.lastOutput = follower.valueTarget;
        follower.following = false;
        follower.settled = (follower.jumpCount == 0);
        leader = -1;
        return;
    }

    double frac = 1.0;

    // With no distance to divide by, the follower goes straight to its end.
    if (std::abs (leaderEnd - leaderStart) >= 1e-12)
    {
        const double l = mapped ? knobToDomain (leading.lastPosition) : leading.lastPosition;
        frac = (l - leaderStart) / (leaderEnd - leaderStart);
    }

    // A leader at 0.2 on its way from 0 to 0.8 gives 0.25, which puts a follower going from 0.4 to
    // 0.6 at 0.45.
    followerDomain = followerStart + (followerEnd - followerStart) * frac;
    follower.lastOutput = mapped ? domainToValue (followerDomain) : knobToValue (followerDomain);
}
