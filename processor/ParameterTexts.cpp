/*
 * Turns parameter values into the texts a host shows, and typed texts back into values. The
 * functions come mostly in format and parse pairs built on the same gain laws, tables and scales,
 * so a change to one side needs its counterpart on the other. Delay and LFO-rate texts consult the
 * sync and RAM switches through ParameterTextModes on each call, so one value can read differently
 * from call to call. Typed notes and choices go through matchListEntryText, whose negative results
 * its callers settle differently. Several range tests are written negated, as in ! (x >= limit),
 * so that NaN takes the fallback branch; keep that form.
 */
#include "processor/ParameterTexts.h"

#include "engine/EngineParams.h"
#include "engine/PotTapers.h"

#include "storage/Platform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr float emptyGainThreshold = 0.0001f;   // a pot at or below this reads "-∞ dB"
    constexpr double dbFloor = -100.0;
    // About 5.49, or +14.8 dB. It multiplies the gain when formatting and is subtracted in dB when
    // parsing, so both directions must use this one constant.
    constexpr double dryMixDisplayScale = 500.0 / 91.0;
    // About 1.079, or +0.66 dB, used in both directions like the dry scale.
    constexpr double tapMixDisplayScale = 1375.0 / 1274.0;

    constexpr juce::juce_wchar infinitySign = 0x221e;
    constexpr juce::juce_wchar microSign = 0xb5;
    constexpr juce::juce_wchar greekMu = 0x3bc;

    // A null mirror counts as off. Relaxed order is enough because no other data is read on the
    // strength of this value.
    bool isOn (const std::atomic<float>* mirror) noexcept
    {
        return mirror != nullptr && mirror->load (std::memory_order_relaxed) > 0.5f;
    }

    juce::String spaceless (const juce::String& text)
    {
        return text.removeCharacters (" ");
    }

    juce::String spacelessLower (const juce::String& text)
    {
        return spaceless (text).toLowerCase();
    }

    // Must accept the same characters as containsOnlyNumberChars; matchListEntryText relies on
    // both.
    bool isNumberChar (juce::juce_wchar c) noexcept
    {
        return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
    }

    // Also true for an empty text, so callers that need a number have to test for that separately.
    bool containsOnlyNumberChars (const juce::String& text)
    {
        return text.containsOnly ("0123456789.+-");
    }

    bool containsDigit (const juce::String& text)
    {
        return text.containsAnyOf ("0123456789");
    }

    // Drops everything but digits and dots before reading: "1.5 kHz" gives 1.5 and "-30" gives 30.
    // A caller that cares about the sign must look at the text itself.
    float unsignedNumberIn (const juce::String& text)
    {
        return (float) platform::readDouble (text.retainCharacters ("0123456789."));
    }

    // "-∞ dB", "-inf" or "INF" typed into a dB text mean the pot fully down.
    bool isInfinityText (const juce::String& trimmed)
    {
        return trimmed.containsChar (infinitySign) || trimmed.containsIgnoreCase ("inf");
    }

    // Keeps the signs, unlike unsignedNumberIn, since most dB values are negative.
    float dbNumberIn (const juce::String& trimmed)
    {
        return (float) platform::readDouble (trimmed.retainCharacters ("0123456789.+-"));
    }

    // The bytes are UTF-8 and need the explicit CharPointer_UTF8, because juce::String takes a
    // plain char literal as ASCII.
    juce::String minusInfinityDbText()
    {
        return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));
    }

    // One decimal, with the floor applied first, so a gain of 0 reads "-100.0 dB". Pots that
    // should read "-∞ dB" are caught by their own formatters before they get here.
    juce::String dbText (double gain)
    {
        auto db = gainToDbWithFloor (gain, dbFloor);

        if (std::abs (db) < 0.05)
            db = 0.0;   // never "-0.0 dB"

        return juce::String (db, 1) + " dB";
    }


    // The result is always within 1 to numDelaySteps, so n - 1 is a valid table index. The limits
    // are tested before rounding to keep NaN and huge values out of lroundf; 2.5 rounds to 3.
    int clampedStep (float step) noexcept
    {
        if (! (step >= 1.0f))
            return 1;

        if (step >= (float) numDelaySteps)
            return numDelaySteps;

        return (int) std::lroundf (step);
    }

    const juce::StringArray& syncNoteList()
    {
        static const juce::StringArray list (syncNoteNames.data(), numSyncNotes);
        return list;
    }

    // The same notes in the same order as syncNoteList, without spaces and in lower case, so an
    // index into one list is valid in the other.
    const juce::StringArray& syncNoteKeys()
    {
        static const juce::StringArray keys = []
        {
            juce::StringArray k;

            for (const auto* name : syncNoteNames)
                k.add (spacelessLower (name));

            return k;
        }();

        return keys;
    }

    // Goes from rate to knob position to note. The formatter and lfoRateForSyncNote share it,
    // which is what makes a parsed note show as the same note again.
    int lfoSyncNoteOf (float hz) noexcept
    {
        return normalisedToSyncNote ((float) lfoRateToKnob ((double) hz));
    }

    // Two code points look like the micro sign, and typed or pasted text may hold either one.
    bool isUnitLetter (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isLetter (c) || c == microSign || c == greekMu;
    }
}

//==============================================================================
bool ParameterTextModes::isDelaySyncOn() const noexcept  { return isOn (delaySync); }
bool ParameterTextModes::isRamOn() const noexcept        { return isOn (ram); }
bool ParameterTextModes::isLfoSyncOn() const noexcept    { return isOn (lfoSync); }

//==============================================================================
juce::String trimNumberText (float x, int decimals)
{
    auto s = juce::String (x, decimals);

    // Only a text with a decimal point may lose zeros, otherwise "100" would become "1". "2.50"
    // becomes "2.5", and "3.00" loses its point as well.
    if (s.containsChar ('.'))
    {
        while (s.endsWithChar ('0'))
            s = s.dropLastCharacters (1);

        if (s.endsWithChar ('.'))
            s = s.dropLastCharacters (1);
    }

    return s == "-0" ? juce::String ("0") : s;
}

juce::String formatPercentText (float x, int decimals)
{
    return trimNumberText (x * 100.0f, decimals) + " %";
}

// Below 1 kHz the fraction is cut off, not rounded: 999.9 reads "999 Hz". 1500 reads "1.5 kHz".
// NaN fails the comparison and reads "0 Hz".
juce::String formatFrequencyText (float hz)
{
    if (! (hz >= 1000.0f))
        return juce::String (std::isfinite (hz) ? (int) hz : 0) + " Hz";

    return trimNumberText (hz / 1000.0f, 2) + " kHz";
}

// Zero, negative and NaN gains give the floor, so log10 never sees them. A gain of 0.5 gives about
// -6.02 dB.
double gainToDbWithFloor (double gain, double floorDb) noexcept
{
    if (gain > 0.0)
        return std::max (20.0 * std::log10 (gain), floorDb);

    return floorDb;
}

// Returns milliseconds: "1.5 s" gives 1500, "250 us" gives 0.25, and a bare number is taken as
// milliseconds. Empty text, an unknown unit or a unit without a number gives 0.
double parseMillisecondsText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();

    if (t.isEmpty())
        return 0.0;

    auto unitStart = t.length();

    // Walks back over the trailing letters, so the text splits into number and unit with or
    // without a space between them.
    while (unitStart > 0 && isUnitLetter (t[unitStart - 1]))
        --unitStart;

    const auto unit = t.substring (unitStart).trim();
    const auto number = t.substring (0, unitStart).trimEnd();

    double factor = 0.0;

    if (unit.isEmpty() || unit == "ms")
        factor = 1.0;
    else if (unit == "s" || unit == "sec")
        factor = 1000.0;
    else if (unit == "us" || unit == juce::String::charToString (microSign) + "s"
                          || unit == juce::String::charToString (greekMu) + "s")
        factor = 0.001;
    else
        return 0.0;

    if (number.isEmpty())
        return 0.0;

    return (double) (float) platform::readDouble (number) * factor;
}

//==============================================================================
juce::String formatDelayStepText (const ParameterTextModes& modes, float step)
{
    const int n = clampedStep (step);

    if (modes.isDelaySyncOn())
        return syncNoteNames[(size_t) stepToSyncNote (n)];

    // With RAM on each table entry counts eight times, the ratio of the two RAM choices (2048 ms
    // to 256 ms). The parser has to apply the same factor.
    const int ms = calibratedDelaySteps[(size_t) (n - 1)] * (modes.isRamOn() ? 8 : 1);
    return juce::String (ms) + " ms";
}

float parseDelayStepText (const ParameterTextModes& modes, const juce::String& text)
{
    auto t = text.trim();

    if (modes.isDelaySyncOn())
    {
        // Completes short forms such as "16T" to the list's own spelling. When nothing matches,
        // the typed text is kept and compared as it stands below.
        const int entry = matchListEntryText (t, syncNoteList());

        if (entry >= 0)
            t = syncNoteList()[entry];

        const auto key = spaceless (t);

        // Compares against the text each step would show. If several steps share a note the lowest
        // one wins, and a text that fits no step gives step 1.
        for (int n = 1; n <= numDelaySteps; ++n)
            if (spaceless (syncNoteNames[(size_t) stepToSyncNote (n)]).equalsIgnoreCase (key))
                return (float) n;

        return 1.0f;
    }

    const float multiplier = modes.isRamOn() ? 8.0f : 1.0f;
    const float shortest = (float) calibratedDelaySteps.front() * multiplier;
    const float longest = (float) calibratedDelaySteps.back() * multiplier;
    const auto typed = (float) parseMillisecondsText (t);

    // Limited to the table first: far beyond it every distance rounds to the same float and
    // the tie rule would pick the shortest step for a huge time. NaN stays NaN and gives step 1.
    const float ms = typed < shortest ? shortest : (typed > longest ? longest : typed);

    int best = 1;
    float bestDistance = std::numeric_limits<float>::infinity();

    for (int n = 1; n <= numDelaySteps; ++n)
    {
        const float distance = std::abs ((float) calibratedDelaySteps[(size_t) (n - 1)] * multiplier - ms);

        // Strictly less, so a time halfway between two steps goes to the lower step number.
        if (distance < bestDistance)
        {
            best = n;
            bestDistance = distance;
        }
    }

    return (float) best;
}

//==============================================================================
juce::String formatLfoRateText (const ParameterTextModes& modes, float hz)
{
    if (modes.isLfoSyncOn())
        return syncNoteNames[(size_t) lfoSyncNoteOf (hz)];

    return juce::String (hz, 2) + " Hz";
}

// Returns a rate that formatLfoRateText shows as this note. The fourth-power curve gives a first
// estimate in steps of 0.01 Hz: note 9 is position 0.5, 255.9 * 0.0625 = 15.99, so 16.09 Hz. An
// out-of-range note is limited to the list.
float lfoRateForSyncNote (int note)
{
    const int k = std::clamp (note, 0, numSyncNotes - 1);
    const float position = (float) k / 18.0f;
    float rate = 0.1f + 0.01f * std::round (255.9f * std::pow (position, 4.0f) / 0.01f);

    // Nudge by one display step until the rate reads as its note.
    for (int i = 0; i < 1000; ++i)
    {
        const int shown = lfoSyncNoteOf (rate);

        if (shown == k)
            break;

        rate += shown < k ? 0.01f : -0.01f;
    }

    return rate;
}

float parseLfoRateText (const ParameterTextModes& modes, const juce::String& text)
{
    if (! modes.isLfoSyncOn())
        return parsePlainNumber (text);

    // A full note such as "1/8 D" contains a slash and gives -1 here; the key lookup below then
    // finds it.
    int entry = matchListEntryText (text, syncNoteList());

    // A plain number that fits no note selects the last note.
    if (entry == -2)
        entry = numSyncNotes - 1;

    const auto key = entry >= 0 ? syncNoteKeys()[entry] : spacelessLower (text);
    const int note = syncNoteKeys().indexOf (key);

    if (note >= 0)
        return lfoRateForSyncNote (note);

    // Not a note, so the text is read as a rate even while sync is on.
    return parsePlainNumber (text);
}

//==============================================================================
juce::String formatMultiplierText (float x)
{
    const float adjust = std::isfinite (x) ? std::clamp (x, -50.0f, 50.0f) : 0.0f;
    return juce::String (1.0f - adjust / 100.0f, 2) + "X";
}

float parseMultiplierText (const juce::String& text)
{
    // Signs are dropped: a multiplier is never negative.
    const float v = unsignedNumberIn (text);
    const float adjust = (1.0f - v) * 100.0f;
    return adjust < -50.0f ? -50.0f : (adjust > 50.0f ? 50.0f : adjust);
}

// "50 %" and "50" both give 0.5; anything above 100 is limited to 1.
float parsePercentText (const juce::String& text)
{
    const float v = unsignedNumberIn (text) / 100.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

juce::String formatInputMixDbText (float x)
{
    if (! (x > emptyGainThreshold))
        return minusInfinityDbText();

    return dbText (inputMixGain (x));
}

float parseInputMixDbText (const juce::String& text)
{
    const auto t = text.trim();

    if (isInfinityText (t))
        return 0.0f;

    // Converts dB to linear gain, then asks for the knob position with that gain: -6 dB is a gain
    // of about 0.501.
    const double target = std::pow (10.0, (double) dbNumberIn (t) / 20.0);
    return (float) knobForGain (target, inputMixGain);
}

// Has no "-∞ dB" reading, unlike the other dB pots, which is why its parser does not look for one.
juce::String formatInputMasterDbText (float x)
{
    return dbText (inputMasterGain (x));
}

float parseInputMasterDbText (const juce::String& text)
{
    return (float) inputMasterKnobFromDb ((double) dbNumberIn (text.trim()));
}

juce::String formatDryMixDbText (float x)
{
    if (! (x > emptyGainThreshold))
        return minusInfinityDbText();

    return dbText (outputMixDryGain (x) * dryMixDisplayScale);
}

float parseDryMixDbText (const juce::String& text)
{
    const auto t = text.trim();

    if (isInfinityText (t))
        return 0.0f;

    // The shown dB includes the display scale, so it is taken off before the pot law is inverted:
    // a typed 0 dB looks for a pot gain of -14.8 dB, or 0.182.
    const double db = (double) dbNumberIn (t) - gainToDbWithFloor (dryMixDisplayScale, dbFloor);
    return (float) knobForGain (std::pow (10.0, db / 20.0), outputMixDryGain);
}

juce::String formatTapMixDbText (float x)
{
    if (! (x > emptyGainThreshold))
        return minusInfinityDbText();

    return dbText (outputMixTapGain (x) * tapMixDisplayScale);
}

float parseTapMixDbText (const juce::String& text)
{
    const auto t = text.trim();

    if (isInfinityText (t))
        return 0.0f;

    // Same correction as for the dry pot, but this taper's inverse takes dB directly.
    return (float) outputMixTapKnobFromDb ((double) dbNumberIn (t) - gainToDbWithFloor (tapMixDisplayScale, dbFloor));
}

juce::String formatOutputMasterDbText (float x)
{
    if (! (x > emptyGainThreshold))
        return minusInfinityDbText();

    return dbText (outputMasterGain (x));
}

float parseOutputMasterDbText (const juce::String& text)
{
    const auto t = text.trim();

    if (isInfinityText (t))
        return 0.0f;

    return (float) outputMasterKnobFromDb ((double) dbNumberIn (t));
}

juce::String formatPanText (float x)
{
    // Rounds to whole percent before choosing a side, so -0.004 reads "C" and never "L0". NaN and
    // infinity read "C" too.
    const long amount = std::isfinite (x) ? std::lroundf (std::min (std::abs (x), 1.0f) * 100.0f) : 0L;

    if (amount == 0)
        return "C";

    return (x < 0.0f ? "L" : "R") + juce::String ((int) amount);
}

// unsignedNumberIn loses the minus, so the side comes from the first character: "L30" and "-30"
// give -0.3, "R30" and "30" give 0.3. The result is not limited to 1 here.
float parsePanText (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();
    const float v = unsignedNumberIn (t) / 100.0f;
    const auto first = t[0];

    if (first == 'C')
        return 0.0f;

    if (first == 'L' || first == '-')
        return -v;

    return v;
}

float parseRolloffText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const float v = unsignedNumberIn (t);

    // "12" means 12 kHz: no rolloff below 800 Hz exists.
    if (t.containsChar ('k') || v < 100.0f)
        return v * 1000.0f;

    return v;
}

// Values below 24 Hz read "OFF", as does NaN.
juce::String formatLowCutText (float x)
{
    if (! (x >= 24.0f))
        return "OFF";

    return formatFrequencyText (x);
}

float parseLowCutText (const juce::String& text)
{
    const auto t = text.trim().toLowerCase();
    const float v = unsignedNumberIn (t);

    // 20 lies below the 24 Hz limit of formatLowCutText, so the result reads "OFF" again. Unlike
    // the rolloff, a small bare number stays in Hz: "50" is 50 Hz.
    if (t == "off" || v <= 0.0f)
        return 20.0f;

    if (t.containsChar ('k'))
        return v * 1000.0f;

    return v;
}

juce::String formatSemitoneText (float x)
{
    // Replaces tiny residues and negative zero by a plain zero, so they do not print with a minus
    // sign.
    if (x > -0.00001f && x < 0.000001f)
        x = 0.0f;

    return juce::String (x, 2) + " st";
}

juce::String formatCentText (float x)
{
    if (x > -0.00001f && x < 0.000001f)
        x = 0.0f;

    return juce::String (x, 1) + " ct";
}

juce::String formatSignedDbText (float x)
{
    return (x > 0.0f ? "+" : "") + juce::String (x, 1) + " dB";
}

juce::String formatPlainNumberText (float x)
{
    return juce::String (x, 0);
}

float parsePlainNumber (const juce::String& text)
{
    return (float) platform::readDouble (text);
}

//==============================================================================
juce::String formatSwitchText (float value, const juce::String& onText, const juce::String& offText)
{
    return value > 0.5f ? onText : offText;
}

// Takes the trigger words in upper or lower case; other text is read as a number and switches on
// above 0.5, the same limit formatSwitchText uses.
float parseTriggerText (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();

    if (t == "TRIG" || t == "FIRE" || t == "ON")
        return 1.0f;

    return (float) platform::readDouble (t) > 0.5f ? 1.0f : 0.0f;
}

juce::String formatChoiceText (float value, const juce::StringArray& list)
{
    if (list.isEmpty())
        return {};

    const int last = list.size() - 1;
    // Both limits are compared as floats before the cast, so NaN and huge values never reach it. A
    // fraction is cut off: 1.9 shows entry 1.
    const int index = ! (value >= 0.0f) ? 0 : (value >= (float) last ? last : (int) value);
    return list[index];
}

// Returns the index of the entry the text means, -1 when the text is not a form handled here, or
// -2 when it is a number and the list has numeric entries but none equal to it. Callers must tell
// the two negatives apart: after -1 they may still try another reading.
int matchListEntryText (const juce::String& text, const juce::StringArray& list)
{
    const auto s = spaceless (text);

    if (s.isEmpty())
        return -1;

    const bool hasSlash = s.containsChar ('/');
    const bool onlyNumberChars = containsOnlyNumberChars (s);

    // A note value typed without its "1/": "16T" for "1/16 T", "4d" for "1/4 D".
    if (! hasSlash && ! onlyNumberChars)
    {
        const auto withPrefix = "1/" + s;

        for (int i = 0; i < list.size(); ++i)
        {
            const auto entry = spaceless (list[i]);

            if (entry.startsWith ("1/") && entry.equalsIgnoreCase (withPrefix))
                return i;
        }

        return -1;
    }

    if (! onlyNumberChars || ! containsDigit (s))
        return -1;

    // A plain number: the entry whose leading number equals it, the shortest such entry winning
    // (16 finds "1/16" rather than "1/16 D").
    const double x = (double) (float) platform::readDouble (s);
    bool numericList = false;
    int best = -1;
    int bestLength = 0;

    for (int i = 0; i < list.size(); ++i)
    {
        // Takes the leading number without "1/": "1/16 D" gives 16 and "256 ms" gives 256. Entries
        // without a number are skipped.
        const auto entry = spaceless (list[i]);
        const auto withoutPrefix = entry.startsWith ("1/") ? entry.substring (2) : entry;

        int numberLength = 0;

        while (numberLength < withoutPrefix.length() && isNumberChar (withoutPrefix[numberLength]))
            ++numberLength;

        const auto number = withoutPrefix.substring (0, numberLength);

        if (! containsDigit (number))
            continue;

        numericList = true;

        // Both sides pass through the same float rounding, so equal numbers compare equal.
        if (std::abs ((double) (float) platform::readDouble (number) - x) < 1e-9
             && (best < 0 || entry.length() < bestLength))
        {
            best = i;
            bestLength = entry.length();
        }
    }

    if (best >= 0)
        return best;

    // For a list of pure words the number may be an index, which is left to the caller.
    if (! numericList)
        return -1;

    // A two-entry list also takes its index.
    if (list.size() == 2)
    {
        if (std::abs (x) < 1e-9)
            return 0;

        if (std::abs (x - 1.0) < 1e-9)
            return 1;
    }

    return -2;
}

// valueTexts and names must run in parallel and be spaceless lower case already, because only the
// typed text is folded here. Exact texts are tried first, then matchListEntryText, then an index;
// anything else gives entry 0.
float matchChoiceText (const juce::String& text, const juce::StringArray& valueTexts, const juce::StringArray& names)
{
    const auto t = spacelessLower (text);

    for (int i = 0; i < valueTexts.size(); ++i)
        if (t == valueTexts[i] || t == names[i])
            return (float) i;

    const int entry = matchListEntryText (text, valueTexts);

    // A number that a numeric list does not contain (-2) gives entry 0 and is not tried as an
    // index.
    if (entry != -1)
        return entry < 0 ? 0.0f : (float) entry;

    // An index typed as a number, limited to the list.
    if (t.isEmpty() || ! containsOnlyNumberChars (t) || valueTexts.isEmpty())
        return 0.0f;

    // Reached for lists of words: with four entries "2" gives 2 and "9" is limited to 3.
    const double k = std::nearbyint ((double) (float) platform::readDouble (t));   // ties to even
    const double last = (double) (valueTexts.size() - 1);

    if (! (k >= 0.0))
        return 0.0f;

    return (float) std::min (k, last);
}

// The keys serve as both texts and names. A number that fits no note gives the first entry here,
// whereas parseLfoRateText takes the last.
float parseGridSubdivisionText (const juce::String& text)
{
    return std::min (matchChoiceText (text, syncNoteKeys(), syncNoteKeys()), (float) (numSyncNotes - 1));
}
