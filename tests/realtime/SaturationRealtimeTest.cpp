/*
 * Runs the converter and saturation models sample by sample inside a counted scope and expects no
 * allocation, even across resets and non-finite input. Preparation and shape setup come before the
 * counter starts. The sums must end finite, so a NaN or an infinity fed in may not reach the
 * summed output.
 */
#include "engine/ConverterModel.h"
#include "engine/HysteresisModel.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (RealtimeConverter, ConversionsResetsAndHandOversDoNotAllocate)
{
    ConverterModel a, b;
    a.prepare (32000.0, 0x5eed0075a);
    b.prepare (32000.0, 0x5eed0075b);
    double sum = 0.0;

    testsupport::CountAllocations counter;

    for (int i = 0; i < 64000; ++i)
    {
        const double x = (i % 5000 == 0) ? std::numeric_limits<double>::quiet_NaN() : 0.9 * std::sin (i * 0.001);
        // Flips every 16000 samples, so the run covers both modes twice and the switches between
        // them.
        a.hardware = b.hardware = (i / 16000) % 2 == 1;
        sum += a.process (x);
        // a has to run first, so that the dither b takes over belongs to the same sample.
        b.handOverDither (a.lastDither);
        sum += b.process (x);

        if (i % 20000 == 0)
        {
            a.reset();
            b.reset();
        }
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

TEST (RealtimeSaturation, ClippersCubicStagesAndHysteresisDoNotAllocate)
{
    AdaaSoftClipper first, second;
    first.setShape (AdaaSoftClipper::firstStageShape);
    second.setShape (AdaaSoftClipper::secondStageShape);
    ChannelRampPair drives;
    drives.prepare (48000.0);
    HysteresisModel model;
    model.prepare (48000.0);
    double sum = 0.0;

    testsupport::CountAllocations counter;

    for (int i = 0; i < 96000; ++i)
    {
        // Alternates between two channels, while both clippers see every sample.
        const int ch = i & 1;
        double x = (i == 4321) ? std::numeric_limits<double>::infinity() : 4.0 * std::sin (i * 0.002);
        x = second.process (first.process (x) * 0.5494505494505495);
        x = drives.saturate (x, ch);
        model.process (x, ch);
        sum += x;

        if (i % 30000 == 0)
        {
            model.reset();
            first.reset();
            second.reset();
        }
    }

    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}
