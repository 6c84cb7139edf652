/*
 * Takes two linked smoothers and a single one through 40 blocks of new targets and per-sample
 * reads, and expects no allocation. Each block sets the targets first, then tells the pair which
 * of them started, and only then reads values.
 */
#include "engine/ControlSmoother.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

TEST (RealtimeSmoothing, TargetsLinksAndGlidesDoNotAllocate)
{
    ControlSmoother a, b, single;
    a.prepare (32000.0);
    b.prepare (32000.0);
    single.prepare (48000.0);
    LinkedSmootherPair pair (rolloffHzFromKnob, rolloffLog2FromKnob, hzFromLog2, rolloffKnobFromLog2);
    double sum = 0.0;

    testsupport::CountAllocations counter;

    for (int block = 0; block < 40; ++block)
    {
        // Alternate the pair between its ends so that every block starts a new link.
        const double ka = (block & 1) ? 1.0 : 0.0;
        // Blocks 9, 19, 29 and 39 pass the jump flag, so both kinds of target change are counted.
        const bool jump = (block % 10) == 9;
        // a and b always head for opposite ends, ka and 1 - ka.
        const bool startedA = a.setTarget (rolloffHzFromKnob (ka), ka, 64, jump);
        const bool startedB = b.setTarget (rolloffHzFromKnob (1.0 - ka), 1.0 - ka, 64, jump);
        pair.update (a, b, startedA, startedB, block % 3 == 0);
        single.setTarget (outputMixTapGain (ka), ka, 96, jump);

        for (int i = 0; i < 64; ++i)
        {
            double va = 0.0, vb = 0.0;
            pair.nextValues (a, b, &ControlSmoother::nextRolloffHz, va, vb);
            sum += va + vb + single.nextTapGain() + single.nextValue ([] (double p) { return p * p; });
        }
    }

    pair.clear();
    single.jumpTo (0.0, outputMixTapKnobFromDb (-6.0));

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_GT (sum, 0.0);
}
