#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

// Carries parameter changes made off the message thread (the MIDI map on the audio thread) to the
// host. The writer posts without waiting, locking or allocating; the message thread drains the
// queue every few milliseconds and sends each change inside its own change gesture, so that hosts
// record it like a move of the control.
//
// The ring holds 63 changes (one of its 64 slots always stays free). A change that finds it full
// is not lost: the latest value posted for each of the parameter indices 0..255 is kept in a
// table, and the next drain sends that value once more.
//
// One posting thread at a time and one draining thread (the message thread).
class ParameterChangeQueue
{
public:
    static constexpr int capacity = 64;
    static constexpr int numTrackedIndices = 256;

    ParameterChangeQueue() = default;
    ParameterChangeQueue (const ParameterChangeQueue&) = delete;
    ParameterChangeQueue& operator= (const ParameterChangeQueue&) = delete;

    // Writer side, wait-free. value is normalised; it is clamped to 0..1 only when sent, so a value
    // above 1 reaches the host as 1. True when the change entered the ring; false for a null
    // parameter, a value that is not a number (refused and not recorded), or a full ring (the
    // value then waits in the latest-value table when the parameter's index is below 256).
    bool post (juce::AudioProcessorParameter* parameter, float value) noexcept;

    // Message thread. Sends the changes waiting in the ring in posting order, each as one gesture;
    // then, for every index that overflowed or was just sent, the latest posted value when the
    // parameter does not hold it already. Changes posted while it runs wait for the next drain.
    // False, at once, when nothing was waiting.
    bool drain();

    // Changes waiting in the ring (a snapshot; either thread).
    int getNumPending() const noexcept;

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        float value = 0.0f;
    };

    juce::AbstractFifo fifo { capacity };
    std::array<Entry, capacity> entries {};
    std::array<std::atomic<juce::AudioProcessorParameter*>, numTrackedIndices> latestParameter {};
    std::array<std::atomic<float>, numTrackedIndices> latestValue {};
    std::array<std::atomic<uint8_t>, numTrackedIndices> dirty {};
    std::atomic<bool> anyDirty { false };       // set after a dirty flag, taken by the drain
};
