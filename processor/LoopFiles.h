#pragma once

#include "storage/LoopWavFile.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>

class DelayEngine;

// The held loop and the pad sample as files: saving a full loop file, writing a plain WAV of the
// trimmed loop for dragging into a host, importing loop files and any other audio back into the
// engine, and the short list of recently used loop files that every instance shares.
//
// Message thread only. Every operation answers one sentence for the user (empty when nothing needs
// saying) and never throws. The plug-in instance forwards its saveLoop, exportLoopForDrag and
// importLoop to the functions here with a LoopFileContext of itself.

//==============================================================================
// The sentences the operations answer when they have nothing to write or the engine is busy; the
// window tells them from the failures of a write or read.
namespace loopanswers
{
    inline constexpr const char* nothingCaptured = "Nothing captured yet - engage REPEAT HOLD first.";
    inline constexpr const char* trimTooShort = "The trim is too short to pull out.";
    inline constexpr const char* loopSaved = "Loop saved.";
    inline constexpr const char* loadBusy = "Load busy - try again.";
}

//==============================================================================
// What readLoopFile found in a file, ready to be handed to the engine.
struct LoopFileData
{
    bool ok = false;                 // audio was obtained
    juce::String message;            // the sentence for the user
    juce::Array<float> samples;      // mono audio at 32000 Hz, at most the memory span
    juce::Array<float> exact;        // the memory samples of the file's exact copy, if any
    int32_t memoryLength = 8192;     // memory ticks: 8192 for "256 ms", 65536 for "2048 ms"
    int32_t multiply = 1;            // MULTIPLY factor for the loop
    int32_t ram = 0;                 // RAM setting 0 or 1
    float trimStart = 0.0f;          // trim window to apply
    float trimEnd = 1.0f;
    LoopCaptureHeader header;        // the parsed capture header
};

// The facts the loop menu shows before an import.
struct LoopFileInfo
{
    bool readable = false;
    bool hasCaptureHeader = false;
    double durationMs = 0.0;         // frames x 1000 / rate (32000 when the file reports none)
    juce::String error;              // "Could not read " + file name when unreadable
};

// What the loop operations need of the plug-in instance.
struct LoopFileContext
{
    DelayEngine& engine;
    juce::AudioProcessorValueTreeState& parameters;

    // The instance's state-load counters: while an import applies its values the depth is raised,
    // and the generation grows by one at the end, so the render sets the values instead of gliding
    // to them. Either may be null.
    std::atomic<int32_t>* stateLoadDepth = nullptr;
    std::atomic<int32_t>* stateGeneration = nullptr;

    // The current plain value of a parameter (the instance's mirror). When empty, the tree's raw
    // value is read.
    std::function<float (const juce::String& id)> currentValue;
};

// The file written by the last successful drag-out export and the description of what it holds.
// Both are replaced together under a lock, so a reader never pairs one export's file with
// another's key. Lives as long as the instance; never saved.
class LoopExportCache
{
public:
    // The last export's file when it was made from key and still exists as a file; else none.
    juce::File find (const juce::String& key) const;

    void remember (const juce::File& file, const juce::String& key);

    juce::File lastExportFile() const;
    juce::String lastExportKey() const;

private:
    mutable juce::SpinLock lock;
    juce::File file;
    juce::String key;
};

//==============================================================================
// The instance's operations.

// Writes the held loop as a full loop file: the loop rendered at its MULTIPLY, the sampler loop
// from the trim, the capture header and the exact copy of the memory samples. The file is
// replaced only once the new one is complete, so a failed save keeps the earlier file. "Loop
// saved." (and the file goes to the top of the recent list), "Nothing captured yet - engage
// REPEAT HOLD first." or the write failure.
juce::String saveLoop (const LoopFileContext& context, const juce::File& file);

// Writes the trimmed pad sample (REPEAT HOLD off and a pad sample present) or held loop, rendered
// at its MULTIPLY, as a plain WAV "N75 Loop <date time>.wav" into folder (created when missing)
// and names it in fileOut. Reuses the previous export while it still exists and nothing it was
// made from changed. Empty on success, else "Nothing captured yet - engage REPEAT HOLD first.",
// "The trim is too short to pull out." or the write failure.
juce::String exportLoopForDrag (const LoopFileContext& context, LoopExportCache& cache,
                                const juce::File& folder, juce::File& fileOut);

// Reads a loop file or any audio file, sets MULTIPLY, RAM, the trim (and a loop file's captured
// settings) in change gestures inside a state load, and hands the memory samples to the engine.
// multiplyChoice 1, 2, 4 or 8 forces that MULTIPLY for a file without a capture header; any other
// value chooses. A file that cannot be read changes nothing; "Load busy - try again." leaves the
// parameters changed. An accepted load puts the file at the top of the recent list.
juce::String importLoop (const LoopFileContext& context, const juce::File& file, int multiplyChoice);

//==============================================================================
// Reading files.

// Opens the file through the checked opener (bounded rate, channels and length) and reports its
// length and whether it carries a capture header.
LoopFileInfo readLoopFileInfo (const juce::File& file);

// Reads a file for an import: ramMode is the current RAM parameter rounded (used for files without
// a capture header), multiplyChoice as for importLoop. Reads no more frames than the memory span
// needs, mixes to mono and resamples to 32000 Hz.
LoopFileData readLoopFile (const juce::File& file, int ramMode, int multiplyChoice);

//==============================================================================
// Parameters.

// Inside one change gesture, sets the parameter to value snapped to its range, notifying the
// host. An ID that names no parameter, or a value that is not finite, does nothing.
void setParameterValueById (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value);

//==============================================================================
// Folders and the recent loops list.

inline constexpr int maxRecentLoops = 8;

// Lists larger than this are read only this far: eight of the longest paths fit in it.
inline constexpr int maxRecentLoopsFileBytes = 65536;

juce::File getLoopsFolder();        // "Loops" beside the preset bank; not created here
juce::File getRecentLoopsFile();    // ".../Application Support/Corvane Tessly/N75 Skylane/Recent Loops.txt"

// The full paths in the list, newest first: at most 8, without empty lines or lines that are no
// absolute path. Empty when the list is missing, is not a regular file or is not valid UTF-8 text
// (a damaged list). The loop files themselves are not tested; they may be gone.
juce::StringArray getRecentLoops();

// Puts the file's full path at the top of the list, drops its other occurrences (compared exactly)
// and everything beyond the 8th, and writes the list through a temporary file that then replaces
// it. False, with the list as it was, when it could not be written, the path holds a line break or
// the list is damaged (it is kept as it is).
bool addToRecentLoops (const juce::File& file);
