#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <xmmintrin.h>
#endif

// Subnormal inputs and results flushed to zero for a scope, as juce::ScopedNoDenormals does, but
// the control register is written only when the flags are not set yet. Hosts run their audio
// threads with them set, and the render's scope holds the engine's: an inner scope then costs one
// read of the register, no write and no restore.
class ScopedDenormalsOff
{
public:
#if JUCE_USE_SSE_INTRINSICS
    ScopedDenormalsOff() noexcept : saved (_mm_getcsr())
    {
        if (! flushing (saved))
            _mm_setcsr (saved | flushFlags);
    }

    ~ScopedDenormalsOff()
    {
        if (! flushing (saved))
            _mm_setcsr (saved);
    }

    ScopedDenormalsOff (const ScopedDenormalsOff&) = delete;
    ScopedDenormalsOff& operator= (const ScopedDenormalsOff&) = delete;

private:
    static constexpr unsigned int flushFlags = 0x8040;    // flush to zero | denormals are zero

    static bool flushing (unsigned int csr) noexcept { return (csr & flushFlags) == flushFlags; }

    const unsigned int saved;
#else
private:
    const juce::ScopedNoDenormals noDenormals;
#endif
};
