#include "storage/Utf8Text.h"

#include <cstdint>

namespace
{
    // The length of the well-formed sequence at p (end excluded), or 0 when there is none.
    size_t sequenceLength (const uint8_t* p, const uint8_t* end) noexcept
    {
        const auto lead = p[0];

        if (lead >= 0x01 && lead <= 0x7f)
            return 1;

        // The range the second byte must lie in depends on the lead: it rules out overlong forms
        // (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
        size_t length = 0;
        uint8_t low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
        else if (lead == 0xe0)                  { length = 3; low = 0xa0; }
        else if (lead == 0xed)                  { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  length = 3;
        else if (lead == 0xf0)                  { length = 4; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  length = 4;
        else if (lead == 0xf4)                  { length = 4; high = 0x8f; }
        else                                    return 0;

        if ((size_t) (end - p) < length || p[1] < low || p[1] > high)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xbf)
                return 0;

        return length;
    }
}

bool isValidUtf8 (const void* bytes, size_t count) noexcept
{
    if (count == 0)
        return true;

    if (bytes == nullptr)
        return false;

    const auto* p = static_cast<const uint8_t*> (bytes);
    const auto* end = p + count;

    while (p < end)
    {
        const auto n = sequenceLength (p, end);

        if (n == 0)
            return false;

        p += n;
    }

    return true;
}

std::optional<juce::String> textFromUtf8 (const void* bytes, size_t count)
{
    if (! isValidUtf8 (bytes, count) || count > (size_t) std::numeric_limits<int>::max())
        return std::nullopt;

    if (count == 0)
        return juce::String();

    return juce::String::fromUTF8 (static_cast<const char*> (bytes), (int) count);
}

bool holdsValidUtf8 (const juce::String& text) noexcept
{
    return isValidUtf8 (text.toRawUTF8(), text.getNumBytesAsUTF8());
}
