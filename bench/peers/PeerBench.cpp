#include "host/HostedBundle.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The plug-in beside the delays packaged in Debian, all hosted alike through JUCE's LV2 hosting
// (the plug-in as its LV2 build, which exists for this benchmark only), in this one process and
// fed the same noise. A round lets every instance process a quarter of a second of audio in turn
// (the order rotates from round to round); each benchmark reports the median of the rounds as a
// share of one core, and the plug-in's cost as a multiple of each peer's: the median of the rounds'
// ratios, each taken between neighbouring measurements, so that the load of a busy machine falls on
// both sides of a ratio alike. A peer that is not installed is left out. The plug-in's fixed cost
// per block is measured through both hostings: VST3 is how hosts on Linux load it. Not part of the
// test suite: run build/release/bench/n75_peer_bench.

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int rounds = 201;
    constexpr double secondsPerRound = 0.25;

    struct Peer
    {
        const char* label;   // the counter's name
        const char* uri;
        const char* package;
    };

    const Peer peers[] {
        { "calf", "http://calf.sourceforge.net/plugins/VintageDelay", "calf-plugins" },
        { "gx", "http://guitarix.sourceforge.net/plugins/gx_digital_delay_st_#_digital_delay_st_", "guitarix-lv2" },
    };

    enum Setup { defaultState = 0, hardwareLfoSeparate };
    enum Hosting { lv2 = 0, vst3 };

    // The plug-in's LV2 build: the bundle's folder and the URI in its manifest.
    constexpr const char* pluginLv2Bundle = N75_LV2_BUNDLE;
    constexpr const char* pluginLv2Uri = N75_LV2_URI;

    // The plug-in's parameters through the host, by name: the Hardware emulation, the LFO at 0.85
    // and the Echo pair on its own outputs.
    void applySetup (juce::AudioPluginInstance& plugin, Setup setup)
    {
        if (setup != hardwareLfoSeparate)
            return;

        const std::map<juce::String, float> values { { "Emulation", 0.0f }, { "LFO Depth", 0.85f }, { "Outputs", 1.0f } };

        for (auto* parameter : plugin.getParameters())
            if (const auto found = values.find (parameter->getName (256)); found != values.end())
                parameter->setValueNotifyingHost (found->second);
    }

    // One hosted instance with its buffer: stereo noise on the main inputs, a fresh copy per block.
    struct Contender
    {
        Contender (std::string labelToUse, std::unique_ptr<juce::AudioPluginInstance> hosted, int blockSize)
            : label (std::move (labelToUse)), plugin (std::move (hosted)), block (blockSize)
        {
            plugin->setRateAndBufferSizeDetails (hostRate, block);
            plugin->prepareToPlay (hostRate, block);

            const int channels = std::max ({ 2, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels() });
            input.setSize (channels, block);
            buffer.setSize (channels, block);
            input.clear();
            juce::Random random (1);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    input.setSample (ch, i, 0.2f * (2.0f * random.nextFloat() - 1.0f));
        }

        ~Contender() { plugin->releaseResources(); }

        void processOne()
        {
            buffer.makeCopyOf (input, true);
            plugin->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        // Processes `seconds` of audio; the time it took per sample.
        double timePerSample (double seconds)
        {
            const int blocks = std::max (1, (int) (seconds * hostRate / block));
            const auto start = std::chrono::steady_clock::now();

            for (int b = 0; b < blocks; ++b)
                processOne();

            const std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
            return taken.count() / ((double) blocks * block);
        }

        std::string label;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        int block;
        juce::AudioBuffer<float> input, buffer;
        juce::MidiBuffer midi;
        std::vector<double> perSample;   // one entry per round
    };

    std::unique_ptr<juce::AudioPluginInstance> instantiate (juce::AudioPluginFormat& format,
                                                            const juce::PluginDescription& description, int block)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (description, hostRate, block, error);

        if (instance == nullptr)
            std::fprintf (stderr, "%s could not be loaded: %s\n", description.name.toRawUTF8(), error.toRawUTF8());

        return instance;
    }

    // Scanning the installed LV2 bundles is slow: main does it once, while JUCE is initialised.
    juce::LV2PluginFormat* lv2Hosting = nullptr;

    std::unique_ptr<juce::PluginDescription> describeLv2 (const char* uri)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        lv2Hosting->findAllTypesForFile (found, uri);
        return found.isEmpty() ? nullptr : std::make_unique<juce::PluginDescription> (*found[0]);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (int block, Setup setup, Hosting hosting)
    {
        juce::VST3PluginFormat vst3Hosting;
        auto& format = hosting == lv2 ? static_cast<juce::AudioPluginFormat&> (*lv2Hosting) : vst3Hosting;
        const auto description = hosting == lv2 ? describeLv2 (pluginLv2Uri) : describeBuiltBundle();
        auto plugin = description != nullptr ? instantiate (format, *description, block) : nullptr;

        if (plugin == nullptr)
            return nullptr;

        // An LV2 plug-in must find a buffer on every port, the sidechain's too.
        if (hosting == lv2)
            plugin->enableAllBuses();

        applySetup (*plugin, setup);
        return plugin;
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPeer (const Peer& peer, int block)
    {
        if (const auto description = describeLv2 (peer.uri))
            return instantiate (*lv2Hosting, *description, block);

        std::fprintf (stderr, "%s is not installed (Debian package %s): left out\n", peer.uri, peer.package);
        return nullptr;
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    // Warms every contender up for a second, then runs the rounds: one per benchmark iteration.
    void runRounds (benchmark::State& state, std::vector<std::unique_ptr<Contender>>& contenders)
    {
        for (auto& c : contenders)
            c->timePerSample (1.0);

        size_t round = 0;

        for (auto _ : state)
        {
            for (size_t k = 0; k < contenders.size(); ++k)
            {
                auto& c = *contenders[(round + k) % contenders.size()];
                c.perSample.push_back (c.timePerSample (secondsPerRound));
            }

            ++round;
        }
    }

    // The share of one core each contender needs, and the first one's cost as a multiple of the
    // others' (the median of the rounds' ratios).
    void reportShares (benchmark::State& state, const std::vector<std::unique_ptr<Contender>>& contenders)
    {
        const auto& first = contenders.front()->perSample;

        for (const auto& c : contenders)
        {
            state.counters[c->label + "_pct"] = median (c->perSample) * hostRate * 100.0;

            if (c == contenders.front())
                continue;

            std::vector<double> ratios;

            for (size_t r = 0; r < first.size(); ++r)
                ratios.push_back (first[r] / c->perSample[r]);

            state.counters["x_" + c->label] = median (ratios);
        }
    }
}

// The plug-in against each installed peer, all at block `block`. Arguments: setup (0 the
// plug-in's default state, 1 Hardware with the LFO at 0.85 and separate outputs), block size.
// The peers always run in their default state.
static void BM_PluginAgainstPeers (benchmark::State& state)
{
    const auto setup = (Setup) state.range (0);
    const int block = (int) state.range (1);

    std::vector<std::unique_ptr<Contender>> contenders;
    auto plugin = loadPlugin (block, setup, lv2);

    if (plugin == nullptr)
    {
        state.SkipWithError ("the plug-in's LV2 build could not be loaded");
        return;
    }

    contenders.push_back (std::make_unique<Contender> ("n75", std::move (plugin), block));

    for (const auto& peer : peers)
        if (auto instance = loadPeer (peer, block))
            contenders.push_back (std::make_unique<Contender> (peer.label, std::move (instance), block));

    runRounds (state, contenders);
    reportShares (state, contenders);
}
BENCHMARK (BM_PluginAgainstPeers)
    ->ArgNames ({ "setup", "block" })
    ->Args ({ defaultState, 512 })
    ->Args ({ hardwareLfoSeparate, 512 })
    ->Args ({ defaultState, 64 })
    ->Iterations (rounds)
    ->Unit (benchmark::kMillisecond);

// The plug-in's fixed cost per block: its default state at block 64 against block 512, per
// sample (x_n75_512 is the cost per sample at 64 as a multiple of that at 512). Argument: the
// hosting (0 its LV2 build, 1 its VST3 bundle).
static void BM_PluginBlock64Against512 (benchmark::State& state)
{
    const auto hosting = (Hosting) state.range (0);
    std::vector<std::unique_ptr<Contender>> contenders;

    for (const int block : { 64, 512 })
    {
        auto plugin = loadPlugin (block, defaultState, hosting);

        if (plugin == nullptr)
        {
            state.SkipWithError ("the plug-in could not be loaded");
            return;
        }

        contenders.push_back (std::make_unique<Contender> ("n75_" + std::to_string (block), std::move (plugin), block));
    }

    runRounds (state, contenders);
    reportShares (state, contenders);
}
BENCHMARK (BM_PluginBlock64Against512)->ArgName ("hosting")->Arg (lv2)->Arg (vst3)->Iterations (rounds)->Unit (benchmark::kMillisecond);

// HOME in a temporary folder (the plug-in writes its per-user files there), a JUCE message thread
// for the hosting, and denormals flushed as a host's audio thread does.
int main (int argc, char** argv)
{
    const auto home = testsupport::isolateHome();
    benchmark::Initialize (&argc, argv);

    {
        juce::ScopedJuceInitialiser_GUI juce;
        const juce::ScopedNoDenormals noDenormals;
        juce::LV2PluginFormat format;
        format.searchPathsForPlugins (juce::FileSearchPath (juce::File (pluginLv2Bundle).getParentDirectory().getFullPathName()), false, false);
        lv2Hosting = &format;
        benchmark::RunSpecifiedBenchmarks();
        lv2Hosting = nullptr;
        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return 0;
}
