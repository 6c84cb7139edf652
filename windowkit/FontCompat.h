#pragma once

#include <juce_graphics/juce_graphics.h>

// The newer JUCE font calls the window code is written against, on JUCE 7: a font described by
// options before it becomes a juce::Font, and string widths measured the newer way. Everything of
// this kind lives here, so a later JUCE replaces this file pair and nothing else.
namespace fontcompat
{
    //==============================================================================================
    // A font's description: typeface name (empty: the default sans-serif name, which the default
    // look-and-feel resolves), style, height (or point height), a typeface of its own, kerning,
    // horizontal scale and underline. Converts to a juce::Font.
    class FontOptions
    {
    public:
        FontOptions() = default;
        explicit FontOptions (float height);
        FontOptions (float height, int styleFlags);
        FontOptions (const juce::String& typefaceName, float height, int styleFlags);
        FontOptions (const juce::String& typefaceName, const juce::String& style, float height);
        explicit FontOptions (juce::Typeface::Ptr typeface);

        [[nodiscard]] FontOptions withName (const juce::String& name) const;
        [[nodiscard]] FontOptions withStyle (const juce::String& style) const;
        [[nodiscard]] FontOptions withTypeface (juce::Typeface::Ptr typeface) const;
        [[nodiscard]] FontOptions withHeight (float height) const;            // clears a point height
        [[nodiscard]] FontOptions withPointHeight (float pointHeight) const;  // clears a height
        [[nodiscard]] FontOptions withKerningFactor (float kerning) const;
        [[nodiscard]] FontOptions withHorizontalScale (float scale) const;
        [[nodiscard]] FontOptions withUnderline (bool underline) const;

        const juce::String& getName() const noexcept          { return name; }
        const juce::String& getStyle() const noexcept         { return style; }
        juce::Typeface::Ptr getTypeface() const noexcept      { return typeface; }
        float getHeight() const noexcept                      { return height; }
        float getPointHeight() const noexcept                 { return pointHeight; }
        float getKerningFactor() const noexcept               { return kerning; }
        float getHorizontalScale() const noexcept             { return horizontalScale; }
        bool getUnderline() const noexcept                    { return underline; }

        juce::Font toFont() const;
        operator juce::Font() const { return toFont(); }   // NOLINT: converts where a juce::Font is wanted

    private:
        juce::String name, style { "Regular" };
        juce::Typeface::Ptr typeface;
        float height = 14.0f, pointHeight = -1.0f, kerning = 0.0f, horizontalScale = 1.0f;
        bool underline = false;
    };

    // The advance width of text on one line in font.
    float getStringWidth (const juce::Font& font, const juce::String& text);

    // The width of an attributed text laid out on one line of unlimited width.
    float getStringWidth (const juce::AttributedString& text);
}
