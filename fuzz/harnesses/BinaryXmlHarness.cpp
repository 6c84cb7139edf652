#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "storage/BinaryXml.h"

// A container as a host or a preset file hands it over: refused with a sentence, or a tree that
// the writer writes and the reader takes back.
void n75fuzz::binaryXml (const uint8_t* data, size_t size)
{
    juce::String why;
    const auto xml = readBinaryXml (data, size, "\"x\"", why);

    if (xml == nullptr)
    {
        check (why.endsWithChar ('.'), "a refused container says why in a sentence");
        return;
    }

    const auto written = writeBinaryXml (*xml);
    const auto again = readBinaryXml (written.getData(), written.getSize(), "\"x\"", why);
    check (again != nullptr, "an accepted tree is read back after it is written");
}
