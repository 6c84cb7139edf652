#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class CTBankBrowser;
class PluginProcessor;

//==================================================================================================
// The preset bar in the editor's header: a left arrow, the loaded preset's name and a right arrow.
// The arrows step to the previous or next preset; a click on the name opens or closes the bank
// browser. A dot left of the name shows that the settings differ from the loaded preset, and the
// name reads " (deleted)" in italic once the preset's file is gone (checked every second).
//
// Sizes are in units of the bar's height / 21. Message thread only; processor and browser are
// borrowed and outlive the bar.
//
// CT: the maker's initials (Corvane Tessly), as in the parameter IDs' "ct_n75_".
class CTBankBar : public juce::Component,
                  public juce::Timer
{
public:
    static constexpr int fileCheckIntervalMs = 1000;

    CTBankBar (PluginProcessor* processor, CTBankBrowser* browser);
    ~CTBankBar() override;

    std::function<void (int)> onStep;          // -1 from the left arrow, +1 from the right one
    std::function<void()> onNameClicked;

    // Store and repaint only on a change.
    void setPresetName (const juce::String& name);
    void setChangedMark (bool changed);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The file check: whether the loaded (or unresolved) preset's file is gone.
    void timerCallback() override;

    PluginProcessor* processor;
    CTBankBrowser* browser;
    juce::String presetName { "INIT" };
    bool changedMark = false;
    bool fileMissing = false;
    juce::Rectangle<int> leftArrowBox, nameBox, rightArrowBox;

private:
    void paintArrow (juce::Graphics&, juce::Rectangle<int> box, bool pointsLeft, float unit) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CTBankBar)
};
