#pragma once

#include "processor/ParameterTexts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>

// The plug-in's 59 host parameters: their IDs, the fixed choice lists, the ordered table every
// other part iterates (processor mirrors, MIDI map indices, presets), and the routines that turn
// the table into JUCE parameters with their texts attached.

// Parameter IDs. Files and host automation refer to parameters by these strings: never change one.
namespace ParamIds
{
    inline constexpr const char* delayA = "ct_n75_delaya_s";
    inline constexpr const char* delayB = "ct_n75_delayb_s";
    inline constexpr const char* delaySync = "ct_n75_delaysync_b";
    inline constexpr const char* adjust = "ct_n75_adjust_s";
    inline constexpr const char* multiply = "ct_n75_multiply_s";
    inline constexpr const char* ram = "ct_n75_ram_s";
    inline constexpr const char* algo = "ct_n75_algo_s";
    inline constexpr const char* inMixIn = "ct_n75_inmixin_s";
    inline constexpr const char* inMixAux = "ct_n75_inmixaux_s";
    inline constexpr const char* recircA = "ct_n75_recirca_s";
    inline constexpr const char* recircB = "ct_n75_recircb_s";
    inline constexpr const char* inMixMaster = "ct_n75_inmixmaster_s";
    inline constexpr const char* outMixIn = "ct_n75_outmixin_s";
    inline constexpr const char* outMixAux = "ct_n75_outmixaux_s";
    inline constexpr const char* outMixA = "ct_n75_outmixa_s";
    inline constexpr const char* outMixB = "ct_n75_outmixb_s";
    inline constexpr const char* outMixMaster = "ct_n75_outmixmaster_s";
    inline constexpr const char* panA = "ct_n75_pana_s";
    inline constexpr const char* panB = "ct_n75_panb_s";
    inline constexpr const char* rolloffA = "ct_n75_rolloffa_s";
    inline constexpr const char* rolloffB = "ct_n75_rolloffb_s";
    inline constexpr const char* phaseIn = "ct_n75_phasein_b";
    inline constexpr const char* phaseA = "ct_n75_phasea_b";
    inline constexpr const char* phaseB = "ct_n75_phaseb_b";
    inline constexpr const char* lfoDepth = "ct_n75_lfodepth_s";
    inline constexpr const char* lfoRate = "ct_n75_lforate_s";
    inline constexpr const char* lfoShape = "ct_n75_lfoshape_s";
    inline constexpr const char* lfoSync = "ct_n75_lfosync_b";
    inline constexpr const char* pitch = "ct_n75_pitch_s";
    inline constexpr const char* tune = "ct_n75_tune_s";
    inline constexpr const char* snapMode = "ct_n75_snapmode_b";
    inline constexpr const char* reverse = "ct_n75_reverse_b";
    inline constexpr const char* triggerFire = "ct_n75_triggerfire_b";
    inline constexpr const char* triggerMode = "ct_n75_triggermode_s";
    inline constexpr const char* trigGain = "ct_n75_triggain_s";
    inline constexpr const char* trigSend = "ct_n75_trigsend_b";
    inline constexpr const char* hold = "ct_n75_hold_b";
    inline constexpr const char* mute = "ct_n75_mute_b";
    inline constexpr const char* holdCut = "ct_n75_holdcut_b";
    inline constexpr const char* muteOutA = "ct_n75_muteouta_b";
    inline constexpr const char* muteOutB = "ct_n75_muteoutb_b";
    inline constexpr const char* delayBypass = "ct_n75_delaybypass_b";
    inline constexpr const char* sidechain = "ct_n75_sidechain_b";
    inline constexpr const char* bypass = "ct_n75_bypass_b";
    inline constexpr const char* infoDump = "ct_n75_infodump_b";
    inline constexpr const char* trimStart = "ct_n75_trimstart_s";
    inline constexpr const char* trimEnd = "ct_n75_trimend_s";
    inline constexpr const char* glHold = "ct_n75_glhold_b";
    inline constexpr const char* glMute = "ct_n75_glmute_b";
    inline constexpr const char* glTrimStart = "ct_n75_gltrimstart_b";
    inline constexpr const char* glTrimEnd = "ct_n75_gltrimend_b";
    inline constexpr const char* glTrigger = "ct_n75_gltrigger_b";
    inline constexpr const char* gridSubdiv = "ct_n75_gridsubdiv_s";
    inline constexpr const char* emulation = "ct_n75_emulation_s";
    inline constexpr const char* lowCutA = "ct_n75_lowcuta_s";
    inline constexpr const char* lowCutB = "ct_n75_lowcutb_s";
    inline constexpr const char* inGain = "ct_n75_ingain_b";
    inline constexpr const char* auxGain = "ct_n75_auxgain_b";
    inline constexpr const char* outputs = "ct_n75_outputs_s";
}

inline constexpr int numParameters = 59;

// The fixed choice lists, built once at load.
extern const juce::StringArray multiplyChoices;      // "1X" "2X" "4X" "8X"
extern const juce::StringArray ramChoices;           // "256 ms" "2048 ms"
extern const juce::StringArray algorithmChoices;     // "Classic" .. "Criss-X"
extern const juce::StringArray lfoShapeChoices;      // "Ramp" "Triangle" "Square" "Sine"
extern const juce::StringArray triggerModeChoices;   // "Layer" "Solo"
extern const juce::StringArray emulationChoices;     // "Hardware" "Modern"
extern const juce::StringArray outputsChoices;       // "Combined" "Separate"
extern const juce::StringArray syncNoteChoices;      // the 19 sync notes, "1/1 D" first
extern const juce::StringArray memorySizeLabels;     // "12" "6" "3" "1.5" (the panel's memory scale)

enum class ParameterKind
{
    floatRange,    // juce::AudioParameterFloat with a (min, max, interval, skew) range
    choice,        // juce::AudioParameterChoice
    onOff,         // juce::AudioParameterBool
    customRange    // juce::AudioParameterFloat with the LFO Depth law
};

// Which value text and parser a parameter gets; rows that share a rule share the functions.
enum class TextRule
{
    delayStep, multiplier, inputMixDb, inputMasterDb, percent1, dryMixDb, tapMixDb,
    outputMasterDb, pan, rolloff, lowCut, percent2, lfoRate, semitone, cent, signedDb,
    plainNumber, onOff, trigger, gridSubdivision, choiceEntry
};

// One row of the layout. Values are in the parameter's own units: step number, choice index,
// 1 or 0 for switches. interval 0 means continuous.
struct ParameterInfo
{
    const char* id;
    const char* name;
    ParameterKind kind;
    float minValue;
    float maxValue;
    float interval;
    float skew;
    float defaultValue;
    TextRule text;
    const juce::StringArray* choices;   // choice rows only
    const char* onText;                 // switch rows only
    const char* offText;
};

// The 59 parameters in the order hosts list them.
extern const std::array<ParameterInfo, numParameters> parameterTable;

// Position of an ID in parameterTable, -1 when unknown.
int indexOfParameterId (const juce::String& id) noexcept;

// The table's defaults in layout order: the initial values of the processor's mirrors.
std::array<float, numParameters> defaultParameterValues() noexcept;

// LFO Depth's position law: value (81^p - 1) / 80, snapped to four decimals.
juce::NormalisableRange<float> makeLfoDepthRange();

//==============================================================================
// value: the parameter's own value (step, choice index as a float, 1 or 0 for a switch).
using ValueToText = std::function<juce::String (float value, int maximumStringLength)>;
// Returns a value in the parameter's own units.
using TextToValue = std::function<float (const juce::String& text)>;

// The functions a row gets. makeTextToValue is empty for choices that resolve typed text with
// matchChoiceText over their own texts. The delay and LFO-rate texts read modes at call time.
ValueToText makeValueToText (const ParameterInfo& row, const ParameterTextModes& modes);
TextToValue makeTextToValue (const ParameterInfo& row, const ParameterTextModes& modes);

using ParameterLayout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Each appends its ID to parameterIds and one parameter (ID version hint 1, no unit label) to
// layout, with mirror as its default. A parser result that is not finite gives the default.
void addFloatParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& id,
                        const juce::String& name, float mirror, float minValue, float maxValue, float interval,
                        float skew, ValueToText valueToText, TextToValue textToValue);
void addBoolParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& id,
                       const juce::String& name, float mirror, ValueToText valueToText, TextToValue textToValue);
void addChoiceParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& id,
                         const juce::String& name, float mirror, const juce::StringArray& choices,
                         ValueToText valueToText, TextToValue textToValue);
// Always LFO Depth ("ct_n75_lfodepth_s").
void addCustomRangeParameter (juce::StringArray& parameterIds, ParameterLayout& layout, const juce::String& name,
                              float mirror, juce::NormalisableRange<float> range, ValueToText valueToText,
                              TextToValue textToValue);

// The 59 parameters in table order. mirrorValues[i] becomes the default of parameterTable[i]; the
// 59 IDs are appended to parameterIds in the same order.
ParameterLayout createParameterLayout (const std::array<float, numParameters>& mirrorValues,
                                       const ParameterTextModes& modes, juce::StringArray& parameterIds);
