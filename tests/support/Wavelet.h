#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// A test pulse and the search for its delayed copies, shared by the engine tests and the tests of
// the hosted plug-in (which see no engine header).
namespace testsupport
{
    // A smooth, zero-mean test pulse: a sine of `hz` under a Gaussian window of standard
    // deviation `sigmaSeconds`, peak `amplitude`, centred at `centre` samples.
    inline void addWavelet (std::vector<double>& signal, double centre, double rate, double amplitude,
                            double hz = 500.0, double sigmaSeconds = 0.0015)
    {
        const double sigma = sigmaSeconds * rate;
        const auto from = (long long) std::max (0.0, std::floor (centre - 6.0 * sigma));
        const auto to = (long long) std::min ((double) signal.size() - 1.0, std::ceil (centre + 6.0 * sigma));

        for (long long i = from; i <= to; ++i)
        {
            const double t = ((double) i - centre) / rate;
            const double g = std::exp (-0.5 * std::pow (((double) i - centre) / sigma, 2.0));
            signal[(size_t) i] += amplitude * g * std::sin (2.0 * 3.14159265358979323846 * hz * t);
        }
    }

    // Where and how strongly a copy of `pulse` (the wavelet alone) appears in `signal` near
    // `expected`: the lag of the best match (sub-sample, by a parabola through the correlation
    // peak) and the least-squares gain of the copy there.
    struct Match
    {
        double position = 0.0;
        double gain = 0.0;
    };

    inline Match findCopy (const std::vector<double>& signal, const std::vector<double>& pulse, double pulseCentre,
                           double expected, int searchRadius)
    {
        // Only the part of the pulse that carries energy.
        int first = 0, last = (int) pulse.size() - 1;
        while (first < last && std::abs (pulse[(size_t) first]) < 1e-12) ++first;
        while (last > first && std::abs (pulse[(size_t) last]) < 1e-12) --last;

        double energy = 0.0;
        for (int k = first; k <= last; ++k)
            energy += pulse[(size_t) k] * pulse[(size_t) k];

        const auto correlation = [&] (long long shift)
        {
            double sum = 0.0;

            for (int k = first; k <= last; ++k)
            {
                const long long j = k + shift;

                if (j >= 0 && j < (long long) signal.size())
                    sum += signal[(size_t) j] * pulse[(size_t) k];
            }

            return sum;
        };

        const auto centreShift = (long long) std::llround (expected - pulseCentre);
        long long best = centreShift;
        double bestValue = -1e300;

        for (long long shift = centreShift - searchRadius; shift <= centreShift + searchRadius; ++shift)
        {
            const double c = correlation (shift);

            if (c > bestValue)
            {
                bestValue = c;
                best = shift;
            }
        }

        const double before = correlation (best - 1), after = correlation (best + 1);
        const double curvature = before - 2.0 * bestValue + after;
        const double delta = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
        const double peak = curvature < 0.0 ? bestValue - 0.125 * (before - after) * (before - after) / curvature
                                            : bestValue;

        return { pulseCentre + (double) best + delta, peak / energy };
    }
}
