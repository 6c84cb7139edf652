#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The bank browser's list and search widgets: thin subclasses that let the browser see keys
// first, the folder list as a drop target, and the long press that stands in for a right click.
// Message thread only; each hook is called only when set.

//==================================================================================================
// A list box whose keys go to keyHook first; when its own key handling moved the selection,
// rowHook hears the new first selected row.
class BrowserListBox : public juce::ListBox
{
public:
    explicit BrowserListBox (const juce::String& name, juce::ListBoxModel* listModel = nullptr);

    bool keyPressed (const juce::KeyPress& key) override;

    std::function<bool (const juce::KeyPress&)> keyHook;     // true: consumed
    std::function<void (int)> rowHook;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserListBox)
};

//==================================================================================================
// The folder list, which takes drops of presets (their full path, ending ".N75Preset") and of
// folders ("N75FOLDER:" and the folder's full path). It takes none while no drop hook is set, so
// that a drop never looks accepted where nothing would act on it.
class CatListBox : public BrowserListBox,
                   public juce::DragAndDropTarget
{
public:
    static constexpr const char* folderDragPrefix = "N75FOLDER:";

    explicit CatListBox (const juce::String& name);

    // Whether a drag description is a preset or folder of the bank (exact case).
    static bool isBankDragDescription (const juce::var& description);

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    std::function<void (const juce::String&, int)> dropHook;    // description, row (-1 below the rows)
    std::function<void (int)> highlightHook;                    // the row under a drag, -1 none

private:
    void highlight (int row);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CatListBox)
};

//==================================================================================================
// The search box, whose keys go to keyHook first.
class SearchEditor : public juce::TextEditor
{
public:
    bool keyPressed (const juce::KeyPress& key) override;

    std::function<bool (const juce::KeyPress&)> keyHook;
};

//==================================================================================================
// Turns a left-button press held for a second without moving away into a right click: the hold
// hook hears a copy of the press with the right button added. A press on a scroll bar never
// counts. Registered as a mouse listener of a list (with its nested children).
class HoldToMenu : public juce::MouseListener,
                   public juce::Timer
{
public:
    static constexpr int holdMs = 1000;
    static constexpr int cancelDistance = 7;      // pixels the pointer may not move during a hold

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // The click that ends a completed hold: the same press (its mouse-down time).
    bool endsCompletedHold (const juce::MouseEvent& e) const;

    std::function<void (const juce::MouseEvent&)> holdHook;

    // The release of a left-button press that neither became a hold nor moved away: a plain click.
    std::function<void (const juce::MouseEvent&)> releaseHook;
    std::optional<juce::MouseEvent> pressEvent;
    juce::Component::SafePointer<juce::Component> pressComponent;     // a row gone by then fires nothing
    bool armed = false;
    bool fired = false;
    juce::Time heldDownTime;

private:
    void disarm();
};
