#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

// Timed switch events: MIDI notes, MIDI controllers and the footswitch flip the five performance
// switches, fire the pad and move the pitch slider at exact sample positions. The render routine
// collects them per render call in a fixed table and splits its piece at their positions.
// Everything here runs on the audio thread, allocates nothing and takes no lock.

// What an event changes in the engine's snapshot, and what its value holds.
namespace SwitchTarget
{
    inline constexpr int trigger = 0;        // fire the pad voice; value 0
    inline constexpr int pitch = 1;          // pitch slider; value in semitones, -12..12
    inline constexpr int hold = 2;           // REPEAT HOLD; value 1 on, 0 off (as the ones below)
    inline constexpr int mute = 3;           // MUTE
    inline constexpr int delayBypass = 4;    // DELAY BYPASS
    inline constexpr int sidechain = 5;      // S/C
    inline constexpr int reverse = 6;        // REVERSE

    inline constexpr int firstSwitch = hold;
    inline constexpr int numSwitches = 5;    // hold .. reverse
}

struct SwitchEvent
{
    int32_t samplePos = 0;    // inside the current render piece, 0..n-1
    int32_t target = 0;       // SwitchTarget
    double value = 0.0;

    bool operator== (const SwitchEvent&) const = default;
};

// The event target of a performance switch's parameter ID (SwitchTarget::hold .. reverse); -1 for
// any other ID, the pad and the pitch slider included.
int getSwitchEventTarget (const juce::String& parameterId) noexcept;

// What SwitchEventTable::queueById did with a MIDI map action.
enum class SwitchQueueResult
{
    notHandled,        // not one of ours, or the table was full: the MIDI map sets the parameter itself
    queued,            // listed (a switch flip or a pad trigger)
    pitchQueued,       // listed; the host's pitch parameter should follow through the change queue
    triggerDeferred    // the table was full: the pad fires at the start of the next render call
};

// The events of one render call, at most 256, with the on/off state of the five switches as seen
// inside the call. When the table is full further events are dropped, but the switch states they
// carry still change.
class SwitchEventTable
{
public:
    static constexpr int capacity = 256;

    // Start of a render call: no events, nothing changed, the five states from the mirrors.
    void reset (bool hold, bool mute, bool delayBypass, bool sidechain, bool reverse) noexcept
    {
        count = 0;
        statesChanged = false;
        states = { hold, mute, delayBypass, sidechain, reverse };
    }

    // Appends one event; false (and nothing listed) when the table is full.
    bool append (int samplePos, int target, double value) noexcept;

    // A flip of switch target (hold .. reverse) to on at samplePos: the state always changes and
    // counts as a change; the event is listed while there is room. Other targets are ignored.
    void pushSwitch (int target, bool on, int samplePos) noexcept;

    // A MIDI map action on parameterId at samplePos. A switch flips its state inside the call,
    // the pad is listed as a trigger, the pitch slider is listed with value (semitones). When the
    // table is full nothing is listed and no state changes: the pad answers triggerDeferred,
    // everything else notHandled.
    SwitchQueueResult queueById (const juce::String& parameterId, int value, int samplePos) noexcept;

    // State of switch target (hold .. reverse) inside the call; false for other targets.
    bool getState (int target) const noexcept;
    bool haveStatesChanged() const noexcept { return statesChanged; }

    int size() const noexcept { return count; }
    bool isFull() const noexcept { return count >= capacity; }
    const SwitchEvent& operator[] (int index) const noexcept { return events[(size_t) index]; }
    const SwitchEvent* begin() const noexcept { return events.data(); }
    const SwitchEvent* end() const noexcept { return events.data() + count; }

    // The value of the last listed pitch event (the slider's position at the end of the call);
    // false when none is listed.
    bool getLastPitch (double& semitones) const noexcept;

private:
    std::array<SwitchEvent, capacity> events {};
    int count = 0;
    std::array<bool, SwitchTarget::numSwitches> states {};
    bool statesChanged = false;
};

// Which MIDI events of the host block belong to one render piece, and where in it they land; the
// footswitch scan and the MIDI dispatch share it.
struct MidiPieceWindow
{
    int pieceOffset = 0;        // host-block position of the piece's first sample
    int pieceLength = 0;        // n
    int hostBlockLength = 0;
    int midiChannel = 0;        // 0: every channel; 1..16: that channel only (system messages dropped)

    // The message's position inside the piece, min (position, n - 1) and 0 when n < 2; -1 when the
    // message is longer than 3 bytes, fails the channel filter, or belongs to another piece. The
    // last piece also takes the messages placed beyond the end of the host block.
    int place (const juce::MidiMessageMetadata& message) const noexcept;
};
