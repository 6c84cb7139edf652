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

    check (h.multiply >= 1 && h.multiply <= 8 && h.ramMode >= 0 && h.ramMode <= 1 && h.algorithm >= 0
             && h.algorithm <= 5 && h.lfoShape >= 0 && h.lfoShape <= 3, "whole-number fields are in range");
    check (h.recirculateA >= 0.0f && h.recirculateA <= 1.0f && h.recirculateB >= 0.0f && h.recirculateB <= 1.0f
             && h.lfoDepth >= 0.0f && h.lfoDepth <= 1.0f
             && h.rolloffHzA >= 800.0f && h.rolloffHzA <= 15000.0f && h.rolloffHzB >= 800.0f && h.rolloffHzB <= 15000.0f
             && h.lowCutHzA >= 20.0f && h.lowCutHzA <= 2000.0f && h.lowCutHzB >= 20.0f && h.lowCutHzB <= 2000.0f
             && h.lfoRateHz >= 0.1f && h.lfoRateHz <= 256.0f && h.adjust >= -50.0f && h.adjust <= 50.0f,
           "fractional fields are in range");
    check (h.trimStart >= 0.0f && h.trimStart <= h.trimEnd && h.trimEnd <= 1.0f, "the trim window is in order");

    const auto formatted = formatLoopCaptureHeader (h);
    check (formatLoopCaptureHeader (parseLoopCaptureHeader (formatted)) == formatted, "a written header reads back");
}
