/*
 * Small stateless reads of the processor's parameter mirrors, the audio heartbeat and the clock,
 * shared by widgets.
 */
#include "panel/LiveReadings.h"

#include "panel/AudioHeartbeat.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace panelparts
{
    bool isUnitPowered (const PluginProcessor& processor) noexcept
    {
        return ! processor.parameterValues.isOn (ParamIndex::bypass);
    }

    bool isUnitLive (const PluginProcessor& processor, juce::uint32 now) noexcept
    {
        return isUnitPowered (processor) && ::isAudioRunning (processor, now);
    }

    int readRounded (const PluginProcessor& processor, int index) noexcept
    {
        // Halves round away from zero: 1.5 gives 2.
        return (int) std::lround (processor.parameterValues.get (index));
    }

    juce::uint32 readClock (const MillisecondClock& clock) noexcept
    {
        // An empty clock falls back to the system counter, as calling it would throw.
        return clock != nullptr ? clock() : juce::Time::getMillisecondCounter();
    }
}
