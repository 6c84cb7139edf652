/*
 * Keeps a list of started openings, asks each for its outcome on a check and turns those that
 * failed into sentences for the user.
 */
#include "editor/DesktopOpenings.h"

#include "windowkit/MillisecondCounter.h"

void DesktopOpenings::add (platform::DesktopOpening opening, const juce::String& what, juce::uint32 nowMs)
{
    pending.push_back ({ std::move (opening), what, nowMs });
}

juce::StringArray DesktopOpenings::check (juce::uint32 nowMs)
{
    using Outcome = platform::DesktopOpening::Outcome;
    juce::StringArray failures;

    for (auto it = pending.begin(); it != pending.end();)
    {
        const auto outcome = it->opening.poll();

        // An opening still running after watchMs falls through to the erase below without a
        // sentence: at 29999 ms it stays, at 30000 ms it is dropped as done.
        if (outcome == Outcome::running && mscounter::elapsed (it->startedMs, nowMs) < (juce::uint32) watchMs)
        {
            ++it;
            continue;
        }

        if (outcome == Outcome::noOpener || outcome == Outcome::failed)
            failures.add (failureText (it->opening, it->what, outcome));

        // erase gives the element after the removed one, so only the branch above steps it.
        it = pending.erase (it);
    }

    return failures;
}

juce::String DesktopOpenings::failureText (const platform::DesktopOpening& opening, const juce::String& what,
                                           platform::DesktopOpening::Outcome outcome)
{
    const auto start = "Could not open " + what + ": ";

    if (outcome == platform::DesktopOpening::Outcome::noOpener)
        return start + "neither xdg-open nor gio is installed.";

    // Only noOpener has returned by now; the exit status tells the other failures apart.
    switch (opening.getExitStatus())
    {
        case 127:   return start + opening.getOpenerName() + " could not be run.";
        case -1:    return start + opening.getOpenerName() + " stopped before it finished.";
        default:    return start + opening.getOpenerName() + " reported an error (exit status "
                         + juce::String (opening.getExitStatus()) + ").";
    }
}
