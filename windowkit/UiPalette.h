#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

//==================================================================================================
// The fixed colour table of menus, cards and the preset bank browser, addressed by index. Built
// once per process (thread-safe first use) and never changed. Indices that no part reads hold
// transparent black; the indices themselves never move.
class UiPalette
{
public:
    static constexpr int numColours = 71;

    UiPalette();

    // The colour at index; an index outside the table gives transparent black.
    juce::Colour operator[] (int index) const noexcept;

private:
    std::array<juce::Colour, (size_t) numColours> colours;
};

const UiPalette& getUiPalette();
