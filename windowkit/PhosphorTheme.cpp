/*
 * Turns accent levels into colours by interpolating between fixed stops, builds fonts on one
 * embedded typeface, and ties listeners to the theme's lifetime. The colour lookup uses constants
 * alone, so it needs no theme object. A Link registers its listener through a weak reference,
 * which lets the theme and its users be destroyed in either order.
 */
#include "windowkit/PhosphorTheme.h"

#include "windowkit/EmbeddedFonts.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{
    struct RampStop
    {
        float level;
        juce::uint32 argb;
    };

    // Keep the levels ascending: rampColour takes the first stop at or above the requested level
    // and blends from the one before it.
    constexpr std::array<RampStop, 6> rampStops { { { 0.18f, 0xff14384f }, { 0.30f, 0xff1a5f94 },
                                                    { 0.40f, 0xff2b77b6 }, { 0.55f, 0xff3a8fd8 },
                                                    { 0.70f, 0xff6fb4e8 }, { 0.85f, 0xff9fd0f2 } } };

    constexpr juce::uint32 highlightArgb = 0xffc8e4fa;
    constexpr float highlightLevel = 0.95f;

    // Equal within the rounding of one float operation (relative epsilon, with the smallest normal
    // float as the absolute floor): the default tolerance of JUCE's later approximatelyEqual.
    bool equalWithinRounding (float a, float b) noexcept
    {
        const auto difference = std::abs (a - b);
        const auto scale = std::max (std::abs (a), std::abs (b));
        return difference <= std::max (std::numeric_limits<float>::min(),
                                       std::numeric_limits<float>::epsilon() * scale);
    }
}

//==================================================================================================
PhosphorTheme::Link::Link (PhosphorTheme& t, Listener* l) : theme (&t), listener (l)
{
    if (listener != nullptr)
        t.addListener (listener);
}

PhosphorTheme::Link::~Link()
{
    // The weak reference reads null once the theme is gone, and its listener list went with it, so
    // there is nothing left to unregister from.
    if (auto* t = theme.get(); t != nullptr && listener != nullptr)
        t->removeListener (listener);
}

//==================================================================================================
PhosphorTheme::PhosphorTheme() : typeface (createEmbeddedTypeface (EmbeddedFont::pixel)) {}

PhosphorTheme::~PhosphorTheme() = default;

juce::Font PhosphorTheme::getFont (float size) const
{
    return juce::Font (typeface).withHeight (size * 1.15f * 1.18f);
}

juce::Colour PhosphorTheme::rampColour (float level) noexcept
{
    // Must come before the upper clamp, which would give 0.95 the last stop's colour. The
    // highlight is a single point, not a stop: 0.94 still clamps to the colour of 0.85.
    if (equalWithinRounding (level, highlightLevel))
        return juce::Colour (highlightArgb);

    if (level <= rampStops.front().level)
        return juce::Colour (rampStops.front().argb);

    if (level >= rampStops.back().level)
        return juce::Colour (rampStops.back().argb);

    for (size_t i = 1; i < rampStops.size(); ++i)
    {
        const auto& stop = rampStops[i];

        if (stop.level >= level)
        {
            const auto& previous = rampStops[i - 1];
            // For level 0.475 the stops are 0.40 and 0.55, so t is about 0.5, an even mix. A level
            // exactly on a stop gives t = 1, that stop's own colour.
            const auto t = juce::jlimit (0.0f, 1.0f, (level - previous.level) / (stop.level - previous.level));
            return juce::Colour (previous.argb).interpolatedWith (juce::Colour (stop.argb), t);
        }
    }

    return juce::Colour (rampStops.back().argb);   // NaN compares false everywhere
}
