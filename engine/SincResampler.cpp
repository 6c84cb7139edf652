#include "engine/SincResampler.h"

#include "engine/DoublePair.h"
#include "engine/SignalHelpers.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace
{
    using Pair = DoublePair;   // the input window starts anywhere: loads are unaligned

    constexpr double kaiserBeta = 8.6;
    constexpr double internalNyquist = 16000.0;

    double sanitiseRate (double rate) noexcept
    {
        if (! (rate > 0.0) || ! std::isfinite (rate))
            return internalSampleRate;

        return std::clamp (rate, 1.0, 1.0e7);
    }

    // Kaiser length for 86.74 dB stop-band attenuation over an 8000 Hz transition band:
    // M = (A - 7.95) / (2.285 * delta-omega), with delta-omega = 2 pi 8000 / rate.
    int halfTapsForRate (double rate) noexcept
    {
        const auto m = (int) std::ceil (78.73992740471869 / (50265.48245743669 / rate * 2.285));
        const int n = (m + 1) / 2;
        return n < 5 ? 4 : n;
    }

    // The end of a kernel pass over one stream: the last two taps (when the kernel is not a
    // multiple of four long) into the first partial sum, then the two partial sums and their lanes.
    inline double finishSum (Pair a0, Pair a1, const double* kernel, const double* x, int k, int taps) noexcept
    {
        if (k < taps)
            a0 += loadPair (x + k) * loadPair (kernel + k);

        const auto a = a0 + a1;
        return a[0] + a[1];
    }

    // One kernel pass over one stream: two taps per vector (taps is always even), two partial sums
    // so that the additions do not wait on each other. The SSE2 form, the reference.
    [[gnu::always_inline]] inline double kernelSum (const double* kernel, const double* x, int taps) noexcept
    {
        Pair a0 {}, a1 {};
        int k = 0;

        for (; k + 4 <= taps; k += 4)
        {
            a0 += loadPair (x + k) * loadPair (kernel + k);
            a1 += loadPair (x + k + 2) * loadPair (kernel + k + 2);
        }

        return finishSum (a0, a1, kernel, x, k, taps);
    }
}

double besselI0 (double x) noexcept
{
    const double quarterSquare = x * x * 0.25;
    double term = 1.0;
    double sum = 1.0;

    for (int k = 1; k <= 31; ++k)
    {
        term *= quarterSquare / ((double) k * (double) k);
        sum += term;

        if (term < 1.0e-12 * sum)
            break;
    }

    return sum;
}

SincResampler::SincResampler (double source, double target)
{
    prepare (source, target);
}

SincResampler::~SincResampler() = default;

void SincResampler::prepare (double source, double target)
{
    pairLink.partner = nullptr;
    sourceRate = sanitiseRate (source);
    targetRate = sanitiseRate (target);
    ratio = sourceRate / targetRate;
    ratioWhole = (int) ratio;
    ratioFraction = ratio - ratioWhole;   // exact
    halfTaps = halfTapsForRate (sourceRate);
    cutoff = std::clamp (internalNyquist / (sourceRate * 0.5), 0.05, 1.0);
    taps = 2 * halfTaps;
    delayOffset = 0.0;

    buildPhaseTable();
    choosePhases();

    historySize = taps + 10;
    sizeWorkBuffer();
    reset();
}

void SincResampler::reserve (int maxBlock)
{
    pairLink.partner = nullptr;
    maxInputBlock = std::max (16, maxBlock);
    sizeWorkBuffer();
    reset();
}

void SincResampler::sizeWorkBuffer()
{
    // Room for the history, one block of input that a short maxOut left unread, the block, and
    // the samples that went stale since history was last moved to the front.
    work.assign ((size_t) historySize + 2 * (size_t) maxInputBlock + (size_t) staleRoom, 0.0);
}

void SincResampler::reset() noexcept
{
    pairLink.partner = nullptr;
    std::fill (work.begin(), work.end(), 0.0);
    historyLength = historySize;
    staleLength = 0;
    readBase = halfTaps + 8;
    readFraction = 0.0;
    phaseIndex = 0;
    silentFrom = 0;
}

void SincResampler::buildPhaseTable()
{
    phaseTable.assign ((size_t) (numPhases + 1) * (size_t) taps, 0.0);

    const double n = halfTaps;
    const double windowNorm = 1.0 / besselI0 (kaiserBeta);

    for (int i = 0; i <= numPhases; ++i)
    {
        double* row = phaseTable.data() + (size_t) i * (size_t) taps;
        double sum = 0.0;

        for (int j = 0; j < taps; ++j)
        {
            const double f = j - n + 1.0 - i / (double) numPhases;

            if (std::abs (f) > n)
                continue;

            const double angle = cutoff * std::numbers::pi * f;
            const double s = std::abs (angle) < 1.0e-9 ? 1.0 : std::sin (angle) / angle;
            const double r = f / n;
            const double w = besselI0 (kaiserBeta * std::sqrt (std::max (1.0 - r * r, 0.0))) * windowNorm;
            row[j] = w * s;
            sum += row[j];
        }

        // Unity gain at DC for every phase, so a constant input stays constant.
        if (sum != 0.0)
            for (int j = 0; j < taps; ++j)
                row[j] /= sum;
    }
}

void SincResampler::choosePhases()
{
    phaseCount = 0;
    blendedForOffset = -1.0;

    if (sourceRate != std::floor (sourceRate) || targetRate != std::floor (targetRate))
        return;

    const auto source = (int64_t) sourceRate, target = (int64_t) targetRate;
    const auto divisor = std::gcd (source, target);
    const auto denominator = target / divisor;

    if (denominator > maxBlendedPhases)
        return;

    phaseCount = (int32_t) denominator;
    phaseStep = (int32_t) ((source / divisor) % denominator);
    ratioWhole = (int32_t) ((source / divisor) / denominator);
    blendedKernels.assign ((size_t) phaseCount * (size_t) taps, 0.0);
    blendedShifts.assign ((size_t) phaseCount, 0);
}

void SincResampler::blendKernels() noexcept
{
    for (int f = 0; f < phaseCount; ++f)
    {
        // The read position's fraction less the delay offset, split as render splits it.
        const double p = (double) f / (double) phaseCount - delayOffset;
        const int truncated = (int) p;
        const int whole = truncated - (p < truncated ? 1 : 0);   // floor
        const double phase = (p - whole) * numPhases;
        const int rowIndex = std::min ((int) phase, numPhases - 1);
        const double blend = phase - rowIndex;

        const double* r0 = phaseTable.data() + (size_t) rowIndex * (size_t) taps;
        const double* r1 = r0 + taps;
        double* kernel = blendedKernels.data() + (size_t) f * (size_t) taps;

        for (int j = 0; j < taps; ++j)
            kernel[j] = r0[j] + (r1[j] - r0[j]) * blend;

        blendedShifts[(size_t) f] = whole;
    }

    blendedForOffset = delayOffset;
}

inline double SincResampler::blendedSample (int baseIndex, int phase) const noexcept
{
    const int first = baseIndex - halfTaps + 1;

    if (first >= silentFrom)
        return 0.0;

    return kernelSum (blendedKernels.data() + (size_t) phase * (size_t) taps, work.data() + first, taps);
}

inline double SincResampler::interpolate (int baseIndex, double fraction) const noexcept
{
    // A kernel over exact zeros sums to +0 whatever its coefficients.
    if (baseIndex - halfTaps + 1 >= silentFrom)
        return 0.0;

    const double phase = fraction * numPhases;
    const int rowIndex = std::min ((int) phase, numPhases - 1);   // phase >= 0: truncation is floor
    const double blend = phase - rowIndex;

    const double* x = work.data() + (baseIndex - halfTaps + 1);
    const double* r0 = phaseTable.data() + (size_t) rowIndex * (size_t) taps;
    const double* r1 = r0 + taps;

    // Both phases in one pass over the input, two taps per vector (taps is always even), with
    // two partial sums per phase so that the additions do not wait on each other.
    Pair a0 {}, a1 {}, b0 {}, b1 {};
    int k = 0;

    for (; k + 4 <= taps; k += 4)
    {
        const auto xl = loadPair (x + k), xh = loadPair (x + k + 2);
        a0 += xl * loadPair (r0 + k);
        a1 += xh * loadPair (r0 + k + 2);
        b0 += xl * loadPair (r1 + k);
        b1 += xh * loadPair (r1 + k + 2);
    }

    if (k < taps)
    {
        const auto xl = loadPair (x + k);
        a0 += xl * loadPair (r0 + k);
        b0 += xl * loadPair (r1 + k);
    }

    const auto a = a0 + a1, b = b0 + b1;
    const double s0 = a[0] + a[1];
    const double s1 = b[0] + b[1];
    return s0 + (s1 - s0) * blend;
}

int SincResampler::render (double* out, int maxOut, int available) noexcept
{
    // The kernel reaches halfTaps samples past the read position.
    const int lastBase = available - halfTaps - 1;
    int base = readBase;
    double fraction = readFraction;
    int written = 0;

    while (written < maxOut && (base < lastBase || (base == lastBase && fraction == 0.0)))
    {
        // base >= halfTaps + 8 and delayOffset <= 8, so the kernel starts inside the buffer.
        const double p = fraction - delayOffset;
        const int truncated = (int) p;
        const int whole = truncated - (p < truncated ? 1 : 0);   // floor
        out[written++] = interpolate (base + whole, p - whole);

        fraction += ratioFraction;
        const int carry = fraction >= 1.0 ? 1 : 0;
        fraction -= carry;
        base += ratioWhole + carry;
    }

    readBase = base;
    readFraction = fraction;
    return written;
}

int SincResampler::renderBlended (double* out, int maxOut, int available) noexcept
{
    if (blendedForOffset != delayOffset)
        blendKernels();

    const int lastBase = available - halfTaps - 1;
    int base = readBase;
    int phase = phaseIndex;
    int written = 0;

    while (written < maxOut && (base < lastBase || (base == lastBase && phase == 0)))
    {
        out[written++] = blendedSample (base + blendedShifts[(size_t) phase], phase);

        phase += phaseStep;
        const int carry = phase >= phaseCount ? 1 : 0;
        phase -= carry * phaseCount;
        base += ratioWhole + carry;
    }

    readBase = base;
    phaseIndex = phase;
    return written;
}

__attribute__ ((always_inline)) inline void SincResampler::noteSilence (int from, int available) noexcept
{
    int last = available;

    while (last > from && work[(size_t) last - 1] == 0.0)
        --last;

    // All new samples zero: the silence before them (if any) goes on.
    if (last > from)
        silentFrom = last;
}

__attribute__ ((always_inline)) inline int SincResampler::historyToDrop (int available) const noexcept
{
    const int startBase = halfTaps + 8;
    const int maxHistory = historySize + maxInputBlock;

    // Normally everything but the last historySize samples goes. When maxOut stopped the call
    // early, the samples the read position still needs stay too, unless that would overflow the
    // buffer; then the oldest unread input is dropped and reading resumes at the oldest kept.
    const int unread = readBase - startBase;
    return std::max (std::min (available - historySize, unread), available - maxHistory);
}

__attribute__ ((always_inline)) inline void SincResampler::dropHistory (int drop, int available) noexcept
{
    const int startBase = halfTaps + 8;

    // The dropped samples (those that went stale before included) stay in front of the history
    // until there are too many of them.
    const int moved = drop > staleRoom ? drop : 0;

    if (moved > 0)
        std::memmove (work.data(), work.data() + moved, (size_t) (available - moved) * sizeof (double));

    staleLength = drop - moved;
    historyLength = available - moved;
    readBase -= moved;
    silentFrom = std::max (staleLength, silentFrom - moved);

    if (readBase < startBase + staleLength)
    {
        readBase = startBase + staleLength;
        readFraction = 0.0;
        phaseIndex = 0;
    }
}

__attribute__ ((always_inline)) inline void SincResampler::takeInput (const double* in, int chunk) noexcept
{
    // Input written in place (see inputSpace) is already where it goes.
    double* const space = work.data() + historyLength;

    if (in != space)
        std::copy_n (in, chunk, space);
}

void SincResampler::keepHistory (int available) noexcept
{
    dropHistory (historyToDrop (available), available);
}

int SincResampler::process (double* out, int maxOut, const double* in, int numIn) noexcept
{
    if (numIn <= 0 || in == nullptr)
        return 0;

    if (out == nullptr)
        maxOut = 0;

    pairLink.partner = nullptr;

    int written = 0;

    while (numIn > 0)
    {
        // keepHistory leaves at most historySize + maxInputBlock samples, so there is room for at
        // least one reserved block each time round.
        const int chunk = std::min (numIn, roomForInput());
        takeInput (in, chunk);

        const int available = historyLength + chunk;
        noteSilence (historyLength, available);

        const int room = std::max (0, maxOut - written);
        written += phaseCount > 0 ? renderBlended (out + written, room, available) : render (out + written, room, available);
        keepHistory (available);

        in += chunk;
        numIn -= chunk;
    }

    return written;
}

//==============================================================================
__attribute__ ((always_inline)) inline bool SincResampler::runsInStepWith (const SincResampler& other) const noexcept
{
    return phaseCount > 0 && phaseCount == other.phaseCount && phaseStep == other.phaseStep
        && ratioWhole == other.ratioWhole && taps == other.taps && halfTaps == other.halfTaps
        && readBase == other.readBase && phaseIndex == other.phaseIndex && historyLength == other.historyLength
        && staleLength == other.staleLength
        && historySize == other.historySize && maxInputBlock == other.maxInputBlock
        && delayOffset == other.delayOffset && work.size() == other.work.size();
}

namespace
{
    // The end of a kernel pass over two streams: the last two taps (when the kernel is not a
    // multiple of four long) into the first partial sums, then the two partial sums and their lanes.
    inline void finishPairSums (Pair a0, Pair a1, Pair b0, Pair b1, const double* kernel, const double* x,
                                const double* y, int k, int taps, double& sumX, double& sumY) noexcept
    {
        if (k < taps)
        {
            const auto kl = loadPair (kernel + k);
            a0 += loadPair (x + k) * kl;
            b0 += loadPair (y + k) * kl;
        }

        const auto a = a0 + a1, b = b0 + b1;
        sumX = a[0] + a[1];
        sumY = b[0] + b[1];
    }

    // One kernel pass over two streams, each summed as blendedSample sums it: two taps per vector
    // (taps is always even), two partial sums, the last two taps into the first, then the two
    // sums and their lanes. The SSE2 form, the reference.
    struct PairSums
    {
        [[gnu::always_inline]] static void run (const double* kernel, const double* x, const double* y, int taps, double& sumX,
                         double& sumY) noexcept
        {
            Pair a0 {}, a1 {}, b0 {}, b1 {};
            int k = 0;

            for (; k + 4 <= taps; k += 4)
            {
                const auto kl = loadPair (kernel + k), kh = loadPair (kernel + k + 2);
                a0 += loadPair (x + k) * kl;
                a1 += loadPair (x + k + 2) * kh;
                b0 += loadPair (y + k) * kl;
                b1 += loadPair (y + k + 2) * kh;
            }

            finishPairSums (a0, a1, b0, b1, kernel, x, y, k, taps, sumX, sumY);
        }

        [[gnu::always_inline]] static double single (const double* kernel, const double* x, int taps) noexcept
        {
            return kernelSum (kernel, x, taps);
        }
    };
}

template <typename Sums, int fixedTaps>
__attribute__ ((always_inline)) inline int SincResampler::renderBlendedPairWith (SincResampler& first, SincResampler& second, double* outFirst,
                                                 double* outSecond, int maxOut, int available) noexcept
{
    for (auto* r : { &first, &second })
        if (r->blendedForOffset != r->delayOffset)
            r->blendKernels();

    const int halfTaps = first.halfTaps, taps = fixedTaps > 0 ? fixedTaps : first.taps;
    const int lastBase = available - halfTaps - 1;
    int base = first.readBase;
    int phase = first.phaseIndex;
    int written = 0;

    while (written < maxOut && (base < lastBase || (base == lastBase && phase == 0)))
    {
        const int start = base + first.blendedShifts[(size_t) phase] - halfTaps + 1;
        const bool silentFirst = start >= first.silentFrom, silentSecond = start >= second.silentFrom;

        if (silentFirst || silentSecond)
        {
            // One pass at most: what blendedSample gives for each on its own.
            const size_t row = (size_t) phase * (size_t) taps;
            outFirst[written] = silentFirst ? 0.0 : Sums::single (first.blendedKernels.data() + row, first.work.data() + start, taps);
            outSecond[written] = silentSecond ? 0.0 : Sums::single (second.blendedKernels.data() + row, second.work.data() + start, taps);
        }
        else
        {
            // One pass over the kernel for both streams.
            const double* kernel = first.blendedKernels.data() + (size_t) phase * (size_t) taps;
            Sums::run (kernel, first.work.data() + start, second.work.data() + start, taps, outFirst[written],
                       outSecond[written]);
        }

        ++written;
        phase += first.phaseStep;
        const int carry = phase >= first.phaseCount ? 1 : 0;
        phase -= carry * first.phaseCount;
        base += first.ratioWhole + carry;
    }

    for (auto* r : { &first, &second })
    {
        r->readBase = base;
        r->phaseIndex = phase;
    }

    return written;
}

// The kernels of the engine's usual rates (44.1 and 48 kHz into 32 kHz, 32 kHz out) as lengths known
// when compiling, so that each pass over them is unrolled whole; the same sums in the same order.
template <typename Sums>
__attribute__ ((always_inline)) inline int SincResampler::renderBlendedPairOfLength (SincResampler& first, SincResampler& second,
                                                     double* outFirst, double* outSecond, int maxOut, int available) noexcept
{
    switch (first.taps)
    {
        case 22: return renderBlendedPairWith<Sums, 22> (first, second, outFirst, outSecond, maxOut, available);
        case 32: return renderBlendedPairWith<Sums, 32> (first, second, outFirst, outSecond, maxOut, available);
        case 34: return renderBlendedPairWith<Sums, 34> (first, second, outFirst, outSecond, maxOut, available);
        default: return renderBlendedPairWith<Sums, 0> (first, second, outFirst, outSecond, maxOut, available);
    }
}

#pragma GCC push_options
#pragma GCC target ("avx2")

namespace
{
    // Four doubles: the low half is PairSums' first partial sum, the high half its second.
    typedef double DoubleQuad __attribute__ ((vector_size (32)));

    // PairSums with four taps per register: lane for lane the same products and sums.
    struct QuadSums
    {
        static void run (const double* kernel, const double* x, const double* y, int taps, double& sumX,
                         double& sumY) noexcept
        {
            DoubleQuad a {}, b {};
            int k = 0;

            for (; k + 4 <= taps; k += 4)
            {
                DoubleQuad kq, xq, yq;
                std::memcpy (&kq, kernel + k, sizeof (kq));
                std::memcpy (&xq, x + k, sizeof (xq));
                std::memcpy (&yq, y + k, sizeof (yq));
                a += xq * kq;
                b += yq * kq;
            }

            finishPairSums (Pair { a[0], a[1] }, Pair { a[2], a[3] }, Pair { b[0], b[1] }, Pair { b[2], b[3] },
                            kernel, x, y, k, taps, sumX, sumY);
        }

        // kernelSum with four taps per register.
        static double single (const double* kernel, const double* x, int taps) noexcept
        {
            DoubleQuad a {};
            int k = 0;

            for (; k + 4 <= taps; k += 4)
            {
                DoubleQuad kq, xq;
                std::memcpy (&kq, kernel + k, sizeof (kq));
                std::memcpy (&xq, x + k, sizeof (xq));
                a += xq * kq;
            }

            return finishSum (Pair { a[0], a[1] }, Pair { a[2], a[3] }, kernel, x, k, taps);
        }
    };
}

__attribute__ ((flatten)) int SincResampler::renderBlendedPairWide (SincResampler& first, SincResampler& second, double* outFirst,
                                          double* outSecond, int maxOut, int available) noexcept
{
    return renderBlendedPairOfLength<QuadSums> (first, second, outFirst, outSecond, maxOut, available);
}

#pragma GCC pop_options

// Out of line, so that the choice between the two forms costs no saving of registers.
__attribute__ ((noinline)) int SincResampler::renderBlendedPairNarrow (SincResampler& first, SincResampler& second,
                                                                     double* outFirst, double* outSecond, int maxOut,
                                                                     int available) noexcept
{
    return renderBlendedPairOfLength<PairSums> (first, second, outFirst, outSecond, maxOut, available);
}

int SincResampler::renderBlendedPair (SincResampler& first, SincResampler& second, double* outFirst, double* outSecond,
                                      int maxOut, int available) noexcept
{
    if (widevectors::enabled())
        return renderBlendedPairWide (first, second, outFirst, outSecond, maxOut, available);

    return renderBlendedPairNarrow (first, second, outFirst, outSecond, maxOut, available);
}

void SincResampler::processPair (SincResampler& first, SincResampler& second, double* outFirst, double* outSecond,
                                 int maxOut, const double* inFirst, const double* inSecond, int numIn,
                                 int& writtenFirst, int& writtenSecond) noexcept
{
    const bool inStep = first.linkedWith (second) || first.runsInStepWith (second);

    if (! inStep || numIn <= 0 || inFirst == nullptr || inSecond == nullptr
        || outFirst == nullptr || outSecond == nullptr)
    {
        writtenFirst = first.process (outFirst, maxOut, inFirst, numIn);
        writtenSecond = second.process (outSecond, maxOut, inSecond, numIn);
        return;
    }

    int written = 0;

    while (numIn > 0)
    {
        const int chunk = std::min (numIn, first.roomForInput());
        const int available = first.historyLength + chunk;
        first.takeInput (inFirst, chunk);
        second.takeInput (inSecond, chunk);
        first.noteSilence (first.historyLength, available);
        second.noteSilence (second.historyLength, available);

        written += renderBlendedPair (first, second, outFirst + written, outSecond + written,
                                      std::max (0, maxOut - written), available);
        // The drop depends only on what the two share.
        const int drop = first.historyToDrop (available);
        first.dropHistory (drop, available);
        second.dropHistory (drop, available);

        inFirst += chunk;
        inSecond += chunk;
        numIn -= chunk;
    }

    writtenFirst = writtenSecond = written;
    first.pairLink.partner = &second;
    second.pairLink.partner = &first;
}
