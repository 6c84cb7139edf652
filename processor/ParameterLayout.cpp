/*
 * Builds the plug-in's JUCE parameters from one constant table, in which each row gives a
 * parameter's id, name, kind, range, default and text rule. The layout builder walks the table in
 * order, turns the text rule into a pair of conversion functions (value to text and back) and
 * passes them with the row to the add function for its kind. That function records the id and adds
 * the finished parameter to the layout. A row's position is the index shared by the id lookup, the
 * default values and the caller's mirror values, so these must keep the same order. The conversion
 * functions are stored in the parameters and run long after the build has returned.
 */
#include "processor/ParameterLayout.h"

#include "engine/EngineParams.h"
#include "engine/PotTapers.h"

#include "storage/Platform.h"

#include <algorithm>
#include <cmath>

// An entry's position is the parameter's value, so the order of these lists carries meaning beyond
// the display. The length matters too, because JUCE normalises an index by the last one: "2X" is
// 1/3 among four entries but would be 1/4 among five, which shifts values a host has recorded.
const juce::StringArray multiplyChoices { "1X", "2X", "4X", "8X" };
const juce::StringArray ramChoices { "256 ms", "2048 ms" };
const juce::StringArray algorithmChoices { "Classic", "Reverb", "Parallel", "Series", "Ping-Pong", "Criss-X" };
const juce::StringArray lfoShapeChoices { "Ramp", "Triangle", "Square", "Sine" };
const juce::StringArray triggerModeChoices { "Layer", "Solo" };
const juce::StringArray emulationChoices { "Hardware", "Modern" };
const juce::StringArray outputsChoices { "Combined", "Separate" };
// The Grid Subdivision row gives 18 as the last index, so the row and this list agree only while
// numSyncNotes is 19.
const juce::StringArray syncNoteChoices (syncNoteNames.data(), numSyncNotes);
const juce::StringArray memorySizeLabels { "12", "6", "3", "1.5" };

namespace
{
    using Rule = TextRule;

    // A skew below 1 gives the low end more of the travel. LFO Rate has 0.25 over 0.1..256, so
    // half travel gives 0.5^(1/0.25) = 0.0625 of the span, which is about 16.09. The three null
    // pointers are the choice list and the two switch texts, which a float row does not have.
    constexpr ParameterInfo floatRow (const char* id, const char* name, float minValue, float maxValue,
                                      float interval, float skew, float defaultValue, Rule rule)
    {
        return { id, name, ParameterKind::floatRange, minValue, maxValue, interval, skew, defaultValue, rule,
                 nullptr, nullptr, nullptr };
    }

    // A switch row starts switched off, since the default is fixed at 0. The rule is a parameter
    // so that Trigger can have its own text parser while it still shows its two texts like the
    // other switches.
    constexpr ParameterInfo switchRow (const char* id, const char* name, const char* onText, const char* offText,
                                       Rule rule = Rule::onOff)
    {
        return { id, name, ParameterKind::onOff, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, rule, nullptr, onText, offText };
    }

    // lastIndex is the list's size minus one, written out so that the table stays a constant.
    constexpr ParameterInfo choiceRow (const char* id, const char* name, const juce::StringArray* choices,
                                       float lastIndex, float defaultIndex, Rule rule = Rule::choiceEntry)
    {
        // The list is held by address, which is a constant even though the list itself is filled
        // at run time. When a list changes length, lastIndex has to change with it: six algorithms
        // give 5. The parameter built below takes its limit from the list, so a stale number would
        // show only to readers of the table.
        return { id, name, ParameterKind::choice, 0.0f, lastIndex, 1.0f, 1.0f, defaultIndex, rule, choices,
                 nullptr, nullptr };
    }

    // For this kind only the id, the name, the default and the rule have an effect on the built
    // parameter or its start value; the layout builder takes the range from makeLfoDepthRange and
    // not from the numbers here.
    constexpr ParameterInfo lfoDepthRow()
    {
        return { ParamIds::lfoDepth, "LFO Depth", ParameterKind::customRange, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
                 Rule::percent2, nullptr, nullptr, nullptr };
    }
}

// Constant initialisation makes the rows readable from other static initialisers, but the choice
// lists they point to are filled only when this file's own initialisers run. Too many rows fail to
// compile, whereas too few compile and leave unfilled entries at the end, so numParameters must be
// kept equal to the number of rows.
constinit const std::array<ParameterInfo, numParameters> parameterTable {
    floatRow (ParamIds::delayA, "Delay A", 1.0f, 67.0f, 1.0f, 1.0f, 60.0f, Rule::delayStep),
    floatRow (ParamIds::delayB, "Delay B", 1.0f, 67.0f, 1.0f, 1.0f, 67.0f, Rule::delayStep),
    switchRow (ParamIds::delaySync, "Delay Sync", "SYNC", "STEP"),
    floatRow (ParamIds::adjust, "Adjust", -50.0f, 50.0f, 0.1f, 1.0f, 0.0f, Rule::multiplier),
    choiceRow (ParamIds::multiply, "Delay Multiply", &multiplyChoices, 3.0f, 0.0f),
    choiceRow (ParamIds::ram, "RAM", &ramChoices, 1.0f, 0.0f),
    choiceRow (ParamIds::algo, "Algorithm", &algorithmChoices, 5.0f, 0.0f),
    floatRow (ParamIds::inMixIn, "Input Mix In", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f, Rule::inputMixDb),
    floatRow (ParamIds::inMixAux, "Input Mix Aux", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, Rule::inputMixDb),
    floatRow (ParamIds::recircA, "Recirculate A", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, Rule::percent1),
    floatRow (ParamIds::recircB, "Recirculate B", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f, Rule::percent1),
    floatRow (ParamIds::inMixMaster, "Input Mix Master", 0.0f, 1.0f, 0.001f, 1.0f, 0.75f, Rule::inputMasterDb),
    floatRow (ParamIds::outMixIn, "Output Mix In", 0.0f, 1.0f, 0.001f, 1.0f, 0.593f, Rule::dryMixDb),
    floatRow (ParamIds::outMixAux, "Output Mix Aux", 0.0f, 1.0f, 0.001f, 1.0f, 0.593f, Rule::dryMixDb),
    floatRow (ParamIds::outMixA, "Output Mix A", 0.0f, 1.0f, 0.001f, 1.0f, 0.8f, Rule::tapMixDb),
    floatRow (ParamIds::outMixB, "Output Mix B", 0.0f, 1.0f, 0.001f, 1.0f, 0.6f, Rule::tapMixDb),
    floatRow (ParamIds::outMixMaster, "Output Mix Master", 0.0f, 1.0f, 0.001f, 1.0f, 1.0f, Rule::outputMasterDb),
    floatRow (ParamIds::panA, "Pan A", -1.0f, 1.0f, 0.001f, 1.0f, -1.0f, Rule::pan),
    floatRow (ParamIds::panB, "Pan B", -1.0f, 1.0f, 0.001f, 1.0f, 1.0f, Rule::pan),
    floatRow (ParamIds::rolloffA, "Rolloff A", 800.0f, 15000.0f, 1.0f, 0.4f, 15000.0f, Rule::rolloff),
    floatRow (ParamIds::rolloffB, "Rolloff B", 800.0f, 15000.0f, 1.0f, 0.4f, 15000.0f, Rule::rolloff),
    switchRow (ParamIds::phaseIn, "Phase Invert In", "INV", "NORM"),
    switchRow (ParamIds::phaseA, "Phase Invert A", "INV", "NORM"),
    switchRow (ParamIds::phaseB, "Phase Invert B", "INV", "NORM"),
    lfoDepthRow(),
    floatRow (ParamIds::lfoRate, "LFO Rate", 0.1f, 256.0f, 0.01f, 0.25f, 1.0f, Rule::lfoRate),
    choiceRow (ParamIds::lfoShape, "LFO Shape", &lfoShapeChoices, 3.0f, 1.0f),
    switchRow (ParamIds::lfoSync, "LFO Sync", "SYNC", "FREE"),
    floatRow (ParamIds::pitch, "Pitch Slider", -12.0f, 12.0f, 0.01f, 1.0f, 0.0f, Rule::semitone),
    floatRow (ParamIds::tune, "Tune", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, Rule::cent),
    switchRow (ParamIds::snapMode, "Snap Mode", "SEMITONE", "CONTINUOUS"),
    switchRow (ParamIds::reverse, "Reverse", "REVERSE", "FORWARD"),
    switchRow (ParamIds::triggerFire, "Trigger", "TRIG", "", Rule::trigger),
    choiceRow (ParamIds::triggerMode, "Trigger Mode", &triggerModeChoices, 1.0f, 0.0f),
    floatRow (ParamIds::trigGain, "Trigger Gain", -12.0f, 12.0f, 0.1f, 1.0f, 0.0f, Rule::signedDb),
    switchRow (ParamIds::trigSend, "Trigger FX", "FX", "OFF"),
    switchRow (ParamIds::hold, "Repeat Hold", "FROZEN", "LIVE"),
    switchRow (ParamIds::mute, "Mute", "ON", "OFF"),
    switchRow (ParamIds::holdCut, "Hold Cut on Release", "CUT", "PLAY OUT"),
    switchRow (ParamIds::muteOutA, "Mute Output A", "ON", "OFF"),
    switchRow (ParamIds::muteOutB, "Mute Output B", "ON", "OFF"),
    switchRow (ParamIds::delayBypass, "Delay Bypass", "BYPASSED", "ON"),
    switchRow (ParamIds::sidechain, "Sidechain Enable", "ON", "OFF"),
    switchRow (ParamIds::bypass, "Bypass", "BYPASSED", "ON"),
    switchRow (ParamIds::infoDump, "Dump Info", " ", " "),
    floatRow (ParamIds::trimStart, "Trim Start", 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, Rule::plainNumber),
    floatRow (ParamIds::trimEnd, "Trim End", 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, Rule::plainNumber),
    switchRow (ParamIds::glHold, "Grid Lock Hold", "ON", "OFF"),
    switchRow (ParamIds::glMute, "Grid Lock Mute", "ON", "OFF"),
    switchRow (ParamIds::glTrimStart, "Grid Lock Trim Start", "ON", "OFF"),
    switchRow (ParamIds::glTrimEnd, "Grid Lock Trim End", "ON", "OFF"),
    switchRow (ParamIds::glTrigger, "Grid Lock Trigger", "ON", "OFF"),
    choiceRow (ParamIds::gridSubdiv, "Grid Subdivision", &syncNoteChoices, 18.0f, 13.0f, Rule::gridSubdivision),
    choiceRow (ParamIds::emulation, "Emulation", &emulationChoices, 1.0f, 0.0f),
    floatRow (ParamIds::lowCutA, "Low Cut A", 20.0f, 2000.0f, 1.0f, 0.3f, 20.0f, Rule::lowCut),
    floatRow (ParamIds::lowCutB, "Low Cut B", 20.0f, 2000.0f, 1.0f, 0.3f, 20.0f, Rule::lowCut),
    switchRow (ParamIds::inGain, "Gain 20dB In", "+20 dB", "0 dB"),
    switchRow (ParamIds::auxGain, "Gain 20dB Aux", "+20 dB", "0 dB"),
    choiceRow (ParamIds::outputs, "Outputs", &outputsChoices, 1.0f, 0.0f),
};

// A linear search with a case-sensitive comparison. The result is a position in parameterTable,
// and -1 stands for an unknown id; the MIDI map loader, for one, skips a controller entry that
// yields it.
int indexOfParameterId (const juce::String& id) noexcept
{
    for (size_t i = 0; i < parameterTable.size(); ++i)
        if (id == parameterTable[i].id)
            return (int) i;

    return -1;
}

// The values are in each parameter's own units and not normalised: Delay A gives 60, a choice
// gives its index and a switch 0 or 1. This is the form and order that createParameterLayout
// expects for its mirror values.
std::array<float, numParameters> defaultParameterValues() noexcept
{
    std::array<float, numParameters> values {};

    for (size_t i = 0; i < parameterTable.size(); ++i)
        values[i] = parameterTable[i].defaultValue;

    return values;
}

namespace
{
    // NaN counts as 0.
    double limitToUnit (double x) noexcept
    {
        // The test has to be this way round. NaN fails x > 0 and takes the 0 branch, whereas
        // testing x <= 0 first would pass NaN on to std::min, which would return it.
        return x > 0.0 ? std::min (x, 1.0) : 0.0;
    }

    // Both sides of a comparison must go through this, or "Ping-Pong" would not match "ping-pong".
    // Only the space character is removed; a tab or a hyphen stays.
    juce::String spacelessLower (const juce::String& text)
    {
        return text.removeCharacters (" ").toLowerCase();
    }

    // A template because the float, bool and choice attributes are separate JUCE types. Each
    // with... call returns a changed copy, so the result of the chain has to be used; the argument
    // itself is not the finished object.
    template <typename Attributes>
    Attributes withSharedAttributes (Attributes attributes)
    {
        // Units are part of the value texts, never a label.
        return attributes.withLabel ({})
                         .withCategory (juce::AudioProcessorParameter::genericParameter)
                         .withMeta (false)
                         .withAutomatable (true)
                         .withInverted (false);
    }

    void addRangedFloat (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& id,
                         const juce::String& name, float mirror, juce::NormalisableRange<float> range,
                         ValueToText valueToText, TextToValue textToValue)
    {
        // The id goes into the list in the same step as the parameter goes into the layout, which
        // keeps the two in the same order.
        parameterIds.add (id);
        // The mirror value serves twice: as the parameter's default and as the answer to text that
        // gives no usable number.
        const float defaultValue = mirror;

        auto attributes = withSharedAttributes (juce::AudioParameterFloatAttributes())
            .withStringFromValueFunction (std::move (valueToText))
            .withValueFromStringFunction ([parse = std::move (textToValue), defaultValue] (const juce::String& text)
            {
                // An empty parser falls back to reading a plain number. Only finiteness is checked
                // here, so 500 typed for a parameter that ends at 67 is passed on as 500 and left
                // for JUCE to snap into the range.
                const float v = parse ? parse (text) : (float) platform::readDouble (text);
                return std::isfinite (v) ? v : defaultValue;
            });

        // The 1 is JUCE's version hint, which its Audio Unit wrapper uses when it orders
        // parameters, so it should stay as it is for a parameter that already exists.
        layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, std::move (range),
                                                                 defaultValue, attributes));
    }
}

// An exponential curve that gives small depths most of the travel: position 0.25 yields (3 - 1) /
// 80 = 0.025, 0.5 yields (9 - 1) / 80 = 0.1 and 1 yields 1. The second function goes from value to
// position, so logKnob must remain the inverse of the first, or a value would move each time it is
// converted there and back. The third snaps to four decimals, so 0.12344 becomes 0.1234.
juce::NormalisableRange<float> makeLfoDepthRange()
{
    return { 0.0f, 1.0f,
             [] (float, float, float p) { return (float) ((std::pow (81.0, limitToUnit (p)) - 1.0) / 80.0); },
             [] (float, float, float v) { return (float) logKnob (limitToUnit (v)); },
             [] (float, float, float v) { return (float) (std::round (limitToUnit (v) * 10000.0) / 10000.0); } };
}

//==============================================================================
ValueToText makeValueToText (const ParameterInfo& row, const ParameterTextModes& modes)
{
    // The returned functions outlive this call, so each captures what it needs by value. Two rules
    // capture modes, because their text depends on it as well as on the number; whatever modes
    // refers to must live as long as the parameters do. The second argument, JUCE's maximum text
    // length, is ignored throughout.
    switch (row.text)
    {
        case Rule::delayStep:       return [modes] (float v, int) { return formatDelayStepText (modes, v); };
        case Rule::multiplier:      return [] (float v, int) { return formatMultiplierText (v); };
        case Rule::inputMixDb:      return [] (float v, int) { return formatInputMixDbText (v); };
        case Rule::inputMasterDb:   return [] (float v, int) { return formatInputMasterDbText (v); };
        case Rule::percent1:        return [] (float v, int) { return formatPercentText (v, 1); };
        case Rule::dryMixDb:        return [] (float v, int) { return formatDryMixDbText (v); };
        case Rule::tapMixDb:        return [] (float v, int) { return formatTapMixDbText (v); };
        case Rule::outputMasterDb:  return [] (float v, int) { return formatOutputMasterDbText (v); };
        case Rule::pan:             return [] (float v, int) { return formatPanText (v); };
        case Rule::rolloff:         return [] (float v, int) { return formatFrequencyText (v); };
        case Rule::lowCut:          return [] (float v, int) { return formatLowCutText (v); };
        // The decimals follow the step of the rows that use the rule: LFO Depth snaps to 0.0001,
        // or 0.01 percent, while the Recirculate rows move by 0.001, or 0.1 percent.
        case Rule::percent2:        return [] (float v, int) { return formatPercentText (v, 2); };
        case Rule::lfoRate:         return [modes] (float v, int) { return formatLfoRateText (modes, v); };
        case Rule::semitone:        return [] (float v, int) { return formatSemitoneText (v); };
        case Rule::cent:            return [] (float v, int) { return formatCentText (v); };
        case Rule::signedDb:        return [] (float v, int) { return formatSignedDbText (v); };
        case Rule::plainNumber:     return [] (float v, int) { return formatPlainNumberText (v); };

        case Rule::onOff:
        case Rule::trigger:
        {
            // Copied into strings so that the function does not depend on the row after this call.
            const juce::String onText (row.onText), offText (row.offText);
            return [onText, offText] (float v, int) { return formatSwitchText (v, onText, offText); };
        }

        case Rule::gridSubdivision:
        case Rule::choiceEntry:
        {
            // Only the pointer is captured, not the list, so the list must outlive the parameters;
            // the ones in the table are globals.
            const auto* choices = row.choices;
            return [choices] (float v, int) { return choices != nullptr ? formatChoiceText (v, *choices) : juce::String(); };
        }
    }

    // Reached only for a value outside the enumeration. With no default case, a compiler that
    // warns about unhandled enumerators can point out a newly added rule here.
    return {};
}

TextToValue makeTextToValue (const ParameterInfo& row, const ParameterTextModes& modes)
{
    // The counterpart of makeValueToText: a new rule needs a case in both, and the two must agree
    // on units so that a displayed text can be typed back in.
    switch (row.text)
    {
        case Rule::delayStep:       return [modes] (const juce::String& t) { return parseDelayStepText (modes, t); };
        case Rule::multiplier:      return parseMultiplierText;
        case Rule::inputMixDb:      return parseInputMixDbText;
        case Rule::inputMasterDb:   return parseInputMasterDbText;
        case Rule::percent1:
        // Both percent rules share a parser, as they differ only in the number of decimals shown.
        case Rule::percent2:        return parsePercentText;
        case Rule::dryMixDb:        return parseDryMixDbText;
        case Rule::tapMixDb:        return parseTapMixDbText;
        case Rule::outputMasterDb:  return parseOutputMasterDbText;
        case Rule::pan:             return parsePanText;
        case Rule::rolloff:         return parseRolloffText;
        case Rule::lowCut:          return parseLowCutText;
        case Rule::lfoRate:         return [modes] (const juce::String& t) { return parseLfoRateText (modes, t); };
        case Rule::semitone:
        case Rule::cent:
        case Rule::signedDb:
        case Rule::plainNumber:
        // For a switch this is the second resort: addBoolParameter first compares the text with
        // the switch's own two words and only then asks for a number.
        case Rule::onOff:           return parsePlainNumber;
        case Rule::trigger:         return parseTriggerText;
        // Shown like any other choice, but read by a parser of its own, so addChoiceParameter does
        // not build its word lists for this row.
        case Rule::gridSubdivision: return parseGridSubdivisionText;
        // The empty function is a signal: addChoiceParameter then matches the text against the
        // entries of the list.
        case Rule::choiceEntry:     return {};
    }

    return {};
}

//==============================================================================
void addFloatParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& id,
                        const juce::String& name, float mirror, float minValue, float maxValue, float interval,
                        float skew, ValueToText valueToText, TextToValue textToValue)
{
    // The final false turns symmetric skew off, so the skew works from minValue upwards and not
    // from the centre outwards.
    addRangedFloat (parameterIds, layout, id, name, mirror,
                    juce::NormalisableRange<float> (minValue, maxValue, interval, skew, false),
                    std::move (valueToText), std::move (textToValue));
}

void addCustomRangeParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& name,
                              float mirror, juce::NormalisableRange<float> range, ValueToText valueToText,
                              TextToValue textToValue)
{
    // The id is fixed to that of the LFO depth, so a second row of the custom kind would register
    // the same id twice; it would need an id argument first.
    addRangedFloat (parameterIds, layout, ParamIds::lfoDepth, name, mirror, std::move (range),
                    std::move (valueToText), std::move (textToValue));
}

void addBoolParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& id,
                       const juce::String& name, float mirror, ValueToText valueToText, TextToValue textToValue)
{
    // The function is called a few lines below while the parameter is still being built, so an
    // empty one would throw there and not merely show no text.
    jassert (valueToText != nullptr);
    parameterIds.add (id);

    // The words a typed text is compared with: "PLAY OUT" becomes playout, "+20 dB" +20db.
    const auto onWord = spacelessLower (valueToText (1.0f, 0));
    // Both words are worked out once, at build time. A switch whose texts changed later would
    // still be matched against the old ones.
    const auto offWord = spacelessLower (valueToText (0.0f, 0));

    auto attributes = withSharedAttributes (juce::AudioParameterBoolAttributes())
        .withStringFromValueFunction ([valueToText] (bool on, int maximumStringLength)
        {
            return valueToText (on ? 1.0f : 0.0f, maximumStringLength);
        })
        .withValueFromStringFunction ([onWord, offWord, parse = std::move (textToValue)] (const juce::String& text)
        {
            // When both states show the same word, a typed text cannot tell them apart, so it goes
            // straight to the number parser.
            if (onWord != offWord)
            {
                // The words come before the number because they are specific to the switch. For
                // Bypass the off text is "ON", so typing "on" switches the bypass off.
                const auto typed = spacelessLower (text);

                if (typed == onWord)
                    return true;

                if (typed == offWord)
                    return false;
            }

            // Reached when neither word matches. Any number but zero counts as on, so 0.5 and -1
            // both switch on.
            const float v = parse ? parse (text) : (float) platform::readDouble (text);
            return v != 0.0f;   // NaN counts as on
        });

    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, mirror != 0.0f,
                                                            attributes));
}

void addChoiceParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& id,
                         const juce::String& name, float mirror, const juce::StringArray& choices,
                         ValueToText valueToText, TextToValue textToValue)
{
    jassert (valueToText != nullptr);
    parameterIds.add (id);

    // The lower limit of 0 keeps the index from becoming -1 for an empty list.
    const int lastIndex = std::max (0, choices.size() - 1);
    const auto toIndex = [lastIndex] (float v, int fallback)
    {
        // Truncated toward zero; out-of-range and non-finite values never reach an int conversion.
        if (! std::isfinite (v))
            return fallback;

        // With four entries lastIndex is 3, so -0.5 gives 0, 2.9 gives 2 and 7 gives 3. An
        // infinite value does not reach this clamp: it takes the fallback just as NaN does.
        return v <= 0.0f ? 0 : (v >= (float) lastIndex ? lastIndex : (int) v);
    };

    // Here the fallback is entry 0, as there is no default yet; for typed text the fallback is the
    // index found here.
    const int defaultIndex = toIndex (mirror, 0);

    std::function<int (const juce::String&)> indexFromText;

    if (textToValue)
    {
        indexFromText = [toIndex, defaultIndex, parse = std::move (textToValue)] (const juce::String& text)
        {
            return toIndex (parse (text), defaultIndex);
        };
    }
    else
    {
        // Two parallel lists, one of the displayed texts and one of the plain entry names, so that
        // either form can be matched even where a formatter words an entry differently. Both hold
        // spaceless lower-case words, such as 2048ms for "2048 ms".
        juce::StringArray valueTexts, names;

        for (int i = 0; i < choices.size(); ++i)
        {
            valueTexts.add (spacelessLower (valueToText ((float) i, 0)));
            names.add (spacelessLower (choices[i]));
        }

        // The lists are captured by value because they are local to this block. The typed text is
        // handed over as it stands, so matchChoiceText has to allow for its spaces and capitals.
        indexFromText = [toIndex, defaultIndex, valueTexts, names] (const juce::String& text)
        {
            return toIndex (matchChoiceText (text, valueTexts, names), defaultIndex);
        };
    }

    auto attributes = withSharedAttributes (juce::AudioParameterChoiceAttributes())
        .withStringFromValueFunction ([valueToText] (int index, int maximumStringLength)
        {
            return valueToText ((float) index, maximumStringLength);
        })
        .withValueFromStringFunction (std::move (indexFromText));

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices,
                                                              defaultIndex, attributes));
}

//==============================================================================
ParameterLayout createParameterLayout (const std::array<float, numParameters>& mirrorValues,
                                       const ParameterTextModes& modes, juce::StringArray& parameterIds)
{
    ParameterLayout layout;

    // Ids are appended to parameterIds without clearing it, so an id's position there equals its
    // table index only if the caller passes an empty list.
    for (size_t i = 0; i < parameterTable.size(); ++i)
    {
        // The default comes from mirrorValues[i] and not from row.defaultValue. A changed default
        // in the table therefore takes effect only when the caller's array was filled from
        // defaultParameterValues.
        const auto& row = parameterTable[i];
        auto valueToText = makeValueToText (row, modes);
        auto textToValue = makeTextToValue (row, modes);

        switch (row.kind)
        {
            case ParameterKind::floatRange:
                addFloatParameter (parameterIds, layout, row.id, row.name, mirrorValues[i], row.minValue, row.maxValue,
                                   row.interval, row.skew, std::move (valueToText), std::move (textToValue));
                break;

            case ParameterKind::onOff:
                addBoolParameter (parameterIds, layout, row.id, row.name, mirrorValues[i], std::move (valueToText),
                                  std::move (textToValue));
                break;

            case ParameterKind::choice:
                // The list pointer is dereferenced without a check, so a row of this kind must
                // have one; choiceRow is the helper that sets it.
                addChoiceParameter (parameterIds, layout, row.id, row.name, mirrorValues[i], *row.choices,
                                    std::move (valueToText), std::move (textToValue));
                break;

            case ParameterKind::customRange:
                addCustomRangeParameter (parameterIds, layout, row.name, mirrorValues[i], makeLfoDepthRange(),
                                         std::move (valueToText), std::move (textToValue));
                break;
        }
    }

    return layout;
}
