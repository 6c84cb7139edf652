#pragma once

#include <array>
#include <cstdint>

// The delay-time tables shared by the engine, the parameter texts and the panel's display, and the
// per-sub-block parameter record that the processor hands to the engine.

inline constexpr int numDelaySteps = 67;
inline constexpr int numSyncNotes = 19;

// Delay time of each DELAY A/B step (1..67, element step - 1) in ms in the 256 ms memory mode;
// the 2048 ms mode multiplies every entry by 8, so step 67 exactly fills the memory in both modes.
extern const std::array<int32_t, numDelaySteps> calibratedDelaySteps;

// Tempo-sync notes from the longest ("1/1 D") to the shortest ("1/64"), with their lengths in
// quarter notes.
extern const std::array<const char*, numSyncNotes> syncNoteNames;
extern const std::array<double, numSyncNotes> syncNoteBeats;

// All of these are pure and allocation-free; any thread may call them.
double getSyncNoteBeats (int index) noexcept;               // index clamped to 0..18
double syncNoteToMs (int index, double bpm) noexcept;       // tempo of 0 or below counts as 1 BPM
int stepToSyncNote (int step) noexcept;                     // 67 -> 0 ("1/1 D"), 1 -> 18 ("1/64")
int normalisedToSyncNote (float normalised) noexcept;       // LFO rate in sync mode
double getCalibratedStepMs (int step) noexcept;             // step clamped to 1..67

// Delay time of one tap in ms before ADJUST and modulation: the synced note length at the tempo,
// or the calibrated step (times 8 in the 2048 ms mode, ramMode 1).
double tapDelayMs (int step, bool synced, double bpm, int ramMode) noexcept;

// One snapshot of every value the engine reads, filled by the render routine once per sub-block.
// A plain record copied by value; switch fields hold 0 or 1.
struct EngineParams
{
    EngineParams() = default;

    float inMixIn = 0.75f;
    float inMixAux = 0.0f;
    float inMixMaster = 0.75f;
    float recircA = 0.0f;
    float recircB = 0.0f;
    uint8_t inGain20dB = 0;
    uint8_t auxGain20dB = 0;
    float outMixIn = 0.593f;
    float outMixAux = 0.0f;
    float outMixA = 0.8f;
    float outMixB = 0.6f;
    float outMixMaster = 1.0f;
    float panA = -1.0f;
    float panB = 1.0f;
    uint8_t echoBusEnabled = 0;
    int32_t echoFirstChannel = -1;
    int32_t echoNumChannels = 0;
    int32_t delayAStep = 60;
    int32_t delayBStep = 67;
    float adjust = 0.0f;              // percent, already sign-inverted by the render
    uint8_t delaySync = 0;
    int32_t multiply = 1;             // 1, 2, 4 or 8
    int32_t ramMode = 1;              // 0 = "256 ms", 1 = "2048 ms"
    int32_t emulation = 1;            // 0 = Hardware, 1 = Modern
    int32_t algorithm = 0;            // Classic, Reverb, Parallel, Series, Ping-Pong, Criss-X
    float rolloffA = 15000.0f;
    float rolloffB = 15000.0f;
    float lowCutA = 0.0f;
    float lowCutB = 0.0f;
    uint8_t phaseIn = 0;
    uint8_t phaseA = 0;
    uint8_t phaseB = 0;
    float lfoDepth = 0.0f;
    float lfoRate = 1.0f;
    int32_t lfoShape = 1;             // Ramp, Triangle, Square, Sine
    uint8_t lfoSync = 0;
    float lfoRateNormalised = 0.0f;
    double bpm = 120.0;
    double ppqPosition = 0.0;
    uint8_t isPlaying = 0;
    uint8_t hold = 0;
    uint8_t mute = 0;
    uint8_t delayBypass = 0;
    uint8_t sidechainEnable = 0;
    uint8_t holdCut = 0;
    uint8_t delayBypassClears = 0;
    uint8_t muteOutA = 0;
    uint8_t muteOutB = 0;
    float pitch = 0.0f;               // semitones
    float tune = 0.0f;                // cents
    float glideMs = 150.0f;
    uint8_t snapMode = 0;
    uint8_t reverse = 0;
    float trimStart = 0.0f;
    float trimEnd = 1.0f;
    uint8_t triggerFire = 0;
    int32_t triggerMode = 0;          // 0 = Layer, 1 = Solo
    float triggerGain = 0.0f;         // dB
    uint8_t triggerSend = 0;
    uint8_t gridLockHold = 0;
    uint8_t gridLockMute = 0;
    uint8_t gridLockTrigger = 0;
    double gridBeats = 0.25;
    uint8_t paramJump = 0;
    uint8_t paramJumpStart = 0;
};
