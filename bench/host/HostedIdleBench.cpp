#include "host/HostedBundle.h"

#include "BenchSupport.h"
#include "MessageThreadMain.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <unistd.h>

// The built VST3 bundle as a host sees it, loaded through JUCE's VST3 hosting: the time from
// createEditor to the window's first pixels on the X server in DISPLAY and the resident memory
// the window adds and leaves; and what an idle instance (no audio runs) costs, in milliseconds of
// CPU per second of wall time for the whole process and for each group of threads, with the host
// alone for comparison, without a window and with the editor in a window.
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
            closeWindow();
            plugin.reset();
        }

        // The editor in a window of its own at the screen's top-left corner, as a host shows it;
        // false without one.
        bool showWindow()
        {
            editor.reset (plugin->createEditorIfNeeded());

            if (editor == nullptr)
                return false;

            window = showInWindowOfItsOwn (*editor);
            return true;
        }

        bool openWindow()
        {
            const bool shown = showWindow();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
            return shown;
        }

        void closeWindow()
        {
            if (editor != nullptr)
                plugin->editorBeingDeleted (editor.get());

            editor.reset();
            window.reset();
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
    };

    // A connection of the program's own to the X server, to read back what the window shows.
    struct PixelReader
    {
        PixelReader() : display (XOpenDisplay (nullptr)) {}
        ~PixelReader() { if (display != nullptr) XCloseDisplay (display); }

        // Drawn by the panel in its skin's colours: the DELAY A knob is red.
        bool showsRedAt (int x, int y) const
        {
            XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);

            if (image == nullptr)
                return false;

            const auto pixel = XGetPixel (image, 0, 0);
            XDestroyImage (image);
            const int red = (int) ((pixel >> 16) & 0xff), green = (int) ((pixel >> 8) & 0xff), blue = (int) (pixel & 0xff);
            return red > green + 60 && red > blue + 60;
        }

        Display* display;
    };

    // The DELAY A knob in the editor at its design size, which the window shows at the screen's
    // top-left corner.
    constexpr int delayAKnobX = 240, delayAKnobY = 196;

    // The process's first window of the plug-in: from createEditor to the knob's first pixels on
    // the server, and the resident memory it adds, and what stays once it has closed.
    void BM_HostedWindowFirstPixels (benchmark::State& state)
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return state.SkipWithError ("no X server in DISPLAY (run under xvfb-run)");

        PixelReader screen;
        HostedInstance instance;

        if (instance.plugin == nullptr || screen.display == nullptr)
            return state.SkipWithError ("the built bundle did not load, or the X server refused a connection");

        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        const double before = residentMiB(), anonymousBefore = statusMiB ("RssAnon");

        for (auto _ : state)
        {
            const double start = juce::Time::getMillisecondCounterHiRes();
            instance.showWindow();

            while (! screen.showsRedAt (delayAKnobX, delayAKnobY)
                   && juce::Time::getMillisecondCounterHiRes() - start < 10000.0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

            state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - start) * 1.0e-3);
        }

        if (! screen.showsRedAt (delayAKnobX, delayAKnobY))
            return state.SkipWithError ("the window showed no panel within 10 s");

        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        state.counters["added_MiB"] = residentMiB() - before;
        state.counters["added_anon_MiB"] = statusMiB ("RssAnon") - anonymousBefore;
        instance.closeWindow();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        state.counters["left_MiB"] = residentMiB() - before;
        state.counters["left_anon_MiB"] = statusMiB ("RssAnon") - anonymousBefore;
    }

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

    BENCHMARK (BM_HostedWindowFirstPixels)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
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

// The plug-in's per-user files go to a temporary HOME; one JUCE message thread for the run, whose
// timer thread starts before the plug-in is loaded.
int main (int argc, char** argv)
{
    XSetErrorHandler (ignoreXError);
    std::unique_ptr<HostTimer> hostTimer;

    return runBenchmarksWithMessageThread (argc, argv,
                                           [&]
                                           {
                                               hostTimer = std::make_unique<HostTimer>();
                                               juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                                               noteTheHostsThreads();
                                           },
                                           [&] { hostTimer.reset(); });
}
