/*
 * Checks that delay-time lookups for steps 0 to 68 allocate nothing, and that the counter does
 * notice a plain new.
 */
#include "engine/EngineParams.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST (RealtimeTables, DelayTimeLookupsDoNotAllocate)
{
    double sum = 0.0;
    testsupport::CountAllocations counter;

    for (int step = 0; step <= 68; ++step)
        sum += tapDelayMs (step, (step & 1) != 0, 97.0, step & 1);

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (sum, 0.0);
}

// A counter stuck at zero would let every check for zero pass.
TEST (RealtimeTables, CounterSeesAnAllocation)
{
    static int* volatile escaped = nullptr;   // keeps the compiler from eliding the pair
    testsupport::CountAllocations counter;
    escaped = new int (3);
    delete escaped;
    EXPECT_EQ (counter.count(), 1u);
}
