/*
 * Hands the panel's embedded pictures and a few layout numbers to a Receiver. loadSkinImages is
 * the way in: it gives the background, then film strips, slider thumbs, layout values and key
 * pictures, each under the Slider or Key it belongs to. Short tables pair a slot with its picture,
 * and a loop loads each row and passes it on, so a new look is mostly a matter of changing a row.
 * hitRectOf needs neither a receiver nor an image and can be called by itself.
 */
#include "panel/PanelSkin.h"

#include "panel/FilmStrip.h"

#include "N75SkinData.h"

#include <initializer_list>

namespace PanelSkin
{
    namespace
    {
        // A view of one embedded picture. It owns nothing: the bytes are part of the binary and
        // last as long as the program, so rows can copy it freely.
        struct Embedded
        {
            const char* data;
            int size;
        };

        // frames is the count loadFilmStrip is asked for, so it belongs to the picture: a row
        // given another strip needs that strip's count too.
        struct FilmStrip { Slider slider; Embedded image; int frames; };
        // The anchor is a float pair because some caps are anchored on half units, such as 48.5.
        struct Thumb { Slider slider; Embedded image; float anchorX, anchorY; };
        // A key has one picture that holds both of its images, so a row needs only one Embedded.
        struct KeyLook { Key key; Embedded image; ImageMode mode; };

        constexpr auto followsState = LAFs::ButtonLAF::followsState;
        constexpr auto invertsState = LAFs::ButtonLAF::invertsState;
        constexpr auto showsPress = LAFs::ButtonLAF::showsPress;

        // Each of these functions ties a picture's bytes to its own size, so a table row can't mix
        // the two up. Slots may share a picture: capBlue serves inputMaster, outputMaster and
        // vcoShape.
        Embedded knobBigRed()    { return { BinaryData::N75_knob_BIG_R_png, BinaryData::N75_knob_BIG_R_pngSize }; }
        Embedded knobBigYellow() { return { BinaryData::N75_knob_BIG_Y_png, BinaryData::N75_knob_BIG_Y_pngSize }; }
        Embedded knobMedium()    { return { BinaryData::N75_knob_MED_png, BinaryData::N75_knob_MED_pngSize }; }
        Embedded knobRing()      { return { BinaryData::N75_knob_DBL_btm_png, BinaryData::N75_knob_DBL_btm_pngSize }; }
        Embedded knobInner()     { return { BinaryData::N75_knob_DBL_top_png, BinaryData::N75_knob_DBL_top_pngSize }; }
        Embedded knobSerrated()  { return { BinaryData::N75_knob_BIG_B_png, BinaryData::N75_knob_BIG_B_pngSize }; }
        Embedded knobSmallBlack(){ return { BinaryData::N75_knob_SML_B_png, BinaryData::N75_knob_SML_B_pngSize }; }
        Embedded knobSmallRed()  { return { BinaryData::N75_knob_SML_R_png, BinaryData::N75_knob_SML_R_pngSize }; }
        Embedded knobSmallYellow() { return { BinaryData::N75_knob_SML_Y_png, BinaryData::N75_knob_SML_Y_pngSize }; }
        Embedded capGreen()      { return { BinaryData::N75_slider_V_G_png, BinaryData::N75_slider_V_G_pngSize }; }
        Embedded capWhite()      { return { BinaryData::N75_slider_V_W_png, BinaryData::N75_slider_V_W_pngSize }; }
        Embedded capRed()        { return { BinaryData::N75_slider_V_R_png, BinaryData::N75_slider_V_R_pngSize }; }
        Embedded capYellow()     { return { BinaryData::N75_slider_V_Y_png, BinaryData::N75_slider_V_Y_pngSize }; }
        Embedded capBlue()       { return { BinaryData::N75_slider_V_B_png, BinaryData::N75_slider_V_B_pngSize }; }
        Embedded capPitch()      { return { BinaryData::N75_slider_SP1K2_png, BinaryData::N75_slider_SP1K2_pngSize }; }
        Embedded capBandRed()    { return { BinaryData::N75_slider_H_R_png, BinaryData::N75_slider_H_R_pngSize }; }
        Embedded capBandYellow() { return { BinaryData::N75_slider_H_Y_png, BinaryData::N75_slider_H_Y_pngSize }; }
        Embedded roundKey()      { return { BinaryData::N75_button_png, BinaryData::N75_button_pngSize }; }
        Embedded muteKey()       { return { BinaryData::N75_button_M_png, BinaryData::N75_button_M_pngSize }; }
        Embedded powerKey()      { return { BinaryData::N75_button_PWR_png, BinaryData::N75_button_PWR_pngSize }; }
        Embedded leverGreen()    { return { BinaryData::N75_switch_G_png, BinaryData::N75_switch_G_pngSize }; }
        Embedded leverYellow()   { return { BinaryData::N75_switch_Y_png, BinaryData::N75_switch_Y_pngSize }; }
        Embedded leverRed()      { return { BinaryData::N75_switch_R_png, BinaryData::N75_switch_R_pngSize }; }
        Embedded leverBlue()     { return { BinaryData::N75_switch_B_png, BinaryData::N75_switch_B_pngSize }; }

        void giveFilmStrips (Receiver& receiver)
        {
            // The count differs by picture: 151 for the larger knobs, 111 for the small ones and 4
            // for multiply. padGain and tune use the same strip, yet each row makes its own load
            // call and hands over its own result.
            for (const auto& strip : { FilmStrip { Slider::delayA, knobBigRed(), 151 },
                                       FilmStrip { Slider::delayB, knobBigYellow(), 151 },
                                       FilmStrip { Slider::adjust, knobMedium(), 151 },
                                       FilmStrip { Slider::rate, knobRing(), 151 },
                                       FilmStrip { Slider::depth, knobInner(), 151 },
                                       FilmStrip { Slider::padGain, knobSmallBlack(), 111 },
                                       FilmStrip { Slider::tune, knobSmallBlack(), 111 },
                                       FilmStrip { Slider::panA, knobSmallRed(), 111 },
                                       FilmStrip { Slider::panB, knobSmallYellow(), 111 },
                                       FilmStrip { Slider::multiply, knobSerrated(), 4 } })
                receiver.setFilmStrip (strip.slider, loadFilmStrip (strip.image.data, strip.image.size, strip.frames));
        }

        void giveThumbs (Receiver& receiver)
        {
            // One anchor pair serves all eleven fader caps and the next one all four band caps, so
            // a change here shifts the whole group. Only pitch has numbers of its own in its row.
            constexpr float faderX = 51.0f, faderY = 32.0f;
            constexpr float bandX = 48.5f, bandY = 29.5f;

            for (const auto& thumb : { Thumb { Slider::inputIn, capGreen(), faderX, faderY },
                                       Thumb { Slider::inputAux, capWhite(), faderX, faderY },
                                       Thumb { Slider::recirculateA, capRed(), faderX, faderY },
                                       Thumb { Slider::recirculateB, capYellow(), faderX, faderY },
                                       Thumb { Slider::inputMaster, capBlue(), faderX, faderY },
                                       Thumb { Slider::outputIn, capGreen(), faderX, faderY },
                                       Thumb { Slider::outputAux, capWhite(), faderX, faderY },
                                       Thumb { Slider::outputA, capRed(), faderX, faderY },
                                       Thumb { Slider::outputB, capYellow(), faderX, faderY },
                                       Thumb { Slider::outputMaster, capBlue(), faderX, faderY },
                                       Thumb { Slider::vcoShape, capBlue(), faderX, faderY },
                                       Thumb { Slider::pitch, capPitch(), 108.0f, 44.5f },
                                       Thumb { Slider::rolloffA, capBandRed(), bandX, bandY },
                                       Thumb { Slider::lowCutA, capBandRed(), bandX, bandY },
                                       Thumb { Slider::rolloffB, capBandYellow(), bandX, bandY },
                                       Thumb { Slider::lowCutB, capBandYellow(), bandX, bandY } })
                receiver.setThumbImage (thumb.slider, loadSkinImage (thumb.image.data, thumb.image.size),
                                        thumb.anchorX, thumb.anchorY);
        }

        void giveLayout (Receiver& receiver)
        {
            // Only rate gets an inset, and only the five output faders get a label lift. No call
            // is made for the other sliders, so the receiver keeps whatever it holds for them.
            receiver.setKnobInset (Slider::rate, 10);

            for (auto fader : { Slider::outputIn, Slider::outputAux, Slider::outputA, Slider::outputB, Slider::outputMaster })
                receiver.setLabelLift (fader, 16);
        }

        // The list's rows live only until the call ends, so they are read here and not kept.
        void giveKeys (Receiver& receiver, std::initializer_list<KeyLook> keys)
        {
            // Images 0 and 1 of the same picture go over as a pair, together with the mode that
            // tells the button look how to use them.
            for (const auto& look : keys)
                receiver.setSwitchImages (look.key, loadSwitchImage (look.image.data, look.image.size, 0),
                                          loadSwitchImage (look.image.data, look.image.size, 1), look.mode);

            // The rectangles come from hitRectOf and not from the rows, so the receiver gets the
            // same area as any direct caller. They follow once all images of this group are set.
            for (const auto& look : keys)
                receiver.setHitRect (look.key, hitRectOf (look.key));
        }
    }

    // The numbers are x, y, width and height: { 30, 2, 46, 46 } covers x from 30 up to 76 and y
    // from 2 up to 48. Keys whose pictures have the same form share a case, so a picture of
    // another form may need its key moved to a different one.
    juce::Rectangle<int> hitRectOf (Key key)
    {
        // There is no default label, so a compiler that checks enum switches can point out a Key
        // that has no case.
        switch (key)
        {
            case Key::repeatHold: case Key::mute: case Key::reverse: case Key::delaySync: case Key::vcoSync:
                return { 30, 2, 46, 46 };
            case Key::power:
                return { 44, 20, 72, 72 };
            case Key::muteA: case Key::muteB:
                return { 22, 12, 46, 46 };
            case Key::fx: case Key::snapMode: case Key::phaseIn: case Key::phaseA: case Key::phaseB:
            case Key::delayBypass: case Key::echoOut:
                return { 40, 6, 70, 48 };
        }

        // A value without a case gets an empty rectangle, which contains no point.
        return {};
    }

    // Every key with a case in hitRectOf appears in exactly one giveKeys list below. A new key
    // needs both: a row here for its images, and a case there for its area.
    void loadSkinImages (Receiver& receiver)
    {
        receiver.setBackground (getPanelBackground());
        giveFilmStrips (receiver);
        giveThumbs (receiver);
        giveLayout (receiver);

        // These five keys share one picture and one mode, and their hit area is a single case too.
        giveKeys (receiver, { { Key::repeatHold, roundKey(), showsPress }, { Key::mute, roundKey(), showsPress },
                              { Key::reverse, roundKey(), showsPress }, { Key::delaySync, roundKey(), showsPress },
                              { Key::vcoSync, roundKey(), showsPress } });
        giveKeys (receiver, { { Key::power, powerKey(), invertsState } });
        giveKeys (receiver, { { Key::muteA, muteKey(), followsState }, { Key::muteB, muteKey(), followsState } });
        // The PHASE DLY A and DLY B levers take their taps' colours, as every other tap A and tap B
        // control does: A red, B yellow.
        giveKeys (receiver, { { Key::fx, leverBlue(), followsState }, { Key::snapMode, leverBlue(), invertsState },
                              { Key::phaseIn, leverGreen(), followsState }, { Key::phaseA, leverRed(), followsState },
                              { Key::phaseB, leverYellow(), followsState }, { Key::delayBypass, leverBlue(), followsState },
                              { Key::echoOut, leverBlue(), followsState } });
    }
}
