/*
 * Turns the current routing, multiply, input level and recirculation settings into two coloured
 * strips that show where each tap's loop starts to run away. The timer drives it: each tick reads
 * the parameters, computes one loop factor for both taps, then a zone start and a pixel top per
 * tap. Painting uses only the stored routing and tops, so the tick has to update them whenever it
 * asks for a repaint. The static functions hold no state and can be called without a component.
 */
#include "panel/RecircZones.h"

#include "engine/PotTapers.h"
#include "panel/LiveReadings.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>

namespace panelparts
{
    namespace
    {
        const juce::Colour reverbZoneColour (0x80ffa500), runawayZoneColour (0x99e32f2f);

        // Input Mix Master drives the memory through its pot into the 22 kOhm recirculation network.
        constexpr double potOhms = 25000.0, masterOffsetOhms = 680.0, recirculationLoadOhms = 22000.0;
        constexpr double minimumLoopFactor = 0.001;
        constexpr std::array<double, 4> multiplyMakeUp { 1.0, 1.012, 1.016, 1.018 };

        // Converts a zone start to pixels from the top of the travel: a start of 0.75 gives 0.25 *
        // 144 = 36. No zone, or one starting past the end of the fader, gives -1.
        int markTopFor (const std::optional<double>& zoneStart)
        {
            if (! zoneStart.has_value() || *zoneStart > 1.0)
                return -1;

            return (int) std::lround ((1.0 - *zoneStart) * RecircZones::travel);
        }
    }

    double recirculationKnobFromGain (double g) noexcept
    {
        return knobForGain (g, recirculationGain);
    }

    RecircZones::RecircZones (PluginProcessor& p) : processor (p)
    {
        setInterceptsMouseClicks (false, false);
        startTimer (timerIntervalMs);
    }

    double RecircZones::computeLoopFactor (double inputMaster, int multiplyIndex)
    {
        const double drive = (potOhms * potTaper (inputMaster) + masterOffsetOhms) * 2.0 / recirculationLoadOhms;
        // The floor keeps the factor above zero, because computeZoneStart divides by it. Where the
        // taper gives 1, the drive is 51360 / 22000, about 2.33.
        return juce::jmax (drive, minimumLoopFactor) * multiplyMakeUp[(size_t) juce::jlimit (0, 3, multiplyIndex)];
    }

    std::optional<double> RecircZones::computeZoneStart (int algorithm, double loopFactor, double otherFader)
    {
        const double otherGain = recirculationGain (otherFader);

        switch (algorithm)
        {
            case classic:
            case reverb:
            {
                // Both taps feed one loop: the other tap's share is already in it.
                const double x = 1.0 / loopFactor - otherGain;
                // With a loop factor of 2 and an other gain of 0.2, x is 0.3. If the other tap
                // alone already reaches 1 / loopFactor, x is zero or negative and the zone covers
                // practically the whole travel.
                return x > 1.0 ? std::nullopt : std::optional<double> (juce::jmax (recirculationKnobFromGain (x), 0.0));
            }

            case parallel:
            case series:
            {
                // Each tap loops on itself.
                const double x = 1.0 / loopFactor;
                return x > 1.0 ? std::nullopt : std::optional<double> (recirculationKnobFromGain (x));
            }

            default:
            {
                // The loop passes both taps.
                const double y = 1.0 / (loopFactor * loopFactor);
                // Both gains multiply here: a loop factor of 2 gives y = 0.25, so an other gain of
                // 0.5 puts the limit at 0.5. The comparison also rules out a division by zero,
                // since y is positive.
                return otherGain > y ? std::optional<double> (recirculationKnobFromGain (y / otherGain)) : std::nullopt;
            }
        }
    }

    juce::Rectangle<int> RecircZones::getMarkArea (int markX, int top)
    {
        // A zone that starts at the very top has top 0 and still gets a strip of the minimum
        // height.
        return top < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (markX, 0, markWidth, juce::jmax (top, minimumMarkHeight));
    }

    void RecircZones::timerCallback()
    {
        const auto& m = processor.parameterValues;
        const int routing = juce::jlimit ((int) classic, (int) crissX, readRounded (processor, ParamIndex::algo));
        const double loop = computeLoopFactor (m.get (ParamIndex::inMixMaster), readRounded (processor, ParamIndex::multiply));
        const double recircA = m.get (ParamIndex::recircA), recircB = m.get (ParamIndex::recircB);
        // Each tap's zone depends on the opposite fader, hence the crossed arguments.
        const int newTopA = markTopFor (computeZoneStart (routing, loop, recircB));
        const int newTopB = markTopFor (computeZoneStart (routing, loop, recircA));

        if (routing == algorithm && newTopA == topA && newTopB == topB)
            return;

        const bool recolour = routing != algorithm;
        const auto changed = [this, recolour] (int markX, int before, int after)
        {
            // The union covers the old strip too, so a shrinking mark is erased; an empty
            // rectangle adds nothing to it.
            if (recolour || before != after)
                repaint (getMarkArea (markX, before).getUnion (getMarkArea (markX, after)).getIntersection (getLocalBounds()));
        };

        // Both calls compare against the old tops, so they must come before the members are
        // overwritten.
        changed (markXA, topA, newTopA);
        changed (markXB, topB, newTopB);
        algorithm = routing;
        topA = newTopA;
        topB = newTopB;
    }

    void RecircZones::paint (juce::Graphics& g)
    {
        g.setColour (algorithm == reverb ? reverbZoneColour : runawayZoneColour);

        for (const auto& [x, top] : { std::pair { markXA, topA }, std::pair { markXB, topB } })
            if (top >= 0)
                g.fillRect (getMarkArea (x, top));
    }
}
