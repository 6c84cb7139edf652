#pragma once

#include <juce_core/juce_core.h>

class PluginProcessor;

namespace panelparts
{
    // The audio heartbeat: the host has rendered a block within the last three block lengths, and
    // at least within the last 250 ms. now is the millisecond counter (its wrap is allowed for).
    // Any thread; it reads two atomics.
    bool isAudioRunning (const PluginProcessor& processor, juce::uint32 now);
    bool isAudioRunning (const PluginProcessor& processor);
}
