#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "processor/LoopFiles.h"
#include "storage/Utf8Text.h"

// "Recent Loops.txt" as another instance or a damaged disk left it: at most eight absolute paths,
// the file left alone by reading, and an addition that keeps the list's order or, for a list
// that cannot be taken, leaves the file as it was.
void n75fuzz::recentLoops (const uint8_t* data, size_t size)
{
    const InputFile input (getRecentLoopsFile(), data, size);
    const auto list = getRecentLoops();
    input.checkUnchanged();

    check (list.size() <= maxRecentLoops, "at most eight loops are listed");

    for (const auto& entry : list)
        check (juce::File::isAbsolutePath (entry) && ! entry.containsAnyOf ("\r\n") && holdsValidUtf8 (entry),
               "every entry is one absolute path");

    const juce::String added ("/loops/Fuzz Loop.wav");

    if (! addToRecentLoops (juce::File (added)))
    {
        input.checkUnchanged();
        return;
    }

    auto expected = list;
    expected.removeString (added);
    expected.insert (0, added);
    expected.removeRange (maxRecentLoops, expected.size());
    check (getRecentLoops() == expected, "an addition goes on top and keeps the rest in order");
}
