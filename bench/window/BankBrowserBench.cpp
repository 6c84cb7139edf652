#include "browser/CTBankBrowser.h"
#include "processor/PluginProcessor.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"
#include "storage/PresetNames.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// What the preset bank browser costs the message thread on a big bank: opening the window (the
// browser's construction), opening the browser, a click on a preset, a step from the preset bar,
// a poll result adopted, and the editing actions (SAVE, SAVE AS, tags, rename, delete, move, new
// folder), each timed from the action's own entry (its panel's OK, its drop, its menu row). The bank is built in the temporary HOME of the
// window benchmarks, 100 presets a folder, in 2 folders (200 presets) and in 200 folders (20,000
// presets: 20 folders in the root, 9 inside each); its folders are dated a day back, as an
// existing bank's are. The poll's posted results are held and delivered by the benchmark, so a
// result's adoption is timed on its own.
namespace
{
    constexpr int presetsPerFolder = 100;
    constexpr int foldersInside = 9;                    // in each folder of the root

    //==============================================================================================
    // The bank on disk: built once per size, kept while benchmarks of that size run.
    struct BenchBank
    {
        static int& builtFolders()
        {
            static int count = 0;
            return count;
        }

        static juce::StringArray folderRelativePaths (int folderCount)
        {
            juce::StringArray paths;

            for (int top = 0; paths.size() < folderCount; ++top)
            {
                const auto outer = "Group " + juce::String (top + 1);
                paths.add (outer);

                for (int inner = 0; inner < foldersInside && paths.size() < folderCount; ++inner)
                    paths.add (outer + "/Set " + juce::String (inner + 1));
            }

            return paths;
        }

        // Presets whose tags and descriptions differ, so the index and the tags have work to do.
        static std::vector<juce::MemoryBlock> modelPresets (PluginProcessor& processor)
        {
            const juce::StringArray tagPool { "pad", "warm", "dark", "bright", "lead", "bass", "fx", "long" };
            std::vector<juce::MemoryBlock> models;
            const auto scratch = juce::File::createTempFile (presetFileExtension);

            for (int i = 0; i < tagPool.size(); ++i)
            {
                auto data = processor.capturePresetData ("Model", "A benchmark preset, kind " + juce::String (i) + ".");
                data.tags = { tagPool[i], tagPool[(i + 3) % tagPool.size()] };
                writePresetFile (scratch, data, &processor);
                juce::MemoryBlock bytes;
                scratch.loadFileAsData (bytes);
                models.push_back (std::move (bytes));
            }

            scratch.deleteFile();
            return models;
        }

        static void setDayOld (const juce::File& file)
        {
            const auto then = std::filesystem::file_time_type::clock::now() - std::chrono::hours (24);
            std::error_code ignored;
            std::filesystem::last_write_time (file.getFullPathName().toStdString(), then, ignored);
        }

        static void ensure (int folderCount, PluginProcessor& processor)
        {
            if (builtFolders() == folderCount)
                return;

            const auto root = getBankRoot();

            for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findDirectories))
                entry.getFile().deleteRecursively (false);

            const auto models = modelPresets (processor);
            const auto folders = folderRelativePaths (folderCount);
            const juce::StringArray stems { "Pad", "Lead", "Bass", "Keys", "Echo" };

            for (const auto& relative : folders)
            {
                const auto folder = root.getChildFile (relative);
                folder.createDirectory();

                for (int i = 0; i < presetsPerFolder; ++i)
                {
                    const auto name = stems[i % stems.size()] + " " + juce::String (i / stems.size() + 1);
                    juce::FileOutputStream out (folder.getChildFile (name + presetFileExtension));
                    const auto& bytes = models[(size_t) i % models.size()];
                    out.write (bytes.getData(), bytes.getSize());
                }
            }

            for (const auto& relative : folders)
                setDayOld (root.getChildFile (relative));

            setDayOld (root);
            builtFolders() = folderCount;
        }

        static juce::File presetAt (int folder, int index)
        {
            const juce::StringArray stems { "Pad", "Lead", "Bass", "Keys", "Echo" };
            const auto name = stems[index % stems.size()] + " " + juce::String (index / stems.size() + 1);
            return getBankRoot().getChildFile (folderRelativePaths (folder + 1)[folder]).getChildFile (name + presetFileExtension);
        }
    };

    //==============================================================================================
    // A processor and its browser over the bank, with the poll's results held for delivery and an
    // index that has read every preset (carried from one browser of that size to the next).
    struct BrowserBench
    {
        explicit BrowserBench (int folderCount)
        {
            BenchBank::ensure (folderCount, processor);
            browser = makeBrowser();
            browser->setBounds (0, 0, 720, 338);
            adoptFullIndex (folderCount);
        }

        ~BrowserBench()
        {
            browser.reset();
        }

        std::unique_ptr<CTBankBrowser> makeBrowser()
        {
            auto b = std::make_unique<CTBankBrowser> (&processor);
            b->postToMessageThread = [this] (std::function<void()> call)
            {
                const std::lock_guard<std::mutex> hold (postedLock);
                posted.push_back (std::move (call));
            };
            return b;
        }

        static std::shared_ptr<BankIndex>& indexOfSize (int folderCount)
        {
            static std::map<int, std::shared_ptr<BankIndex>> indexes;
            return indexes[folderCount];
        }

        // Passes until every preset is read; the index then serves every later browser of the size.
        void adoptFullIndex (int folderCount)
        {
            auto& known = indexOfSize (folderCount);

            if (known != nullptr)
            {
                BrowserPoll::PassResult handOver;
                handOver.index = known;
                handOver.fingerprint = known->fingerprint;
                browser->applyPollResult (handOver);
            }

            do
                runPass();
            while (browser->poll.bankIndex() != nullptr && browser->poll.bankIndex()->unreadCount > 0);

            known = browser->poll.bankIndex();
        }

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

        void finishPass()
        {
            browser->poll.waitForPass (600000);
        }

        void runPass()
        {
            browser->startPoll();
            finishPass();
            deliverPosted();
        }

        void loadSomething()
        {
            const auto preset = BenchBank::presetAt (0, 0);
            processor.setLoadedPreset (preset.getFullPathName(), preset.getFileNameWithoutExtension());
            browser->setLoadedName (preset.getFileNameWithoutExtension());
        }

        void open()
        {
            browser->setOpen (true);
            finishPass();
            deliverPosted();
        }

        PluginProcessor processor;
        std::mutex postedLock;
        std::vector<std::function<void()>> posted;
        std::unique_ptr<CTBankBrowser> browser;
    };

    int folderCountOf (const benchmark::State& state)
    {
        return (int) state.range (0);
    }

    //==============================================================================================
    // The editor's construction makes the browser, hidden.
    void BM_BrowserConstruct (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));

        for (auto _ : state)
        {
            auto other = bench.makeBrowser();
            benchmark::DoNotOptimize (other.get());
            state.PauseTiming();
            other.reset();
            state.ResumeTiming();
        }
    }

    // A click on the preset bar's name with a preset loaded: the browser opens on its folder.
    void BM_BrowserOpen (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.loadSomething();

        for (auto _ : state)
        {
            bench.browser->setOpen (true);
            state.PauseTiming();
            bench.finishPass();
            bench.deliverPosted();
            bench.browser->setOpen (false);
            state.ResumeTiming();
        }
    }

    // A click on a preset row: its hint and the load (the step neighbours with it).
    void BM_PresetClick (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.loadSomething();
        bench.open();
        int row = 0;

        for (auto _ : state)
        {
            row = (row + 7) % presetsPerFolder;
            bench.browser->updateSelectionHint (row);
            benchmark::DoNotOptimize (bench.browser->loadPresetAtRow (row, false));
        }
    }

    // The preset bar's right arrow, with the browser closed (or open: range 1).
    void BM_Step (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.loadSomething();

        if (state.range (1) != 0)
            bench.open();

        for (auto _ : state)
            bench.browser->stepPreset (1);
    }

    // A pass's result adopted while the browser is open: after one that saw nothing new (range 1
    // = 0), and after one that saw a preset written by another program (range 1 = 1).
    void BM_PollResult (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.loadSomething();
        bench.open();
        const bool outsideChange = state.range (1) != 0;
        const auto outsider = BenchBank::presetAt (0, 0).getSiblingFile (juce::String ("From Elsewhere") + presetFileExtension);
        int round = 0;

        for (auto _ : state)
        {
            state.PauseTiming();

            if (outsideChange)
            {
                if (++round % 2 == 1)
                    BenchBank::presetAt (0, 0).copyFileTo (outsider);
                else
                    outsider.deleteFile();
            }

            bench.browser->startPoll();
            bench.finishPass();
            state.ResumeTiming();

            bench.deliverPosted();
        }

        outsider.deleteFile();
    }

    // SAVE's OK over the loaded preset, and SAVE AS's OK of a new preset in the folder on show.
    void BM_Save (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.loadSomething();
        bench.open();
        const bool saveAs = state.range (1) != 0;
        int count = 0;
        juce::Array<juce::File> written;

        for (auto _ : state)
        {
            state.PauseTiming();
            bench.browser->saveClicked (saveAs);

            if (saveAs)
            {
                const auto name = "Bench Save " + juce::String (++count);
                bench.browser->savePanel.nameEditor.setText (name, false);
                written.add (juce::File (bench.browser->listing.folderPaths()[bench.browser->listing.currentFolder()])
                                 .getChildFile (name + presetFileExtension));
            }

            state.ResumeTiming();
            bench.browser->confirmSavePanel (saveAs);
        }

        for (const auto& file : written)
            file.deleteFile();
    }

    // TAGS on the selected preset (its menu built from the index), and a tag row chosen.
    void BM_Tags (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.loadSomething();
        bench.open();
        const auto path = BenchBank::presetAt (0, 0).getFullPathName();
        const bool toggle = state.range (1) != 0;

        for (auto _ : state)
        {
            if (toggle)
            {
                bench.browser->toggleTag (path, "bench");
            }
            else
            {
                InlineMenu::Page items;
                juce::StringArray tagList;
                bench.browser->showTagsMenu (path, items, tagList);
                benchmark::DoNotOptimize (items.size());
            }
        }
    }

    // RENAME's OK for the selected preset (range 1 = 0), and for the folder on show (range 1 = 1),
    // back and forth between two names.
    void BM_Rename (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.open();
        auto& browser = *bench.browser;
        const bool folder = state.range (1) != 0;
        const auto original = folder ? BenchBank::presetAt (0, 0).getParentDirectory() : BenchBank::presetAt (0, 0);
        auto current = original;

        for (auto _ : state)
        {
            state.PauseTiming();
            const auto name = current == original ? juce::String ("Bench Renamed") : original.getFileNameWithoutExtension();
            browser.showFolder (browser.getFolderIndex ((folder ? current : current.getParentDirectory()).getFullPathName()));

            if (folder)
            {
                browser.showRenameFolderPanel (current.getFullPathName());
                current = current.getSiblingFile (name);
            }
            else
            {
                browser.selectPresetPath (current.getFullPathName());
                browser.renameClicked();
                current = current.getSiblingFile (name + presetFileExtension);
            }

            browser.savePanel.nameEditor.setText (name, false);
            state.ResumeTiming();

            browser.savePanel.actionButton.onClick();
        }

        if (current != original)
            current.moveFileTo (original);
    }

    // DELETE's OK: a preset (range 1 = 0), or a folder of ten presets (range 1 = 1), to the Trash.
    void BM_Delete (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.open();
        auto& browser = *bench.browser;
        const bool folder = state.range (1) != 0;
        const auto model = BenchBank::presetAt (0, 0);
        int count = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            const auto doomed = model.getSiblingFile ("Bench Doomed " + juce::String (++count) + (folder ? "" : presetFileExtension));

            if (folder)
            {
                doomed.createDirectory();

                for (int i = 0; i < 10; ++i)
                    model.copyFileTo (doomed.getChildFile ("Inside " + juce::String (i) + presetFileExtension));
            }
            else
            {
                model.copyFileTo (doomed);
            }

            browser.refreshBank();
            state.ResumeTiming();

            if (folder)
                browser.deleteFolderToTrash (doomed.getFullPathName());
            else
                browser.deletePresetToTrash (doomed.getFullPathName());
        }
    }

    // A preset (range 1 = 0) or a folder (range 1 = 1) dropped on another folder, back and forth.
    void BM_Move (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.open();
        auto& browser = *bench.browser;
        const bool folder = state.range (1) != 0;
        const auto model = BenchBank::presetAt (0, 0);
        const auto original = folder ? BenchBank::presetAt (1, 0).getParentDirectory()
                                     : model.getSiblingFile (juce::String ("Bench Mover") + presetFileExtension);
        const auto away = folder ? getBankRoot() : BenchBank::presetAt (1, 0).getParentDirectory();
        auto current = original;

        if (! folder)
        {
            model.copyFileTo (original);
            browser.refreshBank();
        }

        for (auto _ : state)
        {
            const auto destination = current == original ? away : original.getParentDirectory();
            const int destinationIndex = browser.getFolderIndex (destination.getFullPathName());

            if (folder)
                browser.moveFolder (current.getFullPathName(), destinationIndex);
            else
                browser.movePreset (current.getFullPathName(), destinationIndex);

            current = destination.getChildFile (current.getFileName());

            if (! current.exists())
            {
                state.SkipWithError (("the move did not take: " + browser.status.statusText()).toRawUTF8());
                break;
            }
        }

        if (current != original)
            current.moveFileTo (original);

        if (! folder)
            original.deleteFile();
    }

    // NEW FOLDER's OK in the folder on show.
    void BM_NewFolder (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.open();
        auto& browser = *bench.browser;
        const auto parent = BenchBank::presetAt (0, 0).getParentDirectory();
        int count = 0;

        for (auto _ : state)
        {
            state.PauseTiming();
            browser.showFolder (browser.getFolderIndex (parent.getFullPathName()));
            browser.newFolderClicked();
            browser.savePanel.nameEditor.setText ("Bench Folder " + juce::String (++count), false);
            state.ResumeTiming();

            browser.savePanel.actionButton.onClick();
        }

        for (int i = 1; i <= count; ++i)
            parent.getChildFile ("Bench Folder " + juce::String (i)).deleteRecursively();
    }

    // A word typed into the search box.
    void BM_Search (benchmark::State& state)
    {
        BrowserBench bench (folderCountOf (state));
        bench.open();
        int round = 0;

        for (auto _ : state)
        {
            bench.browser->searchBox.setText (++round % 2 == 0 ? "warm pad" : "lead 1", false);
            bench.browser->runSearch();
        }
    }

    // Each benchmark at 200 presets, then each at 20,000 (the bank is built once per size).
    void registerAll (int folderCount)
    {
        const auto add = [] (const char* name, void (*fn) (benchmark::State&), std::vector<int64_t> args)
        {
            return benchmark::RegisterBenchmark (name, fn)->Args (args)->Unit (benchmark::kMillisecond)->UseRealTime();
        };

        add ("BM_BrowserConstruct", BM_BrowserConstruct, { folderCount })->Iterations (10);
        add ("BM_BrowserOpen", BM_BrowserOpen, { folderCount })->Iterations (10);
        add ("BM_PresetClick", BM_PresetClick, { folderCount });
        add ("BM_Step/closed", BM_Step, { folderCount, 0 });
        add ("BM_Step/open", BM_Step, { folderCount, 1 });
        add ("BM_PollResult/unchanged", BM_PollResult, { folderCount, 0 })->Iterations (6);
        add ("BM_PollResult/outside_change", BM_PollResult, { folderCount, 1 })->Iterations (6);
        add ("BM_Save/over", BM_Save, { folderCount, 0 })->Iterations (20);
        add ("BM_Save/as", BM_Save, { folderCount, 1 })->Iterations (20);
        add ("BM_Tags/menu", BM_Tags, { folderCount, 0 });
        add ("BM_Tags/toggle", BM_Tags, { folderCount, 1 })->Iterations (20);
        add ("BM_Search", BM_Search, { folderCount });
        add ("BM_Rename/preset", BM_Rename, { folderCount, 0 })->Iterations (20);
        add ("BM_Rename/folder", BM_Rename, { folderCount, 1 })->Iterations (20);
        add ("BM_Delete/preset", BM_Delete, { folderCount, 0 })->Iterations (20);
        add ("BM_Delete/folder", BM_Delete, { folderCount, 1 })->Iterations (20);
        add ("BM_Move/preset", BM_Move, { folderCount, 0 })->Iterations (20);
        add ("BM_Move/folder", BM_Move, { folderCount, 1 })->Iterations (20);
        add ("BM_NewFolder", BM_NewFolder, { folderCount })->Iterations (20);
    }

    const bool registered = [] {
        registerAll (2);
        registerAll (200);
        return true;
    }();
}
