#pragma once

#include "storage/Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

// Presets: the in-memory record, the ".N75Preset" file (JUCE's binary XML container, see
// BinaryXml.h, around an "N75" element of "PARAM" and "EXTRA" children), its reader and writer,
// the safe save every preset write goes through, the in-place rewrite of a preset's texts and the
// window width kept in the bank's Default preset.
//
// No function here throws. Readers answer false or none and leave their output unchanged; writers
// answer false and leave the file on disk byte for byte as it was, with no temporary file left.
// The readers keep no shared mutable state: the message thread and the browser's poll thread read
// presets at the same time. Writes belong to the message thread.
//
// The processor is only ever seen as a juce::AudioProcessor, so this library needs nothing of the
// plug-in's own processor.

namespace PresetKeys
{
    inline constexpr const char* root = "N75";
    inline constexpr const char* param = "PARAM";
    inline constexpr const char* extra = "EXTRA";
    inline constexpr const char* presetName = "n75_presetname";
    inline constexpr const char* presetNote = "n75_presetnote";
    inline constexpr const char* presetTags = "n75_presettags";
    inline constexpr const char* versionCode = "ct_n75_versioncode";
    inline constexpr const char* windowWidth = "ct_n75_wwidth";
}

inline constexpr int presetFormatNumber = 1;
inline constexpr int currentVersionCode = 0x010100;    // 1.1.0 as major * 65536 + minor * 256 + patch

// The window widths the Default may carry.
inline constexpr int minStoredWindowWidth = 571;
inline constexpr int maxStoredWindowWidth = 2284;

// Largest preset file read or written: a real preset is a few kilobytes, and a reader that took
// any size could be made to exhaust memory on both threads that read the bank.
inline constexpr juce::int64 maxPresetFileBytes = 1 << 20;

// One preset, or a captured set of values. Copy and move are member-wise.
struct PresetData
{
    juce::String name;                                  // from a file: the file name without extension
    juce::String note;                                  // the description
    juce::StringArray tags;                             // in stored order
    juce::int32 fmt = presetFormatNumber;               // as read; the writer always writes 1
    bool applyMode = false;                             // never stored: for the browser's rename path
    juce::int32 channelMode = 0;                        // never stored: 0 none, 1 MID, 2 SIDE, 3 L, 4 R
    std::map<juce::String, float> values;               // parameter ID to value in its own units
    std::map<juce::String, juce::String> extras;        // further EXTRA entries; none defined yet
};

//==================================================================================================
// Files.

// Reads a preset. False, with out unchanged, for anything that is not a readable "N75" preset;
// whyRefused then says why in one sentence naming the file. With Links::refuse a symbolic link
// in the file's place is refused too: the bank's walk lists no links, so neither does it read one
// that took a listed file's place.
bool readPresetFile (const juce::File& file, PresetData& out);
bool readPresetFile (const juce::File& file, PresetData& out, juce::String& whyRefused,
                     platform::Links links = platform::Links::follow);

// Writes the whole preset through the safe save, creating missing folders. With a processor each
// value is written with the decimals of its parameter's step, else as JUCE writes a double.
// Values that are not finite are left out (they would read back as missing anyway). Rewriting the
// Default keeps the window width stored in it.
bool writePresetFile (const juce::File& file, const PresetData& data, const juce::AudioProcessor* processor);

// The root element of a preset file, of any name. None for a missing path or a folder, an empty
// file, one larger than maxPresetFileBytes, one that cannot be read whole, and any container or
// XML that readBinaryXml refuses (nesting deeper than 64 levels among them).
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, juce::String& whyRefused,
                                                 platform::Links links = platform::Links::follow);

// The safe save: refuses a target checkPresetWritable refuses, and a result larger than
// maxPresetFileBytes; writes a temporary sibling "<name>_temp<hex><extension>", flushes it to
// disk, checks its size and renames it over the target in one step. On every failure the target
// is untouched and the temporary file removed.
bool writePresetXml (const juce::File& file, const juce::XmlElement& root);

// Empty when file may be written; else the sentence for a folder standing in its place or a
// read-only file.
juce::String checkPresetWritable (const juce::File& file);

// Rewrite texts of an existing preset, keeping every other child and value text as stored.
// rewritePresetMetadata sets the name, note and tags; updatePresetNoteAndTags the note (without
// channel-mode marks) and tags.
bool rewritePresetMetadata (const juce::File& file, const PresetData& data);
bool updatePresetNoteAndTags (const juce::File& file, const juce::String& note, const juce::StringArray& tags);

// The first EXTRA child of root with this id gets value, later ones with it are removed; without
// one, a new EXTRA child is appended last.
void setExtraEntry (juce::XmlElement& root, const juce::String& id, const juce::String& value);
void setExtraEntry (juce::XmlElement& root, const juce::String& id, int value);

//==================================================================================================
// The Default preset (getDefaultPresetFile in PresetBank.h).

// Stores a width of 571..2284 into the Default, creating a Default that holds only a note and the
// width when there is none. False for a width outside that range or a failed write.
bool storeDefaultWindowWidth (int width);

// The width stored in the Default, 0 when there is none or it lies outside 571..2284.
int readDefaultWindowWidth();

// The message for a failed write of the Default.
juce::String describeDefaultWriteError (const juce::File& file);

//==================================================================================================
// Value texts.

// Decimals a step (or range start) of x needs: 0 to 6, or -1 when six do not represent it.
int decimalsForStep (double x) noexcept;

// x rounded (halves away from zero) to n decimals, written with exactly n decimals; never "-0".
juce::String formatValueWithDecimals (double x, int n);

// x with six decimals, trailing zeros and a trailing point removed.
juce::String formatValueTrimmed (double x);

// The PARAM text of value: from the parameter's range when given, else as JUCE writes a double.
juce::String formatParameterValueText (float value, const juce::RangedAudioParameter* parameter);

// A stored number (of a preset or a host state) as a float: false, with result untouched, for one
// that is not finite or lies beyond the float range; such a value counts as missing.
bool toFiniteFloat (double x, float& result) noexcept;

// The ranged parameter of processor with this parameter ID, or null.
juce::RangedAudioParameter* findRangedParameter (const juce::AudioProcessor& processor, const juce::String& id);

//==================================================================================================
// Versions.

// The current ID for a stored parameter ID (no ID has been renamed yet). Any thread.
juce::String mapLegacyParameterId (const juce::String& id);

// The element's "ct_n75_versioncode" attribute as an integer; below 1, or missing, gives 0.
int readVersionCodeAttribute (const juce::XmlElement& element);

namespace n75p
{
    // Access to stored values for the version migration, over a host state or a preset.
    class StoredValues
    {
    public:
        virtual ~StoredValues() = default;
        virtual double get (const juce::String& id, double defaultValue) const = 0;
        virtual void set (const juce::String& id, double value) = 0;    // non-finite values are ignored
        virtual bool has (const juce::String& id) const = 0;
    };

    // The "PARAM" children (attributes "id" and "value") of a state element; set adds a missing one.
    class SessionValues final : public StoredValues
    {
    public:
        explicit SessionValues (juce::XmlElement& stateElement) noexcept : state (stateElement) {}

        double get (const juce::String& id, double defaultValue) const override;
        void set (const juce::String& id, double value) override;
        bool has (const juce::String& id) const override;

    private:
        juce::XmlElement* find (const juce::String& id) const;
        juce::XmlElement& state;
    };

    // The values map of a preset.
    class PresetValues final : public StoredValues
    {
    public:
        explicit PresetValues (std::map<juce::String, float>& presetValues) noexcept : values (presetValues) {}

        double get (const juce::String& id, double defaultValue) const override;
        void set (const juce::String& id, double value) override;
        bool has (const juce::String& id) const override;

    private:
        std::map<juce::String, float>& values;
    };
}

// Brings values stored by an older version up to date. No migration exists yet.
void migrateForVersionCode (int versionCode, n75p::StoredValues& values);
