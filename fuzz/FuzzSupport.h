#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// What every harness shares: the check that reports a broken promise, and the input file that a
// file-based harness writes, hands to the reader and afterwards compares with what it wrote.
namespace n75fuzz
{
    // Called when a check fails. Under libFuzzer the default prints the message and aborts, which
    // the fuzzer reports as a crash with the input; the replay test records a test failure instead.
    using FailureHandler = void (*) (const char* what);
    void setFailureHandler (FailureHandler handler);

    // Reports what when condition is false.
    void check (bool condition, const char* what);

    // The input's bytes as the file a reader is given. The file (and its folder) is created on
    // construction and removed on destruction.
    class InputFile
    {
    public:
        InputFile (const juce::File& file, const uint8_t* data, size_t size);
        ~InputFile();

        InputFile (const InputFile&) = delete;
        InputFile& operator= (const InputFile&) = delete;

        const juce::File& file() const noexcept { return path; }

        // Checks that the file still exists holding exactly the bytes written: no reader may
        // change, replace or remove the file it read.
        void checkUnchanged() const;

    private:
        juce::File path;
        std::vector<uint8_t> bytes;
    };

    // The file's whole content; empty when it cannot be read.
    juce::MemoryBlock fileBytes (const juce::File& file);

    // Whether the file holds exactly these bytes. (juce::MemoryBlock's comparison hands a null
    // pointer to memcmp for an empty block.)
    bool holdsBytes (const juce::File& file, const void* data, size_t size);

    // A scratch folder below HOME for a harness's own files; created when missing.
    juce::File scratchFolder (const char* name);

    // The input's lines (split at '\n') that are valid UTF-8, through the program's checked
    // conversion, as the texts of a harness that wants several; lines that are not are left out.
    // At most maxLines.
    juce::StringArray textLines (const uint8_t* data, size_t size, int maxLines);

    // What a one-line text box of the window holds once text is typed or pasted into it empty.
    // Message thread.
    juce::String typedIntoTextBox (const juce::String& text);
}
