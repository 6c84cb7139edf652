#pragma once

#include "resources/skin/CompressedFrames.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

// Skin images that decode their pixels from the embedded compressed frames only when something
// first reads or draws them, and let go of them again.
//
// Every request for the same frame of the same embedded image gives the same pixel data while any
// image of it lives, so all panels of the process share one decoded copy; the pixels go with the
// last image that holds them (and with the last decoded pixels the compressed data read for them
// may leave the process's memory too). Frames of a strip with more than two frames (a knob's) are many and
// each shows only at its value: their decoded pixels share a cache of stripFrameCacheBytes, beyond
// which the least recently drawn ones are let go and decoded again when next drawn. A frame that
// something draws into keeps its pixels for good.
//
// Any thread; the pixels are what JUCE's PNG reader gives for the embedded PNG, to the byte.
namespace lazyskin
{
    constexpr size_t stripFrameCacheBytes = (size_t) 4 << 20;

    // Frame index of the embedded image; null for an index outside it.
    juce::Image getFrame (const compressedframes::Image& source, int index);

    // Bytes of decoded skin pixels held now: in all, and those of strip frames.
    size_t getDecodedBytes();
    size_t getDecodedStripFrameBytes();
}
