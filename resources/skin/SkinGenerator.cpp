// Build tool: draws the panel's skin images, writes them as PNG files and writes the C++ source
// that embeds them (N75SkinData.h / N75SkinData.cpp, namespace BinaryData), and the source of
// their frames compressed one by one (N75SkinFrames.cpp, resources/skin/CompressedFrames.h).
//
//   n75_skin_generator <output folder> <Inter Regular> <Inter SemiBold> <Inter Bold> <seven-segment font>
//
// The PNG files land in <output folder>/png, the sources in <output folder>.

#include "EmbedWriter.h"
#include "FilmStripLayout.h"
#include "KnobColours.h"
#include "SkinArt.h"
#include "SkinDrawings.h"

#include <zstd.h>

#include <functional>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
    // One row of the image table. The height is that of the whole strip, not of one frame: the big
    // knob's 18875 is 151 frames of 125. main compares these figures with what draw returns, so a
    // change of size in a painter has to be made here too.
    struct SkinImage
    {
        const char* fileName;
        int width, height, frames;
        std::function<juce::Image()> draw;
    };

    juce::Colour c (juce::uint32 argb) { return juce::Colour (argb); }

    // Builds the table without drawing anything; each painter runs only when main calls the row's
    // draw. The order of the rows is the order in which main hands the images to both writers.
    std::vector<SkinImage> skinImages()
    {
        using namespace skinart;
        const auto red = c (knobcolours::tapA.bright), redDark = c (knobcolours::tapA.dark);
        const auto yellow = c (knobcolours::tapB.bright), yellowDark = c (knobcolours::tapB.dark);
        const auto blue = c (knobcolours::blue.bright), blueDark = c (knobcolours::blue.dark);
        const auto green = c (knobcolours::inChannel.bright), greenDark = c (knobcolours::inChannel.dark);
        const auto white = c (knobcolours::auxChannel.bright), whiteDark = c (knobcolours::auxChannel.dark);
        const auto black = c (knobcolours::black.bright), blackDark = c (knobcolours::black.dark);
        // The pale line marks the green, red and blue fader caps, the dark one the white and
        // yellow caps, where a pale line would hardly show.
        const auto line = c (0xfff8f6f0), darkLine = c (0xff1c1c1c);

        // The colours are captured by value because the functions outlive this call; references to
        // the locals would dangle once the table is returned.
        return {
            { "_N75_background.png", 2284, 744, 1, [] { return drawBackground(); } },
            { "N75_knob_BIG_R.png", 124, 18875, 151, [=] { return drawBigKnob (red, redDark); } },
            { "N75_knob_BIG_Y.png", 124, 18875, 151, [=] { return drawBigKnob (yellow, yellowDark); } },
            { "N75_knob_MED.png", 87, 13288, 151, [] { return drawMediumKnob(); } },
            { "N75_knob_DBL_btm.png", 115, 17365, 151, [] { return drawRingKnob(); } },
            { "N75_knob_DBL_top.png", 78, 11778, 151, [] { return drawInnerKnob(); } },
            { "N75_knob_BIG_B.png", 105, 492, 4, [] { return drawSerratedKnob(); } },
            { "N75_knob_SML_B.png", 45, 4995, 111, [=] { return drawSmallKnob (black, blackDark); } },
            { "N75_knob_SML_R.png", 45, 4995, 111, [=] { return drawSmallKnob (red, redDark); } },
            { "N75_knob_SML_Y.png", 45, 4995, 111, [=] { return drawSmallKnob (yellow, yellowDark); } },
            { "N75_slider_V_G.png", 76, 81, 1, [=] { return drawFaderCap (green, greenDark, line); } },
            { "N75_slider_V_W.png", 76, 81, 1, [=] { return drawFaderCap (white, whiteDark, darkLine); } },
            { "N75_slider_V_R.png", 76, 81, 1, [=] { return drawFaderCap (red, redDark, line); } },
            { "N75_slider_V_Y.png", 76, 81, 1, [=] { return drawFaderCap (yellow, yellowDark, darkLine); } },
            { "N75_slider_V_B.png", 76, 81, 1, [=] { return drawFaderCap (blue, blueDark, line); } },
            { "N75_slider_SP1K2.png", 164, 147, 1, [] { return drawPitchCap(); } },
            { "N75_slider_H_R.png", 72, 78, 1, [=] { return drawBandCap (red, redDark); } },
            { "N75_slider_H_Y.png", 72, 78, 1, [=] { return drawBandCap (yellow, yellowDark); } },
            { "N75_button.png", 78, 144, 2, [] { return drawRoundKey(); } },
            { "N75_button_M.png", 81, 156, 2, [] { return drawMuteKey(); } },
            { "N75_button_PWR.png", 140, 244, 2, [] { return drawPowerKey(); } },
            { "N75_switch_G.png", 120, 160, 2, [=] { return drawLever (green, greenDark); } },
            { "N75_switch_Y.png", 120, 160, 2, [=] { return drawLever (yellow, yellowDark); } },
            { "N75_switch_R.png", 120, 160, 2, [=] { return drawLever (red, redDark); } },
            { "N75_switch_B.png", 120, 160, 2, [=] { return drawLever (blue, blueDark); } },
            { "N75_LED.png", 62, 124, 2, [] { return drawLamp(); } },
            { "N75_LCD_mark.png", 12, 24, 2, [] { return drawLcdMark(); } },
            { "N75_button_TRIG.png", 161, 292, 2, [] { return drawTriggerPad(); } },
            { "N75_LCD_rout1_CLASSIC.png", 219, 140, 1, [] { return drawRoutingDiagram (0); } },
            { "N75_LCD_rout2_REVERB.png", 219, 140, 1, [] { return drawRoutingDiagram (1); } },
            { "N75_LCD_rout3_PARALLEL.png", 219, 140, 1, [] { return drawRoutingDiagram (2); } },
            { "N75_LCD_rout4_SERIES.png", 219, 140, 1, [] { return drawRoutingDiagram (3); } },
            { "N75_LCD_rout5_PINGPONG.png", 219, 140, 1, [] { return drawRoutingDiagram (4); } },
            { "N75_LCD_rout6_CRISSX.png", 219, 140, 1, [] { return drawRoutingDiagram (5); } },
        };
    }

    // Time spent once, at build time, for the smallest data.
    constexpr int frameCompressionLevel = 19;

    // Lets a unique_ptr own the context, so that compressFrames frees it on every way out.
    struct CompressionContextDeleter
    {
        void operator() (ZSTD_CCtx* context) const noexcept { ZSTD_freeCCtx (context); }
    };

    // rows compressed on their own, or referring to prefix (as many bytes) when it is given.
    bool compressRows (ZSTD_CCtx* context, const juce::MemoryBlock& rows, const juce::MemoryBlock* prefix,
                       juce::MemoryBlock& compressed)
    {
        // One context serves all frames of an image, so it starts afresh each time. The reset also
        // clears the parameters and any prefix, which is why the level is set again after it and
        // the prefix is given last.
        ZSTD_CCtx_reset (context, ZSTD_reset_session_and_parameters);
        ZSTD_CCtx_setParameter (context, ZSTD_c_compressionLevel, frameCompressionLevel);

        // zstd keeps a reference to the prefix, not a copy, and uses it for the next compression
        // only. The block must therefore stay unchanged until ZSTD_compress2 returns, and be given
        // again for each frame. Unpacking such a frame needs the same prefix bytes.
        if (prefix != nullptr && ZSTD_isError (ZSTD_CCtx_refPrefix (context, prefix->getData(), prefix->getSize())))
            return false;

        // Room for the worst case, so that rows which do not shrink still fit; the block is cut to
        // the bytes really written afterwards.
        compressed.setSize (ZSTD_compressBound (rows.getSize()));
        const auto written = ZSTD_compress2 (context, compressed.getData(), compressed.getSize(), rows.getData(), rows.getSize());

        if (ZSTD_isError (written))
            return false;

        compressed.setSize (written);
        return true;
    }

    // The frames of the image the panel decodes from png, cut as the panel cuts them, each
    // compressed on its own (a knob strip's frames after the first referring to the first): the
    // pixels exactly as JUCE's PNG reader gives them, so that what the panel shows from these
    // frames is what it showed from the PNG.
    bool compressFrames (const juce::MemoryBlock& png, int frameCount, CompressedFrameSet& set)
    {
        const auto decoded = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());
        const std::unique_ptr<ZSTD_CCtx, CompressionContextDeleter> context (ZSTD_createCCtx());

        // Both are checked before the pixels are mapped, since a PNG that cannot be decoded gives
        // a null image.
        if (decoded.isNull() || context == nullptr)
            return false;

        const juce::Image::BitmapData pixels (decoded, juce::Image::BitmapData::readOnly);
        // Only the bytes of visible pixels: a line in memory may be longer than this through
        // padding, which must not get into the frames. At 4 bytes a pixel, a row of 124 pixels is
        // 496 bytes.
        const auto rowSize = (size_t) (decoded.getWidth() * pixels.pixelStride);
        set.width = decoded.getWidth();
        set.frameHeight = filmstrip::frameHeightOf (decoded.getHeight(), frameCount);
        set.pixelStride = pixels.pixelStride;
        // Images of one or two frames keep each frame independent; in the table above, only the
        // knob strips of 4, 111 and 151 frames pass this test.
        set.framesReferToFirst = frameCount > 2;
        juce::MemoryBlock firstFrame;

        for (int i = 0; i < frameCount; ++i)
        {
            const auto area = filmstrip::frameArea (set.width, set.frameHeight, i);
            juce::MemoryBlock rows, compressed;

            // Lines are copied one at a time so that they end up packed without gaps, whatever the
            // distance between them in the image.
            for (int y = area.getY(); y < area.getBottom(); ++y)
                rows.append (pixels.getLinePointer (y), rowSize);

            // Later frames refer to frame 0 and not to their predecessor, so any frame can be
            // restored from the first and itself, without unpacking those between.
            if (! compressRows (context.get(), rows, set.framesReferToFirst && i > 0 ? &firstFrame : nullptr, compressed))
                return false;

            // Keeps the raw rows, not the compressed ones, as the prefix. They are stored once and
            // then left alone, because zstd reads them in place during every later pass.
            if (i == 0)
                firstFrame = rows;

            // The position in the list is the frame number.
            set.frames.push_back (std::move (compressed));
        }

        return true;
    }

    // Returns the exit code 1, so that main can report and leave in one statement.
    int fail (const juce::String& message)
    {
        std::cerr << "n75_skin_generator: " << message << std::endl;
        return 1;
    }
}

int main (int argc, char** argv)
{
    // The program's own name counts as an argument, hence six for the five that are expected.
    if (argc != 6)
        return fail ("usage: n75_skin_generator <output folder> <Inter Regular> <Inter SemiBold> "
                     "<Inter Bold> <seven-segment font>");

    const juce::File outputFolder (juce::String::fromUTF8 (argv[1]));
    // Has to come before the first draw call, because the painters can take their fonts only from
    // the set filled here.
    const auto fontError = skinart::loadTypefaces ({ argv[2], argv[3], argv[4], argv[5] });

    if (fontError.isNotEmpty())
        return fail (fontError);

    const auto pngFolder = outputFolder.getChildFile ("png");

    // Creates missing parent folders as well, so the output folder itself exists after this; a
    // folder left from an earlier run is no error.
    if (! pngFolder.createDirectory())
        return fail ("cannot create " + pngFolder.getFullPathName());

    std::vector<EmbeddedFile> files;
    std::vector<CompressedFrameSet> frameSets;

    // All images are drawn, encoded and compressed in memory first. A failure in this loop ends
    // the run before either writer is called. Each pass adds one entry to files and one to
    // frameSets, keeping the two lists in step.
    for (const auto& image : skinImages())
    {
        const auto drawn = image.draw();

        // Catches a painter and its table row that disagree, and a height that does not divide
        // evenly: 292 in 2 frames gives 146 each, while 293 would be refused. A null image fails
        // too, as its size is 0 x 0.
        if (drawn.getWidth() != image.width || drawn.getHeight() != image.height || image.height % image.frames != 0)
            return fail (juce::String (image.fileName) + " came out " + juce::String (drawn.getWidth()) + " x "
                         + juce::String (drawn.getHeight()) + ", not " + juce::String (image.width) + " x "
                         + juce::String (image.height) + " in " + juce::String (image.frames) + " equal frames");

        juce::MemoryOutputStream png;

        if (! juce::PNGImageFormat().writeImageToStream (drawn, png))
            return fail (juce::String ("cannot encode ") + image.fileName);

        files.push_back ({ image.fileName, png.getMemoryBlock() });
        // Holds only the name for now; compressFrames fills in the sizes and frames.
        frameSets.push_back ({ image.fileName });

        // Works from the PNG bytes just stored, not from the drawn image, so the embedded file and
        // the frames share one source.
        if (! compressFrames (files.back().data, image.frames, frameSets.back()))
            return fail (juce::String ("cannot compress the frames of ") + image.fileName);
    }

    const auto header = outputFolder.getChildFile ("N75SkinData.h");
    auto error = writeEmbeddedFiles (files, pngFolder, header, outputFolder.getChildFile ("N75SkinData.cpp"));

    // Runs only if the first writer succeeded, and is given the same header path. An empty text
    // means success for both writers, so the first error is the one reported.
    if (error.isEmpty())
        error = writeCompressedFrameTable (frameSets, header, outputFolder.getChildFile ("N75SkinFrames.cpp"));

    return error.isEmpty() ? 0 : fail (error);
}
