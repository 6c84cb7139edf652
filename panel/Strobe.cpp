/*
 * Turns the pitch's distance from the nearest semitone into a rotation and draws it as a ring of
 * dots. A timer tick reads the engine's pitch and TUNE, makes a signed speed of them and adds
 * speed times elapsed time to the phase; painting places the dots at that phase. Because real time
 * is measured, a slightly late tick does not slow the ring.
 */
#include "panel/Strobe.h"

#include "processor/PluginProcessor.h"

#include <cmath>

namespace panelparts
{
    namespace
    {
        const juce::Colour rimColour (0xff323334), faceColour (0xff0a0a0a), centreColour (0xff353535),
                           dotColour (0xffff4500), dotGlowColour (0x2eff4500);
        constexpr int numDots = 8;
        constexpr float dotRadius = 15.3f, dotSize = 3.8f, dotGlowSize = 6.8f, centreSize = 4.4f;
        constexpr double centsPerSemitone = 100.0, centsAtFullSpeed = 50.0;
        constexpr double stillDeviation = 0.0001;
        constexpr double msPerSecond = 1000.0;

        void fillCentred (juce::Graphics& g, juce::Point<float> centre, float size)
        {
            g.fillEllipse (centre.x - size * 0.5f, centre.y - size * 0.5f, size, size);
        }
    }

    Strobe::Strobe (PluginProcessor& p) : processor (p)
    {
        lastTickMs = now();
        startTimer (timerIntervalMs);
    }

    double Strobe::now() const
    {
        return clock != nullptr ? clock() : juce::Time::getMillisecondCounterHiRes();
    }

    double Strobe::computeDeviation (double pitchSemitones, double tuneCents)
    {
        const double cents = centsPerSemitone * pitchSemitones + tuneCents;
        // Pitch 2 with TUNE 30 gives 230 cents, 30 above the nearest semitone at 200, so the
        // result is 0.6.
        const double offSemitone = cents - centsPerSemitone * std::round (cents / centsPerSemitone);
        return juce::jlimit (-1.0, 1.0, offSemitone / centsAtFullSpeed);
    }

    void Strobe::timerCallback()
    {
        const double t = now();
        const double elapsedMs = t - lastTickMs;
        // Stored before the early return, so time spent standing still does not become a jump once
        // the pitch moves off.
        lastTickMs = t;

        const double deviation = computeDeviation (processor.engine.currentPitch.load(),
                                                   processor.parameterValues.get (ParamIndex::tune));

        if (std::abs (deviation) <= stillDeviation)
            return;

        // A stall counts as at most one second, and a clock that steps back as no time.
        phase += juce::jlimit (0.0, 1.0, elapsedMs / msPerSecond) * deviation;
        // floor wraps backward turns too: -0.25 becomes 0.75.
        phase -= std::floor (phase);
        repaint();
    }

    void Strobe::paint (juce::Graphics& g)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const juce::Point<float> centre (w * 0.5f, h * 0.5f);

        g.setColour (rimColour);
        g.fillEllipse (0.0f, 0.0f, w, h);
        g.setColour (faceColour);
        g.fillEllipse (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));

        for (int i = 0; i < numDots; ++i)
        {
            const auto angle = (float) (((double) i / numDots + phase) * juce::MathConstants<double>::twoPi);
            // Angle 0 is the top and y grows downward, so a rising phase turns clockwise.
            const juce::Point<float> dot (centre.x + dotRadius * std::sin (angle), centre.y - dotRadius * std::cos (angle));
            g.setColour (dotGlowColour);
            fillCentred (g, dot, dotGlowSize);
            g.setColour (dotColour);
            fillCentred (g, dot, dotSize);
        }

        g.setColour (centreColour);
        fillCentred (g, centre, centreSize);
    }
}
