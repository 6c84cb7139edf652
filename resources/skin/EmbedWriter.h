#pragma once

#include <juce_core/juce_core.h>

#include <vector>

struct EmbeddedFile
{
    juce::String fileName;
    juce::MemoryBlock data;
};

// Who writes an embedding, what it holds and the namespace its symbols live in, for the generated
// sources' first lines.
struct EmbeddingNames
{
    juce::String generator = "n75_skin_generator";
    juce::String contents = "the panel's skin images, embedded as PNG data";
    juce::String nameSpace = "BinaryData";
};

// Writes each file into `fileFolder` and a header and source that embed them all in one namespace,
// JUCE style: the file name with its dot replaced by an underscore names the data (`const char*`),
// and that name followed by "Size" its byte count. A file whose content would not change is left
// untouched, so an unchanged output does not set off a rebuild of what includes it. Returns an
// error text, empty on success.
juce::String writeEmbeddedFiles (const std::vector<EmbeddedFile>& files, const juce::File& fileFolder,
                                 const juce::File& header, const juce::File& source, const EmbeddingNames& names = {});

// The frames of one embedded image, each compressed on its own, as resources/skin/CompressedFrames.h
// describes them.
struct CompressedFrameSet
{
    juce::String fileName;          // the embedded PNG they were cut from
    int width = 0, frameHeight = 0, pixelStride = 0;
    bool framesReferToFirst = false;
    std::vector<juce::MemoryBlock> frames;
};

// Writes the source of the table compressedframes::images (namespace compressedframes, one entry
// per set, naming its PNG by the symbol it is embedded under in `pngHeader`). Returns an error
// text, empty on success; an unchanged source is left untouched.
juce::String writeCompressedFrameTable (const std::vector<CompressedFrameSet>& sets, const juce::File& pngHeader,
                                        const juce::File& source);

// The symbol a file is embedded under: every character that cannot stand in a C++ name becomes
// an underscore ("N75_knob_BIG_R.png" -> "N75_knob_BIG_R_png"), and a name that would start with a
// digit starts with an underscore.
juce::String embeddedSymbol (const juce::String& fileName);
