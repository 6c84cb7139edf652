#include "BenchSupport.h"
#include "processor/PluginProcessor.h"
#include "support/TempHome.h"

#include <juce_events/juce_events.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace
{
    // The whole plug-in as a host drives it: stereo main bus and the Echo pair, default settings,
    // one host block per iteration, a fresh block of noise copied in each time.
    template <typename Sample>
    void runProcessBlock (benchmark::State& state)
    {
        const double rate = (double) state.range (0);
        const int block = (int) state.range (1);

        auto processor = std::make_unique<PluginProcessor>();
        processor->setProcessingPrecision (sizeof (Sample) == sizeof (double) ? juce::AudioProcessor::doublePrecision
                                                                               : juce::AudioProcessor::singlePrecision);
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);

        const int channels = std::max (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
        juce::AudioBuffer<Sample> input (channels, block), buffer (channels, block);
        juce::Random random (1);
        input.clear();

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block; ++i)
                input.setSample (ch, i, (Sample) (0.2 * (2.0 * random.nextDouble() - 1.0)));

        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            buffer.makeCopyOf (input, true);
            processor->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        reportRealTimeShare (state, block, rate);
    }
}

// Arguments: host rate, block size.
static void BM_PluginProcessBlockFloat (benchmark::State& state)  { runProcessBlock<float> (state); }
static void BM_PluginProcessBlockDouble (benchmark::State& state) { runProcessBlock<double> (state); }

BENCHMARK (BM_PluginProcessBlockFloat)->ArgsProduct ({ { 48000, 96000 }, { 64, 512 } });
BENCHMARK (BM_PluginProcessBlockDouble)->ArgsProduct ({ { 48000, 96000 }, { 64, 512 } });

// The processor reads and writes per-user files when it is built: the runs keep them in a
// temporary HOME, with a JUCE message thread as in the plug-in.
int main (int argc, char** argv)
{
    const auto home = testsupport::isolateHome();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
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
