#include "host/HostedBundle.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unistd.h>

// What an idle instance of the built VST3 bundle costs its host, loaded through JUCE's VST3
// hosting as a host loads it and left alone (no audio runs): milliseconds of CPU per second of
// wall time for the whole process and for each group of threads, with the host alone for
// comparison, without a window and with the editor in a window on the X server in DISPLAY.
//
// The host here is JUCE's own message loop, which polls every millisecond, and its own timer
// thread; their share is the host's, apart from the plug-in's threads (its message thread, which
// JUCE's plug-in client runs while no window is open, and its timer thread).
namespace
{
    constexpr int secondsPerIteration = 1;

    double processCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    // A thread's wake-ups so far: the times it gave up the CPU to wait.
    double wakeUpsOf (const std::filesystem::path& task)
    {
        std::ifstream status (task / "status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind ("voluntary_ctxt_switches:", 0) == 0)
                return std::stod (line.substr (24));

        return 0.0;
    }

    struct ThreadTimes
    {
        double cpuSeconds = 0.0, wakeUps = 0.0;
    };

    // The host's own threads, which ran before any plug-in was loaded (its message thread and its
    // timer thread).
    std::set<std::string> hostThreads;

    void noteTheHostsThreads()
    {
        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
            hostThreads.insert (task.path().filename());
    }

    // Seconds on a CPU and wake-ups of every thread of the process, summed by the thread's side
    // and name. A plug-in thread that carries the program's name asked for a name longer than
    // Linux keeps: that is the plug-in's message thread.
    std::map<std::string, ThreadTimes> timesByThreadName()
    {
        std::map<std::string, ThreadTimes> byName;
        const auto mainThread = std::to_string (getpid());
        std::string programName;
        std::getline (std::ifstream ("/proc/self/comm"), programName);

        for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
        {
            std::string name;
            std::getline (std::ifstream (task.path() / "comm"), name);

            if (task.path().filename() == mainThread)
                name = "host message thread";
            else if (hostThreads.count (task.path().filename()) != 0)
                name = "host " + name;
            else
                name = "plug-in " + (name == programName ? std::string ("message thread") : name);

            double nanoseconds = 0.0;
            std::ifstream (task.path() / "schedstat") >> nanoseconds;
            byName[name].cpuSeconds += nanoseconds * 1.0e-9;
            byName[name].wakeUps += wakeUpsOf (task.path());
        }

        return byName;
    }

    // Runs the message loop for the iteration's seconds and reports the CPU spent meanwhile, in
    // ms per second, for the process and each group of threads, and each group's wake-ups per
    // second (which a loaded machine does not inflate as it does CPU time).
    void measureIdle (benchmark::State& state)
    {
        double cpu = 0.0, wall = 0.0;
        std::map<std::string, ThreadTimes> threads;

        for (auto _ : state)
        {
            const auto threadsBefore = timesByThreadName();
            const double cpuBefore = processCpuSeconds();
            const double wallBefore = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (secondsPerIteration * 1000);
            wall += (juce::Time::getMillisecondCounterHiRes() - wallBefore) * 1.0e-3;
            cpu += processCpuSeconds() - cpuBefore;

            for (const auto& [name, times] : timesByThreadName())
            {
                const auto before = threadsBefore.count (name) != 0 ? threadsBefore.at (name) : ThreadTimes();
                threads[name].cpuSeconds += times.cpuSeconds - before.cpuSeconds;
                threads[name].wakeUps += times.wakeUps - before.wakeUps;
            }
        }

        state.counters["cpu_ms_per_s"] = cpu * 1000.0 / wall;

        for (const auto& [name, times] : threads)
        {
            if (times.cpuSeconds * 1000.0 / wall < 0.05)
                continue;

            state.counters[name + " ms/s"] = times.cpuSeconds * 1000.0 / wall;
            state.counters[name + " wakeups/s"] = times.wakeUps / wall;
        }
    }

    struct HostedInstance
    {
        HostedInstance()
        {
            if (auto description = describeBuiltBundle())
            {
                juce::VST3PluginFormat format;
                juce::String error;
                plugin = format.createInstanceFromDescription (*description, 48000.0, 512, error);
            }
        }

        ~HostedInstance()
        {
            if (editor != nullptr)
                plugin->editorBeingDeleted (editor.get());

            editor.reset();
            window.reset();
            plugin.reset();
        }

        // The editor in a window of its own, as a host shows it; false without one.
        bool openWindow()
        {
            editor.reset (plugin->createEditorIfNeeded());

            if (editor == nullptr)
                return false;

            window = std::make_unique<juce::Component>();
            window->setOpaque (true);
            window->addAndMakeVisible (*editor);
            window->setBounds (editor->getLocalBounds());
            window->addToDesktop (0);
            window->setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
            return true;
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
    };

    void BM_IdleHostAlone (benchmark::State& state)
    {
        measureIdle (state);
    }

    void BM_IdleInstanceWithoutWindow (benchmark::State& state)
    {
        HostedInstance instance;

        if (instance.plugin == nullptr)
            return state.SkipWithError ("the built bundle did not load");

        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        measureIdle (state);
    }

    void BM_IdleInstanceWithWindow (benchmark::State& state)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return state.SkipWithError ("no X server in DISPLAY (run under xvfb-run)");

        HostedInstance instance;

        if (instance.plugin == nullptr || ! instance.openWindow())
            return state.SkipWithError ("the built bundle did not load or open its window");

        measureIdle (state);
    }

    BENCHMARK (BM_IdleHostAlone)->Iterations (3)->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_IdleInstanceWithoutWindow)->Iterations (3)->Unit (benchmark::kMillisecond);
    BENCHMARK (BM_IdleInstanceWithWindow)->Iterations (3)->Unit (benchmark::kMillisecond);

    // A bare X server runs no window manager: an Xlib error about an atom only a window manager
    // makes must not end the process (neither this program nor the plug-in installs a handler).
    int ignoreXError (Display*, XErrorEvent*) { return 0; }

    // Makes the host's timer thread start before any plug-in's does.
    struct HostTimer : juce::Timer
    {
        HostTimer() { startTimer (3600 * 1000); }
        void timerCallback() override {}
    };
}

// The plug-in's per-user files go to a temporary HOME; one JUCE message thread for the run.
int main (int argc, char** argv)
{
    const auto home = testsupport::isolateHome();
    XSetErrorHandler (ignoreXError);
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        HostTimer hostTimer;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);   // the timer thread starts from the loop
        noteTheHostsThreads();
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
