#include "storage/Platform.h"

#include <string>
#include <string_view>

// The platform module's reading of numbers from outside text.

namespace platform
{
//==================================================================================================
double readDouble (const juce::String& text)
{
    // Numbers are ASCII: the text ends at the first byte that is not. JUCE would decode an
    // overlong form such as "\xc1\x85" as 'E' and read an exponent that the cut below never saw.
    const auto* raw = text.toRawUTF8();
    size_t length = 0;

    while (raw[length] != 0 && (unsigned char) raw[length] < 0x80)
        ++length;

    const std::string_view in (raw, length);

    if (in.find_first_of ("eE") == std::string_view::npos)
        return juce::String (raw, length).getDoubleValue();

    std::string out;
    out.reserve (in.size());

    for (size_t i = 0; i < in.size();)
    {
        const char c = in[i++];
        out += c;

        if (c != 'e' && c != 'E')
            continue;

        if (i < in.size() && (in[i] == '+' || in[i] == '-'))
            out += in[i++];

        const size_t digitsStart = i;
        size_t significant = 0;

        for (; i < in.size() && in[i] >= '0' && in[i] <= '9'; ++i)
            if (significant > 0 || in[i] != '0')
                ++significant;

        if (significant > 5)
            out += "99999";
        else
            out.append (in, digitsStart, i - digitsStart);
    }

    return juce::String (out.data(), out.size()).getDoubleValue();
}
}
