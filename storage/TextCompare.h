#pragma once

#include <juce_core/juce_core.h>

// Comparing texts the same way on every host: case folding, comparisons that ignore case, and the
// natural order of names. juce::String::equalsIgnoreCase and towlower fold only ASCII in the C
// locale and follow the host's locale otherwise, so every comparison of the program that ignores
// case goes through here. In the platform namespace with the file module, whose locale
// workarounds these were.
//
// Pure functions; any thread.
namespace platform
{
    // One simple case folding of every code point below U+10000 (Latin, Greek, Cyrillic, Armenian,
    // Georgian, Cherokee, full-width forms...), the same in every locale; code points from U+10000
    // on are left as they are.
    juce::juce_wchar foldCase (juce::juce_wchar c) noexcept;       // to the folded (lower-case) form
    juce::juce_wchar toUpperCase (juce::juce_wchar c) noexcept;    // the upper-case partner, if any
    juce::String foldCase (const juce::String& text);
    bool equalsIgnoringCase (const juce::String& a, const juce::String& b) noexcept;
    bool startsWithIgnoringCase (const juce::String& text, const juce::String& prefix) noexcept;

    // Letter or digit, the same in every locale: ASCII letters and digits, the Latin-1 and Latin
    // Extended letters and every letter that has a case.
    bool isLetterOrDigit (juce::juce_wchar c) noexcept;

    // juce::String::compareNatural (case-insensitive) with this case folding and letter test:
    // white space runs count as one, runs of digits compare by value. -1, 0 or 1.
    int compareNatural (const juce::String& a, const juce::String& b) noexcept;
}
