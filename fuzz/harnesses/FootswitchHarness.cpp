#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "processor/Footswitch.h"

// "Footswitch.txt" as a user or another instance left it: settings in range, the file left alone,
// and settings that read back the same after they are written.
void n75fuzz::footswitchFile (const uint8_t* data, size_t size)
{
    const InputFile input (getFootswitchFile(), data, size);
    const auto settings = readFootswitchFile (input.file());
    input.checkUnchanged();

    check (settings.cc >= -1 && settings.cc <= 127 && settings.target >= 0 && settings.target <= 3,
           "the settings read are in range");

    const auto copy = scratchFolder ("footswitch").getChildFile ("Footswitch.txt");
    check (writeFootswitchFile (copy, settings) && readFootswitchFile (copy) == settings,
           "written settings read back as they were");
    copy.deleteFile();
}
