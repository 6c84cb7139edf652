// Writes the seed corpus into the folder given: n75_fuzz_seeds <folder>.
#include "FuzzSeeds.h"

#include "support/TempHome.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <filesystem>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }

    // juce::File needs an absolute path, so a relative argument is resolved against the working
    // directory first.
    const auto folder = std::filesystem::absolute (argv[1]).string();
    const auto home = testsupport::isolateHome();

    {
        // This scope shuts JUCE down before the temporary home is removed.
        juce::ScopedJuceInitialiser_GUI juce;
        n75fuzz::writeSeeds (juce::File (folder));
    }

    // A failed removal doesn't change the exit code.
    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return 0;
}
