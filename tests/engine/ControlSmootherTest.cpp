/*
 * Steps the knob smoother sample by sample and checks its path to a new target: a ramped target, a
 * rate-limited glide, an exponential approach and an exact landing. A prepared smoother takes its
 * first finite target at once, which is how the tests get a settled start. From then on setTarget
 * tells whether a glide began, while a jump fades the old output away instead. The later tests
 * link two smoothers: both targets are set, the returned flags go to update, and nextValues then
 * pulls both outputs until the leader lands and the link drops.
 */
#include "engine/ControlSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    using Fn = double (*) (double);
    using Next = double (ControlSmoother::*)() noexcept;

    constexpr double internalRate = 32000.0;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double notANumber = std::nan ("");

    double identity (double p) { return p; }

    // Returns a smoother at rest on the given value and knob. The first target after prepare is
    // taken at once, so the ramp length of 1 has no effect here.
    ControlSmoother preparedAt (double rate, double value, double knob)
    {
        ControlSmoother s;
        s.prepare (rate);
        s.setTarget (value, knob, 1, false);
        return s;
    }
}

TEST (ControlSmoother, PrepareSetsRatesForTheSampleRate)
{
    struct Case { double rate; int32_t jumpLength; };
    // The jump length is 5 ms in samples, rounded and kept at 1 or more: 44100 * 0.005 = 220.5
    // gives 221, while 50 * 0.005 = 0.25 still gives 1.
    const Case cases[] = { { 32000.0, 160 }, { 48000.0, 240 }, { 44100.0, 221 }, { 100.0, 1 }, { 50.0, 1 } };

    for (const auto& c : cases)
    {
        ControlSmoother s;
        s.prepare (c.rate);
        EXPECT_EQ (s.jumpLength, c.jumpLength) << c.rate;
        EXPECT_DOUBLE_EQ (s.minStep, 1.0 / c.rate) << c.rate;
        EXPECT_DOUBLE_EQ (s.slewRate, 200.0 / c.rate) << c.rate;   // 5 ms time constant
        EXPECT_DOUBLE_EQ (s.maxStep, 12.5 / c.rate) << c.rate;     // full range in 80 ms
        EXPECT_TRUE (s.settled);
        EXPECT_FALSE (s.initialised);
    }
}

TEST (ControlSmoother, FirstTargetAfterPrepareOrClearIsTakenAtOnce)
{
    ControlSmoother s;
    s.prepare (internalRate);
    // The result is false because no glide begins: there is no earlier position to glide from, so
    // the ramp of 64 samples is skipped as well.
    EXPECT_FALSE (s.setTarget (3.5, 0.4, 64, false));
    EXPECT_TRUE (s.initialised);
    EXPECT_TRUE (s.settled);
    EXPECT_EQ (s.nextValue (identity), 3.5);
    EXPECT_EQ (s.position, 0.4);

    EXPECT_TRUE (s.setTarget (9.0, 0.9, 64, false));
    // The knob has 0.5 to go and moves at most 1/2560 per sample, so 100 samples cover less than
    // 0.04 and clear() hits a smoother that is still gliding.
    for (int i = 0; i < 100; ++i)
        s.nextValue (identity);

    s.clear();
    // clear() forgets the position but keeps what prepare derived from the sample rate, so no
    // second prepare is needed.
    EXPECT_EQ (s.jumpLength, 160);
    EXPECT_FALSE (s.setTarget (-2.0, 0.1, 64, true));   // even a jump target fades from nothing
    EXPECT_EQ (s.jumpCount, 0);
    EXPECT_EQ (s.nextValue (identity), -2.0);
    EXPECT_EQ (s.position, 0.1);
    EXPECT_TRUE (s.settled);
}

TEST (ControlSmoother, IgnoresNonFiniteTargetsAndLimitsTheKnob)
{
    struct Case { double value; double knob; };
    // One non-finite member is enough to refuse the pair. Value and knob are accepted or refused
    // together, so the old target stays whole.
    const Case refused[] = { { notANumber, 0.5 }, { 0.5, notANumber }, { inf, 0.5 }, { 0.5, -inf }, { -inf, inf } };

    for (const auto& c : refused)
    {
        auto s = preparedAt (internalRate, 1.0, 0.3);
        EXPECT_FALSE (s.setTarget (c.value, c.knob, 8, false));
        EXPECT_FALSE (s.setTarget (c.value, c.knob, 8, true));
        s.jumpTo (c.value, c.knob);
        EXPECT_EQ (s.valueTarget, 1.0);
        EXPECT_EQ (s.target, 0.3);
        EXPECT_TRUE (s.settled);
        EXPECT_EQ (s.nextValue (identity), 1.0);

        // A refused target must not count as the first one. Otherwise the next good target would
        // glide from a position nobody set.
        ControlSmoother fresh;
        fresh.prepare (internalRate);
        EXPECT_FALSE (fresh.setTarget (c.value, c.knob, 8, false));
        EXPECT_FALSE (fresh.initialised);
    }

    auto s = preparedAt (internalRate, 0.0, 0.5);
    // The knob is limited to 0..1, but the value is not: 1.7 becomes a ramp end of 1.0 while the
    // value 2.0 stays the target.
    EXPECT_TRUE (s.setTarget (2.0, 1.7, 4, false));
    EXPECT_EQ (s.rampEnd, 1.0);
    // The same limit holds for jumpTo: knob -3.0 lands at 0.0, and the value -1.0 comes out as
    // given.
    s.jumpTo (-1.0, -3.0);
    EXPECT_EQ (s.position, 0.0);
    EXPECT_EQ (s.nextValue (identity), -1.0);
}

TEST (ControlSmoother, GlidesAtTheRateLimitThenExponentiallyThenLands)
{
    // Half the range at 32 kHz: 1/2560 per sample until 160 steps remain, then 1/160 of the
    // distance per sample (5 ms) until that falls below 1/32000, which is then the step.
    auto s = preparedAt (internalRate, 0.0, 0.25);
    ASSERT_TRUE (s.setTarget (1.0, 0.75, 1, false));

    const double maxStep = 1.0 / 2560.0, minStep = 1.0 / 32000.0;
    // 1120 capped steps to 1/16 left, exponential steps to 1/200 left, then about 160 minimum steps.
    const int expectedSamples = 1120 + (int) std::ceil (std::log (0.08) / std::log (159.0 / 160.0)) + 160;
    int samples = 0;
    double before = s.position;

    // The cap of 10000 samples ends the loop if the smoother never settles; the checks after it
    // then report the failure.
    while (! s.settled && samples < 10000)
    {
        const double out = s.nextValue (identity);
        const double step = s.position - before;
        const double distance = 0.75 - before;
        ++samples;

        if (samples == 1)
        {
            // With a ramp of one sample the target is at 0.75 straight away. The exponential step
            // would be 0.5 / 160 = 0.003125, so the limit of 1/2560 applies from the first sample.
            EXPECT_EQ (s.position, 0.25 + maxStep);
        }

        if (s.settled)
        {
            // The landing step covers whatever distance is left, so it may be shorter than the
            // minimum step but not longer.
            EXPECT_LE (step, minStep);
            EXPECT_EQ (out, 1.0);   // the exact value given, not the knob's mapping
        }
        else if (distance > 0.0625 + 1e-12)
        {
            // The margins of 1e-12 around each boundary leave out samples where rounding could
            // select either of the two neighbouring step rules.
            ASSERT_NEAR (step, maxStep, 1e-15) << "sample " << samples;
        }
        else if (distance < 0.0625 - 1e-12 && distance > 0.005 + 1e-12)
        {
            ASSERT_NEAR (step, distance / 160.0, 1e-15) << "sample " << samples;
        }
        else if (distance < 0.005 - 1e-12)
        {
            ASSERT_NEAR (step, minStep, 1e-15) << "sample " << samples;
        }

        before = s.position;
    }

    EXPECT_EQ (s.position, 0.75);
    // 1120 steps of 1/2560 cover 0.4375 of the 0.5. From 0.0625 down to 0.005 takes 403
    // exponential steps, and 0.005 at 1/32000 per step takes 160. Together that is 1683 samples,
    // and the tolerance of 2 absorbs rounding where the rules change.
    EXPECT_NEAR (samples, expectedSamples, 2);   // about 52.6 ms
}

TEST (ControlSmoother, RampMovesTheTargetLinearlyAcrossTheSubBlock)
{
    struct Case { int32_t rampSamples; int32_t expectedCount; };
    // Ramp lengths below 1 count as 1, so a zero or negative length puts the target at its end on
    // the first sample instead of dividing by zero.
    const Case cases[] = { { 32, 32 }, { 1, 1 }, { 0, 1 }, { -5, 1 } };

    for (const auto& c : cases)
    {
        auto s = preparedAt (internalRate, 0.0, 0.2);
        ASSERT_TRUE (s.setTarget (1.0, 0.6, c.rampSamples, false));
        EXPECT_EQ (s.rampCount, c.expectedCount);

        for (int i = 1; i <= c.expectedCount; ++i)
        {
            s.nextValue (identity);

            if (i < c.expectedCount)
            {
                // The target, not the position, moves linearly: with 32 samples it stands at 0.2 +
                // 0.4 * 8 / 32 = 0.3 after the eighth. The position trails it under the step
                // limits.
                EXPECT_NEAR (s.target, 0.2 + 0.4 * i / c.expectedCount, 1e-15) << i;
            }
            else
            {
                EXPECT_EQ (s.target, 0.6);   // the last ramp sample lands on the end exactly
            }
        }

        // Setting the same target again returns false even in mid-glide, so a caller may repeat it
        // every block without restarting the ramp.
        EXPECT_FALSE (s.setTarget (1.0, 0.6, c.rampSamples, false));   // unchanged: no new ramp
        // Even 32 samples move the knob by no more than 32 / 2560 = 0.0125 of the 0.4 it has to
        // travel.
        EXPECT_FALSE (s.settled);                                       // still gliding
    }

    // A new value while a ramp runs re-aims it from the ramp's current point.
    auto s = preparedAt (internalRate, 0.0, 0.0);
    s.setTarget (1.0, 1.0, 10, false);
    for (int i = 0; i < 5; ++i)
        s.nextValue (identity);
    ASSERT_TRUE (s.setTarget (0.0, 0.0, 5, false));
    // After 5 of 10 samples the ramp stands at 0.5. Reaching 0 in another 5 samples needs (0 -
    // 0.5) / 5 = -0.1 per sample.
    EXPECT_NEAR (s.rampStep, -0.1, 1e-15);
}

TEST (ControlSmoother, NextValueMapsThePositionAndArrivesOnTheExactValue)
{
    struct Case { const char* name; Next next; Fn law; };
    // Each case pairs a member function with the law it should apply to the knob position, so one
    // loop can check them all.
    const Case cases[] = {
        { "recirculation", &ControlSmoother::nextRecirculationGain, [] (double p) { return recirculationGain (p); } },
        { "rolloff", &ControlSmoother::nextRolloffHz, [] (double p) { return 800.0 + 14200.0 * std::pow (p, 2.5); } },
        { "low cut", &ControlSmoother::nextLowCutHz, [] (double p) { return 20.0 + 1980.0 * std::pow (p, 10.0 / 3.0); } },
        { "tap gain", &ControlSmoother::nextTapGain, [] (double p) { return outputMixTapGain (p) * 55.0 / 28.0; } },
        { "bipolar", &ControlSmoother::nextBipolar, [] (double p) { return 2.0 * p - 1.0; } },
    };

    for (const auto& c : cases)
    {
        // 777.25 is no mapping's value at 0.8: arrival must hand over the given value itself.
        auto s = preparedAt (internalRate, 5.0, 0.2);
        ASSERT_TRUE (s.setTarget (777.25, 0.8, 16, false));
        int moving = 0;

        for (int i = 0; i < 10000; ++i)
        {
            const double out = (s.*c.next)();

            if (s.settled)
            {
                EXPECT_EQ (out, 777.25) << c.name;
                break;
            }

            ++moving;
            // While the knob moves, the output is the law at lastPosition, the position this
            // sample was computed from. The tolerance grows with the output, because a roll-off in
            // the thousands of hertz carries a larger absolute rounding error than a gain near 1.
            ASSERT_NEAR (out, c.law (s.lastPosition), 1e-9 * std::max (1.0, std::abs (out))) << c.name << " sample " << i;
        }

        // The way from 0.2 to 0.8 takes at least 0.6 * 2560 = 1536 samples, so a smoother that
        // moved fewer than 1000 has skipped part of its glide.
        EXPECT_GT (moving, 1000) << c.name;
        EXPECT_EQ ((s.*c.next)(), 777.25) << c.name;
    }
}

TEST (ControlSmoother, JumpSetsTheValueAndFadesTheDifferenceOut)
{
    struct Case { const char* name; int glideSamplesBeforeJump; };
    const Case cases[] = { { "from rest", 0 }, { "during a glide", 300 } };

    for (const auto& c : cases)
    {
        auto s = preparedAt (internalRate, 2.0, 0.5);

        if (c.glideSamplesBeforeJump > 0)
        {
            // The identity mapping returns the position itself, so in mid-glide the last output is
            // a knob position of at most 0.5 + 300 / 2560 = 0.617, not a value between 2 and 4.
            // The fade has to start from that output.
            s.setTarget (4.0, 1.0, 32, false);
            for (int i = 0; i < c.glideSamplesBeforeJump; ++i)
                s.nextValue (identity);
        }

        const double old = s.lastOutput;
        // A jump returns false because no glide starts. The position is at its new place at once
        // and any running ramp is cancelled; what remains is a fade of the output difference.
        EXPECT_FALSE (s.setTarget (-1.0, 0.1, 64, true));
        EXPECT_EQ (s.position, 0.1);
        EXPECT_EQ (s.rampCount, 0);

        // The first sample already carries 159/160 of the difference and the 160th carries none.
        // From rest the difference is 3, so the first output is -1 + 3 * 159 / 160 = 1.98125.
        for (int n = 159; n >= 0; --n)
            ASSERT_NEAR (s.nextValue (identity), -1.0 + (old + 1.0) * n / 160.0, 1e-12) << c.name << " n " << n;

        EXPECT_TRUE (s.settled);
        EXPECT_EQ (s.nextValue (identity), -1.0);

        // The same value again at rest is no jump at all.
        EXPECT_FALSE (s.setTarget (-1.0, 0.1, 64, true));
        EXPECT_TRUE (s.settled);
        EXPECT_EQ (s.jumpCount, 0);
    }

    // jumpTo lands without any fade.
    auto s = preparedAt (internalRate, 2.0, 0.5);
    s.jumpTo (7.0, 0.9);
    EXPECT_TRUE (s.settled);
    EXPECT_EQ (s.jumpCount, 0);
    EXPECT_EQ (s.nextValue (identity), 7.0);
}

//==============================================================================
namespace
{
    // One linked move of smoothers A and B, with the laws needed to predict where the follower
    // should be at each sample.
    struct PairCase
    {
        const char* name;
        // Passed to the pair's constructor in this order. Null for the last three means that the
        // pair has no domain of its own and links by knob position.
        LinkedSmootherPair::Mapping knobToValue, knobToDomain, domainToValue, domainToKnob;
        Next next;
        Fn domainOfKnob;      // written out here, independent of the code under test
        Fn valueOfDomain;
        double aFrom, aTo, bFrom, bTo;
        // False both when no domain mappings exist and when they exist but cannot serve, as when a
        // decibel scale would have to start from silence.
        bool mapped;
        // 0 means A leads and 1 means B leads; -1 stands for no link.
        int leader;
    };

    double rolloffOctaves (double k)   { return std::log2 (800.0 + 14200.0 * std::pow (k, 2.5)); }
    double lowCutOctaves (double k)    { return std::log2 (20.0 + 1980.0 * std::pow (k, 10.0 / 3.0)); }
    double tapDb (double k)            { return 20.0 * std::log10 (outputMixTapGain (k)); }
    double hzOfOctaves (double d)      { return std::pow (2.0, d); }
    // The decibel domain leaves out the factor 55 / 28, so going back to a gain has to multiply it
    // in: 0 dB gives about 1.964.
    double tapGainOfDb (double d)      { return std::pow (10.0, d / 20.0) * 55.0 / 28.0; }
    double tapGainOfKnob (double k)    { return outputMixTapGain (k) * 55.0 / 28.0; }
    double panOfKnob (double k)        { return 2.0 * k - 1.0; }

    // The smoother with the longer knob distance leads, and a tie goes to A. In the low cut case A
    // travels 0.1 and B 0.8, so B leads; in the first case both travel 1.0 and A leads.
    const PairCase pairCases[] = {
        { "roll-off 800 to 15000 against 15000 to 800", rolloffHzFromKnob, rolloffLog2FromKnob, hzFromLog2, rolloffKnobFromLog2,
          &ControlSmoother::nextRolloffHz, rolloffOctaves, hzOfOctaves, 0.0, 1.0, 1.0, 0.0, true, 0 },
        { "low cut, B has the longer way", lowCutHzFromKnob, lowCutLog2FromKnob, hzFromLog2, lowCutKnobFromLog2,
          &ControlSmoother::nextLowCutHz, lowCutOctaves, hzOfOctaves, 0.4, 0.5, 0.9, 0.1, true, 1 },
        { "output mix in dB", tapGainFromKnob, tapDbFromKnob, tapGainFromDb, outputMixTapKnobFromDb,
          &ControlSmoother::nextTapGain, tapDb, tapGainOfDb, 0.2, 0.9, 0.95, 0.6, true, 0 },
        { "output mix from silence falls back to the knob", tapGainFromKnob, tapDbFromKnob, tapGainFromDb, outputMixTapKnobFromDb,
          &ControlSmoother::nextTapGain, identity, tapGainOfKnob, 0.0, 0.8, 1.0, 0.5, false, 0 },
        { "recirculation in the knob domain", recirculationGainFromKnob, nullptr, nullptr, nullptr,
          &ControlSmoother::nextRecirculationGain, identity, recirculationGain, 0.1, 0.7, 0.6, 0.4, false, 0 },
        { "pan, B has the longer way", bipolarFromKnob, nullptr, nullptr, nullptr,
          &ControlSmoother::nextBipolar, identity, panOfKnob, 0.5, 0.25, 0.0, 1.0, false, 1 },
    };

    struct PairRig
    {
        // Both start values come from the pair's own knob mapping, so each smoother begins at rest
        // with value and position in agreement.
        explicit PairRig (const PairCase& c)
            : pair (c.knobToValue, c.knobToDomain, c.domainToValue, c.domainToKnob),
              a (preparedAt (internalRate, c.knobToValue (c.aFrom), c.aFrom)),
              b (preparedAt (internalRate, c.knobToValue (c.bFrom), c.bFrom))
        {
        }

        LinkedSmootherPair pair;
        ControlSmoother a, b;
    };
}

TEST (LinkedSmootherPair, FollowerTracksTheLeaderInItsDomainAndBothArriveTogether)
{
    for (const auto& c : pairCases)
    {
        SCOPED_TRACE (c.name);
        PairRig rig (c);
        const double aEnd = c.knobToValue (c.aTo), bEnd = c.knobToValue (c.bTo);
        const bool startedA = rig.a.setTarget (aEnd, c.aTo, 32, false);
        const bool startedB = rig.b.setTarget (bEnd, c.bTo, 32, false);
        // update has to come after both setTarget calls, since it needs their results and the new
        // distances to select a leader.
        rig.pair.update (rig.a, rig.b, startedA, startedB, false);

        ASSERT_EQ (rig.pair.leader, c.leader);
        EXPECT_EQ (rig.pair.mapped, c.mapped);

        const bool aLeads = c.leader == 0;
        const auto& leading = aLeads ? rig.a : rig.b;
        const auto& follower = aLeads ? rig.b : rig.a;
        // Start and end of the leader's way, and below it the follower's, both in the domain in
        // which the link is expected to run.
        const double ls = c.domainOfKnob (aLeads ? c.aFrom : c.bFrom), le = c.domainOfKnob (aLeads ? c.aTo : c.bTo);
        const double fs = c.domainOfKnob (aLeads ? c.bFrom : c.aFrom), fe = c.domainOfKnob (aLeads ? c.bTo : c.aTo);
        const double followerEnd = aLeads ? bEnd : aEnd;
        int samples = 0;

        while (rig.pair.leader >= 0 && samples < 10000)
        {
            double va = 0.0, vb = 0.0;
            rig.pair.nextValues (rig.a, rig.b, c.next, va, vb);
            ++samples;
            const double followed = aLeads ? vb : va;

            if (leading.settled)
            {
                // On the sample where the leader lands, the follower must give its own target
                // exactly rather than a mapped value that is off by rounding.
                EXPECT_EQ (followed, followerEnd) << "sample " << samples;
                break;
            }

            // The follower has covered the same fraction of its way as the leader. In the pan
            // case, B at knob 0.4 on its way from 0 to 1 puts A at 0.5 - 0.25 * 0.4 = 0.4, which
            // is a pan of -0.2.
            const double frac = (c.domainOfKnob (leading.lastPosition) - ls) / (le - ls);
            const double expected = c.valueOfDomain (fs + (fe - fs) * frac);
            ASSERT_NEAR (followed, expected, 1e-9 * std::max (1.0, std::abs (expected))) << "sample " << samples;
            ASSERT_NE (followed, followerEnd) << "arrived early at sample " << samples;
            ASSERT_FALSE (follower.settled);
        }

        // The shortest way of a leader in the table is 0.6, which takes at least 1536 samples; a
        // much smaller count would mean that the link broke early.
        EXPECT_GT (samples, 500);
        EXPECT_EQ (rig.pair.leader, -1);
        EXPECT_TRUE (rig.a.settled && rig.b.settled);
        EXPECT_FALSE (follower.following);
        EXPECT_EQ (rig.a.lastOutput, aEnd);
        EXPECT_EQ (rig.b.lastOutput, bEnd);
    }
}

TEST (LinkedSmootherPair, LinksOnlyMovingSmoothersThatStartedTogetherOrAreDragged)
{
    struct Case { const char* name; bool bStillMoving; bool aJumpFade; bool startA; bool startB; bool drag; int leader; };
    // A link needs two gliding smoothers without a jump fade, and either two fresh starts or one
    // fresh start during a drag. With both started, B leads because its 0.7 of knob way is longer
    // than A's 0.5.
    const Case cases[] = {
        { "both started", false, false, true, true, false, 1 },
        { "one started, no drag", true, false, true, false, false, -1 },
        { "one started, dragged, other still moving", true, false, true, false, true, 0 },
        { "one started, dragged, other at rest", false, false, true, false, true, -1 },
        { "both started, a jump fade running", false, true, true, true, false, -1 },
        { "neither started, dragged", true, false, false, false, true, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LinkedSmootherPair pair (rolloffHzFromKnob, rolloffLog2FromKnob, hzFromLog2, rolloffKnobFromLog2);
        auto a = preparedAt (internalRate, 2000.0, 0.3);
        auto b = preparedAt (internalRate, 2000.0, 0.3);

        if (c.bStillMoving)
        {
            b.setTarget (3000.0, 0.4, 8, false);
            // With 0.1 of knob way to go, 20 samples cover at most 20 / 2560 = 0.008, so B is
            // still on its way when the pair is updated.
            for (int i = 0; i < 20; ++i)
                b.nextRolloffHz();
        }

        if (c.aJumpFade)
            a.setTarget (5000.0, 0.6, 8, true);

        // The && skips setTarget when the case does not start this smoother, so its previous
        // motion or rest stays untouched.
        const bool startedA = c.startA && a.setTarget (9000.0, 0.8, 8, false);
        const bool startedB = c.startB && b.setTarget (15000.0, 1.0, 8, false);
        ASSERT_EQ (startedA, c.startA);
        ASSERT_EQ (startedB, c.startB);

        pair.update (a, b, startedA, startedB, c.drag);
        EXPECT_EQ (pair.leader, c.leader);
        // The flag belongs to the follower alone: when A leads, B is following, and without a link
        // neither is.
        EXPECT_EQ (b.following, c.leader == 0);
        EXPECT_EQ (a.following, c.leader == 1);
    }
}

TEST (LinkedSmootherPair, NewTargetsDuringALinkHandTheFollowerBackWhereItWas)
{
    struct Case { const char* name; bool newA; bool newB; bool relinks; };
    const Case cases[] = {
        { "new follower target", false, true, false },
        { "new leader target", true, false, false },
        { "new targets for both", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LinkedSmootherPair pair (rolloffHzFromKnob, rolloffLog2FromKnob, hzFromLog2, rolloffKnobFromLog2);
        auto a = preparedAt (internalRate, 800.0, 0.0);
        auto b = preparedAt (internalRate, 15000.0, 1.0);
        // The two setTarget calls may run in either order, which is harmless because each changes
        // a different smoother. A has 1.0 of knob way against B's 0.7 and so leads.
        pair.update (a, b, a.setTarget (15000.0, 1.0, 32, false), b.setTarget (2000.0, 0.3, 32, false), false);
        ASSERT_EQ (pair.leader, 0);

        double va = 0.0, vb = 0.0;
        // 400 samples move the leader by at most 400 / 2560 = 0.16 of its way, so the new targets
        // arrive in the middle of the link.
        for (int i = 0; i < 400; ++i)
            pair.nextValues (a, b, &ControlSmoother::nextRolloffHz, va, vb);
        ASSERT_EQ (pair.leader, 0);
        const double lastFollowed = vb;

        // The knob is computed from the frequency so that the two agree. With a mismatched pair
        // the mapped output would glide to one place and then leap to the other on arrival.
        const bool startedA = c.newA && a.setTarget (4000.0, rolloffHzToKnob (4000.0), 32, false);
        const bool startedB = c.newB && b.setTarget (10000.0, rolloffHzToKnob (10000.0), 32, false);
        pair.update (a, b, startedA, startedB, false);
        // A new target for one smoother ends the link and both go on by themselves; new targets
        // for both start a fresh link.
        EXPECT_EQ (pair.leader >= 0, c.relinks);

        // No jump where the follower resumes: one sample moves its knob by at most 1/2560, which
        // on the roll-off law is less than 14 Hz.
        pair.nextValues (a, b, &ControlSmoother::nextRolloffHz, va, vb);
        EXPECT_NEAR (vb, lastFollowed, 20.0);

        for (int i = 0; i < 10000 && ! (a.settled && b.settled && pair.leader < 0); ++i)
            pair.nextValues (a, b, &ControlSmoother::nextRolloffHz, va, vb);

        // Whatever happened to the link, each smoother still ends on the target it was last given.
        EXPECT_EQ (va, c.newA ? 4000.0 : 15000.0);
        EXPECT_EQ (vb, c.newB ? 10000.0 : 2000.0);
    }
}

TEST (LinkedSmootherPair, AJumpOfTheFollowerDropsTheLink)
{
    // With just the knob mapping given, the pair links in the knob domain.
    LinkedSmootherPair pair (bipolarFromKnob);
    auto a = preparedAt (internalRate, -1.0, 0.0);
    auto b = preparedAt (internalRate, 1.0, 1.0);
    pair.update (a, b, a.setTarget (1.0, 1.0, 32, false), b.setTarget (-1.0, 0.0, 32, false), false);
    ASSERT_EQ (pair.leader, 0);

    double va = 0.0, vb = 0.0;
    for (int i = 0; i < 100; ++i)
        pair.nextValues (a, b, &ControlSmoother::nextBipolar, va, vb);

    const double ledTo = vb;
    b.setTarget (0.5, 0.75, 32, true);
    // The jump returned false, so neither start flag is set. update has to notice the follower's
    // fade from its own state and drop the link.
    pair.update (a, b, false, false, false);
    EXPECT_EQ (pair.leader, -1);

    // B now fades from where it was led to its own new value while A glides on alone.
    pair.nextValues (a, b, &ControlSmoother::nextBipolar, va, vb);
    // The fade starts from ledTo, the output B had while it was led, so leading has to keep B's
    // last output current. One sample into the fade, 159/160 of the difference remains.
    EXPECT_NEAR (vb, 0.5 + (ledTo - 0.5) * 159.0 / 160.0, 1e-12);
    EXPECT_GT (va, -1.0);
    EXPECT_FALSE (a.settled);
}
