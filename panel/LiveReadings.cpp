#include "panel/LiveReadings.h"

#include "processor/PluginProcessor.h"
#include "windowkit/MillisecondCounter.h"

#include <algorithm>
#include <cmath>

namespace panelparts
{
    namespace
    {
        constexpr juce::uint32 minimumSilenceMs = 250;
        constexpr juce::uint32 blocksOfSilence = 3;
    }

    bool isUnitPowered (const PluginProcessor& processor) noexcept
    {
        return ! processor.parameterValues.isOn (ParamIndex::bypass);
    }

    bool isAudioRunning (const PluginProcessor& processor, juce::uint32 now) noexcept
    {
        const auto last = (juce::uint32) processor.lastCallbackTime.load();

        if (last == 0)
            return false;

        const auto blockMs = (juce::uint32) std::max (processor.lastBlockMs.load(), 0);
        return mscounter::elapsed (last, now) < std::max (minimumSilenceMs, blocksOfSilence * blockMs);
    }

    bool isAudioRunning (const PluginProcessor& processor) noexcept
    {
        return isAudioRunning (processor, juce::Time::getMillisecondCounter());
    }

    bool isUnitLive (const PluginProcessor& processor, juce::uint32 now) noexcept
    {
        return isUnitPowered (processor) && isAudioRunning (processor, now);
    }

    int readRounded (const PluginProcessor& processor, int index) noexcept
    {
        return (int) std::lround (processor.parameterValues.get (index));
    }

    juce::uint32 readClock (const MillisecondClock& clock) noexcept
    {
        return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
    }
}
