#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

// Times from juce::Time::getMillisecondCounter wrap to 0 after about 49.7 days of uptime. They are
// compared by their unsigned difference, never as raw values, so a hold or a double-click guard
// that spans the wrap still measures the right time.
namespace mscounter
{
    // Milliseconds from then to now.
    inline juce::uint32 elapsed (juce::uint32 then, juce::uint32 now) noexcept
    {
        return now - then;
    }

    // Whether now lies before deadline (deadlines lie less than 2^31 ms ahead).
    inline bool isBefore (juce::uint32 now, juce::uint32 deadline) noexcept
    {
        return static_cast<juce::int32> (deadline - now) > 0;
    }

    // The time milliseconds after now; never 0, which callers keep for "no deadline".
    inline juce::uint32 deadlineAfter (juce::uint32 now, int milliseconds) noexcept
    {
        const auto deadline = now + static_cast<juce::uint32> (std::max (milliseconds, 0));
        return deadline == 0 ? 1u : deadline;
    }
}
