#pragma once

#include <cstdint>

// The colours of the panel's knob caps, fader caps and band caps (ARGB): a bright and a dark shade
// per pair, named by what the colour marks on the panel. The skin generator paints the images
// with them and the slider look draws a control whose images are missing in the same pair, so
// the two never drift apart.
namespace knobcolours
{
    struct Pair
    {
        std::uint32_t bright, dark;
    };

    inline constexpr Pair tapA { 0xffff7847, 0xffa02e10 };          // red: DELAY A, PAN A, the A faders and filters
    inline constexpr Pair tapB { 0xffffe070, 0xffa88708 };          // yellow: the same for B
    inline constexpr Pair inChannel { 0xff7fe082, 0xff2f8f32 };     // green: the IN faders
    inline constexpr Pair auxChannel { 0xfff5efd7, 0xffb5a985 };    // white: the AUX faders
    inline constexpr Pair blue { 0xff6fb4e8, 0xff1a5f94 };          // every other control
    inline constexpr Pair black { 0xff4a4d52, 0xff0e0f11 };         // the small TUNE and pad GAIN knobs
}
