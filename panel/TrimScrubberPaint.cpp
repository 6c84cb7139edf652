/*
 * Draws the waveform strip, the two trim handles with their time labels, the ends of the time
 * scale and three dots, at fixed heights in the component's own coordinates. paint reads the
 * window length once and passes it on, so the handle labels and the right-hand label agree. Later
 * layers cover earlier ones, and the font set in paintHandles stays in force for the end labels.
 */
#include "panel/TrimScrubber.h"

#include "processor/PluginProcessor.h"
#include "windowkit/EmbeddedFonts.h"

#include <cmath>

// How the trim scrubber draws itself: from the waveform's columns and the two trim values only,
// never from the samples.

namespace panelparts
{
    namespace
    {
        constexpr float midline = 29.0f, halfHeight = 12.0f;
        constexpr float columnThickness = 1.4f, flatThickness = 1.6f;
        constexpr juce::uint8 flatAlpha = 0x26, spanFillAlpha = 0x29, spanOutlineAlpha = 0xd9, dotsAlpha = 0xbf;
        constexpr float insideAlpha = 0.95f, outsideAlpha = 0.42f;
        constexpr float flagWidth = 14.0f, flagHeight = 15.0f;
        constexpr float labelFontHeight = 11.0f;
    }

    void TrimScrubber::paint (juce::Graphics& g)
    {
        const int windowMs = memoryMs();

        paintWaveform (g);
        paintHandles (g, windowMs);

        const juce::Colour base (baseArgb);
        g.setColour (base);
        g.drawText ("0 ms", juce::Rectangle<int> (11, 40, 100, 16), juce::Justification::centredLeft, false);
        g.drawText (juce::String (windowMs) + " ms", juce::Rectangle<int> (getWidth() - 108, 40, 100, 16),
                    juce::Justification::centredRight, false);

        paintMenuDots (g);
    }

    void TrimScrubber::paintWaveform (juce::Graphics& g) const
    {
        const juce::Colour base (baseArgb);
        // Either hold being on or a nonzero padReady is enough, but the columns must exist too.
        // Otherwise a flat line stands in, and the early return skips the trim span as well.
        const bool nothingToShow = ! processor.parameterValues.isOn (ParamIndex::hold) && processor.engine.padReady.load() == 0;

        if (nothingToShow || ! waveform.hasColumns())
        {
            g.setColour (base.withAlpha (flatAlpha));
            g.drawLine (12.0f, midline, (float) getWidth() - 12.0f, midline, flatThickness);
            return;
        }

        const float startX = xOfValue (getTrimStart()), endX = xOfValue (getTrimEnd());
        const auto inside = base.withAlpha ((juce::uint8) juce::roundToInt (insideAlpha * 255.0f));
        const auto outside = base.withAlpha ((juce::uint8) juce::roundToInt (outsideAlpha * 255.0f));

        for (int i = 0; i < LoopWaveform::numColumns; ++i)
        {
            const float x = (float) i + handleOrigin;
            // Larger samples sit higher, so the maximum gives the top end. The clamp keeps a
            // column between y 17 and 41 (29 - 12 and 29 + 12) however far the waveform
            // overshoots.
            const float y1 = midline - halfHeight * juce::jlimit (-1.0f, 1.0f, waveform.columnMax[(size_t) i]);
            const float y2 = midline - halfHeight * juce::jlimit (-1.0f, 1.0f, waveform.columnMin[(size_t) i]);
            g.setColour (x >= startX && x <= endX ? inside : outside);
            // A silent column would have no length; reaching at least 1.4 below its top keeps it
            // visible.
            g.drawLine (x, y1, x, juce::jmax (y1 + columnThickness, y2), columnThickness);
        }

        if (shiftHover)
        {
            // The box is centred on the midline (15 + 28 / 2 = 29), and its outline of 2 lies just
            // outside the waveform's range of 17 to 41.
            const juce::Rectangle<float> span (startX, 15.0f, endX - startX, 28.0f);
            g.setColour (base.withAlpha (spanFillAlpha));
            g.fillRect (span);
            g.setColour (base.withAlpha (spanOutlineAlpha));
            g.drawRect (span, 2.0f);
        }
    }

    void TrimScrubber::paintHandles (juce::Graphics& g, int windowMs) const
    {
        g.setColour (juce::Colour (baseArgb));
        g.setFont (getInterFont (labelFontHeight));

        for (const int handle : { startHandle, endHandle })
        {
            const double value = valueOf (handle);
            const float x = xOfValue (value);
            const float side = handle == startHandle ? flagWidth : -flagWidth;

            g.fillRect (x - 1.5f, 0.0f, 3.0f, (float) getHeight());

            juce::Path flag;
            flag.addTriangle (x, 0.0f, x + side, flagHeight * 0.5f, x, flagHeight);
            g.fillPath (flag);

            const auto text = juce::String ((int) std::lround (windowMs * value)) + " ms";
            // The start label begins 19 right of its handle, past the flag of 14. The end label is
            // 120 wide and begins 138 to the left: with x = 300 it ends at 282, short of the
            // flag's tip at 286.
            const int left = handle == startHandle ? juce::roundToInt (x) + 19 : juce::roundToInt (x) - 138;
            g.drawText (text, juce::Rectangle<int> (left, 2, 120, 16),
                        handle == startHandle ? juce::Justification::centredLeft : juce::Justification::centredRight, false);
        }
    }

    void TrimScrubber::paintMenuDots (juce::Graphics& g) const
    {
        g.setColour (juce::Colour (baseArgb).withAlpha (dotsAlpha));

        for (int i = 0; i < 3; ++i)
            g.fillEllipse (824.0f + 10.0f * (float) i, 45.6f, 4.8f, 4.8f);
    }
}
