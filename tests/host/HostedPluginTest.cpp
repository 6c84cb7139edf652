/*
 * Loads the built bundle through JUCE's VST3 hosting and checks what a host can observe: identity,
 * buses, parameters, latency and tail, echo timing, handling of non-finite input, and saved state.
 * The fixture scans the bundle once for the suite and keeps the description in a static member.
 * Each test body then creates its own instances from it, so parameter changes do not leak from one
 * test to the next. The audio tests prepare an instance before sending blocks. The state tests
 * instead set parameters, save, change them again, restore and compare.
 */
#include "host/HostedBundle.h"
#include "support/Wavelet.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

// The built VST3 bundle, loaded the way a host loads it: through JUCE's VST3 hosting, with HOME in
// a temporary folder (the test main sees to that).

namespace
{
    using juce::AudioChannelSet;

    // The names in the plug-in's program lists as a VST3 host reads them from the component (JUCE's
    // own hosting shows no programs for a plug-in with only one).
    std::vector<juce::String> programListNames (juce::AudioPluginInstance& plugin)
    {
        // The visitor's other callbacks keep their default behaviour, so component stays null
        // unless the instance presents itself as a VST3 client. The pointer is borrowed: it is not
        // released here and is used only while the plug-in is alive.
        struct ComponentVisitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } visitor;

        plugin.getExtensions (visitor);
        std::vector<juce::String> names;
        Steinberg::Vst::IUnitInfo* units = nullptr;

        // An empty result covers both a component that was not found and one without IUnitInfo, so
        // the caller's comparison fails rather than crashing. A successful queryInterface hands
        // over a reference, which this function must give back.
        if (visitor.component == nullptr
            || visitor.component->queryInterface (Steinberg::Vst::IUnitInfo::iid, (void**) &units) != Steinberg::kResultOk
            || units == nullptr)
            return names;

        for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
        {
            // Zeroed on each pass, so nothing from the previous list remains.
            Steinberg::Vst::ProgramListInfo info {};

            // A list that cannot be described is skipped, because without its info there is
            // neither an ID nor a program count to ask with.
            if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
                continue;

            for (Steinberg::int32 program = 0; program < info.programCount; ++program)
            {
                // VST3 strings are UTF-16 in a fixed array of 128 units. Zeroing it keeps the text
                // terminated, which the conversion below relies on to find its end.
                Steinberg::Vst::String128 name {};

                if (units->getProgramName (info.id, program, name) == Steinberg::kResultOk)
                    names.push_back (juce::String (juce::CharPointer_UTF16 ((const juce::CharPointer_UTF16::CharType*) name)));
            }
        }

        // Balances the reference taken by queryInterface. The loops above use continue and never
        // return, so this line is reached whenever units was obtained.
        units->release();
        return names;
    }

    // One row of the table below. Both texts are UTF-8, and the default text contains the unit,
    // because the plug-in is expected to report an empty label.
    struct ExpectedParameter
    {
        const char* name;
        const char* defaultText;
    };

    // Names and default value texts in layout order, worked out from the parameter table and the
    // value-text rules (the dB texts from the pot laws at the default positions).
    const ExpectedParameter expectedParameters[] {
        { "Delay A", "128 ms" }, { "Delay B", "256 ms" }, { "Delay Sync", "STEP" }, { "Adjust", "1.00X" },
        { "Delay Multiply", "1X" }, { "RAM", "256 ms" }, { "Algorithm", "Classic" },
        { "Input Mix In", "-14.7 dB" }, { "Input Mix Aux", "-\xe2\x88\x9e dB" }, { "Recirculate A", "0 %" },
        { "Recirculate B", "0 %" }, { "Input Mix Master", "8.9 dB" }, { "Output Mix In", "0.0 dB" },
        { "Output Mix Aux", "0.0 dB" }, { "Output Mix A", "-5.3 dB" }, { "Output Mix B", "-11.4 dB" },
        { "Output Mix Master", "0.0 dB" }, { "Pan A", "L100" }, { "Pan B", "R100" }, { "Rolloff A", "15 kHz" },
        { "Rolloff B", "15 kHz" }, { "Phase Invert In", "NORM" }, { "Phase Invert A", "NORM" },
        { "Phase Invert B", "NORM" }, { "LFO Depth", "0 %" }, { "LFO Rate", "1.00 Hz" }, { "LFO Shape", "Triangle" },
        { "LFO Sync", "FREE" }, { "Pitch Slider", "0.00 st" }, { "Tune", "0.0 ct" }, { "Snap Mode", "CONTINUOUS" },
        { "Reverse", "FORWARD" }, { "Trigger", "" }, { "Trigger Mode", "Layer" }, { "Trigger Gain", "0.0 dB" },
        { "Trigger FX", "OFF" }, { "Repeat Hold", "LIVE" }, { "Mute", "OFF" }, { "Hold Cut on Release", "PLAY OUT" },
        { "Mute Output A", "OFF" }, { "Mute Output B", "OFF" }, { "Delay Bypass", "ON" },
        { "Sidechain Enable", "OFF" }, { "Bypass", "ON" }, { "Dump Info", " " }, { "Trim Start", "0" },
        { "Trim End", "1" }, { "Grid Lock Hold", "OFF" }, { "Grid Lock Mute", "OFF" },
        { "Grid Lock Trim Start", "OFF" }, { "Grid Lock Trim End", "OFF" }, { "Grid Lock Trigger", "OFF" },
        { "Grid Subdivision", "1/16" }, { "Emulation", "Hardware" }, { "Low Cut A", "OFF" }, { "Low Cut B", "OFF" },
        { "Gain 20dB In", "0 dB" }, { "Gain 20dB Aux", "0 dB" }, { "Outputs", "Combined" },
    };

    // Zero-based positions in expectedParameters, which are also positions in the result of
    // automatable(). Inserting a row before either one means changing the number here: RAM is the
    // sixth row, Bypass the forty-fourth.
    constexpr int ramIndex = 5;
    constexpr int bypassIndex = 43;

    // The minus infinity default contains bytes outside ASCII, so the text must be decoded as
    // UTF-8 explicitly before it is compared.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    // What JUCE's VST3 hosting reports as the unique ID: a hash of the component's class ID, which
    // JUCE's client builds from two constants, the manufacturer code and the plug-in code.
    int expectedUniqueId()
    {
        const juce::uint32 words[] { 0xABCDEF01u, 0x9182FAEBu, 0x436f7276u /* Corv */, 0x4e373573u /* N75s */ };
        juce::uint32 hash = 0;

        // Unsigned arithmetic wraps at 32 bits, which the hash depends on. After the first word it
        // is 0xABCDEF01; times 31 that wraps to 0xCDEFF11F, and adding the second word gives
        // 0x5F72EC0A. The order of the words therefore matters.
        for (auto w : words)
            hash = hash * 31 + w;

        // The description holds the ID as a signed int, so the same 32 bits are compared in that
        // type.
        return (int) hash;
    }

    // Shared by the tests in this file. Only the description outlives a test; the instances belong
    // to the test that loaded them.
    class HostedPlugin : public ::testing::Test
    {
    protected:
        // Runs once before the suite's first test, so the bundle is not scanned again for each
        // one. A failed search shows up in SetUp, not here.
        static void SetUpTestSuite()
        {
            description = describeBuiltBundle();
        }

        static void TearDownTestSuite() { description.reset(); }

        void SetUp() override
        {
            // A fatal failure in SetUp makes GoogleTest skip the test body, and this is what lets
            // load() dereference description without a check.
            ASSERT_NE (description, nullptr) << "no single plug-in found in " << N75_VST3_BUNDLE;
        }

        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one. A failed load is therefore recorded with EXPECT and comes back as null, and the
        // caller has to assert on it before use.
        static std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
        {
            juce::VST3PluginFormat format;
            juce::String error;
            auto instance = format.createInstanceFromDescription (*description, rate, block, error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        // Drops the MIDI controller parameters that the wrapper adds, so that an index here
        // matches the same row of expectedParameters. The pointers belong to the plug-in and must
        // not outlive it.
        static juce::Array<juce::AudioProcessorParameter*> automatable (juce::AudioPluginInstance& plugin)
        {
            juce::Array<juce::AudioProcessorParameter*> result;

            for (auto* p : plugin.getParameters())
                if (p->isAutomatable())
                    result.add (p);

            return result;
        }

        // Returns the first exact match among the automatable parameters, or null when the name is
        // unknown. 256 is the maximum length asked for, long enough that the names in the table
        // are not cut.
        static juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
        {
            for (auto* p : automatable (plugin))
                if (p->getName (256) == name)
                    return p;

            return nullptr;
        }

        // Draws one value from 0 up to but not including 1 for each parameter, in list order. The
        // generator advances with each draw, so a second call with the same one continues the
        // sequence instead of repeating it.
        static void randomise (juce::AudioPluginInstance& plugin, juce::Random& random)
        {
            for (auto* p : automatable (plugin))
                p->setValue (random.nextFloat());
        }

        // Null until the suite's set-up has run, and null again after its tear-down.
        static inline std::unique_ptr<juce::PluginDescription> description;
    };

    // Runs mono input (the same on both main channels) through the plug-in in blocks whose sizes
    // cycle through `blocks`; returns the main left and right outputs.
    template <typename Sample>
    void run (juce::AudioPluginInstance& plugin, const std::vector<double>& input, const std::vector<int>& blocks,
              std::vector<double>& left, std::vector<double>& right)
    {
        // processBlock works in place, so one buffer has to hold the wider of the two sides: 2
        // inputs and 4 outputs need 4 channels.
        const int channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<Sample> buffer (channels, 4096);
        juce::MidiBuffer midi;
        size_t done = 0;

        // The sizes in blocks must be positive, since a list of zeros would never advance done,
        // and no larger than the block size given to prepareToPlay.
        for (size_t b = 0; done < input.size(); ++b)
        {
            // The last block is cut to what is left. With the click test's sizes, one cycle is
            // 10117 samples; an input of 18874 leaves 8757, the next eight blocks take 6021, and
            // the final 4096 becomes 2736.
            const int n = (int) std::min ((size_t) blocks[b % blocks.size()], input.size() - done);
            // The last argument avoids reallocation: the buffer starts with room for 4096 samples,
            // so smaller blocks reuse that memory. Old contents are not cleared by this call,
            // hence the clear that follows.
            buffer.setSize (channels, n, false, false, true);
            buffer.clear();

            // Only the first two channels get the signal. Further ones, such as a sidechain input,
            // stay silent.
            for (int ch = 0; ch < std::min (2, channels); ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, (Sample) input[done + (size_t) i]);

            plugin.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
            {
                // Results are appended, so the caller passes empty vectors if an index is to mean
                // the same time in input and output.
                left.push_back ((double) buffer.getSample (0, i));
                // With a single channel the index falls back to 0, and right becomes a copy of
                // left.
                right.push_back ((double) buffer.getSample (std::min (1, channels - 1), i));
            }

            done += (size_t) n;
        }
    }

    juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    void restoreState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        plugin.setStateInformation (state.getData(), (int) state.getSize());
    }

    // The plug-in's own state inside the host's (the component's part, before the wrapper's
    // private data): every stored parameter value by ID.
    std::map<juce::String, juce::String> storedValues (const juce::MemoryBlock& hostState)
    {
        // The host state is JUCE's binary form of an XML document. Its IComponent child holds
        // base64 text, which decodes to a second binary XML block with one PARAM element per
        // value. If a layer is missing or does not decode, the map comes back empty; callers
        // should check its size before trusting a comparison.
        std::map<juce::String, juce::String> values;
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        const auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock bytes;

        if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
            return values;

        // Values stay as text, so two states compare equal only if they were written identically.
        // If an ID occurred twice, the later element would win.
        if (const auto ours = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize()))
            for (const auto* param : ours->getChildWithTagNameIterator ("PARAM"))
                values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");

        return values;
    }
}

//==================================================================================================
TEST_F (HostedPlugin, BundleCarriesTheProductsIdentity)
{
    EXPECT_EQ (description->name, "N75 Skylane");
    EXPECT_EQ (description->manufacturerName, "Corvane Tessly");
    EXPECT_EQ (description->version, "1.1.0");
    EXPECT_EQ (description->category, "Fx|Delay");
    EXPECT_EQ (description->pluginFormatName, "VST3");
    EXPECT_FALSE (description->isInstrument);
    // The hash includes the manufacturer code and the plug-in code, so a change to either one
    // fails here.
    EXPECT_EQ (description->uniqueId, expectedUniqueId());

    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "N75 Skylane");
    // The one program is named after the plug-in: validators refuse a program without a name.
    EXPECT_EQ (programListNames (*plugin), std::vector<juce::String> { "N75 Skylane" });
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_TRUE (plugin->supportsDoublePrecisionProcessing());

    // Listed by bus index: the main bus is 0 on both sides, and the second bus is Sidechain for
    // input and Echo for output.
    const char* inputs[] { "Input", "Sidechain" };
    const char* outputs[] { "Output", "Echo" };
    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 2);

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ (plugin->getBus (true, i)->getName(), inputs[i]);
        EXPECT_EQ (plugin->getBus (false, i)->getName(), outputs[i]);
    }

    // The defaults of the two extra buses differ: the sidechain has to be switched on by the host,
    // while Echo is already on.
    EXPECT_TRUE (plugin->getBus (true, 0)->isEnabled());
    EXPECT_FALSE (plugin->getBus (true, 1)->isEnabled());
    EXPECT_TRUE (plugin->getBus (false, 1)->isEnabled());
}

TEST_F (HostedPlugin, ExposesItsFiftyNineParametersInLayoutOrder)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto ours = automatable (*plugin);
    // Fatal on purpose: the loop below indexes the table with the plug-in's count, so a longer
    // list would read past its end.
    ASSERT_EQ (ours.size(), (int) std::size (expectedParameters));

    for (int i = 0; i < ours.size(); ++i)
    {
        auto* p = ours[i];
        EXPECT_EQ (p->getName (256), expectedParameters[i].name) << i;
        // The default is passed as a normalised value and rendered by the plug-in, so this checks
        // the default and its formatting together.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 256), utf8 (expectedParameters[i].defaultText))
            << expectedParameters[i].name;
        EXPECT_EQ (p->getLabel(), "") << expectedParameters[i].name;
    }

    // Everything else is the wrapper's way of delivering MIDI controllers to the plug-in.
    for (auto* p : plugin->getParameters())
    {
        if (! p->isAutomatable())
        {
            EXPECT_TRUE (p->getName (256).startsWith ("MIDI CC ")) << p->getName (256);
        }
    }

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    // Compares pointers, not names: the parameter that JUCE offers as the host's bypass must be
    // the very object at that place in the list.
    EXPECT_EQ (bypass, ours[bypassIndex]);
    EXPECT_EQ (bypass->getName (256), "Bypass");
}

TEST_F (HostedPlugin, ReportsNoLatencyAndAnEightSecondTail)
{
    for (const double rate : { 44100.0, 96000.0 })
    {
        const auto plugin = load (rate, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, 256);
        EXPECT_EQ (plugin->getLatencySamples(), 0) << rate;
        // VST3 reports the tail as a whole number of samples, so one sample of rounding is
        // allowed. At 44100 Hz, 8 seconds are 352800 samples and the tolerance is about 0.023 ms.
        EXPECT_NEAR (plugin->getTailLengthSeconds(), 8.0, 1.0 / rate) << rate;
        plugin->releaseResources();
    }
}

TEST_F (HostedPlugin, AcceptsTheMainEchoAndSidechainLayoutsItSupports)
{
    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto mono = AudioChannelSet::mono(), stereo = AudioChannelSet::stereo();
    const auto off = AudioChannelSet::disabled(), surround = AudioChannelSet::create5point1();

    // The fields are not in bus order: echo is an output and comes before sidechain, an input. The
    // rejected rows each break one rule, such as equal main widths or nothing wider than stereo.
    struct Case { AudioChannelSet mainIn, mainOut, echo, sidechain; bool accepted; const char* what; };
    const Case cases[] {
        { stereo, stereo, stereo, off, true, "stereo main, stereo Echo" },
        { mono, mono, mono, off, true, "mono main, mono Echo" },
        { mono, mono, stereo, off, true, "mono main, stereo Echo" },
        { stereo, stereo, off, off, true, "Echo disabled" },
        { stereo, stereo, stereo, mono, true, "mono sidechain" },
        { mono, mono, stereo, stereo, true, "stereo sidechain beside a mono main" },
        { stereo, stereo, mono, off, false, "mono Echo beside a stereo main" },
        { mono, stereo, stereo, off, false, "mono in, stereo out" },
        { surround, surround, surround, off, false, "5.1 main" },
        { stereo, stereo, stereo, surround, false, "5.1 sidechain" },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The position in each list is the bus index, so the main bus has to come first.
        layout.inputBuses = { c.mainIn, c.sidechain };
        layout.outputBuses = { c.mainOut, c.echo };
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted) << c.what;
    }
}

// A quiet click (so gain ranging leaves it alone) comes back on the left, where Delay A is panned,
// after Delay A's step 60: 128 ms in the 256 ms memory and 1024 ms in the 2048 ms memory. Blocks
// from 1 to 4096 samples in a changing order, at three host rates, single and double precision.
TEST_F (HostedPlugin, ClickEchoesAtTheTimeOfDelayA)
{
    // Nine sizes summing to 10117 samples, from a single sample up to the prepared maximum. A
    // larger entry would also need a larger value in prepareToPlay.
    const std::vector<int> blocks { 1, 4096, 13, 512, 64, 1000, 2, 333, 4096 };

    struct Case { double rate; int ram; double echoMs; bool doublePrecision; };
    // Each memory setting meets all three rates, and one case per setting runs in double
    // precision. The echo time grows eightfold with the memory, from 128 to 1024 ms.
    const Case cases[] {
        { 44100.0, 0, 128.0, false }, { 48000.0, 0, 128.0, true }, { 96000.0, 0, 128.0, false },
        { 44100.0, 1, 1024.0, true }, { 48000.0, 1, 1024.0, false }, { 96000.0, 1, 1024.0, false },
    };

    for (const auto& c : cases)
    {
        const auto plugin = load (c.rate, 4096);
        ASSERT_NE (plugin, nullptr);

        // RAM has normalised value 1 for the long memory. The cases with ram 0 leave the parameter
        // at its default, whose text is 256 ms.
        if (c.ram == 1)
            automatable (*plugin)[ramIndex]->setValueNotifyingHost (1.0f);

        // The precision has to be chosen before prepareToPlay, because preparing passes the sample
        // format to the plug-in. It must also match the sample type used in run below.
        if (c.doublePrecision)
            plugin->setProcessingPrecision (juce::AudioProcessor::doublePrecision);

        plugin->prepareToPlay (c.rate, 4096);

        // 200 ms of silence first, so the memory mode has switched before the click.
        const double clickAt = 0.2 * c.rate;
        // Covers the silence, the echo time and another 100 ms, so the echo is complete before the
        // input ends. At 48 kHz the click is at sample 9600 and a 128 ms echo follows 6144 samples
        // later, near 15744.
        std::vector<double> input ((size_t) ((0.2 + c.echoMs / 1000.0 + 0.1) * c.rate), 0.0);
        testsupport::addWavelet (input, clickAt, c.rate, 0.02, 2000.0, 0.0005);

        // A 10 ms reference made with the same wavelet settings as the input, centred at 5 ms, to
        // look for in the output.
        std::vector<double> pulse ((size_t) (0.01 * c.rate), 0.0);
        const double pulseCentre = 0.005 * c.rate;
        testsupport::addWavelet (pulse, pulseCentre, c.rate, 0.02, 2000.0, 0.0005);

        std::vector<double> left, right;

        if (c.doublePrecision)
            run<double> (*plugin, input, blocks, left, right);
        else
            run<float> (*plugin, input, blocks, left, right);

        const auto dry = testsupport::findCopy (left, pulse, pulseCentre, clickAt, (int) (0.002 * c.rate));
        // Measured from where the dry click was found, not from where it was put in, so a shift
        // common to both cancels out and only the delay is tested.
        const double expected = dry.position + c.echoMs / 1000.0 * c.rate;
        const auto echo = testsupport::findCopy (left, pulse, pulseCentre, expected, (int) (0.01 * c.rate));

        // The gains show that a click was really found. Without them, a position taken from near
        // silence could pass by chance.
        EXPECT_GT (dry.gain, 0.5) << c.rate;
        EXPECT_GT (echo.gain, 0.05) << c.rate << " ram " << c.ram;
        // Converted to milliseconds so that the limit means the same at each rate: 0.25 ms is 12
        // samples at 48 kHz and 24 at 96 kHz.
        EXPECT_NEAR ((echo.position - expected) / c.rate * 1000.0, 0.0, 0.25) << c.rate << " ram " << c.ram;

        plugin->releaseResources();
    }
}

TEST_F (HostedPlugin, NonFiniteInputGivesFiniteOutput)
{
    const auto plugin = load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    plugin->prepareToPlay (48000.0, 512);

    const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    juce::AudioBuffer<double> buffer (channels, 512);
    juce::MidiBuffer midi;
    const double bad[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity() };
    // Collected over the whole run and checked once at the end, so a failure gives one message
    // instead of one for each bad sample.
    bool allFinite = true;

    for (int block = 0; block < 200; ++block)
    {
        buffer.clear();

        for (int i = 0; i < 512; ++i)
        {
            // The phase counts samples across blocks, so the sine continues without a jump at
            // block borders.
            buffer.setSample (0, i, 0.3 * std::sin (0.05 * (block * 512 + i)));
            buffer.setSample (1, i, buffer.getSample (0, i));
        }

        // Three blocks in ten carry bad samples, and the seven normal ones after them show whether
        // bad values linger in the plug-in's memory. The step of 7 is odd and not a multiple of 3,
        // so it alternates channels and rotates the values: block 0 has NaN at 0 on the left,
        // infinity at 7 on the right and minus infinity at 14 on the left.
        if (block % 10 < 3)
            for (int i = 0; i < 512; i += 7)
                buffer.setSample (i % 2, i, bad[(size_t) (block + i) % 3]);

        plugin->processBlock (buffer, midi);

        // Checks all channels, so the Echo outputs count as well as the main pair.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 512; ++i)
                allFinite = allFinite && std::isfinite (buffer.getSample (ch, i));
    }

    EXPECT_TRUE (allFinite);
    plugin->releaseResources();
}

//==================================================================================================
// A host may set a switch to any value between 0 and 1; the switch reads it as off below 0.5, and
// the state stores 0. Restoring that state must give the host 0 again, not the value in between.
TEST_F (HostedPlugin, ASwitchSetBetweenOffAndOnReadsExactlyOffAfterRestoringAStateWithItOff)
{
    const char* switches[] { "Delay Sync", "Phase Invert In", "LFO Sync", "Trigger FX", "Hold Cut on Release",
                             "Sidechain Enable", "Grid Lock Trigger" };

    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto* name : switches)
    {
        // Asserting here that each name exists lets the later loops dereference the result of
        // byName directly.
        auto* p = byName (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValue (0.0f);
    }

    const auto allOff = saveState (*plugin);

    // 0.36 is below 0.5, so the switch still reads as off and its stored meaning does not change.
    // Only the value the host sees differs from the saved 0.
    for (const auto* name : switches)
        byName (*plugin, name)->setValue (0.36f);

    restoreState (*plugin, allOff);

    // Exact comparison is intended: a leftover 0.36 would still act as off, and a check of the
    // switch position alone would miss it.
    for (const auto* name : switches)
        EXPECT_EQ (byName (*plugin, name)->getValue(), 0.0f) << name;
}

// Random values to every parameter, save, random values again, restore: every parameter (switches,
// choices, stepped and continuous ranges) holds exactly what a fresh instance holds after the same
// restore, and the instance saves the very values it restored.
TEST_F (HostedPlugin, ARandomisedRestoreBringsBackExactlyTheSavedValueOfEveryParameter)
{
    // Fixed seeds make each run repeatable, and the seed in the messages identifies the failing
    // set of values.
    for (int seed = 1; seed <= 20; ++seed)
    {
        juce::Random random (seed);
        const auto plugin = load();
        const auto fresh = load();
        ASSERT_TRUE (plugin != nullptr && fresh != nullptr);

        randomise (*plugin, random);
        const auto saved = saveState (*plugin);
        // Moves the parameters away from the saved values, so a restore that did nothing would be
        // noticed.
        randomise (*plugin, random);
        restoreState (*plugin, saved);
        restoreState (*fresh, saved);

        // The raw random numbers are no reference, since stepped parameters may settle on a nearby
        // value. A fresh instance given the same state shows what the state really means.
        const auto ours = automatable (*plugin), reference = automatable (*fresh);
        ASSERT_EQ (ours.size(), reference.size());

        for (int i = 0; i < ours.size(); ++i)
            EXPECT_EQ (ours[i]->getValue(), reference[i]->getValue())
                << "seed " << seed << ": " << ours[i]->getName (256);

        // A restore never starts with REPEAT HOLD or MUTE on, so those two are saved off again.
        auto savedValues = storedValues (saved), savedAgain = storedValues (saveState (*plugin));
        // One stored value per automatable parameter. This also rejects the empty map from a
        // failed decode, as two empty maps would compare equal below.
        ASSERT_EQ ((int) savedValues.size(), ours.size()) << "seed " << seed;

        // Removed from both maps, because the random save may hold them on while the second save
        // has them off.
        for (auto* map : { &savedValues, &savedAgain })
            for (const auto* id : { "ct_n75_hold_b", "ct_n75_mute_b" })
                map->erase (id);

        EXPECT_EQ (savedAgain, savedValues) << "seed " << seed;
    }
}
