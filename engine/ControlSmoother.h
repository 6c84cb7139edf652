#pragma once

#include "engine/PotTapers.h"

#include <cstdint>
#include <functional>

// Per-sample smoothing of one continuous control in its knob domain (0..1), mapped to the plain
// value the signal path needs. An exponential slew (5 ms time constant, at least 80 ms for the full
// range) follows a target that may itself move as a linear ramp across a sub-block; a jump sets the
// new value at once and fades out the difference over 5 ms so that it cannot click.
//
// The members are public because the engine and LinkedSmootherPair read and steer them directly.
// Nothing here allocates, locks or waits; audio-thread code may call everything except prepare().
class ControlSmoother
{
public:
    // Sets the rates for a sample rate above 0 and clears. Not for the audio thread.
    void prepare (double sampleRate) noexcept;

    // Forgets the current target so that the next one is taken at once; keeps the rates.
    void clear() noexcept;

    // Gives a new target: the plain value and its knob position. Without jump, a change starts a
    // linear ramp of the knob target over rampSamples (at least 1) and answers true. Non-finite
    // arguments are ignored.
    bool setTarget (double value, double knob, int32_t rampSamples, bool jump) noexcept
    {
        // The engine gives every target again on every sub-block; the same one again, with no
        // ramp running, changes nothing.
        if (initialised && ! jump && value == valueTarget && rampCount == 0)
            return false;

        return takeTarget (value, knob, rampSamples, jump);
    }

    // Moves to the value at once, with no ramp and no fade.
    void jumpTo (double value, double knob) noexcept;

    // Moves position one sample toward target; answers the new position.
    double stepTowardTarget() noexcept;

    // One sample of output, with mapping turning a knob position into the plain value. While at
    // rest this is just lastOutput; on arrival it is the exact value given with the target.
    template <typename Mapping>
    double nextValue (Mapping&& mapping) noexcept
    {
        if (settled)
            return lastOutput;

        double out = valueTarget;
        bool moving = true;

        if (rampCount > 0)
        {
            --rampCount;
            rampPosition = (rampCount == 0) ? rampEnd : rampPosition + rampStep;
            target = rampPosition;
        }
        else if (position == target)
        {
            moving = false;
        }

        if (moving)
        {
            const double p = stepTowardTarget();

            if (rampCount > 0 || position != target)
            {
                lastPosition = p;
                out = mapping (p);
            }
        }

        if (jumpCount > 0)
        {
            --jumpCount;
            out += ((double) jumpCount / (double) jumpLength) * jumpOffset;
        }

        settled = (rampCount == 0 && position == target && jumpCount == 0);
        lastOutput = out;
        return out;
    }

    double nextRecirculationGain() noexcept   { return nextValue (recirculationGain); }
    double nextRolloffHz() noexcept           { return nextValue (rolloffHzFromKnob); }
    double nextLowCutHz() noexcept            { return nextValue (lowCutHzFromKnob); }
    double nextTapGain() noexcept             { return nextValue (tapGainFromKnob); }
    double nextBipolar() noexcept             { return nextValue (bipolarFromKnob); }

    // setTarget's work for a new target.
    bool takeTarget (double value, double knob, int32_t rampSamples, bool jump) noexcept;

    double position = 0.0;        // smoothed knob position
    double target = 0.0;          // knob position being approached
    double slewRate = 1.0;        // share of the remaining distance covered per sample
    double maxStep = 1.0;         // largest step per sample
    double minStep = 0.0;         // smallest step; shorter distances are covered at once
    double valueTarget = 0.0;     // plain value given with the last target
    double lastOutput = 0.0;
    double rampPosition = 0.0;    // current point of the linear ramp of the target
    double rampEnd = 0.0;
    double rampStep = 0.0;
    int32_t rampCount = 0;        // ramp samples left
    double jumpOffset = 0.0;      // added after a jump, fading to 0
    int32_t jumpCount = 0;        // fade samples left
    int32_t jumpLength = 1;
    bool initialised = false;     // a target arrived since the last clear
    bool settled = true;          // at rest: the next value is lastOutput
    bool following = false;       // a LinkedSmootherPair drives lastOutput
    double lastPosition = 0.0;    // the position last mapped to a value
};

// Couples the A and B smoothers of a pair of controls so that, moving together, they arrive on the
// same sample: the one with the longer way leads and the other follows its progress, in dB or
// octaves where the pair has such a domain (that is where the ear judges "together"), else in the
// knob domain.
class LinkedSmootherPair
{
public:
    using Mapping = double (*) (double);

    explicit LinkedSmootherPair (Mapping knobToValueFn, Mapping knobToDomainFn = nullptr,
                                 Mapping domainToValueFn = nullptr, Mapping domainToKnobFn = nullptr) noexcept;

    // Drops any link (engine reset).
    void clear() noexcept   { leader = -1; }

    // Once per sub-block, after both smoothers got their targets; started* are their setTarget
    // answers, linkedDrag says the panel is dragging this pair as one.
    void update (ControlSmoother& a, ControlSmoother& b, bool startedA, bool startedB, bool linkedDrag) noexcept;

    void captureEndpoints (const ControlSmoother& leaderSmoother, const ControlSmoother& followerSmoother) noexcept;

    // After the leader produced its next value: the follower's value for this sample, or the end
    // of the link once the leader has settled. Does nothing without a leader.
    void followLeader (ControlSmoother& a, ControlSmoother& b) noexcept;

    // One sample of both smoothers' values, nextValue being a ControlSmoother next-value member (or
    // any callable taking the smoother): each smoother on its own, or the leader and its follower.
    template <typename NextValue>
    void nextValues (ControlSmoother& a, ControlSmoother& b, NextValue&& nextValue,
                     double& valueA, double& valueB) noexcept
    {
        if (leader < 0)
        {
            valueA = std::invoke (nextValue, a);
            valueB = std::invoke (nextValue, b);
            return;
        }

        const bool aLeads = (leader == 0);
        const double led = std::invoke (nextValue, aLeads ? a : b);
        followLeader (a, b);
        valueA = aLeads ? led : a.lastOutput;
        valueB = aLeads ? b.lastOutput : led;
    }

    Mapping knobToValue;
    Mapping knobToDomain;
    Mapping domainToValue;
    Mapping domainToKnob;
    int32_t leader = -1;          // -1 none, 0 A leads, 1 B leads
    bool mapped = false;          // the following runs in the domain
    double leaderStart = 0.0, leaderEnd = 0.0, followerStart = 0.0, followerEnd = 0.0;
    double followerDomain = 0.0;  // the follower's last interpolated domain value
};
