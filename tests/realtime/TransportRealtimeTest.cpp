#include "engine/Lfo.h"
#include "engine/TapeTransport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>

// The engine's per-sample HARDWARE path and every later restart or re-prepare at the same size.
TEST (RealtimeTransport, PreparedTransportAndLfoDoNotAllocate)
{
    auto tape = std::make_unique<TapeTransport>();
    tape->prepare (524352);
    Lfo lfo;
    double sum = 0.0;

    {
        testsupport::CountAllocations counter;

        for (int shape = 0; shape < 4; ++shape)
        {
            lfo.setParameters (3.0f, 0.5f, shape);

            for (int n = 0; n < 20000; ++n)
            {
                const double control = 0.3 + 0.25 * lfo.tick();
                tape->advance (tape->speedForControl (control));
                sum += tape->ageForDistance (15360.0, 0) + tape->ageForDistance (65536.0, 1);
            }
        }

        sum += tape->ageForDistance (1000.0, 0);   // a jump: bisection
        sum += tape->controlForSpeed (1.37) + tape->distanceForAge (524351);
        tape->restart();
        tape->prepare (524352);

        EXPECT_EQ (counter.count(), 0u);
    }

    EXPECT_GT (sum, 0.0);
}

// The panel builds both on the stack only to evaluate the curve and a few LFO values.
TEST (RealtimeTransport, CurveOnlyTransportDoesNotAllocate)
{
    testsupport::CountAllocations counter;
    double sum = 0.0;

    {
        TapeTransport tape;
        tape.prepare (0);
        Lfo lfo;
        sum += tape.speedForControl (0.4 + 0.1 * lfo.tick()) + tape.controlForSpeed (1.8);
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (sum, 0.0);
}
