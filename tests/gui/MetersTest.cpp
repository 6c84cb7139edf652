#include "PanelFixture.h"

#include "engine/PotTapers.h"
#include "support/HostAudio.h"

#include <gtest/gtest.h>

#include <cmath>

// The lamps and meters that follow the engine: driven by a rendering processor where the engine
// makes the state, by set values where a case needs an exact one; their colours at probe pixels.

namespace
{
    struct Meters : guitest::PanelFixture
    {
        Meters()
        {
            openAt (PluginEditor::designWidth);
            panel().headroomLeds.clock = [this] { return clock; };
            panel().scLed.clock = [this] { return clock; };
        }


        static juce::Colour centreOf (juce::Component& c, juce::Point<int> at)
        {
            return guitest::snapshot (c).getPixelAt (at.x, at.y);
        }
    };

    // The lamp lens below its highlight: red when lit, amber with its green raised, dark when off.
    enum class LampColour { dark, amber, red };

    LampColour lampColourOf (juce::Component& lamp)
    {
        const auto c = guitest::snapshot (lamp).getPixelAt (31, 37);

        if (c.getRed() < 130)
            return LampColour::dark;

        return c.getGreen() >= 0.55f * c.getRed() ? LampColour::amber : LampColour::red;
    }
}

//==================================================================================================
// The overload lamp.

// The engine counts every sub-block in which its output was overloaded, so the lamp stays lit for
// as long as the overload lasts and goes out four ticks after the last overloaded sub-block.
TEST_F (Meters, AnOverloadingInputLightsTheLampForAsLongAsItLasts)
{
    auto& lamp = panel().overloadLed;
    testsupport::HostAudio audio (processor);
    const auto tickOfAudio = [&] (const testsupport::HostAudio::Signal& signal)
    {
        audio.renderMs (N75Panel::OverloadLed::timerIntervalMs, signal);
        lamp.timerCallback();
    };

    tickOfAudio (audio.sine (220.0, 0.05f));
    EXPECT_EQ (lamp.getShown(), N75Panel::OverloadLed::off);
    EXPECT_EQ (lampColourOf (lamp), LampColour::dark);

    const int countBefore = processor.engine.overloadCountLow.load();

    for (int tick = 0; tick < 25; ++tick)
    {
        tickOfAudio (audio.sine (220.0, 1.5f));
        EXPECT_NE (lamp.getShown(), N75Panel::OverloadLed::off) << "tick " << tick;
    }

    EXPECT_GE (processor.engine.overloadCountLow.load() - countBefore, 20) << "once a sub-block";
    EXPECT_EQ (lampColourOf (lamp), lamp.getShown() == N75Panel::OverloadLed::red ? LampColour::red : LampColour::amber);

    // Once the input is quiet the envelope releases and the lamp goes out four ticks later.
    int ticksLit = 0;

    while (lamp.getShown() != N75Panel::OverloadLed::off && ticksLit < 100)
    {
        tickOfAudio (audio.sine (220.0, 0.0f));
        ++ticksLit;
    }

    EXPECT_LT (ticksLit, 100);
    EXPECT_EQ (lampColourOf (lamp), LampColour::dark);
}

TEST_F (Meters, RedWinsOverAmberAndEachEventHoldsItsColourForFourTicks)
{
    auto& lamp = panel().overloadLed;
    auto& engine = processor.engine;
    using Led = N75Panel::OverloadLed;

    struct Step { int low, high; Led::Shown shown; };
    const Step steps[] {
        { 1, 0, Led::amber }, { 0, 0, Led::amber }, { 0, 0, Led::amber }, { 0, 0, Led::amber }, { 0, 0, Led::off },
        { 1, 1, Led::red }, { 1, 0, Led::red }, { 0, 0, Led::red }, { 0, 0, Led::red }, { 0, 0, Led::amber },
        { 0, 0, Led::off },
        { 0, 1, Led::red }, { 0, 1, Led::red }, { 0, 0, Led::red }, { 0, 0, Led::red }, { 0, 0, Led::red }, { 0, 0, Led::off },
    };

    int tick = 0;

    for (const auto& step : steps)
    {
        engine.overloadCountLow.fetch_add (step.low);
        engine.overloadCountHigh.fetch_add (step.high);
        lamp.timerCallback();
        EXPECT_EQ (lamp.getShown(), step.shown) << "tick " << tick++;
    }

    // Counters are compared for change only, so a wrapped counter still lights the lamp.
    engine.overloadCountHigh.store (std::numeric_limits<int>::min());
    lamp.timerCallback();
    EXPECT_EQ (lamp.getShown(), Led::red);
    EXPECT_EQ (lampColourOf (lamp), LampColour::red);

    for (int i = 0; i < 4; ++i)
        lamp.timerCallback();

    engine.overloadCountLow.fetch_add (1);
    lamp.timerCallback();
    EXPECT_EQ (lampColourOf (lamp), LampColour::amber);
}

// Each panel tells its own overloads in the lamp's help line: what another instance's engine did,
// what another window read, or what happened before the window opened, is not news to it.
TEST_F (Meters, TheOverloadLineTellsEachPanelItsOwnOverloads)
{
    auto& engine = processor.engine;
    const auto line = [] (N75Panel& p) { return p.getHelpTextOf (p.overloadLed); };
    const juce::String red ("OVERLOAD RED: The output mix is at its limit. Lower OUTPUT MIX A, B, IN or AUX; its MASTER does not clear the lamp.");
    const juce::String amber ("OVERLOAD AMBER: The output mix is near its limit, still clean.");
    const juce::String off ("OVERLOAD OFF: The output mix has room. The lamp watches it ahead of OUTPUT MIX MASTER.");

    PluginProcessor otherProcessor;
    N75Panel other (otherProcessor);

    engine.overloadCountLow.fetch_add (3);
    engine.overloadCountHigh.fetch_add (2);
    EXPECT_EQ (line (panel()), red);
    EXPECT_EQ (line (panel()), off) << "no new overload since the last reading";
    EXPECT_EQ (line (other), off) << "another instance";

    engine.overloadCountLow.fetch_add (1);
    N75Panel secondWindow (processor);
    EXPECT_EQ (line (secondWindow), off) << "an overload from before the window opened";
    EXPECT_EQ (line (panel()), amber);
    EXPECT_EQ (line (panel()), off);

    otherProcessor.engine.overloadCountHigh.fetch_add (1);
    EXPECT_EQ (line (other), red);
    EXPECT_EQ (line (panel()), off);
}

//==================================================================================================
// The sidechain lamp.

TEST_F (Meters, TheSidechainLampShowsSAndTheSignalOnTheAuxInput)
{
    auto& lamp = panel().scLed;
    using Sc = N75Panel::ScLed;
    const auto colour = [&] { lamp.timerCallback(); return centreOf (lamp, { 10, 10 }); };
    EXPECT_EQ (lamp.getBounds(), juce::Rectangle<int> (2104, 24, 21, 21));

    testsupport::HostAudio audio (processor, true);
    audio.renderMs (200.0, audio.sine (220.0, 0.1f, 0.2f));
    audioRuns();
    EXPECT_TRUE (guitest::colourNear (colour(), juce::Colour (0xff444444)));
    EXPECT_EQ (lamp.getState(), Sc::off);

    processor.setSwitchParameter ("ct_n75_sidechain_b", true);
    audio.renderMs (400.0, audio.sine (220.0, 0.1f, 0.0f));
    audioRuns();
    EXPECT_TRUE (guitest::colourNear (colour(), juce::Colour (0xffffa500))) << "S/C on, the AUX input silent";

    audio.renderMs (100.0, audio.sine (220.0, 0.1f, 0.2f));
    audioRuns();
    EXPECT_TRUE (guitest::colourNear (colour(), juce::Colour (0xff4ade80))) << "signal on the AUX input";
    const auto halo = guitest::snapshot (lamp).getPixelAt (3, 10);
    EXPECT_GT (halo.getGreen(), halo.getRed() + 40) << "the halo around it";

    setParameter ("ct_n75_bypass_b", 1.0f);
    EXPECT_TRUE (guitest::colourNear (colour(), juce::Colour (0xffffa500))) << "POWER off";
    setParameter ("ct_n75_bypass_b", 0.0f);
    EXPECT_EQ ((colour(), lamp.getState()), Sc::signal);
    clock += 300;
    EXPECT_EQ ((colour(), lamp.getState()), Sc::on) << "the audio stopped";
    EXPECT_EQ (componentAt ({ 2114, 34 }), &panel().sidechainKey) << "the lamp leaves the key its clicks";
}

//==================================================================================================
// The headroom meter.

TEST_F (Meters, TheHeadroomMeterLightsFromTheBottomByTheLevelIntoTheMemory)
{
    auto& meter = panel().headroomLeds;
    struct Case { float db; int lit; };
    const Case cases[] { { -120.0f, 0 }, { -40.5f, 0 }, { -40.0f, 1 }, { -31.0f, 1 }, { -10.0f, 4 }, { -0.01f, 4 }, { 0.0f, 5 }, { 3.0f, 5 } };

    audioRuns();

    for (const auto& c : cases)
    {
        headroomAt (c.db);
        meter.timerCallback();
        EXPECT_EQ (meter.getLitCount(), c.lit) << c.db;

        const auto image = guitest::snapshot (meter);

        for (int i = 0; i < N75Panel::HeadroomLeds::numLeds; ++i)
        {
            const auto pixel = image.getPixelAt (31, N75Panel::HeadroomLeds::getLedArea (i).getY() + 37);
            EXPECT_EQ (pixel.getRed() > 130, i >= 5 - c.lit) << c.db << " dB, LED " << i;
        }
    }

    headroomAt (-5.0f);
    setParameter ("ct_n75_bypass_b", 1.0f);
    meter.timerCallback();
    EXPECT_EQ (meter.getLitCount(), 0) << "POWER off";
    setParameter ("ct_n75_bypass_b", 0.0f);
    clock += 300;
    meter.timerCallback();
    EXPECT_EQ (meter.getLitCount(), 0) << "the audio stopped";
}

TEST_F (Meters, AClipInTheMemoryHoldsTheTopLedFor250Milliseconds)
{
    auto& meter = panel().headroomLeds;
    audioRuns();
    headroomAt (-25.0f);
    meter.timerCallback();
    ASSERT_EQ (meter.getLitCount(), 2);
    EXPECT_FALSE (meter.isPeakLampOn());

    processor.engine.clipCount.fetch_add (1);
    meter.timerCallback();
    EXPECT_TRUE (meter.isPeakLampOn());
    EXPECT_GT (guitest::snapshot (meter).getPixelAt (31, 37).getRed(), 130);

    clock += 249;
    audioRuns();
    meter.timerCallback();
    EXPECT_TRUE (meter.isPeakLampOn());
    clock += 1;
    audioRuns();
    meter.timerCallback();
    EXPECT_FALSE (meter.isPeakLampOn());

    // A clip while the unit is off is noted, but shows only while it runs.
    setParameter ("ct_n75_bypass_b", 1.0f);
    processor.engine.clipCount.fetch_add (1);
    meter.timerCallback();
    EXPECT_FALSE (meter.isPeakLampOn());
    setParameter ("ct_n75_bypass_b", 0.0f);
    meter.timerCallback();
    EXPECT_TRUE (meter.isPeakLampOn());
}

TEST_F (Meters, TheHeadroomMeterFollowsADrivenInput)
{
    auto& meter = panel().headroomLeds;
    testsupport::HostAudio audio (processor);

    audio.renderMs (300.0, audio.sine (500.0, 0.01f));
    audioRuns();
    meter.timerCallback();
    const int quiet = meter.getLitCount();

    processor.setSwitchParameter ("ct_n75_ingain_b", true);
    audio.renderMs (300.0, audio.sine (500.0, 0.5f));
    audioRuns();
    meter.timerCallback();
    EXPECT_EQ (meter.getLitCount(), 5);
    EXPECT_TRUE (meter.isPeakLampOn()) << "the memory's input clipped";
    EXPECT_LT (quiet, 3);
}

//==================================================================================================
// The runaway zones.

TEST_F (Meters, TheRunawayZonesStartWhereTheLoopGainsMoreThanItLoses)
{
    using Zones = N75Panel::RecircZones;
    const double loop = Zones::computeLoopFactor (0.75, 0);

    // REVERB with the other tap at 0: where tap A's own gain reaches 1 / L.
    auto start = Zones::computeZoneStart (Zones::reverb, loop, 0.0);
    ASSERT_TRUE (start.has_value());
    EXPECT_NEAR (recirculationGain (*start) * loop, 1.0, 1e-9);

    // Raising the other tap lowers the zone; once it alone reaches 1 / L the zone is the whole travel.
    EXPECT_LT (*Zones::computeZoneStart (Zones::reverb, loop, 0.3), *start);
    EXPECT_NEAR (*Zones::computeZoneStart (Zones::classic, loop, 1.0), 0.0, 1e-9);

    // PARALLEL and SERIES: the same zone for both taps, whatever the other does; none where 1 / L > 1.
    EXPECT_EQ (Zones::computeZoneStart (Zones::parallel, loop, 0.0), Zones::computeZoneStart (Zones::parallel, loop, 0.9));
    EXPECT_EQ (Zones::computeZoneStart (Zones::series, loop, 0.2), Zones::computeZoneStart (Zones::parallel, loop, 0.9));
    EXPECT_FALSE (Zones::computeZoneStart (Zones::parallel, Zones::computeLoopFactor (0.5, 0), 0.0).has_value());

    // PING-PONG and CRISS-X: the loop passes both taps, so none while the other is at 0.
    EXPECT_FALSE (Zones::computeZoneStart (Zones::pingPong, loop, 0.0).has_value());
    EXPECT_FALSE (Zones::computeZoneStart (Zones::crissX, loop, 0.8).has_value()) << "the other tap gives too little";
    const auto crossed = Zones::computeZoneStart (Zones::crissX, loop, 1.0);
    ASSERT_TRUE (crossed.has_value());
    EXPECT_NEAR (recirculationGain (*crossed) * recirculationGain (1.0) * loop * loop, 1.0, 1e-9);

    // The multiply's make-up.
    EXPECT_NEAR (Zones::computeLoopFactor (0.75, 3) / loop, 1.018, 1e-12);
    EXPECT_NEAR (panelparts::recirculationKnobFromGain (-1.0), 0.0, 1e-9);
    EXPECT_NEAR (panelparts::recirculationKnobFromGain (2.0), 1.0, 1e-9);
}

TEST_F (Meters, TheZoneMarksShowBesideTheFadersInTheColourOfTheRouting)
{
    auto& zones = panel().recircZones;
    EXPECT_EQ (zones.getBounds(), juce::Rectangle<int> (1063, 344, 76, 146));
    EXPECT_EQ (panel().getIndexOfChildComponent (&zones), 0) << "behind every other child";
    EXPECT_EQ (componentAt ({ 1067, 400 }), &panel().recirculateA);

    setParameter ("ct_n75_algo_s", 1.0f);           // REVERB
    setParameter ("ct_n75_recircb_s", 0.6f);
    zones.timerCallback();
    ASSERT_GT (zones.getMarkTopA(), 3);
    auto image = guitest::snapshot (zones);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (3, zones.getMarkTopA() - 2), juce::Colour (0x80ffa500)));
    EXPECT_EQ (image.getPixelAt (3, zones.getMarkTopA() + 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (20, 5).getAlpha(), 0);

    setParameter ("ct_n75_algo_s", 4.0f);           // PING-PONG: A's zone needs B, B's zone needs A
    setParameter ("ct_n75_recircb_s", 1.0f);
    setParameter ("ct_n75_recirca_s", 0.0f);
    zones.timerCallback();
    EXPECT_GE (zones.getMarkTopA(), 0);
    EXPECT_EQ (zones.getMarkTopB(), -1);
    image = guitest::snapshot (zones);
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (3, 1), juce::Colour (0x99e32f2f)));
    EXPECT_EQ (image.getPixelAt (71, 1).getAlpha(), 0);
}

// In the red zone the repeats build up; just below it they die away.
TEST_F (Meters, RunawayRecirculationLightsItsZoneAndTheRepeatsBuildUpThere)
{
    auto& zones = panel().recircZones;
    setParameter ("ct_n75_algo_s", 2.0f);           // PARALLEL: tap A loops on itself
    setParameter ("ct_n75_inmixmaster_s", 1.0f);
    zones.timerCallback();
    const auto start = 1.0 - zones.getMarkTopA() / 144.0;
    ASSERT_GT (zones.getMarkTopA(), 3);

    const auto tapLevelAfterAWhile = [this] (double fader)
    {
        PluginProcessor p;
        auto set = [&p] (const char* id, float v) { auto* q = p.apvts.getParameter (id); q->setValueNotifyingHost (q->convertTo0to1 (v)); };
        set ("ct_n75_algo_s", 2.0f);
        set ("ct_n75_inmixmaster_s", 1.0f);
        set ("ct_n75_delaya_s", 10.0f);
        set ("ct_n75_recirca_s", (float) fader);
        testsupport::HostAudio audio (p);
        audio.renderMs (20.0, audio.sine (300.0, 0.05f));
        audio.renderSilenceMs (3000.0);
        return p.engine.tapALevel.load();
    };

    EXPECT_GT (tapLevelAfterAWhile (juce::jmin (1.0, start + 0.06)), 0.05f);
    EXPECT_LT (tapLevelAfterAWhile (start - 0.06), 0.001f);
}

//==================================================================================================
// The tuning strobe.

TEST_F (Meters, TheStrobeTurnsWithATunedInputAndStandsStillOnASemitone)
{
    auto& strobe = panel().strobe;
    double now = 0.0;
    strobe.clock = [&now] { return now; };
    testsupport::HostAudio audio (processor);

    struct Case { float pitch; float tune; double turnsPerSecond; };
    const Case cases[] { { 0.3f, 0.0f, 0.6 }, { 0.0f, -30.0f, -0.6 }, { 2.0f, 0.0f, 0.0 }, { -12.0f, 20.0f, 0.4 },
                         { 7.0f, -70.0f, 0.6 } };

    for (const auto& c : cases)
    {
        setParameter ("ct_n75_pitch_s", c.pitch);
        setParameter ("ct_n75_tune_s", c.tune);
        audio.renderMs (600.0, audio.sine (220.0, 0.1f));   // the pitch glides there
        strobe.timerCallback();
        const double before = strobe.getPhase();
        const auto image = guitest::snapshot (strobe);

        for (int i = 0; i < 25; ++i)
        {
            now += 20.0;
            strobe.timerCallback();
        }

        const double turned = std::remainder (strobe.getPhase() - before, 1.0);
        EXPECT_NEAR (turned, 0.5 * c.turnsPerSecond, 0.01) << c.pitch << " semitones, " << c.tune << " cents";

        if (c.turnsPerSecond == 0.0)
            EXPECT_EQ (strobe.getPhase(), before);
        else
            EXPECT_NE (guitest::snapshot (strobe).getPixelAt (21, 6), image.getPixelAt (21, 6)) << "its dots moved";
    }

    // The multiply doubles the pitch of the loop in whole octaves: the strobe turns as it did.
    setParameter ("ct_n75_multiply_s", 2.0f);
    EXPECT_DOUBLE_EQ (N75Panel::Strobe::computeDeviation (processor.engine.currentPitch.load(), -70.0),
                      N75Panel::Strobe::computeDeviation (7.0, -70.0));
}
