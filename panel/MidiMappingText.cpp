#include "panel/MidiMappingText.h"

#include "processor/MidiMapManager.h"

namespace panelparts
{
    namespace
    {
        constexpr int pitchReach = 12;

        juce::String plusMinus() { return juce::String::charToString ((juce::juce_wchar) 0x00b1); }

        // The lowest controller and note that map to index; -1 for none.
        struct Mapping
        {
            int cc = -1, note = -1;
            bool pitch = false;
        };

        Mapping findMapping (const MidiMapManager& map, int index)
        {
            if (index < 0)
                return {};

            return { map.getCcForParameter (index), map.getNoteForParameter (index), map.isPitchParameter (index) };
        }
    }

    juce::String describeMidiMapping (const MidiMapManager& map, int index)
    {
        const auto m = findMapping (map, index);
        juce::StringArray parts;

        if (m.cc >= 0)
            parts.add ("CC " + juce::String (m.cc));

        if (m.note >= 0)
            parts.add (m.pitch ? midiNoteName (m.note) + " " + plusMinus() + juce::String (pitchReach)
                               : "Note " + midiNoteName (m.note));

        return parts.joinIntoString (", ");
    }

    juce::String describeMidiMappingPlainly (const MidiMapManager& map, int index)
    {
        const auto m = findMapping (map, index);
        juce::StringArray parts;

        if (m.cc >= 0)
            parts.add ("CC " + juce::String (m.cc));

        if (m.note >= 0)
            parts.add ("Note " + midiNoteName (m.note));

        return parts.joinIntoString (", ");
    }

    juce::String labelMidiMapping (const MidiMapManager& map, int index)
    {
        const auto m = findMapping (map, index);
        juce::StringArray parts;

        if (m.cc >= 0)
            parts.add ("CC" + juce::String (m.cc));

        if (m.note >= 0)
            parts.add (midiNoteName (m.note) + (m.pitch ? plusMinus() + juce::String (pitchReach) : juce::String()));

        return parts.joinIntoString (" ");
    }
}
