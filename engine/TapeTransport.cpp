#include "engine/TapeTransport.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Tape speed at control 0, 0.1, ..., 1.0, measured from the transport being modelled.
    constexpr std::array<double, TapeTransport::numKnots> speedKnots {
        1.0, 1.0431211498973307, 1.1016427104722792, 1.1745379876796713, 1.2679671457905546,
        1.3747433264887063, 1.4969199178644763, 1.6273100616016427, 1.7535934291581108,
        1.879876796714579, 2.0
    };

    // The linear walk of ageForDistance covers the few samples a tap's delay moves per sample;
    // anything further is a jump and goes to bisection.
    constexpr int maxCursorSteps = 8;
    constexpr int maxInverseRounds = 12;
}

TapeTransport::TapeTransport() noexcept
{
    // The curve is usable before prepare, so that a caller that only evaluates it cannot read
    // uninitialised knots.
    knots = speedKnots;
    computeSlopes();
}

TapeTransport::~TapeTransport() = default;

void TapeTransport::prepare (int newHistorySize)
{
    knots = speedKnots;
    computeSlopes();

    const int size = std::max (newHistorySize, 0);

    if (size != historySize)
    {
        history.reset();
        historySize = 0;

        if (size > 0)
            history.reset (new double[(size_t) size]);

        historySize = size;
    }

    if (historySize > 0)
        std::fill (history.get(), history.get() + historySize, 0.0);

    restart();
}

void TapeTransport::restart() noexcept
{
    writeIndex = 0;
    count = 0;
    position = 0.0;
    nominalStep = 1.0;
    cursor = { 0, 0 };
    lastSpeed = 1.0;
    steadyCount = 0;
}

double TapeTransport::endpointSlope (double a, double b) noexcept
{
    const double c = (3.0 * a - b) * 0.5;

    if (c * a <= 0.0)
        return 0.0;

    if (a * b <= 0.0 && std::abs (c) > 3.0 * std::abs (a))
        return 3.0 * a;

    return c;
}

void TapeTransport::computeSlopes() noexcept
{
    std::array<double, numKnots - 1> secant {};

    for (size_t i = 0; i + 1 < numKnots; ++i)
        secant[i] = (knots[i + 1] - knots[i]) / knotSpacing;

    // Harmonic mean of the neighbouring secants keeps the curve monotone between the knots.
    for (size_t i = 1; i + 1 < numKnots; ++i)
    {
        const double a = secant[i - 1], b = secant[i];
        knotSlopes[i] = (a * b > 0.0) ? 2.0 * a * b / (a + b) : 0.0;
    }

    knotSlopes[0] = endpointSlope (secant[0], secant[1]);
    knotSlopes[numKnots - 1] = endpointSlope (secant[numKnots - 2], secant[numKnots - 3]);
}

double TapeTransport::controlForSpeed (double s) const noexcept
{
    if (s <= knots[0])
        return knotSlopes[0] > 0.0 ? (s - knots[0]) / knotSlopes[0] : 0.0;

    if (s >= knots[numKnots - 1])
        return 1.0;

    size_t c = 0;
    while (c + 2 < numKnots && knots[c + 1] <= s)
        ++c;

    const double base = knotSpacing * (double) c;
    const double p0 = knots[c], p1 = knots[c + 1];
    const double m0 = knotSlopes[c], m1 = knotSlopes[c + 1];
    double lo = base, hi = base + knotSpacing;
    double r = (s - p0) * knotSpacing / (p1 - p0) + base;

    // Newton inside a shrinking bracket: bisection whenever the Newton step would leave it.
    for (int round = 0; round < maxInverseRounds; ++round)
    {
        const double e = speedForControl (r) - s;

        if (e == 0.0)
            break;

        if (e < 0.0)
            lo = r;
        else
            hi = r;

        const double v = (r - base) / knotSpacing;
        const double d = (6.0 * v * v - 6.0 * v) * (p0 - p1) / knotSpacing
                       + (3.0 * v * v - 4.0 * v + 1.0) * m0
                       + (3.0 * v * v - 2.0 * v) * m1;

        double next = (lo + hi) * 0.5;

        if (d > 0.0)
        {
            const double newton = r - e / d;

            if (newton > lo && newton < hi)
                next = newton;
        }

        if (next == r)
            break;

        r = next;
    }

    return r;
}

void TapeTransport::startHistory (double s) noexcept
{
    nominalStep = s;
    lastSpeed = s;
    steadyCount = historySize;

    // Without history only the position moves; nothing is recorded.
    if (historySize > 0)
    {
        history[0] = position;
        writeIndex = historySize > 1 ? 1 : 0;
        count = 1;
    }
}

void TapeTransport::advanceBy (double speed, int n) noexcept
{
    // Without history, or at an undefined speed (which never counts as steady), step by step.
    if (historySize == 0 || std::isnan (speed))
    {
        for (; n > 0; --n)
            advance (speed);

        return;
    }

    if (n > 0 && (count == 0 || speed != lastSpeed))
    {
        advance (speed);
        --n;
    }

    if (n <= 0)
        return;

    // At one speed the counts only grow (to the history size) and each step moves and records
    // the position.
    steadyCount = (int32_t) std::min ((int64_t) steadyCount + n, (int64_t) historySize);
    count = (int32_t) std::min ((int64_t) count + n, (int64_t) historySize);

    for (; n > 0; --n)
    {
        position += speed;

        if (position >= positionWrap)
            position -= positionWrap;

        history[writeIndex] = position;

        if (++writeIndex == historySize)
            writeIndex = 0;
    }
}

double TapeTransport::distanceForAge (int k) const noexcept
{
    return distanceAt (k);
}

inline double TapeTransport::distanceAt (int k) const noexcept
{
    if (k <= 0)
        return 0.0;

    // An empty history (none allocated, or just restarted) holds no positions to read.
    if (count == 0)
        return (double) k * nominalStep;

    if (k < count)
    {
        return unwrapDistance (position - history[slotOfAge (writeIndex, k, historySize)]);
    }

    const int oldest = slotOfAge (writeIndex, count - 1, historySize);

    return (double) (k - count + 1) * nominalStep + unwrapDistance (position - history[oldest]);
}

__attribute__ ((always_inline)) inline bool TapeTransport::walkInsideHistory (double x, int& c, double& d0, double& d1) const noexcept
{
    // walkFrom's steps, for a cursor whose every probe lies inside the stored history and away
    // from its ends: the ring is read directly, one slot further per step.
    int index = slotOfAge (writeIndex, c, historySize);

    const auto distanceAtIndex = [this] (int i) noexcept { return unwrapDistance (position - history[(size_t) i]); };
    d0 = distanceAtIndex (index);

    if (x < d0)
    {
        for (int steps = 0; steps < maxCursorSteps; ++steps)
        {
            index = newerSlot (index, historySize);
            --c;
            d1 = d0;
            d0 = distanceAtIndex (index);

            if (! (x < d0))
                return true;
        }

        return false;
    }

    index = olderSlot (index, historySize);
    d1 = distanceAtIndex (index);

    for (int steps = 0; d1 <= x; ++steps)
    {
        if (steps == maxCursorSteps)
            return false;

        index = olderSlot (index, historySize);
        ++c;
        d0 = d1;
        d1 = distanceAtIndex (index);
    }

    return true;
}

__attribute__ ((always_inline)) inline bool TapeTransport::walkFrom (double x, int& c, int hi, double& d0, double& d1) const noexcept
{
    int steps = 0;

    // d0 and d1 track the distances at ages c and c + 1, so each age is probed only once.
    d0 = distanceAt (c);
    d1 = 0.0;

    if (c >= 1 && x < d0)
    {
        do
        {
            if (steps == maxCursorSteps)
                return false;

            ++steps;
            --c;
            d1 = d0;
            d0 = distanceAt (c);
        }
        while (c >= 1 && x < d0);

        return true;
    }

    d1 = distanceAt (c + 1);

    while (c < hi && d1 <= x)
    {
        if (steps == maxCursorSteps)
            return false;

        ++steps;
        ++c;
        d0 = d1;
        d1 = distanceAt (c + 1);
    }

    return true;
}

double TapeTransport::ageByWalk (double x, int tap) noexcept
{
    auto& tapCursor = cursor[(size_t) tap];
    const int hi = std::max (historySize - 2, 0);
    int c = std::clamp (tapCursor, 0, hi);
    double d0 = 0.0, d1 = 0.0;
    const bool farFromTheEnds = c > maxCursorSteps && c + maxCursorSteps + 1 < std::min (hi, (int) count);
    const bool bracketed = farFromTheEnds ? walkInsideHistory (x, c, d0, d1) : walkFrom (x, c, hi, d0, d1);

    // The walk did not reach the target in either direction: the delay jumped, so search the
    // whole history instead of answering from a stale neighbourhood.
    if (! bracketed)
    {
        int lo = 0, top = hi;

        while (top - lo > 1)
        {
            const int mid = (top + lo) / 2;

            if (x >= distanceAt (mid))
                lo = mid;
            else
                top = mid;
        }

        c = (x >= distanceAt (top)) ? top : lo;
        d0 = distanceAt (c);
        d1 = distanceAt (c + 1);
    }

    tapCursor = c;
    return fractionalAge (c, d0, d1, x);
}
