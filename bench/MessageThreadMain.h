#pragma once

#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <functional>

// The main of a benchmark program that runs code above the engine: the per-user files go to a
// temporary HOME for the run, and one JUCE message thread lives while the benchmarks run, as in
// the plug-in. `start` runs once the message thread is there, before the benchmarks; `finish`
// after them, while it still is.
inline int runBenchmarksWithMessageThread (int argc, char** argv, const std::function<void()>& start = {},
                                           const std::function<void()>& finish = {})
{
    const auto home = testsupport::isolateHome();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);

        if (start)
            start();

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        if (finish)
            finish();

        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
