#pragma once

#include "engine/EngineConstants.h"
#include "engine/SignalHelpers.h"

#include <cstdint>
#include <vector>

// Converts a mono stream between two sample rates with a Kaiser-windowed sinc kernel, tabulated
// at 257 sub-sample phases and blended linearly between neighbouring phases. The engine uses one
// per direction and channel between the host rate and its internal 32000 Hz.
//
// The output of a rate pair lags its input by halfTaps + 2 source samples (plus the delay offset).
// prepare and reserve may allocate; process, reset and the setters never do, whatever sizes the
// caller passes.
class SincResampler
{
public:
    explicit SincResampler (double sourceRate = 48000.0, double targetRate = internalSampleRate);
    ~SincResampler();

    SincResampler (const SincResampler&) = default;
    SincResampler& operator= (const SincResampler&) = default;
    SincResampler (SincResampler&&) noexcept = default;
    SincResampler& operator= (SincResampler&&) noexcept = default;

    // Designs the kernel for a rate pair and clears the history. Rates that are not positive and
    // finite count as 32000 Hz; the others are limited to 1 Hz..10 MHz.
    void prepare (double sourceRate, double targetRate);

    // Sizes the working buffer for input blocks of up to maxInputBlock samples (at least 16).
    // Larger blocks still work: process takes them in pieces.
    void reserve (int maxInputBlock);

    // Clears the history and puts the read position back to where prepare left it. Keeps the
    // kernel and the delay offset.
    void reset() noexcept;

    // Consumes numIn input samples and writes up to maxOut outputs; returns how many were written
    // (0 when numIn <= 0, and then nothing changes). About numIn / ratio outputs are ready per
    // call. When maxOut stops a call early, the unread input is kept and the next call continues
    // from it; a caller that keeps taking fewer outputs than are ready for longer than one
    // reserved block loses the oldest unread input.
    int process (double* out, int maxOut, const double* in, int numIn) noexcept;

    // Two resamplers prepared, reserved, reset, offset and fed alike (the engine's two taps) run as
    // one: they share the read positions and each kernel pass, each keeps its own history. The
    // results are those of two process calls, bit for bit, and so are the counts written; any
    // other pair simply makes the two calls.
    static void processPair (SincResampler& first, SincResampler& second, double* outFirst, double* outSecond,
                             int maxOut, const double* inFirst, const double* inSecond, int numIn,
                             int& writtenFirst, int& writtenSecond) noexcept;

    // Where the next call takes its input from: a caller that writes up to n samples here and
    // passes this place as the input spares the call its copy. nullptr when n samples do not fit.
    // The place holds until the resampler is next called, prepared, reserved or reset.
    double* inputSpace (int n) noexcept
    {
        return n >= 0 && n <= roomForInput() ? work.data() + historyLength : nullptr;
    }

    // Extra fractional delay of the output in source samples, limited to 0..8 (NaN counts as 0).
    void setDelayOffset (double sourceSamples) noexcept;

    double getSourceRate() const noexcept   { return sourceRate; }
    double getTargetRate() const noexcept   { return targetRate; }
    double getRatio() const noexcept        { return ratio; }
    double getCutoff() const noexcept       { return cutoff; }
    int getHalfTaps() const noexcept        { return halfTaps; }
    double getReadPosition() const noexcept { return readBase - staleLength + readPositionFraction(); }
    double getDelayOffset() const noexcept  { return delayOffset; }

    static constexpr int numPhases = 256;   // the table holds numPhases + 1 rows
    static constexpr double maxDelayOffset = 8.0;

    // Whole-number rates whose ratio reduces to a denominator up to this many read the stream at
    // that many sub-sample positions only; each gets its kernel blended once, so an output costs
    // one pass over the taps instead of one per neighbouring table row.
    static constexpr int maxBlendedPhases = 512;

private:
    double sourceRate = 48000.0;
    double targetRate = internalSampleRate;
    double ratio = 1.5;            // input samples per output sample
    double cutoff = 1.0;           // fraction of the source Nyquist frequency, 0.05..1
    int32_t halfTaps = 4;

    // The next output's position in work, in input samples, held as a whole and a fractional
    // part. Advancing the fraction by the fractional part of the ratio, apart from the whole
    // index that moves when history is dropped, makes the positions (and so the output) exactly
    // the same however the stream is cut into calls.
    int32_t readBase = 0;
    double readFraction = 0.0;     // 0 <= readFraction < 1; with exact positions (see phaseCount) 0
    int32_t ratioWhole = 1;
    double ratioFraction = 0.5;
    double delayOffset = 0.0;

    // work holds the history (historyLength samples, at least historySize) followed by the
    // block being processed. historySize = 2N + 10: the kernel's reach plus the 8-sample delay
    // offset range. The first staleLength samples of it are no longer needed: they are moved out
    // only once more than staleRoom of them gather, so that most calls copy no history. Every
    // index into work (readBase, silentFrom, historyLength) counts them.
    std::vector<double> work;
    int32_t historySize = 0;
    int32_t historyLength = 0;
    int32_t staleLength = 0;
    static constexpr int32_t staleRoom = 512;
    int32_t maxInputBlock = 512;
    int32_t taps = 8;
    std::vector<double> phaseTable;   // (numPhases + 1) rows of taps coefficients

    // Exact positions for a ratio of whole numbers wholeStep + phaseStep / phaseCount: the
    // fraction is phaseIndex / phaseCount, and each phase has its blended kernel and whole-sample
    // shift for the delay offset in force (blendedForOffset). phaseCount 0: the table blend.
    int32_t phaseCount = 0, phaseStep = 0, phaseIndex = 0;
    std::vector<double> blendedKernels;   // phaseCount rows of taps coefficients
    std::vector<int32_t> blendedShifts;
    double blendedForOffset = -1.0;

    // The fractional part of the read position: exact positions keep it as their phase only.
    double readPositionFraction() const noexcept
    {
        return phaseCount > 0 ? (double) phaseIndex / (double) phaseCount : readFraction;
    }

    // The input in work from this index on is exact zeros: outputs whose kernel lies there are 0
    // without a pass over the taps, exactly what the pass would give.
    int32_t silentFrom = 0;

    void buildPhaseTable();
    void sizeWorkBuffer();
    void choosePhases();
    void blendKernels() noexcept;
    int render (double* out, int maxOut, int available) noexcept;
    int renderBlended (double* out, int maxOut, int available) noexcept;
    void keepHistory (int available) noexcept;
    int historyToDrop (int available) const noexcept;
    void dropHistory (int drop, int available) noexcept;
    // How many input samples fit after the history: one reserved block, and one more that a
    // short maxOut left unread.
    int roomForInput() const noexcept   { return historySize + 2 * maxInputBlock - (historyLength - staleLength); }
    void noteSilence (int from, int available) noexcept;
    void takeInput (const double* in, int chunk) noexcept;
    double interpolate (int baseIndex, double fraction) const noexcept;
    double blendedSample (int baseIndex, int phase) const noexcept;
    bool runsInStepWith (const SincResampler& other) const noexcept;

    // Two resamplers that last ran as a pair and were not changed since point at each other: they
    // are still in step, as the pair's calls keep them so. Everything else that changes one
    // (prepare, reserve, reset, a new delay offset, a call of its own) unlinks it. A copy starts
    // unlinked, and a move unlinks the moved-from one too, so a link never outlives the state it
    // vouches for.
    struct PairLink
    {
        const SincResampler* partner = nullptr;

        PairLink() = default;
        PairLink (const PairLink&) noexcept {}
        PairLink (PairLink&& other) noexcept { other.partner = nullptr; }
        PairLink& operator= (const PairLink&) noexcept { partner = nullptr; return *this; }
        PairLink& operator= (PairLink&& other) noexcept { partner = other.partner = nullptr; return *this; }
    };

    PairLink pairLink;
    bool linkedWith (const SincResampler& other) const noexcept
    {
        return pairLink.partner == &other && other.pairLink.partner == this;
    }
    static int renderBlendedPair (SincResampler& first, SincResampler& second, double* outFirst, double* outSecond,
                                  int maxOut, int available) noexcept;
    // Its two forms: the kernel passes summed by Sums, and the AVX2 form (see WideVectors.h); each
    // for a kernel of fixedTaps (0: the resampler's own taps).
    template <typename Sums, int fixedTaps>
    static int renderBlendedPairWith (SincResampler& first, SincResampler& second, double* outFirst,
                                      double* outSecond, int maxOut, int available) noexcept;
    template <typename Sums>
    static int renderBlendedPairOfLength (SincResampler& first, SincResampler& second, double* outFirst,
                                          double* outSecond, int maxOut, int available) noexcept;
    static int renderBlendedPairWide (SincResampler& first, SincResampler& second, double* outFirst,
                                      double* outSecond, int maxOut, int available) noexcept;
    static int renderBlendedPairNarrow (SincResampler& first, SincResampler& second, double* outFirst,
                                        double* outSecond, int maxOut, int available) noexcept;
};

// Inline: the engine sets the output pair's offsets on every block.
inline void SincResampler::setDelayOffset (double sourceSamples) noexcept
{
    // The history holds just enough samples for offsets up to the limit; NaN counts as 0.
    const double offset = clampOrLow (sourceSamples, 0.0, maxDelayOffset);

    if (offset != delayOffset)
        pairLink.partner = nullptr;

    delayOffset = offset;
}

// Modified Bessel function of the first kind, order 0, by its power series.
double besselI0 (double x) noexcept;
