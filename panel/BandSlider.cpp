/*
 * Maps slider travel to frequency and back, and applies the rule between the two sliders of a
 * track while a mouse position is turned into a value. Values set from code do not pass through
 * that rule. Each slider reads its partner's value and cap position directly, so partner and
 * isLowCut have to be set to match on both.
 */
#include "panel/BandSlider.h"

#include "panel/SliderLAF.h"

#include <cmath>

namespace panelparts
{
    namespace
    {
        constexpr double lowestHz = 20.0, kneeHz = 800.0, topRatio = 18.75;     // 15000 / 800
    }

    double BandSlider::frequencyAtProportion (double p) noexcept
    {
        p = juce::jlimit (0.0, 1.0, p);

        // p = 6/67 is half the linear part: 20 + 0.5 * 780 = 410 Hz. At p = 1 the exponent below
        // is 1, giving 800 * 18.75 = 15000 Hz.
        if (p <= linearShare)
            return lowestHz + p / linearShare * (kneeHz - lowestHz);

        return kneeHz * std::pow (topRatio, (p - linearShare) / logShare);
    }

    double BandSlider::proportionOfFrequency (double hz) noexcept
    {
        const double a = juce::jmax (hz, lowestHz);
        const double p = a <= kneeHz ? (a - lowestHz) * linearShare / (kneeHz - lowestHz)
                                     : std::log (a / kneeHz) * logShare / std::log (topRatio) + linearShare;
        return juce::jlimit (0.0, 1.0, p);
    }

    double BandSlider::proportionOfLengthToValue (double proportion)
    {
        const double hz = frequencyAtProportion (proportion);

        // A band group keeps the octave between the edges itself (BandGroupDrag).
        if (groupLinked)
            return groupLimit != nullptr ? groupLimit (hz) : hz;

        if (partner == nullptr)
            return hz;

        // With the roll-off at 1000 Hz, a low cut dragged to 700 stops at 500. With the low cut at
        // 200 Hz, a roll-off dragged from 1000 to 300 stops at 400, and one already at 350 stays
        // there.
        const double other = partner->getValue();

        if (isLowCut)
            return juce::jmin (other * 0.5, hz);

        // A roll-off stays an octave above an active low cut (or where it already is, when lower).
        if (other >= lowCutOffBelowHz)
            return juce::jmax (juce::jmin (getValue(), 2.0 * other), hz);

        return hz;
    }

    double BandSlider::valueToProportionOfLength (double value)
    {
        // Bounds only where the cap is drawn; the stored value stays as it is.
        if (isLowCut && partner != nullptr)
            value = juce::jmin (value, partner->getValue() * 0.5);

        return proportionOfFrequency (value);
    }

    bool BandSlider::hitTest (int x, int y)
    {
        if (! MappableSlider::hitTest (x, y))
            return false;

        if (partner == nullptr)
            return true;

        // Each position is in its own slider's coordinates, so the two need the same left edge. A
        // tie goes to the roll-off.
        const double mine = std::abs ((double) x - thumbPosition());
        const double theirs = std::abs ((double) x - partner->thumbPosition());

        return mine < theirs || (mine == theirs && ! isLowCut);
    }

    bool BandSlider::isOnCap (juce::Point<float> point)
    {
        auto* look = getSliderLAF (*this);
        const float centreY = look != nullptr && look->thumbImage.isValid() ? look->thumbAnchor.y : (float) getHeight() * 0.5f;
        return point.getDistanceFrom ({ (float) thumbPosition(), centreY }) <= capRadius;
    }

    void BandSlider::mouseDrag (const juce::MouseEvent& e)
    {
        // The false keeps a held key from switching to velocity mode, as Ctrl is a key of the
        // group drags.
        if (! e.mods.isRightButtonDown())
            setVelocityModeParameters (0.01, 0, 0.1, false, juce::ModifierKeys::ctrlModifier);

        MappableSlider::mouseDrag (e);
    }

    void BandSlider::valueChanged()
    {
        // The drawing of each slider depends on the other's value, so the partner's picture is now
        // stale.
        if (partner != nullptr)
            partner->repaint();
    }

    void BandSlider::paint (juce::Graphics& g)
    {
        if (partner != nullptr && ! isLowCut)
            getProperties().set ("otherCap", partner->thumbPosition());

        juce::Slider::paint (g);
    }
}
