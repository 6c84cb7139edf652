#include "engine/DelayCore.h"
#include "support/CoreDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using testsupport::CoreSettings;
using testsupport::makePreparedCore;
using testsupport::run;
using testsupport::TapOutputs;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    std::vector<double> silence (int n) { return std::vector<double> ((size_t) n, 0.0); }

    std::vector<double> noise (int n)
    {
        std::vector<double> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = 0.7 * std::sin (1.3 * i) * std::cos (0.37 * i);
        return v;
    }

    int mod (int v, int m) { return ((v % m) + m) % m; }

    // A held loop of `length` samples written behind the write head, with the hold engaged.
    struct HeldLoop
    {
        std::unique_ptr<DelayCore> core = makePreparedCore();
        std::vector<double> loop;
        CoreSettings settings;

        HeldLoop (std::vector<double> samples, int multiply = 1) : loop (std::move (samples))
        {
            core->writePos = 5000;
            core->writeMemory (loop.data(), (int) loop.size(), (int) loop.size());
            core->loopLength = (int) loop.size();
            settings.multiply = multiply;
            settings.hold = true;
        }

        TapOutputs play (int ticks, const std::vector<double>& input = {})
        {
            return run (*core, settings, input.empty() ? silence (ticks) : input);
        }
    };

    std::vector<double> distinctLoop (int n)
    {
        std::vector<double> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = (double) (i + 1) / 128.0;
        return v;
    }

    std::vector<double> sineLoop (int n, double periods)
    {
        std::vector<double> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = 0.5 * std::sin (2.0 * pi * periods * i / n);
        return v;
    }

    double largestStep (const std::vector<double>& v, size_t from, size_t to)
    {
        double step = 0.0;
        for (size_t i = from + 1; i < to; ++i)
            step = std::max (step, std::abs (v[i] - v[i - 1]));
        return step;
    }
}

// While held, each tap reads its delay behind the play position, wrapped inside the trim window
// (at least two samples), stepping by the speed without interpolation, backwards in reverse.
// Input is not recorded meanwhile. Memory tick k (1, 2, ...) shows at the output one sample
// later, at internal sample k.
TEST (DelayCoreHold, PlaysTheHeldSpanAsALoop)
{
    struct Case
    {
        const char* name;
        float trimStart, trimEnd;
        double speed;
        bool reverse;
        double delay;
        std::function<int (int k, int d)> index;   // loop sample heard at held tick k
    };

    const Case cases[] = {
        { "whole", 0.0f, 1.0f, 1.0, false, 10.0, [] (int k, int d) { return mod (k - d, 64); } },
        { "trimmed", 0.25f, 0.75f, 1.0, false, 10.0, [] (int k, int d) { return 16 + mod (k - d, 32); } },
        { "half speed", 0.0f, 1.0f, 0.5, false, 10.0,
          [] (int k, int d) { return mod ((int) std::floor (k * 0.5) - d, 64); } },
        { "double speed", 0.0f, 1.0f, 2.0, false, 10.0, [] (int k, int d) { return mod (2 * k - d, 64); } },
        { "reverse", 0.0f, 1.0f, 1.0, true, 10.0, [] (int k, int d) { return mod (-k - d, 64); } },
        { "tiny window", 0.5f, 0.505f, 1.0, false, 10.0, [] (int k, int d) { return 32 + mod (k - d, 2); } },
        { "delay beyond window", 0.25f, 0.75f, 1.0, false, 50.0,
          [] (int k, int d) { return 16 + mod (k - d, 32); } },
    };

    for (const auto& c : cases)
    {
        HeldLoop held (distinctLoop (64));
        held.core->trimStart = c.trimStart;
        held.core->trimEnd = c.trimEnd;
        held.settings.speed = c.speed;
        held.settings.reverse = c.reverse;
        held.settings.delayA = c.delay;
        held.settings.delayB = c.delay + 3.0;

        const auto before = held.core->memory;
        const auto out = held.play (200, noise (200));

        for (int k = 1; k < 200; ++k)
        {
            ASSERT_EQ (out.a[(size_t) k], held.loop[(size_t) c.index (k, (int) c.delay)]) << c.name << " tick " << k;
            ASSERT_EQ (out.b[(size_t) k], held.loop[(size_t) c.index (k, (int) c.delay + 3)]) << c.name << " tick " << k;
        }

        EXPECT_EQ (held.core->writePos, 5000) << c.name;
        EXPECT_TRUE (held.core->memory == before) << c.name;
    }
}

// At MULTIPLY m the loop steps once per memory tick, so one pass lasts length x m samples.
TEST (DelayCoreHold, PeriodStretchesWithMultiply)
{
    for (const int m : { 1, 2, 4, 8 })
    {
        HeldLoop held (distinctLoop (48), m);
        held.settings.delayA = 7.0;
        const auto out = held.play (48 * m * 3);

        for (size_t i = (size_t) m; i + (size_t) (48 * m) < out.a.size(); ++i)
            ASSERT_EQ (out.a[i], out.a[i + (size_t) (48 * m)]) << "m " << m << " at " << i;

        // Within one pass every loop sample is heard, each for m samples.
        for (int k = 1; k <= 48; ++k)
            for (int r = 0; r < m; ++r)
                ASSERT_EQ (out.a[(size_t) (k * m + r)], held.loop[(size_t) mod (k - 7, 48)]) << "m " << m;
    }
}

// A window that shrinks under a far play position brings it back in a single step.
TEST (DelayCoreHold, PhaseWrapsInOneStepWhenTheWindowShrinks)
{
    for (const bool reverse : { false, true })
    {
        auto core = makePreparedCore();
        core->loopLength = 65536;
        core->trimStart = 0.0f;
        core->trimEnd = 1.0f / 65536.0f;   // a window of one sample counts as two
        core->reverse = reverse;
        core->speed = 1.0;
        core->loopPhase = 60000.5;

        double reads[4];
        core->tickHeldLoop (0.0, reads[0], reads[1], reads[2], reads[3]);
        EXPECT_EQ (core->loopPhase, 1.5) << reverse;   // 60001.5 and 59999.5 are both 1.5 modulo 2
    }
}

// Releasing a whole loop at speed 1 forwards appends the part played in this pass at the write
// head and crossfades from the loop to the live reads over 5 ms of memory ticks: the output
// moves on without a step larger than the loop's own.
TEST (DelayCoreHold, SeamlessReleaseContinuesTheLoop)
{
    struct Case { int multiply; int fadeTicks; };
    for (const auto& c : { Case { 1, 160 }, Case { 2, 80 }, Case { 4, 40 }, Case { 8, 20 } })
    {
        const int m = c.multiply;
        HeldLoop held (sineLoop (256, 4.0), m);
        held.settings.delayA = 200.0;
        held.settings.delayB = 230.0;

        auto out = held.play (300 * m);   // one pass and 44 samples into the next
        const int playedInPass = (int) std::floor (held.core->loopPhase);
        ASSERT_EQ (playedInPass, 300 - 256);

        // The release happens in the per-sample setup: the played part now lies just behind
        // the write head.
        held.settings.hold = false;
        held.settings.applyTo (*held.core);
        EXPECT_EQ (held.core->releaseFadeLength, c.fadeTicks) << m;
        EXPECT_EQ (held.core->releaseFadeCount, c.fadeTicks) << m;
        EXPECT_FALSE (held.core->playOut) << m;
        EXPECT_EQ (held.core->writePos, 5000 + playedInPass) << m;

        std::vector<double> recent;
        held.core->readMemory (recent, playedInPass);
        for (int i = 0; i < playedInPass; ++i)
            ASSERT_EQ (recent[(size_t) i], held.loop[(size_t) i]) << "m " << m << " at " << i;

        // Until new material reaches the taps, the output keeps the loop's smoothness.
        run (*held.core, held.settings, silence (199 * m), out);   // taps at 200 and 230 ticks
        const double loopStep = largestStep (held.loop, 0, held.loop.size());
        EXPECT_LE (largestStep (out.a, (size_t) (290 * m), out.a.size()), loopStep * 1.1) << m;
        EXPECT_LE (largestStep (out.b, (size_t) (290 * m), out.b.size()), loopStep * 1.1) << m;
        EXPECT_EQ (held.core->releaseFadeCount, 0) << m;
    }
}

// With CUT the loop fades to silence over the first 5 ms after the release, also where a tap
// still waits for new material; without it a trimmed, pitched or reversed loop keeps each tap
// on the loop for its own delay and then crossfades it to the live memory in 5 ms.
TEST (DelayCoreHold, PlayOutKeepsEachTapOnTheLoopForItsDelay)
{
    struct Case { const char* name; float trimStart; double speed; bool reverse; bool cut; };
    const Case cases[] = { { "trimmed", 0.25f, 1.0, false, false }, { "pitched", 0.0f, 1.5, false, false },
                           { "reversed", 0.0f, 1.0, true, false }, { "trimmed, cut", 0.25f, 1.0, false, true },
                           { "whole, cut", 0.0f, 1.0, false, true } };

    for (const auto& c : cases)
    {
        // Twin cores: one keeps holding, the other is released after 100 ticks.
        HeldLoop held (sineLoop (256, 3.0)), released (sineLoop (256, 3.0));
        for (auto* h : { &held, &released })
        {
            h->core->trimStart = c.trimStart;
            h->settings.holdCut = c.cut;
            h->settings.delayA = 40.0;
            h->settings.delayB = 300.0;
            h->settings.speed = c.speed;
            h->settings.reverse = c.reverse;
            h->play (100);
        }

        const auto loopOut = held.play (600);
        released.settings.hold = false;
        const auto out = released.play (600);

        // Output j shows the reads of memory tick j - 1; play-out tick t is memory tick t + 1.
        if (! c.cut)
        {
            for (size_t j = 1; j <= 40; ++j)
                ASSERT_NEAR (out.a[j], loopOut.a[j], 1e-12) << c.name << " at " << j;
            for (size_t j = 1; j <= 300; ++j)
                ASSERT_NEAR (out.b[j], loopOut.b[j], 1e-12) << c.name << " at " << j;

            // From the 41st tick on tap A leaves the loop.
            EXPECT_GT (std::abs (out.a[41] - loopOut.a[41]), 0.0) << c.name;
            double apart = 0.0;
            for (size_t j = 100; j < 140; ++j)
                apart = std::max (apart, std::abs (out.a[j] - loopOut.a[j]));
            EXPECT_GT (apart, 0.05) << c.name;
        }
        else
        {
            for (size_t j = 1; j <= 160; ++j)
            {
                const double level = 1.0 - (double) (j - 1) / 160.0;
                ASSERT_NEAR (out.b[j], level * loopOut.b[j], 1e-12) << c.name << " at " << j;
            }
        }

        // Once a tap has crossfaded it plays what was recorded after the release: silence
        // (converter noise only). With CUT the loop is gone after 5 ms anyway.
        const size_t liveA = c.cut ? 162 : 40 + 160 + 2;
        for (size_t j = liveA; j < 600; ++j)
            ASSERT_LT (std::abs (out.a[j]), 2e-3) << c.name << " at " << j;
        for (size_t j = c.cut ? 162 : 300 + 160 + 2; j < 600; ++j)
            ASSERT_LT (std::abs (out.b[j]), 2e-3) << c.name << " at " << j;

        EXPECT_FALSE (released.core->playOut) << c.name;
    }
}

// Engaging the hold again during a play-out ends the play-out at once.
TEST (DelayCoreHold, HoldingAgainEndsThePlayOut)
{
    HeldLoop held (sineLoop (256, 3.0));
    held.core->trimStart = 0.5f;
    held.settings.delayA = 40.0;
    held.play (50);

    held.settings.hold = false;
    held.play (10);
    ASSERT_TRUE (held.core->playOut);

    held.settings.hold = true;
    held.play (1);
    EXPECT_FALSE (held.core->playOut);
    EXPECT_TRUE (held.core->holding);
}

// A hold suspended by MUTE records live; releasing it from there neither rewrites the memory
// nor crossfades.
TEST (DelayCoreHold, ReleaseWhileSuspendedGoesStraightToLive)
{
    HeldLoop held (sineLoop (256, 3.0));
    held.settings.delayA = 40.0;
    held.play (100);
    ASSERT_GT (held.core->loopPhase, 50.0);

    held.settings.holdSuspended = true;
    const auto input = noise (20);
    held.play (20, input);
    EXPECT_FALSE (held.core->holding);
    EXPECT_EQ (held.core->writePos, 5020);

    held.settings.hold = false;
    held.settings.holdSuspended = false;
    held.play (5);

    EXPECT_EQ (held.core->writePos, 5025);
    EXPECT_EQ (held.core->releaseFadeCount, 0);
    EXPECT_FALSE (held.core->playOut);

    // The ticks since the suspension are exactly what was recorded (within the converter's step).
    std::vector<double> recent;
    held.core->readMemory (recent, 25);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_NEAR (recent[i], input[i], 0.01) << i;
}
