#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

// Small pieces the processor's files share for telling the host and the render about changes.

// True on JUCE's message thread (false when there is no message manager).
inline bool isOnMessageThread() noexcept
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// Sets a parameter inside one change gesture, so that the host records the change as one edit.
// Message thread.
inline void sendAsGesture (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

// While values are applied (a host state, a preset, an A/B slot, an imported loop's settings) the
// depth is above 0, so the render marks its snapshots as jumps; the end of the scope adds 1 to the
// generation, which starts the render's post-load jump window. Either counter may be null.
class StateLoadScope
{
public:
    StateLoadScope (std::atomic<int32_t>* loadDepth, std::atomic<int32_t>* loadGeneration) noexcept
        : depth (loadDepth), generation (loadGeneration)
    {
        if (depth != nullptr)
            depth->fetch_add (1);
    }

    ~StateLoadScope()
    {
        if (generation != nullptr)
            generation->fetch_add (1);

        if (depth != nullptr)
            depth->fetch_sub (1);
    }

    StateLoadScope (const StateLoadScope&) = delete;
    StateLoadScope& operator= (const StateLoadScope&) = delete;

private:
    std::atomic<int32_t>* depth;
    std::atomic<int32_t>* generation;
};
