#include "editor/EditorSizing.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <iostream>

// n75-snapshot <output.png> [width] [--browser]: draws the editor of a fresh instance, headless, at
// the given window width (the design width 1142 when none is given) and writes it as a PNG; with
// --browser, the bank browser open over a small example bank with one preset loaded. The instance
// runs with HOME in a temporary folder, so nothing of the user's own settings, maps or presets is
// read or written.
namespace
{
    // A few presets in folders, two of them starred, one loaded.
    void openBrowserOverExampleBank (PluginProcessor& processor, PluginEditor& editor)
    {
        struct Example
        {
            const char* path;
            const char* description;
            const char* tags;
        };

        const Example examples[] {
            { "Bass/Dub Bass 2", "Short slap-back under a bass line.", "bass, short" },
            { "Bass/Dub Bass 10", "Two taps a beat apart, dark repeats.", "bass, dark" },
            { "Bass/Deep/Sub Tail", "A long, filtered tail below 200 Hz.", "bass, long" },
            { "Keys/Organ Swirl", "Modulated repeats that drift around the organ.", "keys, wide" },
            { "Keys/Tape Piano", "Saturated repeats with a soft top end.", "keys, tape" },
            { "Pads/Frozen Choir", "Hold the loop and play it from the pad.", "pad, loop" },
            { "Pads/Slow Swell", "Slow swell, long tail.", "pad, warm" },
            { "Vocals/Slap 80 ms", "A single slap for a dry vocal.", "vocal" },
        };

        juce::File loaded;

        for (const auto& example : examples)
        {
            const auto file = getBankRoot().getChildFile (juce::String (example.path) + presetFileExtension);
            auto data = processor.capturePresetData (file.getFileNameWithoutExtension(), example.description);
            data.tags = juce::StringArray::fromTokens (example.tags, ",", "");
            data.tags.trim();
            writePresetFile (file, data, &processor);

            if (file.getFileNameWithoutExtension() == "Organ Swirl")
                loaded = file;
        }

        juce::String ignored;
        toggleFavourite (getBankRoot().getChildFile ("Keys/Organ Swirl.N75Preset"), ignored);
        toggleFavourite (getBankRoot().getChildFile ("Pads/Slow Swell.N75Preset"), ignored);

        auto& browser = *editor.bankBrowser;
        browser.setOpen (true);
        browser.showFolderOfPath (loaded.getFullPathName());
        browser.loadPresetAtRow (browser.listedPaths.indexOf (loaded.getFullPathName()), false);
        browser.updateSelectionHint (browser.getSelectedPresetRow());
    }

    int renderSnapshot (const juce::File& output, int width, bool withBrowser)
    {
        PluginProcessor processor;
        PluginEditor editor (processor, { [] { return juce::Rectangle<int>(); }, {} });
        editor.setSize (width, editorsize::heightForWidth (width));
        editor.setVisible (true);
        editor.panel.updateHelpStrip();       // the help line shown while the mouse is elsewhere

        if (withBrowser)
            openBrowserOverExampleBank (processor, editor);

        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        juce::PNGImageFormat png;
        juce::FileOutputStream stream (output);

        if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
            || ! png.writeImageToStream (image, stream))
        {
            std::cerr << "Could not write " << output.getFullPathName() << "." << std::endl;
            return 1;
        }

        std::cout << "Wrote " << output.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight()
                  << ")." << std::endl;
        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const bool withBrowser = arguments.contains ("--browser");
    arguments.removeString ("--browser");

    if (arguments.isEmpty() || arguments.size() > 2)
    {
        std::cerr << "usage: n75-snapshot <output.png> [width, " << editorsize::minimumWidth << " to 4000] [--browser]"
                  << std::endl;
        return 2;
    }

    // The output path is taken before HOME moves, so a path with "~" or a relative one means what
    // the caller meant.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);
    const int width = arguments.size() == 2 ? arguments[1].getIntValue() : editorsize::designWidth;

    if (width < editorsize::minimumWidth || width > 4000)
    {
        std::cerr << "The width must lie between " << editorsize::minimumWidth << " and 4000." << std::endl;
        return 2;
    }

    const auto home = testsupport::isolateHome();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = renderSnapshot (output, width, withBrowser);
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
