#pragma once

#include "windowkit/InlineMenu.h"

#include <juce_core/juce_core.h>

// The trim scrubber's loop file menus, as items, and the sentences it shows after a loop file
// action. Pure functions; message thread or any other.
namespace loopfilemenu
{
    // Page 0: "Save Loop..." (1, enabled while a sound is captured), "Load Loop..." (2) and
    // "Recent Loops" (opens page 1, enabled when the list is not empty); page 1: back, a header
    // and one item (100 + i) for each recent loop path, by its file's own name, enabled while the
    // file exists.
    InlineMenu::Pages makeLoopMenu (bool canSave, const juce::StringArray& recentPaths);

    // The name a recent loop shows in the menu: its file's own name, as this system splits paths.
    juce::String recentLoopName (const juce::String& path);

    // The rate a foreign file of lengthMs gets by itself in a memory window of windowMs per 1X:
    // the lowest of 1, 2, 4 and 8 at which it fits, else 8.
    int automaticFit (double lengthMs, int windowMs);

    // The loop-fit menu: the file's length, the window, and for each rate (id 1, 2, 4, 8) whether
    // the file fits or what of it is kept, the automatic choice ticked and marked.
    InlineMenu::Page makeLoopFitMenu (double lengthMs, int windowMs);

    //==============================================================================================
    // What the user reads after an action. The processor answers its outcome as a sentence, or a
    // failed write or read as a bare reason; a failure is shown as one complete sentence that also
    // says what was kept.

    // After saving into a file that existedBefore (or not).
    juce::String afterSave (const juce::String& answer, bool existedBefore);

    // After writing the file for a drag-out.
    juce::String afterExport (const juce::String& answer);

    // After reading a file for loading it (its facts, or the import itself).
    juce::String afterRead (const juce::String& answer);
}
