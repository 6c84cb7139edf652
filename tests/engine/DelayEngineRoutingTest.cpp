#include "engine/DelayEngine.h"
#include "support/EngineDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testsupport::EngineDriver;
using testsupport::findCopy;

namespace
{
    // The two memory channels of the routing table at the resolution of the test delays, driven
    // by one impulse: what each channel records at each tick (a multiple of `quantum`), and so
    // what each tap plays one delay later.
    struct RoutingModel
    {
        static constexpr int quantum = 640;   // gcd of the two delays

        int algorithm;
        int delayA, delayB;        // ticks
        double master, fbA, fbB;   // input master and the feedback gains of the core
        std::vector<double> ch0, ch1;

        void build (int horizon)
        {
            const int n = horizon / quantum + 1;
            ch0.assign ((size_t) n, 0.0);
            ch1.assign ((size_t) n, 0.0);

            for (int k = 0; k < n; ++k)
            {
                const double x = k == 0 ? 1.0 : 0.0;
                const double readA = at (ch0, k - delayA / quantum);
                const double readB = at (ch1, k - delayB / quantum);
                const double a = fbA * readA, b = fbB * readB;
                double u0 = 0.0, u1 = 0.0;

                switch (algorithm)
                {
                    case DelayCore::classic:
                    case DelayCore::reverb:   u0 = u1 = master * (x + a + b); break;
                    case DelayCore::parallel: u0 = master * (x + a); u1 = master * (x + b); break;
                    case DelayCore::series:   u0 = master * (x + a); u1 = master * b + readA; break;
                    case DelayCore::pingPong: u0 = master * (x + b); u1 = master * a; break;
                    default:                  u0 = master * (x + b); u1 = master * (x + a); break;
                }

                ch0[(size_t) k] = u0;
                ch1[(size_t) k] = u1;
            }
        }

        static double at (const std::vector<double>& v, int k) { return k >= 0 ? v[(size_t) k] : 0.0; }

        // What tap A or B plays at output tick t.
        double tap (bool a, int t) const { return a ? at (ch0, (t - delayA) / quantum) : at (ch1, (t - delayB) / quantum); }
    };

    double loadedPot (double t, double load)
    {
        const double rp = t * 25000.0 * load / (t * 25000.0 + load);
        return rp / ((1.0 - t) * 25000.0 + rp);
    }
}

// Each algorithm's repeats fall where its routing table puts them and are as loud as it says:
// tap A (left) plays channel 0 and tap B (right) channel 1, each channel recording the input and
// the feedback of the taps its row names. Amplitudes are relative to tap A's first echo.
TEST (DelayEngineRouting, RepeatsFollowTheRoutingTable)
{
    const char* names[] { "Classic", "Reverb", "Parallel", "Series", "Ping-Pong", "Criss-X" };
    const double rate = 48000.0;
    const int delayA = 1920, delayB = 3200;    // steps 38 and 51 of the 256 ms mode: 60 and 100 ms
    const int horizon = 16000;                 // 500 ms
    const double feedbackScale = 43.0 / 110.0;

    std::vector<double> pulse ((size_t) (0.04 * rate), 0.0);
    const double centre = 0.02 * rate;
    testsupport::addWavelet (pulse, centre, rate, 0.02, 500.0, 0.0015);

    for (int algorithm = 0; algorithm < 6; ++algorithm)
    {
        EngineDriver driver (rate, 512);
        auto& p = driver.params();
        p.ramMode = 0;
        p.delayAStep = 38;
        p.delayBStep = 51;
        p.algorithm = algorithm;
        p.inMixIn = 1.0f;
        p.inMixMaster = 0.5f;     // (25000 x 0.15 + 680) / 4300
        p.recircA = 1.0f;         // gain 1
        p.recircB = 0.75f;        // wiper 0.45 of the 22 kOhm-loaded pot
        p.outMixA = p.outMixB = 1.0f;
        p.outMixIn = 1.0f;

        RoutingModel model { algorithm, delayA, delayB, 4430.0 / 4300.0, feedbackScale,
                             loadedPot (0.45, 22000.0) * feedbackScale, {}, {} };
        model.build (horizon);

        std::vector<double> input ((size_t) ((horizon / 32000.0 + 0.06) * rate), 0.0);
        std::copy (pulse.begin(), pulse.end(), input.begin());
        const auto out = driver.run (input);

        const auto dry = findCopy (out.left, pulse, centre, centre, 4);
        const auto position = [&] (int ticks) { return dry.position + (ticks + 1.0) * rate / 32000.0; };
        const double first = findCopy (out.left, pulse, centre, position (delayA), 3).gain / model.tap (true, delayA);
        // The tap's output mix (55/28 at full) and the output stage's 1/1.82.
        ASSERT_NEAR (first, 55.0 / 28.0 / 1.82, 0.02) << names[algorithm];

        for (int t = RoutingModel::quantum; t <= horizon; t += RoutingModel::quantum)
            for (const bool tapA : { true, false })
            {
                const double expected = model.tap (tapA, t) * first;
                const double measured = findCopy (tapA ? out.left : out.right, pulse, centre, position (t), 3).gain;
                EXPECT_NEAR (measured, expected, 0.01 * first + 0.02 * std::abs (expected))
                    << names[algorithm] << (tapA ? " tap A" : " tap B") << " at " << t / 32.0 << " ms";
            }
    }
}
