/*
 * Keeps a font as a plain value of name, style, height and a few extras, and turns it into a
 * juce::Font on demand. Each with... call copies the description, changes the copy and returns it,
 * so calls chain and the original stays as it was. toFont() chooses the face first and then sets
 * size, kerning, scale and underline on it. The two width functions measure text without wrapping
 * it.
 */
#include "windowkit/FontCompat.h"

#include <limits>

namespace fontcompat
{
    namespace
    {
        // Lets JUCE translate the flags: a throwaway font is built and asked for its style name,
        // so bold gives "Bold". Underline is no part of that name, which is why the constructor
        // reads that flag separately.
        juce::String styleForFlags (int styleFlags)
        {
            return juce::Font (10.0f, styleFlags).getTypefaceStyle();
        }
    }

    FontOptions::FontOptions (float h) : height (h) {}

    FontOptions::FontOptions (float h, int styleFlags)
        : style (styleForFlags (styleFlags)), height (h), underline ((styleFlags & juce::Font::underlined) != 0) {}

    FontOptions::FontOptions (const juce::String& typefaceName, float h, int styleFlags)
        : FontOptions (h, styleFlags)
    {
        name = typefaceName;
    }

    FontOptions::FontOptions (const juce::String& typefaceName, const juce::String& typefaceStyle, float h)
        : name (typefaceName), style (typefaceStyle), height (h) {}

    FontOptions::FontOptions (juce::Typeface::Ptr face)
    {
        *this = withTypeface (std::move (face));
    }

    FontOptions FontOptions::withName (const juce::String& n) const        { auto o = *this; o.name = n; return o; }
    FontOptions FontOptions::withStyle (const juce::String& s) const       { auto o = *this; o.style = s; return o; }
    FontOptions FontOptions::withKerningFactor (float k) const             { auto o = *this; o.kerning = k; return o; }
    FontOptions FontOptions::withHorizontalScale (float s) const           { auto o = *this; o.horizontalScale = s; return o; }
    FontOptions FontOptions::withUnderline (bool u) const                  { auto o = *this; o.underline = u; return o; }

    // A null face clears the typeface but keeps the name and style set before.
    FontOptions FontOptions::withTypeface (juce::Typeface::Ptr face) const
    {
        auto o = *this;

        if (face != nullptr)
        {
            o.name = face->getName();
            o.style = face->getStyle();
        }

        o.typeface = std::move (face);
        return o;
    }

    // Height and point height exclude each other: setting one puts -1 in the other, and toFont()
    // takes the point height only when it is above zero.
    FontOptions FontOptions::withHeight (float h) const
    {
        auto o = *this;
        o.height = h;
        o.pointHeight = -1.0f;
        return o;
    }

    FontOptions FontOptions::withPointHeight (float h) const
    {
        auto o = *this;
        o.pointHeight = h;
        o.height = -1.0f;
        return o;
    }

    juce::Font FontOptions::toFont() const
    {
        // A typeface, if set, decides the face alone; name and style are then not consulted. The
        // 14 is a placeholder that the next statement replaces.
        auto font = typeface != nullptr
                        ? juce::Font (typeface)
                        : juce::Font (name.isEmpty() ? juce::Font::getDefaultSansSerifFontName() : name,
                                      style, 14.0f);

        font = pointHeight > 0.0f ? font.withPointHeight (pointHeight) : font.withHeight (height);
        font.setExtraKerningFactor (kerning);
        font.setHorizontalScale (horizontalScale);
        font.setUnderline (underline);
        return font;
    }

    float getStringWidth (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }

    float getStringWidth (const juce::AttributedString& text)
    {
        juce::TextLayout layout;
        layout.createLayout (text, std::numeric_limits<float>::max());
        return layout.getWidth();
    }
}
