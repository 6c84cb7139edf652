/*
 * Checks the ground for the processor tests: a JUCE message manager already exists, and
 * application data goes below the temporary HOME.
 */
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

TEST (ProcessorTestIsolation, RunsWithAMessageThreadAndTemporaryHome)
{
    EXPECT_TRUE (juce::MessageManager::getInstanceWithoutCreating() != nullptr);
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                     .getFullPathName().startsWith (juce::String (testsupport::temporaryHome())));
}
