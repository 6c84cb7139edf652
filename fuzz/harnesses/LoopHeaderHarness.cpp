#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "storage/LoopWavFile.h"

#include <cstring>

// The capture header text of a loop file, made into a string the way JUCE's WAV reader makes
// its comment: every value is limited to its range, and the header's own text reads back to itself.
void n75fuzz::loopHeader (const uint8_t* data, size_t size)
{
    // A comment of nothing but a byte order mark makes JUCE's conversion read past its end; the
    // WAV check refuses such a file before JUCE reads it.
    if (size == 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
        return;

    const auto text = juce::String::createStringFromData (data, (int) std::min<size_t> (size, 1 << 20));
    const auto h = parseLoopCaptureHeader (text);

    if (! h.valid)
        return;

    check (h.mult >= 1 && h.mult <= 8 && h.ram >= 0 && h.ram <= 1 && h.algo >= 0 && h.algo <= 5
             && h.shape >= 0 && h.shape <= 3, "whole-number fields are in range");
    check (h.recA >= 0.0f && h.recA <= 1.0f && h.recB >= 0.0f && h.recB <= 1.0f && h.dep >= 0.0f && h.dep <= 1.0f
             && h.rolA >= 800.0f && h.rolA <= 15000.0f && h.rolB >= 800.0f && h.rolB <= 15000.0f
             && h.lcA >= 20.0f && h.lcA <= 2000.0f && h.lcB >= 20.0f && h.lcB <= 2000.0f
             && h.rate >= 0.1f && h.rate <= 256.0f && h.adj >= -50.0f && h.adj <= 50.0f,
           "fractional fields are in range");
    check (h.ts >= 0.0f && h.ts <= h.te && h.te <= 1.0f, "the trim window is in order");

    const auto formatted = formatLoopCaptureHeader (h);
    check (formatLoopCaptureHeader (parseLoopCaptureHeader (formatted)) == formatted, "a written header reads back");
}
