#include "engine/CalibrationDesign.h"
#include "engine/DelayEngine.h"
#include "support/EngineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::EngineDriver;
using testsupport::EngineOutput;

namespace
{
    std::vector<double> testSignal (int n, double rate)
    {
        std::vector<double> v ((size_t) n, 0.0);
        testsupport::addWavelet (v, 0.01 * rate, rate, 0.05, 1500.0, 0.001);
        testsupport::addWavelet (v, 0.03 * rate, rate, -0.03, 700.0, 0.002);
        return v;
    }

    double memoryPeak (const DelayCore& core)
    {
        double peak = 0.0;
        for (const auto& channel : core.memory)
            for (const double x : channel)
                peak = std::max (peak, std::abs (x));
        return peak;
    }
}

// The engine is built with the designed table in place, so it never runs on unset coefficients,
// and a test table can replace it.
TEST (DelayEngineLifecycle, StartsWithTheDesignedCalibration)
{
    auto engine = std::make_unique<DelayEngine>();
    EXPECT_EQ (engine->getCalibration().values, designedCalibrationTable().values);
    EXPECT_EQ (engine->getCore().calibration.values, designedCalibrationTable().values);

    engine->setCalibration (CalibrationTable::identity());
    EXPECT_EQ (engine->getCore().calibration.values, CalibrationTable::identity().values);

    // Processing straight after prepare gives finite output with the designed table.
    EngineDriver driver (48000.0, 256, false);
    const auto out = driver.run (testSignal (4800, 48000.0));
    for (size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
}

// A host may release an instance it never prepared; resetting then touches nothing it has not got,
// and processing without a prepare leaves the buffer alone.
TEST (DelayEngineLifecycle, ResetAndProcessBeforePrepareAreHarmless)
{
    auto engine = std::make_unique<DelayEngine>();
    engine->reset();
    engine->resetAndClear();

    juce::AudioBuffer<double> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 3, 0.5);
    engine->process (buffer, nullptr, nullptr, 64, 2);
    EXPECT_EQ (buffer.getSample (0, 3), 0.5);

    engine->prepare (48000.0, 64);
    engine->process (buffer, nullptr, nullptr, 64, 2);
    EXPECT_TRUE (std::isfinite (buffer.getSample (0, 3)));
}

// However the host cuts its blocks and whatever largest block it announced, the output is the
// same: sub-blocks, resamplers and the output FIFOs hide the cuts.
TEST (DelayEngineLifecycle, OutputDoesNotDependOnTheBlockSize)
{
    struct Case { int prepared; int call; int expectedMaximum; };
    const Case cases[] = { { 1, 1000, 16 }, { 16, 7, 16 }, { 100, 33, 100 }, { 4096, 4096, 4096 } };

    const double rate = 44100.0;
    const auto input = testSignal (9000, rate);

    EngineDriver reference (rate, 512);
    reference.params().delayAStep = 20;   // 23 ms, so the echo falls inside the signal
    reference.params().ramMode = 0;
    const auto expected = reference.run (input);

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, c.call);
        driver.engine->prepare (rate, c.prepared);
        EXPECT_EQ (driver.engine->getMaximumBlock(), c.expectedMaximum);

        driver.params().delayAStep = 20;
        driver.params().ramMode = 0;
        const auto out = driver.run (input, c.call);

        double worst = 0.0;
        for (size_t i = 0; i < input.size(); ++i)
            worst = std::max ({ worst, std::abs (out.left[i] - expected.left[i]),
                                std::abs (out.right[i] - expected.right[i]) });

        EXPECT_LT (worst, 1e-12) << "prepared " << c.prepared << " calls of " << c.call;
    }
}

// reset keeps the memory, the pad and the snapshots; resetAndClear empties the memory but keeps
// the pad and the snapshots. Neither touches the event counters.
TEST (DelayEngineLifecycle, ResetKeepsTheMemoryAndResetAndClearEmptiesIt)
{
    const double rate = 48000.0;
    EngineDriver driver (rate, 512);
    driver.params().ramMode = 0;
    driver.params().inGain20dB = 1;   // loud enough to clip the record path once

    auto loud = testSignal (9600, rate);
    for (auto& x : loud)
        x *= 10.0;

    driver.run (loud);
    driver.params().inGain20dB = 0;
    driver.params().hold = 1;
    driver.run (std::vector<double> (512, 0.0));

    auto& engine = *driver.engine;
    const int clips = engine.clipCount.load();
    const int held = engine.heldLoopSnapshot.getLength();
    ASSERT_GT (clips, 0);
    ASSERT_EQ (held, 8192);
    ASSERT_EQ (engine.padReady.load(), 1);

    const double before = memoryPeak (engine.getCore());
    ASSERT_GT (before, 0.01);

    engine.reset();
    EXPECT_EQ (memoryPeak (engine.getCore()), before);
    EXPECT_EQ (engine.clipCount.load(), clips);
    EXPECT_EQ (engine.headroom.decibels(), -120.0f);
    EXPECT_EQ (engine.heldLoopSnapshot.getLength(), held);

    engine.resetAndClear();
    EXPECT_EQ (memoryPeak (engine.getCore()), 0.0);
    EXPECT_EQ (engine.getCore().writePos, 0);
    EXPECT_EQ (engine.clipCount.load(), clips);
    EXPECT_EQ (engine.heldLoopSnapshot.getLength(), held);
    EXPECT_EQ (engine.padSnapshot.getLength(), held);
    EXPECT_EQ (engine.padPlaying.load(), 0);

    // The hold stays on across the reset without a new capture from the empty memory.
    const int sequence = engine.heldLoopSnapshot.getSequence();
    driver.run (std::vector<double> (2048, 0.0));
    EXPECT_EQ (engine.heldLoopSnapshot.getSequence(), sequence);
    EXPECT_EQ (engine.padReady.load(), 1);
}

// The tap delay reported for the panel follows the RAM mode the engine has switched to, which
// changes only after the faded switch.
TEST (DelayEngineLifecycle, TapDelayFollowsTheAppliedRamMode)
{
    EngineDriver driver (48000.0, 512);
    auto& engine = *driver.engine;
    driver.params().ramMode = 0;
    driver.run (std::vector<double> (512, 0.0));

    EXPECT_EQ (engine.getTapDelayMs (60, false), 128.0);
    EXPECT_EQ (engine.getTapDelayMs (38, false), 60.0);

    driver.params().ramMode = 1;
    EXPECT_EQ (engine.getTapDelayMs (60, false), 128.0);   // not switched yet

    driver.run (std::vector<double> (512, 0.0));           // 10.7 ms: past the 5 ms switch
    EXPECT_EQ (engine.getTapDelayMs (60, false), 1024.0);
    EXPECT_EQ (engine.getTapDelayMs (67, false), 2048.0);

    driver.params().bpm = 90.0;
    EXPECT_EQ (engine.getTapDelayMs (60, true), 2000.0);    // "1/2 D" at 90 BPM
}
