#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "storage/Platform.h"

#include <cstring>
#include <string>

// Any text as a number, its bytes kept as they are the way JUCE keeps the text it is given: the
// sanitizers watch the reading.
void n75fuzz::numberReader (const uint8_t* data, size_t size)
{
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto text = juce::String::fromUTF8 (bytes.c_str(), (int) std::min<size_t> (std::strlen (bytes.c_str()), 1 << 20));
    platform::readDouble (text);
}
