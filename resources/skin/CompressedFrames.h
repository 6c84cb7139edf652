#pragma once

#include <cstddef>

// The second form in which the skin generator embeds every skin image, beside its PNG: the frames
// one by one, each compressed on its own, so that the panel decodes a frame alone when it is first
// shown, at many times the speed of the PNG reader. A frame holds the pixels exactly as JUCE's PNG
// reader gives them for the embedded PNG (premultiplied ARGB, or RGB for a PNG without alpha), row
// after row without padding, compressed by zstd; the frames are cut as
// resources/skin/FilmStripLayout.h says. The frames of a knob strip differ little from each
// other: each after the first is compressed with the first one's pixels as the content it refers
// to, which takes less than half the room.
//
// The generator writes the table of these (N75SkinFrames.cpp); the panel finds an image's frames
// by the address of its embedded PNG.
namespace compressedframes
{
    struct Image
    {
        const char* png;                    // the embedded PNG (BinaryData::...) these frames come from
        int pngSize;
        int width, frameHeight, frameCount;
        int pixelStride;                    // bytes per pixel: 4 (ARGB) or 3 (RGB)
        bool framesReferToFirst;            // frames after the first refer to the first one's pixels
        const char* data;                   // every frame's compressed bytes, one after another
        const int* frameOffsets;            // frameCount + 1 offsets into data: frame i is [i, i + 1)
    };

    // The compressed frames of the embedded PNG at that address, or null for any other data.
    const Image* find (const void* png) noexcept;

    // Decompresses frame index into rows lineStride bytes apart at dest (width x pixelStride bytes
    // each); false, with dest undefined, for an index outside the image or data that does not
    // decompress to exactly one frame.
    bool decompressFrame (const Image& image, int index, unsigned char* dest, size_t lineStride) noexcept;

    // Lets the pages of every image's compressed frames leave the process's memory: they are
    // data of the binary, never written, which the system reads in again when a frame is next
    // decoded. For when no frame is decoded (the last window has closed): what the system reads
    // ahead around the frames a window decodes would otherwise stay with the process for good.
    void releaseResidentPages() noexcept;
}
