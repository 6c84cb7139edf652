#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// What the host parameters read as (value labels, host displays) and what typed text becomes.
// Parsers are lenient: they take the produced texts in any case, with or without units and
// spaces, and plain numbers. None of them throws or fails; typed garbage gives a legal value.
// Everything here is re-entrant and takes no lock, so hosts may call it from any thread.

// The three mode switches that change how delay steps and the LFO rate read. They point at the
// processor's value mirrors and are read with one atomic load per call, so a text may reflect a
// mode change made a moment earlier or later. A null pointer reads as off.
struct ParameterTextModes
{
    const std::atomic<float>* delaySync = nullptr;
    const std::atomic<float>* ram = nullptr;
    const std::atomic<float>* lfoSync = nullptr;

    bool isDelaySyncOn() const noexcept;
    bool isRamOn() const noexcept;
    bool isLfoSyncOn() const noexcept;
};

//==============================================================================
// Shared helpers.

// String (x, decimals) without trailing zeros or a trailing point; "-0" reads "0".
juce::String trimNumberText (float x, int decimals);

// x as a percentage ("12.3 %").
juce::String formatPercentText (float x, int decimals);

// Whole Hz below 1 kHz ("999 Hz"), else kHz with up to two decimals ("1.5 kHz").
juce::String formatFrequencyText (float hz);

// 20 log10 (gain), never below floorDb; zero, negative and NaN gains give floorDb.
double gainToDbWithFloor (double gain, double floorDb) noexcept;

// A time with an optional unit (ms, s, sec, us, µs, μs) in milliseconds; an unknown unit gives 0.
double parseMillisecondsText (const juce::String& text);

//==============================================================================
// Delay A and B: calibrated milliseconds (times 8 with the 2048 ms memory) or, in sync mode, the
// note of the step.
juce::String formatDelayStepText (const ParameterTextModes& modes, float step);
float parseDelayStepText (const ParameterTextModes& modes, const juce::String& text);   // 1..67

// LFO Rate: Hz with two decimals, or the sync note of the rate's position.
juce::String formatLfoRateText (const ParameterTextModes& modes, float hz);
float parseLfoRateText (const ParameterTextModes& modes, const juce::String& text);

// The rate (Hz) that typing note k (0 = "1/1 D" .. 18 = "1/64") selects in sync mode: a round
// value that reads back as that note. k is clamped to 0..18.
float lfoRateForSyncNote (int note);

//==============================================================================
// The continuous parameters' texts; x is the value in the parameter's own range.

juce::String formatMultiplierText (float x);          // Adjust: 0 reads "1.00X", 50 "0.50X"
float parseMultiplierText (const juce::String& text);

float parsePercentText (const juce::String& text);    // Recirculate, LFO Depth: 0..1

juce::String formatInputMixDbText (float x);          // Input Mix In and Aux
float parseInputMixDbText (const juce::String& text);

juce::String formatInputMasterDbText (float x);       // Input Mix Master
float parseInputMasterDbText (const juce::String& text);

juce::String formatDryMixDbText (float x);            // Output Mix In and Aux
float parseDryMixDbText (const juce::String& text);

juce::String formatTapMixDbText (float x);            // Output Mix A and B
float parseTapMixDbText (const juce::String& text);

juce::String formatOutputMasterDbText (float x);      // Output Mix Master
float parseOutputMasterDbText (const juce::String& text);

juce::String formatPanText (float x);                 // "L100" .. "C" .. "R100"
float parsePanText (const juce::String& text);

float parseRolloffText (const juce::String& text);    // Rolloff A and B (Hz)

juce::String formatLowCutText (float x);              // "OFF" below 24 Hz
float parseLowCutText (const juce::String& text);

juce::String formatSemitoneText (float x);            // Pitch Slider: "0.00 st"
juce::String formatCentText (float x);                // Tune: "0.0 ct"
juce::String formatSignedDbText (float x);            // Trigger Gain: "+3.0 dB"
juce::String formatPlainNumberText (float x);         // Trim Start and End

// juce::String::getFloatValue: leading white space, a sign, the longest number; 0 when there is
// none. inf and nan read as infinity and NaN, which the parameter wrappers then refuse.
float parsePlainNumber (const juce::String& text);

//==============================================================================
// Switches and choices.

// onText when value > 0.5, else offText.
juce::String formatSwitchText (float value, const juce::String& onText, const juce::String& offText);

// Trigger: TRIG, FIRE or ON (any case), or a number above 0.5, give 1; anything else 0.
float parseTriggerText (const juce::String& text);

// The entry at index (int) value, clamped to the list.
juce::String formatChoiceText (float value, const juce::StringArray& list);

// Finds a typed entry of a list whose entries may be note values ("16T" finds "1/16 T") or
// numbers with units ("2048" finds "2048 ms"). Returns the index, -1 when nothing could match,
// or -2 for a number that matches no entry of a numeric list.
int matchListEntryText (const juce::String& text, const juce::StringArray& list);

// Resolves typed text to a choice index. valueTexts and names hold each index's value text and
// choice name, spaceless and lower-cased. Unmatched words give 0; numbers select that index.
float matchChoiceText (const juce::String& text, const juce::StringArray& valueTexts, const juce::StringArray& names);

// Grid Subdivision: a note name, a note number ("16" for "1/16") or an index, 0..18.
float parseGridSubdivisionText (const juce::String& text);
