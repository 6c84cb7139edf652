/*
 * Turns the user's map-file choices into calls on a MidiMapManager and words each failure as text
 * ready to show; an empty string means success or a cancelled chooser. No state is kept here: the
 * live tables and the mark for unsaved edits belong to the manager. Loading and editing both end
 * in saveCurrentIfChanged, while saving to a file or as the default leaves the live tables as they
 * are.
 */
#include "processor/MidiMapFileActions.h"

namespace
{
    juce::String quoted (const juce::File& file)
    {
        return "\"" + file.getFileName() + "\"";
    }

    // The second half of a sentence: the load and flush messages put it after "but", hence the
    // lower-case start.
    const char* const currentNotWrittenText = "the current MIDI mappings file could not be written; it is written "
                                              "again with the next change.";
}

juce::String getMidiMapFilePattern()
{
    return juce::String ("*") + midiMapFileExtension;
}

juce::String loadChosenMidiMapFile (MidiMapManager& manager, const juce::File& chosen)
{
    if (chosen == juce::File())
        return {};

    juce::String error;

    if (! manager.loadFromFile (chosen, &error))
        return quoted (chosen) + " was not loaded. " + error + " Your MIDI mappings are unchanged.";

    // A failed write does not undo the load: the new tables are already in use, so the message
    // reports both facts.
    if (! manager.saveCurrentIfChanged())
        return "The MIDI mappings of " + quoted (chosen) + " are loaded, but " + currentNotWrittenText;

    return {};
}

juce::File getMidiMapSaveTarget (const juce::File& chosen)
{
    // The test ignores case, so "Set.N75MIDI" is kept as it is.
    if (chosen == juce::File() || chosen.hasFileExtension (midiMapFileExtension))
        return chosen;

    // Appended, not exchanged for an existing extension: "Live.v2" becomes "Live.v2.n75midi".
    return juce::File (chosen.getFullPathName() + midiMapFileExtension);
}

juce::String saveChosenMidiMapFile (const MidiMapManager& manager, const juce::File& chosen)
{
    if (chosen == juce::File())
        return {};

    const auto target = getMidiMapSaveTarget (chosen);

    // exists() follows links, so a link whose target is gone needs the second test.
    if (target != chosen && (target.exists() || target.isSymbolicLink()))
        return "Nothing was saved: " + quoted (target) + " already exists and is not the file you chose. Choose "
             + quoted (target) + " itself to replace it.";

    if (! manager.writeMapFile (target))
        return "The MIDI mappings could not be saved to " + quoted (target)
             + ": the folder may be read-only or the disk full. Any earlier file of that name is unchanged.";

    return {};
}

juce::String saveMidiMapAsDefault (const MidiMapManager& manager)
{
    if (! manager.saveCurrentAsDefault())
        return "The MIDI mappings could not be set as the default: the file could not be written. The earlier "
               "default is unchanged.";

    return {};
}

juce::String clearDefaultMidiMap (const MidiMapManager& manager)
{
    if (! manager.clearDefaultFile())
        return "The default MIDI mappings could not be cleared: the file could not be deleted.";

    return {};
}

juce::String flushEditedMidiMap (MidiMapManager& manager)
{
    if (! manager.saveCurrentIfChanged())
        return juce::String ("The change is made here, but ") + currentNotWrittenText;

    return {};
}

bool isDefaultMidiMapPresent()
{
    return MidiMapManager::getDefaultFile().existsAsFile();
}
