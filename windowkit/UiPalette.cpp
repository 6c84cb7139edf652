#include "windowkit/UiPalette.h"

#include <utility>

UiPalette::UiPalette()
{
    static constexpr std::pair<int, juce::uint32> constants[] {
        { 3, 0xff2a2a2a },  { 4, 0xff252525 },  { 5, 0xff323232 },  { 6, 0xff2a2a2a },
        { 7, 0xff3a3a3a },  { 8, 0xff0a0a0a },  { 13, 0xff3a3a3a }, { 14, 0xff4a4a4a },
        { 15, 0xff000000 }, { 21, 0xffe8e8e8 }, { 22, 0xff888888 }, { 25, 0xff6fb4e8 },
        { 26, 0xffe8e8e8 }, { 38, 0xff1a5f94 }, { 39, 0x00000000 }, { 40, 0xff3a8fd8 },
        { 59, 0xff555555 }, { 63, 0xff555555 }
    };

    for (const auto& [index, argb] : constants)
        colours[(size_t) index] = juce::Colour (argb);

    const auto white = juce::Colour (0xffffffff);
    colours[10] = white.withAlpha (0.06f);
    colours[31] = white.withAlpha (0.55f);
    colours[23] = colours[22].withAlpha (0.55f);
    colours[24] = colours[22].withAlpha (0.8f);
    colours[43] = colours[38].withAlpha (0.22f);
    colours[44] = colours[38].withAlpha (0.3f);
    colours[46] = colours[43];
    colours[60] = colours[59].withAlpha (0.45f);
}

juce::Colour UiPalette::operator[] (int index) const noexcept
{
    if (index < 0 || index >= numColours)
    {
        jassertfalse;
        return {};
    }

    return colours[(size_t) index];
}

const UiPalette& getUiPalette()
{
    static const UiPalette palette;
    return palette;
}
