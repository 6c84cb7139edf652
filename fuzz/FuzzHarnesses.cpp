/*
 * Pairs each harness function with the name of its input folder in one table, which a caller can
 * walk or search without knowing the functions themselves.
 */
#include "FuzzHarnesses.h"

namespace n75fuzz
{
    const std::vector<Harness>& allHarnesses()
    {
        // Built on the first call and kept until the process ends, so the returned reference stays
        // valid.
        static const std::vector<Harness> list {
            { "binary_xml", binaryXml },
            { "host_state", hostState },
            { "preset_file", presetFile },
            { "loop_wav", loopWav },
            { "loop_aiff", loopAiff },
            { "loop_flac", loopFlac },
            { "loop_ogg", loopOgg },
            { "loop_header", loopHeader },
            { "midi_map", midiMapFile },
            { "footswitch", footswitchFile },
            { "settings", settingsFile },
            { "recent_loops", recentLoops },
            { "number_reader", numberReader },
            { "xml_nesting", xmlNesting },
            { "bank_index", bankIndex },
            { "search_text", searchText },
            { "typed_value", typedValue },
        };
        return list;
    }
}
