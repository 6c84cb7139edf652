/*
 * Drives a resampler and a filter cascade through 400 uneven calls at each of four rate pairs and
 * expects no allocation. The buffers, the reserve and the voicing snapshot are made before the
 * counter starts, or their own allocations would be counted. The last checks make sure that output
 * was really produced and stayed finite.
 */
#include "engine/BiquadCascade.h"
#include "engine/SincResampler.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Once prepared and reserved, nothing the audio thread does with a resampler or a cascade may
// allocate: not blocks beyond the reserve, not a starved maxOut, not a reset or a new voicing.
TEST (RealtimeResampler, ProcessingNeverAllocates)
{
    const double rates[][2] = { { 44100.0, 32000.0 }, { 32000.0, 48000.0 }, { 192000.0, 32000.0 },
                                { 32000.0, 192000.0 } };

    for (const auto& rate : rates)
    {
        SincResampler r (rate[0], rate[1]);
        r.reserve (256);

        std::vector<double> in (4096), out (30000);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = std::sin (0.01 * (double) i);

        BiquadCascade cascade;
        VoicingSet set { 0.2, 0.4, 0.2, 1.0, -0.5, 0.3, 0.2, 0.4, 0.2, 1.0, -0.4, 0.2, 0.2, 0.4, 0.2, 1.0, -0.3, 0.1 };
        const auto snapshot = makeVoicingSnapshot (set);

        int total = 0;
        double sum = 0.0;
        testsupport::CountAllocations counter;

        for (int call = 0; call < 400; ++call)
        {
            // Sizes run from 0 to 299, plus 3000 on every fortieth call, far beyond the 256
            // reserved. Call 40 gives 1480 % 300 + 3000 = 3280; the largest possible, 3299, still
            // fits the 4096 inputs.
            const int numIn = (call * 37) % 300 + (call % 40 == 0 ? 3000 : 0);
            // Every third call has room for two outputs, however much input arrives.
            const int maxOut = call % 3 == 0 ? 2 : (int) out.size();
            r.setDelayOffset ((call % 9) * 0.9);
            const int written = r.process (out.data(), maxOut, in.data(), numIn);
            total += written;

            cascade.load (snapshot);
            for (int i = 0; i < written; ++i)
                sum += cascade.process (out[(size_t) i]);

            if (call == 200)
            {
                r.reset();
                cascade.clear();
            }
        }

        EXPECT_EQ (counter.count(), 0u) << rate[0] << " -> " << rate[1];
        EXPECT_GT (total, 0);
        EXPECT_TRUE (std::isfinite (sum));
    }
}
