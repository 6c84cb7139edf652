#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

// The moving medium of the HARDWARE emulation. A control value in [0, 1] maps to a tape speed
// between 1.0 and 2.0 on a fixed monotone curve; the engine advances a cumulative tape position
// by the current speed every internal sample and keeps the positions in a ring. A tap's delay is
// the age at which the tape had travelled the fixed head distance, so speed changes bend the
// pitch of the echoes the way a real transport does.
//
// The panel also builds one without history, only to evaluate the curve and its inverse.
class TapeTransport
{
public:
    static constexpr int numKnots = 11;

    // Positions wrap here; every distance is taken modulo the same value, so the wrap never shows.
    static constexpr double positionWrap = 16777216.0;

    TapeTransport() noexcept;
    ~TapeTransport();

    TapeTransport (const TapeTransport&) = delete;
    TapeTransport& operator= (const TapeTransport&) = delete;

    // Sets the curve and empties the history. Reallocates only when the size changes (0 frees
    // it); the only place that allocates.
    void prepare (int newHistorySize);

    // Empties the history without touching the allocation or the curve; real-time safe.
    void restart() noexcept;

    // Tape speed for a control value: 1.0 at 0 up to 2.0 at 1; below 0 the curve continues in a
    // straight line but never drops under 0.25; at or above 1 it stays at 2.0. Inline: the LFO
    // asks it every internal sample.
    double speedForControl (double x) const noexcept
    {
        if (std::isnan (x))
            return knots[0];   // an undefined control must not poison the tape position

        if (x <= 0.0)
            return std::max (x * knotSlopes[0] + knots[0], lowestSpeed);

        if (x >= 1.0)
            return knots[numKnots - 1];

        const double u = x * 10.0;
        const int i = std::min ((int) u, numKnots - 2);
        const double t = u - (double) i;
        const double t2 = t * t, t3 = t2 * t;

        return (t3 - 2.0 * t2 + t) * knotSpacing * knotSlopes[(size_t) i]
             + (2.0 * t3 - 3.0 * t2 + 1.0) * knots[(size_t) i]
             + (3.0 * t2 - 2.0 * t3) * knots[(size_t) i + 1]
             + (t3 - t2) * knotSpacing * knotSlopes[(size_t) i + 1];
    }

    // Control value for a tape speed: the inverse of speedForControl (negative below 1.0 on the
    // straight extension, 1 at 2.0 and above).
    double controlForSpeed (double speed) const noexcept;

    // Advances the tape by one internal sample at the given speed and records the new position.
    // Inline: the LFO moves the tape every internal sample.
    void advance (double speed) noexcept
    {
        if (count == 0)
            startHistory (speed);

        if (speed != lastSpeed)
        {
            lastSpeed = speed;
            steadyCount = 0;
        }
        else if (steadyCount < historySize)
        {
            ++steadyCount;
        }

        position += speed;

        if (position >= positionWrap)
            position -= positionWrap;

        if (historySize > 0)
        {
            history[(size_t) writeIndex] = position;

            if (++writeIndex == historySize)
                writeIndex = 0;

            if (count < historySize)
                ++count;
        }
    }

    // n advances at one speed, as n calls of advance.
    void advanceBy (double speed, int n) noexcept;

    // How far the tape moved over the last `age` internal samples; ages older than the stored
    // history are extrapolated at the speed of the first advance.
    double distanceForAge (int age) const noexcept;

    // The (fractional) age at which the tape had travelled `distance`, searched from the tap's
    // last answer (tap 0 = A, 1 = B) and limited to the stored history. Inline for its common
    // cases, all inside the stored history: the distance still lies between the two ages around
    // the tap's last answer (the same two distances the walk would start from), or one age
    // further either way (where the walk's first step ends while the LFO bends the speed).
    double ageForDistance (double distance, int tap) noexcept
    {
        return ageFromRing (ring(), distance, tap != 0 ? 1 : 0);
    }

    // ageForDistance for both taps, the ring's state read once for the two.
    void agesForDistances (double distanceA, double distanceB, double& ageA, double& ageB) noexcept
    {
        const Ring r = ring();
        ageA = ageFromRing (r, distanceA, 0);
        ageB = ageFromRing (r, distanceB, 1);
    }

    int getHistorySize() const noexcept  { return historySize; }
    int getCount() const noexcept        { return count; }
    double getPosition() const noexcept  { return position; }
    double getLastSpeed() const noexcept { return lastSpeed; }

    // Advances since the speed last changed, at most the history size: once it covers a delay,
    // the engine may fall back to a plain delay.
    int getSteadyCount() const noexcept  { return steadyCount; }

private:
    static constexpr double knotSpacing = 0.1;
    static constexpr double lowestSpeed = 0.25;

    // The ring's state as one search reads it: a tap's cursor update cannot change it.
    struct Ring
    {
        const double* history;
        double position;
        int32_t writeIndex, historySize, count;
    };

    Ring ring() const noexcept { return { history.get(), position, writeIndex, historySize, count }; }

    // ageForDistance's common cases (see there), else the walk.
    double ageFromRing (const Ring& r, double distance, int t) noexcept
    {
        const int c = cursor[(size_t) t];

        // The count never exceeds the history size, so this also keeps c + 2 inside the ring.
        if (c >= 2 && c + 2 < r.count)
        {
            const int index = slotOfAge (r.writeIndex, c, r.historySize);
            const int next = olderSlot (index, r.historySize);
            const double d0 = unwrapDistance (r.position - r.history[(size_t) index]);
            const double d1 = unwrapDistance (r.position - r.history[(size_t) next]);

            if (distance < d0)
            {
                const int previous = newerSlot (index, r.historySize);
                const double dPrevious = unwrapDistance (r.position - r.history[(size_t) previous]);

                if (! (distance < dPrevious))
                {
                    cursor[(size_t) t] = c - 1;
                    return fractionalAge (c - 1, dPrevious, d0, distance);
                }
            }
            else if (! (d1 <= distance))
            {
                return fractionalAge (c, d0, d1, distance);
            }
            else
            {
                const int following = olderSlot (next, r.historySize);
                const double dFollowing = unwrapDistance (r.position - r.history[(size_t) following]);

                if (dFollowing > distance)
                {
                    cursor[(size_t) t] = c + 1;
                    return fractionalAge (c + 1, d1, dFollowing, distance);
                }
            }
        }

        return ageByWalk (distance, t);
    }

    void computeSlopes() noexcept;
    // The first advance into an empty history (every advance without one) takes its speed as
    // the one assumed beyond the history, and records the starting position.
    void startHistory (double speed) noexcept;
    double distanceAt (int age) const noexcept;   // distanceForAge, inline for the search
    static double endpointSlope (double a, double b) noexcept;
    // Walks the tap's cursor to the distance (bisecting after a jump); ageForDistance's answer.
    double ageByWalk (double distance, int tap) noexcept;
    // The walk's steps from age c: false when it did not reach the distance within its steps;
    // else c, d0 and d1 bracket it. walkInsideHistory is walkFrom for a cursor far from both ends
    // of the stored history.
    bool walkFrom (double distance, int& c, int hi, double& d0, double& d1) const noexcept;
    bool walkInsideHistory (double distance, int& c, double& d0, double& d1) const noexcept;

    static double unwrapDistance (double d) noexcept   { return d < 0.0 ? d + positionWrap : d; }

    // The ring's slots: where the position `age` advances before the last one is, and the slots
    // one advance older and newer than slot i.
    static int slotOfAge (int writeIndex, int age, int size) noexcept
    {
        const int slot = writeIndex - age - 1;
        return slot < 0 ? slot + size : slot;
    }

    static int olderSlot (int i, int size) noexcept   { return i > 0 ? i - 1 : size - 1; }
    static int newerSlot (int i, int size) noexcept   { return i + 1 < size ? i + 1 : 0; }

    // Age c plus the fraction of the way from distance d0 (at age c) to d1 (at c + 1) at which x lies.
    static double fractionalAge (int c, double d0, double d1, double x) noexcept
    {
        const double span = d1 - d0;

        if (! (span > 0.0))
            return (double) c;

        const double f = (x - d0) / span;
        return (double) c + (f > 0.0 ? (f < 1.0 ? f : 1.0) : 0.0);   // a NaN fraction counts as 0
    }

    std::array<double, numKnots> knots {};
    std::array<double, numKnots> knotSlopes {};   // Hermite slopes per unit of control
    std::unique_ptr<double[]> history;            // ring of cumulative positions
    int32_t historySize = 0;
    int32_t writeIndex = 0;
    int32_t count = 0;
    double position = 0.0;
    double nominalStep = 1.0;                     // speed assumed beyond the stored history
    std::array<int32_t, 2> cursor { 0, 0 };
    double lastSpeed = 1.0;
    int32_t steadyCount = 0;
};
