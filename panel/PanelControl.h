#pragma once

#include "panel/ButtonLAF.h"
#include "panel/Lamp.h"
#include "panel/MappableSlider.h"
#include "panel/PanelSkin.h"
#include "panel/SliderLAF.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <variant>

namespace panelparts
{
    //==============================================================================================
    // One control of the panel as a row of its control table: the widget, the parameter it is
    // bound to, its look, its slot in the skin, its bit in the override mask, its place and its
    // flags. The panel builds, binds, places, skins, lists and highlights its controls from these
    // rows (N75PanelControls.cpp holds the table). A widget of a class of its own (a lamp, a scale
    // legend, a display) is a row too: the panel adds and places it, the widget does the rest.
    struct PanelControl
    {
        // How the panel builds the control.
        enum class Role
        {
            knob,           // a rotary slider on its parameter
            fader,          // a vertical slider on its parameter, with a value label
            bandSlider,     // a horizontal filter-edge slider on its parameter
            pitchSlider,    // the pitch SLIDER: vertical, no value label
            key,            // a key on its parameter: an attachment, or the processor-side switch state
            settingsKey,    // the gear: a click opens the settings menu, it never toggles
            learnKey,       // MIDI LEARN: toggles the MIDI map's learn flag
            selector,       // the routing selector: a slider that draws itself, on its parameter
            widget          // a component of its own, which the panel only adds and places
        };

        enum Flag
        {
            valueLabel = 1 << 0,        // a value label under it; its look joins the value-label looks
            heard = 1 << 1,             // the panel listens to its drags (the linked gestures start there)
            fineDrag = 1 << 2,          // Alt gives a fine relative drag
            fixedDrag = 1 << 3,         // no modifier turns a left drag into a velocity drag
            roundHighlight = 1 << 4,    // the override darkens a disc over it instead of its box
            followsSwitch = 1 << 5,     // no attachment: the key follows the processor-side switch state
            hidden = 1 << 6,            // never shown, never placed, never reached by the mouse
            behindOthers = 1 << 7,      // lies behind every other child (a widget under the faders)
            ownMenu = 1 << 8            // a right click opens a menu of its own, which its help line offers
        };

        using Look = std::variant<std::monostate, LAFs::SliderLAF::Kind, LAFs::ButtonLAF::Code>;
        using Widget = std::variant<MappableSlider*, juce::Button*, Lamp*, juce::Component*>;

        Role role;
        Widget widget;
        const char* parameterId = nullptr;      // null: bound to no parameter
        Look look;                              // none: the widget draws itself
        PanelSkin::Slot skin;                   // none: no images from the panel's skin
        int overrideBit = -1;                   // -1: not in the override mask
        juce::Rectangle<int> place;             // panel units; empty: never placed
        int flags = 0;

        juce::Component& component() const;
        MappableSlider* slider() const noexcept;    // null unless the widget is a slider
        juce::Button* key() const noexcept;         // null unless the widget is a key
        Lamp* lamp() const noexcept;                // null unless the widget is a lamp

        bool has (Flag flag) const noexcept { return (flags & flag) != 0; }
        bool hasLook() const noexcept { return ! std::holds_alternative<std::monostate> (look); }
    };
}
