/*
 * Fills a colour table indexed by role and serves it through one shared instance. The constructor
 * writes the fixed colours first and then derives translucent variants from them, so the order of
 * the two stages matters.
 */
#include "windowkit/UiPalette.h"

#include <utility>

UiPalette::UiPalette()
{
    // Each value carries its own index, so rows may be in any order. Indices set neither here nor
    // below keep the default transparent black.
    static constexpr std::pair<Entry, juce::uint32> constants[] {
        { inlinePanelFill, 0xff2a2a2a },  { browserFill, 0xff252525 },      { fieldFill, 0xff323232 },
        { menuFill, 0xff2a2a2a },         { buttonFill, 0xff3a3a3a },       { wellFill, 0xff0a0a0a },
        { lookButtonFill, 0xff3a3a3a },   { lookButtonOnFill, 0xff4a4a4a }, { scrimShade, 0xff000000 },
        { mainText, 0xffe8e8e8 },         { dimText, 0xff888888 },          { statusLineText, 0xff6fb4e8 },
        { lookButtonText, 0xffe8e8e8 },   { accent, 0xff1a5f94 },           { changedMark, 0x00000000 },
        { brightAccent, 0xff3a8fd8 },     { outline, 0xff555555 },          { arrowOutline, 0xff555555 }
    };

    for (const auto& [entry, argb] : constants)
        colours[(size_t) entry] = juce::Colour (argb);

    const auto white = juce::Colour (0xffffffff);
    colours[panelFieldFill] = white.withAlpha (0.06f);
    colours[readOnlyText] = white.withAlpha (0.55f);
    // The derived colours read entries that the loop has filled; moved above it, they would start
    // from transparent black.
    colours[disabledText] = colours[dimText].withAlpha (0.55f);
    colours[placeholderText] = colours[dimText].withAlpha (0.8f);
    colours[selectionFill] = colours[accent].withAlpha (0.22f);
    colours[dropHighlight] = colours[accent].withAlpha (0.3f);
    // Copies a derived colour, so it must come after selectionFill is set.
    colours[menuHighlight] = colours[selectionFill];
    colours[divider] = colours[outline].withAlpha (0.45f);
}

juce::Colour UiPalette::operator[] (Entry entry) const noexcept
{
    // An Entry can be cast from any int, so the range is checked at run time too; the assertion
    // stops debug builds only.
    if (entry < 0 || entry >= numColours)
    {
        jassertfalse;
        return {};
    }

    return colours[(size_t) entry];
}

const UiPalette& getUiPalette()
{
    static const UiPalette palette;
    return palette;
}
