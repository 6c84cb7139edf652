#pragma once

// The emulated unit's mixing pots and the small mappings between knob positions (0..1), plain
// values (Hz, gains) and the domains in which linked pairs glide (dB, octaves). Every function is
// pure, allocation-free and callable from any thread; the engine calls them per sample.
//
// The mixing pots are 25 kOhm audio-taper pots, each loaded by a fixed resistor, so their gains
// are divider laws rather than plain dB curves. x' below means x limited to [0, 1]. A NaN argument
// gives a NaN result (the engine's smoothers refuse it), except for the dB inverses, which always
// answer a knob position.

// Wiper fraction of the audio taper at knob position x: piecewise linear through
// (0, 0), (0.25, 0.05), (0.5, 0.15), (0.75, 0.45), (1, 1).
double potTaper (double x) noexcept;

// Loaded-pot gains: 0 at knob 0, 1 at knob 1.
double inputMixGain (double x) noexcept;          // 4.3 kOhm load: Input Mix In and Aux
double recirculationGain (double x) noexcept;     // 22 kOhm load: Recirculate A and B
double outputMixDryGain (double x) noexcept;      // 11 kOhm load: Output Mix In and Aux (engine adds x10)
double outputMixTapGain (double x) noexcept;      // 56 kOhm load: Output Mix A and B (engine adds x55/28)
double outputMasterGain (double x) noexcept;      // 20 kOhm load: Output Mix Master
double inputMasterGain (double x) noexcept;       // Input Mix Master: (25000 potTaper (x) + 680) / 4300

// The knob position at which a rising law reaches a gain, found by 40 bisection steps. A target
// above the law's range answers a knob just below 1, one below it (or NaN) a knob just above 0.
double knobForGain (double targetGain, double (*law) (double) noexcept) noexcept;

// Knob positions for a gain in dB, found by 40 bisection steps. A target above the law's range
// answers a knob just below 1, one below it (or NaN) a knob just above 0.
double inputMasterKnobFromDb (double db) noexcept;    // law (25000 potTaper(k) + 680) / 4300
double outputMixTapKnobFromDb (double db) noexcept;   // law outputMixTapGain
double outputMasterKnobFromDb (double db) noexcept;   // law outputMasterGain

// Knob positions from plain values.
double rolloffHzToKnob (double hz) noexcept;      // ((hz - 800) / 14200)' ^ 0.4
double lowCutHzToKnob (double hz) noexcept;       // ((hz - 20) / 1980)' ^ 0.3
double lfoRateToKnob (double hz) noexcept;        // ((hz - 0.1) / 255.9)' ^ 0.25
double logKnob (double x) noexcept;               // ln (80 x' + 1) / ln 81: LFO Depth position

// The mapping functions of the linked smoother pairs.
inline constexpr double tapGainScale = 1.9642857142857142;   // 55 / 28

double tapGainFromKnob (double x) noexcept;             // outputMixTapGain (x) * 55/28
double tapDbFromKnob (double x) noexcept;               // dB of outputMixTapGain (x); -inf at 0
double tapGainFromDb (double db) noexcept;              // 10^(db/20) * 55/28
double recirculationGainFromKnob (double x) noexcept;   // recirculationGain (x)
double rolloffLog2FromKnob (double x) noexcept;         // log2 (rolloffHzFromKnob (x))
double lowCutLog2FromKnob (double x) noexcept;          // log2 (lowCutHzFromKnob (x))
double hzFromLog2 (double octaves) noexcept;            // 2^octaves
double rolloffKnobFromLog2 (double octaves) noexcept;   // rolloffHzToKnob (2^octaves)
double lowCutKnobFromLog2 (double octaves) noexcept;    // lowCutHzToKnob (2^octaves)
double rolloffHzFromKnob (double x) noexcept;           // 800 + 14200 x'^2.5
double lowCutHzFromKnob (double x) noexcept;            // 20 + 1980 x'^(10/3)
double bipolarFromKnob (double x) noexcept;             // 2x - 1
