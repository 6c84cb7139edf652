#pragma once

#include "engine/EngineConstants.h"

#include <cstdint>

// The modulation oscillator: ramp, triangle, square or sine, output -1..1. The engine writes the
// phase (locked to the song position in sync mode) and the frozen flag directly; depth is only
// carried here, the engine applies it.
struct Lfo
{
    enum Shape : int32_t { ramp = 0, triangle = 1, square = 2, sine = 3 };

    static constexpr float minRate = 0.01f;
    static constexpr float maxRate = 256.0f;

    // Rate limited to 0.01..256 Hz, depth to 0..1, shape to 0..3; an undefined rate counts as the
    // slowest and an undefined depth as 0, so neither can stick in the phase.
    void setParameters (float newRate, float newDepth, int32_t newShape) noexcept;

    // Advances the phase by one sample unless frozen and returns the shape's value at the new phase.
    double tick() noexcept;

    // n ticks whose values nobody takes: the same state as n calls of tick().
    void skip (int n) noexcept;

    double sampleRate = internalSampleRate;
    double phase = 0.0;        // 0 <= phase < 1
    double lastSquare = 0.0;   // last square output
    float rate = 1.0f;         // Hz
    float depth = 0.0f;
    int32_t shape = triangle;
    bool frozen = false;       // the phase does not advance
};
