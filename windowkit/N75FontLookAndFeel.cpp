/*
 * Supplies the typefaces behind default fonts and installs itself as the desktop's look on
 * request. Both faces are created once in the constructor and handed out from then on. Installing
 * and destroying each clear JUCE's typeface cache, so fonts are resolved afresh afterwards.
 */
#include "windowkit/N75FontLookAndFeel.h"

#include "windowkit/EmbeddedFonts.h"

N75FontLookAndFeel::N75FontLookAndFeel()
    : pixelTypeface (createEmbeddedTypeface (EmbeddedFont::pixel)),
      italicTypeface (createEmbeddedTypeface (EmbeddedFont::interSemiBoldItalic))
{
    // The base class returns this face for upright default text.
    setDefaultSansSerifTypeface (pixelTypeface);
}

N75FontLookAndFeel::~N75FontLookAndFeel()
{
    // After JUCE has shut down there is no desktop and no cache to put right.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    // A different look installed since then stays in place.
    if (isDesktopDefault())
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr N75FontLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Italic text in an explicitly named font keeps that font.
    if (font.isItalic() && font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return italicTypeface;

    return LookAndFeel::getTypefaceForFont (font);
}

void N75FontLookAndFeel::makeDesktopDefault()
{
    if (! isDesktopDefault())
        juce::LookAndFeel::setDefaultLookAndFeel (this);

    juce::Typeface::clearTypefaceCache();
}

bool N75FontLookAndFeel::isDesktopDefault() const
{
    // Compares addresses, so another instance does not count.
    return &juce::LookAndFeel::getDefaultLookAndFeel() == this;
}
