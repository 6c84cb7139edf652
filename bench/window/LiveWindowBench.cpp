#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <memory>

// JUCE's own step of its message loop: dispatches one message, waiting for one when there is none.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// What a live window costs. The editor sits at its design size in a stand-in for the host's
// window that paints what the editor asks to repaint, as JUCE's window does (the areas gathered,
// then drawn by the software renderer, at most 60 times a second); an audio thread renders host
// blocks in real time. Each iteration runs the message loop for one second and reports the share
// of one core the message thread used, the audio thread's cost per block and the area repainted.
//
//   closed: the audio of live running, no window (the audio thread's cost without a window)
//   idle:   the window open, no audio (today's window at rest, the baseline)
//   live:   the window open, audio running: a swelling tone that overloads the output at its
//           peaks, a sidechain signal, the pitch a little sharp so the strobe turns throughout
namespace
{
    // The message loop for that long, as a host's runs it (idle time is spent waiting, not spinning).
    void runMessageLoopFor (double ms)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

        while (juce::Time::getMillisecondCounterHiRes() < end)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    double threadCpuMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    //==============================================================================================
    // The host's window: gathers the areas its content asks to repaint and paints them, with the
    // editor's own paint calls, into its frame image on a 60 Hz timer.
    class HostWindow : public juce::Component,
                       private juce::Timer
    {
    public:
        explicit HostWindow (juce::Component& content) : editor (content)
        {
            setBounds (editor.getLocalBounds());
            setVisible (true);
            addAndMakeVisible (editor);
            setCachedComponentImage (new DirtyAreas (*this));
            frame = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
            dirty.add (getLocalBounds());
            startTimerHz (60);
        }

        ~HostWindow() override
        {
            stopTimer();
            removeChildComponent (&editor);
        }

        void timerCallback() override
        {
            if (dirty.isEmpty())
                return;

            juce::Graphics g (frame);
            g.reduceClipRegion (dirty);

            for (const auto& area : dirty)
                paintedPixels += (double) area.getWidth() * area.getHeight();

            dirty.clear();
            editor.paintEntireComponent (g, false);
            ++frames;
        }

        double paintedPixels = 0.0;
        int frames = 0;

    private:
        struct DirtyAreas : juce::CachedComponentImage
        {
            explicit DirtyAreas (HostWindow& w) : window (w) {}
            void paint (juce::Graphics&) override {}
            bool invalidateAll() override { window.dirty.add (window.getLocalBounds()); return true; }
            bool invalidate (const juce::Rectangle<int>& area) override { window.dirty.add (area.getIntersection (window.getLocalBounds())); return true; }
            void releaseResources() override {}
            HostWindow& window;
        };

        juce::Component& editor;
        juce::Image frame;
        juce::RectangleList<int> dirty;
    };

    //==============================================================================================
    // Host blocks in real time on a thread of their own, with the CPU time each render took.
    class AudioThread : public juce::Thread
    {
    public:
        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 512;

        explicit AudioThread (PluginProcessor& p) : juce::Thread ("bench audio"), processor (p)
        {
            if (auto* sidechain = processor.getBus (true, 1))
                sidechain->enable (true);

            processor.prepareToPlay (sampleRate, blockSize);
            buffer.setSize (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
        }

        ~AudioThread() override
        {
            stopThread (2000);
            processor.releaseResources();
        }

        void run() override
        {
            const double blockMs = 1000.0 * blockSize / sampleRate;
            auto next = juce::Time::getMillisecondCounterHiRes();

            while (! threadShouldExit())
            {
                fill();
                const double before = threadCpuMs();
                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);
                cpuMs.store (cpuMs.load() + threadCpuMs() - before);
                blocks.fetch_add (1);

                next += blockMs;
                const auto wait = next - juce::Time::getMillisecondCounterHiRes();

                if (wait > 1.0)
                    juce::Thread::sleep ((int) wait);
            }
        }

        std::atomic<double> cpuMs { 0.0 };
        std::atomic<int> blocks { 0 };

    private:
        // A 220 Hz tone swelling from silence to an overload and back every two seconds, and a
        // softer tone on the sidechain.
        void fill()
        {
            buffer.clear();
            const int inputs = processor.getTotalNumInputChannels();

            for (int i = 0; i < blockSize; ++i, ++position)
            {
                const double t = (double) position / sampleRate;
                const double swell = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * t);
                const auto tone = (float) (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) * 1.6 * swell);

                for (int channel = 0; channel < inputs; ++channel)
                    buffer.setSample (channel, i, channel < 2 ? tone : 0.2f * tone);
            }
        }

        PluginProcessor& processor;
        juce::AudioBuffer<float> buffer;
        long long position = 0;
    };

    enum Scenario { closed, idle, live };

    void setValue (PluginProcessor& processor, const char* id, float value)
    {
        if (auto* parameter = processor.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void BM_LiveWindow (benchmark::State& state)
    {
        const auto scenario = (Scenario) state.range (0);
        PluginProcessor processor;

        if (scenario != idle)
        {
            setValue (processor, "ct_n75_tune_s", 20.0f);
            processor.setSwitchParameter ("ct_n75_sidechain_b", true);
        }

        std::unique_ptr<PluginEditor> editor;
        std::unique_ptr<HostWindow> window;

        if (scenario != closed)
        {
            PluginEditor::Surroundings surroundings;
            surroundings.displayUserArea = [] { return juce::Rectangle<int> (0, 0, 1920, 1080); };
            editor = std::make_unique<PluginEditor> (processor, std::move (surroundings));
            editor->setVisible (true);
            editor->setSize (PluginEditor::designWidth, PluginEditor::designHeight);
            window = std::make_unique<HostWindow> (*editor);
        }

        std::unique_ptr<AudioThread> audio;

        if (scenario != idle)
        {
            audio = std::make_unique<AudioThread> (processor);
            audio->startThread (juce::Thread::Priority::highest);
        }

        runMessageLoopFor (500);                         // the window's first paint, the audio settling

        double messageCpu = 0.0, wall = 0.0, audioCpu = 0.0, pixels = 0.0;
        int blocks = 0, frames = 0;

        for (auto _ : state)
        {
            const double cpu0 = threadCpuMs(), wall0 = juce::Time::getMillisecondCounterHiRes();
            const double audio0 = audio != nullptr ? audio->cpuMs.load() : 0.0;
            const int blocks0 = audio != nullptr ? audio->blocks.load() : 0;
            const double pixels0 = window != nullptr ? window->paintedPixels : 0.0;
            const int frames0 = window != nullptr ? window->frames : 0;

            runMessageLoopFor (1000);

            messageCpu += threadCpuMs() - cpu0;
            wall += juce::Time::getMillisecondCounterHiRes() - wall0;

            if (audio != nullptr)
            {
                audioCpu += audio->cpuMs.load() - audio0;
                blocks += audio->blocks.load() - blocks0;
            }

            if (window != nullptr)
            {
                pixels += window->paintedPixels - pixels0;
                frames += window->frames - frames0;
            }
        }

        const double seconds = wall / 1000.0;
        state.counters["message_thread_pct"] = 100.0 * messageCpu / wall;
        state.counters["audio_us_per_block"] = blocks > 0 ? 1000.0 * audioCpu / blocks : 0.0;
        state.counters["frames_per_s"] = frames / seconds;
        state.counters["repainted_share_per_frame_pct"] = frames > 0 ? 100.0 * pixels / frames / (PluginEditor::designWidth * PluginEditor::designHeight) : 0.0;

        window.reset();
        editor.reset();
        audio.reset();
    }

    BENCHMARK (BM_LiveWindow)->ArgName ("closed0_idle1_live2")->Arg (closed)->Arg (idle)->Arg (live)
        ->Iterations (10)->Unit (benchmark::kMillisecond)->UseRealTime();
}
