#pragma once

#include "processor/PluginProcessor.h"
#include "windowkit/MillisecondCounter.h"

#include <algorithm>

// Whether the host is rendering: its last block arrived within three block lengths, and within
// minimumSilenceMs at least. Displays of live levels fall quiet when it is not.
inline bool isAudioRunning (const PluginProcessor& processor, juce::uint32 now = juce::Time::getMillisecondCounter()) noexcept
{
    constexpr juce::int64 minimumSilenceMs = 250;
    const auto last = (juce::uint32) processor.lastCallbackTime.load();
    const auto limit = std::max (minimumSilenceMs, 3 * (juce::int64) processor.lastBlockMs.load());
    return (juce::int64) mscounter::elapsed (last, now) < limit;
}
