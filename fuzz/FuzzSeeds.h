#pragma once

#include <juce_core/juce_core.h>

namespace n75fuzz
{
    // Writes a seed corpus, made by the program's own writers (and JUCE's for the audio formats
    // the program only reads), into one subfolder of folder per harness, named as in
    // allHarnesses(). Uses the settings, recent loops and footswitch files under HOME, so HOME
    // must be a temporary folder. Message thread.
    void writeSeeds (const juce::File& folder);
}
