#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One harness per reader of outside data. Each takes one input as the reader would meet it (a
// file under the temporary HOME, a host's state block, a typed text), runs the reader and checks what
// must hold afterwards through n75fuzz::check: the file read is unchanged, a refusal is a
// sentence, and what was accepted survives being written and read again. libFuzzer calls them
// through fuzz/FuzzMain.cpp; the replay test calls them on every file of fuzz/regression.
//
// All run on the message thread with HOME pointing at a temporary folder.
namespace n75fuzz
{
    void binaryXml (const uint8_t* data, size_t size);       // the container of presets and host states
    void hostState (const uint8_t* data, size_t size);       // a plug-in instance's state restore
    void presetFile (const uint8_t* data, size_t size);      // a ".N75Preset" file in the bank
    void loopWav (const uint8_t* data, size_t size);         // a loop import of a ".wav" file
    void loopAiff (const uint8_t* data, size_t size);        // ... of an ".aif" file
    void loopFlac (const uint8_t* data, size_t size);        // ... of a ".flac" file
    void loopOgg (const uint8_t* data, size_t size);         // ... of an ".ogg" file
    void loopHeader (const uint8_t* data, size_t size);      // the capture header text of a loop file
    void midiMapFile (const uint8_t* data, size_t size);     // a ".n75midi" file
    void footswitchFile (const uint8_t* data, size_t size);  // "Footswitch.txt"
    void settingsFile (const uint8_t* data, size_t size);    // the global settings file, read and then written
    void recentLoops (const uint8_t* data, size_t size);     // "Recent Loops.txt", read and then added to
    void numberReader (const uint8_t* data, size_t size);    // platform::readDouble
    void xmlNesting (const uint8_t* data, size_t size);      // the XML nesting scan, then JUCE's parser
    void bankIndex (const uint8_t* data, size_t size);       // a bank file as the browser's index reads and searches it
    void searchText (const uint8_t* data, size_t size);      // the browser's search box
    void typedValue (const uint8_t* data, size_t size);      // a value typed into the panel, a MIDI mapping search

    struct Harness
    {
        const char* name;    // the folder of its inputs in fuzz/regression and the seed corpus
        void (*run) (const uint8_t* data, size_t size);
    };

    const std::vector<Harness>& allHarnesses();
}
