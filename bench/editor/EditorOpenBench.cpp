#include "editor/PluginEditor.h"
#include "panel/LazySkinImage.h"
#include "processor/PluginProcessor.h"

#include "BenchSupport.h"
#include "MessageThreadMain.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <memory>
#include <string>

// What opening the plug-in's window costs, as a host sees it: from createEditor to a painted
// panel at the design size (the whole editor painted into an image, as a window's first paint
// does), in milliseconds, and what it adds to the process's resident memory, in MiB. The cases
// run in their order: the first window of the process, what stays once it has closed, one more
// window beside an open one (opened and closed twenty times), a later window with no other open
// (twenty times), what stays after all of those, and a window's first paint against its second.
namespace
{
    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    struct Instance
    {
        PluginProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor;

        // Opens the window and paints it whole; the seconds it took.
        double openAndPaint()
        {
            const auto start = std::chrono::steady_clock::now();
            editor.reset (processor.createEditorIfNeeded());
            editor->setVisible (true);
            const auto painted = editor->createComponentSnapshot (editor->getLocalBounds());
            benchmark::DoNotOptimize (painted.getPixelAt (0, 0));
            return secondsSince (start);
        }

        bool isAtDesignSize() const
        {
            return editor != nullptr && editor->getWidth() == PluginEditor::designWidth
                && editor->getHeight() == PluginEditor::designHeight;
        }
    };

    // Resident memory before the first window opened, and the instance whose window that is.
    double residentBeforeFirstWindow = 0.0, anonymousBeforeFirstWindow = 0.0;
    std::unique_ptr<Instance> firstInstance;

    void BM_FirstEditorOpen (benchmark::State& state)
    {
        firstInstance = std::make_unique<Instance>();
        residentBeforeFirstWindow = residentMiB();
        anonymousBeforeFirstWindow = statusMiB ("RssAnon");

        for (auto _ : state)
            state.SetIterationTime (firstInstance->openAndPaint());

        if (! firstInstance->isAtDesignSize())
            state.SkipWithError ("the window did not open at its design size");

        state.counters["added_MiB"] = residentMiB() - residentBeforeFirstWindow;
    }

    void BM_EditorBesideOpenOne (benchmark::State& state)
    {
        Instance open, other;
        open.openAndPaint();
        double added = 0.0;

        for (auto _ : state)
        {
            const double before = residentMiB();
            state.SetIterationTime (other.openAndPaint());
            added = std::max (added, residentMiB() - before);
            other.editor.reset();
        }

        state.counters["added_MiB"] = added;
    }

    // Resident memory once every window has closed, against the figure before the first opened:
    // at once, and once JUCE's image cache has let go of what nothing uses (which its timer does
    // within seconds in a host's message loop); and how much of it is not memory the system could
    // page back from the binary (code and data of the program that the window has touched).
    void reportWhatStays (benchmark::State& state)
    {
        for (auto _ : state)
        {
            state.counters["left_MiB"] = residentMiB() - residentBeforeFirstWindow;
            state.counters["left_anon_MiB"] = statusMiB ("RssAnon") - anonymousBeforeFirstWindow;
            juce::ImageCache::releaseUnusedImages();
            state.counters["left_after_cache_MiB"] = residentMiB() - residentBeforeFirstWindow;
            state.SetIterationTime (0.0);
        }
    }

    void BM_AfterTheFirstWindowClosed (benchmark::State& state)
    {
        firstInstance.reset();
        reportWhatStays (state);
    }

    // A window opened and closed again and again, with no other open: each opening decodes the
    // skin afresh.
    void BM_LaterEditorOpen (benchmark::State& state)
    {
        Instance instance;

        for (auto _ : state)
        {
            state.SetIterationTime (instance.openAndPaint());
            instance.editor.reset();
        }
    }

    void BM_AfterManyWindowsClosed (benchmark::State& state)
    {
        reportWhatStays (state);
    }

    // The first paint of a window with no other open decodes the skin it shows; the second paints
    // the same from decoded pixels. Their difference is all that decoding on another thread while
    // the window is built could take off the first paint.
    void BM_FirstPaintAgainstRepaint (benchmark::State& state)
    {
        Instance instance;
        double firstPaints = 0.0, repaints = 0.0;

        for (auto _ : state)
        {
            instance.editor.reset (instance.processor.createEditorIfNeeded());
            instance.editor->setVisible (true);

            for (auto* total : { &firstPaints, &repaints })
            {
                const auto start = std::chrono::steady_clock::now();
                const auto painted = instance.editor->createComponentSnapshot (instance.editor->getLocalBounds());
                benchmark::DoNotOptimize (painted.getPixelAt (0, 0));
                *total += secondsSince (start);
            }

            state.SetIterationTime (0.0);
            state.counters["skin_decoded_MiB"] = (double) lazyskin::getDecodedBytes() / (1024.0 * 1024.0);
            instance.editor.reset();
        }

        state.counters["first_paint_ms"] = firstPaints * 1000.0 / (double) state.iterations();
        state.counters["repaint_ms"] = repaints * 1000.0 / (double) state.iterations();
    }

    BENCHMARK (BM_FirstEditorOpen)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_AfterTheFirstWindowClosed)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_EditorBesideOpenOne)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_LaterEditorOpen)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_AfterManyWindowsClosed)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_FirstPaintAgainstRepaint)->Iterations (20)->UseManualTime()->Unit (benchmark::kMillisecond);
}

// The editor's processor reads and writes per-user files: the runs keep them in a temporary HOME,
// with a JUCE message thread as in the plug-in. The window's factory is the one the plug-in's
// entry installs.
int main (int argc, char** argv)
{
    return runBenchmarksWithMessageThread (argc, argv, [] { installPluginEditorFactory(); }, [] { firstInstance.reset(); });
}
