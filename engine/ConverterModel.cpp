/*
 * Starts the dither generator at random, then restarts it from the stored seed on prepare or
 * reset, so its sequence repeats.
 */
#include "engine/ConverterModel.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

uint64_t ConverterModel::randomState() noexcept
{
    return (uint64_t) juce::Random().nextInt64() & 0xffffffffffffull;
}

ConverterModel::ConverterModel() noexcept
    : generatorState (randomState())
{
}

void ConverterModel::prepare (double rate, uint64_t newSeed) noexcept
{
    quietWindow = (int32_t) std::lround (rate * 0.025);
    seed = newSeed;
    ditherAmplitude = hardwareDitherAmplitude;
    // Comes last because it copies the new seed into the generator.
    reset();
}

void ConverterModel::reset() noexcept
{
    generatorState = seed;
    rangeIndex = 0;
    rangeDownPending = false;
    quietCount = 0;
    lastDither = 0.0;
    // The old handedDither can stay: quantise reads it only while this is set.
    handedOver = false;
}
