#include "PanelFixture.h"

#include "support/AllocationCounter.h"
#include "support/HostAudio.h"

#include <gtest/gtest.h>

// What a live window costs: the panel's widgets follow a running engine, each of their ticks
// repaints only what changed (never the whole panel) and allocates nothing, and the audio the
// processor renders is the same, with the same work, whether the window is open or not.

namespace
{
    // Stands in for the panel's cached image to hear every area the panel is asked to repaint
    // (its children's repaints reach it in its own coordinates). It draws nothing.
    struct RepaintRecorder : juce::CachedComponentImage
    {
        RepaintRecorder() { areas.reserve (4096); }     // so that hearing a repaint allocates nothing

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { wholePanel = true; return true; }
        bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return true; }
        void releaseResources() override {}

        void clear() { areas.clear(); wholePanel = false; }

        std::vector<juce::Rectangle<int>> areas;
        bool wholePanel = false;
    };

    struct PanelRepaint : guitest::PanelFixture
    {
        PanelRepaint()
        {
            openAt (PluginEditor::designWidth);
            panel().strobe.clock = [this] { return strobeMs; };
            recorder = new RepaintRecorder();
            panel().setCachedComponentImage (recorder);     // the panel owns it
        }

        // One tick of every timer of the panel and its live widgets, as the message loop runs them.
        void tickEverything()
        {
            strobeMs += 16.0;
            auto& p = panel();

            for (juce::Timer* timer : std::initializer_list<juce::Timer*> { &p, &p.trimScrubber, &p.ledDisplay, &p.strobe, &p.triggerPad,
                                                                            &p.headroomLeds, &p.overloadLed, &p.recircZones, &p.scLed })
                timer->timerCallback();
        }

        // The widgets that follow the engine (the routing chart glows with the taps' levels).
        std::vector<juce::Component*> liveWidgets()
        {
            auto& p = panel();
            return { &p.ledDisplay, &p.trimScrubber, &p.strobe, &p.triggerPad, &p.headroomLeds, &p.overloadLed, &p.recircZones,
                     &p.scLed, &p.algorithmChart };
        }

        // The widget whose bounds hold area, null when none does.
        juce::Component* ownerOf (juce::Rectangle<int> area)
        {
            for (auto* widget : liveWidgets())
                if (widget->getBounds().contains (area))
                    return widget;

            return nullptr;
        }

        // The recorded areas inside a widget (a parameter set in a test also repaints its control).
        std::vector<juce::Rectangle<int>> areasIn (const juce::Component& widget) const
        {
            std::vector<juce::Rectangle<int>> inside;

            for (const auto& area : recorder->areas)
                if (widget.getBounds().intersects (area))
                    inside.push_back (area);

            return inside;
        }

        RepaintRecorder* recorder = nullptr;
        double strobeMs = 0.0;
    };
}

//==================================================================================================
TEST_F (PanelRepaint, ASteadyRunningUnitRepaintsNothing)
{
    testsupport::HostAudio audio (processor, true);
    processor.setSwitchParameter ("ct_n75_sidechain_b", true);
    const auto tone = audio.sine (220.0, 0.2f, 0.1f);

    for (int i = 0; i < 10; ++i)
    {
        audio.renderMs (41.0, tone);
        tickEverything();
    }

    recorder->clear();

    for (int i = 0; i < 30; ++i)
    {
        audio.renderMs (41.0, tone);
        tickEverything();
    }

    EXPECT_FALSE (recorder->wholePanel);
    EXPECT_TRUE (recorder->areas.empty()) << recorder->areas.size() << " areas, the first " << recorder->areas.front().toString();
}

TEST_F (PanelRepaint, EachTickOfALiveUnitRepaintsOnlyTheWidgetsThatChanged)
{
    testsupport::HostAudio audio (processor, true);
    processor.setSwitchParameter ("ct_n75_sidechain_b", true);
    setParameter ("ct_n75_tune_s", 20.0f);              // the strobe turns
    tickEverything();                                   // the S/C key takes its new state
    const auto panelArea = (double) panel().getWidth() * panel().getHeight();

    int ticks = 0, repaintedTicks = 0;
    double largestTickShare = 0.0;

    for (const float level : { 0.05f, 1.5f, 0.3f, 0.0f, 1.5f })
    {
        for (int i = 0; i < 12; ++i, ++ticks)
        {
            recorder->clear();
            audio.renderMs (16.0, audio.sine (220.0, level, level * 0.5f));
            tickEverything();

            double repainted = 0.0;

            for (const auto& area : recorder->areas)
            {
                EXPECT_NE (ownerOf (area), nullptr) << area.toString() << " lies in no live widget";
                repainted += (double) area.getWidth() * area.getHeight();
            }

            EXPECT_FALSE (recorder->wholePanel);
            repaintedTicks += recorder->areas.empty() ? 0 : 1;
            largestTickShare = juce::jmax (largestTickShare, repainted / panelArea);
        }
    }

    EXPECT_EQ (repaintedTicks, ticks) << "the strobe turns on every tick";
    EXPECT_LT (largestTickShare, 0.05) << "no tick repaints more than the widgets that changed";
}

TEST_F (PanelRepaint, TheDisplayRepaintsOnlyTheFieldThatChanged)
{
    auto& display = panel().ledDisplay;
    const auto inPanel = [&display] (juce::Rectangle<int> area) { return area + display.getPosition(); };
    recorder->clear();

    setParameter ("ct_n75_delayb_s", 20.0f);
    display.timerCallback();
    auto areas = areasIn (display);
    ASSERT_EQ (areas.size(), 1u);
    EXPECT_EQ (areas[0], inPanel (display.getDigitsArea (N75Panel::LedDisplay::tapBX)
                                      .getUnion (N75Panel::LedDisplay::getOverArea (N75Panel::LedDisplay::tapBX))));
    const juce::Rectangle<int> digitsOfA (N75Panel::LedDisplay::tapAX, 20, 150, 50);
    EXPECT_FALSE (areas[0].intersects (inPanel (digitsOfA)));

    recorder->clear();
    processor.parameterValues.set (ParamIndex::adjust, 3.0f);
    display.timerCallback();
    areas = areasIn (display);
    ASSERT_EQ (areas.size(), 1u);
    EXPECT_EQ (areas[0], inPanel (N75Panel::LedDisplay::getLampArea (N75Panel::LedDisplay::uncalLampY)));

    recorder->clear();
    display.timerCallback();
    EXPECT_TRUE (recorder->areas.empty());
}

TEST_F (PanelRepaint, TheZoneMarksAndTheHeadroomLedsRepaintOnlyTheirOwnStrips)
{
    auto& zones = panel().recircZones;
    zones.timerCallback();
    recorder->clear();

    setParameter ("ct_n75_recircb_s", 0.5f);       // moves A's zone only (CLASSIC)
    recorder->clear();
    zones.timerCallback();
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->areas[0].getX(), zones.getX() + N75Panel::RecircZones::markXA);
    EXPECT_EQ (recorder->areas[0].getWidth(), N75Panel::RecircZones::markWidth);

    auto& meter = panel().headroomLeds;
    meter.clock = [this] { return clock; };
    audioRuns();
    headroomAt (-25.0f);
    meter.timerCallback();
    recorder->clear();
    headroomAt (-15.0f);    // one more LED
    meter.timerCallback();
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->areas[0], N75Panel::HeadroomLeds::getLedArea (2) + meter.getPosition());
}

TEST_F (PanelRepaint, TheMetersTicksAllocateNothing)
{
    testsupport::HostAudio audio (processor, true);
    processor.setSwitchParameter ("ct_n75_sidechain_b", true);
    setParameter ("ct_n75_tune_s", 20.0f);
    auto& p = panel();
    const std::initializer_list<juce::Timer*> meters { &p.strobe, &p.triggerPad, &p.headroomLeds, &p.overloadLed, &p.recircZones, &p.scLed };

    for (const float level : { 0.05f, 1.5f, 0.0f })
    {
        audio.renderMs (100.0, audio.sine (220.0, level, level));
        strobeMs += 16.0;
        testsupport::CountThisThreadsAllocations counter;

        for (auto* meter : meters)
            meter->timerCallback();

        EXPECT_EQ (counter.count(), 0u) << level;
    }
}

// The window only reads what the engine publishes: with it open and all its widgets ticking
// between the blocks, the processor renders the same samples and allocates nothing.
TEST_F (PanelRepaint, AnOpenWindowLeavesTheAudioAndItsWorkUnchanged)
{
    PluginProcessor alone;
    testsupport::HostAudio withWindow (processor, true), withoutWindow (alone, true);

    for (auto* p : { &processor, &alone })
        p->setSwitchParameter ("ct_n75_sidechain_b", true);

    const auto tone = withWindow.sine (220.0, 1.2f, 0.3f);

    for (int block = 0; block < 40; ++block)
    {
        tickEverything();
        testsupport::CountThisThreadsAllocations counter;
        withWindow.render (1, tone);
        EXPECT_EQ (counter.count(), 0u) << "block " << block;
        withoutWindow.render (1, tone);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < withWindow.blockSize; ++i)
                ASSERT_EQ (withWindow.buffer.getSample (channel, i), withoutWindow.buffer.getSample (channel, i))
                    << "block " << block << ", channel " << channel << ", sample " << i;
    }
}

TEST_F (PanelRepaint, TheRoutingChartRepaintsOnlyTheGlowOfATapWhoseLevelChanged)
{
    auto& chart = panel().algorithmChart;
    const int algorithm = chart.table.getSelectedRow();
    chart.setTapLevels (0.0f, 0.0f);
    recorder->clear();

    chart.setTapLevels (0.5f, 0.0f);
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->areas[0], N75Panel::AlgorithmChart::glowAreaOf (N75Panel::AlgorithmChart::tapASpot (algorithm)) + chart.getPosition());

    // The glow, at its strongest, stays inside that area.
    const auto image = guitest::render (chart.getWidth(), chart.getHeight(), [&] (juce::Graphics& g)
    {
        N75Panel::AlgorithmChart::drawTapGlow (g, N75Panel::AlgorithmChart::tapASpot (algorithm), juce::Colours::orange,
                                               N75Panel::AlgorithmChart::maxSteps);
    });
    const auto area = N75Panel::AlgorithmChart::glowAreaOf (N75Panel::AlgorithmChart::tapASpot (algorithm));
    EXPECT_EQ (guitest::countInkedPixels (image, image.getBounds()), guitest::countInkedPixels (image, area));

    recorder->clear();
    chart.setTapLevels (0.5f, 0.0f);
    EXPECT_TRUE (recorder->areas.empty());
}
