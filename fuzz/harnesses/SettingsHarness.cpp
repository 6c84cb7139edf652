#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "storage/Favourites.h"
#include "storage/GlobalSettings.h"
#include "storage/Platform.h"

// The global settings file as another instance, an older version or a damaged disk left it.
// Reading changes nothing. The next write then either keeps a file that could not be read beside
// the new one, byte for byte, or keeps every other key the file held.
void n75fuzz::settingsFile (const uint8_t* data, size_t size)
{
    platform::settingsFolder().deleteRecursively();

    const InputFile input (getGlobalSettingsFile(), data, size);
    juce::StringPairArray before;
    bool damaged = false;

    {
        const auto settings = openGlobalSettings();
        before = settings->getAllProperties();
        damaged = ! settings->isValidFile() && size > 0;
    }

    readTooltipsSetting();
    readValueLabelsSetting();
    readBypassKeepRunningSetting();
    const auto favourites = loadFavouritesList();
    input.checkUnchanged();

    check (writeTooltipsSetting (false), "a write succeeds");
    const auto after = openGlobalSettings()->getAllProperties();

    if (damaged)
    {
        const auto aside = input.file().getSiblingFile (input.file().getFileName() + ".damaged");
        check (holdsBytes (aside, data, size),
               "a file that could not be read is kept aside as it was");
        check (after.size() == 1 && after["tooltip_on"] == "0", "a new file holds the key written");
    }
    else
    {
        for (const auto& key : before.getAllKeys())
            check (key == "tooltip_on" || (after.containsKey (key) && after[key] == before[key]),
                   "a write keeps every other key");

        check (after["tooltip_on"] == "0", "the key written is stored");
    }

    check (saveFavouritesList (favourites) && loadFavouritesList() == favourites, "the favourites list is kept");
}
