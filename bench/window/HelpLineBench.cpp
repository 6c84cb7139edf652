#include "panel/N75Panel.h"
#include "panel/SwingCache.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

// What the DEPTH help line costs the message thread, which asks for it on every panel tick (33 ms)
// while the mouse rests on the knob: the swing preview of both taps when a setting changed, and the
// line from the kept swings while nothing did.
namespace
{
    SwingInputs tapInputs (bool modern, int shape, double delayMs)
    {
        SwingInputs in;
        in.modern = modern;
        in.shape = shape;
        in.multiply = 2;
        in.ramIndex = 1;
        in.depth = 0.4;
        in.rateHz = 3.0;
        in.delayMs = delayMs;
        return in;
    }

    // Both taps computed afresh (a cache miss); shape 0 (the ramp) adds the points after its edge.
    void BM_SwingPreview (benchmark::State& state)
    {
        const bool modern = state.range (0) != 0;
        const int shape = (int) state.range (1);
        SwingCache cache;
        const auto a = tapInputs (modern, shape, 1024.0), b = tapInputs (modern, shape, 2048.0);

        for (auto _ : state)
        {
            benchmark::DoNotOptimize (cache.computeSwingCents (a));
            benchmark::DoNotOptimize (cache.computeSwingCents (b));
        }
    }

    BENCHMARK (BM_SwingPreview)->ArgNames ({ "modern", "shape" })
        ->Args ({ 0, 1 })->Args ({ 0, 0 })->Args ({ 1, 1 })->Args ({ 1, 0 })->Unit (benchmark::kMicrosecond);

    void setParameter (PluginProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The line as the panel's routing asks for it: with changing = 1 a delay step moves between
    // two calls (every call computes), with 0 nothing moves (every call is answered from the cache).
    void BM_DepthHelpLine (benchmark::State& state)
    {
        const bool changing = state.range (0) != 0;
        PluginProcessor processor;
        N75Panel panel (processor);
        setParameter (processor, ParamIds::lfoDepth, 0.4f);
        setParameter (processor, ParamIds::emulation, (float) state.range (1));
        int step = 40;

        for (auto _ : state)
        {
            if (changing)
            {
                state.PauseTiming();
                step = step == 40 ? 41 : 40;
                setParameter (processor, ParamIds::delayB, (float) step);
                state.ResumeTiming();
            }

            benchmark::DoNotOptimize (panel.getHelpTextOf (panel.depth));
        }
    }

    BENCHMARK (BM_DepthHelpLine)->ArgNames ({ "changing", "modern" })
        ->Args ({ 0, 0 })->Args ({ 0, 1 })->Args ({ 1, 0 })->Args ({ 1, 1 })->Unit (benchmark::kMicrosecond);
}
