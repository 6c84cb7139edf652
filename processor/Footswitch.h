#pragma once

#include "processor/SwitchEvents.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstddef>
#include <optional>

// The MIDI footswitch: one learned controller that drives REPEAT HOLD, MUTE, DELAY BYPASS or the
// TRIGGER PAD, its learn window, and the file "Footswitch.txt" that every instance shares.

// What the pedal drives.
namespace FootswitchTarget
{
    inline constexpr int hold = 0;           // REPEAT HOLD
    inline constexpr int mute = 1;           // MUTE
    inline constexpr int delayBypass = 2;    // DELAY BYPASS
    inline constexpr int triggerPad = 3;     // TRIGGER PAD
}

// The settings kept in the file. The defaults are "no footswitch".
struct FootswitchSettings
{
    int cc = -1;              // the learned controller 0..127; -1 when none
    bool latching = false;    // learned as a latching pedal (the pedal position is the switch state)
    int target = FootswitchTarget::hold;

    bool operator== (const FootswitchSettings&) const = default;
};

//==================================================================================================
// The file: "cc=", "latching=" and "target=" lines with decimal integers, CR LF line ends.

// Application Support/Corvane Tessly/N75 Skylane/Footswitch.txt below the user's application data folder.
juce::File getFootswitchFile();

// Files larger than this are not ours and are not read.
inline constexpr std::size_t maxFootswitchFileBytes = 4096;

// "cc=<cc>\r\nlatching=<0|1>\r\ntarget=<target>\r\n".
juce::String formatFootswitchText (const FootswitchSettings& settings);

// The settings in a file's bytes, or nothing when they are malformed: each of the three keys must
// appear (in any order, on lines ended by CR LF, LF or CR; a later line overrides an earlier one)
// and every one of their lines must hold a decimal integer in range (cc -1..127, latching 0 or 1,
// target 0..3) with nothing but blanks around it. Other lines are ignored.
std::optional<FootswitchSettings> parseFootswitchText (const char* data, std::size_t size);

// The settings in file; "no footswitch" when it is missing, not a regular file, larger than
// maxFootswitchFileBytes, unreadable or malformed. Never changes the file.
FootswitchSettings readFootswitchFile (const juce::File& file);

// Writes the settings through a temporary file in the same folder that then replaces file, so a
// failed write leaves the previous file as it was. Creates the folder when missing. False on failure.
bool writeFootswitchFile (const juce::File& file, const FootswitchSettings& settings);

//==================================================================================================
// The footswitch of one plug-in instance. The settings and the learn state are atomics: the
// message thread starts and ends the learn, loads, saves and sets the target; the audio thread
// scans each render piece's MIDI. Nothing on the audio side allocates, locks or waits.
class Footswitch
{
public:
    static constexpr float learnWindowSeconds = 2.0f;

    explicit Footswitch (juce::File settingsFile = getFootswitchFile());

    //==============================================================================================
    // Settings, any thread.
    FootswitchSettings getSettings() const noexcept;
    void setSettings (const FootswitchSettings& settings) noexcept;    // out-of-range values are ignored
    int getCc() const noexcept;                                        // -1 when none is learned
    int getTarget() const noexcept;
    void setTarget (int newTarget) noexcept;                           // 0..3; anything else is ignored

    //==============================================================================================
    // The file, message thread.
    void load();         // the file's settings, or "no footswitch"
    bool save() const;   // false when the file could not be written (the settings stay in memory)
    const juce::File& getFile() const noexcept { return file; }

    //==============================================================================================
    // Learning, message thread.

    // Opens a learn window of 2 s of rendered audio: the first controller seen (other than 1 and
    // 120..127) becomes the candidate and its press edges are counted; the pedal does not act.
    void startLearn() noexcept;

    // Ends the window. With a controller and at least one press edge, it becomes the footswitch,
    // latching when exactly one press was counted, and is saved; answers the message to show
    // (which says so when the file could not be written).
    juce::String finishLearn();

    bool isLearning() const noexcept { return learnTime.load() > 0.0f; }

    // Forgets the controller's last value (a MIDI channel change), so the next press is an edge.
    void resetLastValue() noexcept;

    //==============================================================================================
    // Audio thread, once per render piece: the piece's controller messages learn the pedal or
    // become switch flips and pad triggers in events; the learn window counts the piece's length.
    void scan (const juce::MidiBuffer& midi, const MidiPieceWindow& window, double sampleRate,
               SwitchEventTable& events) noexcept;

private:
    void act (int value, int position, SwitchEventTable& events) noexcept;

    const juce::File file;

    std::atomic<int> cc { -1 };
    std::atomic<bool> latching { false };
    std::atomic<int> target { FootswitchTarget::hold };

    std::atomic<float> learnTime { 0.0f };    // seconds left; learning while above 0
    std::atomic<int> learnPresses { 0 };
    std::atomic<int> learnCc { -1 };
    std::atomic<int> lastValue { 0 };         // 0..127, for edge detection
};
