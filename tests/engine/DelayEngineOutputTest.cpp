#include "engine/DelayEngine.h"
#include "engine/WideVectors.h"
#include "support/EngineDriver.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using testsupport::addWavelet;
using testsupport::EngineDriver;
using testsupport::EngineOutput;
using testsupport::findCopy;

namespace
{
    constexpr double rate = 48000.0;
    constexpr double centre = 0.02 * rate;
    constexpr double echoA = centre + (32.0 * 128.0 + 1.0) * 1.5;   // step 60 in the 256 ms mode
    constexpr double echoB = centre + (32.0 * 60.0 + 1.0) * 1.5;    // step 38

    std::vector<double> pulseShape()
    {
        std::vector<double> v ((size_t) (2.0 * centre), 0.0);
        addWavelet (v, centre, rate, 0.02, 2000.0, 0.0005);
        return v;
    }

    std::vector<double> withPulse (double seconds)
    {
        std::vector<double> v ((size_t) (seconds * rate), 0.0);
        const auto p = pulseShape();
        std::copy (p.begin(), p.end(), v.begin());
        return v;
    }

    double gainAt (const std::vector<double>& channel, double at)
    {
        return findCopy (channel, pulseShape(), centre, at, 3).gain;
    }

    void useShortDelays (EngineParams& p)
    {
        p.ramMode = 0;
        p.delayAStep = 60;
        p.delayBStep = 38;
    }
}

// With the outputs set to separate, the main pair keeps the dry signal and the Echo pair carries
// both taps, panned and mixed as they were on the main pair. An Echo bus narrower than the main
// bus carries nothing and leaves the echoes on the main pair.
TEST (DelayEngineOutput, SeparateOutputsMoveTheEchoesToTheEchoPair)
{
    EngineDriver combined (rate, 512);
    useShortDelays (combined.params());
    const auto reference = combined.run (withPulse (0.2));

    EngineDriver separate (rate, 512, true, true);
    useShortDelays (separate.params());
    EngineOutput out;
    separate.run (withPulse (0.2), {}, out);

    const double gainA = gainAt (reference.left, echoA), gainB = gainAt (reference.right, echoB);
    ASSERT_GT (gainA, 0.2);
    EXPECT_NEAR (gainAt (out.echoLeft, echoA), gainA, 0.005);
    EXPECT_NEAR (gainAt (out.echoRight, echoB), gainB, 0.005);
    EXPECT_LT (std::abs (gainAt (out.left, echoA)), 0.002);
    EXPECT_LT (std::abs (gainAt (out.right, echoB)), 0.002);
    EXPECT_NEAR (gainAt (out.left, centre), gainAt (reference.left, centre), 1e-9);   // the dry signal

    EngineDriver narrow (rate, 512, true, true);
    useShortDelays (narrow.params());
    narrow.params().echoNumChannels = 1;
    EngineOutput narrowOut;
    narrow.run (withPulse (0.2), {}, narrowOut);
    EXPECT_NEAR (gainAt (narrowOut.left, echoA), gainA, 0.005);
    EXPECT_EQ (*std::max_element (narrowOut.echoLeft.begin(), narrowOut.echoLeft.end()), 0.0);
}

// An Echo bus that the buffer does not hold, however it is described (beyond the last channel,
// negative, or with counts that overflow when added), is ignored: the channels outside the main
// pair stay as they were and the echoes stay on the main pair.
TEST (DelayEngineOutput, EchoBusOutsideTheBufferIsIgnored)
{
    constexpr int most = std::numeric_limits<int>::max();
    struct Case { int first; int count; };
    const Case cases[] = { { 2, 3 }, { 4, 2 }, { -1, 2 }, { 2, most }, { most, 2 }, { most - 1, most } };

    EngineDriver combined (rate, 512);
    useShortDelays (combined.params());
    const auto reference = combined.run (withPulse (0.2));

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, 512, true, true);   // four channels, the last two zeroed per block
        useShortDelays (driver.params());
        driver.params().echoFirstChannel = c.first;
        driver.params().echoNumChannels = c.count;
        EngineOutput out;
        driver.run (withPulse (0.2), {}, out);

        EXPECT_EQ (out.left, reference.left) << c.first << ", " << c.count;
        EXPECT_EQ (out.right, reference.right) << c.first << ", " << c.count;
        EXPECT_EQ (out.echoLeft, std::vector<double> (out.left.size(), 0.0)) << c.first << ", " << c.count;
        EXPECT_EQ (out.echoRight, std::vector<double> (out.left.size(), 0.0)) << c.first << ", " << c.count;
    }
}

// Delay bypass with combined outputs replaces the main mix by the mono input mix (IN by its
// input mix and master) x 55/31; the echoes fall silent and the tap meters read 0. With separate
// outputs the Echo pair falls silent and the main pair keeps the dry signal.
TEST (DelayEngineOutput, DelayBypass)
{
    for (const bool separateOutputs : { false, true })
    {
        EngineDriver driver (rate, 512, true, separateOutputs);
        useShortDelays (driver.params());
        driver.idle (4800);
        driver.params().delayBypass = 1;
        driver.idle (4800);

        EngineOutput out;
        driver.run (withPulse (0.2), {}, out);

        // 0.18450536 x 2.7744186 for the input mix and master at 0.75, the output stage's 1/1.82.
        const double bypassed = 0.18450536 * 2.7744186 * 55.0 / 31.0 / 1.82;
        const double dry = 1.8179135 / 1.82;   // Output Mix In at 0.593
        EXPECT_NEAR (gainAt (out.left, centre), separateOutputs ? dry : bypassed, 0.005) << separateOutputs;
        EXPECT_NEAR (gainAt (out.right, centre), separateOutputs ? dry : bypassed, 0.005) << separateOutputs;
        EXPECT_LT (std::abs (gainAt (out.left, echoA)), 0.002) << separateOutputs;

        if (separateOutputs)
        {
            EXPECT_LT (std::abs (gainAt (out.echoLeft, echoA)), 0.002);
        }

        EXPECT_EQ (driver.engine->tapALevel.load(), 0.0f);
        EXPECT_EQ (driver.engine->tapBLevel.load(), 0.0f);
    }
}

// Mute Output A silences tap A on both outputs within 5 ms and leaves tap B and the dry signal.
TEST (DelayEngineOutput, MuteOutputASilencesOnlyTapA)
{
    EngineDriver plain (rate, 512);
    useShortDelays (plain.params());
    const auto reference = plain.run (withPulse (0.2));

    EngineDriver muted (rate, 512);
    useShortDelays (muted.params());
    muted.params().muteOutA = 1;
    const auto out = muted.run (withPulse (0.2));

    EXPECT_LT (std::abs (gainAt (out.left, echoA)), 0.002);
    EXPECT_NEAR (gainAt (out.right, echoB), gainAt (reference.right, echoB), 1e-6);
    EXPECT_NEAR (gainAt (out.left, centre), gainAt (reference.left, centre), 1e-6);
}

// The overload detector follows the negative excursions of the main output: -1.7 turns the lower
// state on (counted once per sub-block), +1.7 does not, -1.9 also counts as an upper overload.
TEST (DelayEngineOutput, OverloadFollowsNegativePeaks)
{
    struct Case { double peak; int state; int low; int high; };
    const Case cases[] = { { -1.7, 1, 1, 0 }, { 1.7, 0, 0, 0 }, { -1.9, 1, 1, 1 }, { -1.5, 0, 0, 0 } };

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, 64);
        driver.params().outMixIn = 1.0f;   // dry gain 10
        driver.idle (640);

        auto& engine = *driver.engine;
        const int low = engine.overloadCountLow.load(), high = engine.overloadCountHigh.load();

        std::vector<double> block (64, 0.0);
        block[61] = block[62] = block[63] = c.peak / 10.0;
        EngineOutput out;
        driver.run (block, {}, out, 64);

        EXPECT_EQ (engine.overloadState.load(), c.state) << c.peak;
        EXPECT_EQ (engine.overloadCountLow.load() - low, c.low) << c.peak;
        EXPECT_EQ (engine.overloadCountHigh.load() - high, c.high) << c.peak;

        driver.idle (48000);   // the envelope releases
        EXPECT_EQ (engine.overloadState.load(), 0) << c.peak;
    }
}

// The tape meter reads the level going into the memory (-120 dB with nothing recorded), the clip
// counter counts sub-blocks that reached full scale, and the AUX presence follows the sidechain.
TEST (DelayEngineOutput, TapeAndSidechainMeters)
{
    EngineDriver driver (rate, 512);
    auto& engine = *driver.engine;
    driver.idle (4800);
    EXPECT_EQ (engine.headroom.decibels(), -120.0f);

    // 0.1 into the memory after the input mix (0.1845) and master (2.7744): -25.8 dB.
    std::vector<double> tone (9600);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.1 * std::sin (2.0 * 3.14159265358979323846 * 500.0 * (double) i / rate);
    driver.run (tone);
    EXPECT_NEAR (engine.headroom.decibels(), 20.0 * std::log10 (0.1 * 0.18450536 * 2.7744186), 0.3);
    EXPECT_EQ (engine.clipCount.load(), 0);

    driver.params().inGain20dB = 1;
    for (auto& x : tone)
        x *= 2.0;
    driver.run (tone);
    EXPECT_GT (engine.clipCount.load(), 0);
    EXPECT_GT (engine.headroom.decibels(), -0.1f);

    std::vector<double> aux (4800, 0.0);
    for (size_t i = 0; i < aux.size(); ++i)
        aux[i] = 0.01 * std::sin (0.05 * (double) i);

    EngineOutput out;
    driver.run (std::vector<double> (4800, 0.0), {}, out, 0, {}, &aux);
    EXPECT_EQ (engine.sidechainPresent.load(), 1);
    driver.idle (9600);   // 200 ms: 0.01 decays below 0.000501 in 150 ms, whatever the block size
    EXPECT_EQ (engine.sidechainPresent.load(), 0);

    driver.run (std::vector<double> (4800, 0.0), {}, out, 32, {}, &aux);
    EXPECT_EQ (engine.sidechainPresent.load(), 1);
    driver.idle (9600, 2048);
    EXPECT_EQ (engine.sidechainPresent.load(), 0);
}

// Each Gain 20dB switch raises what its input puts into the memory by 443 / 43 (20.26 dB), as
// the tape meter reads it.
TEST (DelayEngineOutput, Gain20dBSwitchesRaiseWhatTheirInputRecords)
{
    struct Case { const char* name; bool aux; };
    const Case cases[] = { { "main", false }, { "aux", true } };

    std::vector<double> tone (9600), silence (9600, 0.0);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.004 * std::sin (2.0 * 3.14159265358979323846 * 500.0 * (double) i / rate);

    for (const auto& c : cases)
    {
        EngineDriver driver (rate, 512);
        auto& p = driver.params();
        p.sidechainEnable = c.aux ? 1 : 0;
        p.inMixAux = c.aux ? 1.0f : 0.0f;
        p.inMixIn = c.aux ? 0.0f : p.inMixIn;

        float levels[2] {};

        for (int on = 0; on < 2; ++on)
        {
            (c.aux ? p.auxGain20dB : p.inGain20dB) = (uint8_t) on;
            EngineOutput out;
            driver.run (c.aux ? silence : tone, {}, out, 0, {}, c.aux ? &tone : nullptr);
            levels[on] = driver.engine->headroom.decibels();
        }

        EXPECT_GT (levels[0], -80.0f) << c.name;
        EXPECT_NEAR (levels[1] - levels[0], 20.0 * std::log10 (443.0 / 43.0), 0.5) << c.name;
    }
}

// On a mono main bus both taps reach the one channel at their full output mixes (the pans do not
// apply), and so does the dry signal.
TEST (DelayEngineOutput, MonoMainBusCarriesBothTaps)
{
    EngineDriver stereo (rate, 512);
    useShortDelays (stereo.params());
    const auto reference = stereo.run (withPulse (0.2));

    auto engine = std::make_unique<DelayEngine>();
    engine->setCalibration (CalibrationTable::identity());
    engine->prepare (rate, 512);
    useShortDelays (engine->params);

    const auto input = withPulse (0.2);
    juce::AudioBuffer<double> buffer (1, 512);
    std::vector<double> mono;

    for (size_t start = 0; start < input.size(); start += 512)
    {
        const int n = (int) std::min ((size_t) 512, input.size() - start);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, input[start + (size_t) i]);
        engine->process (buffer, nullptr, nullptr, n, 1);
        for (int i = 0; i < n; ++i)
            mono.push_back (buffer.getSample (0, i));
    }

    EXPECT_NEAR (gainAt (mono, centre), gainAt (reference.left, centre), 0.002);
    EXPECT_NEAR (gainAt (mono, echoA), gainAt (reference.left, echoA), 0.002);
    EXPECT_NEAR (gainAt (mono, echoB), gainAt (reference.right, echoB), 0.002);
}

// The AVX2 drives (two stereo samples per register) give the SSE2 drives' output bit for bit,
// also while the Hardware weight ramps sample by sample and while the Echo pair fades in and out,
// so that one sample of a register pair saturates the Echo pair and the other does not.
TEST (DelayEngineOutput, WideDrivesMatchTheReference)
{
    if (! widevectors::available())
        GTEST_SKIP() << "the processor has no AVX2";

    const auto render = [] (bool wide)
    {
        widevectors::setAllowed (wide);
        EngineDriver driver (rate, 37, false, true);
        auto& p = driver.engine->params;
        p.delayAStep = p.delayBStep = 20;
        p.recircA = 0.9f;

        std::vector<double> input ((size_t) (0.3 * rate));

        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 1.8 * std::sin (0.013 * (double) i) * std::sin (0.0007 * (double) i);

        EngineOutput out;
        driver.run (input, {}, out, 37, [] (long long at, EngineParams& params)
        {
            params.emulation = (at / 2000) % 2 == 0 ? 0 : 1;
            params.echoBusEnabled = (at / 3100) % 2 == 0 ? 1 : 0;
        });

        widevectors::setAllowed (true);
        return out;
    };

    const auto reference = render (false), wide = render (true);

    for (const auto channel : { &EngineOutput::left, &EngineOutput::right, &EngineOutput::echoLeft, &EngineOutput::echoRight })
    {
        ASSERT_EQ ((reference.*channel).size(), (wide.*channel).size());

        for (size_t i = 0; i < (reference.*channel).size(); ++i)
            ASSERT_EQ (std::bit_cast<uint64_t> ((wide.*channel)[i]), std::bit_cast<uint64_t> ((reference.*channel)[i])) << i;
    }
}

// With every output control at rest the output stage runs its own loop over constant controls.
// The outputs (and the overload counts) must be those of the loop for moving controls: the
// moving run changes the sidechain's dry level on every block while the sidechain is off, which
// keeps the controls moving without changing what any of them gives. The resting loop runs in
// both its forms (SSE2, and VEX where the processor has AVX2). Some cases switch the separate
// outputs after resting blocks: the Echo pair the resting loop left out must come back, and go.
TEST (DelayEngineOutput, ControlsAtRestGiveWhatMovingControlsGive)
{
    struct Case
    {
        const char* name;
        int mainChannels;
        std::function<void (EngineParams&)> setUp;
        int switchSeparateAt = -1;   // the block that switches the separate outputs over
        int switchEmulationAt = -1;  // the block that switches Hardware and Modern over
        int shortBlocks = 0;         // how many blocks come first at half the length
    };

    const std::vector<Case> cases {
        { "hardware", 2, [] (EngineParams& p) { p.emulation = 0; } },
        { "modern", 2, [] (EngineParams& p) { p.emulation = 1; } },
        { "hardware, separate", 2, [] (EngineParams& p) { p.emulation = 0; p.echoBusEnabled = 1; p.panA = -0.4f; } },
        { "modern, separate", 2, [] (EngineParams& p) { p.emulation = 1; p.echoBusEnabled = 1; p.panB = 0.7f; } },
        { "bypass", 2, [] (EngineParams& p) { p.emulation = 0; p.delayBypass = 1; p.inMixMaster = 0.9f; } },
        { "phase, mutes", 2, [] (EngineParams& p) { p.phaseIn = 1; p.muteOutA = 1; p.panB = -0.5f; } },
        { "separate, bypass, mute", 2, [] (EngineParams& p) { p.echoBusEnabled = 1; p.delayBypass = 1; p.muteOutB = 1; } },
        { "one channel, hardware", 1, [] (EngineParams& p) { p.emulation = 0; } },
        { "one channel, modern, separate", 1, [] (EngineParams& p) { p.emulation = 1; p.echoBusEnabled = 1; } },
        { "hardware, separate after combined", 2, [] (EngineParams& p) { p.emulation = 0; }, 20 },
        { "modern, combined after separate", 2, [] (EngineParams& p) { p.emulation = 1; p.echoBusEnabled = 1; }, 20 },
        { "one channel, hardware, separate after combined", 1, [] (EngineParams& p) { p.emulation = 0; }, 20 },
        { "one channel, hardware, combined after separate", 1, [] (EngineParams& p) { p.emulation = 0; p.echoBusEnabled = 1; }, 20 },
        { "modern after hardware", 2, [] (EngineParams& p) { p.emulation = 0; }, -1, 20 },
        { "hardware after modern, separate", 2, [] (EngineParams& p) { p.emulation = 1; p.echoBusEnabled = 1; }, -1, 20 },
        { "hardware, longer blocks after short ones", 2, [] (EngineParams& p) { p.emulation = 0; }, -1, -1, 10 },
    };

    constexpr int block = 256, blocks = 40;

    const auto render = [] (const Case& c, bool moving)
    {
        auto engine = std::make_unique<DelayEngine>();
        engine->prepare (rate, block);
        auto& p = engine->params;
        useShortDelays (p);
        p.recircA = p.recircB = 0.8f;
        p.outMixMaster = 1.0f;
        p.echoFirstChannel = 2;
        p.echoNumChannels = 2;
        c.setUp (p);

        juce::AudioBuffer<double> buffer (4, block);
        std::vector<double> out;

        for (int b = 0; b < blocks; ++b)
        {
            p.outMixAux = moving && b % 2 == 1 ? 0.7f : 0.3f;
            buffer.clear();

            if (b == c.switchSeparateAt)
                p.echoBusEnabled = p.echoBusEnabled != 0 ? 0 : 1;

            if (b == c.switchEmulationAt)
                p.emulation = p.emulation != 0 ? 0 : 1;

            for (int i = 0; i < block; ++i)
            {
                const double t = (double) (b * block + i);
                // The right channel alone reaches the overload levels on the main pair.
                buffer.setSample (0, i, 0.9 * std::sin (0.021 * t));
                buffer.setSample (1, i, 1.9 * std::sin (0.017 * t + 1.0) * std::sin (0.0013 * t));
            }

            engine->process (buffer, nullptr, nullptr, b < c.shortBlocks ? block / 2 : block, c.mainChannels);

            for (int ch = 0; ch < 4; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
        }

        out.push_back ((double) engine->overloadCountLow.load());
        out.push_back ((double) engine->overloadCountHigh.load());
        return out;
    };

    std::vector<bool> forms { false };

    if (widevectors::available())
        forms.push_back (true);

    for (const auto& c : cases)
    {
        const auto moving = render (c, true);

        for (const bool wide : forms)
        {
            widevectors::setAllowed (wide);
            const auto resting = render (c, false);
            widevectors::setAllowed (true);

            ASSERT_EQ (resting.size(), moving.size()) << c.name;
            EXPECT_GT (resting.back() + resting[resting.size() - 2], 0.0) << c.name << ": the overload detector never fired";

            for (size_t i = 0; i < resting.size(); ++i)
                ASSERT_EQ (std::bit_cast<uint64_t> (resting[i]), std::bit_cast<uint64_t> (moving[i]))
                    << c.name << (wide ? ", wide" : ", SSE2") << ", value " << i;
        }
    }
}

// The output rings' runs give what their single pushes and pops give: across the wrap, into a
// full ring (the oldest samples go) and out of an emptied one (zeros). A push or pop in place
// gives the same samples where they fit or lie in one piece, and where they do not it offers no
// space or pops nothing.
TEST (DelayEngineOutput, RingRunsMatchSinglePushesAndPops)
{
    struct Step
    {
        int push, pop;
    };

    struct Case
    {
        const char* name;
        int size;
        std::vector<Step> steps;
    };

    const std::vector<Case> cases {
        { "within", 16, { { 5, 3 }, { 4, 6 } } },
        { "across the wrap", 10, { { 7, 6 }, { 8, 5 }, { 6, 9 } } },
        { "into a full ring", 8, { { 6, 0 }, { 5, 4 }, { 8, 2 } } },
        { "more than the ring holds", 6, { { 2, 1 }, { 15, 3 } } },
        { "out of an empty ring", 8, { { 3, 5 }, { 0, 2 }, { 4, 9 } } },
        { "up to the end, then from the start", 8, { { 8, 8 }, { 3, 3 } } },
        { "room in one piece, but over unread samples", 10, { { 8, 7 }, { 4, 0 }, { 6, 3 } } },
    };

    int inPlace = 0, copied = 0, pushedInPlace = 0, pushedCopied = 0;

    for (const auto& c : cases)
    {
        RingBuffer single, runs, inPlaceRuns;
        single.setSize (c.size);
        runs.setSize (c.size);
        inPlaceRuns.setSize (c.size);
        double next = 1.0;

        for (const auto& step : c.steps)
        {
            std::vector<double> pushed ((size_t) step.push);

            for (auto& x : pushed)
                x = next++;

            for (const double x : pushed)
                single.push (x);

            runs.pushRun (pushed.data(), step.push);

            // Space asked for more than is written, as the engine asks for the most a call gives.
            if (double* space = inPlaceRuns.pushSpace (step.push + 2))
            {
                std::copy (pushed.begin(), pushed.end(), space);
                inPlaceRuns.commitPushed (step.push);
                ++pushedInPlace;
            }
            else
            {
                inPlaceRuns.pushRun (pushed.data(), step.push);
                ++pushedCopied;
            }

            std::vector<double> popped ((size_t) step.pop, -1.0), poppedInPlace ((size_t) step.pop, -1.0);
            runs.popRun (popped.data(), step.pop);

            if (const double* run = inPlaceRuns.popInPlace (step.pop))
            {
                std::copy (run, run + step.pop, poppedInPlace.begin());
                ++inPlace;
            }
            else
            {
                inPlaceRuns.popRun (poppedInPlace.data(), step.pop);
                ++copied;
            }

            for (int i = 0; i < step.pop; ++i)
            {
                const double expected = single.pop();
                ASSERT_EQ (popped[(size_t) i], expected) << c.name << ", pop " << i;
                ASSERT_EQ (poppedInPlace[(size_t) i], expected) << c.name << ", in place, pop " << i;
            }
        }

        for (int i = 0; i < c.size + 1; ++i)
        {
            const double expected = single.pop();
            ASSERT_EQ (runs.pop(), expected) << c.name << ", the rest, pop " << i;
            ASSERT_EQ (inPlaceRuns.pop(), expected) << c.name << ", in place, the rest, pop " << i;
        }
    }

    EXPECT_GT (inPlace, 0);
    EXPECT_GT (copied, 0);
    EXPECT_GT (pushedInPlace, 0);
    EXPECT_GT (pushedCopied, 0);
}

// With the Echo bus present and the outputs combined, the Echo pair is written with silence,
// whatever the host's buffer held there, with the controls at rest and while one moves.
TEST (DelayEngineOutput, CombinedOutputsSilenceTheEchoBus)
{
    constexpr int block = 128;

    for (const bool moving : { false, true })
    {
        auto engine = std::make_unique<DelayEngine>();
        engine->prepare (rate, block);
        auto& p = engine->params;
        useShortDelays (p);
        p.echoFirstChannel = 2;
        p.echoNumChannels = 2;
        p.echoBusEnabled = 0;
        juce::AudioBuffer<double> buffer (4, block);

        for (int b = 0; b < 30; ++b)
        {
            p.outMixA = moving && b % 2 == 1 ? 0.5f : 0.8f;

            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, ch < 2 ? 0.5 * std::sin (0.01 * (b * block + i)) : 0.25);

            engine->process (buffer, nullptr, nullptr, block, 2);

            for (int ch = 2; ch < 4; ++ch)
                for (int i = 0; i < block; ++i)
                    ASSERT_EQ (std::bit_cast<uint64_t> (buffer.getSample (ch, i)), std::bit_cast<uint64_t> (0.0))
                        << (moving ? "moving" : "at rest") << ", block " << b << ", channel " << ch << ", sample " << i;
        }
    }
}

// While nothing the output controls depend on changes, a sub-block takes the controls of the last
// resting one instead of working them out again. Each case changes one of their inputs (a knob,
// a switch, the main bus's width, the Echo bus's presence), jumps or resets after blocks at rest,
// then rests again; its outputs must be those of a run that works the controls out on every
// block. That run flips the sidechain's dry level between +0 and -0 on every block: a different
// input each time, which gives the same target and so leaves every control at rest.
TEST (DelayEngineOutput, KeptControlsGiveWhatRecomputedControlsGive)
{
    struct Block
    {
        int mainChannels = 2;
        bool echoBus = true;
    };

    struct Case
    {
        const char* name;
        std::function<void (EngineParams&)> setUp;
        // Called before blocks 30 and 65 (the event's number, 0 or 1), on the engine and its block:
        // both taps carry echoes by then, and each change settles well before the next event.
        std::function<void (DelayEngine&, EngineParams&, Block&, int)> event;
    };

    using P = EngineParams;
    const auto none = [] (P&) {};
    const auto onParams = [] (std::function<void (P&, int)> change)
    {
        return [change] (DelayEngine&, P& p, Block&, int event) { change (p, event); };
    };

    const std::vector<Case> cases {
        { "dry level", none, onParams ([] (P& p, int e) { p.outMixIn = e == 0 ? 0.2f : 0.9f; }) },
        { "tap A level", none, onParams ([] (P& p, int e) { p.outMixA = e == 0 ? 0.3f : 1.0f; }) },
        { "tap B level", none, onParams ([] (P& p, int e) { p.outMixB = e == 0 ? 0.1f : 0.5f; }) },
        { "master", none, onParams ([] (P& p, int e) { p.outMixMaster = e == 0 ? 0.5f : 0.8f; }) },
        { "pan A", none, onParams ([] (P& p, int e) { p.panA = e == 0 ? 0.3f : -0.8f; }) },
        { "pan B", none, onParams ([] (P& p, int e) { p.panB = e == 0 ? -0.2f : 0.6f; }) },
        { "bypass input level", [] (P& p) { p.delayBypass = 1; }, onParams ([] (P& p, int e) { p.inMixIn = e == 0 ? 0.3f : 0.6f; }) },
        { "bypass master", [] (P& p) { p.delayBypass = 1; }, onParams ([] (P& p, int e) { p.inMixMaster = e == 0 ? 0.9f : 0.4f; }) },
        { "bypass aux level", [] (P& p) { p.delayBypass = 1; p.sidechainEnable = 1; },
          onParams ([] (P& p, int e) { p.inMixAux = e == 0 ? 0.7f : 0.2f; }) },
        { "sidechain", [] (P& p) { p.delayBypass = 1; p.inMixAux = 0.6f; },
          onParams ([] (P& p, int e) { p.sidechainEnable = e == 0 ? 1 : 0; }) },
        { "phase", none, onParams ([] (P& p, int e) { p.phaseIn = e == 0 ? 1 : 0; }) },
        { "mute A", none, onParams ([] (P& p, int e) { p.muteOutA = e == 0 ? 1 : 0; }) },
        { "mute B", none, onParams ([] (P& p, int e) { p.muteOutB = e == 0 ? 1 : 0; }) },
        { "delay bypass", none, onParams ([] (P& p, int e) { p.delayBypass = e == 0 ? 1 : 0; }) },
        { "emulation", none, onParams ([] (P& p, int e) { p.emulation = e == 0 ? 0 : 1; }) },
        { "separate outputs", none, onParams ([] (P& p, int e) { p.echoBusEnabled = e == 0 ? 1 : 0; }) },
        { "jump", none, onParams ([] (P& p, int e) { p.outMixA = e == 0 ? 0.4f : 0.9f; p.paramJump = 1; }) },
        { "one channel, pan moved, two again", none,
          [] (DelayEngine&, P& p, Block& b, int e)
          {
              b.mainChannels = e == 0 ? 1 : 2;
              p.panA = e == 0 ? 0.5f : p.panA;
          } },
        { "Echo bus gone and back", [] (P& p) { p.echoBusEnabled = 1; },
          [] (DelayEngine&, P&, Block& b, int e) { b.echoBus = e != 0; } },
        { "reset", [] (P& p) { p.emulation = 0; },
          [] (DelayEngine& engine, P&, Block&, int) { engine.reset(); } },
    };

    constexpr int block = 128, blocks = 100;

    const auto render = [] (const Case& c, bool recomputed)
    {
        auto engine = std::make_unique<DelayEngine>();
        engine->prepare (rate, block);
        auto& p = engine->params;
        p.ramMode = 0;
        p.delayAStep = 30;
        p.delayBStep = 38;
        p.recircA = p.recircB = 0.7f;
        p.echoFirstChannel = 2;
        p.echoNumChannels = 2;
        c.setUp (p);

        juce::AudioBuffer<double> withEcho (4, block), withoutEcho (2, block);
        std::vector<double> aux ((size_t) block), out;
        Block layout;

        for (int b = 0; b < blocks; ++b)
        {
            p.paramJump = 0;

            if (b == 30 || b == 65)
                c.event (*engine, p, layout, b == 30 ? 0 : 1);

            p.outMixAux = recomputed && b % 2 == 1 ? -0.0f : 0.0f;
            auto& buffer = layout.echoBus ? withEcho : withoutEcho;
            buffer.clear();

            for (int i = 0; i < block; ++i)
            {
                const double t = (double) (b * block + i);
                buffer.setSample (0, i, 0.8 * std::sin (0.021 * t));
                buffer.setSample (1, i, 0.7 * std::sin (0.017 * t + 1.0));
                aux[(size_t) i] = 0.5 * std::sin (0.011 * t);
            }

            engine->process (buffer, aux.data(), aux.data(), block, layout.mainChannels);

            for (int ch = 0; ch < 4; ++ch)
                for (int i = 0; i < block; ++i)
                    out.push_back (ch < buffer.getNumChannels() ? buffer.getSample (ch, i) : 0.0);
        }

        out.push_back ((double) engine->overloadCountLow.load());
        out.push_back ((double) engine->overloadCountHigh.load());
        return out;
    };

    for (const auto& c : cases)
    {
        const auto kept = render (c, false);
        const auto recomputed = render (c, true);
        ASSERT_EQ (kept.size(), recomputed.size()) << c.name;

        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ (std::bit_cast<uint64_t> (kept[i]), std::bit_cast<uint64_t> (recomputed[i]))
                << c.name << ", value " << i << " (block " << i / (4 * block) << ")";
    }
}
