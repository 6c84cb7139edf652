#include "editor/EditorSizing.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <iostream>

// n75-snapshot <output.png> [width]: draws the editor of a fresh instance, headless, at the given
// window width (the design width 1142 when none is given) and writes it as a PNG. The instance runs
// with HOME in a temporary folder, so nothing of the user's own settings, maps or presets is read
// or written.
namespace
{
    int renderSnapshot (const juce::File& output, int width)
    {
        PluginProcessor processor;
        PluginEditor editor (processor, { [] { return juce::Rectangle<int>(); }, {} });
        editor.setSize (width, editorsize::heightForWidth (width));
        editor.setVisible (true);
        editor.panel.updateHelpStrip();       // the help line shown while the mouse is elsewhere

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
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: n75-snapshot <output.png> [width, " << editorsize::minimumWidth << " to 4000]" << std::endl;
        return 2;
    }

    // The output path is taken before HOME moves, so a path with "~" or a relative one means what
    // the caller meant.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const int width = argc == 3 ? juce::String (argv[2]).getIntValue() : editorsize::designWidth;

    if (width < editorsize::minimumWidth || width > 4000)
    {
        std::cerr << "The width must lie between " << editorsize::minimumWidth << " and 4000." << std::endl;
        return 2;
    }

    const auto home = testsupport::isolateHome();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = renderSnapshot (output, width);
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
