#pragma once

#include "windowkit/HoldToMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The bank browser's list and search widgets: thin subclasses that let the browser see keys
// first and the folder list as a drop target (the long press that stands in for a right click is
// windowkit's HoldToMenu).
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
