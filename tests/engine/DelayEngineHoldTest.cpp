#include "engine/DelayEngine.h"
#include "support/EngineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::addWavelet;
using testsupport::EngineDriver;
using testsupport::EngineOutput;
using testsupport::findCopy;

namespace
{
    constexpr double rate = 48000.0;

    std::vector<double> silence (double seconds) { return std::vector<double> ((size_t) (seconds * rate), 0.0); }

    // The last `n` samples behind the write head of memory channel `c`, oldest first.
    std::vector<double> memoryTail (const DelayCore& core, int n, int c = 0)
    {
        std::vector<double> v ((size_t) n);
        for (int k = 0; k < n; ++k)
            v[(size_t) k] = core.memory[(size_t) c][(size_t) (((core.writePos - n + k) % core.memorySize + core.memorySize)
                                                            % core.memorySize)];
        return v;
    }

    // A loop of memory samples (32 kHz): a 2 kHz pulse around sample `at`.
    std::vector<float> pulseLoop (int length, double at, double amplitude = 0.25)
    {
        std::vector<double> v ((size_t) length, 0.0);
        addWavelet (v, at, 32000.0, amplitude, 2000.0, 0.0005);
        return std::vector<float> (v.begin(), v.end());
    }

    std::vector<double> hostPulse (double centreSeconds, double amplitude = 1.0)
    {
        std::vector<double> v ((size_t) (2.0 * centreSeconds * rate + 1.0), 0.0);
        addWavelet (v, centreSeconds * rate, rate, amplitude, 2000.0, 0.0005);
        return v;
    }

    // A tap's output mix (the 25 kOhm pot loaded by 56 kOhm, x 55/28), then the output stage's 1/1.82.
    double outputStageGain (bool tapA)
    {
        const double t = tapA ? 0.56 : 0.27;   // wiper fractions of the default knobs 0.8 and 0.6
        const double rp = t * 25000.0 * 56000.0 / (t * 25000.0 + 56000.0);
        return rp / ((1.0 - t) * 25000.0 + rp) * 55.0 / 28.0 / 1.82;
    }
}

// Engaging REPEAT HOLD on a memory that only holds the idle floor captures nothing, in both
// emulations with the designed calibration. HARDWARE's record dither is the higher floor; its
// span may include the converter's climb through its gain ranges after the reset. A quiet tone
// at -60 dBFS is captured.
TEST (DelayEngineHold, IdleMemoryIsNotCaptured)
{
    struct Case { int emulation; int ramMode; double idleSeconds; double tone; bool captured; };
    const Case cases[] = {
        { 0, 0, 0.5, 0.0, false },   { 0, 1, 0.5, 0.0, false },   { 0, 0, 3.0, 0.0, false },
        { 0, 1, 3.0, 0.0, false },   { 1, 0, 0.5, 0.0, false },   { 1, 1, 3.0, 0.0, false },
        { 0, 1, 0.5, 0.001, true },  { 1, 0, 0.5, 0.001, true },
    };

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, 512, false);
        driver.params().emulation = c.emulation;
        driver.params().ramMode = c.ramMode;

        auto input = silence (c.idleSeconds);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = c.tone * std::sin (0.13 * (double) i);

        driver.run (input);
        driver.params().hold = 1;
        driver.idle (512);

        auto& engine = *driver.engine;
        const auto label = ::testing::Message() << "emulation " << c.emulation << " ram " << c.ramMode
                                                << " idle " << c.idleSeconds << " tone " << c.tone;
        EXPECT_EQ (engine.padReady.load() == 1, c.captured) << label;
        EXPECT_EQ (engine.heldLoopSnapshot.getLength() > 0, c.captured) << label;
        EXPECT_EQ (engine.capturedRamMode.load(), c.captured ? c.ramMode : -1) << label;
    }
}

// A hold captures the memory span of the RAM mode and then repeats it with the memory's period:
// the echo of a pulse comes back every 256 ms (8192 ticks) or 2048 ms (65536 ticks) unchanged.
TEST (DelayEngineHold, HoldCapturesAndRepeatsWithTheMemoryPeriod)
{
    struct Case { int ramMode; int span; double delayMs; };
    const Case cases[] = { { 0, 8192, 128.0 }, { 1, 65536, 1024.0 } };

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, 512);
        driver.params().ramMode = c.ramMode;

        const auto pulse = hostPulse (0.02, 0.02);
        const double period = c.span / 32.0;   // ms
        auto input = silence (0.04 + (c.delayMs + 2.0 * period) / 1000.0 + 0.02);
        std::copy (pulse.begin(), pulse.end(), input.begin());

        EngineOutput out;
        const auto holdAt = (long long) (0.05 * rate) / 512 * 512;
        driver.run (input, {}, out, 512, [&] (long long at, EngineParams& p) { p.hold = at >= holdAt ? 1 : 0; });

        auto& engine = *driver.engine;
        EXPECT_EQ (engine.padReady.load(), 1);
        EXPECT_EQ (engine.heldLoopSnapshot.getLength(), c.span);
        EXPECT_EQ (engine.padSnapshot.getLength(), c.span);
        EXPECT_EQ (engine.capturedRamMode.load(), c.ramMode);
        EXPECT_EQ (engine.capturedMultiply.load(), 1);

        // The snapshot holds what the memory recorded: the pulse x 0.1845 (Input Mix In at 0.75)
        // x 2.7744 (the master at 0.75).
        std::vector<float> held ((size_t) c.span);
        ASSERT_EQ (engine.readHeldLoopSnapshot (held.data(), c.span), c.span);
        float peak = 0.0f;
        for (const float x : held)
            peak = std::max (peak, std::abs (x));
        EXPECT_NEAR (peak, 0.02 * 0.18450536 * 2.7744186, 0.0005);

        const auto dry = findCopy (out.left, pulse, 0.02 * rate, 0.02 * rate, 4);
        const double first = dry.position + (32.0 * c.delayMs + 1.0) * rate / 32000.0;
        const auto echo = findCopy (out.left, pulse, 0.02 * rate, first, 4);
        ASSERT_GT (echo.gain, 0.2);

        // The held loop's first read is one tick ahead of the live read it replaces (the play
        // position advances before it reads); from then on the loop repeats every span.
        const double tick = rate / 32000.0;
        const auto firstRepeat = findCopy (out.left, pulse, 0.02 * rate, first + period / 1000.0 * rate - tick, 4);
        const auto secondRepeat = findCopy (out.left, pulse, 0.02 * rate, firstRepeat.position + period / 1000.0 * rate, 4);
        EXPECT_NEAR (firstRepeat.position, first + period / 1000.0 * rate - tick, 0.2) << "ram " << c.ramMode;
        EXPECT_NEAR (secondRepeat.position - firstRepeat.position, period / 1000.0 * rate, 0.05) << "ram " << c.ramMode;

        for (const auto& repeat : { firstRepeat, secondRepeat })
            EXPECT_NEAR (repeat.gain, echo.gain, 0.01 * echo.gain) << "ram " << c.ramMode;
    }
}

// An imported loop is kept, so that a reset-and-clear (offline render start, bypass) can put it
// back: whether REPEAT HOLD was off or on when it was handed over, it returns to the pad and, with
// the hold on, to the memory behind the write head.
TEST (DelayEngineHold, ImportedLoopSurvivesResetAndClear)
{
    const auto loop = pulseLoop (4096, 1500.0);

    for (const bool holdAtHandOver : { false, true })
    {
        EngineDriver driver (rate, 512);
        driver.params().ramMode = 0;
        driver.params().hold = holdAtHandOver ? 1 : 0;
        driver.idle (2048);

        auto& engine = *driver.engine;
        ASSERT_TRUE (engine.loadLoop (loop.data(), (int) loop.size(), (int) loop.size(), 0, 1));
        driver.idle (512);

        if (holdAtHandOver)
        {
            const auto tail = memoryTail (engine.getCore(), 4096);
            EXPECT_EQ (tail, std::vector<double> (loop.begin(), loop.end()));
        }

        engine.resetAndClear();
        ASSERT_TRUE (engine.keepsLoadedLoop()) << "hold at hand-over " << holdAtHandOver;
        engine.requestKeptLoopRestore();
        driver.params().hold = 1;
        driver.idle (512);

        EXPECT_EQ (memoryTail (engine.getCore(), 4096), std::vector<double> (loop.begin(), loop.end()))
            << "hold at hand-over " << holdAtHandOver;
        EXPECT_EQ (memoryTail (engine.getCore(), 4096, 1), std::vector<double> (loop.begin(), loop.end()));

        std::vector<float> pad (8192);
        ASSERT_EQ (engine.readPadSnapshot (pad.data(), 8192), 4096);
        pad.resize (4096);
        EXPECT_EQ (pad, loop);
        EXPECT_EQ (engine.padReady.load(), 1);
    }
}

// A hold that stays on across a plain reset (the host re-preparing) keeps looping what it looped:
// an imported loop shorter than the memory keeps its own length instead of growing to the whole
// memory, stale material included. After a reset-and-clear the memory is empty and the held
// length is the memory's again.
TEST (DelayEngineHold, HeldImportKeepsItsLengthAcrossAReset)
{
    const auto loop = pulseLoop (4096, 1500.0);
    EngineDriver driver (rate, 512);
    driver.params().ramMode = 0;
    driver.params().hold = 1;
    driver.idle (2048);

    auto& engine = *driver.engine;
    ASSERT_TRUE (engine.loadLoop (loop.data(), (int) loop.size(), (int) loop.size(), 0, 1));
    driver.idle (512);
    ASSERT_EQ (engine.getCore().loopLength, 4096);

    engine.reset();
    driver.idle (512);
    EXPECT_EQ (engine.getCore().loopLength, 4096);
    EXPECT_EQ (memoryTail (engine.getCore(), 4096), std::vector<double> (loop.begin(), loop.end()));

    engine.prepare (rate, 256);
    driver.idle (512);
    EXPECT_EQ (engine.getCore().loopLength, 4096);

    engine.resetAndClear();
    driver.idle (512);
    EXPECT_EQ (engine.getCore().loopLength, 8192);
}

// The hand-over: one at a time; lengths limited to 16..65536 with zero padding; the RAM mode
// follows the length when not given; a damaged loop cannot put anything but full-scale samples
// into the memory.
TEST (DelayEngineHold, LoadLoopContract)
{
    struct Case { int count; int length; int ramMode; int multiply; int stored; int ram; int mult; };
    const Case cases[] = {
        { 10, 10, 0, 1, 16, 0, 1 },            { 70000, 100000, 1, 8, 65536, 1, 8 },
        { 20000, 20000, -1, 2, 20000, 1, 2 },  { 8192, 8192, -1, 0, 8192, 0, 1 },
        { -1, 300, 0, 12, 300, 0, 8 },
    };

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, 512);
        std::vector<float> samples ((size_t) std::max (c.count, 0), 0.5f);
        auto& engine = *driver.engine;

        ASSERT_TRUE (engine.loadLoop (samples.data(), c.count, c.length, c.ramMode, c.multiply));
        EXPECT_FALSE (engine.loadLoop (samples.data(), c.count, c.length, c.ramMode, c.multiply));   // pending
        driver.idle (512);
        EXPECT_TRUE (engine.loadLoop (samples.data(), c.count, c.length, c.ramMode, c.multiply));    // taken
        driver.idle (512);

        std::vector<float> pad (65536, -1.0f);
        ASSERT_EQ (engine.readPadSnapshot (pad.data(), 65536), c.stored) << c.length;
        const int given = std::min (std::max (c.count, 0), c.stored);
        for (int k = 0; k < c.stored; ++k)
            ASSERT_EQ (pad[(size_t) k], k < given ? 0.5f : 0.0f) << c.length << " at " << k;

        EXPECT_EQ (engine.capturedRamMode.load(), c.ram);
        EXPECT_EQ (engine.capturedMultiply.load(), c.mult);
        EXPECT_EQ (engine.heldLoopSnapshot.getLength(), c.stored);
    }

    EngineDriver driver (rate, 512);
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -7.0f, 0.25f };
    ASSERT_TRUE (driver.engine->loadLoop (bad, 4, 16, 0, 1));
    driver.idle (512);
    std::vector<float> pad (16);
    ASSERT_EQ (driver.engine->readPadSnapshot (pad.data(), 16), 16);
    EXPECT_EQ (pad[0], 0.0f);
    EXPECT_EQ (pad[1], 0.0f);
    EXPECT_EQ (pad[2], -1.0f);
    EXPECT_EQ (pad[3], 0.25f);
}

// The trigger plays the pad sample on both taps at the pitch it was recorded at, after the
// taps' output mixes; Reverse plays it backwards from the trim end; a second trigger restarts
// the voice from the trim start while the old one fades out in 2 ms.
TEST (DelayEngineHold, TriggerPlaysThePad)
{
    struct Case { const char* name; bool reverse; double retriggerMs; double pulseMs; };
    const Case cases[] = {
        { "forward", false, -1.0, 2000.0 / 32.0 },
        { "reverse", true, -1.0, (8191.0 - 2000.0) / 32.0 },
        { "retrigger", false, 32.0, 32.0 + 2000.0 / 32.0 },
    };

    const auto loop = pulseLoop (8192, 2000.0, 0.02);
    std::vector<double> shape ((size_t) (0.01 * rate), 0.0);
    addWavelet (shape, 0.005 * rate, rate, 0.02, 2000.0, 0.0005);
    std::vector<double> reversed (shape.size());
    for (size_t i = 0; i < shape.size(); ++i)
        reversed[i] = -shape[i];   // a sine pulse played backwards is the same pulse negated

    double forwardArrival[2] {};

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, 256);
        auto& engine = *driver.engine;
        driver.params().reverse = c.reverse ? 1 : 0;
        ASSERT_TRUE (engine.loadLoop (loop.data(), 8192, 8192, 0, 1));
        driver.idle (2048);
        ASSERT_EQ (engine.padReady.load(), 1);

        const long long start = driver.position;
        const auto retriggerAt = start + (long long) (c.retriggerMs * 48.0);
        EngineOutput out;
        driver.run (silence (0.3), {}, out, 256, [&] (long long at, EngineParams& p)
        {
            p.triggerFire = (at == start || (c.retriggerMs > 0 && at == retriggerAt)) ? 1 : 0;
        });

        const auto& pulse = c.reverse ? reversed : shape;

        for (int side = 0; side < 2; ++side)
        {
            const auto& channel = side == 0 ? out.left : out.right;
            const auto found = findCopy (channel, pulse, 0.005 * rate, c.pulseMs * 48.0, 60);
            EXPECT_NEAR (found.gain, outputStageGain (side == 0), 0.01) << c.name;

            // Only the output half of the engine's path lies between the voice and the host.
            const double latency = found.position - c.pulseMs * 48.0;
            if (c.reverse || c.retriggerMs > 0)
                EXPECT_NEAR (latency, forwardArrival[side], 1.0) << c.name;
            else
                forwardArrival[side] = latency;

            EXPECT_GT (latency, 0.0) << c.name;
            EXPECT_LT (latency, 48.0) << c.name;
        }

        if (c.retriggerMs > 0)
        {
            const double old = 2000.0 / 32.0 * 48.0 + forwardArrival[0];
            EXPECT_LT (std::abs (findCopy (out.left, shape, 0.005 * rate, old, 2).gain), 0.01);
        }
    }
}

// Solo mode ducks the echoes while the pad plays and lets them back when it ends; Layer mode
// leaves them. A silent pad shows the ducking alone.
TEST (DelayEngineHold, SoloModeDucksTheEchoes)
{
    for (const int mode : { 1, 0 })
    {
        EngineDriver driver (rate, 256, true, true);
        auto& engine = *driver.engine;
        driver.params().ramMode = 0;
        driver.params().triggerMode = mode;
        const std::vector<float> quietPad (8192, 0.0f);   // 256 ms of silence
        ASSERT_TRUE (engine.loadLoop (quietPad.data(), 8192, 8192, 0, 1));

        std::vector<double> tone ((size_t) (0.9 * rate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.02 * std::sin (2.0 * 3.14159265358979323846 * 1000.0 * (double) i / rate);

        const long long trigger = (long long) (0.4 * rate) / 256 * 256;
        EngineOutput out;
        driver.run (tone, {}, out, 256, [&] (long long at, EngineParams& p) { p.triggerFire = at == trigger ? 1 : 0; });

        const auto level = [&] (double fromMs, double toMs)
        {
            double peak = 0.0;
            for (auto i = (size_t) (trigger + fromMs * 48.0); i < (size_t) (trigger + toMs * 48.0); ++i)
                peak = std::max (peak, std::abs (out.echoLeft[i]));
            return peak;
        };

        const double before = level (-100.0, -5.0);
        ASSERT_GT (before, 0.005);

        if (mode == 1)
        {
            EXPECT_LT (level (8.0, 250.0), 0.01 * before);   // 5 ms ramp, then silence
            EXPECT_NEAR (level (275.0, 400.0), before, 0.05 * before);
        }
        else
        {
            EXPECT_NEAR (level (8.0, 250.0), before, 0.05 * before);
        }
    }
}

// A capture made while the pad plays goes to the second pad buffer: the running voice finishes
// on the old sample, then the new one takes over the pad (and its snapshot). With Grid Lock
// Trigger and the transport playing, a trigger waits armed for the next boundary.
TEST (DelayEngineHold, CaptureDuringPlaybackAndArmedTrigger)
{
    EngineDriver driver (rate, 256);
    auto& engine = *driver.engine;
    auto& p = driver.params();
    p.ramMode = 0;

    const auto tone = [&] (double step)
    {
        auto v = silence (0.3);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = 0.05 * std::sin (step * (double) i);
        return v;
    };

    driver.run (tone (0.07));
    p.hold = 1;   // first capture: pad A
    driver.idle (256);
    p.hold = 0;
    ASSERT_EQ (engine.padReady.load(), 1);

    std::vector<float> first (8192), pad (8192), held (8192);
    ASSERT_EQ (engine.readPadSnapshot (first.data(), 8192), 8192);

    driver.run (tone (0.11));
    const int padSequence = engine.padSnapshot.getSequence();
    p.triggerFire = 1;
    driver.idle (256);
    ASSERT_EQ (engine.padPlaying.load(), 1);

    p.hold = 1;   // second capture while the voice plays
    driver.idle (256);
    EXPECT_EQ (engine.padPlaying.load(), 1);
    EXPECT_EQ (engine.padSnapshot.getSequence(), padSequence);
    ASSERT_EQ (engine.readHeldLoopSnapshot (held.data(), 8192), 8192);
    EXPECT_NE (held, first);

    driver.idle ((long long) (0.3 * rate));   // the 256 ms voice ends
    EXPECT_EQ (engine.padPlaying.load(), 0);
    EXPECT_NE (engine.padSnapshot.getSequence(), padSequence);
    ASSERT_EQ (engine.readPadSnapshot (pad.data(), 8192), 8192);
    EXPECT_EQ (pad, held);

    // Armed until the boundary: 120 BPM, grid 0.25 beats = 6000 samples; blocks of 256.
    p.hold = 0;
    p.isPlaying = 1;
    p.bpm = 120.0;
    p.gridBeats = 0.25;
    p.gridLockTrigger = 1;
    p.ppqPosition = 0.05;   // 4800 samples before the next boundary
    p.triggerFire = 1;
    driver.idle (256);
    EXPECT_EQ (engine.triggerArmed.load(), 1);
    EXPECT_EQ (engine.padPlaying.load(), 0);

    driver.idle (4480);   // up to 64 samples before the boundary
    EXPECT_EQ (engine.triggerArmed.load(), 1);
    EXPECT_EQ (engine.padPlaying.load(), 0);
    driver.idle (256);
    EXPECT_EQ (engine.triggerArmed.load(), 0);
    EXPECT_EQ (engine.padPlaying.load(), 1);
}
