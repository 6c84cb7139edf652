/*
 * Turns the engine's headroom level and clip count into the state of a column of lamps. The timer
 * callback reads the clock and the engine, works out how many LEDs are lit and whether the peak
 * hold still runs, and asks for a repaint where the result differs. Painting reads just those two
 * stored results, so drawing never touches the engine.
 */
#include "panel/HeadroomLeds.h"

#include "panel/FilmStrip.h"
#include "processor/PluginProcessor.h"
#include "windowkit/MillisecondCounter.h"

#include "N75SkinData.h"

#include <array>

namespace panelparts
{
    namespace
    {
        constexpr std::array<int, HeadroomLeds::numLeds> ledTops { 0, 58, 115, 173, 231 };
        constexpr std::array<float, HeadroomLeds::numLeds> thresholdsDb { 0.0f, -10.0f, -20.0f, -30.0f, -40.0f };
        constexpr int ledSize = 62;
    }

    // Starting from the engine's present count keeps clips counted before this meter existed from
    // lighting the peak lamp.
    HeadroomLeds::HeadroomLeds (PluginProcessor& p)
        : processor (p),
          lastClipCount (p.engine.clipCount.load())
    {
        const auto frames = loadFilmStrip (BinaryData::N75_LED_png, BinaryData::N75_LED_pngSize, 2);
        // A juce::Array gives a null image for an index it does not hold, so a strip without
        // frames leaves both images null and paint draws nothing.
        offImage = frames[0];
        onImage = frames[1];
        setInterceptsMouseClicks (true, false);
        startTimer (timerIntervalMs);
    }

    juce::Rectangle<int> HeadroomLeds::getLedArea (int index)
    {
        return { 0, ledTops[(size_t) juce::jlimit (0, numLeds - 1, index)], ledSize, ledSize };
    }

    void HeadroomLeds::timerCallback()
    {
        const auto now = readClock (clock);
        const bool live = isUnitLive (processor, now);
        const float level = live ? processor.engine.headroom.decibels() : DelayEngine::HeadroomMeter::silentDb;

        int lit = 0;

        // At -15 dB the thresholds -20, -30 and -40 are reached, so lit is 3 and indices 2 to 4
        // light.
        for (const auto threshold : thresholdsDb)
            lit += level >= threshold ? 1 : 0;

        // Clips are noted while the unit is off too; they show only while it runs.
        if (const int clips = processor.engine.clipCount.load(); clips != lastClipCount)
        {
            lastClipCount = clips;
            peakHoldEnd = mscounter::deadlineAfter (now, (int) peakHoldMs);
        }

        const bool peak = live && peakHoldEnd != 0 && mscounter::isBefore (now, peakHoldEnd);

        if (lit == litCount && peak == peakLamp)
            return;

        // litCount and peakLamp must still hold the old state here, so they are stored after this
        // loop.
        for (int i = 0; i < numLeds; ++i)
            if (isLedOn (i, lit, peak) != isLedOn (i, litCount, peakLamp))
                repaint (getLedArea (i));

        litCount = lit;
        peakLamp = peak;
    }

    bool HeadroomLeds::isLedOn (int index, int lit, bool peak) noexcept
    {
        return index >= numLeds - lit || (index == 0 && peak);
    }

    void HeadroomLeds::paint (juce::Graphics& g)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        for (int i = 0; i < numLeds; ++i)
        {
            if (const auto& image = isLedOn (i, litCount, peakLamp) ? onImage : offImage; image.isValid())
                g.drawImageAt (image, 0, ledTops[(size_t) i]);
        }
    }
}
