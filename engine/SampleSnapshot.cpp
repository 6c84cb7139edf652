#include "engine/SampleSnapshot.h"

#include <algorithm>

void SampleSnapshot::publish (const double* samples, int count) noexcept
{
    const int n = samples != nullptr ? std::clamp (count, 0, capacity) : 0;
    const int32_t s = sequence.load (std::memory_order_relaxed);

    // Odd first; the release fence keeps every sample store below from becoming visible before
    // a reader could see the odd count.
    sequence.store (s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);

    for (int i = 0; i < n; ++i)
        std::atomic_ref<float> (data[(size_t) i]).store ((float) samples[i], std::memory_order_relaxed);

    length.store (n, std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
}

int SampleSnapshot::read (float* dest, int maxSamples) const noexcept
{
    if (dest == nullptr || maxSamples < 1)
        return 0;

    for (int attempt = 0; attempt < maxReadAttempts; ++attempt)
    {
        const int32_t s = sequence.load (std::memory_order_acquire);

        if ((s & 1) != 0)
            continue;

        const int n = std::min (maxSamples, length.load (std::memory_order_relaxed));

        if (n < 1)
            return 0;

        for (int i = 0; i < n; ++i)
            dest[i] = std::atomic_ref<float> (data[(size_t) i]).load (std::memory_order_relaxed);

        // The acquire fence orders the sample loads before the second look at the counter.
        std::atomic_thread_fence (std::memory_order_acquire);

        if (sequence.load (std::memory_order_relaxed) == s)
            return n;
    }

    return 0;
}
