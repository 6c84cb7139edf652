#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "editor/MidiMapManagePanel.h"
#include "panel/ValueChip.h"
#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "storage/Utf8Text.h"

#include <cmath>
#include <set>

namespace
{
    // The processor, the panel's value chip over it and the MIDI mapping manager's table of its
    // map (a few controllers and notes learned), for the whole run; never destroyed.
    struct Window
    {
        PluginProcessor processor;
        panelparts::ValueChip chip { &processor };
        MidiMapManagePanel mappings { processor.midiMap };
        std::vector<juce::RangedAudioParameter*> parameters;

        Window()
        {
            for (auto* p : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    parameters.push_back (ranged);

            auto& map = processor.midiMap;
            const auto learn = [&] (const char* id, int cc, int note)
            {
                map.armLearn (map.indexOfParameterId (id));

                if (note < 0)
                    map.handleController (cc, 0, 0);
                else
                    map.handleNote (note, true, 0);
            };

            learn (ParamIds::recircA, 20, -1);
            learn (ParamIds::lfoRate, 1, -1);
            learn (ParamIds::delayA, 74, -1);
            learn (ParamIds::hold, 0, 36);
            learn (ParamIds::pitch, 0, 60);
        }

        static Window& get()
        {
            static auto* const window = new Window();
            return *window;
        }
    };

    bool isUnit (float v) { return std::isfinite (v) && v >= 0.0f && v <= 1.0f; }

    // The delay and LFO rate texts read the three mode switches: one bit each.
    void setModes (Window& w, uint8_t bits)
    {
        int bit = 0;

        for (const char* id : { ParamIds::delaySync, ParamIds::ram, ParamIds::lfoSync })
            w.processor.apvts.getParameter (id)->setValueNotifyingHost ((bits >> bit++) & 1 ? 1.0f : 0.0f);
    }

    // As a knob's own text box takes it (the slider attachment's text-to-value) and as the
    // host's generic editor would: a value in range, and the text of that value reads back in
    // range too.
    void checkEveryParameter (Window& w, const juce::String& typed)
    {
        using n75fuzz::check;

        for (auto* p : w.parameters)
        {
            const float v = p->getValueForText (typed);
            check (isUnit (v), "a typed value is inside the parameter's range");

            const auto range = p->getNormalisableRange();
            const float plain = p->convertFrom0to1 (v);
            check (std::isfinite (plain) && plain >= range.start && plain <= range.end,
                   "a typed value is inside the parameter's own units");

            const float again = p->getValueForText (p->getText (v, 0));
            check (isUnit (again), "the text of a typed value reads back inside the range");
        }
    }

    // As the value chip takes it: one change of the parameter, to a value in range, and the chip
    // then shows the parameter's text.
    void checkValueChip (Window& w, juce::RangedAudioParameter& parameter, const juce::String& typed)
    {
        auto& chip = w.chip;
        chip.parameterId = parameter.paramID;
        chip.setText ({}, juce::dontSendNotification);
        chip.setText (typed, juce::sendNotificationSync);

        n75fuzz::check (isUnit (parameter.getValue()), "the value chip sets a value inside the range");
        n75fuzz::check (typed.isEmpty() || chip.getText() == parameter.getCurrentValueAsText(),
                        "the value chip shows the parameter's text");
    }

    std::set<int> shownMappings (MidiMapManagePanel& panel, const juce::String& query)
    {
        panel.searchBox.setText (query, false);
        panel.rebuildRows();
        std::set<int> keys;

        for (int row = 0; row < panel.getNumRows(); ++row)
        {
            keys.insert (panel.rows[(size_t) row].cc);

            for (int column = MidiMapManagePanel::parameterColumn; column <= MidiMapManagePanel::clearColumn; ++column)
                n75fuzz::check (panel.getCellText (row, column).isNotEmpty(), "a shown mapping has every cell");
        }

        return keys;
    }

    // The MIDI mapping manager's search box: while a query is typed, each further character only
    // ever narrows the table.
    void checkMappingSearch (Window& w, const juce::String& typed)
    {
        const auto all = shownMappings (w.mappings, typed);
        const auto start = shownMappings (w.mappings, typed.substring (0, typed.length() / 2));

        for (const int key : all)
            n75fuzz::check (start.count (key) == 1, "the start of a mapping search finds what it finds");
    }
}

// What a user types into a value entry of the window. The first byte picks the parameter the value
// chip edits, the second sets the three mode switches, the rest is the text.
void n75fuzz::typedValue (const uint8_t* data, size_t size)
{
    if (size < 2)
        return;

    const auto text = textFromUtf8 (data + 2, size - 2);

    if (! text)
        return;

    auto& w = Window::get();
    const auto typed = typedIntoTextBox (*text);
    setModes (w, data[1]);
    checkEveryParameter (w, typed);
    checkValueChip (w, *w.parameters[data[0] % w.parameters.size()], typed);
    checkMappingSearch (w, typed);
}
