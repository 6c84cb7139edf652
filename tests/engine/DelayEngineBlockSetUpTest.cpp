#include "engine/DelayEngine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 128, blocks = 48;

    // A change applied to both runs before block `at`.
    struct Step
    {
        int at;
        std::function<void (DelayEngine&, EngineParams&)> change;
    };

    void setParams (EngineParams& p)
    {
        p.ramMode = 0;
        p.delayAStep = 30;
        p.delayBStep = 20;
        p.recircA = p.recircB = 0.6f;
        p.lfoDepth = 0.2f;
        p.lfoRate = 2.0f;
    }

    // What changes on every other block of a moving run, changing nothing the engine gives.
    enum class Moving
    {
        no,
        // Inputs of the block set-up: the panel's link code to one that links no pair, and the LFO
        // rate not in use (the free rate in sync, the synced note without it). The set-up is then
        // worked out again.
        setUpInputs,
        // The pad send without a pad voice: the internal loop then takes every sample on its own.
        padSend
    };

    enum class Aux
    {
        none,
        tone   // a second tone on the aux input
    };

    // The outputs of blocks of a steady tone with the steps applied.
    std::vector<double> render (const std::vector<Step>& steps, Moving moving, Aux aux = Aux::none)
    {
        auto engine = std::make_unique<DelayEngine>();
        engine->prepare (rate, block);
        auto& p = engine->params;
        setParams (p);
        juce::AudioBuffer<double> buffer (2, block);
        std::vector<double> auxL (block), auxR (block);
        std::vector<double> out;
        float freeRate = p.lfoRate, syncedRate = p.lfoRateNormalised;

        for (int b = 0; b < blocks; ++b)
        {
            const bool lever = moving == Moving::setUpInputs && b % 2 == 1;
            engine->linkedPairCode = lever ? 7 : -1;
            p.triggerSend = moving == Moving::padSend && b % 2 == 1 ? 1 : 0;
            p.paramJump = p.paramJumpStart = 0;
            p.lfoRate = freeRate;
            p.lfoRateNormalised = syncedRate;

            for (const auto& step : steps)
                if (step.at == b)
                    step.change (*engine, p);

            freeRate = p.lfoRate;
            syncedRate = p.lfoRateNormalised;

            if (lever && p.lfoSync)
                p.lfoRate = freeRate + 1.0f;
            else if (lever)
                p.lfoRateNormalised = syncedRate < 0.5f ? syncedRate + 0.3f : syncedRate - 0.3f;

            for (int i = 0; i < block; ++i)
            {
                const double t = (double) (b * block + i);
                buffer.setSample (0, i, 0.5 * std::sin (0.031 * t));
                buffer.setSample (1, i, 0.4 * std::sin (0.023 * t + 1.0));
                auxL[(size_t) i] = 0.6 * std::sin (0.017 * t + 2.0);
                auxR[(size_t) i] = 0.3 * std::sin (0.041 * t);
            }

            if (aux == Aux::tone)
                engine->process (buffer, auxL.data(), auxR.data(), block, 2);
            else
                engine->process (buffer, nullptr, nullptr, block, 2);

            if (p.isPlaying)
                p.ppqPosition += block / rate * p.bpm / 60.0;

            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + block);
        }

        return out;
    }
}

// Blocks whose inputs equal the last block's keep the internal smoothers' targets instead of giving
// them again. Whatever changed in between (a parameter after several unchanged blocks, a ramp that
// finished, a state load with or without a jump of the modulation, a linked drag, a reset or a new
// prepare followed by a change), the outputs are those of an engine that retargets every block.
TEST (DelayEngineBlockSetUp, KeptTargetsGiveWhatRetargetingGives)
{
    const auto set = [] (auto member, float value)
    {
        return [member, value] (DelayEngine&, EngineParams& p) { p.*member = value; };
    };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    const std::vector<Case> cases {
        { "recirculation", { { 12, set (&EngineParams::recircA, 0.9f) }, { 30, set (&EngineParams::recircA, 0.2f) } } },
        { "filters", { { 12, set (&EngineParams::rolloffA, 3000.0f) }, { 25, set (&EngineParams::lowCutB, 300.0f) } } },
        { "input mix", { { 12, set (&EngineParams::inMixIn, 0.3f) }, { 13, set (&EngineParams::inMixMaster, 0.5f) } } },
        { "modulation", { { 12, set (&EngineParams::lfoRate, 5.0f) }, { 26, set (&EngineParams::adjust, 12.0f) } } },
        { "state load",
          { { 12, [] (DelayEngine&, EngineParams& p) { p.paramJump = 1; p.recircA = 0.3f; p.inMixIn = 0.5f; } },
            { 30, set (&EngineParams::recircB, 0.1f) } } },
        { "state load moving the modulation",
          { { 12, [] (DelayEngine&, EngineParams& p) { p.paramJump = p.paramJumpStart = 1; p.adjust = 20.0f; p.lfoDepth = 0.5f; } },
            { 30, set (&EngineParams::recircA, 0.1f) } } },
        { "linked drag",
          { { 12, [] (DelayEngine& e, EngineParams& p) { e.linkedPairCode = 1; p.recircA = 0.9f; p.recircB = 0.3f; } },
            { 14, [] (DelayEngine& e, EngineParams& p) { e.linkedPairCode = 1; p.recircA = 0.8f; p.recircB = 0.2f; } } } },
        { "reset", { { 15, [] (DelayEngine& e, EngineParams&) { e.reset(); } }, { 20, set (&EngineParams::recircA, 0.9f) } } },
        { "synced LFO, tempo",
          { { 0, [] (DelayEngine&, EngineParams& p) { p.lfoSync = p.isPlaying = 1; p.lfoDepth = 0.5f; p.lfoRateNormalised = 0.6f; } },
            { 12, [] (DelayEngine&, EngineParams& p) { p.bpm = 90.0; } }, { 24, set (&EngineParams::lfoRateNormalised, 0.3f) } } },
        { "prepare",
          { { 15, [] (DelayEngine& e, EngineParams&) { e.prepare (rate, block); } }, { 20, set (&EngineParams::rolloffB, 2000.0f) } } },
    };

    for (const auto& c : cases)
    {
        const auto resting = render (c.steps, Moving::no);
        const auto moving = render (c.steps, Moving::setUpInputs);
        ASSERT_EQ (resting.size(), moving.size());

        for (size_t i = 0; i < resting.size(); ++i)
            ASSERT_EQ (std::bit_cast<uint64_t> (resting[i]), std::bit_cast<uint64_t> (moving[i])) << c.name << ", value " << i;
    }
}

// With the Hardware delays resting before a sub-block (the short delays' tape runs steady after
// the first block), its first sample runs like all the others. Whatever moves (the tape's speed
// with ADJUST, the LFO depth and with it the LFO's phase, a switch, a mute, a reset, a new tempo),
// the outputs are those of the loop that takes every sample on its own.
TEST (DelayEngineBlockSetUp, RestingFirstSampleGivesWhatTheGeneralLoopGives)
{
    const auto hardware = [] (DelayEngine&, EngineParams& p) { p.emulation = 0; p.lfoDepth = 0.0f; };
    const auto at = [] (int block, auto change) { return Step { block, [change] (DelayEngine&, EngineParams& p) { change (p); } }; };

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        Aux aux = Aux::none;
    };

    const std::vector<Case> cases {
        { "steady", {} },
        { "sidechain mixed apart from the input",
          { at (0, [] (EngineParams& p) { p.sidechainEnable = 1; p.inMixAux = 0.4f; p.inMixMaster = 0.8f; }) },
          Aux::tone },
        { "recirculation", { at (28, [] (EngineParams& p) { p.recircA = 0.9f; }) } },
        { "feedback controls apart per tap",
          { at (0, [] (EngineParams& p) {
              p.recircA = 0.9f;
              p.recircB = 0.3f;
              p.rolloffA = 3000.0f;
              p.rolloffB = 9000.0f;
              p.lowCutA = 100.0f;
              p.lowCutB = 400.0f;
          }) } },
        { "recirculation cleared by the delay bypass",
          { at (0, [] (EngineParams& p) { p.delayBypass = 1; p.delayBypassClears = 1; }),
            at (30, [] (EngineParams& p) { p.delayBypass = 0; }) } },
        { "adjust", { at (28, [] (EngineParams& p) { p.adjust = 10.0f; }) } },
        { "LFO depth to zero and back",
          { at (1, [] (EngineParams& p) { p.lfoDepth = 0.3f; }), at (8, [] (EngineParams& p) { p.lfoDepth = 0.0f; }),
            at (40, [] (EngineParams& p) { p.lfoDepth = 0.3f; }) } },
        { "delay step", { at (30, [] (EngineParams& p) { p.delayAStep = 40; }) } },
        { "mute", { at (28, [] (EngineParams& p) { p.mute = 1; }), at (40, [] (EngineParams& p) { p.mute = 0; }) } },
        { "phase", { at (30, [] (EngineParams& p) { p.phaseA = 1; }) } },
        { "synced tempo", { at (1, [] (EngineParams& p) { p.delaySync = 1; }), at (30, [] (EngineParams& p) { p.bpm = 100.0; }) } },
        { "reset", { { 30, [] (DelayEngine& e, EngineParams&) { e.reset(); } } } },
    };

    for (const auto& c : cases)
    {
        auto steps = c.steps;
        steps.push_back ({ 0, hardware });
        const auto resting = render (steps, Moving::no, c.aux);
        const auto moving = render (steps, Moving::padSend, c.aux);
        ASSERT_EQ (resting.size(), moving.size());

        for (size_t i = 0; i < resting.size(); ++i)
            ASSERT_EQ (std::bit_cast<uint64_t> (resting[i]), std::bit_cast<uint64_t> (moving[i])) << c.name << ", value " << i;
    }
}

// What the block set-up keeps follows a change of its inputs after unchanged blocks: the synced
// delay's range at a new tempo, and the held loop's play speed at a new tune.
TEST (DelayEngineBlockSetUp, KeptSetUpFollowsItsInputs)
{
    struct Case
    {
        const char* name;
        std::function<void (EngineParams&)> before, change;
        std::function<void (const DelayEngine&)> check;
    };

    const std::vector<Case> cases {
        { "synced delay beyond the memory at a slow tempo",
          [] (EngineParams& p) { p.delaySync = 1; p.delayAStep = 1; p.bpm = 120.0; },
          [] (EngineParams& p) { p.bpm = 10.0; },
          [] (const DelayEngine& e) { EXPECT_EQ (e.tapAOverRange.load(), 1); } },
        { "play speed at a new tune",
          [] (EngineParams& p) { p.tune = 0.0f; },
          [] (EngineParams& p) { p.tune = 50.0f; },
          [] (const DelayEngine& e) { EXPECT_DOUBLE_EQ (e.getCore().speed, std::exp2 (50.0 / 1200.0)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto engine = std::make_unique<DelayEngine>();
        engine->prepare (rate, block);
        setParams (engine->params);
        c.before (engine->params);
        juce::AudioBuffer<double> buffer (2, block);

        for (int b = 0; b < blocks; ++b)
        {
            if (b == blocks / 2)
                c.change (engine->params);

            buffer.clear();
            engine->process (buffer, nullptr, nullptr, block, 2);
        }

        c.check (*engine);
    }
}
