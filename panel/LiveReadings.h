#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class PluginProcessor;

// What the panel's live widgets read of the processor before they show the engine's state:
// whether the unit is switched on and the audio thread rendering at all (a host that stopped
// calling leaves the engine's last meters standing), and choice settings as whole indices.
// Message thread; atomics only.
namespace panelparts
{
    // POWER is on: the bypass parameter's mirror is at most 0.5.
    bool isUnitPowered (const PluginProcessor& processor) noexcept;

    // On and rendering (isAudioRunning, AudioHeartbeat.h): the engine's meters mean what they
    // show. now is the millisecond counter.
    bool isUnitLive (const PluginProcessor& processor, juce::uint32 now) noexcept;

    // The mirror of the parameter at index (ParamIndex), rounded to the nearest whole number.
    int readRounded (const PluginProcessor& processor, int index) noexcept;

    // The clock the widgets read, replaceable in tests: the millisecond counter.
    using MillisecondClock = std::function<juce::uint32()>;
    juce::uint32 readClock (const MillisecondClock& clock) noexcept;
}
