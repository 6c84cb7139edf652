/*
 * Runs the loop file menu and the saving and loading behind its choices. A choice reaches
 * chooseLoopFile, which opens a file chooser or takes a recent entry; the file then goes to
 * saveLoopTo or showLoopInfo, and the latter imports it at once or asks for a rate first. These
 * steps continue in later callbacks, so each callback holds a SafePointer and does nothing once
 * the strip is gone. Between them, menuPosition and chooser carry the state.
 */
#include "panel/TrimScrubber.h"

#include "panel/LoopFileMenu.h"
#include "processor/PluginProcessor.h"
#include "windowkit/EditorServices.h"

// The trim scrubber's loop file menu: saving, loading and the recent loops, through the editor's
// in-window menu and a file chooser; the loop-fit menu for audio from elsewhere.

namespace panelparts
{
    namespace
    {
        // The native dialog; a blank pattern allows every file.
        std::unique_ptr<juce::FileChooser> makeLoopFileChooser (const juce::String& title, const juce::File& initial,
                                                                const juce::String& pattern)
        {
            return std::make_unique<juce::FileChooser> (title, initial, pattern.trim().isEmpty() ? juce::String ("*") : pattern, true);
        }
    }

    void TrimScrubber::showLoopMenu (juce::Point<int> position)
    {
        auto* editor = findParentComponentOfClass<EditorServices>();

        if (editor == nullptr)
            return;

        // Kept for the loop-fit menu, which opens at the same place once a file has been read.
        menuPosition = position;
        const bool canSave = processor.engine.padReady.load() != 0;

        editor->showInlineMenuPages (this, position, loopfilemenu::makeLoopMenu (canSave, getRecentLoops()),
                                     [safe = juce::Component::SafePointer<TrimScrubber> (this)] (int id)
                                     {
                                         if (safe != nullptr)
                                             safe->chooseLoopFile (id);
                                     });
    }

    void TrimScrubber::chooseLoopFile (int chosenId)
    {
        // Wraps an action as a file handler that hands it the strip through the SafePointer, so
        // the actions below capture nothing.
        const auto safeThis = [safe = juce::Component::SafePointer<TrimScrubber> (this)] (auto action)
        {
            return [safe, action] (const juce::File& file)
            {
                if (safe != nullptr)
                    action (*safe, file);
            };
        };

        // The dialogs start in the loops folder, which is made when it is missing.
        if (chosenId == saveLoopId || chosenId == loadLoopId)
            getLoopsFolder().createDirectory();

        if (chosenId == saveLoopId)
        {
            // The dialog runs asynchronously, so the chooser is held in a member and outlives this
            // call.
            chooser = makeLoopFileChooser ("Save Loop", getLoopsFolder().getChildFile ("N75 Loop.wav"), "*.wav");
            // Whatever extension was typed is replaced: "take.aif" is saved as "take.wav".
            launch (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                        | juce::FileBrowserComponent::warnAboutOverwriting,
                    safeThis ([] (TrimScrubber& s, const juce::File& file) { s.saveLoopTo (file.withFileExtension ("wav")); }));
            return;
        }

        if (chosenId == loadLoopId)
        {
            chooser = makeLoopFileChooser ("Load Loop", getLoopsFolder(), "*.wav");
            launch (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                    safeThis ([] (TrimScrubber& s, const juce::File& file) { s.showLoopInfo (file); }));
            return;
        }

        const auto recent = getRecentLoops();
        // Id 102 is index 2, the third recent loop. Ids below 100 give a negative index and do
        // nothing, and the upper bound covers a list that has become shorter since the menu
        // opened.
        const int index = chosenId - firstRecentLoopId;

        if (index >= 0 && index < recent.size())
            showLoopInfo (juce::File::createFileWithoutCheckingPath (recent[index]));
    }

    // Takes the chooser set just before; without one, or with an empty hook, nothing happens.
    void TrimScrubber::launch (int chooserFlags, std::function<void (const juce::File&)> onChosen)
    {
        if (launchChooser != nullptr && chooser != nullptr)
            launchChooser (*chooser, chooserFlags, std::move (onChosen));
    }

    void TrimScrubber::saveLoopTo (const juce::File& file)
    {
        // Asked before saving, because afterwards the file would exist in either case.
        const bool existed = file.exists();
        tell (loopfilemenu::afterSave (processor.saveLoop (file), existed));
    }

    void TrimScrubber::showLoopInfo (const juce::File& file)
    {
        const auto info = readLoopFileInfo (file);

        if (! info.readable)
        {
            tell (loopfilemenu::afterRead (info.error));
            return;
        }

        // The choice 0 stands for an import without the loop-fit menu, whose own choices are above
        // 0.
        if (info.hasCaptureHeader)
        {
            importLoopAt (file, 0);
            return;
        }

        showLoopFitMenu (file, info.durationMs);
    }

    void TrimScrubber::showLoopFitMenu (const juce::File& file, double lengthMs)
    {
        auto* editor = findParentComponentOfClass<EditorServices>();

        if (editor == nullptr)
            return;

        // The chosen id is passed on as the multiply choice. An id of 0 or less imports nothing,
        // so it cannot be mistaken for the direct import's 0. The file is captured by value, since
        // the reference may be gone when the choice comes.
        editor->showInlineMenu (this, menuPosition, loopfilemenu::makeLoopFitMenu (lengthMs, windowMsPer1X()),
                                [safe = juce::Component::SafePointer<TrimScrubber> (this), file] (int id)
                                {
                                    if (safe != nullptr && id > 0)
                                        safe->importLoopAt (file, id);
                                });
    }

    // Both ways of loading end here, so success and failure are told in one place.
    void TrimScrubber::importLoopAt (const juce::File& file, int multiplyChoice)
    {
        tell (loopfilemenu::afterRead (processor.importLoop (file, multiplyChoice)));
    }
}
