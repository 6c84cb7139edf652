#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <filesystem>

// Main of the programs that test code above the engine: HOME first goes to a temporary folder
// (before JUCE resolves any folder), then one JUCE message thread lives for the whole run.
int main (int argc, char** argv)
{
    const auto home = testsupport::isolateHome();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
