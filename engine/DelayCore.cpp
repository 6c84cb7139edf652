#include "engine/DelayCore.h"

#include "engine/DoublePair.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numbers>
#include <type_traits>

namespace
{
    constexpr int kernelCentre = 7;   // taps reach 7 samples back and 8 ahead of the read position

    // Modified Bessel function of the first kind, order 0, by its power series.
    double besselI0 (double y) noexcept
    {
        double sum = 1.0, term = 1.0;

        for (int k = 1; k < 500; ++k)
        {
            const double factor = y / (2.0 * k);
            term *= factor * factor;
            sum += term;

            if (term <= 1.0e-12 * sum)
                break;
        }

        return sum;
    }

    // v modulo m, made non-negative and strictly below m (m > 0). NaN gives 0.
    inline double wrapInto (double v, double m) noexcept
    {
        if (v >= 0.0 && v < m)
            return v;

        double r = std::fmod (v, m);

        if (r < 0.0)
            r += m;

        return (r >= 0.0 && r < m) ? r : 0.0;
    }

    inline DoublePair runRolloff (DelayCore::FeedbackFilters& f, DoublePair x) noexcept
    {
        const DoublePair y = f.rolloffGain * (x + f.rolloffZero * f.rolloffIn) + f.rolloffPole * f.rolloffOut;
        f.rolloffIn = x;
        f.rolloffOut = y;
        return y;
    }

    constexpr int kernelReachAhead = DelayCore::interpolationTaps - 1 - kernelCentre;

    // Compiled for AVX2 (further below); runs of shortestRunForJoinedSections or more.
    __attribute__ ((target ("avx2"))) void runFeedbackSectionsWide (DelayCore::FeedbackFilters& f, DoublePair* samples,
                                                                   int count) noexcept;
    constexpr int shortestRunForJoinedSections = 8;

    // Runs a chain of filters over count samples in place, skewed: in step t the k-th filter
    // takes sample t - k, which the filter before it finished in step t - 1, so the filters of
    // one step do not wait for each other and neighbouring samples' work overlaps. Each filter
    // still takes its samples in order: the results are those of the chain sample by sample.
    // Only the first and last depth - 1 steps have filters without a sample; the steps between
    // run every filter without testing.
    template <typename... Filters>
    __attribute__ ((always_inline)) inline void runSkewed (DoublePair* samples, int count, Filters&&... filters) noexcept
    {
        constexpr int depth = (int) sizeof...(Filters);

        // Inlined into both loops, so that the filters' states stay in registers.
        const auto stepWithTests = [&] (int step) __attribute__ ((always_inline))
        {
            int stage = 0;
            const auto run = [samples, count, step, &stage] (auto& filter) noexcept
            {
                const int i = step - stage++;

                if (i >= 0 && i < count)
                    samples[i] = filter (samples[i]);
            };

            (run (filters), ...);
        };

        const int steps = count + depth - 1;
        int step = 0;

        for (; step < std::min (depth - 1, steps); ++step)
            stepWithTests (step);

        for (; step < count; ++step)
        {
            DoublePair* const at = samples + step;
            int stage = 0;
            const auto run = [at, &stage] (auto& filter) noexcept
            {
                DoublePair& sample = at[-(stage++)];
                sample = filter (sample);
            };

            (run (filters), ...);
        }

        for (; step < steps; ++step)
            stepWithTests (step);
    }

    inline DoublePair runLowCut (DelayCore::FeedbackFilters& f, DoublePair x) noexcept
    {
        const DoublePair h = (x - f.lowCutIn) * f.lowCutC0 - f.lowCutC1 * f.lowCutState;
        f.lowCutIn = x;
        f.lowCutState = h;
        return h;
    }
}

DelayCore::DelayCore()
{
    ditherState = { ConverterModel::randomState(), ConverterModel::randomState() };

    // The channels always hold memorySize samples, so nothing can read past them even before
    // prepare() has grown them to their working size.
    for (auto& channel : memory)
        channel.assign ((size_t) memorySize, 0.0);
}

void DelayCore::setCalibration (const CalibrationTable& table) noexcept
{
    finishTicks();
    calibration = table;
    loadCalibrationFilters();

    if (lastMultiply > 0)
        loadMultiplyFilters (lastMultiply);
}

void DelayCore::prepare()
{
    finishTicks();
    dcCoeff10 = std::exp (-62.83185307179586 / rate);
    lowCutRampStep = rampStep (1.0, rate, 0.005);
    dcCoeff7 = std::exp (-45.23893421169302 / rate);
    dcCoeff4 = std::exp (-25.132741228718345 / rate);
    ditherAmplitude = std::pow (10.0, -4.665) / 0.408;

    buildInterpolationTable();

    normDecay = std::exp (-1.0 / (rate * 0.15));
    normAttack = 1.0 - std::exp (-1.0 / (rate * 0.001));
    normRelease = 1.0 - std::exp (-1.0 / (rate * 0.05));

    if (memorySize != preparedMemorySize || memory[0].size() != (size_t) preparedMemorySize)
    {
        memorySize = preparedMemorySize;

        for (auto& channel : memory)
            channel.assign ((size_t) memorySize, 0.0);

        writePos = 0;
        loopPhase = 0.0;
        holding = false;
    }

    converter[0].prepare (rate, 0x5eed0075aull);
    converter[1].prepare (rate, 0x5eed0075bull);

    prepared = true;
    loadCalibrationFilters();

    lastMultiply = -1;
    reset();
}

void DelayCore::reset() noexcept
{
    finishTicks();
    settingsTaken = false;
    clockCounter = 0;
    readA = readB = outReadA = outReadB = 0.0;

    auto& f = feedbackFilters;
    f.rolloffIn = f.rolloffOut = f.lowCutIn = f.lowCutState = DoublePair {};

    releaseFadeCount = 0;
    playOut = false;
    normPeak = 0.0;
    normGain = 1.0;

    f.playback.clear();
    f.voicing.clear();
    recordPaths.clear();

    for (auto* blocker : { &dc10, &dc7, &dc4 })
        blocker->clear();

    ditherState = { 0x5eed0075cull, 0x5eed0075dull };

    for (auto& c : converter)
        c.reset();

    recordPeak = 0.0;
    recordLevel.envelope = 0.0;
    recordLevel.clipped = false;
}

void DelayCore::loadCalibrationFilters() noexcept
{
    const auto playback = calibration.section (CalibrationTable::playbackSection);

    recordPaths.loadRecordFilter (calibration);
    feedbackFilters.playback.setFromSection (playback);
}

void DelayCore::loadMultiplyFilters (int forMultiply) noexcept
{
    const int index = voicingIndexForMultiply (forMultiply);
    const auto snapshot = makeVoicingSnapshot (calibration.voicingSet (index));

    feedbackFilters.voicing.load (snapshot);
    recordPaths.loadMultiply (calibration, forMultiply);
}

void DelayCore::buildInterpolationTable() noexcept
{
    const double i0Beta = besselI0 (5.0);

    for (int i = 0; i < interpolationRows; ++i)
    {
        auto& row = interpolationTable[(size_t) i];
        double sum = 0.0;

        for (int k = 0; k < interpolationTaps; ++k)
        {
            const double b = (double) (k - kernelCentre) - (double) i / 256.0;
            const double s = b == 0.0 ? 1.0 : std::sin (std::numbers::pi * b) / (std::numbers::pi * b);
            const double r = b / 8.0;
            const double w = std::abs (r) < 1.0 ? besselI0 (5.0 * std::sqrt (1.0 - r * r)) / i0Beta : 0.0;
            row[(size_t) k] = s * w;
            sum += row[(size_t) k];
        }

        for (auto& entry : row)
            entry /= sum;
    }
}

void DelayCore::setRolloff (float hz, double& gain, double& zero, double& pole) const noexcept
{
    const double fc = hz >= 20.0f ? std::min ((double) hz, 0.49 * rate) : 20.0;

    pole = std::exp (-2.0 * std::numbers::pi * fc / rate);
    zero = 0.0;

    const double d = std::cos (75398.22368615503 / rate);
    const double ratio = 12000.0 / fc;
    const double c = (1.0 - 2.0 * pole * d + pole * pole) * (1.0 / (ratio * ratio + 1.0))
                   / ((1.0 - pole) * (1.0 - pole));
    const double g = 1.0 - c;

    if (std::abs (g) > 1.0e-9)
    {
        const double dd = d - c;
        const double h = dd * dd - g * g;

        if (h >= 0.0)
        {
            const double root = std::sqrt (h);
            const double first = (root - dd) / g;
            const double second = (-dd - root) / g;
            zero = std::abs (second) < std::abs (first) ? second : first;
        }
    }

    gain = (1.0 - pole) / (zero + 1.0);
}

void DelayCore::designRolloff (int tap, float hz) noexcept
{
    double gain, zero, pole;
    setRolloff (hz, gain, zero, pole);
    feedbackFilters.rolloffGain[tap] = gain;
    feedbackFilters.rolloffZero[tap] = zero;
    feedbackFilters.rolloffPole[tap] = pole;
}

inline void DelayCore::designLowCut (int tap, float lowCutHz, float rolloffHz) noexcept
{
    auto& filter = tap == 0 ? lowCutA : lowCutB;

    // Called on every sample; the design only depends on the two settings.
    if (lowCutHz == filter.designedLowCutHz && rolloffHz == filter.designedRolloffHz)
        return;

    filter.designedLowCutHz = lowCutHz;
    filter.designedRolloffHz = rolloffHz;
    filter.mixTarget = lowCutHz >= 24.0f ? 1.0 : 0.0;

    const double wanted = std::min ((double) lowCutHz, (double) rolloffHz * 0.5);
    const double fc = wanted > 24.0 ? std::min (wanted, 2000.0) : 24.0;

    if (fc == filter.madeForHz)
        return;

    filter.madeForHz = fc;
    const double k = std::tan (std::min (fc, 0.45 * rate) * std::numbers::pi / rate);
    feedbackFilters.lowCutC0[tap] = 1.0 / (k + 1.0);
    feedbackFilters.lowCutC1[tap] = (k - 1.0) / (k + 1.0);
}

void DelayCore::prepareBlock (const Controls& c) noexcept
{
    takeSampleControls (c);

    // The settings mostly stay the same from one sample to the next; the same settings again
    // change nothing.
    if (settingsTaken && sameSettings (c, settingsInForce))
        return;

    finishTicks();   // the queued samples are filtered with the settings they were queued under
    takeSettings (c);
    settingsInForce = c;
    settingsTaken = true;
}

void DelayCore::takeSettings (const Controls& c) noexcept
{
    reverse = c.reverse;
    latencyTicks = c.latencyTicks > 0.0 ? c.latencyTicks : 0.0;
    holdCut = c.holdCut;

    multiply = c.multiply <= 0 ? 1 : std::min (c.multiply, 8);
    recircA = clampOrLow (c.recircA, 0.0f, 1.2f);
    recircB = clampOrLow (c.recircB, 0.0f, 1.2f);
    algorithm = std::clamp (c.algorithm, (int) classic, (int) crissX);

    if (c.rolloffHzA != rolloffHzA)
    {
        rolloffHzA = c.rolloffHzA;
        designRolloff (0, rolloffHzA);
    }

    if (c.rolloffHzB != rolloffHzB)
    {
        rolloffHzB = c.rolloffHzB;
        designRolloff (1, rolloffHzB);
    }

    designLowCut (0, c.lowCutHzA, rolloffHzA);
    designLowCut (1, c.lowCutHzB, rolloffHzB);

    hold = c.hold;
    holdSuspended = c.holdSuspended;

    if (hold)
        playOut = false;

    if (holding && ! hold && ! holdSuspended)
        releaseHold();

    holding = hold && ! holdSuspended;

    if (multiply != lastMultiply)
    {
        lastMultiply = multiply;
        loadMultiplyFilters (multiply);
    }
}

inline double DelayCore::wrapPosition (double position) const noexcept
{
    // Delays are clamped into the memory, so one add or subtract is enough in practice; the
    // general modulo only guards direct calls with wild values.
    const double size = (double) memorySize;

    if (position < 0.0)
        position += size;
    else if (position >= size)
        position -= size;

    return (position >= 0.0 && position < size) ? position : wrapInto (position, size);
}

static_assert (DelayCore::interpolationTaps % 4 == 0, "the kernel is applied four taps at a time");

inline double DelayCore::readAt (int channel, double delay) const noexcept
{
    const int size = memorySize;

    // A whole delay inside the memory (the usual case without modulation) reads one sample: the
    // one the position arithmetic of readBetweenSamples arrives at.
    if (delay >= 1.0 && delay <= (double) size && (double) (int) delay == delay && writePos >= 0 && writePos < size)
    {
        const double* ch = memory[(size_t) (channel & 1)].data();
        const int index = writePos - (int) delay;
        return ch[index < 0 ? index + size : index];
    }

    return readBetweenSamples (channel, delay);
}

double DelayCore::readInterpolated (int channel, double delay) const noexcept
{
    return readAt (channel, delay);
}

inline const double* DelayCore::kernelWindow (const double* ch, int sample, double* wrapped) const noexcept
{
    const int size = memorySize;
    const int first = sample - kernelCentre;

    if (first >= 0 && first + interpolationTaps <= size)
        return ch + first;

    // Near either end of the memory the window wraps around: gathered into one run first.
    for (int k = 0; k < interpolationTaps; ++k)
    {
        int index = first + k;

        if (index < 0)
            index += size;
        else if (index >= size)
            index -= size;

        wrapped[k] = ch[index];
    }

    return wrapped;
}

namespace
{
    // The 16-tap kernel of a fraction of a sample, two taps per register, blended between two
    // rows of the table, and its sum over a memory window: two partial sums (taps 4j, 4j + 1 in
    // the first, 4j + 2, 4j + 3 in the second), then the two and their lanes. The SSE2 form
    // (no FMA: the same result on every x86-64 machine) is the reference.
    struct PairKernel
    {
        std::array<DoublePair, DelayCore::interpolationTaps / 2> taps;

        void blend (const double* row0, const double* row1, double amount) noexcept
        {
            const DoublePair blendAmount = splat (amount);

            for (size_t k = 0; k < taps.size(); ++k)
            {
                const DoublePair c = loadPair (row0 + 2 * k);
                taps[k] = c + (loadPair (row1 + 2 * k) - c) * blendAmount;
            }
        }

        double apply (const double* window) const noexcept
        {
            DoublePair sum0 {}, sum1 {};

            for (size_t k = 0; k < taps.size(); k += 2)
            {
                sum0 += taps[k] * loadPair (window + 2 * k);
                sum1 += taps[k + 1] * loadPair (window + 2 * k + 2);
            }

            const DoublePair sum = sum0 + sum1;
            return sum[0] + sum[1];
        }
    };
}

template <typename KernelForm>
__attribute__ ((always_inline)) inline void DelayCore::blendKernel (double fraction, KernelForm& kernel) const noexcept
{
    const double phi = fraction * 256.0;
    const int r = std::min ((int) phi, interpolationRows - 2);
    kernel.blend (interpolationTable[(size_t) r].data(), interpolationTable[(size_t) r + 1].data(), phi - (double) r);
}

template <typename KernelForm>
__attribute__ ((always_inline)) inline double DelayCore::readBetweenSamplesWith (int channel, double delay) const noexcept
{
    const double* ch = memory[(size_t) (channel & 1)].data();
    const int size = memorySize;
    const double p = wrapPosition ((double) writePos - delay);
    const int n = std::min ((int) p, size - 1);
    const double f = p - (double) n;

    if (f == 0.0)
        return ch[n];

    if (delay < 9.0)
    {
        const int next = n + 1 < size ? n + 1 : 0;
        return f * ch[next] + (1.0 - f) * ch[n];
    }

    KernelForm kernel;
    blendKernel (f, kernel);
    double wrapped[interpolationTaps];
    return kernel.apply (kernelWindow (ch, n, wrapped));
}

template <typename KernelForm>
__attribute__ ((always_inline)) inline bool DelayCore::readTwoWithOneKernelWith (int channel, double delay, double otherDelay,
                                                                                double& read, double& otherRead) const noexcept
{
    const double* ch = memory[(size_t) (channel & 1)].data();
    const int size = memorySize;
    const double p = wrapPosition ((double) writePos - delay);
    const double otherP = wrapPosition ((double) writePos - otherDelay);
    const int n = std::min ((int) p, size - 1), otherN = std::min ((int) otherP, size - 1);
    const double f = p - (double) n;

    if (f == 0.0 || f != otherP - (double) otherN)
        return false;

    KernelForm kernel;
    blendKernel (f, kernel);
    double wrapped[interpolationTaps];
    read = kernel.apply (kernelWindow (ch, n, wrapped));
    otherRead = kernel.apply (kernelWindow (ch, otherN, wrapped));
    return true;
}

__attribute__ ((always_inline)) inline bool DelayCore::twoReadsShareInsideKernel (double delay, double otherDelay, int& n,
                                                                                 int& otherN, double& f) const noexcept
{
    // The common case of two reads between samples, as readTwoWithOneKernel finds it: positions
    // that one add or subtract brings into the memory, one fraction for both, and both kernel
    // windows inside the memory.
    const int size = memorySize;
    const double sizeAsDouble = (double) size;
    const auto wrapOnce = [sizeAsDouble] (double position) noexcept
    {
        return position < 0.0 ? position + sizeAsDouble : (position >= sizeAsDouble ? position - sizeAsDouble : position);
    };
    const double p = wrapOnce ((double) writePos - delay);
    const double otherP = wrapOnce ((double) writePos - otherDelay);

    // A whole delay needs no test of its own: inside the memory its position is whole too, and
    // so is told by its fraction of zero below.
    if (! (delay >= 9.0 && otherDelay >= 9.0 && p >= 0.0 && p < sizeAsDouble && otherP >= 0.0 && otherP < sizeAsDouble))
        return false;

    n = std::min ((int) p, size - 1);
    otherN = std::min ((int) otherP, size - 1);
    f = p - (double) n;
    const auto inside = [size] (int sample) noexcept
    {
        return sample - kernelCentre >= 0 && sample - kernelCentre + interpolationTaps <= size;
    };

    return f != 0.0 && f == otherP - (double) otherN && inside (n) && inside (otherN);
}

#pragma GCC push_options
#pragma GCC target ("avx2")

namespace
{
    // PairKernel with four taps per AVX2 register: the low half of the sum register is
    // PairKernel's first partial sum, the high half its second; lane for lane the same operations.
    struct QuadKernel
    {
        static constexpr size_t registers = DelayCore::interpolationTaps / 4;
        __m256d taps[registers];

        void blend (const double* row0, const double* row1, double amount) noexcept
        {
            const __m256d blendAmount = _mm256_set1_pd (amount);

            for (size_t k = 0; k < registers; ++k)
            {
                const __m256d c = _mm256_loadu_pd (row0 + 4 * k);
                taps[k] = _mm256_add_pd (c, _mm256_mul_pd (_mm256_sub_pd (_mm256_loadu_pd (row1 + 4 * k), c), blendAmount));
            }
        }

        double apply (const double* window) const noexcept
        {
            __m256d sums = _mm256_setzero_pd();

            for (size_t k = 0; k < registers; ++k)
                sums = _mm256_add_pd (sums, _mm256_mul_pd (taps[k], _mm256_loadu_pd (window + 4 * k)));

            const __m128d sum = _mm_add_pd (_mm256_castpd256_pd128 (sums), _mm256_extractf128_pd (sums, 1));
            return _mm_cvtsd_f64 (sum) + _mm_cvtsd_f64 (_mm_unpackhi_pd (sum, sum));
        }

        // apply on two windows, the two sums reduced together in the same order.
        void applyTwo (const double* window, const double* otherWindow, double& sum, double& otherSum) const noexcept
        {
            __m256d sums = _mm256_setzero_pd(), otherSums = _mm256_setzero_pd();

            for (size_t k = 0; k < registers; ++k)
            {
                sums = _mm256_add_pd (sums, _mm256_mul_pd (taps[k], _mm256_loadu_pd (window + 4 * k)));
                otherSums = _mm256_add_pd (otherSums, _mm256_mul_pd (taps[k], _mm256_loadu_pd (otherWindow + 4 * k)));
            }

            // {low half of each} + {high half of each}, then the two lanes of each half.
            const __m256d halves = _mm256_add_pd (_mm256_permute2f128_pd (sums, otherSums, 0x20),
                                                  _mm256_permute2f128_pd (sums, otherSums, 0x31));
            const __m256d totals = _mm256_hadd_pd (halves, halves);
            sum = _mm256_cvtsd_f64 (totals);
            otherSum = _mm_cvtsd_f64 (_mm256_extractf128_pd (totals, 1));
        }
    };
}

double DelayCore::readBetweenSamplesWide (int channel, double delay) const noexcept
{
    return readBetweenSamplesWith<QuadKernel> (channel, delay);
}

bool DelayCore::readTwoWithOneKernelWide (int channel, double delay, double otherDelay, double& read,
                                          double& otherRead) const noexcept
{
    return readTwoWithOneKernelWith<QuadKernel> (channel, delay, otherDelay, read, otherRead);
}

void DelayCore::readTwoAtWide (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept
{
    int n, otherN;
    double f;

    if (! twoReadsShareInsideKernel (delay, otherDelay, n, otherN, f))
    {
        readTwoAtGeneral (channel, delay, otherDelay, read, otherRead);
        return;
    }

    const double* ch = memory[(size_t) (channel & 1)].data();
    QuadKernel kernel;
    blendKernel (f, kernel);
    kernel.applyTwo (ch + (n - kernelCentre), ch + (otherN - kernelCentre), read, otherRead);
}

#pragma GCC pop_options

double DelayCore::readBetweenSamples (int channel, double delay) const noexcept
{
    if (widevectors::enabled())
        return readBetweenSamplesWide (channel, delay);

    return readBetweenSamplesWith<PairKernel> (channel, delay);
}

bool DelayCore::readTwoWithOneKernel (int channel, double delay, double otherDelay, double& read,
                                      double& otherRead) const noexcept
{
    if (widevectors::enabled())
        return readTwoWithOneKernelWide (channel, delay, otherDelay, read, otherRead);

    return readTwoWithOneKernelWith<PairKernel> (channel, delay, otherDelay, read, otherRead);
}

inline void DelayCore::readTwoAt (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept
{
    if (widevectors::enabled())
        readTwoAtWide (channel, delay, otherDelay, read, otherRead);
    else
        readTwoAtGeneral (channel, delay, otherDelay, read, otherRead);
}

void DelayCore::readTwoAtGeneral (int channel, double delay, double otherDelay, double& read, double& otherRead) const noexcept
{
    // Two kernel reads a whole number of ticks apart (a tap's feedback and output reads) have the
    // same fraction of a sample, and so the same kernel: it is blended once.
    if ((double) (int) delay != delay && delay >= 9.0 && otherDelay >= 9.0
        && readTwoWithOneKernel (channel, delay, otherDelay, read, otherRead))
        return;

    read = readAt (channel, delay);
    otherRead = readAt (channel, otherDelay);
}

DelayCore::ReadPlan DelayCore::planReads (double delay) const noexcept
{
    ReadPlan plan;
    plan.delay = delay;
    plan.latency = latencyTicks;
    plan.size = memorySize;
    plan.made = true;
    plan.outDelay = outputDelay (delay);

    // The test readAt makes before its one-sample read.
    const auto wholeInside = [this] (double d) noexcept
    {
        return d >= 1.0 && d <= (double) memorySize && (double) (int) d == d;
    };

    plan.whole = wholeInside (delay) && wholeInside (plan.outDelay);
    plan.feedbackOffset = plan.whole ? (int) delay : 0;
    plan.outputOffset = plan.whole ? (int) plan.outDelay : 0;
    return plan;
}

inline void DelayCore::readChannel (int channel, double delay, ReadPlan& plan, double& read, double& outRead) noexcept
{
    // The delays and the latency stay the same for long stretches, and whole delays read one
    // sample each: the samples readAt would read, without its test on every tick.
    const int size = memorySize;

    if (plan.whole && delay == plan.delay && latencyTicks == plan.latency && size == plan.size
        && writePos >= 0 && writePos < size)
    {
        const double* ch = memory[(size_t) channel].data();
        const auto wrapped = [size] (int index) noexcept { return index < 0 ? index + size : index; };
        read = ch[wrapped (writePos - plan.feedbackOffset)];
        outRead = plan.outDelay == delay ? read : ch[wrapped (writePos - plan.outputOffset)];
        return;
    }

    // A delay that moves every tick (the LFO), with output latency, on the wide path: what
    // readChannelWithoutPlan does then, without its call.
    if (delay != plan.delay && widevectors::enabled())
    {
        const double outDelay = outputDelay (delay);

        if (outDelay != delay)
        {
            forgetPlan (plan, delay);
            readTwoAtWide (channel, delay, outDelay, read, outRead);
            return;
        }
    }

    readChannelWithoutPlan (channel, delay, plan, read, outRead);
}

inline void DelayCore::forgetPlan (ReadPlan& plan, double delay) const noexcept
{
    plan.delay = delay;
    plan.latency = latencyTicks;
    plan.size = memorySize;
    plan.made = plan.whole = false;
}

void DelayCore::readChannelWithoutPlan (int channel, double delay, ReadPlan& plan, double& read, double& outRead) noexcept
{
    const bool sameDelay = delay == plan.delay && latencyTicks == plan.latency && memorySize == plan.size;

    if (sameDelay && ! plan.made)
    {
        plan = planReads (delay);
    }
    else if (! sameDelay)
    {
        // A delay that moves (modulation) is read without a plan; one that stays gets its plan on
        // its second tick.
        forgetPlan (plan, delay);
    }

    const double outDelay = plan.made ? plan.outDelay : outputDelay (delay);
    readBoth (channel, delay, outDelay, read, outRead);
}

inline void DelayCore::readBoth (int channel, double delay, double outDelay, double& read, double& outRead) const noexcept
{
    // Without output latency both reads of a channel are the same read.
    if (outDelay == delay)
        outRead = read = readAt (channel, delay);
    else
        readTwoAt (channel, delay, outDelay, read, outRead);
}

inline void DelayCore::readLive() noexcept
{
    readChannel (0, delayA, readPlans[0], readA, outReadA);
    readChannel (1, delayB, readPlans[1], readB, outReadB);

    if (releaseFadeCount > 0 || playOut)
        blendHeldLoopIntoReads (outputDelay (delayA), outputDelay (delayB));
}

void DelayCore::blendHeldLoopIntoReads (double outDelayA, double outDelayB) noexcept
{
    // The loop's values at the four reads, in the order readA, readB, outReadA, outReadB.
    double* const reads[4] { &readA, &readB, &outReadA, &outReadB };
    double loop[4] {};
    const auto readLoop = [this, &loop] { tickHeldLoop (loopBase, loop[0], loop[1], loop[2], loop[3]); };

    if (releaseFadeCount > 0)
    {
        readLoop();
        const double share = (double) releaseFadeCount / (double) releaseFadeLength;
        --releaseFadeCount;

        for (size_t i = 0; i < 4; ++i)
            *reads[i] += (loop[i] - *reads[i]) * share;
    }

    if (playOut)
    {
        const double step = 1.0 / (double) releaseFadeLength;
        double level = 1.0;

        if (playOutCut)
            level = std::max (0.0, 1.0 - (double) playOutCount / (double) releaseFadeLength);

        loop[0] = loop[1] = loop[2] = loop[3] = 0.0;

        if (level > 0.0)
            readLoop();

        const double delays[4] { delayA, delayB, outDelayA, outDelayB };
        bool allDone = true;

        for (size_t i = 0; i < 4; ++i)
        {
            double& weight = playOutWeight[i];

            // A tap leaves the loop once the live memory holds its delay of new material.
            if ((double) playOutCount >= std::floor (delays[i]) || weight < 1.0)
                weight = std::max (0.0, weight - step);

            allDone = allDone && weight <= 0.0;
        }

        ++playOutCount;

        for (size_t i = 0; i < 4; ++i)
            *reads[i] += (level * loop[i] - *reads[i]) * playOutWeight[i];

        if (allDone)
            playOut = false;
    }
}

void DelayCore::tick (double x, double& outA, double& outB) noexcept
{
    queueTick (x, outA, outB);
    finishTicks();
}

void DelayCore::queueTick (double x, double& outA, double& outB) noexcept
{
    updateNormaliser();
    outA = outputFade * outReadA * normGain;
    outB = outputFade * outReadB * normGain;

    auto& q = queued;

    if (q.pendingWrites > 0 && clockCounter + 1 >= multiply && ! readsClearOfQueue())
        finishTicks();

    const bool memoryTick = advanceMemoryClock();
    const int i = q.count++;
    const double readGain = normGain * outputFade;
    q.feedbackIn[(size_t) i] = DoublePair { readA, readB } * readGain;
    q.x[(size_t) i] = x;
    q.master[(size_t) i] = inputMaster;
    q.pad[(size_t) i] = triggerSend;
    q.fade[(size_t) i] = inputFade;
    q.phaseSigns[(size_t) i] = DoublePair { phaseSignA, phaseSignB };

    // The write head moves now, so that the next reads see it where it would be; the sample is
    // written into its place once its filters have run.
    const bool writes = memoryTick && ! holding;
    q.writeAt[(size_t) i] = writes ? writePos : -1;

    if (writes)
    {
        ++q.pendingWrites;

        if (++writePos >= memorySize)
            writePos = 0;
    }

    if (q.count == maxQueuedTicks)
        finishTicks();
}

inline bool DelayCore::ticksRunSteady() const noexcept
{
    // Every tick a memory tick that writes, the normaliser's gain at 1, the held loop out of play.
    return algorithm != reverb && multiply == 1 && clockCounter >= 0 && ! holding && releaseFadeCount <= 0 && ! playOut;
}

void DelayCore::queueTicks (const double* x, double* outA, double* outB, int count) noexcept
{
    if (ticksRunSteady())
    {
        queueSteadyTicks<false> (x, nullptr, nullptr, outA, outB, count);
        return;
    }

    for (int i = 0; i < count; ++i)
        queueTick (x[i], outA[i], outB[i]);
}

void DelayCore::queueTicksAtDelays (const double* x, const double* delaysA, const double* delaysB, double* outA,
                                    double* outB, int count) noexcept
{
    if (ticksRunSteady())
    {
        queueSteadyTicks<true> (x, delaysA, delaysB, outA, outB, count);
        return;
    }

    for (int i = 0; i < count; ++i)
    {
        takeTapDelays (delaysA[i], delaysB[i]);   // before the outputs take their places
        queueTick (x[i], outA[i], outB[i]);
    }
}

template <bool delaysMove>
void DelayCore::queueSteadyTicks (const double* x, const double* delaysA, const double* delaysB, double* outA,
                                  double* outB, int count) noexcept
{
    if (count <= 0)
        return;

    // What queueTick does on such ticks (a product with the normaliser's gain of 1 changes
    // nothing): nothing in the run changes the fades and gains, nor the delays unless they move,
    // so they are read once.
    normGain = 1.0;
    normPeak = 0.0;
    clockCounter = 0;
    const double fade = outputFade, master = inputMaster, pad = triggerSend, inFade = inputFade;
    const DoublePair signs { phaseSignA, phaseSignB };
    double nearest = std::min (delayA, delayB) - latencyTicks;
    auto& q = queued;

    // Once both channels' plans read whole samples, they do for the rest of the run (its delays,
    // latency and memory stay, the write head stays inside it): the plans' reads without their
    // tests.
    struct WholeRead
    {
        const double* channel = nullptr;
        int32_t feedbackOffset = 0, outputOffset = 0;
        bool sameRead = false;
    };

    std::array<WholeRead, 2> whole;
    bool readsWhole = false;
    const int size = memorySize;
    const auto wholeRead = [this, size] (const WholeRead& w, double& read, double& outRead) noexcept
    {
        const auto at = [this, size] (int offset) noexcept
        {
            const int index = writePos - offset;
            return index < 0 ? index + size : index;
        };

        read = w.channel[at (w.feedbackOffset)];
        outRead = w.sameRead ? read : w.channel[at (w.outputOffset)];
    };

    // Whether both plans read whole samples at the delays in force: the test readChannel makes.
    const auto planWholeReads = [this, size, &whole] () noexcept
    {
        const double delays[2] { delayA, delayB };
        bool both = writePos >= 0 && writePos < size;

        for (size_t c = 0; c < 2; ++c)
        {
            const ReadPlan& plan = readPlans[c];
            both = both && plan.whole && plan.delay == delays[c] && plan.latency == latencyTicks && plan.size == size;
            whole[c] = { memory[c].data(), plan.feedbackOffset, plan.outputOffset, plan.outDelay == delays[c] };
        }

        return both;
    };

    // Mostly the plans are made already, before the first tick.
    if constexpr (! delaysMove)
        readsWhole = planWholeReads();

    for (int t = 0; t < count; ++t)
    {
        if constexpr (delaysMove)
        {
            takeTapDelays (delaysA[t], delaysB[t]);   // before the outputs take their places
            nearest = std::min (delayA, delayB) - latencyTicks;
        }

        outA[t] = fade * outReadA;
        outB[t] = fade * outReadB;

        // readsClearOfQueue's test, with the latency (and resting delays) taken once.
        if (q.pendingWrites > 0 && ! queueClearOf (nearest))
            finishTicks();

        if (! delaysMove && readsWhole)
        {
            wholeRead (whole[0], readA, outReadA);
            wholeRead (whole[1], readB, outReadB);
        }
        else
        {
            readChannel (0, delayA, readPlans[0], readA, outReadA);
            readChannel (1, delayB, readPlans[1], readB, outReadB);

            if constexpr (! delaysMove)
                readsWhole = planWholeReads();
        }

        // Each read was just stored on its own: scaled one by one, they need not wait for both
        // stores to be loaded as a pair.
        const int i = q.count++;
        const double feedbackA = readA * fade, feedbackB = readB * fade;
        q.feedbackIn[(size_t) i] = DoublePair { feedbackA, feedbackB };
        q.x[(size_t) i] = x[t];
        q.master[(size_t) i] = master;
        q.pad[(size_t) i] = pad;
        q.fade[(size_t) i] = inFade;
        q.phaseSigns[(size_t) i] = signs;
        q.writeAt[(size_t) i] = writePos;
        ++q.pendingWrites;

        if (++writePos >= memorySize)
            writePos = 0;

        if (q.count == maxQueuedTicks)
            finishTicks();
    }
}

inline bool DelayCore::readsClearOfQueue() const noexcept
{
    // The memory tick about to come reads no sample still queued: the last pendingWrites
    // samples behind the write head are not yet written, and a read at delay d reaches at most
    // 8 samples past the one d behind (the kernel). The held loop's reads are not bounded so.
    if (holding || releaseFadeCount > 0 || playOut)
        return false;

    return queueClearOf (std::min (delayA, delayB) - latencyTicks);
}

inline bool DelayCore::queueClearOf (double nearest) const noexcept
{
    // A read at delay nearest (the latency taken off) reaches no sample still queued.
    return nearest >= (double) (queued.pendingWrites + kernelReachAhead + 1);
}

void DelayCore::finishTicks() noexcept
{
    const int count = queued.count;

    if (count == 0)
        return;

    runQueuedFeedback (count);
    recordQueued (count);
    queued.count = queued.pendingWrites = 0;
}

inline void DelayCore::updateNormaliser() noexcept
{
    // REVERB level normaliser, from the reads of the previous memory tick: fast attack, held
    // peak, slow release.
    if (algorithm == reverb)
    {
        double peak = greaterOf (std::abs (readA + readB), std::abs (outReadA + outReadB));

        if (peak <= normPeak)
            peak = normPeak * normDecay;

        normPeak = peak;
        const double target = peak > 0.5 ? 0.5 / peak : 1.0;
        normGain += (target - normGain) * (target < normGain ? normAttack : normRelease);
    }
    else
    {
        normGain = 1.0;
        normPeak = 0.0;
    }
}

inline bool DelayCore::advanceMemoryClock() noexcept
{
    // Between memory ticks the reads hold their values.
    if (++clockCounter < multiply)
        return false;

    clockCounter = 0;

    if (holding)
        tickHeldLoop (heldWindowStart(), readA, readB, outReadA, outReadB);
    else
        readLive();

    return true;
}

void DelayCore::runQueuedFeedback (int count) noexcept
{
    // As on the record path, short runs keep the sections in their own registers.
    if (count >= shortestRunForJoinedSections && widevectors::enabled())
    {
        runQueuedFeedbackWide (count);
        return;
    }

    auto& f = feedbackFilters;
    auto playback = f.playback;
    auto voicing = f.voicing;
    runSkewed (queued.feedbackIn.data(), count, [&playback] (DoublePair x) noexcept { return playback.process (x); },
               [&voicing] (DoublePair x) noexcept { return voicing.sections[0].process (x); },
               [&voicing] (DoublePair x) noexcept { return voicing.sections[1].process (x); },
               [&voicing] (DoublePair x) noexcept { return voicing.sections[2].process (x); });
    f.playback = playback;
    f.voicing = voicing;
    shapeAndRouteAll (count);
}

__attribute__ ((always_inline)) inline void DelayCore::shapeAndRouteAll (int count) noexcept
{
    // The routing is one for the whole queue, and the low cut's blend moves only while it fades
    // in or out (mostly it rests off): each case gets a loop of its own.
    const auto withRouting = [this, count] (auto blend) __attribute__ ((always_inline))
    {
        switch (algorithm)
        {
            case classic:
            case reverb:   shapeAndRouteQueued<classic, decltype (blend)::value> (count); break;
            case parallel: shapeAndRouteQueued<parallel, decltype (blend)::value> (count); break;
            case series:   shapeAndRouteQueued<series, decltype (blend)::value> (count); break;
            case pingPong: shapeAndRouteQueued<pingPong, decltype (blend)::value> (count); break;
            default:       shapeAndRouteQueued<crissX, decltype (blend)::value> (count); break;
        }
    };

    if (lowCutA.mix != lowCutA.mixTarget || lowCutB.mix != lowCutB.mixTarget)
        withRouting (std::integral_constant<int, lowCutBlendMoves> {});
    else if (lowCutA.mix > 0.0 || lowCutB.mix > 0.0)
        withRouting (std::integral_constant<int, lowCutBlendRests> {});
    else
        withRouting (std::integral_constant<int, lowCutBlendOff> {});
}

template <int routing, int lowCutBlend>
__attribute__ ((always_inline)) inline void DelayCore::shapeAndRouteQueued (int count) noexcept
{
    auto& f = feedbackFilters;
    auto& q = queued;
    const DoublePair recirculation = DoublePair { (double) recircA, (double) recircB } * recirculationScale;

    for (int i = 0; i < count; ++i)
    {
        const DoublePair voiced = q.feedbackIn[(size_t) i];

        if constexpr (routing == series)
            q.voicedA[(size_t) i] = voiced[0];

        // The low cut runs also while it is blended out, so that it blends in from a settled state.
        const DoublePair rolled = runRolloff (f, voiced);
        const DoublePair cut = runLowCut (f, rolled);
        DoublePair shaped = rolled;

        if constexpr (lowCutBlend == lowCutBlendMoves)
        {
            lowCutA.mix = stepToward (lowCutA.mix, lowCutA.mixTarget, lowCutRampStep);
            lowCutB.mix = stepToward (lowCutB.mix, lowCutB.mixTarget, lowCutRampStep);
        }

        if constexpr (lowCutBlend != lowCutBlendOff)
        {
            const DoublePair mix { lowCutA.mix, lowCutB.mix };
            shaped = selectLanes (mix > 0.0, rolled + (cut - rolled) * mix, rolled);
        }

        routeIntoMemory<routing> (i, recirculation * shaped * q.phaseSigns[(size_t) i]);
    }
}

template <int routing>
__attribute__ ((always_inline)) inline void DelayCore::routeIntoMemory (int index, DoublePair feedback) noexcept
{
    const auto i = (size_t) index;
    const double master = queued.master[i], pad = queued.pad[i], fade = queued.fade[i], x = queued.x[i];
    const double feedbackA = feedback[0], feedbackB = feedback[1];
    double channel[2];

    if constexpr (routing == classic)   // and reverb
    {
        channel[0] = (master * (x + feedbackA + feedbackB) + pad) * fade;
        channel[1] = channel[0];
    }
    else if constexpr (routing == parallel)
    {
        channel[0] = (master * (x + feedbackA) + pad) * fade;
        channel[1] = (master * (x + feedbackB) + pad) * fade;
    }
    else if constexpr (routing == series)
    {
        // Tap A's voiced signal feeds channel 1 at unity, outside the input master.
        channel[0] = (master * (x + feedbackA) + pad) * fade;
        channel[1] = (master * feedbackB + queued.phaseSigns[i][0] * queued.voicedA[i]) * fade;
    }
    else if constexpr (routing == pingPong)
    {
        channel[0] = (master * (x + feedbackB) + pad) * fade;
        channel[1] = (master * feedbackA) * fade;
    }
    else
    {
        channel[0] = (master * (x + feedbackB) + pad) * fade;
        channel[1] = (master * (x + feedbackA) + pad) * fade;
    }

    queued.toMemory[i] = DoublePair { channel[0], channel[1] };
}

#pragma GCC push_options
#pragma GCC target ("avx2")

namespace
{
    // Two biquad sections of a chain side by side in one AVX2 register (the earlier one in the
    // low half), each half exactly a BiquadSectionPair's process.
    struct SectionQuad
    {
        __m256d b0, b1, b2, a1, a2, z1, z2;

        static __m256d join (DoublePair low, DoublePair high) noexcept
        {
            return _mm256_insertf128_pd (_mm256_castpd128_pd256 ((__m128d) low), (__m128d) high, 1);
        }

        // The two sections' coefficients, with their states as a run holds them.
        SectionQuad (const BiquadSectionPair& low, const BiquadSectionPair& high, DoublePair lowZ1, DoublePair lowZ2,
                     DoublePair highZ1, DoublePair highZ2) noexcept
            : b0 (join (low.b0, high.b0)), b1 (join (low.b1, high.b1)), b2 (join (low.b2, high.b2)),
              a1 (join (low.a1, high.a1)), a2 (join (low.a2, high.a2)), z1 (join (lowZ1, highZ1)),
              z2 (join (lowZ2, highZ2))
        {
        }

        void storeStates (DoublePair& lowZ1, DoublePair& lowZ2, DoublePair& highZ1, DoublePair& highZ2) const noexcept
        {
            lowZ1 = (DoublePair) _mm256_castpd256_pd128 (z1);
            highZ1 = (DoublePair) _mm256_extractf128_pd (z1, 1);
            lowZ2 = (DoublePair) _mm256_castpd256_pd128 (z2);
            highZ2 = (DoublePair) _mm256_extractf128_pd (z2, 1);
        }

        __m256d process (__m256d x) noexcept
        {
            const __m256d y = _mm256_add_pd (_mm256_mul_pd (x, b0), z1);
            z1 = _mm256_add_pd (_mm256_sub_pd (_mm256_mul_pd (x, b1), _mm256_mul_pd (y, a1)), z2);
            z2 = _mm256_sub_pd (_mm256_mul_pd (x, b2), _mm256_mul_pd (y, a2));
            return y;
        }
    };

    // A chain of four or five biquad sections over count samples in place (count of at least the
    // depth), skewed as runSkewed runs them: in step t section k takes sample t - k. The steps
    // where every section has a sample run sections 0 to 3 two to a register (and a fifth in a
    // register of its own); the few steps at either end, where some have none, run the sections
    // that have one on their own. Each section takes the same samples in the same order: the
    // results are those of the chain sample by sample.
    template <int depth>
    __attribute__ ((always_inline)) inline void runSectionsJoined (const std::array<BiquadSectionPair*, depth>& sections,
                                                                 DoublePair* samples, int count) noexcept
    {
        static_assert (depth == 4 || depth == 5);
        static_assert (shortestRunForJoinedSections >= depth, "the callers' runs are long enough");
        constexpr int last = depth - 1;

        // What each section gave in the step before, for the one after it; the states over the
        // run, so that they stay in registers.
        std::array<DoublePair, depth> given {}, z1, z2;

        for (size_t k = 0; k < (size_t) depth; ++k)
        {
            z1[k] = sections[k]->z1;
            z2[k] = sections[k]->z2;
        }

        const auto runSection = [&] (int k, DoublePair x) __attribute__ ((always_inline))
        {
            return sections[(size_t) k]->processWithState (x, z1[(size_t) k], z2[(size_t) k]);
        };

        // A step of the ends: the sections from `first` to `top` that have a sample, the later
        // ones first, so that each takes what the one before it gave in the step before.
        const auto partialStep = [&] (int step, int first, int top) __attribute__ ((always_inline))
        {
            for (int k = top; k >= std::max (first, 1); --k)
            {
                const DoublePair y = runSection (k, given[(size_t) k - 1]);

                if (k == last)
                    samples[step - last] = y;
                else
                    given[(size_t) k] = y;
            }

            if (first == 0)
                given[0] = runSection (0, samples[step]);
        };

        // Both ends unrolled whole, so that their states and hand-overs stay in registers.
#pragma GCC unroll 4
        for (int step = 0; step < last; ++step)
            partialStep (step, 0, step);

        SectionQuad sections01 (*sections[0], *sections[1], z1[0], z2[0], z1[1], z2[1]);
        SectionQuad sections23 (*sections[2], *sections[3], z1[2], z2[2], z1[3], z2[3]);
        __m256d out01 = SectionQuad::join (given[0], given[1]);
        __m256d out23 = SectionQuad::join (given[2], depth == 5 ? given[3] : DoublePair {});

        for (int step = last; step < count; ++step)
        {
            const __m256d in01 = _mm256_permute2f128_pd (_mm256_castpd128_pd256 ((__m128d) samples[step]), out01, 0x20);
            const __m256d in23 = _mm256_permute2f128_pd (out01, out23, 0x21);
            const DoublePair in4 = (DoublePair) _mm256_extractf128_pd (out23, 1);
            out01 = sections01.process (in01);
            out23 = sections23.process (in23);

            if constexpr (depth == 5)
                samples[step - 4] = runSection (4, in4);
            else
                samples[step - 3] = (DoublePair) _mm256_extractf128_pd (out23, 1);
        }

        sections01.storeStates (z1[0], z2[0], z1[1], z2[1]);
        sections23.storeStates (z1[2], z2[2], z1[3], z2[3]);

        given = { (DoublePair) _mm256_castpd256_pd128 (out01), (DoublePair) _mm256_extractf128_pd (out01, 1),
                  (DoublePair) _mm256_castpd256_pd128 (out23) };

        if constexpr (depth == 5)
            given[3] = (DoublePair) _mm256_extractf128_pd (out23, 1);

#pragma GCC unroll 4
        for (int step = count; step < count + last; ++step)
            partialStep (step, step - count + 1, last);

        for (size_t k = 0; k < (size_t) depth; ++k)
        {
            sections[k]->z1 = z1[k];
            sections[k]->z2 = z2[k];
        }
    }

    // The record path's five sections.
    void runRecordSectionsWide (RecordPathPair& path, DoublePair* samples, int count) noexcept
    {
        runSectionsJoined<5> ({ &path.voicing.sections[0], &path.voicing.sections[1], &path.voicing.sections[2],
                                &path.recordFilter, &path.multiplyFilter },
                              samples, count);
    }

    // The feedback's playback filter and voicing sections.
    void runFeedbackSectionsWide (DelayCore::FeedbackFilters& f, DoublePair* samples, int count) noexcept
    {
        runSectionsJoined<4> ({ &f.playback, &f.voicing.sections[0], &f.voicing.sections[1], &f.voicing.sections[2] },
                              samples, count);
    }
}

#pragma GCC pop_options

void DelayCore::recordQueued (int count) noexcept
{
    if (widevectors::enabled())
        recordQueuedWide (count);
    else
        recordQueuedWith<false> (count);
}

template <bool sectionsTwoToARegister>
__attribute__ ((always_inline)) inline void DelayCore::recordQueuedWith (int count) noexcept
{
    auto& q = queued;

    // Both DC-blocking chains run all the time, so a change of emulation starts from settled
    // states. One pass runs all three blockers (their chains do not wait for each other) and
    // keeps the output of the emulation in force.
    auto modern = dc10, first = dc7, second = dc4;
    const double c10 = dcCoeff10, c7 = dcCoeff7, c4 = dcCoeff4;

    if (hardware)
    {
        const bool sharedDither = algorithm == classic || algorithm == reverb;
        auto dither = ditherState;
        const double amplitude = ditherAmplitude;

        for (int i = 0; i < count; ++i)
        {
            const DoublePair x = q.toMemory[(size_t) i];
            modern.process (x, c10);
            const DoublePair blocked = second.process (first.process (x, c7), c4);
            const double dither0 = ConverterModel::nextTriangular (dither[0]) * amplitude;
            const double dither1 = ConverterModel::nextTriangular (dither[1]) * amplitude;
            q.toMemory[(size_t) i] = blocked + DoublePair { dither0, sharedDither ? dither0 : dither1 };
        }

        ditherState = dither;
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const DoublePair x = q.toMemory[(size_t) i];
            second.process (first.process (x, c7), c4);
            q.toMemory[(size_t) i] = modern.process (x, c10);
        }
    }

    dc10 = modern;
    dc7 = first;
    dc4 = second;

    // Short runs (a hold reads every tick, so its queue holds one) keep the sections in their
    // own registers: joining and splitting them would cost more than the run saves.
    if (sectionsTwoToARegister && count >= shortestRunForJoinedSections)
    {
        runRecordSectionsWide (recordPaths, q.toMemory.data(), count);
    }
    else
    {
        auto path = recordPaths;
        runSkewed (q.toMemory.data(), count, [&path] (DoublePair x) noexcept { return path.voicing.sections[0].process (x); },
                   [&path] (DoublePair x) noexcept { return path.voicing.sections[1].process (x); },
                   [&path] (DoublePair x) noexcept { return path.voicing.sections[2].process (x); },
                   [&path] (DoublePair x) noexcept { return path.recordFilter.process (x); },
                   [&path] (DoublePair x) noexcept { return path.multiplyFilter.process (x); });
        recordPaths = path;
    }

    convertAndWrite (count);
}

__attribute__ ((always_inline)) inline void DelayCore::convertAndWrite (int count) noexcept
{
    // The converters and the level follower work on copies over the run, so that their state
    // stays in registers from sample to sample rather than going through the core's members.
    auto first = converter[0], second = converter[1];
    auto level = recordLevel;
    double peak = recordPeak;
    const bool hardwareQuantiser = hardware;
    const bool sharedDither = algorithm == classic || algorithm == reverb;
    double* const channel0 = memory[0].data();
    double* const channel1 = memory[1].data();

    for (int i = 0; i < count; ++i)
    {
        const DoublePair recorded = queued.toMemory[(size_t) i];
        peak = greaterOf (std::abs (recorded[0]), std::abs (recorded[1]));
        level.envelope = greaterOf (peak, level.envelope * level.decay);

        if (peak >= 1.0)
            level.clipped = true;

        // The converters run on every internal sample, also between memory ticks. The core's own
        // emulation flag picks the quantiser, so the converters cannot disagree with it.
        double quantised0, quantised1;

        if (hardwareQuantiser)
        {
            quantised0 = first.quantise (recorded[0]);

            if (sharedDither)
                second.handOverDither (first.lastDither);

            quantised1 = second.quantise (recorded[1]);
        }
        else
        {
            quantised0 = first.quantiseModern (recorded[0]);
            quantised1 = second.quantiseModern (recorded[1]);
        }

        const int32_t at = queued.writeAt[(size_t) i];

        if (at >= 0)
        {
            channel0[at] = quantised0;
            channel1[at] = quantised1;
        }
    }

    converter[0] = first;
    converter[1] = second;
    recordLevel = level;
    recordPeak = peak;
}

#pragma GCC push_options
#pragma GCC target ("avx2")

// The same operations in VEX encoding (three-operand forms, fewer register copies): the same
// results bit for bit.
void DelayCore::recordQueuedWide (int count) noexcept
{
    recordQueuedWith<true> (count);
}

// The feedback's sections two to a register, its shaping and routing in VEX encoding.
void DelayCore::runQueuedFeedbackWide (int count) noexcept
{
    runFeedbackSectionsWide (feedbackFilters, queued.feedbackIn.data(), count);
    shapeAndRouteAll (count);
}

#pragma GCC pop_options

double DelayCore::heldSample (int channel, double delay, double window, double base) const noexcept
{
    const double g = wrapInto (loopPhase - delay, window);
    const double position = wrapPosition (g + base);
    return memory[(size_t) channel][(size_t) std::min ((int) position, memorySize - 1)];
}

void DelayCore::tickHeldLoop (double base, double& feedbackA, double& feedbackB, double& outputA,
                              double& outputB) noexcept
{
    loopPhase += reverse ? -speed : speed;

    const float span = trimEnd - trimStart;
    double window = (double) span * (double) loopLength;

    if (! (window >= 2.0))
        window = 2.0;

    // One subtraction covers normal play; a window that just shrank can leave the phase many
    // windows out, which the modulo brings back in one step.
    if (loopPhase >= window)
    {
        loopPhase -= window;

        if (loopPhase >= window)
            loopPhase = wrapInto (loopPhase, window);
    }
    else if (loopPhase < 0.0)
    {
        loopPhase += window;

        if (loopPhase < 0.0)
            loopPhase = wrapInto (loopPhase, window);
    }

    if (! (loopPhase >= 0.0 && loopPhase < window))
        loopPhase = wrapInto (loopPhase, window);

    const double outDelayA = outputDelay (delayA);
    const double outDelayB = outputDelay (delayB);

    feedbackA = heldSample (0, delayA, window, base);
    feedbackB = heldSample (1, delayB, window, base);
    outputA = heldSample (0, outDelayA, window, base);
    outputB = heldSample (1, outDelayB, window, base);
}

void DelayCore::releaseHold() noexcept
{
    loopBase = heldWindowStart();

    const bool wholeLoop = trimStart <= 0.0f && trimEnd >= 1.0f && speed == 1.0 && ! reverse;

    if (wholeLoop)
    {
        // Append the part of the loop already played in this pass, so that the newest samples
        // behind the write head are what the taps were just playing.
        const int length = std::clamp (loopLength, 1, memorySize);
        const double played = std::floor (loopPhase);
        int remaining = played >= 1.0 ? (int) std::min (played, (double) (length - 1)) : 0;
        int source = indexBehindWriteHead (length);

        while (remaining > 0)
        {
            // Copy in runs up to the end of the memory; forwards, so a run never overwrites
            // source samples it has yet to read.
            const int run = std::min ({ remaining, memorySize - source, memorySize - writePos });

            for (auto& channel : memory)
                std::copy_n (channel.data() + source, run, channel.data() + writePos);

            remaining -= run;
            source = (source + run) % memorySize;
            writePos = (writePos + run) % memorySize;
        }
    }

    releaseFadeLength = (int32_t) std::lround (rate * 0.005 / (double) multiply);

    if (releaseFadeLength < 2)
        releaseFadeLength = 1;

    releaseFadeCount = releaseFadeLength;

    if (! holdCut && wholeLoop)
    {
        playOut = false;
        return;
    }

    playOutCut = holdCut;
    playOutWeight = { 1.0, 1.0, 1.0, 1.0 };
    playOut = true;
    releaseFadeCount = 0;
    playOutCount = 0;
}

double DelayCore::heldWindowStart() const noexcept
{
    return (double) trimStart * (double) loopLength + (double) (writePos - loopLength);
}

int DelayCore::indexBehindWriteHead (int count) const noexcept
{
    return ((writePos - count) % memorySize + memorySize) % memorySize;
}

double DelayCore::peakOfLast (int length) const noexcept
{
    const int n = std::clamp (length, 0, memorySize);
    const double* ch = memory[0].data();
    int index = indexBehindWriteHead (n);
    double peak = 0.0;

    for (int k = 0; k < n; ++k)
    {
        peak = std::max (peak, std::abs (ch[index]));

        if (++index == memorySize)
            index = 0;
    }

    return peak;
}

void DelayCore::writeMemory (const double* values, int count, int length) noexcept
{
    const int n = length <= 15 ? 16 : std::min (length, memorySize);
    const int given = values != nullptr ? std::clamp (count, 0, n) : 0;
    const int start = indexBehindWriteHead (n);

    for (int i = 0; i < n; ++i)
    {
        const double v = i < given ? values[i] : 0.0;
        int index = start + i;

        if (index >= memorySize)
            index -= memorySize;

        memory[0][(size_t) index] = v;
        memory[1][(size_t) index] = v;
    }

    loopPhase = 0.0;
}

void DelayCore::readMemory (std::vector<double>& out, int length) const
{
    const int b = length <= 0 ? 1 : std::min (length, memorySize);
    out.resize ((size_t) b);

    const int start = indexBehindWriteHead (b);
    const double* ch = memory[0].data();

    for (int k = 0; k < b; ++k)
    {
        int index = start + k;

        if (index >= memorySize)
            index -= memorySize;

        out[(size_t) k] = ch[index];
    }
}
