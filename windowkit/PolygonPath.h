#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// Closed polygons for symbols drawn as paths (the About window's hexagons, the browser's stars,
// the modifier card's pointer).
namespace polygonpath
{
    // A closed path through the corners in their order; an empty path for no corners.
    juce::Path closed (const std::vector<juce::Point<float>>& corners);

    // count corners around centre in equal steps clockwise, corner 0 straight above the centre,
    // corner i at radiusOf (i) from it.
    std::vector<juce::Point<float>> cornersAround (juce::Point<float> centre, int count,
                                                   const std::function<float (int)>& radiusOf);
}
