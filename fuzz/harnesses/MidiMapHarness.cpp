#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "processor/MidiMapManager.h"
#include "support/LayoutProcessor.h"

namespace
{
    struct MapOwner
    {
        testsupport::LayoutProcessor processor { "Fuzz" };
        MidiMapManager map { processor.state };

        MapOwner() { map.initialise(); }
    };

    bool holdsOnlyKnownParameters (const MidiMapManager& map, const MidiMapManager::Table& table, bool notes)
    {
        for (const int p : table)
            if (p < -1 || p >= (int) map.parameters.size() || (notes && p >= 0 && ! map.isNoteMappable (p)))
                return false;

        return true;
    }
}

// A map file chosen by the user: refused with a sentence and left alone, or tables that name only
// parameters the list has and come back the same after the map is written again.
void n75fuzz::midiMapFile (const uint8_t* data, size_t size)
{
    // One instance for the whole run; never destroyed.
    static auto* const owner = new MapOwner();
    auto& map = owner->map;

    const InputFile input (scratchFolder ("maps").getChildFile ("Fuzz.n75midi"), data, size);
    MidiMapManager::Table cc, notes;
    cc.fill (-2);
    notes.fill (-2);
    juce::String why;
    const bool read = map.parseMapFile (input.file(), cc, notes, &why);
    input.checkUnchanged();

    if (! read)
    {
        check (why.endsWithChar ('.'), "a refused map says why in a sentence");
        check (cc[0] == -2 && notes[0] == -2, "a refused map leaves the tables alone");
        return;
    }

    check (holdsOnlyKnownParameters (map, cc, false) && holdsOnlyKnownParameters (map, notes, true),
           "the tables name parameters of the list");

    const auto copy = scratchFolder ("maps").getChildFile ("Copy.n75midi");
    check (map.loadFromFile (input.file()) && map.writeMapFile (copy), "an accepted map is loaded and written");

    MidiMapManager::Table ccAgain, notesAgain;
    check (map.parseMapFile (copy, ccAgain, notesAgain) && ccAgain == cc && notesAgain == notes,
           "a written map reads back as it was");
    copy.deleteFile();
}
