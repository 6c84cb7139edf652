/*
 * Sends failed checks to one replaceable handler and turns raw input into the files and texts that
 * harnesses need. An InputFile keeps its own copy of the input, writes it to disk and later
 * compares the disk with that copy through holdsBytes. Failed writes and mismatches both go
 * through check, so a replaced handler receives them too.
 */
#include "FuzzSupport.h"

#include "storage/Utf8Text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    void abortWithMessage (const char* what)
    {
        std::fprintf (stderr, "n75 fuzz check failed: %s\n", what);
        std::abort();
    }

    n75fuzz::FailureHandler failureHandler = abortWithMessage;
}

namespace n75fuzz
{
    void setFailureHandler (FailureHandler handler)
    {
        // Null brings back the aborting default, so check can call the handler without testing it.
        failureHandler = handler != nullptr ? handler : abortWithMessage;
    }

    void check (bool condition, const char* what)
    {
        // When the handler returns, so does check: the caller then runs on with the condition
        // false.
        if (! condition)
            failureHandler (what);
    }

    InputFile::InputFile (const juce::File& file, const uint8_t* data, size_t size)
        : path (file), bytes (data, data + size)
    {
        path.getParentDirectory().createDirectory();

        // JUCE's replaceWithData deletes the file for no bytes.
        if (size == 0)
            check (path.deleteFile() && path.create().wasOk(), "the input file can be written");
        else
            check (path.replaceWithData (data, size), "the input file can be written");
    }

    InputFile::~InputFile()
    {
        // Only the file goes; folders the constructor created stay.
        path.deleteFile();
    }

    void InputFile::checkUnchanged() const
    {
        check (holdsBytes (path, bytes.data(), bytes.size()), "the file read is unchanged");
    }

    juce::MemoryBlock fileBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    bool holdsBytes (const juce::File& file, const void* data, size_t size)
    {
        if (! file.existsAsFile())
            return false;

        const auto content = fileBytes (file);
        return content.getSize() == size && (size == 0 || std::memcmp (content.getData(), data, size) == 0);
    }

    juce::File scratchFolder (const char* name)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("n75-fuzz").getChildFile (name);
        folder.createDirectory();
        return folder;
    }

    juce::StringArray textLines (const uint8_t* data, size_t size, int maxLines)
    {
        juce::StringArray lines;

        // With <= a last empty line counts: for "a\n" (size 2) start goes 0, 2, 3, giving "a" and
        // then an empty text to convert. Lines left out as invalid don't count towards maxLines.
        for (size_t start = 0; start <= size && lines.size() < maxLines;)
        {
            const auto* const stop = std::find (data + start, data + size, (uint8_t) '\n');
            const auto length = (size_t) (stop - (data + start));

            if (auto text = textFromUtf8 (data + start, length))
                lines.add (*text);

            start += length + 1;
        }

        return lines;
    }

    juce::String typedIntoTextBox (const juce::String& text)
    {
        // One box for the whole run; never destroyed.
        static auto* const box = new juce::TextEditor();
        // The box still holds the previous call's text, which would otherwise mix with this one.
        box->clear();
        box->insertTextAtCaret (text);
        return box->getText();
    }
}
