/*
 * Turns two running overload counts of the engine into one lamp picture. The constructor takes the
 * current counts as a baseline and starts the timer; each tick compares the counts with the last
 * ones seen, runs one hold countdown per colour and picks the colour that paint then draws. The
 * amber picture has no embedded image of its own: it is computed from the red one.
 */
#include "panel/OverloadLed.h"

#include "panel/FilmStrip.h"
#include "processor/PluginProcessor.h"

#include "N75SkinData.h"

namespace panelparts
{
    namespace
    {
        constexpr float amberGreenShare = 0.62f;

        // The lit (red) lamp turned amber: in every pixel green rises to at least 0.62 of red.
        juce::Image makeAmber (const juce::Image& red)
        {
            if (! red.isValid())
                return {};

            // Copies of a juce::Image share their pixels, so createCopy keeps redImage unchanged.
            // The cast to PixelARGB below needs the ARGB format.
            auto amber = red.createCopy().convertedToFormat (juce::Image::ARGB);
            juce::Image::BitmapData pixels (amber, juce::Image::BitmapData::readWrite);

            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                {
                    auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                    // Red 255 with green 40 gives green 158; a green already above that share
                    // stays as it is.
                    const auto green = (juce::uint8) juce::jmax ((int) p->getGreen(), (int) (amberGreenShare * (float) p->getRed()));
                    p->setARGB (p->getAlpha(), p->getRed(), green, p->getBlue());
                }

            return amber;
        }
    }

    OverloadLed::OverloadLed (PluginProcessor& p)
        : processor (p),
          // Overloads from before this lamp existed are not shown as new ones.
          lastLow (p.engine.overloadCountLow.load()),
          lastHigh (p.engine.overloadCountHigh.load())
    {
        const auto frames = loadFilmStrip (BinaryData::N75_LED_png, BinaryData::N75_LED_pngSize, 2);
        offImage = frames[0];
        redImage = frames[1];
        setInterceptsMouseClicks (true, false);
        startTimer (timerIntervalMs);
    }

    void OverloadLed::timerCallback()
    {
        const int low = processor.engine.overloadCountLow.load();
        const int high = processor.engine.overloadCountHigh.load();

        // Compares for a difference, not for growth, so a count that wraps round still registers.
        if (low != lastLow)
        {
            lastLow = low;
            amberHold = holdTicks;
        }
        else if (amberHold > 0)
        {
            --amberHold;
        }

        Shown now = off;

        if (high != lastHigh)
        {
            lastHigh = high;
            redHold = holdTicks;
            now = red;
        }
        else
        {
            now = amberHold > 0 ? amber : off;

            // Counts down before testing: a hold of 4 gives red on the tick of the overload and on
            // three quiet ticks, and the fourth falls back to amber or off.
            if (redHold > 0 && --redHold > 0)
                now = red;
        }

        if (now != shown)
        {
            shown = now;
            repaint();
        }
    }

    void OverloadLed::paint (juce::Graphics& g)
    {
        // Made when first shown: the skin's pixels are decoded only when something draws them.
        if (shown == amber && ! amberImage.isValid())
            amberImage = makeAmber (redImage);

        const auto& image = shown == red ? redImage : shown == amber ? amberImage : offImage;
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        if (image.isValid())
            g.drawImageAt (image, 0, 0);
    }
}
