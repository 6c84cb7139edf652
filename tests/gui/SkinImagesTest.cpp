/*
 * Checks the embedded pictures and the film-strip helpers by decoding each PNG a second,
 * independent way and comparing the results. One table holds the name, data and layout of the
 * images; some tests walk all of it, others pick strips by name through framesOf. The helpers'
 * edge cases run on small PNGs made on the spot, whose rows carry their own number as a grey
 * level. Sharing shows as equal pixel addresses, decoding and release as changes in the lazyskin
 * byte counters. Those counters cover all strips at once, so a test measures from a starting value
 * or checks an upper bound.
 */
#include "panel/FilmStrip.h"
#include "panel/LazySkinImage.h"

#include "N75SkinData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <thread>
#include <vector>
#include <functional>

// The embedded skin: every image has the size and frame layout the panel's controls are built
// for, every frame the panel draws is its PNG's to the byte, knob strips turn from seven to five
// o'clock, two-frame images show two readable states, and the film-strip helpers cut, share,
// decode and let go of frames as the panel expects.

namespace
{
    // One row of the table below. N75_SKIN fills the first three members and the row itself the
    // last four, so the order here must match both. The product of frames and frameHeight has to
    // equal height.
    struct SkinImageCase
    {
        const char* name;
        const char* data;
        int size;
        int width, height, frames, frameHeight;
    };

// Turns one symbol into three initialisers: N75_LED_png gives its own spelling as a string, the
// pointer BinaryData::N75_LED_png and the length BinaryData::N75_LED_pngSize. A lookup by name
// therefore needs the exact symbol, with its ending and, for the background, the leading
// underscore.
#define N75_SKIN(symbol) #symbol, BinaryData::symbol, BinaryData::symbol##Size

    // After each symbol come width, height, frame count and frame height. For the BIG_R knob, 151
    // frames of 125 rows make 18875 rows; a single picture is one frame as tall as itself.
    const SkinImageCase skinImages[] = {
        { N75_SKIN (_N75_background_png), 2284, 744, 1, 744 },
        { N75_SKIN (N75_knob_BIG_R_png), 124, 18875, 151, 125 },
        { N75_SKIN (N75_knob_BIG_Y_png), 124, 18875, 151, 125 },
        { N75_SKIN (N75_knob_MED_png), 87, 13288, 151, 88 },
        { N75_SKIN (N75_knob_DBL_btm_png), 115, 17365, 151, 115 },
        { N75_SKIN (N75_knob_DBL_top_png), 78, 11778, 151, 78 },
        { N75_SKIN (N75_knob_BIG_B_png), 105, 492, 4, 123 },
        { N75_SKIN (N75_knob_SML_B_png), 45, 4995, 111, 45 },
        { N75_SKIN (N75_knob_SML_R_png), 45, 4995, 111, 45 },
        { N75_SKIN (N75_knob_SML_Y_png), 45, 4995, 111, 45 },
        { N75_SKIN (N75_slider_V_G_png), 76, 81, 1, 81 },
        { N75_SKIN (N75_slider_V_W_png), 76, 81, 1, 81 },
        { N75_SKIN (N75_slider_V_R_png), 76, 81, 1, 81 },
        { N75_SKIN (N75_slider_V_Y_png), 76, 81, 1, 81 },
        { N75_SKIN (N75_slider_V_B_png), 76, 81, 1, 81 },
        { N75_SKIN (N75_slider_SP1K2_png), 164, 147, 1, 147 },
        { N75_SKIN (N75_slider_H_R_png), 72, 78, 1, 78 },
        { N75_SKIN (N75_slider_H_Y_png), 72, 78, 1, 78 },
        { N75_SKIN (N75_button_png), 78, 144, 2, 72 },
        { N75_SKIN (N75_button_M_png), 81, 156, 2, 78 },
        { N75_SKIN (N75_button_PWR_png), 140, 244, 2, 122 },
        { N75_SKIN (N75_switch_G_png), 120, 160, 2, 80 },
        { N75_SKIN (N75_switch_Y_png), 120, 160, 2, 80 },
        { N75_SKIN (N75_switch_R_png), 120, 160, 2, 80 },
        { N75_SKIN (N75_switch_B_png), 120, 160, 2, 80 },
        { N75_SKIN (N75_LED_png), 62, 124, 2, 62 },
        { N75_SKIN (N75_LCD_mark_png), 12, 24, 2, 12 },
        { N75_SKIN (N75_button_TRIG_png), 161, 292, 2, 146 },
        { N75_SKIN (N75_LCD_rout1_CLASSIC_png), 219, 140, 1, 140 },
        { N75_SKIN (N75_LCD_rout2_REVERB_png), 219, 140, 1, 140 },
        { N75_SKIN (N75_LCD_rout3_PARALLEL_png), 219, 140, 1, 140 },
        { N75_SKIN (N75_LCD_rout4_SERIES_png), 219, 140, 1, 140 },
        { N75_SKIN (N75_LCD_rout5_PINGPONG_png), 219, 140, 1, 140 },
        { N75_SKIN (N75_LCD_rout6_CRISSX_png), 219, 140, 1, 140 },
    };

    // Searches the table from the top for an exact match. A misspelt name throws, which fails the
    // calling test at once instead of letting it run on some other image.
    const SkinImageCase& skinImage (const std::string& name)
    {
        for (const auto& image : skinImages)
            if (name == image.name)
                return image;

        throw std::logic_error ("no skin image " + name);
    }

    // Cuts the strip anew on every call, with the frame count from the table. Tests that call it
    // twice for one name rely on this to compare two separate requests.
    juce::Array<juce::Image> framesOf (const std::string& name)
    {
        const auto& image = skinImage (name);
        return loadFilmStrip (image.data, image.size, image.frames);
    }

    // The BitmapData is gone when this returns, so the address is good for comparing identity
    // only. The image must still be held while two addresses are compared, or freed memory could
    // be handed out again and look shared.
    const juce::uint8* pixelsOf (const juce::Image& image)
    {
        return juce::Image::BitmapData (image, juce::Image::BitmapData::readOnly).data;
    }

    // A PNG whose row y is filled with the grey level 10 x y, kept alive for the whole run: the
    // image cache is keyed by the data's address, which must never be reused for other data.
    const juce::MemoryBlock& rowNumberedPng (int width, int height)
    {
        // A deque leaves its elements where they are when it grows at the end, so references
        // returned by earlier calls stay valid. A vector would move its blocks when it
        // reallocates.
        static std::deque<juce::MemoryBlock> keptAlive;
        juce::Image image (juce::Image::RGB, width, height, false);

        // greyLevel takes 0 to 1, hence the division by 255. Row 3 gets level 30 and row 25 level
        // 250; taller images would run past 255 and their last rows could no longer be told apart.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour::greyLevel ((float) (10 * y) / 255.0f));

        // PNG is lossless, so the grey levels come back from decoding exactly as they were set.
        juce::MemoryOutputStream png;
        juce::PNGImageFormat().writeImageToStream (image, png);
        // The stream's buffer ends with this call; the copy placed in the deque is what callers
        // and the image cache refer to.
        return keptAlive.emplace_back (png.getMemoryBlock());
    }

    // Undoes the grey coding: a top row of level 60 has brightness 60/255, which times 255 and
    // divided by 10 gives row 6. Rounding takes up the floating-point error.
    int rowNumberAtTop (const juce::Image& frame)
    {
        return juce::roundToInt (frame.getPixelAt (0, 0).getBrightness() * 255.0f / 10.0f);
    }
}

TEST (SkinImages, EveryEmbeddedImageHasTheSizeAndFrameLayoutOfItsControl)
{
    for (const auto& image : skinImages)
    {
        SCOPED_TRACE (image.name);
        // Decodes straight from the bytes without the film-strip helpers, so the table is measured
        // against the PNG itself and not against the code under test.
        const auto decoded = juce::ImageFileFormat::loadFrom (image.data, (size_t) image.size);
        // An assertion of this kind leaves the whole test, not just this row: nothing below means
        // anything without a decoded image.
        ASSERT_TRUE (decoded.isValid());
        EXPECT_EQ (decoded.getWidth(), image.width);
        EXPECT_EQ (decoded.getHeight(), image.height);
        EXPECT_EQ (image.frames * image.frameHeight, image.height) << "the strip holds whole frames only";

        const auto frames = loadFilmStrip (image.data, image.size, image.frames);
        ASSERT_EQ (frames.size(), image.frames);

        // A null frame has width and height 0, so a frame that could not be cut fails here too.
        for (const auto& frame : frames)
        {
            EXPECT_EQ (frame.getWidth(), image.width);
            EXPECT_EQ (frame.getHeight(), image.frameHeight);
        }
    }
}

TEST (FilmStrip, FramesAreEqualSubImagesOfOneDecodedImageFromTheTop)
{
    const auto& png = rowNumberedPng (3, 10);
    const auto frames = loadFilmStrip (png.getData(), (int) png.getSize(), 3);
    // The cache finds an image by the address of its data, so this returns the very image the
    // frames were cut from, and the addresses below can be compared.
    const auto decoded = juce::ImageCache::getFromMemory (png.getData(), (int) png.getSize());
    const juce::Image::BitmapData whole (decoded, juce::Image::BitmapData::readOnly);

    ASSERT_EQ (frames.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (frames[i].getHeight(), 3) << "10 rows in 3 frames: 3 rows each, the last row never shows";
        EXPECT_EQ (frames[i].getWidth(), 3);
        // Frame i starts at row 3 x i, so the three frames show rows 0, 3 and 6 at their top.
        EXPECT_EQ (rowNumberAtTop (frames[i]), 3 * i);
        // Equal addresses prove that a frame is a window onto the big image; a copy with the same
        // colours would fail.
        EXPECT_EQ (pixelsOf (frames[i]), whole.getLinePointer (3 * i)) << "frames share the decoded pixels";
    }

    // The first frames are still held here, so the second request can be compared with live
    // pixels.
    const auto again = loadFilmStrip (png.getData(), (int) png.getSize(), 3);
    EXPECT_EQ (pixelsOf (again[1]), pixelsOf (frames[1])) << "the same data is decoded once";
}

TEST (FilmStrip, FrameCountsAtAndBeyondTheEdges)
{
    const auto& png = rowNumberedPng (2, 10);
    const auto* data = png.getData();
    const int size = (int) png.getSize();

    const auto single = loadFilmStrip (data, size, 1);
    ASSERT_EQ (single.size(), 1);
    EXPECT_EQ (single[0].getHeight(), 10) << "one frame is the whole image";

    // A count of zero or less gives an empty array, unlike a count that is too large, which gives
    // the requested number of null frames.
    EXPECT_TRUE (loadFilmStrip (data, size, 0).isEmpty());
    EXPECT_TRUE (loadFilmStrip (data, size, -3).isEmpty());

    // Ten rows divided by eleven frames is a frame height of 0 in whole numbers, which leaves
    // nothing to show.
    const auto tooMany = loadFilmStrip (data, size, 11);
    ASSERT_EQ (tooMany.size(), 11);

    for (const auto& frame : tooMany)
        EXPECT_TRUE (frame.isNull()) << "more frames than rows: every frame is null";

    // A switch image is cut in two, so ten rows make two frames of five. The expected 5 is the row
    // where frame 1 begins, not the index that was passed in.
    EXPECT_EQ (rowNumberAtTop (loadSwitchImage (data, size, 5)), 5) << "index 5 is clamped to frame 1";
    EXPECT_EQ (rowNumberAtTop (loadSwitchImage (data, size, -1)), 0) << "index -1 is clamped to frame 0";
    // One row divided by two is again a height of 0. The two calls make two blocks, but both
    // encode the same picture, so the length of one fits the other.
    EXPECT_TRUE (loadSwitchImage (rowNumberedPng (2, 1).getData(), (int) rowNumberedPng (2, 1).getSize(), 0).isNull())
        << "a one-row image has no two frames";
}

TEST (FilmStrip, DataThatDoesNotDecodeGivesNullFrames)
{
    // Static storage keeps this address from being reused for other data while the image cache may
    // know it.
    static const char notAnImage[] = "these bytes are no PNG";
    const auto frames = loadFilmStrip (notAnImage, (int) sizeof (notAnImage), 4);

    // The array keeps the length asked for even when nothing decodes, so a caller may index it by
    // frame number and has to expect null images in it.
    ASSERT_EQ (frames.size(), 4);

    for (const auto& frame : frames)
        EXPECT_TRUE (frame.isNull());

    EXPECT_TRUE (loadSwitchImage (notAnImage, (int) sizeof (notAnImage), 1).isNull());
}

TEST (SkinImages, EveryFrameIsTheFrameOfItsPngToTheByte)
{
    for (const auto& image : skinImages)
    {
        SCOPED_TRACE (image.name);
        // A direct decode of the full PNG serves as the reference. Frame i, row y of the strip
        // must equal row i x frameHeight + y here: for the MED knob, frame 2, row 5 is row 181.
        const auto png = juce::ImageFileFormat::loadFrom (image.data, (size_t) image.size);
        const juce::Image::BitmapData whole (png, juce::Image::BitmapData::readOnly);
        const auto frames = loadFilmStrip (image.data, image.size, image.frames);

        for (int i = 0; i < frames.size(); ++i)
        {
            const juce::Image::BitmapData frame (frames[i], juce::Image::BitmapData::readOnly);
            // Comparing raw bytes only makes sense if both sides store a pixel in the same order
            // and with the same number of bytes.
            ASSERT_EQ (frames[i].getFormat(), png.getFormat());
            ASSERT_EQ (frame.pixelStride, whole.pixelStride);

            // Goes row by row because the two bitmaps may have different distances between lines.
            // Only the width's worth of bytes is compared, so padding at a line's end plays no
            // part.
            for (int y = 0; y < image.frameHeight; ++y)
                ASSERT_EQ (std::memcmp (frame.getLinePointer (y), whole.getLinePointer (i * image.frameHeight + y),
                                        (size_t) (image.width * whole.pixelStride)), 0)
                    << "frame " << i << ", row " << y;
        }
    }
}

TEST (SkinImages, AFrameDecodesWhenFirstReadAndItsPixelsGoWithItsLastImage)
{
    // Frames held elsewhere may already count, so every later check is relative to this value.
    const auto before = lazyskin::getDecodedBytes();
    auto frames = framesOf ("N75_knob_MED_png");
    EXPECT_EQ (lazyskin::getDecodedBytes(), before) << "cutting the strip decodes nothing";

    const auto colour = frames[40].getPixelAt (43, 43);
    // 87 pixels of 4 bytes across 88 rows: 30624 bytes for one frame, against 151 times that for
    // the strip.
    const auto frameBytes = (size_t) (87 * 4 * 88);
    EXPECT_EQ (lazyskin::getDecodedBytes(), before + frameBytes) << "reading one frame decodes that frame only";

    // Must come while the first array is alive, since the shared pixels last only as long as some
    // image holds them.
    auto again = framesOf ("N75_knob_MED_png");
    EXPECT_EQ (pixelsOf (again[40]), pixelsOf (frames[40])) << "a second request shares the decoded pixels";
    EXPECT_EQ (lazyskin::getDecodedBytes(), before + frameBytes);

    // Drops one of the two holders. Frame 40 has to stay decoded and readable through the other,
    // and only the second clear may bring the counter back.
    frames.clear();
    EXPECT_EQ (lazyskin::getDecodedBytes(), before + frameBytes) << "the second request still holds it";
    EXPECT_EQ (again[40].getPixelAt (43, 43), colour);

    again.clear();
    EXPECT_EQ (lazyskin::getDecodedBytes(), before) << "the last image takes the pixels with it";
}

TEST (SkinImages, KnobFramesShareABoundedCacheAndDecodeAgainTheSame)
{
    // Holding every strip to the end rules out release through a last image going away. What keeps
    // the counter low is then the cache's limit alone.
    std::vector<juce::Array<juce::Image>> strips;
    std::vector<std::vector<juce::Colour>> firstReading;

    for (const char* name : { "N75_knob_BIG_R_png", "N75_knob_BIG_Y_png", "N75_knob_MED_png", "N75_knob_DBL_btm_png",
                              "N75_knob_DBL_top_png", "N75_knob_SML_B_png" })
    {
        auto& strip = strips.emplace_back (framesOf (name));
        auto& colours = firstReading.emplace_back();

        for (const auto& frame : strip)
        {
            // The probe is a third across and half way down, so it lies inside frames of every
            // size.
            colours.push_back (frame.getPixelAt (frame.getWidth() / 3, frame.getHeight() / 2));
            // Checked after each of the 866 reads. The allowance on top of the limit is 124 x 4 x
            // 125 = 62000 bytes, one frame of the largest strips here.
            ASSERT_LE (lazyskin::getDecodedStripFrameBytes(), lazyskin::stripFrameCacheBytes + 124 * 4 * 125)
                << "every frame of six strips is held, but not every one decoded";
        }
    }

    // Starts over with the frames read longest ago. The comparison holds whether a frame is still
    // decoded or has to be decoded afresh.
    for (size_t s = 0; s < strips.size(); ++s)
        for (int i = 0; i < strips[s].size(); ++i)
        {
            const auto& frame = strips[s].getReference (i);
            ASSERT_EQ (frame.getPixelAt (frame.getWidth() / 3, frame.getHeight() / 2), firstReading[s][(size_t) i])
                << "a frame decoded again shows what it showed; strip " << s << ", frame " << i;
        }
}

// Frames of strips past the cache's size read on several threads at once: each frame shows what
// it shows on one thread, however the others decode and let go of frames meanwhile.
TEST (SkinImages, FramesAreReadFromManyThreadsAtOnce)
{
    // Both arrays live outside the threads, which only read them; 151 frames each make the 302
    // indices used below.
    const auto bigRed = framesOf ("N75_knob_BIG_R_png"), bigYellow = framesOf ("N75_knob_BIG_Y_png");
    // Filled on this thread before any reader starts, first red, then yellow, so entry k belongs
    // to red frame k or yellow frame k - 151.
    std::vector<juce::Colour> expected;

    for (const auto* strip : { &bigRed, &bigYellow })
        for (const auto& frame : *strip)
            expected.push_back (frame.getPixelAt (40, 60));

    // The readers only count mismatches in an atomic, and the one check on it runs on the main
    // thread after they have ended.
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> readers;

    for (int t = 0; t < 4; ++t)
        readers.emplace_back ([&, t]
        {
            for (int round = 0; round < 3; ++round)
                for (int i = 0; i < 302; ++i)
                {
                    // 7 and 302 have no common factor, so each round visits every frame exactly
                    // once, in jumps of 7. The offset starts the four threads at frames 0, 31, 62
                    // and 93, so they mostly want different frames. Index 200 means yellow frame
                    // 49.
                    const int k = (i * 7 + t * 31) % 302;
                    const auto& frame = k < 151 ? bigRed.getReference (k) : bigYellow.getReference (k - 151);
                    wrong += frame.getPixelAt (40, 60) == expected[(size_t) k] ? 0 : 1;
                }
        });

    // The lambdas refer to this function's locals, so every thread must end before the results are
    // read and the locals go.
    for (auto& reader : readers)
        reader.join();

    EXPECT_EQ (wrong.load(), 0);
    EXPECT_LE (lazyskin::getDecodedStripFrameBytes(), lazyskin::stripFrameCacheBytes + 124 * 4 * 125);
}

TEST (SkinImages, AFrameDrawnIntoKeepsWhatWasDrawnPastTheCache)
{
    auto frames = framesOf ("N75_knob_SML_R_png");
    // A reference into the array, not another Image; frames must stay unchanged while it is used.
    auto& frame = frames.getReference (7);
    const auto original = frame.getPixelAt (0, 0);
    frame.setPixelAt (0, 0, juce::Colours::orange);

    // Reads 453 frames of other strips to press on the cache. Each strip goes before the next is
    // cut, while the frame drawn into stays held.
    for (const char* name : { "N75_knob_BIG_R_png", "N75_knob_BIG_Y_png", "N75_knob_DBL_btm_png" })
        for (const auto& other : framesOf (name))
            other.getPixelAt (1, 1);

    EXPECT_EQ (frame.getPixelAt (0, 0), juce::Colours::orange);
    // Pixels are shared by all requests for the same data, so the old colour goes back for whoever
    // else may hold this frame.
    frame.setPixelAt (0, 0, original);
}

TEST (PanelBackground, IsOneImageThatEveryPanelSharesWhileOneHoldsIt)
{
    const auto first = getPanelBackground();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 2284);
    EXPECT_EQ (first.getHeight(), 744);

    // Empties the image cache of pictures held by nobody else, so the sharing below cannot come
    // from an entry that merely lingered there.
    juce::ImageCache::releaseUnusedImages();
    const auto second = getPanelBackground();
    EXPECT_EQ (pixelsOf (second), pixelsOf (first)) << "a second panel shares the first one's pixels";

    // Decodes the same bytes through the cache. A different address with the same colour at the
    // probe shows two separate images of one picture.
    const auto cached = juce::ImageCache::getFromMemory (BinaryData::_N75_background_png, BinaryData::_N75_background_pngSize);
    EXPECT_NE (pixelsOf (cached), pixelsOf (first)) << "the shared image is its own, not the cache's";
    EXPECT_EQ (cached.getPixelAt (1000, 400), first.getPixelAt (1000, 400));
}

namespace
{
    // Where the pointer of a knob frame is: the centroid, relative to the frame's centre, of the
    // near-white pixels (pointer and index line are the only white parts of a knob).
    juce::Point<float> pointerOffset (const juce::Image& frame)
    {
        double sumX = 0, sumY = 0;
        int count = 0;

        for (int y = 0; y < frame.getHeight(); ++y)
            for (int x = 0; x < frame.getWidth(); ++x)
            {
                const auto c = frame.getPixelAt (x, y);

                // The high floor on all three channels leaves out coloured parts, and the one on
                // alpha leaves out soft, half-transparent edges.
                if (c.getAlpha() > 200 && c.getRed() > 215 && c.getGreen() > 215 && c.getBlue() > 215)
                {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
            }

        // Without a white pixel the average would divide by zero; a point far outside any frame is
        // returned instead.
        if (count == 0)
            return { 1.0e6f, 1.0e6f };

        // Positive x is right of the centre and positive y below it. In a frame 124 wide, an
        // average x of 40 gives -22.
        return { (float) (sumX / count) - (float) frame.getWidth() * 0.5f,
                 (float) (sumY / count) - (float) frame.getHeight() * 0.5f };
    }
}

TEST (SkinImages, KnobStripsTurnTheirPointerFromSevenToFiveOClockFrameByFrame)
{
    // Angle of the pointer, clockwise from straight up, in degrees.
    const auto angleOf = [] (const juce::Image& frame)
    {
        // Passing x first and -y second puts zero at the top and counts clockwise: an offset of
        // (0, -40) gives 0 degrees, (40, 0) gives 90, and (-20, 34.6) about -150.
        const auto offset = pointerOffset (frame);
        return juce::radiansToDegrees (std::atan2 (offset.x, -offset.y));
    };

    for (const char* name : { "N75_knob_BIG_R_png", "N75_knob_BIG_Y_png", "N75_knob_MED_png", "N75_knob_DBL_btm_png",
                              "N75_knob_DBL_top_png", "N75_knob_SML_B_png", "N75_knob_SML_R_png", "N75_knob_SML_Y_png" })
    {
        SCOPED_TRACE (name);
        const auto frames = framesOf (name);

        EXPECT_NEAR (angleOf (frames.getFirst()), -150.0f, 20.0f) << "frame 0 points to seven o'clock";
        EXPECT_NEAR (angleOf (frames[frames.size() / 2]), 0.0f, 20.0f) << "the middle frame points straight up";
        EXPECT_NEAR (angleOf (frames.getLast()), 150.0f, 20.0f) << "the last frame points to five o'clock";

        // A plain comparison works because the sweep from about -150 to 150 never crosses the jump
        // from 180 to -180 at the bottom.
        for (int i = 1; i < frames.size(); ++i)
            ASSERT_GT (angleOf (frames[i]), angleOf (frames[i - 1])) << "every frame turns further, frame " << i;
    }

    // DELAY MULTIPLY stops at four places 0.6 radians apart round the top, from left to right.
    const auto multiply = framesOf ("N75_knob_BIG_B_png");
    ASSERT_EQ (multiply.size(), 4);

    // The stops are at -0.9, -0.3, 0.3 and 0.9 radians, about -51.6, -17.2, 17.2 and 51.6 degrees.
    // A tolerance of 8 is well under half the 34.4 degrees between them, so a neighbouring frame
    // cannot pass.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (angleOf (multiply[i]), juce::radiansToDegrees (-0.9f + 0.6f * (float) i), 8.0f) << "frame " << i;
}

namespace
{
    // Spread between the strongest and weakest channel, from 0 for grey to 255: (200, 60, 40)
    // gives 160. A colour less than about half opaque counts as grey, whatever its channels hold.
    float saturation (juce::Colour c)
    {
        return c.getAlpha() < 128 ? 0.0f
                                  : (float) (juce::jmax (c.getRed(), c.getGreen(), c.getBlue())
                                             - juce::jmin (c.getRed(), c.getGreen(), c.getBlue()));
    }

    // Brightness on a scale to 255, weighted by opacity, so a transparent pixel counts as dark.
    float luma (juce::Colour c) { return c.getPerceivedBrightness() * 255.0f * c.getFloatAlpha(); }

    // The same probe point is read in both frames, and holds receives the colours in frame order:
    // frame 0 first, frame 1 second.
    struct TwoStateCase
    {
        const char* name;
        juce::Point<int> probe;
        const char* expectation;
        std::function<bool (juce::Colour first, juce::Colour second)> holds;
    };
}

TEST (SkinImages, TwoFrameImagesShowTwoReadableStates)
{
    // The channels are widened to int before the margin is added, so 200 + 80 is 280 and does not
    // wrap round.
    const auto red = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 80 && c.getRed() > c.getBlue() + 80; };
    const auto blue = [] (juce::Colour c) { return c.getBlue() > c.getRed() + 60; };

    // Several predicates capture red and blue by reference, so those two lambdas must outlive this
    // array.
    const TwoStateCase cases[] = {
        { "N75_LED_png", { 31, 37 }, "the lit lamp is bright red, the unlit one dark",
          [&] (auto off, auto on) { return red (on) && luma (on) > luma (off) + 80.0f; } },
        { "N75_LCD_mark_png", { 3, 6 }, "the lit mark is solid orange, the dark one faint",
          [] (auto off, auto on) { return on.getAlpha() > 200 && on.getRed() > 200 && on.getGreen() < 170 && off.getAlpha() < 80; } },
        { "N75_button_PWR_png", { 80, 23 }, "the POWER key is ringed in blue light only when lit",
          [&] (auto off, auto on) { return blue (on) && ! blue (off); } },
        { "N75_button_M_png", { 31, 50 }, "the M key is grey at rest and red when lit",
          [&] (auto off, auto on) { return red (on) && saturation (off) < 25.0f; } },
        { "N75_button_TRIG_png", { 70, 30 }, "the pad glows blue when lit and is dark otherwise",
          [&] (auto off, auto on) { return blue (on) && luma (on) > luma (off) + 60.0f && saturation (off) < 25.0f; } },
        { "N75_button_png", { 53, 25 }, "the round key lights up while pressed",
          [] (auto up, auto pressed) { return luma (pressed) > luma (up) + 30.0f; } },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        const auto frames = framesOf (test.name);
        ASSERT_EQ (frames.size(), 2);
        const auto first = frames[0].getPixelAt (test.probe.x, test.probe.y);
        const auto second = frames[1].getPixelAt (test.probe.x, test.probe.y);
        EXPECT_TRUE (test.holds (first, second)) << test.expectation << "; frame 0 " << first.toString()
                                                 << ", frame 1 " << second.toString();
    }

    // Levers: the coloured bat's tip stands above the nut in frame 0 and below it in frame 1.
    for (const char* name : { "N75_switch_G_png", "N75_switch_Y_png", "N75_switch_R_png", "N75_switch_B_png" })
    {
        // Each point is checked in both frames, so a lever that never moved or a patch coloured in
        // both cannot pass. The gap between 40 and 60 keeps grey metal and coloured bat clearly
        // apart.
        SCOPED_TRACE (name);
        const auto frames = framesOf (name);
        EXPECT_GT (saturation (frames[0].getPixelAt (75, 11)), 60.0f);
        EXPECT_LT (saturation (frames[0].getPixelAt (75, 49)), 40.0f);
        EXPECT_GT (saturation (frames[1].getPixelAt (75, 49)), 60.0f);
        EXPECT_LT (saturation (frames[1].getPixelAt (75, 11)), 40.0f);
    }
}
