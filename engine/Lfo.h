#pragma once

#include "engine/EngineConstants.h"
#include "engine/SignalHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

// The modulation oscillator: ramp, triangle, square or sine, output -1..1. The engine writes the
// phase (locked to the song position in sync mode) and the frozen flag directly; depth is only
// carried here, the engine applies it.
struct Lfo
{
    enum Shape : int32_t { ramp = 0, triangle = 1, square = 2, sine = 3 };

    static constexpr float minRate = 0.01f;
    static constexpr float maxRate = 256.0f;

    // Rate limited to 0.01..256 Hz, depth to 0..1, shape to 0..3; an undefined rate counts as the
    // slowest and an undefined depth as 0, so neither can stick in the phase. Inline: the engine
    // sets them on every sub-block.
    void setParameters (float newRate, float newDepth, int32_t newShape) noexcept
    {
        rate = clampOrLow (newRate, minRate, maxRate);
        depth = clampOrLow (newDepth, 0.0f, 1.0f);
        shape = std::clamp (newShape, (int32_t) ramp, (int32_t) sine);
    }

    // Advances the phase by one sample unless frozen and returns the shape's value at the new
    // phase. Inline: the Hardware delays take one every internal sample.
    double tick() noexcept
    {
        if (! frozen)
            stepPhase (phase, (double) rate / sampleRate);

        switch (shape)
        {
            case ramp:
                return 2.0 * phase - 1.0;

            case triangle:
                return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;

            case square:
                lastSquare = phase < 0.5 ? 1.0 : -1.0;
                return lastSquare;

            default:
                return std::sin (2.0 * std::numbers::pi * phase);
        }
    }

    // n ticks whose values nobody takes: the same state as n calls of tick().
    void skip (int n) noexcept;

    // One sample's step of a phase, wrapped into 0..1.
    static void stepPhase (double& phase, double step) noexcept
    {
        phase += step;

        if (phase >= 1.0)
        {
            phase -= 1.0;

            // Only a sample rate below the LFO rate can step past a whole cycle.
            if (phase >= 1.0)
                phase -= std::floor (phase);
        }
    }

    double sampleRate = internalSampleRate;
    double phase = 0.0;        // 0 <= phase < 1
    double lastSquare = 0.0;   // last square output
    float rate = 1.0f;         // Hz
    float depth = 0.0f;
    int32_t shape = triangle;
    bool frozen = false;       // the phase does not advance
};
