#include "BenchSupport.h"
#include "engine/DelayEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
    enum Scenario { defaultState = 0, hardwareWithLfo, separateOutputs, holdAndPad };

    void setUp (DelayEngine& engine, Scenario scenario)
    {
        auto& p = engine.params;
        p.echoFirstChannel = 2;
        p.echoNumChannels = 2;

        switch (scenario)
        {
            case hardwareWithLfo:
                p.emulation = 0;
                p.lfoDepth = 0.5f;
                p.lfoRate = 3.0f;
                p.recircA = p.recircB = 0.5f;
                break;

            case separateOutputs:
                p.echoBusEnabled = 1;
                break;

            case holdAndPad:
            {
                std::vector<float> loop (65536);
                for (size_t i = 0; i < loop.size(); ++i)
                    loop[i] = 0.3f * (float) std::sin (0.003 * (double) i);
                engine.loadLoop (loop.data(), (int) loop.size(), (int) loop.size(), 1, 1);
                p.hold = 1;
                break;
            }

            case defaultState:
                break;
        }
    }
}

// The whole engine, stereo, one host block per iteration: the input resamplers, the 32 kHz loop
// around the delay core, the output resamplers and the saturated output stage. Arguments:
// scenario (0 default state, 1 HARDWARE with the LFO running, 2 separate outputs, 3 REPEAT HOLD
// with the pad voice playing), host rate, block size.
static void BM_DelayEngineProcess (benchmark::State& state)
{
    const auto scenario = (Scenario) state.range (0);
    const double rate = (double) state.range (1);
    const int block = (int) state.range (2);

    auto engine = std::make_unique<DelayEngine>();
    engine->prepare (rate, block);
    setUp (*engine, scenario);

    juce::AudioBuffer<double> buffer (4, block);
    std::vector<double> source ((size_t) block * 64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = 0.25 * std::sin (0.0131 * (double) i) + 0.05 * std::sin (0.377 * (double) i);

    size_t offset = 0;
    const auto processOne = [&]
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, source.data() + offset, block);

        offset = (offset + (size_t) block) % source.size();

        if (scenario == holdAndPad && engine->padPlaying.load (std::memory_order_relaxed) == 0)
            engine->params.triggerFire = 1;

        engine->process (buffer, nullptr, nullptr, block, 2);
        engine->params.triggerFire = 0;
    };

    // A second of warm-up: smoothers settled, the hand-over taken, the pad started.
    for (int i = 0; i < (int) (rate / block) + 1; ++i)
        processOne();

    for (auto _ : state)
    {
        processOne();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportRealTimeShare (state, block, rate);
}
BENCHMARK (BM_DelayEngineProcess)
    ->ArgNames ({ "scenario", "rate", "block" })
    ->ArgsProduct ({ { 0, 1, 2, 3 }, { 44100, 48000, 96000, 192000 }, { 32, 64, 128, 256, 512, 1024, 2048 } });
