#include "engine/DelayEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

// Once prepared, nothing the audio thread does with the engine allocates: plain and grid-cut
// blocks, every structural switch, hold captures (also into the second pad buffer while the pad
// plays), the loop hand-over, triggers and retriggers, releases, mute, delay bypass, separate
// outputs, reset-and-clear with the kept-loop restore, and the snapshot readers.
TEST (RealtimeDelayEngine, ProcessAndResetAndClearNeverAllocate)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        auto engine = std::make_unique<DelayEngine>();
        engine->prepare (rate, 512);
        juce::AudioBuffer<double> buffer (4, 512);
        std::vector<double> aux (512);
        std::vector<float> loop (20000);
        std::vector<float> snapshot (65536);

        for (size_t i = 0; i < loop.size(); ++i)
            loop[i] = 0.3f * (float) std::sin (0.01 * (double) i);

        auto& p = engine->params;
        p.echoFirstChannel = 2;
        p.echoNumChannels = 2;
        long long position = 0;
        int copied = 0;

        const auto runBlocks = [&] (int blocks, int length)
        {
            for (int b = 0; b < blocks; ++b)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < length; ++i)
                        buffer.setSample (c, i, 0.4 * std::sin (0.002 * (double) (position + i) * (c + 1)));

                for (int i = 0; i < length; ++i)
                    aux[(size_t) i] = 0.1 * std::sin (0.003 * (double) (position + i));

                engine->process (buffer, aux.data(), nullptr, length, 2);
                position += length;

                if (p.isPlaying)
                    p.ppqPosition += length / rate * p.bpm / 60.0;

                p.triggerFire = 0;
                copied += engine->readHeldLoopSnapshot (snapshot.data(), 65536) + engine->readPadSnapshot (snapshot.data(), 100);
            }
        };

        runBlocks (20, 512);   // warm up outside the counted scope

        // The hand-over is filled on the message thread, before the counted scope.
        ASSERT_TRUE (engine->loadLoop (loop.data(), (int) loop.size(), (int) loop.size(), -1, 2));

        const std::vector<std::function<void()>> steps {
            [&] { runBlocks (4, 512); },                                   // takes the hand-over
            [&] { p.hold = 1; runBlocks (4, 300); },                       // writes the loaded loop
            [&] { p.hold = 0; p.triggerFire = 1; runBlocks (3, 512); },    // plays it
            [&] { p.triggerFire = 1; runBlocks (2, 512); },                // retrigger: fade-out window
            [&] { p.hold = 1; runBlocks (3, 512); },                       // capture into pad B
            [&] { p.hold = 0; p.mute = 1; runBlocks (10, 512); },
            [&] { p.mute = 0; p.multiply = 4; p.delayAStep = 30; runBlocks (5, 512); },
            [&] { p.emulation = 0; p.lfoDepth = 0.7f; p.lfoShape = 2; runBlocks (10, 512); },
            [&] { p.delaySync = 1; p.ramMode = 0; p.algorithm = 3; p.recircA = 0.9f; runBlocks (5, 512); },
            [&] { p.isPlaying = 1; p.gridLockHold = 1; p.gridLockTrigger = 1; p.gridBeats = 0.0625;
                  p.hold = 1; p.triggerFire = 1; runBlocks (10, 512); },   // grid segments
            [&] { p.hold = 0; p.echoBusEnabled = 1; p.pitch = -7.0f; runBlocks (10, 512); },
            [&] { p.delayBypass = 1; p.delayBypassClears = 1; runBlocks (10, 512); },
            [&] { p.delayBypass = 0; engine->resetAndClear(); engine->requestKeptLoopRestore(); p.hold = 1;
                  runBlocks (5, 512); },
            [&] { p.isPlaying = 0; p.hold = 0; p.emulation = 1; p.reverse = 1; p.triggerFire = 1; runBlocks (10, 17); },
            [&] { engine->resetAndClear(); runBlocks (3, 512); },
        };

        testsupport::CountAllocations counter;

        for (const auto& step : steps)
            step();

        EXPECT_EQ (counter.count(), 0u) << "rate " << rate;
        EXPECT_GT (copied, 0);
        EXPECT_TRUE (engine->keepsLoadedLoop());
    }
}
