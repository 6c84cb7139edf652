#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "storage/ScreenedXml.h"

#include <cstring>

namespace
{
    int treeDepth (const juce::XmlElement& e)
    {
        int deepest = 0;

        for (const auto* child : e.getChildIterator())
            if (! child->isTextElement())
                deepest = std::max (deepest, treeDepth (*child));

        return deepest + 1;
    }
}

// The nesting scan promises that JUCE's parser can take any text it accepts and will build no
// deeper tree than it counted. The text is handed over with its bytes as they are, as a reader that
// checks the scan only (an XML chunk in a WAV file) does.
void n75fuzz::xmlNesting (const uint8_t* data, size_t size)
{
    const int depth = xmlNestingDepth (data, size);

    if (depth < 0 || depth > maxXmlNestingDepth)
        return;

    const auto* zero = static_cast<const uint8_t*> (std::memchr (data, 0, size));
    const auto length = zero != nullptr ? (size_t) (zero - data) : size;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) std::min<size_t> (length, 1 << 20));

    if (const auto xml = juce::parseXML (text))
        check (treeDepth (*xml) <= depth, "the parser builds no deeper tree than the scan counted");
}
