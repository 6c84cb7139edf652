/*
 * Unpacks a row's widget variant; the typed getters go by the alternative stored, so a slider
 * stored as a plain juce::Component pointer still gives null from slider().
 */
#include "panel/PanelControl.h"

namespace panelparts
{
    juce::Component& PanelControl::component() const
    {
        return *std::visit ([] (auto* w) -> juce::Component* { return w; }, widget);
    }

    MappableSlider* PanelControl::slider() const noexcept
    {
        const auto* s = std::get_if<MappableSlider*> (&widget);
        return s != nullptr ? *s : nullptr;
    }

    juce::Button* PanelControl::key() const noexcept
    {
        const auto* k = std::get_if<juce::Button*> (&widget);
        return k != nullptr ? *k : nullptr;
    }

    Lamp* PanelControl::lamp() const noexcept
    {
        const auto* l = std::get_if<Lamp*> (&widget);
        return l != nullptr ? *l : nullptr;
    }
}
