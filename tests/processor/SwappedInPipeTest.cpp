#include "support/MidiMapFixture.h"
#include "support/ScratchFolder.h"
#include "support/TempHome.h"

#include "processor/Footswitch.h"
#include "processor/LoopFiles.h"
#include "storage/GlobalSettings.h"
#include "storage/LoopWavFile.h"
#include "storage/Platform.h"
#include "storage/PresetFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Every reader of a file from outside, while another process swaps a named pipe and the real file
// over its path as fast as it can: whatever a check saw a moment before, the reader may open
// either. Opening a pipe to read waits for a writer for good, so every read must return.

namespace
{
    // Each reader reads at least this often, and on until the path has changed this often since
    // the reads began, so that the reads and the swaps overlap however the threads are scheduled.
    constexpr int readsPerReader = 400;
    constexpr int swapsDuringReads = 2000;
    constexpr int readersPerFile = 2;    // the browser's poll thread and the message thread

    // Generous: a passing run ends as soon as its reads are done, long before this.
    constexpr auto watchdogLimit = std::chrono::seconds (60);

    juce::File sibling (const juce::File& file, const char* name)
    {
        return file.getParentDirectory().getChildFile (name);
    }

    // Renames a named pipe and a regular file (second names of two fixed entries) over the path in
    // turn until stopped; leaves the regular file there.
    class Swapper
    {
    public:
        Swapper (const juce::File& target, const juce::MemoryBlock& content)
            : path (target), pipe (sibling (target, ".swap-pipe")), regular (sibling (target, ".swap-file"))
        {
            path.getParentDirectory().createDirectory();
            regular.replaceWithData (content.getData(), content.getSize());
            pipeMade = ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600) == 0;
            putInPlace (regular);
            thread = std::thread ([this] { run(); });
        }

        ~Swapper()
        {
            stop();
            pipe.deleteFile();
            regular.deleteFile();
        }

        bool ready() const noexcept { return pipeMade && path.existsAsFile(); }

        int swapsMade() const noexcept { return swaps.load(); }

        void stop()
        {
            running = false;

            if (thread.joinable())
                thread.join();

            putInPlace (regular);
        }

        // A reader blocked in opening the pipe returns once a writer has come and gone.
        void releaseBlockedReaders() const
        {
            const int fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

            if (fd >= 0)
                ::close (fd);
        }

    private:
        void putInPlace (const juce::File& entry) const
        {
            const auto staged = sibling (path, ".swap-staged");
            ::unlink (staged.getFullPathName().toRawUTF8());

            if (::link (entry.getFullPathName().toRawUTF8(), staged.getFullPathName().toRawUTF8()) == 0)
                ::rename (staged.getFullPathName().toRawUTF8(), path.getFullPathName().toRawUTF8());
        }

        void run()
        {
            while (running)
            {
                putInPlace (pipe);
                putInPlace (regular);
                swaps += 2;
            }
        }

        const juce::File path, pipe, regular;
        bool pipeMade = false;
        std::atomic<bool> running { true };
        std::atomic<int> swaps { 0 };
        std::thread thread;
    };

    struct Reader
    {
        const char* what;
        juce::File file;
        juce::MemoryBlock content;
        std::function<void()> read;    // one read; any result but a hang is fine
    };

    juce::MemoryBlock bytesOf (const juce::String& text)
    {
        return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
    }

    juce::MemoryBlock presetBytes (const juce::File& scratch)
    {
        PresetData preset;
        preset.values["ct_n75_delaya_s"] = 12.0f;
        preset.note = "warm";
        writePresetFile (scratch, preset, nullptr);
        juce::MemoryBlock bytes;
        scratch.loadFileAsData (bytes);
        return bytes;
    }

    juce::MemoryBlock loopBytes (const juce::File& scratch)
    {
        std::vector<float> audio (2048, 0.25f);
        LoopCaptureHeader header;
        header.valid = true;
        writeLoopWav (scratch, audio.data(), (int) audio.size(), header, audio.data(), (int) audio.size());
        juce::MemoryBlock bytes;
        scratch.loadFileAsData (bytes);
        return bytes;
    }

    // Reads on readersPerFile threads at once; true when every read returned before the watchdog
    // gave up on them. A reader left blocked is released so that the test can end.
    bool everyReadReturns (const Reader& reader, Swapper& swapper)
    {
        std::vector<std::future<void>> reads;
        const int swapsBefore = swapper.swapsMade();

        for (int r = 0; r < readersPerFile; ++r)
            reads.push_back (std::async (std::launch::async, [&reader, &swapper, swapsBefore]
            {
                for (int i = 0; i < readsPerReader || swapper.swapsMade() - swapsBefore < swapsDuringReads; ++i)
                    reader.read();
            }));

        const auto deadline = std::chrono::steady_clock::now() + watchdogLimit;
        bool returned = true;

        for (auto& r : reads)
            returned = r.wait_until (deadline) == std::future_status::ready && returned;

        swapper.stop();

        for (auto& r : reads)
            while (r.wait_for (std::chrono::milliseconds (10)) != std::future_status::ready)
                swapper.releaseBlockedReaders();

        return returned;
    }
}

TEST (SwappedInPipeThreads, EveryReaderOfOutsideFilesReturns)
{
    const testsupport::ScratchFolder scratch (juce::File (testsupport::temporaryHome()));
    const auto& folder = scratch.get();
    const testsupport::MapInstance instance;

    const auto presetFile = folder.getChildFile ("Lead.N75Preset");
    const auto loopFile = folder.getChildFile ("Loop.wav");
    const auto footswitchFile = folder.getChildFile ("Footswitch.txt");
    const auto mapFile = folder.getChildFile ("Mine.n75midi");

    const Reader readers[] {
        { "preset", presetFile, presetBytes (folder.getChildFile ("made.N75Preset")),
          [presetFile] { PresetData data; readPresetFile (presetFile, data); } },
        { "settings", getGlobalSettingsFile(), bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                        "  <VALUE name=\"tooltip_on\" val=\"0\"/>\n</PROPERTIES>\n"),
          [] { readTooltipsSetting(); } },
        { "footswitch", footswitchFile, bytesOf (formatFootswitchText ({ 64, true, FootswitchTarget::hold })),
          [footswitchFile] { readFootswitchFile (footswitchFile); } },
        { "MIDI map", mapFile, bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<N75MIDIMAP>\r\n"
                                        "  <map cc=\"7\" param=\"ct_n75_delaya_s\"/>\r\n</N75MIDIMAP>\r\n"),
          [&instance, mapFile] { MidiMapManager::Table cc {}, note {}; instance.map.parseMapFile (mapFile, cc, note); } },
        { "recent loops", getRecentLoopsFile(), bytesOf ("/loops/one.wav\r\n/loops/two.wav"),
          [] { getRecentLoops(); } },
        { "loop", loopFile, loopBytes (folder.getChildFile ("made.wav")),
          [loopFile] { readLoopFile (loopFile, 0, 0); readLoopFileInfo (loopFile); readExactCopyChunk (loopFile); } },
        // Neither WAV, AIFF nor Ogg: every other format JUCE knows is tried on it.
        { "other audio", loopFile, bytesOf ("fLaC, or so it claims"),
          [loopFile] { readLoopFile (loopFile, 0, 0); } },
    };

    for (const auto& reader : readers)
    {
        Swapper swapper (reader.file, reader.content);
        ASSERT_TRUE (swapper.ready()) << reader.what;
        EXPECT_TRUE (everyReadReturns (reader, swapper)) << "a " << reader.what << " read blocked on the pipe";
    }
}
