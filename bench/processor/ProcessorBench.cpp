#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/TempHome.h"

#include <juce_events/juce_events.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <vector>

namespace
{
    enum Setup { defaultState = 0, hardwareLfoSeparate };

    // The Hardware emulation (the plug-in's default), the LFO at a high depth and the Echo pair
    // on its own outputs.
    void applySetup (PluginProcessor& processor, Setup setup)
    {
        if (setup != hardwareLfoSeparate)
            return;

        processor.apvts.getParameter (ParamIds::emulation)->setValueNotifyingHost (0.0f);
        processor.apvts.getParameter (ParamIds::lfoDepth)->setValueNotifyingHost (0.85f);
        processor.apvts.getParameter (ParamIds::outputs)->setValueNotifyingHost (1.0f);
    }

    // The whole plug-in as a host drives it: stereo main bus and the Echo pair, one host block
    // per call, a fresh copy of a block of noise each time.
    template <typename Sample>
    struct HostedInstance
    {
        HostedInstance (double rate, int block, Setup setup)
            : processor (std::make_unique<PluginProcessor>())
        {
            processor->setProcessingPrecision (sizeof (Sample) == sizeof (double) ? juce::AudioProcessor::doublePrecision
                                                                                   : juce::AudioProcessor::singlePrecision);
            processor->setRateAndBufferSizeDetails (rate, block);
            processor->prepareToPlay (rate, block);
            applySetup (*processor, setup);

            const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
            input.setSize (channels, block);
            buffer.setSize (channels, block);
            juce::Random random (1);
            input.clear();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    input.setSample (ch, i, (Sample) (0.2 * (2.0 * random.nextDouble() - 1.0)));
        }

        void processOne()
        {
            buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        std::unique_ptr<PluginProcessor> processor;
        juce::AudioBuffer<Sample> input, buffer;
        juce::MidiBuffer midi;
    };

    template <typename Sample>
    void runProcessBlock (benchmark::State& state, Setup setup)
    {
        const double rate = (double) state.range (0);
        const int block = (int) state.range (1);
        HostedInstance<Sample> instance (rate, block, setup);

        for (auto _ : state)
            instance.processOne();

        reportRealTimeShare (state, block, rate);
    }
}

// Arguments: host rate, block size.
static void BM_PluginProcessBlockFloat (benchmark::State& state)  { runProcessBlock<float> (state, defaultState); }
static void BM_PluginProcessBlockDouble (benchmark::State& state) { runProcessBlock<double> (state, defaultState); }
static void BM_PluginProcessBlockHardwareLfoSeparate (benchmark::State& state)
{
    runProcessBlock<float> (state, hardwareLfoSeparate);
}

BENCHMARK (BM_PluginProcessBlockFloat)->ArgsProduct ({ { 48000, 96000 }, { 64, 512 } });
BENCHMARK (BM_PluginProcessBlockDouble)->ArgsProduct ({ { 48000, 96000 }, { 64, 512 } });
BENCHMARK (BM_PluginProcessBlockHardwareLfoSeparate)->ArgsProduct ({ { 48000, 96000 }, { 64, 512 } });

// What one instance allocates from its construction through prepareToPlay at 48 kHz: the bytes
// asked for through operator new (the allocation counter of the tests) and the growth of the heap
// in use, which also holds JUCE's own malloc'ed buffers and subtracts what was freed again.
static void BM_PluginMemory (benchmark::State& state)
{
    std::size_t bytes = 0, allocations = 0;
    long long heapGrowth = 0;

    for (auto _ : state)
    {
        const auto heapBefore = (long long) mallinfo2().uordblks + (long long) mallinfo2().hblkhd;
        std::unique_ptr<PluginProcessor> processor;

        {
            testsupport::CountAllocations counting;
            processor = std::make_unique<PluginProcessor>();
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            processor->prepareToPlay (48000.0, 512);
            bytes = counting.bytes();
            allocations = counting.count();
        }

        heapGrowth = (long long) mallinfo2().uordblks + (long long) mallinfo2().hblkhd - heapBefore;
        benchmark::DoNotOptimize (processor.get());
    }

    state.counters["allocated_bytes"] = (double) bytes;
    state.counters["allocations"] = (double) allocations;
    state.counters["heap_growth_bytes"] = (double) heapGrowth;
}
BENCHMARK (BM_PluginMemory)->Unit (benchmark::kMillisecond)->Iterations (3);

// Ten instances in one process. In turn on one thread: the time per instance should be that of
// one instance alone (no cache fight between their states). On ten threads at once, one instance
// each: the real time per block should stay that of one thread (no shared lock or cache line).
static void BM_PluginTenInstancesInTurn (benchmark::State& state)
{
    constexpr int count = 10;
    const double rate = 48000.0;
    const int block = 512;
    std::vector<std::unique_ptr<HostedInstance<float>>> instances;

    for (int i = 0; i < count; ++i)
        instances.push_back (std::make_unique<HostedInstance<float>> (rate, block, defaultState));

    for (auto _ : state)
        for (auto& instance : instances)
            instance->processOne();

    // The share of one core per instance.
    reportRealTimeShare (state, block * count, rate);
}
BENCHMARK (BM_PluginTenInstancesInTurn);

namespace
{
    // Made on the message thread before the threads start, as a host makes its instances.
    std::array<std::unique_ptr<HostedInstance<float>>, 10> threadInstances;
}

// Each thread reports the share of a core its own instance needed in real time; the counter is
// their average.
static void BM_PluginInstancePerThread (benchmark::State& state)
{
    auto& instance = *threadInstances[(size_t) state.thread_index()];
    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
        instance.processOne();

    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double audioSeconds = (double) state.iterations() * 512.0 / 48000.0;
    state.counters["rt_share_pct"] = benchmark::Counter (100.0 * elapsed.count() / audioSeconds,
                                                         benchmark::Counter::kAvgThreads);
}
BENCHMARK (BM_PluginInstancePerThread)->Threads (1)->Threads (2)->Threads (5)->Threads (10)->UseRealTime();

// The processor reads and writes per-user files when it is built: the runs keep them in a
// temporary HOME, with a JUCE message thread as in the plug-in.
int main (int argc, char** argv)
{
    const auto home = testsupport::isolateHome();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);

        for (auto& instance : threadInstances)
            instance = std::make_unique<HostedInstance<float>> (48000.0, 512, defaultState);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        for (auto& instance : threadInstances)
            instance.reset();

        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
