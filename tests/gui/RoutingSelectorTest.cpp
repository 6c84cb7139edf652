/*
 * Drives the routing table and its chart with simulated mouse events and checks the algorithm
 * parameter, the gestures the host sees and the glow. A press goes from the component to the
 * parameter, and the tests read the result back through algorithm() and a GestureLog on the
 * processor. For the glow, data runs the other way: the tests store tap levels and callback times
 * in the processor, call the panel's timerCallback() by hand and then inspect step counts and
 * pixels. Levels and times must therefore be stored before that call.
 */
#include "PanelFixture.h"

#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

// The routing selector and its chart on the panel: each picks every algorithm in one change
// gesture, the chart follows the parameter and glows where the engine reports its taps sounding.

namespace
{
    using guitest::PanelFixture;
    using Table = N75Panel::AlgorithmTable;
    using Chart = N75Panel::AlgorithmChart;

    struct RoutingSelector : PanelFixture
    {
        RoutingSelector() { openAt (PluginEditor::designWidth); }

        Table& table() { return panel().algorithmTable; }
        Chart& chart() { return panel().algorithmChart; }
        int algorithm() { return juce::roundToInt (rawValue (ParamIds::algo)); }

        // The host renders: its last block has just arrived.
        void audioRuns()
        {
            processor.lastBlockMs.store (10);
            // The panel compares this stamp with the present time, so it has to be renewed shortly
            // before a timerCallback() that should show a glow.
            processor.lastCallbackTime.store ((juce::int32) juce::Time::getMillisecondCounter());
        }

        void tapLevels (float a, float b)
        {
            processor.engine.tapALevel.store (a);
            processor.engine.tapBLevel.store (b);
        }
    };
}

//==================================================================================================
TEST_F (RoutingSelector, EachRowSelectsItsAlgorithmInOneGestureAndTheSelectedRowNone)
{
    EXPECT_EQ (table().getBounds(), juce::Rectangle<int> (1573, 109, 332, 158));
    EXPECT_EQ (chart().getBounds(), juce::Rectangle<int> (1939, 104, 219, 140));
    guitest::GestureLog gestures (processor);

    // The keys and the printed names beside them: column 0 holds 0..2, column 1 holds 3..5.
    struct Case { juce::Point<int> at; int row; };

    // Row number is three times the column plus the place within it, so (150, 100) gives 3 + 2 =
    // 5. No row follows itself in this list, so from a start at 0 every press is a real change.
    for (const auto& c : { Case { { 150, 100 }, 5 }, Case { { 10, 0 }, 0 }, Case { { 10, 47 }, 1 }, Case { { 120, 130 }, 2 },
                           Case { { 160, 20 }, 3 }, Case { { 300, 60 }, 4 }, Case { { 40, 150 }, 2 } })
    {
        EXPECT_EQ (Table::rowAt (c.at), c.row) << c.at.toString();
        // componentAt() works in panel coordinates, so the table's position is added. This shows
        // that nothing lies over the table and takes the click first.
        EXPECT_EQ (componentAt (table().getPosition() + c.at), &table()) << c.at.toString();

        gestures.clear();
        // Has to be read before the press, which changes the parameter.
        const bool changes = algorithm() != c.row;
        press (table(), c.at);
        release (table(), c.at);
        EXPECT_EQ (algorithm(), c.row) << c.at.toString();
        // Counting begun gestures shows that one click reaches the host as one undoable change,
        // not several.
        EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::algo)), changes ? 1 : 0) << c.at.toString();
        EXPECT_EQ (gestures.openGestures(), 0);
    }

    // Pressing the selected row again changes nothing and opens no gesture.
    gestures.clear();
    press (table(), { 40, 150 });
    EXPECT_EQ (algorithm(), 2);
    EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::algo)), 0);
}

TEST_F (RoutingSelector, ADragSelectsTheRowsItCrossesAndNeitherRightDragsNorLearnClicksSelect)
{
    press (table(), { 20, 10 });
    ASSERT_EQ (algorithm(), 0);

    // Two points stay in the left column; the last crosses into the right one at the same height,
    // which moves from row 2 to row 5.
    for (const auto& [at, row] : { std::pair { juce::Point<int> { 20, 60 }, 1 }, std::pair { juce::Point<int> { 20, 110 }, 2 },
                                   std::pair { juce::Point<int> { 200, 110 }, 5 } })
    {
        drag (table(), at);
        EXPECT_EQ (algorithm(), row) << at.toString();
        EXPECT_EQ (table().hoverRow, row);
    }

    // Ends the left-button drag, so that the right-button drag below starts with no selection in
    // progress.
    release (table(), { 200, 110 });

    drag (table(), { 20, 10 }, right());
    EXPECT_EQ (algorithm(), 5);

    int armed = 0;
    // With learn active the press goes to learnClick instead of the parameter. The drag that
    // follows must neither arm a second time nor select, so the count stays at 1 and the algorithm
    // at 5.
    table().learnActive = [] { return true; };
    table().learnClick = [&armed] { ++armed; };
    press (table(), { 20, 10 });
    drag (table(), { 20, 60 });
    EXPECT_EQ (armed, 1);
    EXPECT_EQ (algorithm(), 5);
}

TEST_F (RoutingSelector, TheChartStepsThroughAllSixAlgorithmsAndFollowsTheParameter)
{
    guitest::GestureLog gestures (processor);
    EXPECT_EQ (componentAt (chart().getBounds().getCentre()), &chart());
    ASSERT_EQ (algorithm(), 0);

    // The last step wraps from 5 back to 0.
    for (const int expected : { 1, 2, 3, 4, 5, 0 })
    {
        gestures.clear();
        press (chart(), { 110, 70 });
        release (chart(), { 110, 70 });
        EXPECT_EQ (algorithm(), expected);
        EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::algo)), 1);
        EXPECT_EQ (gestures.endedFor (indexOf (ParamIds::algo)), 1);
    }

    // The host's change reaches both: the selector's key and the chart's diagram.
    setParameter (ParamIds::algo, 3.0f);
    EXPECT_EQ (table().getSelectedRow(), 3);
    const auto drawn = guitest::snapshot (chart());
    const auto& diagram = chart().images[3];
    // The diagram must be valid, because a null image has no pixels and the comparison below would
    // pass without looking at anything.
    ASSERT_TRUE (diagram.isValid());
    int differing = 0;

    // Samples every third pixel in both directions, which is enough to tell the diagrams apart. No
    // tap is sounding, so the chart must match its diagram exactly.
    for (int y = 0; y < diagram.getHeight(); y += 3)
        for (int x = 0; x < diagram.getWidth(); x += 3)
            differing += drawn.getPixelAt (x, y) != diagram.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differing, 0);

    // While learn is on, the chart arms learn on the selector instead.
    int armed = 0;
    table().learnActive = [] { return true; };
    table().learnClick = [&armed] { ++armed; };
    press (chart(), { 110, 70 });
    EXPECT_EQ (armed, 1);
    EXPECT_EQ (algorithm(), 3);
}

TEST_F (RoutingSelector, TapLevelsBecomeGlowSteps)
{
    struct Case { float level; int steps; };

    // The threshold is exclusive: 0.001 is still dark while 0.00101 gives the first step. Loud
    // levels stop at 20 and a negative one counts as silence.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.001f, 0 }, Case { 0.00101f, 1 }, Case { 0.02f, 10 },
                           Case { 0.5f, 20 }, Case { 1.0f, 20 }, Case { 4.0f, 20 }, Case { -1.0f, 0 } })
        EXPECT_EQ (Chart::levelToSteps (c.level), c.steps) << c.level;
}

TEST_F (RoutingSelector, TheChartGlowsAtTheTapsTheEngineReportsSounding)
{
    for (int algorithmIndex = 0; algorithmIndex < Table::numAlgorithms; ++algorithmIndex)
    {
        setParameter (ParamIds::algo, (float) algorithmIndex);
        audioRuns();
        tapLevels (0.5f, 0.0f);
        // Called directly instead of waiting for the timer, so the chart's steps are up to date on
        // the next line.
        panel().timerCallback();
        EXPECT_EQ (chart().stepsA, Chart::maxSteps);
        EXPECT_EQ (chart().stepsB, 0);

        // Against the diagram alone: the tap A box and its surroundings have changed, the tap B
        // box (which the outer rings of A's glow may reach around) has not.
        const auto image = guitest::snapshot (chart());
        const auto& diagram = chart().images[(size_t) algorithmIndex];
        const auto changedAround = [&] (juce::Rectangle<float> spot, float margin)
        {
            int changed = 0;
            // Rounds outwards to whole pixels, so pixels only partly covered by the spot are
            // counted as well.
            const auto area = spot.expanded (margin).getSmallestIntegerContainer();

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    changed += image.getPixelAt (x, y) != diagram.getPixelAt (x, y) ? 1 : 0;

            return changed;
        };

        EXPECT_GT (changedAround (Chart::tapASpot (algorithmIndex), 8.0f), 600) << algorithmIndex;
        EXPECT_EQ (changedAround (Chart::tapBSpot (algorithmIndex), 0.0f), 0) << algorithmIndex;
        // Samples a point 3 pixels outside the lower left corner of the tap A box, where the glow
        // must be clearly redder than it is green.
        const auto glow = image.getPixelAt (juce::roundToInt (Chart::tapASpot (algorithmIndex).getX()) - 3,
                                            juce::roundToInt (Chart::tapASpot (algorithmIndex).getBottom()) + 3);
        EXPECT_GT (glow.getRed(), glow.getGreen() + 40) << algorithmIndex;
    }

    // Tap B alone, fainter.
    tapLevels (0.0f, 0.01f);
    panel().timerCallback();
    EXPECT_EQ (chart().stepsA, 0);
    EXPECT_EQ (chart().stepsB, Chart::levelToSteps (0.01f));

    // Switched off, or with the host no longer rendering, nothing glows.
    tapLevels (0.5f, 0.5f);
    // The tap levels stay high, so only the bypass can explain the missing glow.
    setParameter (ParamIds::bypass, 1.0f);
    panel().timerCallback();
    EXPECT_EQ (chart().stepsA + chart().stepsB, 0);

    // Bypass is lifted again, which leaves the callback stamp of a second ago as the only reason
    // for no glow. With blocks of 10 ms that is long overdue.
    setParameter (ParamIds::bypass, 0.0f);
    processor.lastCallbackTime.store ((juce::int32) (juce::Time::getMillisecondCounter() - 1000));
    panel().timerCallback();
    EXPECT_EQ (chart().stepsA + chart().stepsB, 0);
}
