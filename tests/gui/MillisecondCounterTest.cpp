#include "windowkit/MillisecondCounter.h"

#include <gtest/gtest.h>

// Hold times and double-click guards keep working when the counter wraps past 2^32.
TEST (MillisecondCounter, ComparesAcrossTheWrap)
{
    constexpr juce::uint32 nearWrap = 0xffffff00u;

    const struct { juce::uint32 now, deadline; bool before; } cases[] {
        { 1000, 5000, true },
        { 5000, 5000, false },
        { 5001, 5000, false },
        { nearWrap, nearWrap + 4000u, true },           // the deadline lies past the wrap
        { 100, nearWrap + 4000u, true },                // now wrapped too, still before
        { 4000, nearWrap + 4000u, false },              // and now after it
        { nearWrap + 10u, 300, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mscounter::isBefore (c.now, c.deadline), c.before) << c.now << " vs " << c.deadline;

    EXPECT_EQ (mscounter::elapsed (nearWrap, 44), 300u);
    EXPECT_EQ (mscounter::elapsed (100, 160), 60u);
}

TEST (MillisecondCounter, DeadlinesAreNeverZero)
{
    EXPECT_EQ (mscounter::deadlineAfter (1000, 4000), 5000u);
    EXPECT_EQ (mscounter::deadlineAfter (0xffffffffu - 99u, 100), 1u);     // would be 0, which means none
    EXPECT_EQ (mscounter::deadlineAfter (0xffffff00u, 4000), 0xffffff00u + 4000u);
    EXPECT_EQ (mscounter::deadlineAfter (500, -20), 500u);
}
