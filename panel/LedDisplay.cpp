/*
 * Shows two delay taps and the loop length as seven-segment digits, with an OVR mark per tap and
 * three lamps. A timer calls read(), which condenses parameters and engine flags into a Readout;
 * when it differs from the one in shown, repaintChanges() invalidates the regions that changed and
 * the new one replaces it. paint() draws from shown alone, so the picture matches what the next
 * comparison starts from. The area helpers serve both invalidation and drawing, so a change to one
 * moves both together.
 */
#include "panel/LedDisplay.h"

#include "engine/EngineParams.h"
#include "panel/FilmStrip.h"
#include "panel/LiveReadings.h"
#include "processor/PluginProcessor.h"
#include "windowkit/EmbeddedFonts.h"
#include "windowkit/PolygonPath.h"

#include "N75SkinData.h"

#include <array>
#include <cmath>

namespace panelparts
{
    namespace
    {
        const juce::Colour displayColour (0xffff4500);
        constexpr juce::uint8 ghostAlpha = 0x1a, glowAlpha = 0x66;
        constexpr int glowRadius = 16;

        constexpr float digitHeight = 57.0f;
        constexpr float baseline = 67.0f;
        const juce::String ghostDigits ("88888");
        constexpr juce::juce_wchar slash = '/';
        constexpr juce::juce_wchar slashPlaceholder = '8';   // holds a digit's width where a slash goes

        constexpr int lampX = 709, lampSize = 12;
        constexpr int overOffsetX = 171;                     // the OVR mark stands after five digits
        constexpr float overFontHeight = 12.0f;

        // Denominator and suffix of each sync note, "1/1 D" (0) to "1/64" (18).
        constexpr std::array<int, numSyncNotes> noteDenominators { 1, 1, 2, 1, 2, 4, 2, 4, 8, 4, 8, 16, 8, 16, 32, 16, 32, 32, 64 };
        constexpr std::array<const char*, numSyncNotes> noteSuffixes { "d", "", "d", "t", "", "d", "t", "", "d", "t",
                                                                     "", "d", "t", "", "d", "t", "", "t", "" };

        constexpr int largeMemoryFactor = 8;                 // the 2048 ms memory against the 256 ms one
        constexpr double smallMemoryMs = 256.0, largeMemoryMs = 2048.0;
        constexpr float uncalThreshold = 0.01f;

        // The slash's line, its gap at the middle and its bars' half-width (a seven-segment bar).
        constexpr float slashStartX = 6.0f, slashStartY = 64.6f, slashEndX = 28.6f, slashEndY = 24.0f;
        constexpr float slashGap = 0.8f, barHalfWidth = 2.3f;

        // Steps count from 1, and a step outside the table takes its nearest end, so 0 reads like
        // 1. An entry of 30 ms with the large memory and factor 2 gives 30 * 8 * 2 = 480.
        int stepMs (int step, bool largeMemory, int factor)
        {
            const auto ms = calibratedDelaySteps[(size_t) juce::jlimit (0, numDelaySteps - 1, step - 1)];
            return ms * (largeMemory ? largeMemoryFactor : 1) * factor;
        }

        // One bar from tip a to tip b: its corners lie a half-width inside the tips along the line
        // and a half-width to either side.
        void addSegmentBar (juce::Path& path, juce::Point<float> a, juce::Point<float> b)
        {
            // Dividing by the length gives a unit vector, so the two tips must not coincide. A bar
            // from (0, 0) to (10, 0) gets its corners at x 2.3 and 7.7, y 2.3 to either side,
            // which leaves a point at each end.
            const auto along = (b - a) / a.getDistanceFrom (b);
            const juce::Point<float> across (-along.y, along.x);
            const auto inA = a + along * barHalfWidth, inB = b - along * barHalfWidth;

            path.addPath (polygonpath::closed ({ a, inA + across * barHalfWidth, inB + across * barHalfWidth,
                                                 b, inB - across * barHalfWidth, inA - across * barHalfWidth }));
        }
    }

    //==============================================================================================
    juce::String getNoteValueText (int noteIndex, int factor, bool& overflow)
    {
        // Lengthens a note by dividing its denominator and keeping its suffix: "1/8t" with factor
        // 4 becomes "1/2t". An index outside the tables is clamped, and a factor below 1 counts as
        // 1.
        const auto index = (size_t) juce::jlimit (0, numSyncNotes - 1, noteIndex);
        const int f = juce::jmax (1, factor);
        const int denominator = noteDenominators[index];

        // A note longer than a whole one has no name here: 1/2 with factor 4 leaves a remainder,
        // so the text stays at "1/1d" and the caller learns of it through overflow.
        overflow = denominator % f != 0 || denominator / f < 1;

        if (overflow)
            return "1/1d";

        return "1/" + juce::String (denominator / f) + noteSuffixes[index];
    }

    bool isPrime (int n) noexcept
    {
        if (n < 2)
            return false;

        // Trial division may stop at the square root, since a larger divisor would pair with a
        // smaller one already tried: 221 falls at 13. For 2 and 3 the loop never runs and they
        // count as prime.
        for (int d = 2; d * d <= n; ++d)
            if (n % d == 0)
                return false;

        return true;
    }

    //==============================================================================================
    bool LedDisplay::Readout::operator== (const Readout& o) const
    {
        // Equality decides whether a timer tick repaints, so a value added to the readout has to
        // be compared here and in repaintChanges(), or its change stays invisible.
        return tapA == o.tapA && tapB == o.tapB && loop == o.loop && overA == o.overA && overB == o.overB
            && hold == o.hold && prime == o.prime && uncal == o.uncal;
    }

    LedDisplay::LedDisplay (PluginProcessor& p) : processor (p)
    {
        const auto frames = loadFilmStrip (BinaryData::N75_LCD_mark_png, BinaryData::N75_LCD_mark_pngSize, 2);
        lampOff = frames[0];
        lampOn = frames[1];
        setInterceptsMouseClicks (true, false);
        // Filled before the first tick, so that the first paint already has current values.
        shown = read();
        startTimer (timerIntervalMs);
    }

    LedDisplay::Readout LedDisplay::read() const
    {
        const auto& m = processor.parameterValues;
        const auto& engine = processor.engine;
        const bool synced = m.isOn (ParamIndex::delaySync);
        const bool largeMemory = m.isOn (ParamIndex::ram);
        // The settings 0 to 3 become the factors 1, 2, 4 and 8.
        const int factor = 1 << juce::jlimit (0, 3, readRounded (processor, ParamIndex::multiply));
        // This masks the engine's over-range flags below; digits and lamps still follow the
        // settings.
        const bool dark = ! isUnitLive (processor, readClock (clock));
        const int stepA = readRounded (processor, ParamIndex::delayA), stepB = readRounded (processor, ParamIndex::delayB);
        const int msA = stepMs (stepA, largeMemory, factor), msB = stepMs (stepB, largeMemory, factor);

        Readout r;
        r.overA = ! dark && engine.tapAOverRange.load() != 0;
        r.overB = ! dark && engine.tapBOverRange.load() != 0;

        if (synced)
        {
            // A note too long to name lights the same OVR mark as the engine's flag, even while
            // the unit is dark.
            bool overflowA = false, overflowB = false;
            r.tapA = getNoteValueText (stepToSyncNote (stepA), factor, overflowA);
            r.tapB = getNoteValueText (stepToSyncNote (stepB), factor, overflowB);
            r.overA = r.overA || overflowA;
            r.overB = r.overB || overflowB;
        }
        else
        {
            r.tapA = juce::String (msA);
            r.tapB = juce::String (msB);
        }

        // An end before the start counts as length zero. A trim from 0.25 to 0.75 with the large
        // memory and factor 2 reads 0.5 * 2048 * 2 = 2048.
        const double trim = juce::jmax (0.0f, m.get (ParamIndex::trimEnd) - m.get (ParamIndex::trimStart));
        r.loop = juce::String ((juce::int64) std::llround (trim * (largeMemory ? largeMemoryMs : smallMemoryMs) * factor));
        r.hold = m.isOn (ParamIndex::hold);
        // Tested on the milliseconds after memory and factor are applied, so either factor above 1
        // rules a prime out unless the table entry is 1. While synced the digits are notes and the
        // lamp stays off.
        r.prime = ! synced && (isPrime (msA) || isPrime (msB));
        r.uncal = std::abs (m.get (ParamIndex::adjust)) > uncalThreshold;
        return r;
    }

    void LedDisplay::timerCallback()
    {
        const auto now = read();

        if (now == shown)
            return;

        // Must run before shown is overwritten, as it compares the two. repaint() just marks
        // regions, so the paint that follows already finds the new values.
        repaintChanges (shown, now);
        shown = now;
    }

    void LedDisplay::repaintChanges (const Readout& before, const Readout& after)
    {
        if (before.tapA != after.tapA || before.overA != after.overA)
            repaint (getDigitsArea (tapAX).getUnion (getOverArea (tapAX)));

        if (before.tapB != after.tapB || before.overB != after.overB)
            repaint (getDigitsArea (tapBX).getUnion (getOverArea (tapBX)));

        if (before.loop != after.loop)
            repaint (getDigitsArea (loopX));

        for (const auto& [y, was, is] : { std::tuple { holdLampY, before.hold, after.hold },
                                          std::tuple { primeLampY, before.prime, after.prime },
                                          std::tuple { uncalLampY, before.uncal, after.uncal } })
            if (was != is)
                repaint (getLampArea (y));
    }

    //==============================================================================================
    juce::Rectangle<int> LedDisplay::getDigitsArea (int x) const
    {
        // The glow reaches 16 beyond the digits, and one more pixel each side gives 17 on the left
        // and 34 in the added width. A narrower area would leave traces of old glow after a
        // change.
        const auto width = getSegment7Font (digitHeight).getStringWidth (ghostDigits);
        return { x - glowRadius - 1, 0, width + 2 * glowRadius + 2, getHeight() };
    }

    juce::Rectangle<int> LedDisplay::getOverArea (int digitsX)
    {
        return { digitsX + overOffsetX, 48, 50, 20 };
    }

    juce::Rectangle<int> LedDisplay::getLampArea (int lampY)
    {
        return { lampX, lampY, lampSize, lampSize };
    }

    void LedDisplay::paint (juce::Graphics& g)
    {
        drawDigits (g, shown.tapA, tapAX);
        drawDigits (g, shown.tapB, tapBX);
        drawDigits (g, shown.loop, loopX);

        g.setColour (displayColour);
        g.setFont (getInterFont (overFontHeight));

        for (const auto& [x, on] : { std::pair { tapAX, shown.overA }, std::pair { tapBX, shown.overB } })
            if (on)
                g.drawText ("OVR", getOverArea (x), juce::Justification::centredLeft, false);

        drawLamp (g, holdLampY, shown.hold);
        drawLamp (g, primeLampY, shown.prime);
        drawLamp (g, uncalLampY, shown.uncal);
    }

    void LedDisplay::drawLamp (juce::Graphics& g, int lampY, bool on) const
    {
        if (const auto& image = on ? lampOn : lampOff; image.isValid())
            g.drawImageAt (image, lampX, lampY);
    }

    void LedDisplay::drawDigits (juce::Graphics& g, const juce::String& text, int x) const
    {
        // Spares the glyph paths and the blurred shadow when, say, just a lamp is being repainted.
        if (! g.clipRegionIntersects (getDigitsArea (x)))
            return;

        const auto font = getSegment7Font (digitHeight);

        juce::GlyphArrangement ghost;
        ghost.addLineOfText (font, ghostDigits, (float) x, baseline);
        g.setColour (displayColour.withAlpha (ghostAlpha));
        ghost.draw (g);

        juce::GlyphArrangement glyphs;
        // Laid out as "1816d", "1/16d" keeps one glyph per character, so index i fits both the
        // original text and the arrangement, and glyph 1 gives the slash its left edge.
        glyphs.addLineOfText (font, text.replaceCharacter (slash, slashPlaceholder), (float) x, baseline);
        juce::Path lit;

        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            const auto& glyph = glyphs.getGlyph (i);

            if (text[i] == slash)
            {
                drawSegmentGlyph (lit, glyph.getLeft());
                continue;
            }

            juce::Path outline;
            glyph.createPath (outline);
            lit.addPath (outline);
        }

        // Gathering the lit shapes in one path gives a single glow that does not build up where
        // neighbours meet. It is drawn first so that the digits lie on top.
        juce::DropShadow (displayColour.withAlpha (glowAlpha), glowRadius, {}).drawForPath (g, lit);
        g.setColour (displayColour);
        g.fillPath (lit);
    }

    void LedDisplay::drawSegmentGlyph (juce::Path& path, float x)
    {
        // The line rises from lower left to upper right. Each bar stops 0.8 short of the middle,
        // which leaves a gap of 1.6 between their tips.
        const juce::Point<float> start (x + slashStartX, slashStartY), end (x + slashEndX, slashEndY);
        const auto middle = (start + end) * 0.5f;
        const auto along = (end - start) / start.getDistanceFrom (end);

        addSegmentBar (path, start, middle - along * slashGap);
        addSegmentBar (path, middle + along * slashGap, end);
    }
}
