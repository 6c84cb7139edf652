#pragma once

#include "panel/ButtonLAF.h"

#include <juce_graphics/juce_graphics.h>

#include <variant>

// Which skin image goes to which panel control, and the order in which the panel hands them out
// when it is built. The panel names its controls to this code through the two enums and receives
// the images through a `PanelSkin::Receiver` that forwards each call to the control's
// look-and-feel or key.
namespace PanelSkin
{
    enum class Slider
    {
        delayA, delayB, adjust, rate, depth, padGain, tune, panA, panB, multiply,
        inputIn, inputAux, recirculateA, recirculateB, inputMaster,
        outputIn, outputAux, outputA, outputB, outputMaster,
        vcoShape, pitch, rolloffA, lowCutA, rolloffB, lowCutB
    };

    enum class Key
    {
        repeatHold, mute, reverse, delaySync, vcoSync, power, muteA, muteB,
        fx, snapMode, phaseIn, phaseA, phaseB, delayBypass, echoOut
    };

    // A control's slot in the skin: one of its sliders or keys, or none.
    using Slot = std::variant<std::monostate, Slider, Key>;

    // How a key with images chooses its frame: the key look's own modes.
    using ImageMode = LAFs::ButtonLAF::ImageMode;

    struct Receiver
    {
        virtual ~Receiver() = default;
        virtual void setBackground (juce::Image background) = 0;
        virtual void setFilmStrip (Slider, juce::Array<juce::Image> frames) = 0;
        virtual void setThumbImage (Slider, juce::Image cap, float anchorX, float anchorY) = 0;
        virtual void setKnobInset (Slider, int inset) = 0;
        virtual void setLabelLift (Slider, int lift) = 0;
        virtual void setSwitchImages (Key, juce::Image off, juce::Image on, ImageMode mode) = 0;
        virtual void setHitRect (Key, juce::Rectangle<int> area) = 0;
    };

    // Hands every skin image, layout value and key hit rectangle to the receiver, in order: the
    // background; the knob strips; the fader caps; the knob inset of RATE and the label lift of
    // the output faders; then key by key group the two frames with their display mode, each
    // group followed by its hit rectangles.
    void loadSkinImages (Receiver& receiver);

    // The area of a key that answers the mouse, in key coordinates (every key drawn from images
    // has one).
    juce::Rectangle<int> hitRectOf (Key key);
}
