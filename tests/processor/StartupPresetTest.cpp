/*
 * Checks what a new processor makes of the Default preset in the bank: none there, a usable one,
 * an unusable one, or a folder in its place. The Default is dealt with during construction, so the
 * file must be in its intended state before makeProcessor is called; the parameters, A/B slots,
 * loaded name and startup message are read afterwards. The fixture empties the temporary HOME
 * around each test, so a test begins with a bank folder and no Default.
 */
#include "processor/StateFixture.h"

#include <gtest/gtest.h>

using processortests::StateTest;

class StartupPreset : public StateTest {};

namespace
{
    // The factory Default: every parameter a preset holds, at its default.
    const std::map<juce::String, float> factoryDefaults {
        { ParamIds::delayA, 60.0f }, { ParamIds::delayB, 67.0f }, { ParamIds::delaySync, 0.0f },
        { ParamIds::adjust, 0.0f }, { ParamIds::multiply, 0.0f }, { ParamIds::ram, 0.0f }, { ParamIds::algo, 0.0f },
        { ParamIds::emulation, 0.0f }, { ParamIds::inMixIn, 0.75f }, { ParamIds::inMixAux, 0.0f },
        { ParamIds::recircA, 0.0f }, { ParamIds::recircB, 0.0f }, { ParamIds::inMixMaster, 0.75f },
        { ParamIds::outMixIn, 0.593f }, { ParamIds::outMixAux, 0.593f }, { ParamIds::outMixA, 0.8f },
        { ParamIds::outMixB, 0.6f }, { ParamIds::outMixMaster, 1.0f }, { ParamIds::panA, -1.0f },
        { ParamIds::panB, 1.0f }, { ParamIds::rolloffA, 15000.0f }, { ParamIds::rolloffB, 15000.0f },
        { ParamIds::lowCutA, 20.0f }, { ParamIds::lowCutB, 20.0f }, { ParamIds::inGain, 0.0f },
        { ParamIds::auxGain, 0.0f }, { ParamIds::phaseIn, 0.0f }, { ParamIds::phaseA, 0.0f },
        { ParamIds::phaseB, 0.0f }, { ParamIds::lfoDepth, 0.0f }, { ParamIds::lfoRate, 1.0f },
        { ParamIds::lfoShape, 1.0f }, { ParamIds::lfoSync, 0.0f }, { ParamIds::pitch, 0.0f }, { ParamIds::tune, 0.0f },
        { ParamIds::snapMode, 0.0f }, { ParamIds::reverse, 0.0f }, { ParamIds::triggerMode, 0.0f },
        { ParamIds::trigGain, 0.0f }, { ParamIds::trigSend, 0.0f }, { ParamIds::holdCut, 0.0f },
        { ParamIds::muteOutA, 0.0f }, { ParamIds::muteOutB, 0.0f }, { ParamIds::delayBypass, 0.0f },
        { ParamIds::bypass, 0.0f }, { ParamIds::sidechain, 0.0f }, { ParamIds::trimStart, 0.0f },
        { ParamIds::trimEnd, 1.0f }, { ParamIds::glHold, 0.0f }, { ParamIds::glMute, 0.0f },
        { ParamIds::glTrimStart, 0.0f }, { ParamIds::glTrimEnd, 0.0f }, { ParamIds::glTrigger, 0.0f },
        { ParamIds::gridSubdiv, 13.0f },
    };

    // Looks at the root's direct children and returns the first match. An absent entry gives
    // "(missing)" instead of an empty string, so a check for an empty value, as for
    // n75_presettags, fails when the entry was never written.
    juce::String extraValue (const juce::XmlElement& root, const char* id)
    {
        for (const auto* child : root.getChildIterator())
            if (child->getTagName() == "EXTRA" && child->getStringAttribute ("id") == id)
                return child->getStringAttribute ("value");

        return "(missing)";
    }

    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
}

// A new instance on an empty bank writes the factory Default and starts from it: the preset bar
// and both A/B slots say "Default".
TEST_F (StartupPreset, EmptyBankGetsTheFactoryDefault)
{
    const auto file = getDefaultPresetFile();
    ASSERT_FALSE (file.exists());

    // A rate of 0 skips prepareToPlay, so everything checked below comes from construction alone.
    auto p = makeProcessor (0.0);
    ASSERT_TRUE (file.existsAsFile());

    const auto root = readPresetXml (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "N75");
    EXPECT_EQ (extraValue (*root, "n75_presetname"), "Default");
    EXPECT_EQ (extraValue (*root, "n75_presetnote"),
               "Loaded on every new instance of N75 Skylane. Each install replaces it with the factory Default; "
               "save your own start point under a new name.");
    EXPECT_EQ (extraValue (*root, "n75_presettags"), "");
    EXPECT_EQ (extraValue (*root, "ct_n75_versioncode"), "65792");

    PresetData data;
    ASSERT_TRUE (readPresetFile (file, data));
    // Equal sizes here and the lookup of each expected id below together prove that the file holds
    // exactly these parameters, with no extra one.
    ASSERT_EQ (data.values.size(), factoryDefaults.size());

    for (const auto& [id, value] : factoryDefaults)
    {
        // Stops the test before at() would throw on a missing id.
        ASSERT_EQ (data.values.count (id), 1u) << id;
        // Near 15000 neighbouring floats lie about 0.001 apart, so there both tolerances demand
        // the exact value; for one like 0.593 they leave room for rounding.
        EXPECT_NEAR (data.values.at (id), value, 1e-6f) << id;
        EXPECT_NEAR (valueOf (*p, id.toRawUTF8()), value, 1e-5f) << id;
    }

    EXPECT_EQ (p->getLoadedPresetName(), "Default");
    EXPECT_EQ (p->getLoadedPresetPath(), "");
    EXPECT_EQ (p->startupPresetName, "Default");
    EXPECT_EQ (p->abSlots.names[0], "Default");
    EXPECT_EQ (p->abSlots.names[1], "Default");
    EXPECT_TRUE (p->abSlots.filled[0] && p->abSlots.filled[1]);
    EXPECT_EQ (p->takeStartupMessage(), "");
}

// A Default of the user's is loaded (POWER and the excluded parameters keep their values) and
// never rewritten.
TEST_F (StartupPreset, AnExistingDefaultIsLoadedAndKept)
{
    const auto file = writeBankPreset ("Default.N75Preset", { { ParamIds::delayA, 30.0f }, { ParamIds::bypass, 1.0f },
                                                              { ParamIds::hold, 1.0f }, { ParamIds::outputs, 1.0f } });
    // The rest means something only if the file just written is the one the processor looks for at
    // start.
    ASSERT_EQ (file, getDefaultPresetFile());
    const auto before = bytesOf (file);

    auto p = makeProcessor (0.0);
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (valueOf (*p, ParamIds::delayA), 30.0f);
    // The file has no delayB, so the parameter stands at its default of 67.
    EXPECT_EQ (valueOf (*p, ParamIds::delayB), 67.0f);
    // The file stores 1 for bypass, hold and outputs; a 0 in all three shows that loading passed
    // over them.
    EXPECT_EQ (valueOf (*p, ParamIds::bypass), 0.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::hold), 0.0f);
    EXPECT_EQ (valueOf (*p, ParamIds::outputs), 0.0f);
    EXPECT_EQ (p->getPresetBaseline().at (ParamIds::delayA), 30.0f);
    EXPECT_EQ (p->abSlots.valueMaps[1].at (ParamIds::delayA), 30.0f);
    EXPECT_EQ (p->getLoadedPresetName(), "Default");

    // Once per instance.
    set (*p, ParamIds::delayA, 5.0f);
    // The value 5 differs from both the file's 30 and the default 60, so a second load or a reset
    // would show.
    p->loadDefaultPresetAtStart();
    EXPECT_EQ (valueOf (*p, ParamIds::delayA), 5.0f);
}

// A Default that cannot be read, or holds no values, is left exactly as it is, and the instance
// starts from the parameter defaults with both slots "INIT".
TEST_F (StartupPreset, AnUnusableDefaultIsNeverOverwritten)
{
    // Binary XML that is well formed but has the root tag OTHER, where a preset has N75.
    juce::MemoryBlock otherRoot;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), otherRoot);

    struct Case { const char* what; std::function<void (const juce::File&)> make; };
    const Case cases[] {
        { "garbage", [] (const juce::File& f) { f.replaceWithText ("not a preset at all"); } },
        { "empty file", [] (const juce::File& f) { f.create(); } },
        { "other root", [&] (const juce::File& f) { f.replaceWithData (otherRoot.getData(), otherRoot.getSize()); } },
        { "truncated", [] (const juce::File& f)
          {
              PresetData data;
              // Differs from the default 60, so the delayA check below would notice values taken
              // from the damaged file.
              data.values[ParamIds::delayA] = 3.0f;
              writePresetFile (f, data, nullptr);
              juce::MemoryBlock bytes;
              f.loadFileAsData (bytes);
              // Cuts the last four bytes off a valid preset, so its beginning is intact and only
              // the end is missing.
              f.replaceWithData (bytes.getData(), bytes.getSize() - 4);
          } },
        { "window width only", [] (const juce::File&) { storeDefaultWindowWidth (800); } },
    };

    for (const auto& c : cases)
    {
        const auto file = getDefaultPresetFile();
        // The fixture cleans up per test, not per case, so the previous case's file has to go
        // here. Otherwise create() would leave an existing file as it is, and the "empty file"
        // case would run on the garbage text again.
        file.deleteFile();
        // The window width case ignores the path it is given: storeDefaultWindowWidth has to
        // create the Default by itself, which the next check confirms.
        c.make (file);
        ASSERT_TRUE (file.existsAsFile()) << c.what;
        const auto before = bytesOf (file);

        auto p = makeProcessor (0.0);
        EXPECT_EQ (bytesOf (file).toBase64Encoding(), before.toBase64Encoding()) << c.what;   // null-safe for empty blocks
        EXPECT_EQ (valueOf (*p, ParamIds::delayA), 60.0f) << c.what;
        EXPECT_EQ (p->getLoadedPresetName(), "") << c.what;
        EXPECT_EQ (p->abSlots.names[0], "INIT") << c.what;
        EXPECT_EQ (p->abSlots.names[1], "INIT") << c.what;
        EXPECT_FALSE (p->abSlots.filled[0] || p->abSlots.filled[1]) << c.what;
        // Set although no preset was loaded, so the flag means that the start has been dealt with,
        // not that values were applied.
        EXPECT_TRUE (p->startupPresetApplied) << c.what;
        EXPECT_EQ (p->takeStartupMessage(), "") << c.what;
    }
}

// A folder in the Default's place: nothing is written, the message waits for the first editor,
// which takes it.
TEST_F (StartupPreset, AFolderInPlaceOfTheDefaultLeavesAMessage)
{
    const auto file = getDefaultPresetFile();
    ASSERT_TRUE (file.createDirectory());

    auto p = makeProcessor (0.0);
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (p->takeStartupMessage(), "The Default is a folder. Remove it.");
    // Taking the message clears it, so a second editor would get nothing.
    EXPECT_EQ (p->takeStartupMessage(), "");
    EXPECT_EQ (p->getLoadedPresetName(), "");
    EXPECT_EQ (p->abSlots.names[0], "INIT");
}
