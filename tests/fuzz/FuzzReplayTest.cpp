#include "FuzzHarnesses.h"
#include "FuzzSeeds.h"
#include "FuzzSupport.h"

#include <gtest/gtest.h>

// Every harness of fuzz/ runs here, without a fuzzer, on every input that ever failed
// (fuzz/regression/<harness>/) and on the seed corpus the program's writers make, so a reader
// that breaks again on a known input, or a harness whose checks no longer hold for valid files,
// fails the normal test run.

namespace
{
    std::string currentInput;

    void recordFailure (const char* what)
    {
        ADD_FAILURE() << what << " (input " << currentInput << ")";
    }

    const juce::File& seedFolder()
    {
        static const juce::File folder = []
        {
            const auto f = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("n75-seeds");
            n75fuzz::writeSeeds (f);
            return f;
        }();

        return folder;
    }

    int replayFolder (const n75fuzz::Harness& harness, const juce::File& folder)
    {
        n75fuzz::setFailureHandler (recordFailure);
        int replayed = 0;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            juce::MemoryBlock bytes;
            EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
            currentInput = file.getFullPathName().toStdString();
            harness.run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
            ++replayed;
        }

        n75fuzz::setFailureHandler (nullptr);
        return replayed;
    }

    class FuzzReplay : public ::testing::TestWithParam<n75fuzz::Harness>
    {
    public:
        static void TearDownTestSuite() { seedFolder().deleteRecursively(); }
    };

    std::string harnessName (const ::testing::TestParamInfo<n75fuzz::Harness>& info)
    {
        return info.param.name;
    }
}

TEST_P (FuzzReplay, RegressionInputs)
{
    replayFolder (GetParam(), juce::File (N75_FUZZ_REGRESSION_DIR).getChildFile (GetParam().name));
}

TEST_P (FuzzReplay, SeedCorpus)
{
    EXPECT_GT (replayFolder (GetParam(), seedFolder().getChildFile (GetParam().name)), 0) << "no seeds written";
}

namespace n75fuzz
{
    // Test names and messages show the harness by name.
    void PrintTo (const Harness& harness, std::ostream* out) { *out << harness.name; }
}

INSTANTIATE_TEST_SUITE_P (Harnesses, FuzzReplay, ::testing::ValuesIn (n75fuzz::allHarnesses()), harnessName);
