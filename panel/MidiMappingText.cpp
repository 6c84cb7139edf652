/*
 * Looks up a parameter's controller and note once, then writes them in one of three forms. The
 * public functions differ only in the Form they pass to nameMapping, so a change to the lookup or
 * the order of the parts reaches the help lines, menus and overlay labels together.
 */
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
            // A negative index never reaches the map; the default -1 values then yield an empty
            // text.
            if (index < 0)
                return {};

            return { map.getCcForParameter (index), map.getNoteForParameter (index), map.isPitchParameter (index) };
        }

        // How one form writes the parts. The pitch slider's note names no "Note " but its range
        // (after rangeGap), unless the form leaves the range out.
        struct Form
        {
            // The callers fill these by position, so reordering the fields would silently swap
            // prefixes and separators.
            const char* ccPrefix;
            const char* notePrefix;
            const char* rangeGap;
            const char* separator;
            bool withoutRange;
        };

        juce::String nameMapping (const MidiMapManager& map, int index, const Form& form)
        {
            const auto m = findMapping (map, index);
            juce::StringArray parts;

            if (m.cc >= 0)
                parts.add (form.ccPrefix + juce::String (m.cc));

            // For controller 1 and a pitch note C4, the three forms give "CC 1, C4 ±12", "CC 1,
            // Note C4" and "CC1 C4±12".
            if (m.note >= 0 && (! m.pitch || form.withoutRange))
                parts.add (form.notePrefix + midiNoteName (m.note));
            else if (m.note >= 0)
                parts.add (midiNoteName (m.note) + form.rangeGap + plusMinus() + juce::String (pitchReach));

            return parts.joinIntoString (form.separator);
        }
    }

    juce::String describeMidiMapping (const MidiMapManager& map, int index)
    {
        return nameMapping (map, index, { "CC ", "Note ", " ", ", ", false });
    }

    juce::String describeMidiMappingPlainly (const MidiMapManager& map, int index)
    {
        // The empty rangeGap is never read here, since withoutRange sends every note through the
        // prefixed branch.
        return nameMapping (map, index, { "CC ", "Note ", "", ", ", true });
    }

    juce::String labelMidiMapping (const MidiMapManager& map, int index)
    {
        return nameMapping (map, index, { "CC", "", "", " ", false });
    }
}
