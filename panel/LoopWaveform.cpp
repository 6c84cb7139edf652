/*
 * Copies a sound once, then draws and snaps from that copy alone, so both agree until the next
 * rebuild. Columns are scaled for display, while crossings are sought in the unscaled samples.
 */
#include "panel/LoopWaveform.h"

#include <algorithm>
#include <cmath>

namespace panelparts
{
    namespace
    {
        constexpr float columnHeight = 0.9f;
        // Floor for the divisor, so that silence gives flat columns instead of a division by zero.
        constexpr float quietestPeak = 1.0e-6f;
    }

    void LoopWaveform::rebuild (const std::function<int (float*, int)>& read)
    {
        samples.assign ((size_t) capacity, 0.0f);
        // Clamped because the count later bounds every access to samples; a missing reader counts
        // as no samples.
        sampleCount = juce::jlimit (0, capacity, read != nullptr ? read (samples.data(), capacity) : 0);
        columnMin.assign ((size_t) numColumns, 0.0f);
        columnMax.assign ((size_t) numColumns, 0.0f);

        if (sampleCount >= 2)
            buildColumns();
    }

    void LoopWaveform::buildColumns()
    {
        const auto begin = samples.begin(), end = samples.begin() + sampleCount;
        float peak = quietestPeak;

        for (auto it = begin; it != end; ++it)
            peak = std::max (peak, std::abs (*it));

        const float scale = columnHeight / peak;

        for (int i = 0; i < numColumns; ++i)
        {
            const auto a = (int) std::floor ((double) i / numColumns * sampleCount);
            // At least one sample a column, even when columns outnumber samples: with 100 samples,
            // column 500 gets a = 54 and b = 55.
            const auto b = std::min (sampleCount, std::max (a + 1, (int) std::floor ((double) (i + 1) / numColumns * sampleCount)));
            const auto [low, high] = std::minmax_element (begin + a, begin + b);
            columnMin[(size_t) i] = *low * scale;
            columnMax[(size_t) i] = *high * scale;
        }
    }

    bool LoopWaveform::isCrossingAt (int c) const noexcept
    {
        if (c < 1 || c >= sampleCount)
            return false;

        const float before = samples[(size_t) c - 1], at = samples[(size_t) c];
        // A zero sample itself is no crossing; in 0.5, 0, -0.5 the last one is.
        return (before <= 0.0f && at > 0.0f) || (before >= 0.0f && at < 0.0f);
    }

    double LoopWaveform::snapToZeroCrossing (double position) const
    {
        if (sampleCount < 3)
            return position;

        const auto p = (int) std::lround ((double) sampleCount * position);

        // With p = 500 and crossings at 497 and 503, the earlier one wins.
        for (int k = 0; k <= zeroCrossingReach; ++k)
            for (const int c : { p - k, p + k })
                if (isCrossingAt (c))
                    return (double) c / sampleCount;

        return position;
    }
}
