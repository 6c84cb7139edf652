/*
 * Writes a starting corpus for the fuzz harnesses: one subfolder per harness, filled with output
 * of the program's own writers and JUCE's, and with literal texts. writeSeeds runs the writers in
 * turn; a seed that needs a file is written to disk first, and its bytes are then copied into the
 * corpus. One input may go to several harnesses, as a preset file also feeds the container and XML
 * readers. The settings, footswitch and recent-loops seeds pass through the program's own file
 * locations, overwriting what is there, so HOME must point at a temporary folder beforehand.
 */
#include "FuzzSeeds.h"

#include "FuzzSupport.h"

#include "processor/Footswitch.h"
#include "processor/LoopFiles.h"
#include "processor/MidiMapManager.h"
#include "processor/PluginProcessor.h"
#include "storage/Favourites.h"
#include "storage/GlobalSettings.h"
#include "storage/LoopWavFile.h"
#include "storage/PresetFile.h"
#include "support/LayoutProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
    // The corpus folder of one harness. The name passed in must match an entry of allHarnesses, or
    // the seeds land where no harness looks. Several writers may open the same folder: three of
    // them add to xml_nesting, and only their different file names (preset.xml, map.xml,
    // settings.xml) keep them from replacing each other's seeds.
    struct SeedFolder
    {
        juce::File folder;

        SeedFolder (const juce::File& parent, const char* harness) : folder (parent.getChildFile (harness))
        {
            folder.createDirectory();
        }

        void add (const juce::String& name, const void* data, size_t size) const
        {
            // The bytes are on disk when this returns, so a caller may rewrite or delete its
            // source straight away.
            folder.getChildFile (name).replaceWithData (data, size);
        }

        void add (const juce::String& name, const juce::MemoryBlock& bytes) const { add (name, bytes.getData(), bytes.getSize()); }
        // The byte count leaves out the terminating zero, so a seed holds the text alone.
        void add (const juce::String& name, const juce::String& text) const { add (name, text.toRawUTF8(), text.getNumBytesAsUTF8()); }
        void addFile (const juce::String& name, const juce::File& file) const { add (name, n75fuzz::fileBytes (file)); }
    };

    // A sine at half of full scale, 0.05 radians per frame: one cycle takes about 126 frames, so
    // 256 frames hold roughly two.
    std::vector<float> tone (int frames)
    {
        std::vector<float> samples ((size_t) frames);

        for (int i = 0; i < frames; ++i)
            samples[(size_t) i] = 0.5f * (float) std::sin (0.05 * i);

        return samples;
    }

    // A short tone written by JUCE's writer for a format the program only reads.
    juce::MemoryBlock audioFile (juce::AudioFormat& format, double rate, int channels, int bits,
                                 const juce::StringPairArray& metadata = {})
    {
        juce::MemoryBlock block;
        // A raw pointer because ownership depends on the outcome: a writer that is created takes
        // the stream over and deletes it, while a failed creation leaves it to this function.
        auto* stream = new juce::MemoryOutputStream (block, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, rate, (unsigned int) channels, bits,
                                                                                 metadata, 0));
        if (writer == nullptr)
        {
            delete stream;
            return block;
        }

        const auto samples = tone (300);
        // Each channel points at the same samples, so a stereo file carries the tone twice from
        // one buffer.
        std::vector<const float*> channelData ((size_t) channels, samples.data());
        writer->writeFromFloatArrays (channelData.data(), channels, (int) samples.size());
        // Destroying the writer completes the file and deletes the stream, which trims the block
        // to the bytes written. Both must happen before the return, because the stream refers to
        // the local block.
        writer.reset();
        return block;
    }

    // One captured preset serves three harnesses: its file as written goes to preset_file and
    // binary_xml, and the XML read back from it goes to xml_nesting as text. The host state is
    // taken twice, before and after the preset is applied.
    void writePresetAndStateSeeds (const juce::File& folder)
    {
        PluginProcessor processor;
        const SeedFolder presets (folder, "preset_file"), states (folder, "host_state"), containers (folder, "binary_xml"),
                         xml (folder, "xml_nesting");

        auto preset = processor.capturePresetData ("Seed", "A seed preset");
        preset.tags = { "seed", "fuzz" };
        const auto file = n75fuzz::scratchFolder ("seeds").getChildFile ("Seed.N75Preset");
        writePresetFile (file, preset, &processor);
        presets.addFile ("preset.N75Preset", file);
        containers.addFile ("preset.bin", file);

        // A file that cannot be read back only costs the XML seed; the other seeds are still
        // written.
        if (const auto root = readPresetXml (file))
            xml.add ("preset.xml", root->toString());

        juce::MemoryBlock state;
        // Must come before applyPresetData below, or default.state would no longer show the
        // processor as it was built.
        processor.getStateInformation (state);
        states.add ("default.state", state);
        containers.add ("state.bin", state);

        processor.applyPresetData (preset, "Seed");
        processor.getStateInformation (state);
        states.add ("preset.state", state);
        file.deleteFile();
    }

    void writeLoopSeeds (const juce::File& folder)
    {
        const SeedFolder wav (folder, "loop_wav"), aiff (folder, "loop_aiff"), flac (folder, "loop_flac"),
                         ogg (folder, "loop_ogg"), header (folder, "loop_header");
        const auto scratch = n75fuzz::scratchFolder ("seeds");
        const auto samples = tone (256);

        LoopCaptureHeader h;
        h.valid = true;
        h.multiply = 2;
        h.recirculateA = 0.5f;
        h.trimStart = 0.25f;
        const auto loop = scratch.getChildFile ("Loop.wav");
        // The last two arguments pass the first 64 frames of the same tone as a second, shorter
        // run of samples beside the 256 of the loop.
        writeLoopWav (loop, samples.data(), (int) samples.size(), h, samples.data(), 64);
        wav.addFile ("loop.wav", loop);
        // Reuses the path of the previous loop, whose bytes are already in the corpus. This one is
        // written without a capture header, so the importer also meets a file that has none.
        writePlainWav (loop, samples.data(), (int) samples.size());
        wav.addFile ("plain.wav", loop);
        loop.deleteFile();

        juce::WavAudioFormat wavFormat;
        wav.add ("stereo24.wav", audioFile (wavFormat, 48000.0, 2, 24));

        header.add ("header.txt", formatLoopCaptureHeader (h));
        header.add ("default.txt", formatLoopCaptureHeader (LoopCaptureHeader { true }));

        // JUCE takes AIFF markers as numbered text keys, and each count says how many numbers to
        // look for: NumCuePoints of 1 covers Cue0 alone. The label and the note carry identifier
        // 1, the same as the cue, which ties their texts to it. Its offset of 10 lies within the
        // 300 frames that audioFile writes.
        juce::StringPairArray markers;
        markers.set ("MetaDataSource", "AIFF");
        markers.set ("MidiUnityNote", "60");
        markers.set ("NumCuePoints", "1");
        markers.set ("Cue0Identifier", "1");
        markers.set ("Cue0Offset", "10");
        markers.set ("NumCueLabels", "1");
        markers.set ("CueLabel0Identifier", "1");
        markers.set ("CueLabel0Text", "Start");
        markers.set ("NumCueNotes", "1");
        markers.set ("CueNote0Identifier", "1");
        markers.set ("CueNote0Text", "A note");

        juce::AiffAudioFormat aiffFormat;
        aiff.add ("mono16.aif", audioFile (aiffFormat, 44100.0, 1, 16));
        aiff.add ("stereo24-markers.aif", audioFile (aiffFormat, 48000.0, 2, 24, markers));

        juce::FlacAudioFormat flacFormat;
        flac.add ("mono16.flac", audioFile (flacFormat, 44100.0, 1, 16));
        flac.add ("stereo24.flac", audioFile (flacFormat, 96000.0, 2, 24));

        juce::OggVorbisAudioFormat oggFormat;
        ogg.add ("mono.ogg", audioFile (oggFormat, 44100.0, 1, 16));
        ogg.add ("stereo.ogg", audioFile (oggFormat, 48000.0, 2, 16));
    }

    void writeMapSeeds (const juce::File& folder)
    {
        const SeedFolder maps (folder, "midi_map"), xml (folder, "xml_nesting");
        testsupport::LayoutProcessor processor ("Seed");
        // Declared after the processor whose state it is given, so it is destroyed first.
        MidiMapManager map (processor.state);
        map.initialise();

        // Arming comes first, since the incoming message is what completes the assignment: the
        // first call below arms ct_n75_recirca_s and then delivers controller 20. learnNote does
        // the same with a note-on.
        const auto learnCc = [&] (const char* id, int cc) { map.armLearn (map.indexOfParameterId (id)); map.handleController (cc, 0, 0); };
        const auto learnNote = [&] (const char* id, int note) { map.armLearn (map.indexOfParameterId (id)); map.handleNote (note, true, 0); };
        learnCc ("ct_n75_recirca_s", 20);
        learnCc ("ct_n75_lforate_s", 21);
        learnNote ("ct_n75_hold_b", 36);
        learnNote ("ct_n75_pitch_s", 60);

        const auto file = n75fuzz::scratchFolder ("seeds").getChildFile ("Seed.n75midi");
        map.writeMapFile (file);
        maps.addFile ("map.n75midi", file);
        xml.addFile ("map.xml", file);
        file.deleteFile();
    }

    void writeTextFileSeeds (const juce::File& folder)
    {
        const SeedFolder footswitch (folder, "footswitch"), settings (folder, "settings"), recent (folder, "recent_loops"),
                         numbers (folder, "number_reader"), xml (folder, "xml_nesting");

        writeFootswitchFile (getFootswitchFile(), { 64, true, 2 });
        footswitch.addFile ("footswitch.txt", getFootswitchFile());

        // Removes settings left by earlier work, so that the seed holds what the next three calls
        // store. The file is deleted again once the binary seed is done, so nothing written here
        // stays behind as the program's settings.
        getGlobalSettingsFile().deleteFile();
        writeTooltipsSetting (false);
        writeBypassKeepRunningSetting (true);
        saveFavouritesList ({ "Lead.N75Preset", "Pads/Wide.N75Preset" });
        settings.addFile ("globals.settings", getGlobalSettingsFile());
        xml.addFile ("settings.xml", getGlobalSettingsFile());

        // The binary form JUCE's PropertiesFile also reads.
        auto options = makeGlobalSettingsOptions();
        // Changes this local copy of the options alone; the file goes to a scratch path and never
        // replaces the program's settings.
        options.storageFormat = juce::PropertiesFile::storeAsBinary;
        const auto binary = n75fuzz::scratchFolder ("seeds").getChildFile ("binary.settings");
        {
            // The inner block ends the object's life before its file is copied and deleted, so no
            // late save can bring the file back.
            juce::PropertiesFile properties (binary, options);
            properties.setValue (tooltipsSettingKey, juce::var (0));
            properties.setValue (favouritesSettingKey, "Lead.N75Preset");
            properties.saveIfNeeded();
        }
        settings.addFile ("binary.settings", binary);
        binary.deleteFile();
        getGlobalSettingsFile().deleteFile();

        // Starts from an empty list, so the seed depends only on the two paths added here, one of
        // them with a space in a folder name.
        getRecentLoopsFile().deleteFile();
        addToRecentLoops (juce::File ("/loops/One.wav"));
        addToRecentLoops (juce::File ("/loops/Two loops/Two.wav"));
        recent.addFile ("recent.txt", getRecentLoopsFile());
        getRecentLoopsFile().deleteFile();

        int n = 0;

        // Covers a plain fraction, a signed exponent, a value far beyond the range of a double
        // (about 1.8e308), a word for infinity, a leading blank and plus sign with a unit behind,
        // and more digits than a double can hold.
        for (const char* text : { "0.5", "-1.25e-3", "1e99999", "inf", " +7 dB", "3.000000000000000000001" })
            numbers.add ("number-" + juce::String (++n) + ".txt", juce::String (text));
    }

    // Decodes the bytes explicitly as UTF-8, since some seed texts contain characters outside
    // ASCII.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // The three presets go through one scratch file in turn, each copied before the next
    // overwrites it. They range from a full description to one with an empty note and no tags.
    void writeBankSeeds (const juce::File& folder, const PluginProcessor& processor)
    {
        const SeedFolder bank (folder, "bank_index"), search (folder, "search_text");
        const auto file = n75fuzz::scratchFolder ("seeds").getChildFile ("Bank.N75Preset");

        struct Described { const char* name; const char* note; juce::StringArray tags; };
        int n = 0;

        for (const auto& [name, note, tags] : { Described { "Warm Pad", "A slow, warm pad", { "pad", "warm" } },
                                               Described { "Lead 10", "Bright lead \xe2\x80\x94 \xe2\x80\x9cwide\xe2\x80\x9d", { "Lead", "#1", "\xc3\x89t\xc3\xa9" } },
                                               Described { "Plain", "", {} } })
        {
            auto preset = processor.capturePresetData (name, utf8 (note));
            preset.tags = tags;
            writePresetFile (file, preset, &processor);
            bank.addFile ("preset-" + juce::String (++n) + ".N75Preset", file);
        }

        file.deleteFile();
        // Plain text rather than a preset. Several lines differ from a neighbour in one detail
        // that matters to sorting and matching: letter case, 2 against 02, two blanks against one,
        // 007 against 7. The rest add a leading dot, a second dot and an accented folder.
        bank.add ("paths.txt", utf8 ("Pads/Wide 2.N75Preset\nPads/wide 10.N75Preset\npads/Wide 02.N75Preset\n"
                                     "\xc3\x89t\xc3\xa9/a.b.N75Preset\n.hidden\nA  B/x\nA B/x\n007 Bond\n7 Bond\n"));

        // The counter starts over, so the search seeds are numbered from 1 like the presets.
        n = 0;

        for (const char* text : { "warm pad", "#lead", "\xc3\x89t\xc3\xa9  # 10", "\xe2\x80\x9cwide\xe2\x80\x9d \xe2\x80\x94 2",
                                  "  Pads/Wide\t#" })
            search.add ("search-" + juce::String (++n) + ".txt", utf8 (text));
    }

    // Each parameter's own texts of its least, default and greatest value, after the two bytes
    // that pick the parameter the value chip edits and the mode switches (all off, all on).
    void writeTypedValueSeeds (const juce::File& folder, const PluginProcessor& processor)
    {
        // Three values times two mode bytes give up to six files per parameter. A default equal to
        // 0 or 1 repeats a name with the same content, which leaves four.
        const SeedFolder typed (folder, "typed_value");
        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            for (const float v : { 0.0f, parameters[i]->getDefaultValue(), 1.0f })
                for (const uint8_t modes : { 0, 7 })
                {
                    const auto text = parameters[i]->getText (v, 0);
                    juce::MemoryBlock bytes;
                    // The temporary array lives until the end of this statement, long enough
                    // because append copies its two bytes.
                    bytes.append (std::array<uint8_t, 2> { (uint8_t) i, modes }.data(), 2);
                    bytes.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
                    typed.add (juce::String (i) + "-" + juce::String (v) + "-" + juce::String (modes) + ".txt", bytes);
                }
    }

    void writeWindowSeeds (const juce::File& folder)
    {
        // A fresh processor, so the preset applied in writePresetAndStateSeeds has no effect here.
        // Both writers take it as const and can share it.
        PluginProcessor processor;
        writeBankSeeds (folder, processor);
        writeTypedValueSeeds (folder, processor);
    }
}

namespace n75fuzz
{
    // Can be run again on the same folder: seeds of the same name are replaced and other files
    // stay, so a seed that is renamed in the code leaves its old file behind.
    void writeSeeds (const juce::File& folder)
    {
        folder.createDirectory();
        writePresetAndStateSeeds (folder);
        writeLoopSeeds (folder);
        writeMapSeeds (folder);
        writeTextFileSeeds (folder);
        writeWindowSeeds (folder);
    }
}
