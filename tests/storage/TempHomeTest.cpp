/*
 * Makes sure that tests which use the home, application data or documents folder stay inside the
 * temporary home.
 */
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

TEST (TestIsolation, UserFoldersLieInTheTemporaryHome)
{
    const juce::String home (testsupport::temporaryHome());
    // Every path starts with an empty string, so without this check the loop could pass while
    // proving nothing.
    ASSERT_TRUE (home.isNotEmpty());

    for (auto location : { juce::File::userHomeDirectory, juce::File::userApplicationDataDirectory,
                           juce::File::userDocumentsDirectory })
        EXPECT_TRUE (juce::File::getSpecialLocation (location).getFullPathName().startsWith (home));
}
