#include "engine/DelayEngine.h"
#include "engine/WideVectors.h"
#include "support/EngineDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using testsupport::EngineDriver;
using testsupport::EngineOutput;

namespace
{
    constexpr double rate = 48000.0;

    // Every output sample finite, inside the output clamp and never subnormal; answers the peak.
    double checkOutputs (const EngineOutput& out, const char* what)
    {
        double peak = 0.0;

        for (const auto* channel : { &out.left, &out.right, &out.echoLeft, &out.echoRight })
            for (size_t i = 0; i < channel->size(); ++i)
            {
                const double x = (*channel)[i];
                EXPECT_TRUE (std::isfinite (x) && std::abs (x) <= 2.0) << what << " at " << i << ": " << x;
                EXPECT_FALSE (testsupport::isSubnormal (x)) << what << " at " << i;

                if (! std::isfinite (x) || std::abs (x) > 2.0 || testsupport::isSubnormal (x))
                    return std::numeric_limits<double>::infinity();

                peak = std::max (peak, std::abs (x));
            }

        return peak;
    }

    // Runs `seconds` of silence in pieces; answers the peak of the last `tailSeconds`.
    double runSilence (EngineDriver& driver, double seconds, double tailSeconds, const char* what)
    {
        const int piece = (int) rate;
        double tailPeak = 0.0;

        for (double done = 0.0; done < seconds; done += 1.0)
        {
            EngineOutput out;
            driver.run (std::vector<double> ((size_t) piece, 0.0), {}, out);
            const double peak = checkOutputs (out, what);

            if (done + 1.0 > seconds - tailSeconds)
                tailPeak = std::max (tailPeak, peak);
        }

        return tailPeak;
    }

    std::vector<double> noise (size_t n, double amplitude, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<double> d (-amplitude, amplitude);
        std::vector<double> v (n);
        for (auto& x : v)
            x = d (generator);
        return v;
    }
}

// Minutes of silence in either emulation: the tails decay into nothing and no state falls into
// subnormal numbers on the way (the outputs would show them first).
TEST (DelayEngineRobustness, MinutesOfSilence)
{
    for (const int emulation : { 1, 0 })
    {
        EngineDriver driver (rate, 512, false, true);
        driver.params().emulation = emulation;
        driver.params().recircA = driver.params().recircB = 0.6f;   // loop gain about 0.5: the tails decay
        driver.params().lfoDepth = 0.5f;
        driver.setEcho (emulation == 0);

        EngineOutput start;
        driver.run (noise (4800, 0.5, 1), {}, start);
        const double tail = runSilence (driver, 150.0, 10.0, emulation == 0 ? "hardware" : "modern");

        // What stays is the emulated unit's own noise: the converters' dither, and in HARDWARE
        // the record and output dither too, recirculated (below -70 dBFS).
        EXPECT_LT (tail, emulation == 0 ? 3e-4 : 1e-4) << "emulation " << emulation;
    }
}

// Bursts of NaN, infinities and absurd values on the main and AUX inputs never reach the
// outputs or the memory; afterwards the engine behaves as if they had been silence.
TEST (DelayEngineRobustness, NonFiniteBurstsAreScrubbed)
{
    const double bad[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 1e300, -1e300, 5e-320 };

    for (const int emulation : { 1, 0 })
    {
        EngineDriver driver (rate, 512);
        auto& p = driver.params();
        p.emulation = emulation;
        p.ramMode = 0;
        p.recircA = p.recircB = 0.8f;
        p.sidechainEnable = 1;
        p.inMixAux = p.outMixAux = 0.8f;

        auto input = noise ((size_t) rate, 0.3, 2);
        auto aux = noise ((size_t) rate, 0.3, 3);
        for (size_t i = 1000; i < input.size(); i += 997)
            for (size_t k = 0; k < 40 && i + k < input.size(); ++k)
            {
                input[i + k] = bad[(i + k) % 6];
                aux[i + 500 < aux.size() ? i + 500 : i] = bad[(i + k + 3) % 6];
            }

        EngineOutput out;
        driver.run (input, {}, out, 0, {}, &aux);
        checkOutputs (out, "bursts");

        for (const auto& channel : driver.engine->getCore().memory)
            for (const double x : channel)
                ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0);

        // Recovery: the recirculation dies away, then a pulse echoes as on a fresh engine.
        p.recircA = p.recircB = 0.0f;
        EXPECT_LT (runSilence (driver, 3.0, 1.0, "after bursts"), 1e-3) << "emulation " << emulation;

        std::vector<double> pulse ((size_t) (0.2 * rate), 0.0);
        testsupport::addWavelet (pulse, 0.02 * rate, rate, 0.02, 2000.0, 0.0005);
        const auto echoOf = [&] (EngineDriver& d)
        {
            EngineOutput o;
            d.run (pulse, {}, o);
            return testsupport::findCopy (o.left, pulse, 0.02 * rate, 0.02 * rate + (32.0 * 128.0 + 1.0) * 1.5, 3).gain;
        };

        EngineDriver fresh (rate, 512);
        fresh.params() = p;
        fresh.idle (4800);
        EXPECT_NEAR (echoOf (driver), echoOf (fresh), 0.01) << "emulation " << emulation;
    }
}

// 0 dBFS noise with both recirculations at full drives every routing into its limits: the
// outputs stay finite and inside the clamp, and the memory empties again once the feedback is
// turned down.
// The input stage takes a non-finite sample as silence and clamps the others to the input limit,
// on every sample of a block, in each of its forms: the outputs of inputs full of such samples
// are those of the same inputs cleaned beforehand, bit for bit.
TEST (DelayEngineRobustness, InputsAreScrubbedAsCleanedInputsWouldBe)
{
    struct Case
    {
        const char* name;
        int block;
        bool withAux, gain20dB, wide;
    };

    const Case cases[] {
        { "pairs", 512, true, false, false },
        { "wide", 512, true, false, true },
        { "odd block, wide", 37, true, true, true },
        { "odd block, pairs", 37, true, true, false },
        { "no aux, wide", 64, false, false, true },
    };

    const double limit = DelayEngine::inputLimit;
    const double bad[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 1e300, -1e300, limit * 1.01, -limit - 0.5, -0.0 };
    const auto cleaned = [limit] (double x) { return std::isfinite (x) ? std::clamp (x, -limit, limit) : 0.0; };

    auto left = noise (9000, 0.3, 4), right = noise (9000, 0.3, 5), aux = noise (9000, 0.3, 6);

    for (size_t i = 0; i < left.size(); i += 3)
    {
        left[i] = bad[i % 8];
        right[(i + 1) % right.size()] = bad[(i / 3) % 8];
        aux[(i + 2) % aux.size()] = bad[(i / 3 + 5) % 8];
    }

    std::vector<double> cleanLeft, cleanRight, cleanAux;

    for (size_t i = 0; i < left.size(); ++i)
    {
        cleanLeft.push_back (cleaned (left[i]));
        cleanRight.push_back (cleaned (right[i]));
        cleanAux.push_back (cleaned (aux[i]));
    }

    for (const auto& c : cases)
    {
        if (c.wide && ! widevectors::available())
            continue;

        const auto render = [&c] (const std::vector<double>& l, const std::vector<double>& r, const std::vector<double>& a)
        {
            widevectors::setAllowed (c.wide);
            EngineDriver driver (rate, c.block);
            auto& p = driver.params();
            p.sidechainEnable = c.withAux ? 1 : 0;
            p.inMixAux = p.outMixAux = 0.8f;
            p.inGain20dB = p.auxGain20dB = c.gain20dB ? 1 : 0;
            EngineOutput out;
            driver.run (l, r, out, c.block, {}, c.withAux ? &a : nullptr);
            widevectors::setAllowed (true);
            return out;
        };

        const auto raw = render (left, right, aux), clean = render (cleanLeft, cleanRight, cleanAux);

        for (const auto channel : { &EngineOutput::left, &EngineOutput::right })
        {
            ASSERT_EQ ((raw.*channel).size(), (clean.*channel).size()) << c.name;

            for (size_t i = 0; i < (raw.*channel).size(); ++i)
                ASSERT_EQ (std::bit_cast<uint64_t> ((raw.*channel)[i]), std::bit_cast<uint64_t> ((clean.*channel)[i]))
                    << c.name << ", sample " << i;
        }
    }
}

TEST (DelayEngineRobustness, FullScaleNoiseWithFullRecirculation)
{
    for (const int emulation : { 1, 0 })
        for (int algorithm = 0; algorithm < 6; ++algorithm)
        {
            EngineDriver driver (rate, 512, false, true);
            auto& p = driver.params();
            p.emulation = emulation;
            p.algorithm = algorithm;
            p.ramMode = 0;
            p.recircA = p.recircB = 1.0f;
            p.inGain20dB = 1;
            p.outMixMaster = 1.0f;
            driver.setEcho (algorithm % 2 == 1);

            EngineOutput out;
            driver.run (noise ((size_t) (1.5 * rate), 1.0, 4 + (unsigned) algorithm), {}, out);
            const double peak = checkOutputs (out, "noise");
            EXPECT_GT (peak, 0.5);

            p.recircA = p.recircB = 0.0f;
            p.inGain20dB = 0;
            EXPECT_LT (runSilence (driver, 2.0, 1.0, "after noise"), 1e-3)
                << "emulation " << emulation << " algorithm " << algorithm;
        }
}
