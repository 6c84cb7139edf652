#pragma once

#include "engine/TapeTransport.h"

#include <vector>

//==================================================================================================
// The modulation swing preview of the DEPTH help line: how far the VCO swings the pitch of one
// tap's echoes, in cents (1200 log2 of the highest over the lowest playback speed over one LFO
// period). MODERN is modelled as a read position that follows the LFO under slew limits; HARDWARE
// as a varispeed tape on the engine's tape-speed curve, where an echo's pitch is the tape speed
// when it is read over the speed when it was written.
//
// The results of the last request are kept; a request with the same inputs for both taps costs two
// comparisons, so the help line can ask on every panel tick. Message thread, on demand; nothing
// here touches the audio thread.

// What one tap's swing depends on.
struct SwingInputs
{
    bool modern = false;            // EMULATION MODERN; else HARDWARE
    int shape = 1;                  // 0 ramp, 1 triangle, 2 square, 3 sine
    int multiply = 1;               // memory speed factor 1, 2, 4 or 8
    int ramIndex = 0;               // 0: 256 ms memory, 1: 2048 ms
    double depth = 0.0;             // 0..1
    double rateHz = 1.0;
    double adjustPercent = 0.0;     // -50..50, the negated ADJUST value
    double delayMs = 0.0;           // the tap's delay before ADJUST and modulation

    bool operator== (const SwingInputs&) const = default;
};

// A tap's delay time in ms for the swing: the synced note's length at the tempo, or the
// calibrated step (times 8 in the 2048 ms memory); the multiply factor is not applied.
double getDelayTimeMs (int step, bool synced, int ramIndex, double bpm) noexcept;

class SwingCache
{
public:
    static constexpr int uniformPoints = 512;
    static constexpr int edgePoints = 48;

    SwingCache() = default;

    // The swings of tap A and tap B in whole cents: the kept ones when both inputs equal the kept
    // inputs exactly, else computed afresh and kept.
    struct Swings { int centsA = 0, centsB = 0; };
    Swings get (const SwingInputs& tapA, const SwingInputs& tapB);

    // How many times get has computed (not answered from what it kept).
    int getComputationCount() const noexcept { return computations; }

    // One tap's swing in cents, unrounded; 0 without depth or delay.
    double computeSwingCents (const SwingInputs& inputs) const;
    static double computeSwingCentsModern (const SwingInputs& inputs);
    double computeSwingCentsHardware (const SwingInputs& inputs) const;

    // The times (in samples) one period is evaluated at: 512 uniform points and, for the ramp's
    // edge (and the square's two), up to 48 more spread over 2 x edgeSpan after it; sorted, with
    // the period appended. Returns the count without that last point.
    static int buildSamplePoints (std::vector<double>& points, double period, int shape, double edgeSpan);

    // The LFO's waveform at phase x (periods; taken modulo 1), -1..1.
    static double waveform (int shape, double x) noexcept;

private:
    SwingInputs keptA, keptB;
    Swings kept;
    bool valid = false;
    int computations = 0;

    // Only its speed curve and the curve's inverse are used: no history.
    TapeTransport tapeCurve;
};
