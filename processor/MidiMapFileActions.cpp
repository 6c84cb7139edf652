#include "processor/MidiMapFileActions.h"

namespace
{
    juce::String mapFilePattern() { return juce::String ("*") + midiMapFileExtension; }
}

bool loadChosenMidiMapFile (MidiMapManager& manager, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    const bool loaded = manager.loadFromFile (chosen);
    manager.saveCurrentIfChanged();
    return loaded;
}

bool saveChosenMidiMapFile (const MidiMapManager& manager, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    return manager.writeMapFile (chosen.withFileExtension (midiMapFileExtension));
}

bool isDefaultMidiMapPresent()
{
    return MidiMapManager::getDefaultFile().existsAsFile();
}

void launchLoadMidiMapChooser (MidiMapManager& manager, std::unique_ptr<juce::FileChooser>& chooser,
                               std::function<void()> afterLoad)
{
    const auto folder = MidiMapManager::getMapFolder();
    folder.createDirectory();

    chooser = std::make_unique<juce::FileChooser> (loadMidiMapChooserTitle, folder, mapFilePattern());
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [&manager, afterLoad = std::move (afterLoad)] (const juce::FileChooser& fc)
                          {
                              if (fc.getResult() == juce::File())
                                  return;

                              loadChosenMidiMapFile (manager, fc.getResult());

                              if (afterLoad)
                                  afterLoad();
                          });
}

void launchSaveMidiMapChooser (const MidiMapManager& manager, std::unique_ptr<juce::FileChooser>& chooser)
{
    const auto folder = MidiMapManager::getMapFolder();
    folder.createDirectory();

    chooser = std::make_unique<juce::FileChooser> (saveMidiMapChooserTitle,
                                                   folder.getChildFile (juce::String (saveMidiMapInitialName)
                                                                        + midiMapFileExtension),
                                                   mapFilePattern());
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [&manager] (const juce::FileChooser& fc) { saveChosenMidiMapFile (manager, fc.getResult()); });
}
