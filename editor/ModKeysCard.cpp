/*
 * Lays out and paints a popup card of mouse and key gestures: one column per section, then a
 * legend and a footer line. Measuring and painting run through the same LineWriter, with a null
 * graphics context for measuring. measure() fixes the text height, row height and column layout in
 * members, and paint() later reads those members, so the last measure() call decides how the card
 * looks. getFittedSize() tries text heights from large to small and leaves the chosen one behind
 * in that state. show() and hide() switch the card together with its backdrop, which is a separate
 * sibling component.
 */
#include "editor/ModKeysCard.h"

#include "windowkit/FontCompat.h"
#include "windowkit/PolygonPath.h"
#include "windowkit/UiPalette.h"

#include <cmath>

namespace
{
    // Bound once when the file's statics are initialised, so the paint methods below read one and
    // the same palette object.
    const UiPalette& palette = getUiPalette();

    const juce::String& twiceMark()
    {
        // The literal is split in two because a hex escape takes in as many hex digits as follow
        // it: written as one string, the 2 would become part of \x97. The static is built on the
        // first call and then shared, which is why a reference can be returned.
        static const juce::String mark (juce::CharPointer_UTF8 ("\xc3\x97" "2"));   // U+00D7, then 2
        return mark;
    }

    // The pointer symbol in the square (x, y, s, s) for a line of font height h.
    void drawPointerGlyph (juce::Graphics& g, float x, float y, float s, float h)
    {
        // The stroke scales with the font but stays at least one unit wide: h = 20 gives 1.7,
        // while a height below about 11.8 gives 1.
        const auto lw = std::max (0.085f * h, 1.0f);
        // The drawing area is inset by half a stroke on each side. With h = 20 and s = 19, w is
        // 17.3, and the fractions passed to at() run over that smaller square.
        const auto left = x + lw / 2.0f;
        const auto top = y + lw / 2.0f;
        const auto w = s - lw;
        const auto at = [&] (float fx, float fy) { return juce::Point<float> (left + fx * w, top + fy * w); };

        std::vector<juce::Point<float>> corners;

        // The corners follow the arrow's outline in order, starting at the tip, which is also the
        // centre of the click waves below. The first entry is spelled std::pair to fix the list's
        // element type; the others convert to it.
        for (const auto& [fx, fy] : { std::pair { 0.36f, 0.26f }, { 0.36f, 0.98f }, { 0.52f, 0.82f }, { 0.64f, 1.0f },
                                      { 0.75f, 0.95f }, { 0.63f, 0.77f }, { 0.86f, 0.75f } })
            corners.push_back (at (fx, fy));

        const auto arrow = polygonpath::closed (corners);
        g.fillPath (arrow);

        // Two click waves above and to the right of the tip; JUCE measures arc angles from twelve
        // o'clock, a quarter turn on from the upward-negative angles -0.47 pi .. -0.03 pi.
        const auto tip = at (0.36f, 0.26f);
        const auto quarter = juce::MathConstants<float>::halfPi;
        const auto pi = juce::MathConstants<float>::pi;
        juce::Path waves;

        // Both arcs run from 0.03 pi to 0.47 pi clockwise from twelve o'clock. The final true
        // starts a new sub-path for each arc; without it a straight line would join the inner wave
        // to the outer one.
        for (const auto radius : { 0.19f, 0.34f })
            waves.addCentredArc (tip.x, tip.y, radius * w, radius * w, 0.0f, -0.47f * pi + quarter,
                                 -0.03f * pi + quarter, true);

        g.strokePath (waves, juce::PathStrokeType (0.9f * lw, juce::PathStrokeType::curved,
                                                   juce::PathStrokeType::rounded));
    }

    //==============================================================================================
    // Measures a line of parts from x on a baseline and, given a graphics context, draws it too, so
    // that what is measured and what is drawn can never differ.
    class LineWriter
    {
    public:
        // Keeps a reference to lineFont, not a copy, so the font has to outlive the writer.
        LineWriter (juce::Graphics* context, const juce::Font& lineFont, float startX, float lineBaseline)
            : g (context), font (lineFont), start (startX), x (startX), baseline (lineBaseline) {}

        // Draws s at the current x, if there is a context, and then advances x by the measured
        // width. The advance happens in both modes, so a dry run ends at the same x as a drawing
        // run. The colour is whatever the caller has set on the context.
        void text (const juce::String& s)
        {
            if (g != nullptr)
            {
                juce::GlyphArrangement glyphs;
                glyphs.addLineOfText (font, s, x, baseline);
                glyphs.draw (*g);
            }

            x += fontcompat::getStringWidth (font, s);
        }

        void space() { x += fontcompat::getStringWidth (font, " "); }

        // Advances by 1.1 font heights in total: a lead-in of 0.15 h and a square of 0.95 h. At h
        // = 20 that is 3 + 19 = 22. The square's lower edge sits on the baseline.
        void mouse()
        {
            const auto h = font.getHeight();
            const auto s = 0.95f * h;
            x += 0.15f * h;

            if (g != nullptr)
                drawPointerGlyph (*g, x, baseline - s, s, h);

            x += s;
        }

        // Writes one mouse symbol. twice gives the multiplier mark alone, with no letter or
        // pointer; for the rest, a kind other than rightClick is lettered L.
        void clickGlyph (int kind)
        {
            if (kind == ModKeysCard::twice)
            {
                text (twiceMark());
                return;
            }

            text (kind == ModKeysCard::rightClick ? "R" : "L");
            mouse();
        }

        // Relative to the start position, and it includes trailing spaces already written.
        float width() const noexcept { return x - start; }

    private:
        // Null means measure only.
        juce::Graphics* g;
        const juce::Font& font;
        float start, x, baseline;
    };

    // Writes the left-hand part of a row in a fixed order: modifiers, gesture, place. For example,
    // shift | alt with drag and "on a MASTER" becomes "Shift Alt Drag on a MASTER". Both
    // chipWidth() and paintSections() go through here, so a change to the wording or spacing
    // changes the measured width along with the drawing.
    void writeChip (LineWriter& line, const ModKeysCard::Gesture& gesture)
    {
        static constexpr std::pair<int, const char*> modifierNames[] {
            { ModKeysCard::shift, "Shift" }, { ModKeysCard::ctrl, "Ctrl" },
            { ModKeysCard::alt, "Alt" }, { ModKeysCard::control, "Ctrl" }
        };

        // Names come out in table order, whatever order the bits were combined in. ctrl and
        // control share the label "Ctrl", so a gesture with both bits would show it twice.
        for (const auto& [bit, name] : modifierNames)
        {
            if ((gesture.modifiers & bit) != 0)
            {
                line.text (name);
                line.space();
            }
        }

        switch (gesture.kind)
        {
            case ModKeysCard::drag:        line.text ("Drag"); break;
            case ModKeysCard::held:        line.text ("held"); break;
            case ModKeysCard::leftClick:   line.clickGlyph (ModKeysCard::leftClick); break;
            case ModKeysCard::rightClick:  line.clickGlyph (ModKeysCard::rightClick); break;
            // A row shows the left-click symbol followed by the mark, whereas the legend explains
            // the mark by itself. So leftClick, not twice, is passed to clickGlyph() here, and
            // getLegendEntries() counts a twice gesture as a use of the left-click symbol too.
            case ModKeysCard::twice:
                line.clickGlyph (ModKeysCard::leftClick);
                line.space();
                line.text (twiceMark());
                break;
            default: break;
        }

        if (gesture.where.isNotEmpty())
        {
            line.space();
            line.text (gesture.where);
        }
    }

    float chipWidth (const juce::Font& font, const ModKeysCard::Gesture& gesture)
    {
        LineWriter line (nullptr, font, 0.0f, 0.0f);
        writeChip (line, gesture);
        return line.width();
    }

    // The baseline that centres a line of font vertically in a band of height b starting at y.
    float bandBaseline (const juce::Font& font, float y, float b)
    {
        // Half the spare height goes above the text, then the ascent leads down to the baseline. A
        // font of height 14 and ascent 11 in a band of 20 at y = 32 gives 32 + 3 + 11 = 46.
        return y + (b - font.getHeight()) / 2.0f + font.getAscent();
    }

    // measure() and paint() both take the row font from here; widths measured at a height hold
    // only for text painted in the same font.
    juce::Font rowFontFor (float t)   { return fontcompat::FontOptions (t); }
    juce::Font titleFont()            { return fontcompat::FontOptions (uiSmallTextHeight); }
}

//==================================================================================================
ModKeysCard::ModKeysCard()
{
    // A starting footer for a card without sections; setSections() replaces the whole content,
    // footer included.
    content.footer = "Or map a MIDI controller: gear menu, MIDI.";
    backdrop.onClick = [this] (const juce::MouseEvent&) { hide(); };
    setInterceptsMouseClicks (true, false);
    setVisible (false);
    backdrop.setVisible (false);
}

void ModKeysCard::setSections (Content newContent)
{
    // Clearing the layout makes its size differ from the number of sections, which is the sign
    // paint() checks for. The bounds stay as they were, so the caller has to fit the card again if
    // the new content needs another size.
    content = std::move (newContent);
    layout.clear();
    repaint();
}

// Scans the gestures and returns an entry for each mouse symbol in use, in the fixed order left,
// right, twice. Drag and held rows are written in words and add nothing, so the result can be
// empty.
std::vector<ModKeysCard::LegendEntry> ModKeysCard::getLegendEntries() const
{
    bool left = false, right = false, twiceUsed = false;

    for (const auto& section : content.sections)
    {
        for (const auto& gesture : section.gestures)
        {
            left = left || gesture.kind == leftClick || gesture.kind == twice;
            right = right || gesture.kind == rightClick;
            twiceUsed = twiceUsed || gesture.kind == twice;
        }
    }

    std::vector<LegendEntry> entries;

    if (left)       entries.push_back ({ leftClick, "Left click" });
    if (right)      entries.push_back ({ rightClick, "Right click" });
    if (twiceUsed)  entries.push_back ({ twice, "Twice" });

    return entries;
}

juce::StringArray ModKeysCard::getLegendTexts() const
{
    juce::StringArray texts;

    for (const auto& entry : getLegendEntries())
        texts.add (entry.text);

    return texts;
}

// Runs the entries through one measuring writer with no gaps, then adds the gaps in one sum. The
// gap of 1.2 font heights must match the step in paintLegendAndFooter(), or the legend would no
// longer be centred.
float ModKeysCard::getLegendWidth (const juce::Font& font) const
{
    const auto entries = getLegendEntries();
    LineWriter line (nullptr, font, 0.0f, 0.0f);

    for (size_t i = 0; i < entries.size(); ++i)
    {
        line.clickGlyph (entries[i].kind);
        line.space();
        line.text (entries[i].text);
    }

    // The empty case is split off because size() - 1 would wrap round on an unsigned zero. Three
    // entries at a font height of 10 have two gaps, 24 units in all.
    const auto between = entries.empty() ? 0.0f : 1.2f * font.getHeight() * (float) (entries.size() - 1);
    return line.width() + between;
}

int ModKeysCard::getMaxRows() const
{
    size_t rows = 0;

    for (const auto& section : content.sections)
        rows = std::max (rows, section.gestures.size());

    return (int) rows;
}

float ModKeysCard::getContentWidth() const
{
    float sum = 0.0f;

    for (const auto& column : layout)
        sum += column.columnWidth;

    // There is one gap fewer than there are columns: three columns add 2 * 24 = 48. Without the
    // check an empty layout would come out at minus 24.
    if (! layout.empty())
        sum += (float) (columnGap * ((int) layout.size() - 1));

    return sum;
}

// Not a pure query: it overwrites textHeight, rowHeight, titleHeight and layout, which paint()
// depends on. Measuring at a trial height without adopting the size would leave the card painting
// at a scale its bounds were not made for.
juce::Rectangle<int> ModKeysCard::measure (float t)
{
    textHeight = t;
    // Rounded up to whole units, so t = 14.4 gives 20.16 and thus 21. The title height comes from
    // a constant, so titles keep their size while the rows shrink.
    rowHeight = (int) std::ceil (t * 1.4f);
    titleHeight = (int) std::ceil (uiSmallTextHeight * 1.6f);

    const auto rowFont = rowFontFor (t);
    const auto titles = titleFont();
    layout.clear();

    for (const auto& section : content.sections)
    {
        SectionLayout column;

        for (const auto& gesture : section.gestures)
        {
            // The widest chip sets where the actions start, so they line up down the column.
            column.chipWidth = std::max (column.chipWidth, chipWidth (rowFont, gesture));
            column.actionWidth = std::max (column.actionWidth, fontcompat::getStringWidth (rowFont, gesture.action));
        }

        // A long title can be wider than the rows under it; the column then takes the title's
        // width.
        column.columnWidth = std::max (fontcompat::getStringWidth (titles, section.title),
                                       (float) gap + column.chipWidth + column.actionWidth);
        layout.push_back (column);
    }

    const auto sum = getContentWidth();
    const auto legendWidth = getLegendWidth (rowFont);
    const auto footerWidth = content.footer.isEmpty() ? 0.0f : fontcompat::getStringWidth (rowFont, content.footer);
    const auto contentWidth = std::max ({ sum, legendWidth, footerWidth });

    // If the legend or footer is wider than the columns, the columns are centred as a block. With
    // a sum of 400 and a content width of 500, the first column starts at 14 + 50 = 64.
    auto x = (float) margin + (contentWidth - sum) / 2.0f;

    for (auto& column : layout)
    {
        column.x = x;
        x += column.columnWidth + (float) columnGap;
    }

    const auto hasLegend = ! getLegendEntries().empty();
    const auto hasFooter = content.footer.isNotEmpty();
    // The tallest section sets the height. With 7 rows of 21 and a title of 20 this is 147 + 20 +
    // 28 = 195; half a row of space (10, by integer division) plus legend and footer rows brings
    // it to 247. paintLegendAndFooter() repeats this stacking and has to change with it.
    auto height = getMaxRows() * rowHeight + titleHeight + 2 * margin;

    if (hasLegend || hasFooter)   height += rowHeight / 2;
    if (hasLegend)                height += rowHeight;
    if (hasFooter)                height += rowHeight;

    return { 0, 0, (int) std::ceil (contentWidth) + 2 * margin, height };
}

juce::Rectangle<int> ModKeysCard::getFittedSize (juce::Rectangle<int> area)
{
    // Sixteen units are 8 on each side; an area smaller than that counts as zero rather than
    // negative.
    const auto maxWidth = std::max (area.getWidth() - 16, 0);
    const auto maxHeight = std::max (area.getHeight() - 16, 0);

    // Tenths counted as integers, so the steps never drift.
    for (int tenths = 144; tenths >= 120; --tenths)
    {
        // Heights go from large to small, so the first that fits is the largest. Returning at once
        // also matters for the members: the last measure() call is then the one whose size is
        // returned.
        const auto size = measure ((float) tenths / 10.0f);

        if (size.getWidth() <= maxWidth && size.getHeight() <= maxHeight)
            return size;
    }

    // No height fitted. This size can exceed the area, so callers cannot take a fit for granted.
    return measure (uiSmallTextHeight);
}

// The area is in the parent's coordinates, which the card and its backdrop share as siblings.
void ModKeysCard::centreInArea (juce::Rectangle<int> area)
{
    const auto size = getFittedSize (area);
    setBounds (area.getX() + area.getWidth() / 2 - size.getWidth() / 2,
               area.getY() + area.getHeight() / 2 - size.getHeight() / 2,
               size.getWidth(), size.getHeight());
    backdrop.setBounds (area);
}

void ModKeysCard::show()
{
    backdrop.setVisible (true);
    setVisible (true);
    // The order counts: the backdrop comes forward first and the card after it, otherwise the
    // backdrop would cover the card and take its clicks. The false argument leaves the keyboard
    // focus where it is.
    backdrop.toFront (false);
    toFront (false);
}

void ModKeysCard::hide()
{
    // Noted before the flags are cleared, so a second hide() does not run onClose again. The
    // callback comes last and finds both components already hidden.
    const auto wasVisible = isVisible() || backdrop.isVisible();
    setVisible (false);
    backdrop.setVisible (false);

    if (wasVisible && onClose)
        onClose();
}

void ModKeysCard::mouseDown (const juce::MouseEvent&)
{
    hide();
}

//==================================================================================================
void ModKeysCard::paint (juce::Graphics& g)
{
    // True after setSections() has cleared the layout for content with sections. Measuring here
    // refreshes the columns at the current text height but does not resize the card.
    if (layout.size() != content.sections.size())
        measure (textHeight);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (palette[UiPalette::menuFill]);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);
    g.setColour (palette[UiPalette::outline]);
    // The outline is 1.4 wide and centred on its path, so an inset of 0.7 keeps it inside the
    // bounds, where it is not clipped.
    g.drawRoundedRectangle (0.7f, 0.7f, std::max (w - 1.4f, 0.0f), std::max (h - 1.4f, 0.0f), 6.0f, 1.4f);

    const auto rowFont = rowFontFor (textHeight);
    paintSections (g, rowFont, titleFont());
    paintLegendAndFooter (g, rowFont);
}

// Relies on the layout of the last measure(). The loop is bounded by both vectors, so a mismatch
// leaves out columns instead of reading past the end.
void ModKeysCard::paintSections (juce::Graphics& g, const juce::Font& rowFont, const juce::Font& titles) const
{
    const auto firstRowTop = (float) (margin + titleHeight);

    for (size_t i = 0; i < content.sections.size() && i < layout.size(); ++i)
    {
        const auto& section = content.sections[i];
        const auto& column = layout[i];

        g.setColour (palette[UiPalette::dimText]);
        LineWriter title (&g, titles, (float) juce::roundToInt (column.x),
                          bandBaseline (titles, (float) margin, (float) titleHeight));
        title.text (section.title);

        g.setColour (palette[UiPalette::mainText]);

        for (size_t row = 0; row < section.gestures.size(); ++row)
        {
            const auto& gesture = section.gestures[row];
            // Rows stack below the title band: with margin 14, title 20 and rows of 21, their tops
            // are at 34, 55 and 76.
            const auto baseline = bandBaseline (rowFont, firstRowTop + (float) (row * (size_t) rowHeight),
                                                (float) rowHeight);
            LineWriter chip (&g, rowFont, column.x, baseline);
            writeChip (chip, gesture);
            LineWriter action (&g, rowFont, column.x + column.chipWidth + (float) gap, baseline);
            action.text (gesture.action);
        }

        // The divider to the right runs as far down as this section's rows.
        if (i + 1 < layout.size())
        {
            g.setColour (palette[UiPalette::divider]);
            // Half a gap left of the next column, so the line stands midway between the two. Its
            // height follows this section's own rows, not those of the tallest section.
            g.fillRect (juce::Rectangle<float> (layout[i + 1].x - (float) columnGap / 2.0f, (float) margin, 1.0f,
                                                (float) (titleHeight + (int) section.gestures.size() * rowHeight)));
        }
    }
}

void ModKeysCard::paintLegendAndFooter (juce::Graphics& g, const juce::Font& rowFont) const
{
    // Starts where measure() put the half-row space: 14 + 20 + 147 + 10 = 191 in the example
    // there. The legend then takes 191 to 212, the footer 212 to 233, and the margin of 14 ends at
    // 247.
    auto y = margin + titleHeight + getMaxRows() * rowHeight + rowHeight / 2;
    const auto entries = getLegendEntries();
    g.setColour (palette[UiPalette::dimText]);

    if (! entries.empty())
    {
        const auto baseline = bandBaseline (rowFont, (float) y, (float) rowHeight);
        auto x = ((float) getWidth() - getLegendWidth (rowFont)) / 2.0f;

        for (const auto& entry : entries)
        {
            LineWriter line (&g, rowFont, x, baseline);
            line.clickGlyph (entry.kind);
            line.space();
            line.text (entry.text);
            // The step after the last entry is not used, so the drawn legend is as wide as
            // getLegendWidth() says.
            x += line.width() + 1.2f * rowFont.getHeight();
        }

        // Moves on only when a legend was drawn; without one the footer takes its row.
        y += rowHeight;
    }

    if (content.footer.isNotEmpty())
    {
        g.setFont (rowFont);
        g.drawText (content.footer, juce::Rectangle<int> (0, y, getWidth(), rowHeight),
                    juce::Justification::centred, false);
    }
}

//==================================================================================================
ModKeysCard::Content buildModKeysSections()
{
    using G = ModKeysCard::Gesture;
    constexpr int shift = ModKeysCard::shift, ctrl = ModKeysCard::ctrl, alt = ModKeysCard::alt;
    constexpr int drag = ModKeysCard::drag, held = ModKeysCard::held, left = ModKeysCard::leftClick;
    constexpr int twice = ModKeysCard::twice, right = ModKeysCard::rightClick;

    ModKeysCard::Content content;
    // Each section becomes a column, and its rows appear in the order listed. The second and third
    // have 7 rows and so set the card's height; an eighth row in one of them makes the card taller
    // and may push getFittedSize() to smaller text. An empty place ({}) is left out along with its
    // space.
    content.sections = {
        { "Knobs and faders",
          { G { shift, drag, {}, "A and B together (DELAY, PAN, RECIRCULATE, OUTPUT MIX)" },
            G { shift | alt, drag, {}, "A and B opposite" },
            G { shift, drag, "on a MASTER", "The other MASTER counters; the level stays" },
            G { shift | alt, drag, "on a MASTER", "Both MASTERs the same way" },
            G { ctrl, drag, "on a mix fader", "Sources (IN, AUX) against delays (A, B)" },
            G { alt, drag, {}, "Fine adjust" } } },
        { "ROLLOFF and LOW CUT",
          { G { shift, drag, {}, "The same filter on A and B together" },
            G { shift | alt, drag, {}, "The same filter on A and B opposite" },
            G { ctrl, drag, {}, "This line's band slides" },
            G { ctrl | alt, drag, {}, "This line's band widens or narrows" },
            G { shift | ctrl, drag, {}, "Both bands slide" },
            G { shift | ctrl | alt, drag, {}, "Both bands widen or narrow" },
            G { alt, drag, {}, "Fine adjust" } } },
        { "Everything else",
          { G { shift, drag, "on TRIM", "The clip goes to the DAW" },
            G { ctrl | alt, held, "over a control", "Hear the sound without it" },
            G { shift, held, {}, "Show the values" },
            G { shift, left, "on MUTE A or B", "The other tap follows" },
            G { 0, twice, {}, "Back to the default" },
            G { 0, right, {}, "That control's menu" },
            G { 0, left, "on a value", "Type it" } } }
    };
    // Set again because setSections() replaces the constructor's footer along with everything
    // else.
    content.footer = "Or map a MIDI controller: gear menu, MIDI.";
    return content;
}
