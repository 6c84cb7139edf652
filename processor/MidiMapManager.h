#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// MIDI learn and the two mapping tables of one plug-in instance: 128 controller slots and 128 note
// slots, each holding the index of the parameter it drives (-1 none). The audio thread reads the
// tables and completes learns in them; the message thread edits them, reads and writes the map
// files and merges the live tables into the "Current" file that all instances share.
//
// Every slot and every flag the audio thread touches is an independent atomic; the audio-thread
// calls take no lock, allocate nothing and never wait.

inline constexpr int midiMapSlotCount = 128;
inline constexpr const char* midiMapFileExtension = ".n75midi";
inline constexpr const char* midiMapRootTag = "N75MIDIMAP";

// Larger files are refused unread; a complete map is about 12 kB.
inline constexpr juce::int64 midiMapMaximumFileBytes = 1024 * 1024;

// True when controller cc may be learned and dispatched: 0..119, not CC 1 (the modulation wheel
// sets the glide time) and not the learned footswitch controller.
bool isMappableCc (int cc, int footswitchCc) noexcept;

// "C-1" for note 0, "C4" for 60, "G9" for 127 (sharps only); notes outside 0..127 are clamped.
juce::String midiNoteName (int note);

class MidiMapManager
{
public:
    using LiveTable = std::array<std::atomic<int>, midiMapSlotCount>;
    using Table = std::array<int, midiMapSlotCount>;

    explicit MidiMapManager (juce::AudioProcessorValueTreeState& state);

    MidiMapManager (const MidiMapManager&) = delete;
    MidiMapManager& operator= (const MidiMapManager&) = delete;

    // Builds the parameter list from the processor's parameters, then loads the Current map, else
    // the Default map. Writes nothing. Message thread, once, after the hooks are set.
    void initialise();

    //==============================================================================================
    // Audio thread.

    // A note-on completes an armed learn of a note-mappable parameter (or records a conflict and
    // stays armed); otherwise it is dispatched. Note-offs and notes outside 0..127 do nothing.
    void handleNote (int note, bool isNoteOn, int samplePos) noexcept;

    // A controller completes an armed learn and is then dispatched at once.
    void handleController (int cc, int value, int samplePos) noexcept;

    // The setParameter hook when set, else the parameter's setValueNotifyingHost.
    void applyMappedValue (juce::AudioProcessorParameter* parameter, float normalisedValue) noexcept;

    //==============================================================================================
    // Any thread: atomics and the lists fixed by initialise.

    void armLearn (int paramIndex) noexcept;            // a negative index disarms
    void cancelLearn() noexcept;
    bool isLearning (int paramIndex) const noexcept;

    int getCcForParameter (int paramIndex) const noexcept;      // lowest CC holding it, else -1
    int getNoteForParameter (int paramIndex) const noexcept;    // lowest note holding it, else -1

    int indexOfParameterId (const juce::String& id) const noexcept;   // exact match, else -1
    juce::String getParameterName (int paramIndex) const;             // empty when out of range
    juce::String getParameterId (int paramIndex) const;
    int getNumParameters() const noexcept { return (int) parameters.size(); }

    // The seven switches, the trigger and the pitch may be played from notes; everything from CCs.
    bool isNoteMappable (int paramIndex) const noexcept;
    bool isPitchParameter (int paramIndex) const noexcept;

    // The first parameter other than paramIndex that already occupies note in table: one on that
    // very note, or the pitch parameter within 12 semitones of it. -1 when the note is free.
    int findNoteConflict (const LiveTable& table, int note, int paramIndex) const noexcept;
    int findNoteConflict (const Table& table, int note, int paramIndex) const noexcept;

    //==============================================================================================
    // Message thread.

    void unmapParameter (int paramIndex);   // from both tables; raises dirty when one was removed

    // Removes one mapping: the slot of that controller or note, when it still holds paramIndex
    // (a learn may have replaced it meanwhile). The parameter's other mappings stay. Raises dirty
    // and answers true when the slot was cleared.
    bool removeCcMapping (int cc, int paramIndex);
    bool removeNoteMapping (int note, int paramIndex);
    void clearAll();                        // dirty unchanged
    void clearAllAndMarkDirty();

    // (cc or note, parameter index) of every used slot, ascending.
    std::vector<std::pair<int, int>> getCcMappings() const;
    std::vector<std::pair<int, int>> getNoteMappings() const;

    // The text of the last refused note learn, once; empty when there is none.
    juce::String takeConflictMessage();

    //==============================================================================================
    // Map files (message thread). A refused file changes nothing; errorOut, when given, receives a
    // sentence saying why.

    // Reads a map into two tables, dropping entries that are out of range, unknown, not allowed on
    // a note or colliding with an earlier note entry. False, with the tables untouched, for a file
    // that cannot be read, is too large, is not XML or has another root element.
    bool parseMapFile (const juce::File& file, Table& ccTable, Table& noteTable,
                       juce::String* errorOut = nullptr) const;

    // Replaces the live tables with the file's map and raises dirty, so the next flush writes it.
    bool loadFromFile (const juce::File& file, juce::String* errorOut = nullptr);

    // Writes the live tables through a temporary file; a failed write leaves the old file.
    bool writeMapFile (const juce::File& file) const;

    // When dirty: merges the live tables into the Current file (this instance's edits win, other
    // instances' edits are adopted) and writes it. A failed write keeps the edits pending. True
    // when nothing needed writing or the write succeeded.
    bool saveCurrentIfChanged();

    bool saveCurrentAsDefault() const;   // the live tables to the Default file
    bool clearDefaultFile() const;       // deletes the Default file; a missing one is no error

    static juce::File getMapFolder();
    static juce::File getDefaultFile();
    static juce::File getCurrentFile();

    //==============================================================================================
    // The main panel drives learnActive with its MIDI LEARN key; the manager never reads it.
    std::atomic<bool> learnActive { false };

    // The tables as last read from or written to the Current file: the base of the merge.
    Table savedCcToParam {};
    Table savedNoteToParam {};

    juce::AudioProcessorValueTreeState& apvts;

    // The mappable parameters (every parameter but "ct_n75_infodump_b", in layout order); the
    // position in these lists is the parameter index of every table.
    std::vector<juce::AudioProcessorParameter*> parameters;
    std::vector<juce::String> parameterIds;
    std::vector<juce::String> parameterNames;

    LiveTable ccToParam;
    LiveTable noteToParam;

    std::array<int, midiMapSlotCount> lastCcValue {};   // audio thread only

    // A refused note learn: written target and param first, note last; read note first.
    std::atomic<int> conflictNote { -1 };
    std::atomic<int> conflictParam { -1 };
    std::atomic<int> conflictTarget { -1 };

    std::atomic<int> learnTarget { -1 };
    std::atomic<bool> dirty { false };

    // Hooks set by the processor before initialise.
    std::function<int()> footswitchCc;                                              // -1 none
    std::function<void (juce::AudioProcessorParameter*, float)> setParameter;      // any thread
    std::function<bool (const juce::String&, int, int)> switchEvent;               // id, value, samplePos

private:
    enum class Role : std::uint8_t
    {
        controllerOnly,
        noteSwitch,
        trigger,
        pitch
    };

    // Set on the message thread while it reads or republishes the live tables as a whole; the audio
    // thread then leaves an armed learn for a later message instead of writing slots underneath.
    class ScopedLearnPause
    {
    public:
        explicit ScopedLearnPause (const MidiMapManager& m) noexcept;
        ~ScopedLearnPause();
        ScopedLearnPause (const ScopedLearnPause&) = delete;
        ScopedLearnPause& operator= (const ScopedLearnPause&) = delete;

    private:
        const MidiMapManager& manager;
    };

    template <typename TableType>
    int findConflictIn (const TableType& table, int note, int paramIndex) const noexcept;

    Role roleOf (int paramIndex) const noexcept;
    bool beginAudioLearn() noexcept;
    void endAudioLearn() noexcept;
    void learnNote (int target, int note) noexcept;
    void completeLearn (LiveTable& table, int slotIndex, int target) noexcept;
    void dispatchNote (int note, int samplePos) noexcept;

    bool removeMapping (LiveTable& table, int slotIndex, int paramIndex);

    Table snapshot (const LiveTable& table) const noexcept;
    void publish (LiveTable& table, const Table& values) noexcept;

    // Carries the slots in which mine differs from base into theirs, clearing what they collide with.
    void mergeEdits (const Table& baseCc, const Table& baseNote, const Table& mineCc, const Table& mineNote,
                     Table& theirCc, Table& theirNote) const noexcept;

    bool writeTables (const juce::File& file, const Table& ccTable, const Table& noteTable) const;

    std::vector<Role> roles;
    mutable std::atomic<bool> learnPaused { false };
    std::atomic<bool> audioLearnBusy { false };
};
