#pragma once

// The fixed numbers of the emulated unit, shared by the engine's parts and the loop files above it.

// The unit's own sample rate: the delay core, its filters, the LFO and the held loop run at it,
// whatever rate the host runs at.
inline constexpr double internalSampleRate = 32000.0;

// The memory spans of the two RAM modes in memory ticks at the internal rate: "256 ms" (0) and
// "2048 ms" (1). The long span is also the most a held loop, a pad sample or a snapshot holds.
inline constexpr int shortMemoryTicks = 8192;
inline constexpr int longMemoryTicks = 65536;

constexpr int memoryTicksForRamMode (int ramMode) noexcept
{
    return ramMode == 1 ? longMemoryTicks : shortMemoryTicks;
}

// Samples in each memory channel of the delay core: the long span twice over (a tap reads up to a
// whole span behind the write head while a held loop spans another) and 256 of margin for the
// interpolation kernels.
inline constexpr int memoryChannelSamples = 2 * longMemoryTicks + 256;
