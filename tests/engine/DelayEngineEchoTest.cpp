#include "engine/DelayEngine.h"
#include "support/EngineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using testsupport::addWavelet;
using testsupport::EngineDriver;
using testsupport::EngineOutput;
using testsupport::findCopy;

namespace
{
    constexpr double internalRate = 32000.0;

    // The loaded 25 kOhm pot of the emulated unit: wiper fraction t of the audio taper, loaded by
    // `load` ohms.
    double potTaperOf (double x)
    {
        const double px[] { 0.0, 0.25, 0.5, 0.75, 1.0 }, py[] { 0.0, 0.05, 0.15, 0.45, 1.0 };
        x = std::clamp (x, 0.0, 1.0);
        for (int i = 0; i < 4; ++i)
            if (x <= px[i + 1])
                return py[i] + (py[i + 1] - py[i]) * (x - px[i]) / (px[i + 1] - px[i]);
        return 1.0;
    }

    double loadedPot (double x, double load)
    {
        const double t = potTaperOf (x);
        if (t <= 0.0)
            return 0.0;
        const double rp = t * 25000.0 * load / (t * 25000.0 + load);
        return rp / ((1.0 - t) * 25000.0 + rp);
    }

    double inputMaster (double x) { return (25000.0 * potTaperOf (x) + 680.0) / 4300.0; }

    // Echo gain relative to the dry signal on the same output: the input mix, the master into
    // the memory and the tap's output mix, over the dry output mix.
    double echoOverDry (const EngineParams& p, double tapKnob)
    {
        return loadedPot (p.inMixIn, 4300.0) * inputMaster (p.inMixMaster) * loadedPot (tapKnob, 56000.0) * 55.0 / 28.0
             / (loadedPot (p.outMixIn, 11000.0) * 10.0);
    }

    struct Pulse
    {
        std::vector<double> shape;
        double centre;
    };

    Pulse makePulse (double rate, double centreSeconds, double amplitude, double hz, double sigma)
    {
        Pulse p { std::vector<double> ((size_t) (centreSeconds * rate * 2.0 + 1.0), 0.0), centreSeconds * rate };
        addWavelet (p.shape, p.centre, rate, amplitude, hz, sigma);
        return p;
    }

    std::vector<double> withPulse (const Pulse& pulse, double seconds, double rate)
    {
        std::vector<double> v ((size_t) (seconds * rate), 0.0);
        std::copy (pulse.shape.begin(), pulse.shape.end(), v.begin());
        return v;
    }

    // Peak envelope over one period of a test tone.
    std::vector<double> envelope (const std::vector<double>& x, int period)
    {
        std::vector<double> e (x.size(), 0.0);
        for (size_t i = 0; i + (size_t) period <= x.size(); ++i)
            for (int k = 0; k < period; ++k)
                e[i] = std::max (e[i], std::abs (x[i + (size_t) k]));
        return e;
    }

    double mean (const std::vector<double>& v, size_t from, size_t to)
    {
        double s = 0.0;
        for (size_t i = from; i < to; ++i)
            s += v[i];
        return s / (double) (to - from);
    }

    // Contiguous runs of samples below `level` in [from, to).
    std::vector<std::pair<size_t, size_t>> runsBelow (const std::vector<double>& v, double level, size_t from, size_t to)
    {
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t i = from; i < to; ++i)
        {
            if (v[i] >= level)
                continue;
            const size_t start = i;
            while (i < to && v[i] < level)
                ++i;
            runs.push_back ({ start, i });
        }
        return runs;
    }
}

// A pulse comes back on tap A (left) and tap B (right) one delay later, where the delay formula
// puts it: 32 ticks per ms of the step table plus the core's one internal sample. The engine's
// latency is taken up inside, so the echo keeps that time against the undelayed dry signal at
// every host rate. Gains are the pot laws of the mixes. The designed voicing adds a little
// group delay.
TEST (DelayEngineEcho, EchoArrivesAtTheDelayOfItsStep)
{
    struct Case { int ramMode; double msA, msB; };
    const Case cases[] = { { 0, 128.0, 60.0 }, { 1, 1024.0, 480.0 } };

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases)
            for (const bool identity : { true, false })
            {
                EngineDriver driver (rate, 512, identity);
                driver.params().ramMode = c.ramMode;
                driver.params().delayAStep = 60;
                driver.params().delayBStep = 38;

                const auto pulse = makePulse (rate, 0.02, 0.02, 2000.0, 0.0005);
                const auto out = driver.run (withPulse (pulse, c.msA / 1000.0 + 0.06, rate));
                const auto dry = findCopy (out.left, pulse.shape, pulse.centre, pulse.centre, 4);

                const double ticksPerHost = internalRate / rate;
                const double allowed = identity ? 0.25 : 3.0;   // internal samples
                const double gainTolerance = identity ? 0.01 : 0.03;

                for (const bool tapA : { true, false })
                {
                    const double ms = tapA ? c.msA : c.msB;
                    const double expected = dry.position + (32.0 * ms + 1.0) / ticksPerHost;
                    const auto echo = findCopy (tapA ? out.left : out.right, pulse.shape, pulse.centre, expected, 40);
                    const double ratio = echoOverDry (driver.params(), tapA ? 0.8 : 0.6);

                    EXPECT_NEAR ((echo.position - expected) * ticksPerHost, 0.0, allowed)
                        << "rate " << rate << " ram " << c.ramMode << (tapA ? " A" : " B") << " identity " << identity;
                    EXPECT_NEAR (echo.gain / dry.gain, ratio, ratio * gainTolerance)
                        << "rate " << rate << " ram " << c.ramMode << (tapA ? " A" : " B") << " identity " << identity;
                }

                // Tap A is panned hard left and tap B hard right.
                const auto leak = findCopy (out.right, pulse.shape, pulse.centre,
                                            dry.position + (32.0 * c.msA + 1.0) / ticksPerHost, 2);
                EXPECT_LT (std::abs (leak.gain), 0.002);
            }
}

// A synced quarter note at 120 BPM is 500 ms: a pulse on the beat echoes on the next beat.
TEST (DelayEngineEcho, SyncedDelayLandsOnTheBeat)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        EngineDriver driver (rate, 512);
        auto& p = driver.params();
        p.delaySync = 1;
        p.delayAStep = 41;   // "1/4"
        p.bpm = 120.0;
        p.isPlaying = 1;
        p.ppqPosition = 0.0;

        const auto pulse = makePulse (rate, 0.5, 0.02, 2000.0, 0.0005);   // on beat 1
        const auto out = driver.run (withPulse (pulse, 1.1, rate));
        const auto dry = findCopy (out.left, pulse.shape, pulse.centre, pulse.centre, 4);
        const double beat2 = dry.position + 0.5 * rate + rate / internalRate;
        const auto echo = findCopy (out.left, pulse.shape, pulse.centre, beat2, 40);

        EXPECT_NEAR ((echo.position - beat2) * internalRate / rate, 0.0, 0.25) << rate;
        EXPECT_NEAR (echo.gain / dry.gain, echoOverDry (p, 0.8), 0.01 * echoOverDry (p, 0.8)) << rate;
    }
}

// MULTIPLY stretches the delay and selects the voicing set of its clock division in the engine's
// tap cascades and the core's record cascades alike: with set k scaled by g_k, an echo is g_k^2
// as loud as with the identity. Values outside 1, 2, 4, 8 use the 1X set (3) or the 8X set (16).
TEST (DelayEngineEcho, MultiplyStretchesTheDelayAndPicksItsVoicing)
{
    struct Case { int multiply; int clock; int set; };
    const Case cases[] = { { 1, 1, 0 }, { 2, 2, 1 }, { 4, 4, 2 }, { 8, 8, 3 }, { 3, 3, 0 }, { 16, 8, 3 } };
    const double setGain[] { 1.5, 2.0, 2.5, 3.0 };

    auto table = CalibrationTable::identity();
    for (int k = 0; k < 4; ++k)
        table.values[(size_t) (18 * k)] = setGain[k];   // b0 of the set's first section

    const double rate = 48000.0;
    const auto pulse = makePulse (rate, 0.02, 0.02, 500.0, 0.0015);

    for (const auto& c : cases)
    {
        EngineOutput outs[2];

        for (int t = 0; t < 2; ++t)
        {
            EngineDriver driver (rate, 512);
            if (t == 1)
                driver.engine->setCalibration (table);
            driver.params().ramMode = 0;
            driver.params().delayAStep = 38;   // 60 ms of memory ticks
            driver.params().multiply = c.multiply;
            outs[t] = driver.run (withPulse (pulse, 0.06 * c.clock + 0.08, rate));
        }

        const double expected = pulse.centre + (32.0 * 60.0 * c.clock + c.clock) * rate / internalRate;
        const auto plain = findCopy (outs[0].left, pulse.shape, pulse.centre, expected, 60);
        const auto voiced = findCopy (outs[1].left, pulse.shape, pulse.centre, expected, 60);

        EXPECT_NEAR ((plain.position - expected) * internalRate / rate, 0.0, c.clock) << "multiply " << c.multiply;
        EXPECT_GT (plain.gain, 0.2) << "multiply " << c.multiply;
        const double g = setGain[c.set];
        EXPECT_NEAR (voiced.gain / plain.gain, g * g, 0.01 * g * g) << "multiply " << c.multiply;
    }
}

// A change of a structural setting dips the wet signal once: 2.5 ms out, the switch, 2.5 ms in.
// The dry signal on the main output is not touched (except by an emulation change, which also
// moves the output stage).
TEST (DelayEngineEcho, StructuralChangeMakesOneWetDip)
{
    struct Case { const char* name; std::function<void (EngineParams&)> change; bool dryUntouched; };
    const Case cases[] = {
        { "multiply", [] (EngineParams& p) { p.multiply = 2; }, true },
        { "delay steps", [] (EngineParams& p) { p.delayAStep = 51; p.delayBStep = 20; }, true },
        { "sync", [] (EngineParams& p) { p.delaySync = 1; }, true },
        { "ram", [] (EngineParams& p) { p.ramMode = 0; }, true },
        { "emulation", [] (EngineParams& p) { p.emulation = 0; }, false },
    };

    const double rate = 48000.0;
    const int period = 12;   // of the 4 kHz tone
    const size_t t0 = (size_t) (2.2 * rate) / 256 * 256;   // on a block start
    std::vector<double> tone ((size_t) (2.3 * rate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.02 * std::sin (2.0 * 3.14159265358979323846 * 4000.0 * (double) i / rate);

    for (const auto& c : cases)
    {
        EngineOutput outs[2];

        for (int run = 0; run < 2; ++run)
        {
            EngineDriver driver (rate, 256, true, true);
            auto& p = driver.params();
            p.ramMode = 1;
            p.delayAStep = 38;   // 480 ms
            p.outMixB = 0.0f;    // the Echo pair carries tap A alone
            driver.run (tone, {}, outs[run], 256, [&] (long long at, EngineParams& params)
            {
                if (run == 1 && at == (long long) t0)
                    c.change (params);
            });
        }

        const auto env = envelope (outs[1].echoLeft, period);
        const size_t ms = (size_t) (rate / 1000.0);
        const double before = mean (env, t0 - 50 * ms, t0 - 5 * ms);
        const double after = mean (env, t0 + 20 * ms, t0 + 50 * ms);
        const double level = std::min (before, after);
        ASSERT_GT (level, 0.005) << c.name;

        const auto deep = runsBelow (env, 0.5 * level, t0 - 50 * ms, t0 + 50 * ms);
        const auto whole = runsBelow (env, 0.9 * level, t0 - 50 * ms, t0 + 50 * ms);
        ASSERT_EQ (deep.size(), 1u) << c.name;
        ASSERT_EQ (whole.size(), 1u) << c.name;

        const double deepMs = (double) (deep[0].second - deep[0].first) / (double) ms;
        const double wholeMs = (double) (whole[0].second - whole[0].first) / (double) ms;
        EXPECT_NEAR (deepMs, 2.5, 0.6) << c.name;    // half of the fade out and half of the fade in
        EXPECT_NEAR (wholeMs, 4.5, 0.8) << c.name;   // 90 % of both
        EXPECT_LT (*std::min_element (env.begin() + (std::ptrdiff_t) deep[0].first,
                                      env.begin() + (std::ptrdiff_t) deep[0].second),
                   0.1 * level) << c.name;
        EXPECT_LT (deep[0].first, t0 + 3 * ms) << c.name;

        if (c.dryUntouched)
        {
            EXPECT_EQ (outs[0].left, outs[1].left) << c.name;
        }
    }
}

// While nothing moves them, the core's per-sample controls (the Hardware delays among them) stay
// those of a sub-block's first sample; what starts to move them inside a sub-block (a faded
// switch of the delay step, ADJUST, the LFO depth rising from 0, a pitch glide, a mute) reaches
// the core before that sub-block ends.
TEST (DelayEngineEcho, CoreControlsFollowWhatMovesThemInsideASubBlock)
{
    struct Case
    {
        const char* name;
        std::function<void (EngineParams&)> change;
        std::function<bool (const DelayCore& core, double restingDelay)> followed;
    };

    const auto delayMoved = [] (const DelayCore& core, double restingDelay) { return core.delayA != restingDelay; };
    const Case cases[] = {
        { "delay step", [] (EngineParams& p) { p.delayAStep = 40; }, delayMoved },
        { "adjust", [] (EngineParams& p) { p.adjust = 20.0f; }, delayMoved },
        { "lfo depth", [] (EngineParams& p) { p.lfoDepth = 0.85f; }, delayMoved },
        // The shortest glide (5 ms) ends inside the sub-block, an octave up.
        { "pitch glide", [] (EngineParams& p) { p.pitch = 12.0f; p.glideMs = 1.0f; },
          [] (const DelayCore& core, double) { return core.speed == 2.0; } },
        // The 5 ms mute ramp reaches 0 inside the sub-block and suspends the hold.
        { "mute", [] (EngineParams& p) { p.mute = 1; },
          [] (const DelayCore& core, double) { return core.holdSuspended; } },
    };

    const double rate = 48000.0;
    const int block = 512;   // 341 internal samples: the switch's fade out ends inside it

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, block);
        driver.params().emulation = 0;
        driver.idle ((long long) rate);   // the tape runs steady at rest
        const DelayCore& core = driver.engine->getCore();
        const double restingDelay = core.delayA;
        driver.idle (block);
        ASSERT_EQ (core.delayA, restingDelay) << c.name;
        ASSERT_EQ (core.speed, 1.0) << c.name;
        ASSERT_FALSE (core.holdSuspended) << c.name;

        c.change (driver.params());
        driver.idle (block);
        EXPECT_TRUE (c.followed (core, restingDelay)) << c.name;
    }
}

// After ADJUST moves and rests, the Hardware delays keep following the tape until it has run at
// the new speed for longer than the delays (the tape that passed the head before ran at the old
// speed); only then do they rest.
TEST (DelayEngineEcho, HardwareDelaysFollowTheTapeUntilItRanSteadyForThem)
{
    const double rate = 48000.0;
    const int block = 512;
    EngineDriver driver (rate, block);
    driver.params().emulation = 0;
    driver.params().delayBStep = 40;   // both delays inside the memory, the longer about a second
    driver.idle ((long long) rate);    // the tape runs steady at rest
    const DelayCore& core = driver.engine->getCore();

    driver.params().adjust = 20.0f;

    // The tape has to run at the new speed for about 1.23 s to cover tap A's delay; ADJUST itself
    // rests well before the first of these times.
    long long elapsed = 0;

    for (const double seconds : { 0.4, 0.8, 1.1 })
    {
        driver.idle ((long long) (seconds * rate) - elapsed);
        const double followingA = core.delayA;
        driver.idle (block);
        elapsed = (long long) (seconds * rate) + block;
        EXPECT_NE (core.delayA, followingA) << seconds;
    }

    driver.idle ((long long) (2.0 * rate));
    const double restingA = core.delayA, restingB = core.delayB;
    driver.idle (block);
    EXPECT_EQ (core.delayA, restingA);
    EXPECT_EQ (core.delayB, restingB);
}

// During a preset load, a new ADJUST is set behind the same dip instead of sweeping the pitch of
// the memory, and the memory keeps recording: no gap comes back one delay later.
TEST (DelayEngineEcho, JumpOfAdjustDipsWithoutAGapInTheMemory)
{
    const double rate = 48000.0;
    const size_t t0 = (size_t) (1.2 * rate) / 256 * 256, ms = 48;
    std::vector<double> tone ((size_t) (2.0 * rate));
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.02 * std::sin (2.0 * 3.14159265358979323846 * 4000.0 * (double) i / rate);

    EngineDriver driver (rate, 256, true, true);
    driver.params().ramMode = 1;
    driver.params().delayAStep = 38;   // 480 ms, 576 ms with ADJUST +20 %
    driver.params().outMixB = 0.0f;

    EngineOutput out;
    driver.run (tone, {}, out, 256, [&] (long long at, EngineParams& p)
    {
        p.paramJumpStart = at == (long long) t0 ? 1 : 0;
        p.paramJump = (at >= (long long) t0 && at < (long long) (t0 + 768)) ? 1 : 0;
        if (at == (long long) t0)
            p.adjust = 20.0f;
    });

    const auto env = envelope (out.echoLeft, 12);
    const double level = mean (env, t0 - 50 * ms, t0 - 5 * ms);
    EXPECT_EQ (runsBelow (env, 0.5 * level, t0 - 50 * ms, t0 + 50 * ms).size(), 1u);
    EXPECT_TRUE (runsBelow (env, 0.8 * level, t0 + 100 * ms, t0 + 700 * ms).empty());

    // The new delay holds at once: a pulse now returns after 576 ms.
    const auto pulse = makePulse (rate, 0.02, 0.02, 2000.0, 0.0005);
    driver.params().paramJump = driver.params().paramJumpStart = 0;
    EngineOutput after;
    std::vector<double> silence ((size_t) (0.6 * rate), 0.0);
    driver.run (silence, {}, after);   // let the tone's echoes pass
    after = {};
    driver.run (withPulse (pulse, 0.65, rate), {}, after);
    const auto dry = findCopy (after.left, pulse.shape, pulse.centre, pulse.centre, 4);
    const double expected = dry.position + (32.0 * 576.0 + 1.0) * rate / internalRate;
    EXPECT_NEAR (findCopy (after.echoLeft, pulse.shape, pulse.centre, expected, 40).position, expected, 0.5);
}

// The transport cuts blocks at grid boundaries: with Grid Lock Hold on and the transport playing,
// REPEAT HOLD pressed mid-beat freezes the memory only from the next boundary. A block of 4096
// samples from beat 0.1 at 120 BPM and 48 kHz (grid 0.25 beats = 6000 samples) reaches the
// boundary after 3600 samples, so 2400 memory ticks are still written. Stopped, or without the
// grid lock, the hold takes at once.
TEST (DelayEngineEcho, GridLockedHoldWaitsForTheNextBoundary)
{
    struct Case { bool gridLock; bool playing; int ticks; };
    const Case cases[] = { { true, true, 2400 }, { true, false, 0 }, { false, true, 0 } };

    for (const auto& c : cases)
    {
        EngineDriver driver (48000.0, 1024);
        driver.idle (4800);

        auto& p = driver.params();
        p.hold = 1;
        p.gridLockHold = c.gridLock ? 1 : 0;
        p.isPlaying = c.playing ? 1 : 0;
        p.bpm = 120.0;
        p.gridBeats = 0.25;
        p.ppqPosition = 0.1;

        const int before = driver.engine->getCore().writePos;
        std::vector<double> block (4096, 0.0);
        EngineOutput out;
        driver.run (block, {}, out, 4096);
        const int written = driver.engine->getCore().writePos - before;

        EXPECT_NEAR (written, c.ticks, 2) << "grid lock " << c.gridLock << " playing " << c.playing;
    }
}

// Published per sub-block: the glided pitch (+12 semitones over 150 ms = 4800 internal samples,
// at once in Snap Mode) and the taps whose synced time exceeds the memory.
TEST (DelayEngineEcho, PublishesPitchGlideAndOverRange)
{
    for (const bool snap : { false, true })
    {
        EngineDriver driver (48000.0, 100);
        driver.idle (1000);
        driver.params().pitch = 12.0f;
        driver.params().snapMode = snap ? 1 : 0;

        driver.idle (100);
        EXPECT_EQ (driver.engine->currentPitch.load() == 12.0f, snap);

        if (! snap)
        {
            driver.idle (7000);   // 7100 host samples, about 4733 internal ones
            EXPECT_LT (driver.engine->currentPitch.load(), 12.0f);
            EXPECT_GT (driver.engine->currentPitch.load(), 11.5f);
            driver.idle (200);
            EXPECT_EQ (driver.engine->currentPitch.load(), 12.0f);
        }
    }

    EngineDriver driver (48000.0, 512);
    auto& p = driver.params();
    p.bpm = 30.0;
    p.delaySync = 1;
    p.delayAStep = 41;   // "1/4" at 30 BPM: 2000 ms, inside the 2048 ms memory
    p.delayBStep = 67;   // "1/1 D": 12 s
    driver.idle (1024);
    EXPECT_EQ (driver.engine->tapAOverRange.load(), 0);
    EXPECT_EQ (driver.engine->tapBOverRange.load(), 1);

    p.delaySync = 0;
    driver.idle (1024);
    EXPECT_EQ (driver.engine->tapBOverRange.load(), 0);
}
