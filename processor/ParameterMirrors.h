#pragma once

#include "processor/ParameterLayout.h"

#include <array>
#include <atomic>
#include <cstdint>

// Positions of the 59 parameters in parameterTable (layout order), which are also the positions of
// their value mirrors in the processor. Names follow ParamIds.
namespace ParamIndex
{
    enum : int
    {
        delayA, delayB, delaySync, adjust, multiply, ram, algo, inMixIn, inMixAux, recircA, recircB,
        inMixMaster, outMixIn, outMixAux, outMixA, outMixB, outMixMaster, panA, panB, rolloffA, rolloffB,
        phaseIn, phaseA, phaseB, lfoDepth, lfoRate, lfoShape, lfoSync, pitch, tune, snapMode, reverse,
        triggerFire, triggerMode, trigGain, trigSend, hold, mute, holdCut, muteOutA, muteOutB, delayBypass,
        sidechain, bypass, infoDump, trimStart, trimEnd, glHold, glMute, glTrimStart, glTrimEnd, glTrigger,
        gridSubdiv, emulation, lowCutA, lowCutB, inGain, auxGain, outputs,
        count
    };
}

static_assert (ParamIndex::count == numParameters);

// One float per parameter holding its current value in its own units (step number, choice index,
// 1 or 0 for a switch), read and written with single atomic operations from any thread. They start
// at the layout's defaults, which is what the layout then reads back as each default. Every write
// goes through set, which counts it after the store: a reader that finds the count unchanged has
// seen every value written before it.
class ParameterMirrors
{
public:
    ParameterMirrors() noexcept
    {
        const auto defaults = defaultParameterValues();

        for (size_t i = 0; i < values.size(); ++i)
            values[i].store (defaults[i]);
    }

    ParameterMirrors (const ParameterMirrors&) = delete;
    ParameterMirrors& operator= (const ParameterMirrors&) = delete;

    const std::atomic<float>& operator[] (int index) const noexcept { return values[(size_t) index]; }

    float get (int index) const noexcept            { return values[(size_t) index].load(); }
    bool isOn (int index) const noexcept            { return get (index) > 0.5f; }

    void set (int index, float value) noexcept
    {
        values[(size_t) index].store (value);
        writes.fetch_add (1, std::memory_order_release);
    }

    // How many writes there have been (wrapping); read it before the values it vouches for.
    uint32_t writeCount() const noexcept            { return writes.load (std::memory_order_acquire); }

    // The mirror of a parameter ID; null for an ID that is not one of the 59.
    const std::atomic<float>* find (const juce::String& id) const noexcept
    {
        const auto index = indexOfParameterId (id);
        return index >= 0 ? &values[(size_t) index] : nullptr;
    }

    // Every value at once (not one consistent snapshot: each load is separate).
    std::array<float, numParameters> load() const noexcept
    {
        std::array<float, numParameters> result {};

        for (size_t i = 0; i < values.size(); ++i)
            result[i] = values[i].load();

        return result;
    }

    static constexpr int size() noexcept { return numParameters; }

private:
    std::array<std::atomic<float>, numParameters> values;
    std::atomic<uint32_t> writes { 0 };
};
