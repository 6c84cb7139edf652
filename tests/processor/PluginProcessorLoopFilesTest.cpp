/*
 * Takes a loop through the processor and back to disk: a generated WAV is imported, rendered until
 * it can be saved, saved under a new name and looked up in the recent list. A second test saves
 * with nothing captured and expects neither the success message nor a file. The fixture works in
 * its own folder, removed before the base teardown.
 */
#include "processor/ProcessorFixture.h"
#include "support/TempHome.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace processortests;

namespace
{
    // A short 48 kHz mono sine written with JUCE's own WAV writer.
    juce::File writeForeignWav (const juce::File& file, int frames)
    {
        // FileOutputStream appends to an existing file, so old contents would stay in front of the
        // new WAV.
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));

        juce::AudioBuffer<float> audio (1, frames);
        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));

        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        // Leaving the function destroys the writer, which completes the WAV header and closes the
        // stream before the caller reads the file.
        return file;
    }

    struct PluginProcessorLoopFiles : public ProcessorTest
    {
        juce::File folder = juce::File (testsupport::temporaryHome()).getChildFile ("loop-files");
        void SetUp() override { ProcessorTest::SetUp(); folder.createDirectory(); }
        void TearDown() override { folder.deleteRecursively(); ProcessorTest::TearDown(); }
    };
}

TEST_F (PluginProcessorLoopFiles, ImportedAudioCanBeSavedAgainAndIsRemembered)
{
    auto processor = makeProcessor();
    const auto source = writeForeignWav (folder.getChildFile ("foreign.wav"), 9600);

    EXPECT_EQ (processor->importLoop (source, 2), "Loaded audio file - current settings preserved.");
    EXPECT_EQ (processor->apvts.getRawParameterValue (ParamIds::multiply)->load(), 1.0f);   // choice index of 2X

    // The hand-over completes on the audio thread; the pad sample is then there to be saved.
    render (*processor, std::vector<double> (4096, 0.0), 256);

    const auto saved = folder.getChildFile ("saved.wav");
    EXPECT_EQ (processor->saveLoop (saved), "Loop saved.");
    EXPECT_TRUE (saved.existsAsFile());

    const auto recent = getRecentLoops();
    // Stops the test before the indexing below could run past the end. The newest entry comes
    // first, so the save precedes the import.
    ASSERT_GE (recent.size(), 2);
    EXPECT_EQ (recent[0], saved.getFullPathName());
    EXPECT_EQ (recent[1], source.getFullPathName());
}

TEST_F (PluginProcessorLoopFiles, NothingCapturedMeansNothingSaved)
{
    auto processor = makeProcessor();
    const auto target = folder.getChildFile ("empty.wav");

    EXPECT_NE (processor->saveLoop (target), "Loop saved.");
    EXPECT_FALSE (target.exists());
}
