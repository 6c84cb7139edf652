#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace panelparts
{
    //==============================================================================================
    // The captured sound as the trim scrubber shows it: a copy of the engine's snapshot and its
    // reduction to one minimum and maximum a column, normalised to 0.9 of the loudest sample. The
    // copy also answers where the nearest zero crossing of a trim position lies.
    //
    // Message thread only.
    class LoopWaveform
    {
    public:
        static constexpr int numColumns = 911;
        static constexpr int capacity = 65536;
        static constexpr int zeroCrossingReach = 50;     // samples either side of a position

        // Copies the snapshot through read (into dest, at most max samples; answers how many) and
        // builds the columns; fewer than 2 samples leave them flat.
        void rebuild (const std::function<int (float* dest, int max)>& read);

        // The position (0..1 of the copy) of the nearest zero crossing within zeroCrossingReach
        // samples of position, looking at each distance first before and then after it; position
        // itself when there is none, or fewer than 3 samples.
        double snapToZeroCrossing (double position) const;

        bool hasColumns() const noexcept { return sampleCount >= 2 && ! columnMin.empty(); }

        std::vector<float> samples;
        std::vector<float> columnMin, columnMax;
        int sampleCount = 0;

    private:
        bool isCrossingAt (int index) const noexcept;
        void buildColumns();
    };
}
