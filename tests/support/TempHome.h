#pragma once

#include <string>

namespace testsupport
{
    // Points HOME at a fresh temporary folder (and drops the XDG overrides) for the rest of the
    // process. Must run before JUCE first resolves a special folder; the test mains call it first.
    // Returns the folder.
    std::string isolateHome();

    // The folder isolateHome made (empty before it ran).
    const std::string& temporaryHome();
}
