#include "GuiTest.h"

#include "windowkit/BackdropBlur.h"

#include <gtest/gtest.h>

// The backdrop's blur in two passes is JUCE's 7 x 7 Gaussian kernel of radius 3 applied in one,
// to within the rounding of a pixel, edges included.
TEST (BackdropBlur, MatchesTheGaussianKernelAppliedInOnePass)
{
    juce::Image picture (juce::Image::ARGB, 61, 37, true);
    juce::Random random (7);

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()));

    {
        juce::Graphics g (picture);     // sharp edges as well as noise
        g.setColour (juce::Colours::white);
        g.fillRect (10, 5, 20, 3);
    }

    juce::Image expected (juce::Image::ARGB, picture.getWidth(), picture.getHeight(), true);
    juce::ImageConvolutionKernel kernel (backdropblur::kernelSize);
    kernel.createGaussianBlur (backdropblur::kernelRadius);
    kernel.applyToImage (expected, picture, expected.getBounds());

    const auto blurred = backdropblur::blur (picture);
    ASSERT_EQ (blurred.getBounds(), picture.getBounds());
    ASSERT_EQ (blurred.getFormat(), juce::Image::ARGB);

    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            ASSERT_TRUE (guitest::colourNear (blurred.getPixelAt (x, y), expected.getPixelAt (x, y), 1))
                << x << ", " << y;
}
