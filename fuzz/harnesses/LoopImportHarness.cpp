#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "processor/LoopFiles.h"

#include <cmath>

namespace
{
    bool allFinite (const juce::Array<float>& samples)
    {
        for (const auto s : samples)
            if (! std::isfinite (s))
                return false;

        return true;
    }

    // The loop menu's look at the file, then the import's read, as the panel runs them. The
    // extension only decides which reader JUCE tries first; every reader sees every file.
    // MULTIPLY 1 keeps the read to one short memory: a file may claim hours, and the span chosen
    // for it changes how much is read, not how.
    void readAsLoop (const uint8_t* data, size_t size, const char* extension)
    {
        using n75fuzz::check;

        const n75fuzz::InputFile input (n75fuzz::scratchFolder ("loops").getChildFile (juce::String ("Fuzz") + extension),
                                        data, size);
        const auto info = readLoopFileInfo (input.file());
        const auto loop = readLoopFile (input.file(), 0, 1);
        input.checkUnchanged();

        if (! info.readable)
        {
            check (info.error == "Could not read " + input.file().getFileName(), "an unreadable file is named");
            check (! loop.ok && loop.message == info.error, "an unreadable file is not imported");
            return;
        }

        check (std::isfinite (info.durationMs) && info.durationMs >= 0.0, "the length shown is a duration");
        check (loop.message.isNotEmpty(), "an import says what it did");

        if (loop.ok)
        {
            check (loop.samples.size() <= loop.memoryLength * loop.multiply, "an import fits the memory span");
            check (allFinite (loop.samples) && allFinite (loop.exact), "imported samples are finite");
        }
    }
}

void n75fuzz::loopWav (const uint8_t* data, size_t size)   { readAsLoop (data, size, ".wav"); }
void n75fuzz::loopAiff (const uint8_t* data, size_t size)  { readAsLoop (data, size, ".aif"); }
void n75fuzz::loopFlac (const uint8_t* data, size_t size)  { readAsLoop (data, size, ".flac"); }
void n75fuzz::loopOgg (const uint8_t* data, size_t size)   { readAsLoop (data, size, ".ogg"); }
