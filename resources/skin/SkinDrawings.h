#pragma once

#include <juce_graphics/juce_graphics.h>

// The painters of the panel artwork, one per kind of image. Each returns the finished image (a
// vertical film strip where the image has several frames).
namespace skinart
{
    // Knobs.
    juce::Image drawBigKnob (juce::Colour bright, juce::Colour dark);       // 124 x 125, 151 frames
    juce::Image drawMediumKnob();                                           // 87 x 88, 151 frames
    juce::Image drawRingKnob();                                             // 115 x 115, 151 frames
    juce::Image drawInnerKnob();                                            // 78 x 78, 151 frames
    juce::Image drawSerratedKnob();                                         // 105 x 123, 4 frames
    juce::Image drawSmallKnob (juce::Colour bright, juce::Colour dark);     // 45 x 45, 111 frames

    // Fader caps.
    juce::Image drawFaderCap (juce::Colour bright, juce::Colour dark, juce::Colour line);   // 76 x 81
    juce::Image drawPitchCap();                                                            // 164 x 147
    juce::Image drawBandCap (juce::Colour bright, juce::Colour dark);                      // 72 x 78

    // Keys, levers, lamps and the pad (two frames each).
    juce::Image drawRoundKey();                         // 78 x 72 frames: up, pressed
    juce::Image drawMuteKey();                          // 81 x 78: grey, lit red
    juce::Image drawPowerKey();                         // 140 x 122: dark, lit blue
    juce::Image drawLever (juce::Colour bright, juce::Colour dark);   // 120 x 80: up, down
    juce::Image drawLamp();                             // 62 x 62: off, lit
    juce::Image drawLcdMark();                          // 12 x 12: dark, lit
    juce::Image drawTriggerPad();                       // 161 x 146: dark, lit

    // The routing diagrams, algorithm 0..5.
    juce::Image drawRoutingDiagram (int algorithm);     // 219 x 140

    // The panel front without its controls.
    juce::Image drawBackground();                       // 2284 x 744
}
