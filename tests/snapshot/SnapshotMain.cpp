#include "editor/EditorSizing.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"
#include "support/HostAudio.h"
#include "support/TempHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>

// n75-snapshot [--open settings-menu|midi-mappings|midi-learn|browser|save-panel|preset-menu|
// held-loop] <output.png> [width]: draws the editor of a fresh instance, headless, at the given
// window width (the design width 1142 when none is given) and writes it as a PNG; with --open, the
// settings menu, the MIDI mapping manager (with a few example mappings), the panel in MIDI learn
// mode (the same mappings labelled, one control armed), the bank browser (over a small example
// bank, one preset loaded), the browser's SAVE AS panel (filled in) or the context menu of a
// preset is open, or the instance has played a few notes and holds them (REPEAT HOLD), which the
// trim scrubber shows. In every picture but the held loop's, the instance first plays a loud tone
// with a sidechain signal for a moment and holds a loop of it; the display, the pad and the meters
// then show the running unit.
// The instance runs with HOME in a temporary folder, so nothing of the user's own settings, maps or
// presets is read or written.
namespace
{
    // A few presets in folders, two of them starred, one loaded.
    void openBrowserOverExampleBank (PluginEditor& editor, PluginProcessor& processor)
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
        browser.loadPresetAtRow (browser.listing.listedPaths().indexOf (loaded.getFullPathName()), false);
        browser.updateSelectionHint (browser.getSelectedPresetRow());
    }

    // SAVE AS over the example bank, its fields filled in and the NAME field's hint on its line.
    void openSavePanelOverExampleBank (PluginEditor& editor, PluginProcessor& processor)
    {
        openBrowserOverExampleBank (editor, processor);

        auto& browser = *editor.bankBrowser;
        browser.saveAsButton.onClick();

        auto& panel = browser.savePanel;
        panel.nameEditor.setText ("Organ Swirl Wide", false);
        panel.descriptionEditor.setText ("Modulated repeats that drift around the organ, spread wide.", false);
        panel.tagsEditor.setText ("keys, wide, organ", false);
        panel.descriptionEditor.onTextChange();
        panel.tagsEditor.onTextChange();

        const auto overName = panel.getPosition() + panel.nameEditor.getBounds().getCentre();
        browser.mousePosition = [overName] { return overName; };
        browser.timerCallback();
        browser.showScrim (true);
    }

    // The preset menu of a row, opened by a right click on it as the row hears it.
    void openPresetMenuOverExampleBank (PluginEditor& editor, PluginProcessor& processor)
    {
        openBrowserOverExampleBank (editor, processor);

        auto& browser = *editor.bankBrowser;
        const auto piano = getBankRoot().getChildFile (juce::String ("Keys/Tape Piano") + presetFileExtension);
        const int row = browser.listing.listedPaths().indexOf (piano.getFullPathName());
        const int h = browser.files.getRowHeight();
        auto* rowComponent = browser.files.getViewport()->getViewedComponent()->getComponentAt (2, row * h + h / 2);

        if (rowComponent == nullptr)
            return;

        const juce::Point<float> at ((float) rowComponent->getWidth() * 0.3f, (float) h * 0.5f);
        const auto now = juce::Time::getCurrentTime();
        rowComponent->mouseDown ({ juce::Desktop::getInstance().getMainMouseSource(), at,
                                   juce::ModifierKeys::rightButtonModifier, juce::MouseInputSource::defaultPressure, 0.0f,
                                   0.0f, 0.0f, 0.0f, rowComponent, rowComponent, now, at, now, 1, false });
    }

    // Plucked notes, each a decaying tone, a few tens of milliseconds apart.
    float pluckedNotes (int sample, double rate)
    {
        constexpr double spacingSeconds = 0.045;
        const double hz[] { 196.0, 294.0, 247.0, 392.0, 330.0, 220.0 };
        const double t = sample / rate;
        const auto note = (int) (t / spacingSeconds);
        const double since = t - note * spacingSeconds;
        const double amplitude = 0.35 + 0.25 * ((note * 7) % 3) / 2.0;
        return (float) (amplitude * std::exp (-since * 40.0) * std::sin (2.0 * juce::MathConstants<double>::pi * hz[note % 6] * since));
    }

    void setPlainValue (PluginProcessor& processor, const char* id, float value)
    {
        if (auto* parameter = processor.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The instance plays the notes for a second and a half, then REPEAT HOLD holds the last of
    // them; the trim handles stand inside the loop. The panel's timers then look once, as they
    // would in a window: the scrubber draws the held loop, the chart glows where the taps sound.
    void holdPlayedNotes (PluginEditor& editor, PluginProcessor& processor)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 480, playedBlocks = 150, heldBlocks = 5;
        processor.prepareToPlay (rate, block);
        juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), block);
        juce::MidiBuffer midi;
        int sample = 0;

        for (int b = 0; b < playedBlocks + heldBlocks; ++b)
        {
            if (b == playedBlocks)
                setPlainValue (processor, "ct_n75_hold_b", 1.0f);

            buffer.clear();

            for (int i = 0; i < block; ++i, ++sample)
                for (int channel = 0; channel < 2; ++channel)
                    buffer.setSample (channel, i, pluckedNotes (sample, rate));

            processor.processBlock (buffer, midi);
        }

        setPlainValue (processor, "ct_n75_trimstart_s", 0.12f);
        setPlainValue (processor, "ct_n75_trimend_s", 0.86f);
        editor.panel.trimScrubber.timerCallback();
        editor.panel.timerCallback();
    }

    // A few controllers and notes mapped, as a user might have learned them.
    void addExampleMappings (MidiMapManager& map)
    {
        const std::pair<const char*, int> controllers[] { { "ct_n75_tune_s", 7 }, { "ct_n75_pana_s", 10 },
                                                         { "ct_n75_lforate_s", 21 }, { "ct_n75_adjust_s", 74 },
                                                         { "ct_n75_outmixa_s", 12 }, { "ct_n75_rolloffa_s", 71 } };

        for (const auto& [id, cc] : controllers)
            map.ccToParam[(size_t) cc] = map.indexOfParameterId (id);

        map.noteToParam[36] = map.indexOfParameterId ("ct_n75_hold_b");
        map.noteToParam[60] = map.indexOfParameterId ("ct_n75_pitch_s");
    }

    void openForPicture (PluginEditor& editor, PluginProcessor& processor, const juce::String& what)
    {
        if (what == "settings-menu")
        {
            editor.panel.settingsKey.onClick();
            return;
        }

        if (what == "browser")
        {
            openBrowserOverExampleBank (editor, processor);
            return;
        }

        if (what == "save-panel")
        {
            openSavePanelOverExampleBank (editor, processor);
            return;
        }

        if (what == "preset-menu")
        {
            openPresetMenuOverExampleBank (editor, processor);
            return;
        }

        if (what == "held-loop")
        {
            holdPlayedNotes (editor, processor);
            return;
        }

        addExampleMappings (processor.midiMap);

        if (what == "midi-learn")
        {
            // Learn mode on, as a click on the MIDI LEARN key turns it on, with DELAY B armed.
            editor.panel.midiLearnKey.setToggleState (true, juce::sendNotification);
            editor.panel.setMidiLearnTarget (processor.midiMap.indexOfParameterId ("ct_n75_delayb_s"));
            return;
        }

        editor.showMidiMapManagePanel();
    }

    // A moment of audio: a tone loud enough to overload the output, a sidechain signal, the tone
    // held as a loop. The host stays (the engine keeps its meters) until the picture is drawn.
    std::unique_ptr<testsupport::HostAudio> playForAMoment (PluginProcessor& processor)
    {
        setPlainValue (processor, "ct_n75_delaya_s", 38.0f);
        setPlainValue (processor, "ct_n75_delayb_s", 53.0f);
        setPlainValue (processor, "ct_n75_tune_s", 14.0f);
        setPlainValue (processor, "ct_n75_recirca_s", 0.45f);
        processor.setSwitchParameter ("ct_n75_sidechain_b", true);

        auto audio = std::make_unique<testsupport::HostAudio> (processor, true);
        const auto tone = audio->sine (220.0, 1.2f, 0.2f);
        audio->renderMs (400.0, tone);
        processor.setSwitchParameter ("ct_n75_hold_b", true);
        audio->renderMs (100.0, tone);
        return audio;
    }

    // The widgets that follow the engine look once, as they would in a window (the strobe twice,
    // a tenth of a second apart, so it has turned).
    void tickLiveWidgets (PluginEditor& editor)
    {
        auto& panel = editor.panel;
        double strobeClock = 0.0;
        panel.strobe.clock = [&strobeClock] { return strobeClock; };
        panel.strobe.timerCallback();
        strobeClock += 100.0;

        for (juce::Timer* timer : std::initializer_list<juce::Timer*> { &panel, &panel.trimScrubber, &panel.ledDisplay, &panel.strobe,
                                                                        &panel.triggerPad, &panel.headroomLeds, &panel.overloadLed,
                                                                        &panel.recircZones, &panel.scLed })
            timer->timerCallback();

        panel.strobe.clock = nullptr;
    }

    int renderSnapshot (const juce::File& output, int width, const juce::String& open)
    {
        PluginProcessor processor;
        PluginEditor editor (processor, { [] { return juce::Rectangle<int>(); }, {} });
        editor.setSize (width, editorsize::heightForWidth (width));
        editor.setVisible (true);

        const auto audio = open != "held-loop" ? playForAMoment (processor) : nullptr;

        editor.panel.updateHelpStrip();       // the help line shown while the mouse is elsewhere

        if (open.isNotEmpty())
            openForPicture (editor, processor, open);

        tickLiveWidgets (editor);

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
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String open;

    if (args.size() >= 2 && args[0] == "--open")
    {
        open = args[1];
        args.removeRange (0, 2);
    }

    static const juce::StringArray choices { "settings-menu", "midi-mappings", "midi-learn", "browser", "save-panel",
                                             "preset-menu", "held-loop" };

    if (args.isEmpty() || args.size() > 2 || (open.isNotEmpty() && ! choices.contains (open)))
    {
        std::cerr << "usage: n75-snapshot [--open " << choices.joinIntoString ("|") << "] <output.png> [width, "
                  << editorsize::minimumWidth << " to 4000]" << std::endl;
        return 2;
    }

    // The output path is taken before HOME moves, so a path with "~" or a relative one means what
    // the caller meant.
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    const int width = args.size() == 2 ? args[1].getIntValue() : editorsize::designWidth;

    if (width < editorsize::minimumWidth || width > 4000)
    {
        std::cerr << "The width must lie between " << editorsize::minimumWidth << " and 4000." << std::endl;
        return 2;
    }

    const auto home = testsupport::isolateHome();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = renderSnapshot (output, width, open);
    }

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
