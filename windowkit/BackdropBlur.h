#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The blurred picture of the window that lies behind an open overlay. The window is drawn at half
// its size (a quarter of the pixels) and blurred there, and whoever paints it stretches it over
// the window: the blur of a full-size picture took ten times as long as the picture itself.
namespace backdropblur
{
    // JUCE's 7 x 7 Gaussian kernel of radius 3 (ImageConvolutionKernel::createGaussianBlur).
    constexpr int kernelSize = 7;
    constexpr float kernelRadius = 3.0f;

    // The picture's size against the component's, in each direction.
    constexpr float pictureScale = 0.5f;

    // The kernel's weights along one axis: it is the product of two of these.
    std::array<float, (size_t) kernelSize> axisWeights();

    // The whole image blurred with the kernel as ImageConvolutionKernel::applyToImage blurs it
    // (pixels beyond the edges count as transparent black), in two passes of one axis each. The
    // result is ARGB.
    juce::Image blur (const juce::Image& source);

    // component with its children, drawn at pictureScale and blurred.
    juce::Image captureBlurred (juce::Component& component);
}
