#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

//==================================================================================================
// The plug-in's own popup menu, drawn inside the window: rows on one or more pages, page links,
// rows split into clickable segments, tick marks, keyboard navigation and a help line for the
// highlighted row. A transparent backdrop behind it catches presses outside and closes it.
//
// All sizes are in the menu's own units; the owner may scale menu and backdrop with a transform.
// Message thread only.
class InlineMenu : public juce::Component
{
public:
    struct Segment
    {
        Segment (int id, juce::String text, bool ticked, juce::String helpText);

        int id = 0;                 // > 0 selectable; 0 or less inert
        juce::String text;
        bool ticked = false;
        juce::String helpText;
    };

    struct Item
    {
        Item() = default;
        Item (int id, juce::String text, bool enabled, bool ticked, juce::String helpText);

        static Item separator();
        static Item header (juce::String text);
        static Item labelRow (const juce::StringArray& texts);    // column captions
        static Item segmented (std::vector<Segment> segments);

        bool isPageLink() const noexcept         { return id <= -100; }
        int linkedPage() const noexcept          { return -id - 100; }

        int id = 0;                 // <= -100: link to page (-id - 100); else reported when chosen
        juce::String text;
        bool enabled = false;
        bool ticked = false;
        bool isSeparator = false;
        bool isHeader = false;
        juce::String helpText;
        std::vector<Segment> segments;
    };

    using Page = std::vector<Item>;
    using Pages = std::vector<Page>;

    // Paints nothing; a press on it runs onClick.
    class Backdrop : public juce::Component
    {
    public:
        std::function<void (const juce::MouseEvent&)> onClick;
        void mouseDown (const juce::MouseEvent& e) override;
    };

    InlineMenu();
    ~InlineMenu() override;

    //==============================================================================================
    // Opens the menu on page 0 inside parent, its top-left at anchor, kept within area (both in
    // parent coordinates); the backdrop covers area. No pages: nothing happens.
    void show (juce::Component& parent, juce::Point<int> anchor, juce::Rectangle<int> area, Pages pages,
               std::function<void (int)> onChosen);

    // Hides menu and backdrop and forgets the pages and the callback; both stay children.
    void dismiss();

    void showPage (int page);

    // Closes the menu, then reports id; the callback may open a new menu.
    void choose (int id);

    void moveHighlight (int step);
    bool moveSegmentHighlight (int step);
    void notifyHighlight();
    int getRowAt (juce::Point<int> position) const;
    int getSegmentAt (int row, int x) const;
    int getRowHeight (int row) const;
    void updateBounds();

    // The anchor of the last show, in the parent's coordinates with the menu's transform applied
    // (for a menu in the editor: editor coordinates). It outlives the menu's closing, so a chosen
    // item can open the next menu where this one stood.
    juce::Point<int> getLastPlacementPoint() const;

    bool isOpen() const noexcept                         { return ! pages.empty(); }
    const Pages& getPages() const noexcept               { return pages; }
    int getCurrentPage() const noexcept                  { return currentPage; }
    int getHighlightedRow() const noexcept               { return highlightedRow; }
    int getHighlightedSegment() const noexcept           { return highlightedSegment; }

    //==============================================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    std::function<void (const juce::String&)> onHighlight;
    Backdrop backdrop;

private:
    const Page* getPage() const;
    const Item* getItem (int row) const;
    int getRowTop (int row) const;
    juce::Range<int> getSegmentSpan (int numSegments, int index) const;
    int pickSegment (const Item& item) const;
    bool activateHighlightedRow();
    bool handleLeftKey();
    void setHighlight (int row, int segment);
    void paintRow (juce::Graphics&, const Item&, int row, int top) const;
    void paintSegments (juce::Graphics&, const Item&, int row, int top) const;

    Pages pages;
    int currentPage = 0;
    int highlightedRow = -1;
    int highlightedSegment = -1;
    juce::Point<int> anchor;
    juce::Rectangle<int> area;
    std::function<void (int)> onChosen;

    JUCE_DECLARE_NON_COPYABLE (InlineMenu)
};
