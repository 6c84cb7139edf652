#include "PanelFixture.h"

#include "engine/LoopConversion.h"
#include "processor/LoopFiles.h"
#include "processor/ParameterLayout.h"
#include "support/FileLimits.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// The trim scrubber on the panel, driven with the mouse over a known held loop: its handles, the
// tempo grid and zero crossings, the drag-out into the loops folder, the loop file menu and what
// it tells when a file cannot be written or read.

namespace
{
    using guitest::PanelFixture;
    using Scrubber = N75Panel::TrimScrubber;

    constexpr int loopLength = 8192;        // the 256 ms window at 32 kHz
    constexpr int period = 64;              // of the known loop's sine: a zero crossing every 32 samples

    // A sine whose zero crossings fall at every multiple of 32 samples, then (from halfway) a
    // steady level, which crosses nothing.
    std::vector<double> knownLoop()
    {
        std::vector<double> loop ((size_t) loopLength, 0.5);

        for (int n = 0; n < loopLength / 2; ++n)
            loop[(size_t) n] = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (n + 0.5) / period);

        return loop;
    }

    struct TrimScrubberOnPanel : PanelFixture
    {
        TrimScrubberOnPanel()
        {
            getLoopsFolder().deleteRecursively();
            getRecentLoopsFile().deleteFile();
            openAt (PluginEditor::designWidth);
            strip().startExternalDrag = [this] (const juce::StringArray& files)
            {
                dragged.addArray (files);
                return true;
            };
        }

        ~TrimScrubberOnPanel() override
        {
            close();
            getLoopsFolder().deleteRecursively();
            getRecentLoopsFile().deleteFile();
        }

        Scrubber& strip() { return panel().trimScrubber; }

        // The engine holds the known loop (REPEAT HOLD on), and the strip has looked at it.
        void holdKnownLoop()
        {
            const auto loop = knownLoop();
            processor.engine.heldLoopSnapshot.publish (loop.data(), (int) loop.size());
            setParameter (ParamIds::hold, 1.0f);
            strip().timerCallback();
        }

        static juce::Point<int> at (double value, int y = 28) { return { juce::roundToInt (Scrubber::xOfValue (value)), y }; }

        double trimStart() { return rawValue (ParamIds::trimStart); }
        double trimEnd() { return rawValue (ParamIds::trimEnd); }

        // Answers every file chooser at once with file.
        void chooserAnswers (const juce::File& file)
        {
            strip().launchChooser = [file] (juce::FileChooser&, int, std::function<void (const juce::File&)> onChosen)
            {
                onChosen (file);
            };
        }

        juce::String toastText() { return panel().toast.getText(); }

        const InlineMenu::Pages& menu() { return editor->inlineMenu.getPages(); }

        juce::StringArray dragged;
    };

    juce::File writeForeignWav (const juce::File& file, double seconds)
    {
        file.getParentDirectory().createDirectory();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 24, {}, 0));
        const int frames = juce::roundToInt (seconds * 48000.0);
        juce::AudioBuffer<float> audio (1, frames);

        for (int i = 0; i < frames; ++i)
            audio.setSample (0, i, 0.25f * std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));

        writer->writeFromAudioSampleBuffer (audio, 0, frames);
        return file;
    }

    std::vector<float> readSamples (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));

        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, false);
        return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
    }
}

//==================================================================================================
TEST_F (TrimScrubberOnPanel, ThePressMovesTheNearerHandleWhichStopsShortOfTheOther)
{
    EXPECT_EQ (strip().getBounds(), juce::Rectangle<int> (649, 185, 917, 56));
    EXPECT_EQ (componentAt ({ 1100, 210 }), &strip());
    holdKnownLoop();
    setParameter (ParamIds::trimStart, 0.25f);
    setParameter (ParamIds::trimEnd, 0.75f);

    // Exactly midway between them (x 231.25 and 686.75): the start handle.
    press (strip(), { 459, 28 });
    EXPECT_EQ (strip().activeHandle, Scrubber::startHandle);
    EXPECT_NEAR (trimStart(), 0.5, 1.0e-6);

    // Dragged past the end, it stops 0.005 before it.
    drag (strip(), at (0.9));
    EXPECT_NEAR (trimStart(), 0.75 - 0.005, 1.0e-6);
    release (strip(), at (0.9));
    EXPECT_EQ (strip().activeHandle, Scrubber::noHandle);

    // The end handle, dragged below the start, stops 0.005 after it.
    setParameter (ParamIds::trimStart, 0.3f);
    press (strip(), at (0.8));
    EXPECT_EQ (strip().activeHandle, Scrubber::endHandle);
    drag (strip(), at (0.05));
    EXPECT_NEAR (trimEnd(), 0.3 + 0.005, 1.0e-6);
    release (strip(), at (0.05));
}

TEST_F (TrimScrubberOnPanel, AReleasedHandleMovesToTheNearestZeroCrossingWithin50Samples)
{
    holdKnownLoop();
    guitest::GestureLog gestures (processor);

    // x 277 is 0.30022 of the window, sample 2459: the crossing at 2464 is 5 samples away.
    press (strip(), { 277, 28 });
    release (strip(), { 277, 28 });
    EXPECT_NEAR (trimStart(), 2464.0 / loopLength, 1.0e-6);
    EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::trimStart)), 1);
    EXPECT_EQ (gestures.endedFor (indexOf (ParamIds::trimStart)), 1);

    // In the steady half there is none: the handle stays where it was released.
    press (strip(), at (0.8));
    release (strip(), at (0.8));
    EXPECT_NEAR (trimEnd(), Scrubber::valueAtX ((float) at (0.8).x), 1.0e-6);
}

TEST_F (TrimScrubberOnPanel, AGridLockedHandleTakesOnlyGridValuesAndAFullWindowStepLeavesItFree)
{
    holdKnownLoop();
    setParameter (ParamIds::glTrimEnd, 1.0f);
    ASSERT_NEAR (processor.engine.currentBpm.load(), 120.0f, 0.0f);
    ASSERT_EQ (juce::roundToInt (rawValue (ParamIds::gridSubdiv)), 13);     // 1/16: a quarter of a beat

    // 120 BPM, 1/16, 1X of 256 ms: one step is 125 ms, 0.48828125 of the window.
    EXPECT_NEAR (strip().snapToGrid (0.3), 0.48828125, 1.0e-9);
    std::set<float> taken;

    press (strip(), at (0.95));

    for (int x = 0; x <= strip().getWidth(); x += 7)
    {
        drag (strip(), { x, 28 });
        taken.insert (processor.parameterValues.get (ParamIndex::trimEnd));
    }

    release (strip(), { 700, 28 });
    EXPECT_EQ (taken, (std::set<float> { 0.005f, 0.48828125f, 0.9765625f }));
    EXPECT_FLOAT_EQ ((float) trimEnd(), 0.9765625f);       // no zero crossing for a grid-locked handle

    // Six beats is longer than the window: the grid leaves the handle free.
    setParameter (ParamIds::gridSubdiv, 0.0f);
    EXPECT_EQ (strip().snapToGrid (0.37), 0.37);
}

TEST_F (TrimScrubberOnPanel, TheHandleMenuIsTheControlMenuOfItsGridLockWhichReSnapsTheHandle)
{
    holdKnownLoop();
    juce::String gridLockId;
    std::function<void()> onGridLockOn;
    strip().onHandleMenu = [&] (juce::Component& anchor, const juce::String& id, std::function<void()> action)
    {
        EXPECT_EQ (&anchor, &strip());
        gridLockId = id;
        onGridLockOn = std::move (action);
    };

    setParameter (ParamIds::trimStart, 0.1f);
    setParameter (ParamIds::trimEnd, 0.7f);
    press (strip(), at (0.1) + juce::Point<int> (15, 0), right());
    EXPECT_EQ (gridLockId, "ct_n75_gltrimstart_b");
    press (strip(), at (0.7) - juce::Point<int> (15, 0), right());
    ASSERT_EQ (gridLockId, "ct_n75_gltrimend_b");
    EXPECT_NEAR (trimEnd(), 0.7, 1.0e-6);      // a right press moves no handle

    // Switching the grid lock on re-snaps the handle at once, in one gesture.
    guitest::GestureLog gestures (processor);
    onGridLockOn();
    EXPECT_FLOAT_EQ ((float) trimEnd(), 0.48828125f);
    EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::trimEnd)), 1);
    EXPECT_EQ (gestures.openGestures(), 0);

    // Elsewhere a right press opens the loop file menu.
    EXPECT_FALSE (editor->inlineMenu.isOpen());
    press (strip(), at (0.4), right());
    EXPECT_TRUE (editor->inlineMenu.isOpen());
}

TEST_F (TrimScrubberOnPanel, AShiftDragPullsTheTrimmedLoopIntoTheLoopsFolder)
{
    holdKnownLoop();
    setParameter (ParamIds::trimStart, 0.25f);
    setParameter (ParamIds::trimEnd, 0.75f);

    // A Shift press that moves less than 5 units does nothing, nor moves a handle.
    press (strip(), at (0.5), left (Mods::shiftModifier));
    drag (strip(), at (0.5) + juce::Point<int> (3, 2), left (Mods::shiftModifier));
    release (strip(), at (0.5) + juce::Point<int> (3, 2), left (Mods::shiftModifier));
    EXPECT_TRUE (dragged.isEmpty());
    EXPECT_FALSE (getLoopsFolder().exists());
    EXPECT_FLOAT_EQ ((float) trimStart(), 0.25f);

    press (strip(), at (0.5), left (Mods::shiftModifier));
    drag (strip(), at (0.5) + juce::Point<int> (5, 0), left (Mods::shiftModifier));
    drag (strip(), at (0.5) + juce::Point<int> (40, 0), left (Mods::shiftModifier));
    release (strip(), at (0.5) + juce::Point<int> (40, 0), left (Mods::shiftModifier));
    ASSERT_EQ (dragged.size(), 1);
    EXPECT_FLOAT_EQ ((float) trimStart(), 0.25f);

    // One file in the loops folder, holding the trimmed loop as the processor renders it at 1X.
    const juce::File file (dragged[0]);
    EXPECT_EQ (file.getParentDirectory(), getLoopsFolder());
    EXPECT_EQ (getLoopsFolder().getNumberOfChildFiles (juce::File::findFiles), 1);

    const auto loop = knownLoop();
    const std::vector<float> held (loop.begin(), loop.end());
    const auto rendered = renderLoopAtMultiply (processor.engine.getCalibration(), held.data(), (int) held.size(), 1);
    const auto last = (float) (rendered.size() - 1);
    const auto first = (size_t) std::lround (0.25f * last), end = (size_t) std::lround (0.75f * last);
    const std::vector<float> trimmed (rendered.begin() + (long) first, rendered.begin() + (long) end);
    EXPECT_EQ (readSamples (file), trimmed);
    EXPECT_TRUE (toastText().isEmpty());
}

TEST_F (TrimScrubberOnPanel, ADragOutThatCannotWriteOrStartSaysSoAndKeepsWhatWasThere)
{
    // Nothing held: the processor's own sentence.
    press (strip(), at (0.5), left (Mods::shiftModifier));
    drag (strip(), at (0.5) + juce::Point<int> (10, 0), left (Mods::shiftModifier));
    EXPECT_EQ (toastText(), loopanswers::nothingCaptured);

    // A file where the loops folder should be: the write fails, the file stays, nothing is dragged.
    holdKnownLoop();
    getLoopsFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (getLoopsFolder().replaceWithText ("not a folder"));
    press (strip(), at (0.5), left (Mods::shiftModifier));
    drag (strip(), at (0.5) + juce::Point<int> (10, 0), left (Mods::shiftModifier));
    EXPECT_TRUE (dragged.isEmpty());
    EXPECT_TRUE (toastText().startsWith ("Could not write " + getLoopsFolder().getFullPathName())) << toastText();
    EXPECT_TRUE (toastText().endsWith (". Nothing was dragged; the loop is unchanged.")) << toastText();
    EXPECT_EQ (getLoopsFolder().loadFileAsString(), "not a folder");

    // A drag that cannot start (no window to drag from, as here).
    getLoopsFolder().deleteFile();
    strip().startExternalDrag = [] (const juce::StringArray&) { return false; };
    press (strip(), at (0.5), left (Mods::shiftModifier));
    drag (strip(), at (0.5) + juce::Point<int> (10, 0), left (Mods::shiftModifier));
    EXPECT_EQ (toastText(), "Could not start the drag.");
}

TEST_F (TrimScrubberOnPanel, TheLoopMenuGreysWhatCannotBeDoneAndNamesRecentLoopsByTheirFiles)
{
    // The three dots, also with Shift held.
    press (strip(), { 838, 48 }, left (Mods::shiftModifier));
    ASSERT_EQ (menu().size(), 2u);
    const auto& files = menu()[0];
    ASSERT_EQ (files.size(), 3u);
    EXPECT_EQ (files[0].text, "Save Loop...");
    EXPECT_FALSE (files[0].enabled);            // the engine holds no sound yet
    EXPECT_EQ (files[1].text, "Load Loop...");
    EXPECT_TRUE (files[1].enabled);
    EXPECT_EQ (files[2].text, "Recent Loops");
    EXPECT_EQ (files[2].id, -101);
    EXPECT_FALSE (files[2].enabled);            // no recent loops
    editor->inlineMenu.dismiss();

    const auto folder = getLoopsFolder();
    const auto a = folder.getChildFile ("a.wav"), odd = folder.getChildFile ("take\\2.wav"), gone = folder.getChildFile ("gone.wav");
    folder.createDirectory();
    a.replaceWithText ("x");
    odd.replaceWithText ("x");
    ASSERT_TRUE (addToRecentLoops (gone) && addToRecentLoops (odd) && addToRecentLoops (a));

    processor.engine.padReady.store (1);
    press (strip(), { 838, 48 });
    EXPECT_TRUE (menu()[0][0].enabled);
    EXPECT_TRUE (menu()[0][2].enabled);

    const auto& recent = menu()[1];
    ASSERT_EQ (recent.size(), 5u);
    EXPECT_EQ (recent[0].id, -100);
    EXPECT_TRUE (recent[1].isHeader);
    EXPECT_EQ (recent[1].text, "Recent Loops");

    struct Entry { int id; const char* text; bool enabled; };

    int row = 2;

    for (const auto& e : { Entry { 100, "a.wav", true }, Entry { 101, "take\\2.wav", true }, Entry { 102, "gone.wav", false } })
    {
        EXPECT_EQ (recent[(size_t) row].id, e.id);
        EXPECT_EQ (recent[(size_t) row].text, e.text);
        EXPECT_EQ (recent[(size_t) row].enabled, e.enabled) << e.text;
        ++row;
    }

    processor.engine.padReady.store (0);
}

TEST_F (TrimScrubberOnPanel, SavingWritesTheLoopAndAFailedSaveSaysSoAndKeepsTheEarlierFile)
{
    holdKnownLoop();
    const auto file = getLoopsFolder().getChildFile ("mine.wav");
    chooserAnswers (getLoopsFolder().getChildFile ("mine"));

    strip().chooseLoopFile (Scrubber::saveLoopId);
    EXPECT_EQ (toastText(), "Loop saved.");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (getRecentLoops()[0], file.getFullPathName());

    juce::MemoryBlock earlier;
    file.loadFileAsData (earlier);

    {
        testsupport::FileSizeLimit limit (16384);
        strip().chooseLoopFile (Scrubber::saveLoopId);
    }

    EXPECT_EQ (toastText(), "WAV write failed. The loop was not saved; the file that was there is unchanged.");
    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, earlier);

    // A file that cannot even be made.
    chooserAnswers (getLoopsFolder().getChildFile ("mine.wav").getChildFile ("inside.wav"));
    strip().chooseLoopFile (Scrubber::saveLoopId);
    EXPECT_TRUE (toastText().endsWith (". The loop was not saved; no file was written.")) << toastText();
    EXPECT_TRUE (toastText().startsWith ("Could not write ")) << toastText();
}

TEST_F (TrimScrubberOnPanel, LoadingALoopFileRestoresItAndAnUnreadableFileChangesNothing)
{
    holdKnownLoop();
    const auto saved = getLoopsFolder().getChildFile ("kept.wav");
    chooserAnswers (saved);
    strip().chooseLoopFile (Scrubber::saveLoopId);
    ASSERT_EQ (toastText(), "Loop saved.");

    // Not audio: the sentence says so and what stayed; the parameters are as they were.
    const auto junk = getLoopsFolder().getChildFile ("junk.wav");
    junk.replaceWithText ("no audio in here");
    setParameter (ParamIds::trimStart, 0.125f);
    const auto before = processor.parameterValues.load();
    chooserAnswers (junk);
    strip().chooseLoopFile (Scrubber::loadLoopId);
    EXPECT_EQ (toastText(), "Could not read junk.wav. Nothing was loaded; the loop and its settings are as they were.");
    EXPECT_EQ (processor.parameterValues.load(), before);
    EXPECT_EQ (junk.loadFileAsString(), "no audio in here");

    // The same from the recent list.
    ASSERT_TRUE (addToRecentLoops (junk));
    panel().toast.show ("-", panel());
    strip().chooseLoopFile (Scrubber::firstRecentLoopId);
    EXPECT_EQ (toastText(), "Could not read junk.wav. Nothing was loaded; the loop and its settings are as they were.");

    // A loop file of this program loads at once, its trim with it.
    chooserAnswers (saved);
    strip().chooseLoopFile (Scrubber::loadLoopId);
    EXPECT_EQ (toastText(), "Loaded loop - capture settings restored. Trigger ready.");
    EXPECT_NEAR (trimStart(), 0.0, 1.0e-6);
    EXPECT_EQ (getRecentLoops()[0], saved.getFullPathName());
}

TEST_F (TrimScrubberOnPanel, AForeignFileOffersTheRatesItFitsAtAndLoadsAtTheChosenOne)
{
    const auto file = writeForeignWav (getLoopsFolder().getChildFile ("take.wav"), 0.6);
    strip().menuPosition = { 820, 56 };
    strip().showLoopInfo (file);

    ASSERT_EQ (menu().size(), 1u);
    const auto& fit = menu()[0];
    ASSERT_EQ (fit.size(), 7u);
    EXPECT_EQ (fit[0].text, "Your file: 600 ms");
    EXPECT_EQ (fit[1].text, "Memory window: 256 ms per 1X");
    EXPECT_TRUE (fit[2].isSeparator);

    struct Item { int id; const char* text; bool ticked; };

    int row = 3;

    for (const auto& item : { Item { 1, "1X - keeps first 256 ms (truncated)", false }, Item { 2, "2X - keeps first 512 ms (truncated)", false },
                              Item { 4, "4X - fits, darker (bandwidth /4)   [auto]", true }, Item { 8, "8X - fits, darker (bandwidth /8)", false } })
    {
        EXPECT_EQ (fit[(size_t) row].id, item.id);
        EXPECT_EQ (fit[(size_t) row].text, item.text);
        EXPECT_EQ (fit[(size_t) row].ticked, item.ticked);
        ++row;
    }

    editor->inlineMenu.choose (8);
    EXPECT_EQ (toastText(), "Loaded audio file - current settings preserved.");
    EXPECT_EQ (juce::roundToInt (rawValue (ParamIds::multiply)), 3);       // 8X
}

TEST_F (TrimScrubberOnPanel, ClosingTheWindowWhileAHandleIsHeldClosesItsGesture)
{
    holdKnownLoop();
    guitest::GestureLog gestures (processor);
    press (strip(), at (0.1));
    drag (strip(), at (0.15));
    ASSERT_EQ (gestures.openGestures(), 1);

    close();
    EXPECT_EQ (gestures.openGestures(), 0);
    EXPECT_EQ (gestures.begunFor (indexOf (ParamIds::trimStart)), 1);
}

TEST_F (TrimScrubberOnPanel, TheWaveformIsBuiltFromANewSnapshotAndDrawnBrighterInsideTheTrim)
{
    // Nothing held: a faint flat line.
    const auto flat = guitest::snapshot (strip());
    EXPECT_GT (flat.getPixelAt (300, 29).getAlpha(), 0);
    EXPECT_LE (flat.getPixelAt (300, 29).getAlpha(), 0x26);
    EXPECT_EQ (flat.getPixelAt (300, 20).getAlpha(), 0);

    holdKnownLoop();
    ASSERT_EQ (strip().waveform.sampleCount, loopLength);
    EXPECT_NEAR (*std::max_element (strip().waveform.columnMax.begin(), strip().waveform.columnMax.end()), 0.9f, 1.0e-6f);
    const auto key = strip().snapshotKey;
    strip().timerCallback();
    EXPECT_EQ (strip().snapshotKey, key);

    // In the steady half every column is the same short stroke at the top of the strip.
    setParameter (ParamIds::trimStart, 0.6f);
    setParameter (ParamIds::trimEnd, 0.95f);
    const auto image = guitest::snapshot (strip());
    const auto inside = image.getPixelAt (juce::roundToInt (Scrubber::xOfValue (0.75)), 19);
    const auto outside = image.getPixelAt (juce::roundToInt (Scrubber::xOfValue (0.55)), 19);
    EXPECT_GT (outside.getAlpha(), 30);
    EXPECT_GT (inside.getAlpha(), outside.getAlpha() * 1.8);
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (Scrubber::xOfValue (0.75)), 40).getAlpha(), 0);
}
