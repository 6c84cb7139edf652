#pragma once

#include "engine/EngineConstants.h"

#include <array>
#include <atomic>
#include <cstdint>

// A float copy of up to 65536 memory samples that one writer (the audio thread) publishes and any
// number of readers on other threads copy out without a lock. The sequence counter is odd while a
// copy is being written; a reader that sees it change while copying retries a bounded number of
// times and then gives up. The samples themselves are read and written as relaxed atomics, so a
// reader racing the writer gets a torn copy at worst (which the sequence check rejects), never
// undefined behaviour.
class SampleSnapshot
{
public:
    static constexpr int capacity = longMemoryTicks;
    static constexpr int maxReadAttempts = 4;

    SampleSnapshot() noexcept = default;
    SampleSnapshot (const SampleSnapshot&) = delete;
    SampleSnapshot& operator= (const SampleSnapshot&) = delete;

    // Writer only (one thread): copies min(count, capacity) samples as float; count <= 0 or no
    // samples publishes an empty snapshot.
    void publish (const double* samples, int count) noexcept;

    // Any thread: copies min(maxSamples, stored length) samples into dest and answers how many,
    // or 0 when there is nothing, maxSamples < 1, or no consistent copy could be made.
    int read (float* dest, int maxSamples) const noexcept;

    // Twice the number of publications so far (odd while one is being written); readers compare
    // it with an earlier reading to see that the snapshot changed.
    int32_t getSequence() const noexcept   { return sequence.load (std::memory_order_acquire); }

    int32_t getLength() const noexcept     { return length.load (std::memory_order_acquire); }

private:
    std::atomic<int32_t> sequence { 0 };
    std::atomic<int32_t> length { 0 };
    mutable std::array<float, capacity> data {};
};
