#pragma once

#include "engine/EngineConstants.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

// Loop files: mono 32 kHz 32-bit float WAV that any audio program plays, carrying sampler loop
// points, the capture settings as text (INFO "CMNT") and a private "N75w" chunk with the exact
// memory samples, so that the plug-in can restore a loop bit for bit. Drag-out exports are the
// same WAV with only the software name. Everything here runs on the message thread, never
// throws, and keeps no shared state.

// The settings a loop was captured with, as stored in its "CMNT" text (each member's key in the
// text in quotes). The member defaults are those a parser starts from.
struct LoopCaptureHeader
{
    bool valid = false;             // the text was present and began with the tag
    int32_t multiply = 1;           // "mult": MULTIPLY factor of the captured memory, 1..8
    int32_t ramMode = 1;            // "ram": 0 "256 ms", 1 "2048 ms"
    int32_t algorithm = 0;          // "algo": index 0..5
    float recirculateA = 0.0f;      // "recA", "recB": 0..1
    float recirculateB = 0.0f;
    float rolloffHzA = 15000.0f;    // "rolA", "rolB"
    float rolloffHzB = 15000.0f;
    float lowCutHzA = 20.0f;        // "lcA", "lcB"
    float lowCutHzB = 20.0f;
    float lfoDepth = 0.0f;          // "dep": 0..1
    float lfoRateHz = 1.0f;         // "rate"
    int32_t lfoShape = 1;           // "shape": index 0..3
    float adjust = 0.0f;            // "adj": -50..50
    bool lfoSync = false;           // "lsync"
    float trimStart = 0.0f;         // "ts", "te": fractions of the loop, 0..1
    float trimEnd = 1.0f;
};

inline constexpr const char* loopSoftwareName = "Corvane Tessly N75 Skylane";
inline constexpr int loopFileSampleRate = (int) internalSampleRate;   // the memory's own rate
inline constexpr int maxExactCopySamples = 65536;

// Bounds a file must meet before any of its audio is read, so that a crafted header cannot ask
// for a huge allocation: the longest loop (2048 ms at MULTIPLY 8, 524288 samples at 32 kHz)
// read at the highest accepted rate, plus the 64 frames the import reads beyond it.
inline constexpr double minLoopSourceSampleRate = 1000.0;
inline constexpr double maxLoopSourceSampleRate = 768000.0;
inline constexpr int maxLoopSourceChannels = 64;
inline constexpr juce::int64 maxLoopSourceFrames = (juce::int64) 524288 * 24 + 64;

// The header as one line: "N75SL;v=1;mult=..;..;te=..", numbers with fixed decimals.
juce::String formatLoopCaptureHeader (const LoopCaptureHeader& header);

// Never fails: a text without the tag, or one that is not valid UTF-8, gives the defaults with
// valid false. Values that are not finite keep their default, and every value is limited to its
// range before it is stored.
LoopCaptureHeader parseLoopCaptureHeader (const juce::String& text);

// Appends the "N75w" chunk (version 1, count, the samples) to an existing WAV file and rewrites
// its RIFF size. False for no samples, a count outside 1..65536 or any failed write; what was
// appended then stays.
bool appendExactCopyChunk (const juce::File& file, const float* samples, int count);

// The samples of the file's first "N75w" chunk, non-finite values read as 0; empty when the
// file has no valid chunk. Reads at most 65536 samples whatever the file claims.
juce::Array<float> readExactCopyChunk (const juce::File& file);

// Writes a full loop file: the rendered audio with the sampler loop (from the header's trim),
// the capture header text and the software name, then the exact copy of the memory samples as
// the last chunk. The file is built beside the target and replaces it only when complete, so a
// failed write keeps whatever was there. Returns an empty text on success, or "Could not write "
// + the full path, "Could not create WAV writer.", "WAV write failed.", or "Loop saved, but its
// exact copy could not be written." when the audio was saved without the exact copy.
juce::String writeLoopWav (const juce::File& file, const float* audio, int numAudioSamples,
                           const LoopCaptureHeader& header, const float* exact, int numExactSamples);

// Writes a plain WAV carrying only the software name ("ISFT"), for dragging into a host. Creates
// the parent folder and replaces the target only when complete. Messages as writeLoopWav.
juce::String writePlainWav (const juce::File& file, const float* samples, int numSamples);

// Opens any audio file the basic formats read, or nothing when it cannot be read or its facts
// are out of bounds: a rate other than 0 (none reported) outside 1 kHz..768 kHz, no channels or
// more than 64, a negative length. A WAV file is first walked chunk by chunk: its format chunk
// must be plain PCM (8, 16, 24, 32 bits) or 32-bit float within those bounds, and no chunk that
// JUCE loads whole may reach past the end of the file. An AIFF or AIFF-C file is walked the same
// way (checkAiffLayout); for both, the reader's length is limited to the frames the file really
// holds. An Ogg file must keep one channel count through all its chained streams (checkOggLayout).
std::unique_ptr<juce::AudioFormatReader> openLoopAudioReader (const juce::File& file);

// The first numFrames frames (at most the reader's length and maxLoopSourceFrames) mixed to
// mono, each channel scaled by 1 / channels; a frame that mixes to NaN or infinity reads as 0. Read in blocks, so the channel count costs no more
// than one block of memory. Empty when the reader fails.
juce::Array<float> readMonoMix (juce::AudioFormatReader& reader, juce::int64 numFrames);
