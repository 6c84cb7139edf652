#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// The one door through which bytes from outside (files, host states, file names, environment
// variables) become a juce::String. JUCE keeps whatever bytes it is given: its own check lets
// overlong forms, surrogates and a zero byte through, and its text walkers step by the lead byte's
// count, so a string cut inside a multi-byte sequence sends every later reader past its end, and an
// overlong form decodes to a character other code never saw ("\xc1\x85" reads as 'E').
//
// Pure functions; any thread.

// True when the bytes are well-formed UTF-8 (shortest forms only, no surrogates, nothing above
// U+10FFFF) and hold no zero byte (a juce::String would end there). An empty range is valid.
bool isValidUtf8 (const void* bytes, size_t count) noexcept;

// The text, or none when the bytes are not valid UTF-8 as above.
std::optional<juce::String> textFromUtf8 (const void* bytes, size_t count);

// For a string another library already made from outside bytes (JUCE's audio metadata): whether
// its bytes pass the same check.
bool holdsValidUtf8 (const juce::String& text) noexcept;
