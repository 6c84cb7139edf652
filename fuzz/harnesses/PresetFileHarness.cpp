#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "storage/PresetBank.h"
#include "storage/PresetFile.h"

#include <cmath>

// A preset file in the bank: refused with a sentence and left alone, or values that are finite
// and come back the same after the preset is written again.
void n75fuzz::presetFile (const uint8_t* data, size_t size)
{
    const InputFile input (ensureBankRoot().getChildFile ("Fuzz.N75Preset"), data, size);
    PresetData preset;
    juce::String why;
    const bool read = readPresetFile (input.file(), preset, why);
    input.checkUnchanged();

    if (! read)
    {
        check (why.endsWithChar ('.'), "a refused preset says why in a sentence");
        return;
    }

    for (const auto& [id, value] : preset.values)
        check (std::isfinite (value), "every value read is finite");

    const auto copy = scratchFolder ("presets").getChildFile ("Copy.N75Preset");
    check (writePresetFile (copy, preset, nullptr), "an accepted preset can be written");

    PresetData again;
    check (readPresetFile (copy, again, why) && again.values == preset.values && again.note == preset.note
             && again.tags == preset.tags,
           "a written preset reads back as it was");
    copy.deleteFile();
}
