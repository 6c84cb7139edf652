#pragma once

#include "engine/DoublePair.h"

#include <array>
#include <span>

// Three coefficient sections of the calibration table: {b0, b1, b2, a0, a1, a2} each, normalised
// so that a0 = 1 (a0 is never read).
using VoicingSet = std::array<double, 18>;

// A VoicingSet with every value rounded to single precision, the precision in which calibration
// coefficients are used.
using VoicingSnapshot = std::array<float, 18>;

VoicingSnapshot makeVoicingSnapshot (const VoicingSet& set) noexcept;

// One biquad in transposed direct form II, for one channel (double) or for two channels side by
// side with the same coefficients (DoublePair; each lane gives what the one-channel filter gives,
// bit for bit). The default is the identity.
template <typename Value>
struct BasicBiquadSection
{
    Value b0 = broadcast<Value> (1.0), b1 {}, b2 {}, a1 {}, a2 {};
    Value z1 {}, z2 {};

    // The parameters are single precision so that calibration values can only arrive rounded.
    // The state is kept.
    void setCoefficients (float nb0, float nb1, float nb2, float na1, float na2) noexcept
    {
        b0 = broadcast<Value> (nb0);
        b1 = broadcast<Value> (nb1);
        b2 = broadcast<Value> (nb2);
        a1 = broadcast<Value> (na1);
        a2 = broadcast<Value> (na2);
    }

    // Loads one calibration section {b0, b1, b2, a0, a1, a2}, rounded to single precision.
    void setFromSection (std::span<const double, 6> section) noexcept
    {
        setCoefficients ((float) section[0], (float) section[1], (float) section[2],
                         (float) section[4], (float) section[5]);
    }

    void clear() noexcept { z1 = Value {}; z2 = Value {}; }

    Value process (Value x) noexcept   { return processWithState (x, z1, z2); }

    // process on a state held apart, as a run keeps it in registers.
    Value processWithState (Value x, Value& state1, Value& state2) const noexcept
    {
        const Value y = x * b0 + state1;
        state1 = x * b1 - y * a1 + state2;
        state2 = x * b2 - y * a2;
        return y;
    }
};

using BiquadSection = BasicBiquadSection<double>;
using BiquadSectionPair = BasicBiquadSection<DoublePair>;

// The sixth-order voicing filter: three sections in series, all loaded from one VoicingSet.
template <typename Value>
struct BasicBiquadCascade
{
    static constexpr int numSections = 3;

    std::array<BasicBiquadSection<Value>, numSections> sections;

    // Replaces the coefficients of all three sections; the states are kept, so a change of
    // voicing does not click by itself.
    void load (const VoicingSnapshot& snapshot) noexcept
    {
        for (int i = 0; i < numSections; ++i)
        {
            const float* s = snapshot.data() + 6 * i;
            sections[(size_t) i].setCoefficients (s[0], s[1], s[2], s[4], s[5]);
        }
    }

    void clear() noexcept
    {
        for (auto& s : sections)
            s.clear();
    }

    Value process (Value x) noexcept
    {
        x = sections[0].process (x);
        x = sections[1].process (x);
        return sections[2].process (x);
    }
};

using BiquadCascade = BasicBiquadCascade<double>;
using BiquadCascadePair = BasicBiquadCascade<DoublePair>;
