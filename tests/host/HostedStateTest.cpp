#include "host/HostedBundle.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

// Saving and restoring the built bundle's state through JUCE's VST3 hosting, the way validators
// and hosts do: the value a host reads back after a restore is the one the state holds, whatever
// the parameter held in between.

namespace
{
    class HostedState : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()    { description = describeBuiltBundle(); }
        static void TearDownTestSuite() { description.reset(); }

        void SetUp() override
        {
            ASSERT_NE (description, nullptr) << "no single plug-in found in " << N75_VST3_BUNDLE;
        }

        static std::unique_ptr<juce::AudioPluginInstance> load()
        {
            juce::VST3PluginFormat format;
            juce::String error;
            auto instance = format.createInstanceFromDescription (*description, 48000.0, 512, error);
            EXPECT_NE (instance, nullptr) << error;
            return instance;
        }

        static juce::Array<juce::AudioProcessorParameter*> automatable (juce::AudioPluginInstance& plugin)
        {
            juce::Array<juce::AudioProcessorParameter*> result;

            for (auto* p : plugin.getParameters())
                if (p->isAutomatable())
                    result.add (p);

            return result;
        }

        static juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
        {
            for (auto* p : automatable (plugin))
                if (p->getName (256) == name)
                    return p;

            return nullptr;
        }

        static juce::MemoryBlock save (juce::AudioPluginInstance& plugin)
        {
            juce::MemoryBlock state;
            plugin.getStateInformation (state);
            return state;
        }

        static void restore (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
        {
            plugin.setStateInformation (state.getData(), (int) state.getSize());
        }

        static void randomise (juce::AudioPluginInstance& plugin, juce::Random& random)
        {
            for (auto* p : automatable (plugin))
                p->setValue (random.nextFloat());
        }

        // The plug-in's own state inside the host's (the component's part, before the wrapper's
        // private data): every stored parameter value by ID.
        static std::map<juce::String, juce::String> storedValues (const juce::MemoryBlock& hostState)
        {
            std::map<juce::String, juce::String> values;
            const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
            const auto* component = head != nullptr ? head->getChildByName ("IComponent") : nullptr;
            juce::MemoryBlock bytes;

            if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
                return values;

            if (const auto ours = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize()))
                for (const auto* param : ours->getChildWithTagNameIterator ("PARAM"))
                    values[param->getStringAttribute ("id")] = param->getStringAttribute ("value");

            return values;
        }

        static inline std::unique_ptr<juce::PluginDescription> description;
    };
}

//==================================================================================================
// A host may set a switch to any value between 0 and 1; the switch reads it as off below 0.5, and
// the state stores 0. Restoring that state must give the host 0 again, not the value in between.
TEST_F (HostedState, ASwitchSetBetweenOffAndOnReadsExactlyOffAfterRestoringAStateWithItOff)
{
    const char* switches[] { "Delay Sync", "Phase Invert In", "LFO Sync", "Trigger FX", "Hold Cut on Release",
                             "Sidechain Enable", "Grid Lock Trigger" };

    const auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    for (const auto* name : switches)
    {
        auto* p = byName (*plugin, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValue (0.0f);
    }

    const auto allOff = save (*plugin);

    for (const auto* name : switches)
        byName (*plugin, name)->setValue (0.36f);

    restore (*plugin, allOff);

    for (const auto* name : switches)
        EXPECT_EQ (byName (*plugin, name)->getValue(), 0.0f) << name;
}

// Random values to every parameter, save, random values again, restore: every parameter (switches,
// choices, stepped and continuous ranges) holds exactly what a fresh instance holds after the same
// restore, and the instance saves the very values it restored.
TEST_F (HostedState, ARandomisedRestoreBringsBackExactlyTheSavedValueOfEveryParameter)
{
    for (int seed = 1; seed <= 20; ++seed)
    {
        juce::Random random (seed);
        const auto plugin = load();
        const auto fresh = load();
        ASSERT_TRUE (plugin != nullptr && fresh != nullptr);

        randomise (*plugin, random);
        const auto saved = save (*plugin);
        randomise (*plugin, random);
        restore (*plugin, saved);
        restore (*fresh, saved);

        const auto ours = automatable (*plugin), reference = automatable (*fresh);
        ASSERT_EQ (ours.size(), reference.size());

        for (int i = 0; i < ours.size(); ++i)
            EXPECT_EQ (ours[i]->getValue(), reference[i]->getValue())
                << "seed " << seed << ": " << ours[i]->getName (256);

        // A restore never starts with REPEAT HOLD or MUTE on, so those two are saved off again.
        auto savedValues = storedValues (saved), savedAgain = storedValues (save (*plugin));
        ASSERT_EQ (savedValues.size(), ours.size()) << "seed " << seed;

        for (auto* map : { &savedValues, &savedAgain })
            for (const auto* id : { "ct_n75_hold_b", "ct_n75_mute_b" })
                map->erase (id);

        EXPECT_EQ (savedAgain, savedValues) << "seed " << seed;
    }
}
