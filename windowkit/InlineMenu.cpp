/*
 * Shows a menu of one or more pages as a child component, with a backdrop behind it that closes it
 * on a click outside. show() takes over the pages and the callback, and showPage() selects a page,
 * drops the highlight and sizes the menu within its area. Mouse and keys both work through
 * highlightedRow and highlightedSegment, and a choice ends in choose(), which closes the menu and
 * then reports the id. Hit testing, sizing and painting each add up the same row heights from the
 * same top edge, so a change to the layout has to reach all of them.
 */
#include "windowkit/InlineMenu.h"

#include "windowkit/EmbeddedFonts.h"
#include "windowkit/FontCompat.h"
#include "windowkit/UiPalette.h"

#include <cmath>

namespace
{
    const UiPalette& palette = getUiPalette();

    constexpr int separatorHeight = 7;
    constexpr int headerHeight = 18;
    constexpr int itemHeight = 22;
    constexpr int edge = 4;             // above and below the rows; the menu's distance to its area
    constexpr int minimumWidth = 150;
    constexpr int maximumWidth = 380;

    juce::Font itemFont()    { return fontcompat::FontOptions (uiTextHeight); }
    juce::Font headerFont()  { return fontcompat::FontOptions (uiSmallTextHeight); }

    // Rounded up, since a width cut down to whole units could be too narrow for its text and have
    // it shortened.
    int ceilWidth (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (fontcompat::getStringWidth (font, text));
    }

    // x is the left end and cy the middle of the row. The tick is 9 units wide, so from x = 7 it
    // ends at 16, clear of the text that starts at 22.
    void strokeTick (juce::Graphics& g, float x, float cy)
    {
        juce::Path tick;
        tick.startNewSubPath (x, cy);
        tick.lineTo (x + 3.5f, cy + 3.5f);
        tick.lineTo (x + 9.0f, cy - 4.0f);
        g.setColour (palette[UiPalette::accent]);
        g.strokePath (tick, juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    // The tip lies 9 units from the right edge and the arms start at 13.5, within the 16 units
    // that paintRow() leaves free to the right of the text.
    void strokeChevron (juce::Graphics& g, float width, float cy)
    {
        juce::Path chevron;
        chevron.startNewSubPath (width - 13.5f, cy - 4.0f);
        chevron.lineTo (width - 9.0f, cy);
        chevron.lineTo (width - 13.5f, cy + 4.0f);
        g.setColour (palette[UiPalette::dimText]);
        g.strokePath (chevron, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

//==================================================================================================
InlineMenu::Segment::Segment (int i, juce::String t, bool tick, juce::String help)
    : id (i), text (std::move (t)), ticked (tick), helpText (std::move (help)) {}

InlineMenu::Item::Item (int i, juce::String t, bool isEnabled, bool tick, juce::String help)
    : id (i), text (std::move (t)), enabled (isEnabled), ticked (tick), helpText (std::move (help)) {}

InlineMenu::Item InlineMenu::Item::separator()
{
    Item item;
    item.isSeparator = true;
    return item;
}

InlineMenu::Item InlineMenu::Item::header (juce::String text)
{
    Item item;
    item.text = std::move (text);
    item.isHeader = true;
    return item;
}

// A header with segments: it takes the small header height and font, but its texts stand in the
// same columns as a segmented row with as many segments. The ids are 0 because labels cannot be
// chosen.
InlineMenu::Item InlineMenu::Item::labelRow (const juce::StringArray& texts)
{
    auto item = header ({});

    for (const auto& text : texts)
        item.segments.emplace_back (0, text, false, juce::String());

    return item;
}

InlineMenu::Item InlineMenu::Item::segmented (std::vector<Segment> segments)
{
    Item item;
    item.enabled = true;
    item.segments = std::move (segments);
    return item;
}

void InlineMenu::Backdrop::mouseDown (const juce::MouseEvent& e)
{
    if (onClick)
        onClick (e);
}

//==================================================================================================
InlineMenu::InlineMenu()
{
    // A click outside closes the menu without calling onChosen.
    backdrop.onClick = [this] (const juce::MouseEvent&) { dismiss(); };
    setWantsKeyboardFocus (true);
    setVisible (false);
    backdrop.setVisible (false);
}

InlineMenu::~InlineMenu() = default;

// An empty page list changes nothing, so a menu already open stays open. The anchor and area are
// in the parent's coordinates.
void InlineMenu::show (juce::Component& parent, juce::Point<int> newAnchor, juce::Rectangle<int> newArea,
                       Pages newPages, std::function<void (int)> chosen)
{
    if (newPages.empty())
        return;

    pages = std::move (newPages);
    onChosen = std::move (chosen);
    anchor = newAnchor;
    area = newArea;

    if (backdrop.getParentComponent() != &parent)
        parent.addChildComponent (backdrop);

    if (getParentComponent() != &parent)
        parent.addChildComponent (*this);

    backdrop.setBounds (area);
    backdrop.setVisible (true);
    backdrop.toFront (false);
    // After the backdrop, or the backdrop would lie over the menu and take its clicks.
    toFront (true);
    showPage (0);
    setVisible (true);
    // Comes after setVisible(), since JUCE gives the keyboard focus only to a component that is
    // showing.
    grabKeyboardFocus();
}

// Clearing the pages ends the life of every Item that getItem() has pointed to, so no such pointer
// may be used after this call.
void InlineMenu::dismiss()
{
    setVisible (false);
    backdrop.setVisible (false);
    pages.clear();
    onChosen = nullptr;
    currentPage = 0;
    highlightedRow = -1;
    highlightedSegment = -1;
}

// A page number out of range is ignored. Row numbers belong to one page, so the highlight is
// dropped, and the empty text tells the listener that no help applies any more. The anchor stays,
// so the new page is placed afresh from the same point.
void InlineMenu::showPage (int page)
{
    if (page < 0 || page >= (int) pages.size())
        return;

    currentPage = page;
    highlightedRow = -1;
    highlightedSegment = -1;

    if (onHighlight)
        onHighlight ({});

    updateBounds();
    repaint();
}

void InlineMenu::choose (int id)
{
    // The menu is closed before the callback runs, and nothing here touches it afterwards: the
    // callback may open another menu or even destroy this one.
    auto callback = onChosen;
    // This clears onChosen, so the copy has to be taken before it.
    dismiss();

    if (callback)
        callback (id);
}

// The anchor with the menu's own transform applied: under a scale of 2 an anchor at (10, 20) gives
// (20, 40).
juce::Point<int> InlineMenu::getLastPlacementPoint() const
{
    return anchor.toFloat().transformedBy (getTransform()).roundToInt();
}

//==================================================================================================
const InlineMenu::Page* InlineMenu::getPage() const
{
    // Also covers a closed menu: with no pages, page 0 is already out of range.
    if (currentPage < 0 || currentPage >= (int) pages.size())
        return nullptr;

    return &pages[(size_t) currentPage];
}

// Gives null for -1 or a row past the end, so callers may pass highlightedRow without checking it.
// The pointer leads into pages and lasts only until they are replaced or cleared.
const InlineMenu::Item* InlineMenu::getItem (int row) const
{
    const auto* page = getPage();

    if (page == nullptr || row < 0 || row >= (int) page->size())
        return nullptr;

    return &(*page)[(size_t) row];
}

int InlineMenu::getRowHeight (int row) const
{
    const auto* item = getItem (row);

    if (item == nullptr)
        return 0;

    return item->isSeparator ? separatorHeight : (item->isHeader ? headerHeight : itemHeight);
}

int InlineMenu::getRowTop (int row) const
{
    int top = edge;

    for (int r = 0; r < row; ++r)
        top += getRowHeight (r);

    return top;
}

// The segments share the width inside a margin of 2 at each side, and the last one takes what the
// division leaves over. With a width of 204 and three segments each gets 200 / 3 = 66: the spans
// are 2 to 68, 68 to 134 and 134 to 202. The count must not be zero.
juce::Range<int> InlineMenu::getSegmentSpan (int numSegments, int index) const
{
    const auto segmentWidth = (getWidth() - 4) / numSegments;
    const auto x = index * segmentWidth + 2;

    if (index == numSegments - 1)
        return { x, getWidth() - 2 };

    return { x, x + segmentWidth };
}

// Finds a row that can be chosen, not just the row under the point: separators, headers, disabled
// rows and blank segments give -1. With a header above an item, the header covers y 4 to 21 and
// the item 22 to 43, so y = 30 gives row 1.
int InlineMenu::getRowAt (juce::Point<int> position) const
{
    const auto* page = getPage();

    if (pages.empty() || page == nullptr || position.x < 0 || position.x >= getWidth()
        || position.y < 0 || position.y >= getHeight())
        return -1;

    int top = edge;

    for (int row = 0; row < (int) page->size(); ++row)
    {
        const auto height = getRowHeight (row);

        if (position.y >= top && position.y < top + height)
        {
            const auto& item = (*page)[(size_t) row];

            if (item.isSeparator || item.isHeader || ! item.enabled)
                return -1;

            if (! item.segments.empty() && getSegmentAt (row, position.x) < 0)
                return -1;

            return row;
        }

        top += height;
    }

    return -1;
}

// The counterpart of getSegmentSpan(), with the same margins and division. In a menu 204 wide with
// three segments, x = 140 gives 138 / 66 = 2, and x = 201 gives 3, which is held to 2 because the
// last segment owns the remainder.
int InlineMenu::getSegmentAt (int row, int x) const
{
    const auto* item = getItem (row);

    if (item == nullptr || item->segments.empty() || x <= 1 || x >= getWidth() - 2)
        return -1;

    const auto count = (int) item->segments.size();
    auto segmentWidth = (getWidth() - 4) / count;

    // Keeps the divisor above zero when there are more segments than units of width.
    if (segmentWidth < 2)
        segmentWidth = 1;

    const auto index = std::min ((x - 2) / segmentWidth, count - 1);

    if (item->isHeader || item->segments[(size_t) index].id > 0)
        return index;

    return -1;
}

// Measures the current page, limits its width to the area, then places it to the right of and
// below the anchor if it fits there.
void InlineMenu::updateBounds()
{
    const auto* page = getPage();

    if (page == nullptr)
        return;

    const auto items = itemFont();
    const auto headers = headerFont();
    int width = minimumWidth;
    int height = 2 * edge;

    for (int row = 0; row < (int) page->size(); ++row)
    {
        const auto& item = (*page)[(size_t) row];
        height += getRowHeight (row);

        if (item.isSeparator)
            continue;

        const auto& font = item.isHeader ? headers : items;

        // 38 is the 22 units left of the text, where the tick goes, plus the 16 on the right for
        // the chevron.
        if (item.segments.empty())
        {
            width = std::max (width, ceilWidth (font, item.text) + 38);
            continue;
        }

        int widestSegment = 0;

        for (const auto& segment : item.segments)
            widestSegment = std::max (widestSegment, ceilWidth (font, segment.text) + 30);

        // All segments are equally wide, so the widest sets the size for each. Texts of 40, 55 and
        // 20 units give 55 + 30 = 85 per segment and 3 * 85 + 4 = 259 in all.
        width = std::max (width, widestSegment * (int) item.segments.size() + 4);
    }

    // The upper limits are applied after the minimum, so a narrow area can push the width below
    // 150; the outer maximum keeps it from going negative.
    width = std::max (0, std::min ({ width, maximumWidth, area.getWidth() - 2 * edge }));

    auto x = anchor.x;
    auto y = anchor.y;

    // Slides the menu left until it ends 4 units inside the area. With a right edge of 400, an
    // anchor at 300 and a width of 150, x becomes 246.
    if (anchor.x + width > area.getRight() - edge)
        x = area.getRight() - edge - width;

    // With an area from 0 to 300, an anchor at 250 and a height of 120, the menu would end at 370,
    // past 296, so it opens upwards from y = 130.
    if (anchor.y + height > area.getBottom() - edge)
    {
        // Upwards, its bottom at the anchor, but never closer than 4 units to the area's bottom.
        y = std::min (anchor.y, area.getBottom() - edge) - height;

        // Neither below nor above: at the bottom of the area, beside the anchor.
        if (y < area.getY() + edge)
        {
            // In the same area, an anchor at 100 and a height of 250 would put the top at -150, so
            // y becomes 46. The menu now spans the anchor's height, so it moves to the right of
            // the anchor, or else to the left; if neither side has room, x stays as found above.
            y = area.getBottom() - edge - height;

            if (anchor.x + edge + width <= area.getRight() - edge)
                x = anchor.x + edge;
            else if (anchor.x - width - edge >= area.getX() + edge)
                x = anchor.x - width - edge;
        }
    }

    // The left and top limits come last and win: a menu taller than its area keeps its first rows
    // in view and runs past the bottom.
    setBounds (std::max (x, area.getX() + edge), std::max (y, area.getY() + edge), width, height);
}

//==================================================================================================
int InlineMenu::pickSegment (const Item& item) const
{
    // Keeps the current column when the highlight moves from one segmented row to another, if that
    // column can be chosen there; otherwise takes the first segment that can. Gives -1 for a row
    // without segments, so passing through such a row forgets the column.
    const auto count = (int) item.segments.size();

    if (highlightedSegment >= 0 && highlightedSegment < count && item.segments[(size_t) highlightedSegment].id > 0)
        return highlightedSegment;

    for (int i = 0; i < count; ++i)
        if (item.segments[(size_t) i].id >= 1)
            return i;

    return -1;
}

void InlineMenu::setHighlight (int row, int segment)
{
    highlightedRow = row;
    highlightedSegment = segment;
    notifyHighlight();
    repaint();
}

// Searches from the highlighted row in the direction of step and stops at the ends without
// wrapping. With no highlight, row -1, a step of +1 starts at row 0 and a step of -1 finds
// nothing. If no row fits, the highlight stays.
void InlineMenu::moveHighlight (int step)
{
    const auto* page = getPage();

    if (pages.empty() || page == nullptr || step == 0)
        return;

    for (int row = highlightedRow + step; row >= 0 && row < (int) page->size(); row += step)
    {
        const auto& item = (*page)[(size_t) row];

        if (! item.enabled || item.isSeparator || item.isHeader)
            continue;

        const auto segment = pickSegment (item);

        // A segmented row with no segment to choose is passed over like a disabled one.
        if (item.segments.empty() || segment >= 0)
        {
            setHighlight (row, segment);
            return;
        }
    }
}

// Steps over blank segments: with ids 5, 0 and 7, a step of +1 from the first lands on the third.
// False means there was nothing further that way, which handleLeftKey() takes as its cue to leave
// the page.
bool InlineMenu::moveSegmentHighlight (int step)
{
    const auto* item = getItem (highlightedRow);

    if (item == nullptr || item->segments.empty() || step == 0)
        return false;

    for (int i = highlightedSegment + step; i >= 0 && i < (int) item->segments.size(); i += step)
    {
        if (item->segments[(size_t) i].id > 0)
        {
            setHighlight (highlightedRow, i);
            return true;
        }
    }

    return false;
}

// Sends an empty text when nothing is highlighted, so that the listener can clear the help it
// showed before.
void InlineMenu::notifyHighlight()
{
    if (! onHighlight)
        return;

    juce::String help;

    if (const auto* item = getItem (highlightedRow))
    {
        if (item->segments.empty())
            help = item->helpText;
        else if (highlightedSegment >= 0 && highlightedSegment < (int) item->segments.size())
            help = item->segments[(size_t) highlightedSegment].helpText;
    }

    onHighlight (help);
}

//==================================================================================================
bool InlineMenu::activateHighlightedRow()
{
    // The enabled flag needs no test here, because moveHighlight() and getRowAt() pass over
    // disabled rows before a highlight is set.
    const auto* item = getItem (highlightedRow);

    if (item == nullptr)
        return false;

    if (item->segments.empty())
    {
        if (item->isPageLink())
            showPage (item->linkedPage());
        else
            choose (item->id);

        // choose() clears the pages and its callback may destroy this menu, so nothing after it
        // may read item or a member.
        return true;
    }

    if (highlightedSegment < 0 || highlightedSegment >= (int) item->segments.size())
        return false;

    choose (item->segments[(size_t) highlightedSegment].id);
    return true;
}

// Left first moves within a segmented row, and only when no segment remains on that side does it
// change the page. On the first page it returns false and the key is left unused.
bool InlineMenu::handleLeftKey()
{
    const auto* item = getItem (highlightedRow);

    if (item != nullptr && ! item->segments.empty() && moveSegmentHighlight (-1))
        return true;

    // Left always leads back to the first page, however deep the menu went.
    if (currentPage == 0)
        return false;

    showPage (0);
    return true;
}

// True means the key was used; after false JUCE offers it to the parent components. The order of
// the tests matters for Right, which moves between segments on a segmented row and opens a linked
// page on others.
bool InlineMenu::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const auto mods = key.getModifiers();

    // Tested before the check for pages. Escape with Shift, Ctrl or Alt held does not close the
    // menu.
    if (code == juce::KeyPress::escapeKey && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        dismiss();
        return true;
    }

    if (pages.empty())
        return false;

    const auto* item = getItem (highlightedRow);
    const auto segmentedRow = item != nullptr && ! item->segments.empty();

    if (code == juce::KeyPress::upKey)
    {
        moveHighlight (-1);
        return true;
    }

    if (code == juce::KeyPress::downKey)
    {
        moveHighlight (+1);
        return true;
    }

    if (code == juce::KeyPress::homeKey)
    {
        // One before the first row, so that the search begins at row 0.
        highlightedRow = -1;
        moveHighlight (+1);
        return true;
    }

    if (code == juce::KeyPress::endKey)
    {
        const auto oldRow = highlightedRow;
        const auto oldSegment = highlightedSegment;
        // One past the last row, so that the search begins at the last. If it finds nothing, this
        // is no valid row, and the old highlight is put back below.
        highlightedRow = (int) getPage()->size();
        moveHighlight (-1);

        if (highlightedRow == (int) getPage()->size())
        {
            highlightedRow = oldRow;
            highlightedSegment = oldSegment;
        }

        return true;
    }

    if (code == juce::KeyPress::rightKey && segmentedRow)
        return moveSegmentHighlight (+1);

    if (code == juce::KeyPress::leftKey)
        return handleLeftKey();

    if (code == juce::KeyPress::rightKey)
    {
        if (item == nullptr || ! item->isPageLink())
            return false;

        showPage (item->linkedPage());
        return true;
    }

    if (code == juce::KeyPress::returnKey)
        return activateHighlightedRow();

    return false;
}

//==================================================================================================
void InlineMenu::mouseMove (const juce::MouseEvent& e)
{
    const auto row = getRowAt (e.getPosition());
    const auto* item = getItem (row);
    const auto segment = (item != nullptr && ! item->segments.empty()) ? getSegmentAt (row, e.x) : -1;

    // Movement within the same row and segment stops here, so the listener is not told the same
    // help again and nothing is repainted.
    if (row == highlightedRow && segment == highlightedSegment)
        return;

    setHighlight (row, segment);
}

void InlineMenu::mouseExit (const juce::MouseEvent&)
{
    // With no highlight there is nothing to clear or to report.
    if (highlightedRow < 0)
        return;

    highlightedRow = -1;
    highlightedSegment = -1;

    if (onHighlight)
        onHighlight ({});

    repaint();
}

// The release decides, not the press: JUCE sends it to the component that was pressed even when
// the pointer has left it, and getRowAt() then gives -1, so nothing is chosen. A page link keeps
// the menu open.
void InlineMenu::mouseUp (const juce::MouseEvent& e)
{
    const auto row = getRowAt (e.getPosition());
    const auto* item = getItem (row);

    if (item == nullptr)
        return;

    if (item->segments.empty())
    {
        if (item->isPageLink())
            showPage (item->linkedPage());
        else
            choose (item->id);

        return;
    }

    const auto segment = getSegmentAt (row, e.x);

    if (segment >= 0)
        choose (item->segments[(size_t) segment].id);
}

//==================================================================================================
void InlineMenu::paint (juce::Graphics& g)
{
    const auto* page = getPage();

    if (pages.empty() || page == nullptr)
        return;

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette[UiPalette::menuFill]);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (palette[UiPalette::outline]);
    // Set in by 0.7, half the line's thickness of 1.4, so the whole outline falls inside the
    // component and is not clipped.
    g.drawRoundedRectangle (0.7f, 0.7f, std::max (bounds.getWidth() - 1.4f, 0.0f),
                            std::max (bounds.getHeight() - 1.4f, 0.0f), 6.0f, 1.4f);

    int top = edge;

    for (int row = 0; row < (int) page->size(); ++row)
    {
        paintRow (g, (*page)[(size_t) row], row, top);
        top += getRowHeight (row);
    }
}

void InlineMenu::paintRow (juce::Graphics& g, const Item& item, int row, int top) const
{
    const auto width = (float) getWidth();
    const auto y = (float) top;

    if (item.isSeparator)
    {
        g.setColour (palette[UiPalette::divider]);
        // One unit high, with 3 units free above and below in a separator row of 7.
        g.fillRect (juce::Rectangle<float> (10.0f, y + 3.0f, width - 20.0f, 1.0f));
        return;
    }

    // Must come before the header test: a label row is both header and segmented, and its own text
    // is empty, so as a plain header it would show nothing.
    if (! item.segments.empty())
    {
        paintSegments (g, item, row, top);
        return;
    }

    if (item.isHeader)
    {
        g.setColour (palette[UiPalette::dimText]);
        g.setFont (headerFont());
        g.drawText (item.text, juce::Rectangle<float> (22.0f, y, width - 38.0f, (float) headerHeight),
                    juce::Justification::centredLeft, true);
        return;
    }

    // Half of itemHeight, as in paintSegments(); both have to follow if that height changes.
    const auto cy = y + 11.0f;

    if (row == highlightedRow)
    {
        g.setColour (palette[UiPalette::menuHighlight]);
        g.fillRect (juce::Rectangle<float> (2.0f, y, width - 4.0f, (float) itemHeight));
    }

    g.setColour (item.enabled ? palette[UiPalette::mainText] : palette[UiPalette::disabledText]);
    g.setFont (itemFont());
    g.drawText (item.text, juce::Rectangle<float> (22.0f, y, width - 38.0f, (float) itemHeight),
                juce::Justification::centredLeft, true);

    if (item.ticked)
        strokeTick (g, 7.0f, cy);

    // Only links deeper into the menu get a chevron; the way back has none.
    if (item.isPageLink() && item.linkedPage() > currentPage)
        strokeChevron (g, width, cy);
}

void InlineMenu::paintSegments (juce::Graphics& g, const Item& item, int row, int top) const
{
    const auto count = (int) item.segments.size();
    const auto y = (float) top;
    const auto cy = y + 11.0f;

    for (int i = 0; i < count; ++i)
    {
        const auto& segment = item.segments[(size_t) i];
        // The highlight is filled to this span, which matches what getSegmentAt() finds under the
        // pointer.
        const auto span = getSegmentSpan (count, i);
        const auto x = (float) span.getStart();
        const auto w = (float) span.getLength();

        // Before the id test, since labels have the id 0 and would be skipped as blank.
        if (item.isHeader)
        {
            g.setColour (palette[UiPalette::dimText]);
            g.setFont (headerFont());
            g.drawText (segment.text, juce::Rectangle<float> (x + 22.0f, y, w - 24.0f, (float) headerHeight),
                        juce::Justification::centredLeft, true);
            continue;
        }

        // A blank segment paints nothing but keeps its place, so the others stay in their columns.
        if (segment.id <= 0)
            continue;

        if (row == highlightedRow && i == highlightedSegment)
        {
            g.setColour (palette[UiPalette::menuHighlight]);
            g.fillRect (juce::Rectangle<float> (x, y, w, (float) itemHeight));
        }

        g.setColour (item.enabled ? palette[UiPalette::mainText] : palette[UiPalette::disabledText]);
        g.setFont (itemFont());
        g.drawText (segment.text, juce::Rectangle<float> (x + 22.0f, y, w - 24.0f, (float) itemHeight),
                    juce::Justification::centredLeft, true);

        if (segment.ticked)
            strokeTick (g, x + 5.0f, cy);
    }
}
