#pragma once

#include "GuiTest.h"

#include "browser/CTBankBrowser.h"
#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// A browser over a bank that holds the startup Default and what a test adds. The bank is shared by
// every test of a run, so each test starts from a bank emptied but for the Default. The browser's
// posted calls (poll results, view refreshes) are held here until the test delivers them.
namespace guitest
{
    struct BankFixture : ::testing::Test
    {
        BankFixture()
        {
            clearBankButDefault();
            browser = makeBrowser();
        }

        ~BankFixture() override
        {
            browser.reset();
            clearBankButDefault();
        }

        static void clearBankButDefault()
        {
            for (const auto& entry : juce::RangedDirectoryIterator (getBankRoot(), false, "*",
                                                                    juce::File::findFilesAndDirectories))
                if (entry.getFile() != getDefaultPresetFile())
                    entry.getFile().deleteRecursively (false);

            saveFavouritesList ({});
        }

        std::unique_ptr<CTBankBrowser> makeBrowser()
        {
            auto b = std::make_unique<CTBankBrowser> (&processor);
            b->onStatus = [this] (const juce::String& text) { statuses.add (text); };
            b->onPresetLoaded = [this] (const juce::String& name) { loads.add (name); };
            b->millisecondCounter = [this] { return clock; };
            b->mousePosition = [this] { return mouse; };
            b->postToMessageThread = [this] (std::function<void()> call)
            {
                const std::lock_guard<std::mutex> hold (postedLock);
                posted.push_back (std::move (call));
            };
            b->setBounds (0, 0, 720, 338);
            return b;
        }

        juce::File addPreset (const juce::String& relativePath, const juce::String& note = {},
                              const juce::StringArray& tags = {})
        {
            const auto file = getBankRoot().getChildFile (relativePath + presetFileExtension);
            auto data = processor.capturePresetData (file.getFileNameWithoutExtension(), note);
            data.tags = tags;
            EXPECT_TRUE (writePresetFile (file, data, &processor)) << relativePath;
            return file;
        }

        // Many presets, fast: one preset's bytes written under each name (no safe save, no flush).
        void addPresetCopies (const juce::String& folder, const juce::String& stem, int count)
        {
            const auto model = addPreset (folder + "/" + stem + " model", "Copied preset.", { "copy" });
            juce::MemoryBlock bytes;
            ASSERT_TRUE (model.loadFileAsData (bytes));
            ASSERT_TRUE (model.deleteFile());

            for (int i = 1; i <= count; ++i)
            {
                juce::FileOutputStream out (model.getSiblingFile (stem + " " + juce::String (i) + presetFileExtension));
                ASSERT_TRUE (out.openedOk());
                out.write (bytes.getData(), bytes.getSize());
            }
        }

        static void setFileTimeMs (const juce::File& file, juce::int64 msSince1970)
        {
            using namespace std::chrono;
            const auto when = file_clock::from_sys (sys_time<milliseconds> (milliseconds (msSince1970)));
            std::filesystem::last_write_time (file.getFullPathName().toStdString(),
                                              std::filesystem::file_time_type (when));
        }

        // The held calls, run in order (calls they post are held for the next delivery).
        int deliverPosted()
        {
            std::vector<std::function<void()>> calls;
            {
                const std::lock_guard<std::mutex> hold (postedLock);
                calls.swap (posted);
            }

            for (auto& call : calls)
                call();

            return (int) calls.size();
        }

        void dropPosted()
        {
            const std::lock_guard<std::mutex> hold (postedLock);
            posted.clear();
        }

        int heldCalls()
        {
            const std::lock_guard<std::mutex> hold (postedLock);
            return (int) posted.size();
        }

        // Waits for the running pass to end (it posts its result then).
        void awaitPass()
        {
            ASSERT_TRUE (browser->poll.waitForPass (60000));
        }

        // One whole pass: started, finished and its result delivered.
        void runPass()
        {
            browser->startPoll();
            awaitPass();
            ASSERT_EQ (deliverPosted(), 1);
        }

        //==========================================================================================
        // Mouse events on the lists' rows.

        // The component that draws a row of a list and takes its clicks.
        static juce::Component* rowComponentOf (juce::ListBox& list, int row)
        {
            auto* content = list.getViewport()->getViewedComponent();
            const int h = list.getRowHeight();
            return content->getComponentAt (2, row * h + h / 2);
        }

        // A press (and its release) on a row of a list, at a point in the row: the row hears it
        // first, then the list's long-press listener, as JUCE delivers it.
        void clickRow (juce::ListBox& list, int row, juce::Point<int> inRow = { 120, 12 },
                       juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            auto* rowComponent = rowComponentOf (list, row);
            ASSERT_TRUE (rowComponent != nullptr && rowComponent != list.getViewport()->getViewedComponent()) << row;
            const auto down = guitest::mouseAt (*rowComponent, inRow, mods);
            auto& hold = &list == &browser->files ? browser->filesHold : browser->catsHold;

            juce::ModifierKeys::currentModifiers = mods;
            rowComponent->mouseDown (down);
            hold.mouseDown (down);
            juce::ModifierKeys::currentModifiers = {};
            rowComponent->mouseUp (releaseOf (down));
            hold.mouseUp (releaseOf (down));
        }

        // Two clicks, the second one also heard as a double click.
        void doubleClickRow (juce::ListBox& list, int row, juce::Point<int> inRow = { 120, 12 })
        {
            clickRow (list, row, inRow);
            clickRow (list, row, inRow);
            auto* rowComponent = rowComponentOf (list, row);
            rowComponent->mouseDoubleClick (guitest::mouseAt (*rowComponent, inRow, {}, 2));
        }

        // The release of a press: same place, same mouse-down time.
        static juce::MouseEvent releaseOf (const juce::MouseEvent& down)
        {
            return { down.source, down.position, down.mods, down.pressure, 0.0f, 0.0f, 0.0f, 0.0f, down.eventComponent,
                     down.originalComponent, juce::Time::getCurrentTime(), down.mouseDownPosition, down.mouseDownTime, 1,
                     false };
        }

        // Every entry below the bank root with its bytes (folders with none), to show that a
        // refusal changed nothing on disk.
        static std::map<juce::String, juce::String> bankOnDisk()
        {
            std::map<juce::String, juce::String> entries;

            for (const auto& entry : juce::RangedDirectoryIterator (getBankRoot(), true, "*",
                                                                    juce::File::findFilesAndDirectories))
            {
                juce::MemoryBlock bytes;

                if (! entry.isDirectory())
                    entry.getFile().loadFileAsData (bytes);

                entries[entry.getFile().getRelativePathFrom (getBankRoot())] = bytes.toString();
            }

            return entries;
        }

        juce::String loadedPath() const { return processor.getLoadedPresetPath(); }
        juce::String lastStatus() const { return statuses[statuses.size() - 1]; }

        juce::StringArray namesOf (const juce::StringArray& paths) const
        {
            juce::StringArray names;

            for (const auto& path : paths)
                names.add (juce::File (path).getFileNameWithoutExtension());

            return names;
        }

        juce::uint32 clock = 1000000;
        juce::Point<int> mouse { -1, -1 };
        PluginProcessor processor;
        std::mutex postedLock;
        std::vector<std::function<void()>> posted;
        std::unique_ptr<CTBankBrowser> browser;
        juce::StringArray statuses, loads;
    };
}
