// libFuzzer's entry points around one harness, chosen at build time by N75_FUZZ_HARNESS.
#include "FuzzHarnesses.h"

#include "support/TempHome.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>

#ifndef N75_FUZZ_HARNESS
 #error "N75_FUZZ_HARNESS names the harness function"
#endif

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // HOME goes to a fresh temporary folder before JUCE resolves any folder, and one JUCE
    // message thread (this one) lives for the whole run.
    static const auto home = testsupport::isolateHome();
    static auto* const juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    (void) juceInitialiser;

    // The readers log what they did with a damaged file; at thousands of inputs a second that
    // would bury the fuzzer's own report.
    struct SilentLogger final : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };

    static SilentLogger silent;
    juce::Logger::setCurrentLogger (&silent);

    std::atexit ([]
    {
        std::error_code ignored;
        std::filesystem::remove_all (home, ignored);
    });

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    N75_FUZZ_HARNESS (data, size);
    return 0;
}
