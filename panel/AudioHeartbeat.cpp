/*
 * Tells whether audio blocks still arrive, by comparing the time since the last one with a limit
 * that grows with the block length.
 */
#include "panel/AudioHeartbeat.h"

#include "processor/PluginProcessor.h"
#include "windowkit/MillisecondCounter.h"

namespace panelparts
{
    namespace
    {
        constexpr juce::uint32 shortestSilenceMs = 250;
        constexpr juce::uint32 blocksOfSilence = 3;
    }

    bool isAudioRunning (const PluginProcessor& processor, juce::uint32 now)
    {
        const auto last = (juce::uint32) processor.lastCallbackTime.load();
        const auto blockMs = (juce::uint32) juce::jmax (0, (int) processor.lastBlockMs.load());
        // Blocks of 10 ms keep the 250 ms limit; blocks of 100 ms raise it to 300.
        return mscounter::elapsed (last, now) < juce::jmax (shortestSilenceMs, blocksOfSilence * blockMs);
    }

    bool isAudioRunning (const PluginProcessor& processor)
    {
        return isAudioRunning (processor, juce::Time::getMillisecondCounter());
    }
}
