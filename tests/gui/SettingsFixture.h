#pragma once

#include "GuiTest.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "storage/GlobalSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// An editor whose surroundings are the test's: it answers the file choosers, records what goes to
// the desktop's opener (and answers with a chosen outcome), keeps the dialogs and the delayed calls.
// The processor is made when the test opens the editor, so files written before that are what it
// reads at construction. Each test starts and ends without the per-user files it may touch.
namespace guitest
{
    struct SettingsFixture : ::testing::Test
    {
        juce::uint32 clock = 1000000;
        juce::Rectangle<int> userArea { 0, 0, 1920, 1050 };
        std::unique_ptr<PluginProcessor> processor;
        std::unique_ptr<PluginEditor> editor;

        // File choosers: every request, and the answer still to give.
        std::vector<PluginEditor::FileRequest> requests;
        std::function<void (const juce::File&)> pendingChoice;

        // The desktop's opener: every target, and what the next opening answers (empty: opened).
        // With realDesktopOpener set before open(), the platform's own opener runs instead.
        juce::StringArray openedTargets;
        std::function<platform::DesktopOpening()> nextOpening;
        bool realDesktopOpener = false;

        // Dialogs as the desktop was asked to show them, and the delayed calls with their delays.
        struct Dialog
        {
            juce::DialogWindow* window = nullptr;
            juce::String title, text;
            juce::Colour background, textColour;
            juce::Rectangle<int> bounds, contentBounds;
            bool nativeTitleBar = false, resizable = true;
        };

        std::vector<Dialog> dialogs;
        std::vector<std::pair<int, std::function<void()>>> delayedCalls;

        SettingsFixture() { removeUserFiles(); }

        ~SettingsFixture() override
        {
            editor.reset();
            processor.reset();
            removeUserFiles();
        }

        static void removeUserFiles()
        {
            getGlobalSettingsFile().deleteRecursively (false);
            getFootswitchFile().deleteRecursively (false);
            MidiMapManager::getMapFolder().deleteRecursively (false);
            getLoopsFolder().deleteRecursively (false);
            platform::userGuidesFolder().deleteRecursively (false);
        }

        PluginEditor& open()
        {
            if (processor == nullptr)
                processor = std::make_unique<PluginProcessor>();

            editor = std::make_unique<PluginEditor> (*processor, surroundings());
            editor->setVisible (true);
            return *editor;
        }

        PluginEditor::Surroundings surroundings()
        {
            PluginEditor::Surroundings s;
            s.displayUserArea = [this] { return userArea; };
            s.millisecondCounter = [this] { return clock; };
            s.chooseFile = [this] (const PluginEditor::FileRequest& request, std::function<void (const juce::File&)> answer)
            {
                requests.push_back (request);
                pendingChoice = std::move (answer);
            };
            if (! realDesktopOpener)
                s.startDesktopOpen = [this] (const juce::String& target)
                {
                    openedTargets.add (target);
                    return nextOpening ? nextOpening()
                                       : platform::DesktopOpening::finished (platform::DesktopOpening::Outcome::opened,
                                                                             "xdg-open");
                };

            s.showDialog = [this] (juce::DialogWindow& window)
            {
                window.setVisible (true);       // as the desktop shows it
                auto* content = window.getContentComponent();
                auto* label = dynamic_cast<juce::Label*> (content);
                dialogs.push_back ({ &window, window.getName(), label != nullptr ? label->getText() : juce::String(),
                                     window.getBackgroundColour(),
                                     label != nullptr ? label->findColour (juce::Label::textColourId) : juce::Colour(),
                                     window.getBounds(),
                                     content != nullptr ? content->getBounds() : juce::Rectangle<int>(),
                                     window.isUsingNativeTitleBar(), window.isResizable() });
            };
            s.callAfterDelay = [this] (int ms, std::function<void()> call) { delayedCalls.emplace_back (ms, std::move (call)); };
            return s;
        }

        // Answers the last file chooser (an empty file: cancelled).
        void answerChooser (const juce::File& file)
        {
            ASSERT_TRUE (pendingChoice) << "no chooser is waiting";
            auto answer = std::move (pendingChoice);
            pendingChoice = nullptr;
            answer (file);
        }

        //==========================================================================================
        // The menu, driven as the user does: the gear key, then a click on each row of the path.

        InlineMenu& menu() { return editor->inlineMenu; }

        const InlineMenu::Page& shownPage()
        {
            return menu().getPages()[(size_t) menu().getCurrentPage()];
        }

        // The first row of the shown page with this text, or null.
        const InlineMenu::Item* findRow (const juce::String& text)
        {
            for (const auto& item : shownPage())
                if (item.text == text)
                    return &item;

            return nullptr;
        }

        void openMenu()
        {
            editor->panel.settingsKey.onClick();
            ASSERT_TRUE (menu().isVisible());
        }

        // Clicks the row with this id on the shown page where the mouse would; false when no
        // clickable row has it (a disabled row takes no click).
        bool clickRow (int id) { return clickMenuItem (menu(), id); }

        // Opens the menu and clicks through path (page links, then the row); false when a row
        // could not be clicked.
        bool choose (const std::vector<int>& path)
        {
            openMenu();

            for (const int id : path)
                if (! menu().isVisible() || ! clickRow (id))
                    return false;

            return true;
        }

        void tick (int timerId = PluginEditor::stateTimerId) { editor->timerCallback (timerId); }

        // Lets the panel's toast fade out at once.
        void clearToast()
        {
            auto& toast = editor->panel.toast;

            for (int i = 0; i < 50 && toast.isShowing(); ++i)
                toast.timerCallback (ToastMessage::fadeOutTimerId);
        }

        // Runs the panel's toast to its hold, as its timers would.
        void runToastToHold()
        {
            auto& toast = editor->panel.toast;

            for (int i = 0; i < 50 && toast.isTimerRunning (ToastMessage::fadeInTimerId); ++i)
                toast.timerCallback (ToastMessage::fadeInTimerId);
        }

        // The panel's toast text while it shows, else empty.
        juce::String toastText() const
        {
            const auto& toast = editor->panel.toast;
            return toast.isShowing() ? toast.getText() : juce::String();
        }

        static juce::String readSetting (const char* key)
        {
            return openGlobalSettings()->getValue (key, "missing");
        }
    };
}
