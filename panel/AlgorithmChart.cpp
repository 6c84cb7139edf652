/*
 * Shows one routing picture at a time, with a glow behind its two tap boxes. The selector's row
 * alone decides which picture and which box positions apply, and a change of it repaints the whole
 * chart. Levels come in through setTapLevels, which reduces them to steps, marks the stale glow
 * areas and stores the steps that paint reads later. One algorithm number indexes both tables
 * below, so their entries have to stay in the selector's order.
 */
#include "panel/AlgorithmChart.h"

#include "panel/FilmStrip.h"

#include "N75SkinData.h"

#include <cmath>

namespace panelparts
{
    namespace
    {
        struct TapSpots
        {
            juce::Rectangle<float> a, b;
        };

        // Where each diagram draws its tap boxes.
        const TapSpots tapSpots[AlgorithmTable::numAlgorithms] {
            { { 80, 55, 32, 22 }, { 80, 87, 32, 22 } },     // CLASSIC
            { { 70, 55, 32, 22 }, { 70, 87, 32, 22 } },     // REVERB
            { { 88, 55, 33, 22 }, { 88, 87, 33, 22 } },     // PARALLEL
            { { 67, 71, 33, 22 }, { 121, 71, 33, 22 } },    // SERIES
            { { 86, 55, 33, 22 }, { 86, 89, 33, 22 } },     // PING-PONG
            { { 87, 55, 33, 22 }, { 87, 89, 33, 22 } },     // CRISS-X
        };

        struct Embedded
        {
            const char* data;
            int size;
        };

        const Embedded diagrams[AlgorithmTable::numAlgorithms] {
            { BinaryData::N75_LCD_rout1_CLASSIC_png, BinaryData::N75_LCD_rout1_CLASSIC_pngSize },
            { BinaryData::N75_LCD_rout2_REVERB_png, BinaryData::N75_LCD_rout2_REVERB_pngSize },
            { BinaryData::N75_LCD_rout3_PARALLEL_png, BinaryData::N75_LCD_rout3_PARALLEL_pngSize },
            { BinaryData::N75_LCD_rout4_SERIES_png, BinaryData::N75_LCD_rout4_SERIES_pngSize },
            { BinaryData::N75_LCD_rout5_PINGPONG_png, BinaryData::N75_LCD_rout5_PINGPONG_pngSize },
            { BinaryData::N75_LCD_rout6_CRISSX_png, BinaryData::N75_LCD_rout6_CRISSX_pngSize },
        };

        constexpr float silentLevel = 0.001f;
        constexpr double floorDb = -100.0, allStepsBelowDb = -60.0, stepsSpanDb = 54.0;     // -60 .. -6 dB
        constexpr float glowStrength = 0.35f;
        constexpr int glowRings = 5;
        constexpr float ringFade = 0.2f, ringGrowth = 2.0f, ringCorner = 3.0f;

        // Bounds the numbers handed to the static spot lookups, which take any int: -1 reads entry
        // 0 and 9 reads entry 5.
        int clampedAlgorithm (int algorithm) noexcept
        {
            return juce::jlimit (0, AlgorithmTable::numAlgorithms - 1, algorithm);
        }
    }

    // The table is held by reference and calls back into the chart, so it has to outlive it: the
    // destructor still uses it.
    AlgorithmChart::AlgorithmChart (AlgorithmTable& t) : table (t)
    {
        for (size_t i = 0; i < images.size(); ++i)
            images[i] = loadSkinImage (diagrams[i].data, diagrams[i].size);

        table.addListener (this);
    }

    AlgorithmChart::~AlgorithmChart()
    {
        table.removeListener (this);
    }

    juce::Rectangle<float> AlgorithmChart::tapASpot (int algorithm) noexcept
    {
        return tapSpots[clampedAlgorithm (algorithm)].a;
    }

    juce::Rectangle<float> AlgorithmChart::tapBSpot (int algorithm) noexcept
    {
        return tapSpots[clampedAlgorithm (algorithm)].b;
    }

    int AlgorithmChart::levelToSteps (float level) noexcept
    {
        // The test is negated so that NaN gives 0 as well, instead of reaching the cast to int.
        if (! (level > silentLevel))
            return 0;

        const double db = juce::jmax (20.0 * std::log10 ((double) level), floorDb);
        // Level 0.1 is -20 dB: 40 dB above the bottom, times 20 / 54, is 14.8, rounded up to 15
        // steps.
        const auto steps = (int) std::ceil ((db - allStepsBelowDb) * maxSteps / stepsSpanDb);
        return juce::jlimit (1, maxSteps, steps);
    }

    void AlgorithmChart::setTapLevels (float levelA, float levelB)
    {
        const int a = levelToSteps (levelA), b = levelToSteps (levelB);

        if (a == stepsA && b == stepsB)
            return;

        // Only a glow changes: the diagram over it is drawn again there alone.
        const int algorithm = table.getSelectedRow();

        // repaint only marks an area for later, so the steps stored at the end are in place when
        // paint runs.
        if (a != stepsA)
            repaint (glowAreaOf (tapASpot (algorithm)));

        if (b != stepsB)
            repaint (glowAreaOf (tapBSpot (algorithm)));

        stepsA = a;
        stepsB = b;
    }

    juce::Rectangle<int> AlgorithmChart::glowAreaOf (juce::Rectangle<float> spot) noexcept
    {
        // The outermost ring reaches 2 * 4 = 8 beyond the box, and 1 more leaves room for its
        // edge: the box { 80, 55, 32, 22 } gives { 71, 46, 50, 40 }. A glow drawn outside this
        // area would leave remains behind when the steps change.
        return spot.expanded (ringGrowth * (float) (glowRings - 1) + 1.0f).getSmallestIntegerContainer();
    }

    void AlgorithmChart::drawTapGlow (juce::Graphics& g, juce::Rectangle<float> spot, juce::Colour colour, int steps)
    {
        if (steps < 1)
            return;

        const float strength = (float) steps * glowStrength / (float) maxSteps;

        for (int ring = 0; ring < glowRings; ++ring)
        {
            // At 20 steps the strength is 0.35, so ring 0 gets byte 89 and ring 4, at 0.07, gets
            // 18. The rings are filled and overlap, so the box itself collects all five layers and
            // glows strongest.
            const float alpha = (1.0f - ringFade * (float) ring) * strength;
            const auto byte = alpha <= 0.0f ? 0 : alpha >= 1.0f ? 255 : juce::roundToInt (alpha * 255.0f);
            const float margin = ringGrowth * (float) ring;

            g.setColour (colour.withAlpha ((juce::uint8) byte));
            g.fillRoundedRectangle (spot.expanded (margin), margin + ringCorner);
        }
    }

    void AlgorithmChart::paint (juce::Graphics& g)
    {
        const int algorithm = table.getSelectedRow();
        const juce::Colour glow (glowArgb);

        drawTapGlow (g, tapASpot (algorithm), glow, stepsA);
        drawTapGlow (g, tapBSpot (algorithm), glow, stepsB);

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Drawing a glow leaves its low alpha in the context, which would fade the diagram too.
        g.setOpacity (1.0f);
        g.drawImageAt (images[(size_t) algorithm], 0, 0);
    }

    void AlgorithmChart::mouseDown (const juce::MouseEvent& e)
    {
        if (! table.handOverMenuOrLearnPress (e))
            table.selectRow ((table.getSelectedRow() + 1) % AlgorithmTable::numAlgorithms);
    }
}
