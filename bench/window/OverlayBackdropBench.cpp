#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "MessageThreadMain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

// What opening an overlay costs on the message thread: the snapshot of the whole window and its
// blurred backdrop, at the design width and at twice it.
namespace
{
    void BM_OverlayBackdrop (benchmark::State& state)
    {
        const int width = (int) state.range (0);
        PluginProcessor processor;
        PluginEditor::Surroundings surroundings;
        surroundings.displayUserArea = [] { return juce::Rectangle<int> (0, 0, 2560, 1440); };
        PluginEditor editor (processor, std::move (surroundings));
        editor.setVisible (true);
        editor.setSize (width, juce::roundToInt (width * (double) PluginEditor::designHeight / PluginEditor::designWidth));

        if (editor.getWidth() != width)
        {
            state.SkipWithError ("the editor did not take the width");
            return;
        }

        for (auto _ : state)
        {
            editor.captureBlurredBackdrop();
            benchmark::DoNotOptimize (editor.backdropImage);
        }
    }

    BENCHMARK (BM_OverlayBackdrop)->Arg (1142)->Arg (2284)->Unit (benchmark::kMillisecond);
}

// The editor's processor reads and writes per-user files: the runs keep them in a temporary HOME,
// with a JUCE message thread as in the plug-in.
int main (int argc, char** argv)
{
    return runBenchmarksWithMessageThread (argc, argv);
}
