#include "editor/PluginEditor.h"

#include "editor/ProductSettings.h"
#include "windowkit/MillisecondCounter.h"
#include "processor/MidiMapFileActions.h"
#include "processor/PluginProcessor.h"
#include "storage/GlobalSettings.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"

// The settings menu behind the panel's gear key and every one of its actions: value labels, help
// lines, the manuals, the modifier card, the MIDI map files, the folders, the footswitch, the MIDI
// channel, the DELAY BYPASS mode, the default window size and the About window. Success is quiet
// except where the user waits for an answer (the footswitch); every failure shows its sentence on
// the panel's toast.

namespace
{
    using namespace settingsmenu;

    // The suffixes of the user guides in the order of userGuideFiles.
    constexpr const char* userGuideSuffixes[] { "EN_D.pdf", "DE_D.pdf", "JA_D.pdf", "EN.pdf", "DE.pdf", "JA.pdf" };

    // Menu row -> index into userGuideFiles.
    int userGuideIndex (int id)
    {
        switch (id)
        {
            case englishScreenGuide:    return 0;
            case germanScreenGuide:     return 1;
            case japaneseScreenGuide:   return 2;
            case englishPrintGuide:     return 3;
            case germanPrintGuide:      return 4;
            case japanesePrintGuide:    return 5;
            default:                    return -1;
        }
    }

    constexpr const char* footswitchTargetNames[] { "REPEAT HOLD", "MUTE", "DELAY BYPASS", "TRIGGER PAD" };

    juce::String notRememberedText (const juce::String& change)
    {
        return change + ", but the settings file could not be written, so the next session will not remember it.";
    }

    juce::String defaultSizeFailureText (int width)
    {
        if (width > maxStoredWindowWidth)
            return "New instances open at most " + juce::String (maxStoredWindowWidth)
                 + " pixels wide, so this size was not saved as the default.";

        return "The default size was not saved. " + describeDefaultWriteError (getDefaultPresetFile())
             + " New instances keep their old size.";
    }

    juce::String openingFailureText (const platform::DesktopOpening& opening, const juce::String& what,
                                     platform::DesktopOpening::Outcome outcome)
    {
        const auto start = "Could not open " + what + ": ";

        if (outcome == platform::DesktopOpening::Outcome::noOpener)
            return start + "neither xdg-open nor gio is installed.";

        switch (opening.getExitStatus())
        {
            case 127:   return start + opening.getOpenerName() + " could not be run.";
            case -1:    return start + opening.getOpenerName() + " stopped before it finished.";
            default:    return start + opening.getOpenerName() + " reported an error (exit status "
                             + juce::String (opening.getExitStatus()) + ").";
        }
    }
}

//==================================================================================================
// The menu.

settingsmenu::State PluginEditor::readSettingsMenuState()
{
    const auto footswitch = pluginProcessor.footswitch.getSettings();

    State state;
    state.labelsOn = areLabelsOn();
    state.tooltipsOn = tooltipsEnabled.load();
    state.footswitchTarget = footswitch.target;
    state.footswitchCc = footswitch.cc;
    state.footswitchLatching = footswitch.latching;
    state.midiChannel = pluginProcessor.getMidiChannel();
    state.bypassKeepsRunning = pluginProcessor.bypassKeepsRunning.load() > 0.5f;
    state.defaultMidiMapPresent = isDefaultMidiMapPresent();
    return state;
}

void PluginEditor::showSettingsMenu()
{
    auto& key = panel.settingsKey;
    showInlineMenuPages (&key, { 0, key.getHeight() }, buildPages (readSettingsMenuState()),
                         [this] (int id) { handleSettingsMenuChoice (id); });
}

void PluginEditor::handleSettingsMenuChoice (int id)
{
    auto& map = pluginProcessor.midiMap;

    if (id >= footswitchHold && id <= footswitchPad)
    {
        const int target = id - footswitchHold;
        pluginProcessor.setFootswitchTarget (target);

        if (! pluginProcessor.saveFootswitchSettings())
            showToast (juce::String ("The footswitch now drives ") + footswitchTargetNames[target] + ", but "
                       + pluginProcessor.footswitch.getFile().getFileName()
                       + " could not be written, so other instances and the next session will not know it.");
        return;
    }

    if (id >= channelAll && id <= channelLast)
    {
        pluginProcessor.setMidiChannel (id - channelAll);   // also forgets the footswitch's last value
        pluginProcessor.panelRefreshPending.store (1);
        return;
    }

    switch (id)
    {
        case englishScreenGuide:
        case englishPrintGuide:
        case germanScreenGuide:
        case germanPrintGuide:
        case japaneseScreenGuide:
        case japanesePrintGuide:        openUserGuide (id); break;

        case about:                     showVersionWindow(); break;
        case quickGuide:                openOnDesktop (quickGuideAddress, "the quick guide in your web browser"); break;
        case valueLabels:               toggleValueLabels(); break;
        case presetFolder:              openFolder (getBankRoot(), "preset folder", false); break;
        case loopFolder:                openFolder (getLoopsFolder(), "loop folder", true); break;
        case loadMidiMappings:          loadMidiMappingsWithChooser(); break;
        case saveMidiMappings:          saveMidiMappingsWithChooser(); break;
        case manageMidiMappings:        showMidiMapManagePanel(); break;
        case setDefaultMidiMappings:    showToast (saveMidiMapAsDefault (map)); break;
        case clearDefaultMidiMappings:  showToast (clearDefaultMidiMap (map)); break;
        case tooltips:                  toggleTooltips(); break;
        case modifierKeys:              showModKeysCard(); break;
        case footswitchDetect:          startFootswitchDetection(); break;

        case defaultSize:
            saveDefaultSize ((float) getWidth());
            pluginProcessor.panelRefreshPending.store (1);
            break;

        case bypassClearBuffer:
        case bypassKeepRunning:
        {
            const bool keepRunning = id == bypassKeepRunning;
            pluginProcessor.setBypassKeepsRunning (keepRunning);

            if (! writeBypassKeepRunningSetting (keepRunning))
                showToast (notRememberedText (keepRunning ? "DELAY BYPASS now keeps the repeats running"
                                                          : "DELAY BYPASS now clears the buffer"));

            pluginProcessor.panelRefreshPending.store (1);
            break;
        }

        default:
            break;
    }
}

//==================================================================================================
// Value labels and help lines.

void PluginEditor::toggleValueLabels()
{
    const bool shown = ! areLabelsOn();

    if (writeValueLabelsSetting (shown))
    {
        labelsCacheValid = false;
    }
    else
    {
        // The change holds for this window even though the file keeps the old value.
        labelsOnCached = shown;
        labelsCacheValid = true;
        showToast (notRememberedText (juce::String ("The value labels are now ") + (shown ? "on" : "off")));
    }

    refreshLabelsMode();
}

void PluginEditor::toggleTooltips()
{
    const bool shown = ! tooltipsEnabled.load();
    tooltipsEnabled.exchange (shown);

    if (! writeTooltipsSetting (shown))
        showStatusMessage (notRememberedText (juce::String ("The help lines are now ") + (shown ? "on" : "off")),
                           abStatusMs);
}

//==================================================================================================
// The default size.

void PluginEditor::saveDefaultSize (float width)
{
    const int w = juce::roundToInt (width);

    {
        const juce::ScopedLock sl (pluginProcessor.lock);
        pluginProcessor.apvts.state.setProperty (PresetKeys::windowWidth, w, nullptr);
    }

    if (storeDefaultWindowWidth (w))
    {
        // The loaded Default was just rewritten: its recorded time follows the new file. (The
        // record is read under the lock; setLoadedPreset reads the file's time before it takes it.)
        if (const auto loaded = pluginProcessor.getLoadedPresetInfo();
            loaded.path == getDefaultPresetFile().getFullPathName())
            pluginProcessor.setLoadedPreset (loaded.path, loaded.name);

        if (bankBrowser != nullptr && bankBrowser->isVisible() && ! bankBrowser->isInlinePanelOpen())
            bankBrowser->refreshBank();
    }
    else
    {
        showToast (defaultSizeFailureText (w));
    }

    pluginProcessor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==================================================================================================
// Folders, guides and the desktop's opener.

void PluginEditor::openFolder (const juce::File& folder, const juce::String& what, bool createWhenMissing)
{
    if (folder.getFullPathName().isEmpty())
    {
        showToast ("The " + what + " has no place on this system.");
        return;
    }

    if (! folder.isDirectory() && createWhenMissing && folder.createDirectory().failed())
    {
        showToast ("The " + what + " could not be made, so there is nothing to show.");
        return;
    }

    // The bank is made by saving a preset, not by looking for it.
    if (! folder.isDirectory())
    {
        showToast ("The " + what + " does not exist yet; saving a preset makes it.");
        return;
    }

    openOnDesktop (folder.getFullPathName(), "the " + what + " in " + platform::fileManagerName());
}

void PluginEditor::openOnDesktop (const juce::String& target, const juce::String& what)
{
    auto opening = surroundings.startDesktopOpen ? surroundings.startDesktopOpen (target)
                                                 : platform::startDesktopOpen (target);
    pendingOpenings.push_back ({ std::move (opening), what, now() });
    checkDesktopOpenings();
}

void PluginEditor::checkDesktopOpenings()
{
    using Outcome = platform::DesktopOpening::Outcome;
    const auto t = now();

    for (auto it = pendingOpenings.begin(); it != pendingOpenings.end();)
    {
        const auto outcome = it->opening.poll();

        if (outcome == Outcome::running && mscounter::elapsed (it->startedMs, t) < (juce::uint32) desktopOpenWatchMs)
        {
            ++it;
            continue;
        }

        if (outcome == Outcome::noOpener || outcome == Outcome::failed)
            showToast (openingFailureText (it->opening, it->what, outcome));

        it = pendingOpenings.erase (it);
    }

    if (pendingOpenings.empty())
        stopTimer (desktopOpenTimerId);
    else if (! isTimerRunning (desktopOpenTimerId))
        startTimer (desktopOpenTimerId, desktopOpenTimerMs);
}

void PluginEditor::locateUserGuides()
{
    for (size_t i = 0; i < userGuideFiles.size(); ++i)
        userGuideFiles[i] = platform::userGuideFile (userGuideSuffixes[i]);
}

void PluginEditor::openUserGuide (int id)
{
    if (const int index = userGuideIndex (id); index >= 0)
        openUserGuideFile (userGuideFiles[(size_t) index]);
}

void PluginEditor::openUserGuideFile (const juce::File& file)
{
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
    {
        showUserGuideNotFound();
        return;
    }

    openOnDesktop (file.getFullPathName(), "the user guide");
}

juce::String PluginEditor::getUserGuideNotFoundText() const
{
    // The folder named is the one the guides are looked for in.
    return "User Guide PDF not found on this machine.\n\nRun the installer to stage the PDFs, or place the files "
           "at:\n"
         + platform::userGuidesFolder().getFullPathName() + "/";
}

void PluginEditor::showUserGuideNotFound()
{
    auto label = std::make_unique<juce::Label>();
    label->setSize (380, 180);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, theme.getPhosphorColour (0.85f));
    label->setText (getUserGuideNotFoundText(), juce::dontSendNotification);

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (label.release());
    options.dialogTitle = juce::String (productName) + juce::String::fromUTF8 (" \xe2\x80\x94 User Guide");
    options.dialogBackgroundColour = theme.baseColour;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;

    if (surroundings.launchDialog)
        surroundings.launchDialog (options);
    else
        options.launchAsync();
}

//==================================================================================================
// MIDI map files.

void PluginEditor::chooseFile (FileRequest request, std::function<void (const juce::File&)> onChosen)
{
    if (surroundings.chooseFile)
    {
        surroundings.chooseFile (request, std::move (onChosen));
        return;
    }

    // The editor owns the chooser, so its answer never arrives after the editor is gone.
    fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.pattern);
    fileChooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& chooser)
                              { onChosen (chooser.getResult()); });
}

void PluginEditor::loadMidiMappingsWithChooser()
{
    const auto folder = MidiMapManager::getMapFolder();
    folder.createDirectory();

    chooseFile ({ loadMidiMapChooserTitle, folder, getMidiMapFilePattern(),
                  juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                [this] (const juce::File& file) { midiMappingsLoadChosen (file); });
}

void PluginEditor::saveMidiMappingsWithChooser()
{
    const auto folder = MidiMapManager::getMapFolder();
    folder.createDirectory();

    chooseFile ({ saveMidiMapChooserTitle, folder.getChildFile (juce::String (saveMidiMapInitialName) + midiMapFileExtension),
                  getMidiMapFilePattern(),
                  juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting },
                [this] (const juce::File& file) { midiMappingsSaveChosen (file); });
}

void PluginEditor::midiMappingsLoadChosen (const juce::File& file)
{
    if (file == juce::File())
        return;

    showToast (loadChosenMidiMapFile (pluginProcessor.midiMap, file));
    repaint();
}

void PluginEditor::midiMappingsSaveChosen (const juce::File& file)
{
    showToast (saveChosenMidiMapFile (pluginProcessor.midiMap, file));
}

//==================================================================================================
// Footswitch detection.

void PluginEditor::startFootswitchDetection()
{
    pluginProcessor.startFootswitchLearn();
    showToast ("Press your footswitch now");

    auto finish = [safe = juce::Component::SafePointer<PluginEditor> (this)]
    {
        if (safe != nullptr)
            safe->finishFootswitchDetection();
    };

    if (surroundings.callAfterDelay)
        surroundings.callAfterDelay (footswitchDetectionMs, std::move (finish));
    else
        juce::Timer::callAfterDelay (footswitchDetectionMs, std::move (finish));
}

void PluginEditor::finishFootswitchDetection()
{
    showToast (pluginProcessor.finishFootswitchLearn());
}
