/*
 * Blurs an image with a square Gaussian kernel split into two one-axis passes, which costs 7 + 7
 * samples a pixel instead of 49. captureBlurred hands a reduced snapshot of a component to blur,
 * which takes its weights from axisWeights. The first pass runs sumNeighbours along the rows into
 * floats, and the second runs it down the columns of those floats.
 */
#include "windowkit/BackdropBlur.h"

#include <vector>

namespace
{
    constexpr int channels = 4;
    constexpr int reach = backdropblur::kernelSize / 2;

    // Sums the weighted neighbours along one axis: count pixels, step apart in the source.
    template <typename Sample>
    void sumNeighbours (const Sample* source, int position, int length, int step,
                        const std::array<float, (size_t) backdropblur::kernelSize>& weights, float* sum)
    {
        sum[0] = sum[1] = sum[2] = sum[3] = 0.0f;

        for (int k = 0; k < backdropblur::kernelSize; ++k)
        {
            const int at = position + k - reach;

            // The skipped weights are not made up for, so edges fade: at position 0, k = 0 to 2
            // gives at = -3 to -1, and only the last four weights count.
            if (at < 0 || at >= length)
                continue;

            const auto* pixel = source + (ptrdiff_t) at * step;

            for (int c = 0; c < channels; ++c)
                sum[c] += weights[(size_t) k] * (float) pixel[c];
        }
    }
}

// Summing the kernel over y leaves its x factor, because JUCE scales the whole kernel to a sum of
// 1.
std::array<float, (size_t) backdropblur::kernelSize> backdropblur::axisWeights()
{
    juce::ImageConvolutionKernel kernel (kernelSize);
    kernel.createGaussianBlur (kernelRadius);

    std::array<float, (size_t) kernelSize> weights {};

    for (int x = 0; x < kernelSize; ++x)
        for (int y = 0; y < kernelSize; ++y)
            weights[(size_t) x] += kernel.getKernelValue (x, y);

    return weights;
}

juce::Image backdropblur::blur (const juce::Image& source)
{
    if (! source.isValid())
        return {};

    // The passes read four channels a pixel, so other formats are converted first.
    const auto input = source.convertedToFormat (juce::Image::ARGB);
    const int w = input.getWidth(), h = input.getHeight();
    const auto weights = axisWeights();

    // Along the rows into a float copy, so that the pixels are rounded once, as in one pass.
    std::vector<float> rows ((size_t) (w * h * channels));
    {
        const juce::Image::BitmapData in (input, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sumNeighbours (in.getLinePointer (y), x, w, in.pixelStride, weights,
                               rows.data() + ((size_t) y * (size_t) w + (size_t) x) * channels);
    }

    // Left uncleared, since the loops below write every pixel.
    juce::Image result (juce::Image::ARGB, w, h, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        auto* line = out.getLinePointer (y);

        for (int x = 0; x < w; ++x)
        {
            float sum[channels];
            // The step counts floats here: w * channels moves one row down in the same column.
            sumNeighbours (rows.data() + (size_t) x * channels, y, h, w * channels, weights, sum);

            for (int c = 0; c < channels; ++c)
                line[x * out.pixelStride + c] = (juce::uint8) juce::jmin (0xff, juce::roundToInt (sum[c]));
        }
    }

    return result;
}

juce::Image backdropblur::captureBlurred (juce::Component& component)
{
    return blur (component.createComponentSnapshot (component.getLocalBounds(), true, pictureScale));
}
