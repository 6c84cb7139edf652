/*
 * Computes corner points on circles around a centre and joins corner lists into closed outlines.
 * The output of cornersAround can go straight into closed.
 */
#include "windowkit/PolygonPath.h"

#include <cmath>

juce::Path polygonpath::closed (const std::vector<juce::Point<float>>& corners)
{
    juce::Path path;

    if (corners.empty())
        return path;

    path.startNewSubPath (corners.front());

    for (size_t i = 1; i < corners.size(); ++i)
        path.lineTo (corners[i]);

    // Draws the edge from the last corner back to the first, so callers need not repeat the first
    // corner.
    path.closeSubPath();
    return path;
}

std::vector<juce::Point<float>> polygonpath::cornersAround (juce::Point<float> centre, int count,
                                                            const std::function<float (int)>& radiusOf)
{
    std::vector<juce::Point<float>> corners;
    // A negative count cast to size_t would ask for an enormous reservation; here it gives an
    // empty list.
    corners.reserve ((size_t) std::max (count, 0));

    for (int i = 0; i < count; ++i)
    {
        // The cast comes before the division, which as integers would give 0 for every corner.
        // With count 4 the angles are -90, 0, 90 and 180 degrees: up, right, down, left, as y
        // grows downwards.
        const auto angle = (float) i / (float) count * juce::MathConstants<float>::twoPi
                         - juce::MathConstants<float>::halfPi;
        const auto radius = radiusOf (i);
        corners.emplace_back (centre.x + radius * std::cos (angle), centre.y + radius * std::sin (angle));
    }

    return corners;
}
