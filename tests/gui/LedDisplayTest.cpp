/*
 * Changes the processor's settings, steps the display's timer callback by hand and compares the
 * readout it then holds, so no test waits for a real timer. The fixture's clock stands in for
 * time, and the engine's flags count only once audioRuns() has been called. Settings stay in a
 * test's processor from one case to the next, so the table loops set whatever their result depends
 * on. The drawing tests tick first, then take a snapshot and probe pixels in the display's own
 * coordinates. The note text function is called directly, without a panel.
 */
#include "PanelFixture.h"

#include "panel/LedDisplay.h"
#include "windowkit/EmbeddedFonts.h"

#include <gtest/gtest.h>

// The LED display's texts, marks and lamps against the processor's settings, read back from the
// display's own state, and what it draws at probe pixels.

namespace
{
    using Readout = N75Panel::LedDisplay::Readout;

    struct LedDisplay : guitest::PanelFixture
    {
        LedDisplay()
        {
            openAt (PluginEditor::designWidth);
            // The lambda reads the fixture's clock on each call, so a test that moves the clock
            // later is seen by the display without being hooked up again.
            display().clock = [this] { return clock; };
        }

        N75Panel::LedDisplay& display() { return panel().ledDisplay; }

        // The display's state after its next tick.
        const Readout& tick()
        {
            // The result is a reference into the display, so callers must finish their checks
            // before they tick again.
            display().timerCallback();
            return display().getReadout();
        }

        // Writes the value the processor keeps for its own reading, by index and in the setting's
        // own units, instead of going through the parameter as setParameter does.
        void setMirror (int index, float value) { processor.parameterValues.set (index, value); }
    };

    struct TextCase
    {
        bool sync;
        bool largeMemory;
        // An exponent, not a factor: 0 to 3 stand for 1, 2, 4 and 8 times.
        int multiplyIndex;
        int stepA, stepB;
        const char* tapA;
        const char* tapB;
        bool overA, overB, prime;
    };
}

//==================================================================================================
TEST_F (LedDisplay, TextsFollowTheStepsMemoryMultiplyAndSync)
{
    // Step 60 reads 128 in the small memory; the large one makes it 128 * 8 = 1024, and index 2
    // makes that 1024 * 4 = 4096. In sync mode step 1 is 1/64 and doubles to 1/32 at index 1,
    // while step 67 is already the longest note, 1/1d, so doubling it keeps the text and sets the
    // over mark.
    const TextCase cases[] {
        // step mode: ms of the calibrated steps, eight times in the 2048 ms memory, times the multiply
        { false, false, 0, 60, 67, "128", "256", false, false, false },
        { false, true, 0, 60, 67, "1024", "2048", false, false, false },
        { false, true, 2, 60, 67, "4096", "8192", false, false, false },
        { false, true, 3, 67, 1, "16384", "64", false, false, false },
        // PRIME on a prime step time of either tap, not on 1 or 256
        { false, false, 0, 13, 67, "13", "256", false, false, true },
        { false, false, 0, 1, 2, "1", "2", false, false, true },
        { false, false, 0, 1, 67, "1", "256", false, false, false },
        { false, false, 1, 13, 67, "26", "512", false, false, false },
        // sync: note values one step longer per multiply step, "1/1d" with OVR where none fits
        { true, false, 0, 67, 1, "1/1d", "1/64", false, false, false },
        { true, false, 1, 67, 1, "1/1d", "1/32", true, false, false },
        { true, true, 0, 63, 2, "1/1", "1/64", false, false, false },
        { true, true, 1, 63, 20, "1/1d", "1/8", true, false, false },
        { true, false, 2, 45, 30, "1/1d", "1/2", true, false, false },
        { true, false, 3, 30, 13, "1/1", "1/2t", false, false, false },
        { true, false, 0, 13, 10, "1/16t", "1/32", false, false, false },
        { true, false, 0, 2, 25, "1/64", "1/16d", false, false, false },
        { true, false, 0, 13, 67, "1/16t", "1/1d", false, false, false },
    };

    for (const auto& c : cases)
    {
        // All five settings are written for each case, as a value left from the row before would
        // change the texts.
        setParameter ("ct_n75_delaysync_b", c.sync ? 1.0f : 0.0f);
        setParameter ("ct_n75_ram_s", c.largeMemory ? 1.0f : 0.0f);
        setParameter ("ct_n75_multiply_s", (float) c.multiplyIndex);
        setParameter ("ct_n75_delaya_s", (float) c.stepA);
        setParameter ("ct_n75_delayb_s", (float) c.stepB);

        const auto& shown = tick();
        const auto where = juce::String (c.sync ? "sync " : "steps ") + (c.largeMemory ? "2048 " : "256 ")
                         + juce::String (1 << c.multiplyIndex) + "X " + juce::String (c.stepA) + "/" + juce::String (c.stepB);
        EXPECT_EQ (shown.tapA, c.tapA) << where;
        EXPECT_EQ (shown.tapB, c.tapB) << where;
        EXPECT_EQ (shown.overA, c.overA) << where;
        EXPECT_EQ (shown.overB, c.overB) << where;
        EXPECT_EQ (shown.prime, c.prime) << where;
    }
}

// The length is (end - start) * memory * multiply, rounded: 0.1 to 0.2 of 256 ms at 8 times is
// 204.8, shown as 205. An end before the start gives 0, not a negative length.
TEST_F (LedDisplay, TheLoopLengthIsTheTrimmedShareOfTheMemoryAtTheMultiply)
{
    struct Case { float start, end; bool largeMemory; int multiplyIndex; const char* loop; };
    const Case cases[] {
        { 0.0f, 1.0f, false, 0, "256" },
        { 0.0f, 1.0f, true, 0, "2048" },
        { 0.25f, 0.75f, true, 1, "2048" },
        { 0.1f, 0.2f, false, 3, "205" },
        { 0.7f, 0.3f, true, 2, "0" },
    };

    for (const auto& c : cases)
    {
        setParameter ("ct_n75_trimstart_s", c.start);
        setParameter ("ct_n75_trimend_s", c.end);
        setParameter ("ct_n75_ram_s", c.largeMemory ? 1.0f : 0.0f);
        setParameter ("ct_n75_multiply_s", (float) c.multiplyIndex);
        EXPECT_EQ (tick().loop, c.loop) << c.start << ".." << c.end;
    }
}

TEST_F (LedDisplay, TheEnginesOverRangeFlagsMarkOnlyARunningPoweredUnit)
{
    // Set directly, so the mark depends on the running and power state alone. The first tick comes
    // before any audio and must ignore the flag.
    processor.engine.tapAOverRange.store (1);
    processor.engine.tapBOverRange.store (0);
    EXPECT_FALSE (tick().overA) << "no audio has run";

    audioRuns();
    EXPECT_TRUE (tick().overA);
    EXPECT_FALSE (display().getReadout().overB);

    setParameter ("ct_n75_bypass_b", 1.0f);
    // Audio is reported again so that the mark can only be dark because of POWER, not because the
    // audio has gone stale.
    audioRuns();
    EXPECT_FALSE (tick().overA) << "POWER is off";

    // A note that cannot be shown is marked whatever the engine does.
    setParameter ("ct_n75_delaysync_b", 1.0f);
    // Step 63 is 1/1, and twice that is longer than 1/1d, so the mark comes from the note alone.
    // POWER is still off here.
    setParameter ("ct_n75_multiply_s", 1.0f);
    setParameter ("ct_n75_delaya_s", 63.0f);
    EXPECT_TRUE (tick().overA);
}

TEST_F (LedDisplay, HoldAndUncalFollowTheirSettings)
{
    struct Case { float hold; float adjust; bool holdLit; bool uncalLit; };
    // The lamp ignores a small offset: 0.005 still counts as calibrated, while -0.02 lights it, so
    // the sign does not matter.
    const Case cases[] { { 0.0f, 0.0f, false, false }, { 1.0f, 0.005f, true, false },
                         { 0.0f, -0.02f, false, true }, { 1.0f, 25.0f, true, true } };

    for (const auto& c : cases)
    {
        setMirror (ParamIndex::hold, c.hold);
        setMirror (ParamIndex::adjust, c.adjust);
        const auto& shown = tick();
        EXPECT_EQ (shown.hold, c.holdLit) << c.hold;
        EXPECT_EQ (shown.uncal, c.uncalLit) << c.adjust;
    }
}

TEST (LedDisplayNotes, NoteTextsAtEachFactor)
{
    struct Case { int index; int factor; const char* text; bool overflow; };
    // Index 0 is the longest note and 18 the shortest; -3 and 40 are clamped to those ends, and a
    // factor of 0 acts as 1. The factor lengthens the note itself: index 2 doubled is exactly 1/1d
    // and fits, while index 1 doubled is too long and overflows.
    const Case cases[] {
        { 0, 1, "1/1d", false }, { 1, 1, "1/1", false }, { 3, 1, "1/1t", false }, { 18, 1, "1/64", false },
        { 10, 2, "1/4", false }, { 1, 2, "1/1d", true }, { 2, 2, "1/1d", false }, { 11, 8, "1/2d", false },
        { 17, 8, "1/4t", false }, { 4, 4, "1/1d", true }, { -3, 1, "1/1d", false }, { 40, 0, "1/64", false },
    };

    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // it unwritten.
        bool overflow = ! c.overflow;
        EXPECT_EQ (panelparts::getNoteValueText (c.index, c.factor, overflow), c.text) << c.index << " at " << c.factor;
        EXPECT_EQ (overflow, c.overflow) << c.index << " at " << c.factor;
    }
}

//==================================================================================================
// Drawing.

namespace
{
    // Lit by the display's orange in full (not the faint ghost digits).
    bool isLitOrange (juce::Colour c)
    {
        // The ceilings on green and blue keep white or pale pixels from counting as lit.
        return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() < 140 && c.getBlue() < 60;
    }

    int countLitPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += isLitOrange (image.getPixelAt (x, y)) ? 1 : 0;

        return count;
    }
}

TEST_F (LedDisplay, EveryCharacterOfANoteShowsItsSegmentsTheSlashIncluded)
{
    // One digit's width serves as the pitch for finding characters below, which holds only while
    // the slash and suffix letters are as wide.
    const auto cell = getSegment7Font (57.0f).getStringWidthFloat ("8");

    // The face has every digit and both suffix letters, and keeps them one cell wide.
    for (const auto* text : { "0123456789", "d", "t" })
        EXPECT_FLOAT_EQ (getSegment7Font (57.0f).getStringWidthFloat (text), cell * (float) juce::String (text).length()) << text;

    setParameter ("ct_n75_delaysync_b", 1.0f);
    setParameter ("ct_n75_delaya_s", 25.0f);         // "1/16d"
    setParameter ("ct_n75_delayb_s", 1.0f);          // "1/64"
    // Stops the test on a wrong text, since the pixel probes below would then look at other
    // characters.
    ASSERT_EQ (tick().tapA, "1/16d");
    const auto image = guitest::snapshot (display());

    for (int i = 0; i < 5; ++i)
    {
        const auto area = juce::Rectangle<float> ((float) N75Panel::LedDisplay::tapAX + (float) i * cell, 20.0f, cell, 50.0f).toNearestInt();
        EXPECT_GT (countLitPixels (image, area), 40) << "character " << i << " of 1/16d";
    }

    // The slash: its two bars lit along its line, dark in its gap at the middle and off the line.
    const float x = (float) N75Panel::LedDisplay::tapBX + cell;
    // The probes run from the lower left, (x + 6, 64.6), to the upper right, (x + 28.6, 24).
    // Halfway, at t = 0.5, lies (x + 17.3, 44.3), the gap checked next.
    for (const float t : { 0.15f, 0.35f, 0.65f, 0.85f })
        EXPECT_TRUE (isLitOrange (image.getPixelAt (juce::roundToInt (x + 6.0f + 22.6f * t), juce::roundToInt (64.6f - 40.6f * t)))) << t;

    EXPECT_FALSE (isLitOrange (image.getPixelAt (juce::roundToInt (x + 17.3f), juce::roundToInt (44.3f))));
    EXPECT_FALSE (isLitOrange (image.getPixelAt (juce::roundToInt (x + 6.0f), 28)));
}

TEST_F (LedDisplay, TheLampsAndTheOverMarkShowAtTheirPlaces)
{
    // A lit lamp is opaque orange at its middle; a dark one only a faint tint.
    const auto lampLit = [] (const juce::Image& image, int lampY)
    {
        const auto c = image.getPixelAt (715, lampY + 6);
        return c.getAlpha() > 200 && c.getRed() > 200;
    };
    // Tap A's over mark; tap B's is the same area moved 224 pixels to the right.
    const juce::Rectangle<int> overA (202, 48, 50, 20);

    setMirror (ParamIndex::delaySync, 0.0f);
    setMirror (ParamIndex::delayA, 2.0f);      // 2 ms: PRIME
    setMirror (ParamIndex::hold, 0.0f);
    setMirror (ParamIndex::adjust, 0.0f);
    tick();
    auto image = guitest::snapshot (display());
    EXPECT_FALSE (lampLit (image, N75Panel::LedDisplay::holdLampY));
    EXPECT_TRUE (lampLit (image, N75Panel::LedDisplay::primeLampY));
    EXPECT_FALSE (lampLit (image, N75Panel::LedDisplay::uncalLampY));
    EXPECT_EQ (countLitPixels (image, overA), 0);

    setMirror (ParamIndex::hold, 1.0f);
    setMirror (ParamIndex::adjust, 10.0f);
    // Both taps go to step 60, a reading of 128 or a multiple of it, because a prime time on
    // either one would keep PRIME lit.
    setMirror (ParamIndex::delayA, 60.0f);
    setMirror (ParamIndex::delayB, 60.0f);
    processor.engine.tapAOverRange.store (1);
    audioRuns();
    tick();
    image = guitest::snapshot (display());
    EXPECT_TRUE (lampLit (image, N75Panel::LedDisplay::holdLampY));
    EXPECT_FALSE (lampLit (image, N75Panel::LedDisplay::primeLampY));
    EXPECT_TRUE (lampLit (image, N75Panel::LedDisplay::uncalLampY));
    EXPECT_GT (countLitPixels (image, overA), 20);
    // Only tap A's flag was raised, so a mark here would mean the two taps are mixed up.
    EXPECT_EQ (countLitPixels (image, overA.translated (224, 0)), 0);
}
