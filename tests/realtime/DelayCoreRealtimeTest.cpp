#include "engine/DelayCore.h"
#include "support/AllocationCounter.h"
#include "support/CoreDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Once prepared, nothing the engine does with the core may allocate: ticks in every algorithm,
// MULTIPLY and emulation, filter changes, the hold with its releases (seamless, played out, cut,
// suspended), writing a loop, reading the held span into an array that already has room,
// installing a table and resetting.
TEST (RealtimeDelayCore, NothingAfterPrepareAllocates)
{
    auto core = testsupport::makePreparedCore();
    std::vector<double> loop (65536);
    for (size_t i = 0; i < loop.size(); ++i)
        loop[i] = 0.4 * std::sin (0.01 * (double) i);

    std::vector<double> span;
    span.reserve (65536);

    auto table = CalibrationTable::identity();
    table.values[6 * 13 + 4] = -0.2;

    double sum = 0.0;
    testsupport::CountAllocations counter;

    const auto runTicks = [&] (const testsupport::CoreSettings& s, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            s.applyTo (*core);
            double a, b;
            core->tick (0.3 * std::sin (0.02 * i), a, b);
            sum += a + b;
        }
    };

    testsupport::CoreSettings s;
    s.recircA = 0.9f;
    s.recircB = 0.7f;
    s.delayA = 1234.5;
    s.delayB = 7.25;
    s.latencyTicks = 3.0;

    for (const bool hardware : { false, true })
    {
        core->hardware = hardware;

        for (const int m : { 1, 2, 4, 8 })
            for (int algorithm = 0; algorithm < 6; ++algorithm)
            {
                s.multiply = m;
                s.algorithm = algorithm;
                s.rolloffHzA = 1000.0f + 100.0f * (float) algorithm;
                s.lowCutHzB = 30.0f * (float) algorithm;
                runTicks (s, 300);
            }
    }

    s.multiply = 2;

    for (const bool cut : { false, true })
        for (const float trimStart : { 0.0f, 0.3f })
        {
            core->holdCut = cut;
            core->trimStart = trimStart;
            core->writeMemory (loop.data(), (int) loop.size(), (int) loop.size());
            core->loopLength = (int) loop.size();
            s.hold = true;
            runTicks (s, 40000);   // long enough for the seamless release to copy a long pass
            s.hold = false;
            runTicks (s, 3000);
        }

    s.hold = true;
    runTicks (s, 100);
    s.holdSuspended = true;
    runTicks (s, 100);
    s.hold = false;
    runTicks (s, 100);

    core->readMemory (span, 65536);
    core->readMemory (span, 0);
    core->setCalibration (table);
    core->reset();
    runTicks (s, 100);

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
    EXPECT_EQ (span.size(), 1u);
}
