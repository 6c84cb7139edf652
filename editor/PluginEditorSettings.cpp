/*
 * Opens the settings menu with a fresh snapshot of the settings and runs the row the user picks.
 * The snapshot goes to buildPages(), and the chosen id comes back through a callback to
 * handleSettingsMenuChoice(), which applies it or passes it to a helper. The footswitch target,
 * labels, help lines and bypass mode change at once, even when their file cannot be written. File
 * choosers, desktop openings and footswitch detection finish later, through callbacks or a timer.
 * The hooks in surroundings, where set, stand in for the real chooser, dialog, opener and delay.
 */
#include "editor/PluginEditor.h"

#include "editor/ProductSettings.h"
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

    // Indexed by the footswitch target, 0 to 3, so the order must match the rows from
    // footswitchHold on in the menu.
    constexpr const char* footswitchTargetNames[] { "REPEAT HOLD", "MUTE", "DELAY BYPASS", "TRIGGER PAD" };

    juce::String notRememberedText (const juce::String& change)
    {
        return change + ", but the settings file could not be written, so the next session will not remember it.";
    }

    // Two causes share this text: a width above maxStoredWindowWidth is refused as too large, and
    // anything else is reported as a failure to write the Default preset.
    juce::String defaultSizeFailureText (int width)
    {
        if (width > maxStoredWindowWidth)
            return "New instances open at most " + juce::String (maxStoredWindowWidth)
                 + " pixels wide, so this size was not saved as the default.";

        return "The default size was not saved. " + describeDefaultWriteError (getDefaultPresetFile())
             + " New instances keep their old size.";
    }
}

//==================================================================================================
// The menu.

settingsmenu::State PluginEditor::readSettingsMenuState()
{
    // One copy of the settings supplies target, CC and latching mode, so the three belong to the
    // same reading.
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

// Ids that carry a number, the footswitch targets and the MIDI channels, are decoded by range
// first; the rest are single actions in the switch.
void PluginEditor::handleSettingsMenuChoice (int id)
{
    auto& map = pluginProcessor.midiMap;

    if (id >= footswitchHold && id <= footswitchPad)
    {
        // Id 9103 gives 9103 - 9101 = 2, DELAY BYPASS. The detect row, 9105, lies just past the
        // range and reaches the switch.
        const int target = id - footswitchHold;
        pluginProcessor.setFootswitchTarget (target);

        if (! pluginProcessor.saveFootswitchSettings())
            showToast (juce::String ("The footswitch now drives ") + footswitchTargetNames[target] + ", but "
                       + pluginProcessor.footswitch.getFile().getFileName()
                       + " could not be written, so other instances and the next session will not know it.");
        return;
    }

    // Id 9200 gives channel 0, which is every channel, and 9216 gives channel 16.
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
            // Two rows share this branch, and the id tells them apart. The mode is switched before
            // it is written, so a failed write leaves the new mode running.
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

    // After a good write the cached value is marked stale rather than updated; after a failed one
    // the cache has to carry the new value itself.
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
    // Switched before the write, so the help lines follow the choice even if the file keeps the
    // old one.
    tooltipsEnabled.exchange (shown);

    if (! writeTooltipsSetting (shown))
        showStatusMessage (notRememberedText (juce::String ("The help lines are now ") + (shown ? "on" : "off")),
                           abStatusMs);
}

//==================================================================================================
// The default size.

void PluginEditor::saveDefaultSize (float width)
{
    // The width arrives as a float and is stored in whole pixels: 812.6 becomes 813.
    const int w = juce::roundToInt (width);

    {
        // The lock covers just the property and is released before the file work that follows. The
        // width stays in this instance's state even if it is refused as the default.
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

        // An open bank browser is refreshed to match the rewritten Default, but not while it is
        // hidden or has an inline panel open.
        if (bankBrowser != nullptr && bankBrowser->isVisible() && ! bankBrowser->isInlinePanelOpen())
            bankBrowser->refreshBank();
    }
    else
    {
        showToast (defaultSizeFailureText (w));
    }

    // Runs after success and failure alike, because the width in the plug-in's state was set in
    // both cases; the host learns that its session has something to save.
    pluginProcessor.updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
}

//==================================================================================================
// Folders, guides and the desktop's opener.

void PluginEditor::openFolder (const juce::File& folder, const juce::String& what, bool createWhenMissing)
{
    // The tests go from no path at all, to a folder that may be made here, to one that may not.
    // The loop folder is created on demand; a missing preset folder ends in a toast.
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
    // The opening is recorded with its description and start time, and the first check follows at
    // once, which also starts the timer if the outcome is still open.
    desktopOpenings.add (surroundings.startDesktopOpen ? surroundings.startDesktopOpen (target)
                                                       : platform::startDesktopOpen (target),
                         what, now());
    checkDesktopOpenings();
}

void PluginEditor::checkDesktopOpenings()
{
    for (const auto& failure : desktopOpenings.check (now()))
        showToast (failure);

    // The timer runs only while openings are pending. A running one is not restarted, since that
    // would begin its interval again and put off the next check.
    if (desktopOpenings.isEmpty())
        stopTimer (desktopOpenTimerId);
    else if (! isTimerRunning (desktopOpenTimerId))
        startTimer (desktopOpenTimerId, desktopOpenTimerMs);
}

void PluginEditor::openUserGuide (int id)
{
    // German print, id 11, gives index 4. A row that is no guide gives -1, which the test must
    // catch before the cast to size_t would turn it into a huge index.
    if (const int index = userguides::indexForMenuRow (id); index >= 0)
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

void PluginEditor::showUserGuideNotFound()
{
    // Made on the first miss and kept, since closing the dialog merely hides it.
    if (userGuideDialog == nullptr)
        userGuideDialog = std::make_unique<userguides::NotFoundDialog> (theme);

    placeOverEditor (*userGuideDialog);

    if (surroundings.showDialog)
    {
        surroundings.showDialog (*userGuideDialog);
        return;
    }

    if (! userGuideDialog->isOnDesktop())
        userGuideDialog->addToDesktop();

    userGuideDialog->setVisible (true);
    // The argument also asks for keyboard focus, so Escape reaches the dialog.
    userGuideDialog->toFront (true);
}

// Centred over the editor on the screen, inside the user area of its display.
void PluginEditor::placeOverEditor (juce::Component& window) const
{
    auto bounds = window.getBounds().withCentre (getScreenBounds().getCentre());

    // An empty area is skipped, as fitting the window into it would shrink it to nothing.
    if (const auto area = findDisplayUserArea(); ! area.isEmpty())
        bounds = bounds.constrainedWithin (area);

    window.setBounds (bounds);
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
    // launchAsync() returns at once, and the answer comes in the callback. A cancelled chooser
    // gives an empty File.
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
    // An empty File means the chooser was cancelled, so the map stays as it is and no toast
    // appears.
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
    // The prompt is given the same time as the detection; both use footswitchDetectionMs.
    showToast ("Press your footswitch now", footswitchDetectionMs);

    // The delayed call is not tied to the editor's lifetime, so it holds a SafePointer: if the
    // editor is closed meanwhile, the pointer is null and nothing is called.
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
