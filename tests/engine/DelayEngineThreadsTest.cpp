#include "engine/DelayEngine.h"
#include "engine/SampleSnapshot.h"
#include "support/EngineDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

// The cross-thread parts of the engine. Besides checking results, these are the tests a
// ThreadSanitizer build runs (configure with -DN75_SANITIZE=thread): the snapshots, the loop
// hand-over and the published meters must be free of data races.

namespace
{
    int lengthFor (int publication) { return 1000 + (publication * 7919) % 60000; }
}

TEST (DelayEngineThreads, SnapshotCopiesWhatWasPublished)
{
    auto snapshot = std::make_unique<SampleSnapshot>();
    std::vector<float> dest (10, -1.0f);

    EXPECT_EQ (snapshot->read (dest.data(), 10), 0);   // nothing yet
    EXPECT_EQ (snapshot->getSequence(), 0);

    const std::vector<double> values { 0.5, -0.25, 0.125 };
    snapshot->publish (values.data(), 3);
    EXPECT_EQ (snapshot->getSequence(), 2);
    EXPECT_EQ (snapshot->read (dest.data(), 0), 0);
    EXPECT_EQ (snapshot->read (dest.data(), 2), 2);
    EXPECT_EQ (dest[0], 0.5f);
    EXPECT_EQ (dest[1], -0.25f);
    EXPECT_EQ (dest[2], -1.0f);
    EXPECT_EQ (snapshot->read (dest.data(), 10), 3);
    EXPECT_EQ (dest[2], 0.125f);

    std::vector<double> tooMany (70000, 0.75);
    snapshot->publish (tooMany.data(), 70000);
    EXPECT_EQ (snapshot->getLength(), SampleSnapshot::capacity);

    snapshot->publish (nullptr, 5);
    EXPECT_EQ (snapshot->read (dest.data(), 10), 0);
    EXPECT_EQ (snapshot->getSequence(), 6);
}

// A reader racing the writer gets either a whole publication or nothing: every sample of a
// successful copy comes from one publication, and its length is that publication's.
TEST (DelayEngineThreads, ReadersNeverSeeATornSnapshot)
{
    auto snapshot = std::make_unique<SampleSnapshot>();
    constexpr int publications = 400;
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, whole { 0 };

    std::thread writer ([&]
    {
        std::vector<double> values (SampleSnapshot::capacity);

        for (int k = 1; k <= publications; ++k)
        {
            std::fill (values.begin(), values.end(), (double) k);
            snapshot->publish (values.data(), lengthFor (k));
        }

        done = true;
    });

    const auto reader = [&]
    {
        std::vector<float> dest (SampleSnapshot::capacity);

        while (! done.load())
        {
            const int n = snapshot->read (dest.data(), SampleSnapshot::capacity);

            if (n == 0)
                continue;

            const int k = (int) dest[0];
            bool consistent = n == lengthFor (k);

            for (int i = 1; i < n && consistent; ++i)
                consistent = dest[(size_t) i] == dest[0];

            (consistent ? whole : torn).fetch_add (1);
        }
    };

    std::thread first (reader), second (reader);
    writer.join();
    first.join();
    second.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (whole.load(), 0);
}

// The engine from three threads at once, as the plug-in uses it: the audio thread processes
// (capturing held loops and taking hand-overs), the message thread hands loops over, and a
// panel thread reads the snapshots and meters and sets the linked-drag code.
TEST (DelayEngineThreads, EngineIsSharedWithoutRaces)
{
    testsupport::EngineDriver driver (48000.0, 512);
    auto& engine = *driver.engine;
    driver.params().ramMode = 0;
    std::atomic<bool> done { false };
    std::atomic<int> accepted { 0 }, copies { 0 };

    std::thread loader ([&]
    {
        std::vector<float> loop (6000);
        for (size_t i = 0; i < loop.size(); ++i)
            loop[i] = 0.3f * (float) std::sin (0.01 * (double) i);

        while (! done.load())
        {
            if (engine.loadLoop (loop.data(), (int) loop.size(), (int) loop.size(), 0, 1))
                accepted.fetch_add (1);

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    std::thread panel ([&]
    {
        std::vector<float> dest (SampleSnapshot::capacity);
        int code = -1;
        float sink = 0.0f;

        while (! done.load())
        {
            const int held = engine.readHeldLoopSnapshot (dest.data(), SampleSnapshot::capacity);
            const int pad = engine.readPadSnapshot (dest.data(), SampleSnapshot::capacity);
            copies.fetch_add ((held > 0 ? 1 : 0) + (pad > 0 ? 1 : 0));
            EXPECT_TRUE (held == 0 || held == 8192 || held == 6000);

            sink += engine.tapALevel.load() + engine.headroom.decibels() + engine.currentPitch.load()
                  + (float) engine.padReady.load() + (float) engine.overloadCountLow.load()
                  + (float) engine.heldLoopSnapshot.getSequence() + (float) engine.capturedRamMode.load();
            engine.linkedPairCode.exchange (code);
            code = code == 4 ? -1 : code + 1;
        }

        EXPECT_TRUE (std::isfinite (sink));
    });

    std::vector<double> tone (512);
    for (int block = 0; block < 400; ++block)
    {
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.2 * std::sin (0.03 * (double) (block * 512 + (int) i));

        driver.params().hold = (block / 25) % 2;
        driver.params().triggerFire = block % 10 == 0 ? 1 : 0;
        testsupport::EngineOutput out;
        driver.run (tone, {}, out);
    }

    done = true;
    loader.join();
    panel.join();

    EXPECT_GT (accepted.load(), 0);
    EXPECT_GT (copies.load(), 0);
}
