#pragma once

#include "windowkit/EmbeddedFonts.h"
#include "windowkit/InlineMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

//==================================================================================================
// The help card of the panel's mouse and modifier-key gestures: titled columns of rows (modifier
// chips, the gesture, an optional place, the action), a legend of the mouse symbols and a closing
// hint. The card takes the largest text height at which everything fits its area. A press on the
// card or on its backdrop (which covers the area behind it) closes it.
//
// Message thread only.
class ModKeysCard : public juce::Component
{
public:
    // Modifier bits and gesture kinds.
    enum Modifier { shift = 1, ctrl = 2, alt = 4, control = 8 };
    enum Kind { drag = 0, held = 1, leftClick = 2, twice = 3, rightClick = 4 };

    struct Gesture
    {
        int modifiers = 0;
        int kind = drag;
        juce::String where;
        juce::String action;
    };

    struct Section
    {
        juce::String title;
        std::vector<Gesture> gestures;
    };

    struct Content
    {
        std::vector<Section> sections;
        juce::String footer;
    };

    using Backdrop = InlineMenu::Backdrop;

    ModKeysCard();

    // Takes the content over; the next paint measures again.
    void setSections (Content newContent);

    // The card size at text height t, at (0, 0); the metrics and layout are kept.
    juce::Rectangle<int> measure (float t);

    // The size for the largest text height (14.4 down to 12.0 in steps of 0.1) that leaves 8 units
    // free on each side of area; measure (12.0) when none does.
    juce::Rectangle<int> getFittedSize (juce::Rectangle<int> area);

    // Fits the card centred in area; the backdrop takes area.
    void centreInArea (juce::Rectangle<int> area);

    void show();
    void hide();     // runs onClose when the card or its backdrop was visible

    // The legend's entries for the mouse symbols the content uses, in drawing order.
    juce::StringArray getLegendTexts() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onClose;
    Backdrop backdrop;
    Content content;
    float textHeight = uiTextHeight;
    int rowHeight = 20;
    int titleHeight = 18;
    const int margin = 14;
    const int gap = 12;
    const int columnGap = 24;

    // The layout of the last measure.
    struct SectionLayout
    {
        float x = 0.0f;
        float chipWidth = 0.0f;
        float actionWidth = 0.0f;
        float columnWidth = 0.0f;
    };

    std::vector<SectionLayout> layout;

private:
    struct LegendEntry
    {
        int kind;
        juce::String text;
    };

    std::vector<LegendEntry> getLegendEntries() const;
    float getLegendWidth (const juce::Font& font) const;
    int getMaxRows() const;
    float getContentWidth() const;

    void paintSections (juce::Graphics&, const juce::Font& rowFont, const juce::Font& titleFont) const;
    void paintLegendAndFooter (juce::Graphics&, const juce::Font& rowFont) const;

    JUCE_DECLARE_NON_COPYABLE (ModKeysCard)
};

// The card's content: the panel's gestures in three sections, and the MIDI hint as footer.
ModKeysCard::Content buildModKeysSections();
