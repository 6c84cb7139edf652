#pragma once

#include "storage/Platform.h"

#include <juce_core/juce_core.h>

#include <vector>

//==================================================================================================
// The openings by the desktop's opener that have not ended yet, watched without waiting: each is
// polled until its opener ended, or until it ran so long that it is taken to have worked (it may
// be showing the file). A failure comes back as the sentence that tells the user.
//
// Message thread only.
class DesktopOpenings
{
public:
    static constexpr int watchMs = 30000;

    // Watches opening; what says what it opens in the failure sentence ("the preset folder in the
    // file manager").
    void add (platform::DesktopOpening opening, const juce::String& what, juce::uint32 nowMs);

    // Polls every opening and forgets those that are over; answers the sentences of the failed.
    juce::StringArray check (juce::uint32 nowMs);

    bool isEmpty() const noexcept      { return pending.empty(); }

    static juce::String failureText (const platform::DesktopOpening& opening, const juce::String& what,
                                     platform::DesktopOpening::Outcome outcome);

private:
    struct Pending
    {
        platform::DesktopOpening opening;
        juce::String what;
        juce::uint32 startedMs = 0;
    };

    std::vector<Pending> pending;
};
