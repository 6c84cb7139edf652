#pragma once

#include "windowkit/PhosphorTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>

class PluginProcessor;

//==================================================================================================
// The About window: a dark card with the drawn hexagonal logo, the product name and version, the
// build date, the plug-in format and operating system, and a link to the maker's web page. A
// press anywhere but on the link closes it.
//
// Message thread only.
class VersionWindowGui : public juce::Component,
                         public PhosphorTheme::Listener
{
public:
    VersionWindowGui (PluginProcessor& processor, PhosphorTheme& theme);
    ~VersionWindowGui() override;

    // The text below the logo: three paragraphs separated by blank lines.
    juce::String getAboutText() const;

    // The logo's two words: the upper-cased name split at its first space (second may be empty).
    static std::pair<juce::String, juce::String> splitLogoWords (const juce::String& name);

    // A compiler date ("Nov  7 2026") as "Nov 7 2026".
    static juce::String formatBuildDate (const juce::String& compilerDate);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void phosphorThemeChanged() override;

    // The link hands the maker's page to its owner, which opens it with the desktop's opener and
    // says so when that fails (JUCE's own launcher runs it through a shell on Linux and reports
    // nothing). Unset, a click does nothing.
    struct DesktopLink : juce::HyperlinkButton
    {
        void clicked() override;

        std::function<void (const juce::String& address)> open;
    };

    DesktopLink link;
    juce::String version;
    juce::String buildDate;
    juce::String buildYear;
    int shown = 0;              // 1 while the editor shows it
    const int designWidth = 480;
    const int designHeight = 250;

private:
    void drawLogo (juce::Graphics&, const PhosphorTheme&, juce::Rectangle<float> square) const;
    bool isParentWiderThanTall() const;

    PluginProcessor& processor;
    PhosphorTheme::Link theme;

    JUCE_DECLARE_NON_COPYABLE (VersionWindowGui)
};
