/*
 * Turns one MIDI controller into switch events and keeps its settings in a small text file.
 * Learning is started and finished on the message thread while scan runs on the audio thread, and
 * the two share atomics instead of a lock. Within one call, scan either feeds the learn window or
 * passes the pedal's values to act; both use lastValue to spot crossings of 64. A learn session
 * runs from startLearn through the scans to finishLearn, which stores and saves the result.
 */
#include "processor/Footswitch.h"

#include "storage/Platform.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

juce::File getFootswitchFile()
{
    return platform::footswitchFile();
}

namespace
{
    // -1 equals no MIDI controller number, so a pedal set to it reacts to nothing.
    bool isValidCc (int cc) noexcept          { return cc >= -1 && cc <= 127; }
    bool isValidTarget (int target) noexcept  { return target >= FootswitchTarget::hold && target <= FootswitchTarget::triggerPad; }

    bool isBlank (char c) noexcept { return c == ' ' || c == '\t'; }

    // A decimal integer with optional blanks around it and an optional sign, nothing else. Digits
    // beyond any value the file may hold stop counting, so a long number is out of range, never
    // wrapped.
    std::optional<int> parseBoundedInteger (std::string_view text) noexcept
    {
        size_t i = 0;

        while (i < text.size() && isBlank (text[i]))
            ++i;

        bool negative = false;

        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';

        const auto firstDigit = i;
        int value = 0;

        // The cap at each step keeps the next product well inside an int, at most 100000 * 10 + 9.
        // "4294967360" thus ends at 100000 and fails the range test instead of wrapping to 64.
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = std::min (value * 10 + (text[i] - '0'), 100000);

        if (i == firstDigit)
            return std::nullopt;

        while (i < text.size() && isBlank (text[i]))
            ++i;

        if (i != text.size())
            return std::nullopt;

        return negative ? -value : value;
    }

    bool startsWith (std::string_view line, std::string_view prefix) noexcept
    {
        return line.substr (0, prefix.size()) == prefix;
    }
}

juce::String formatFootswitchText (const FootswitchSettings& settings)
{
    return "cc=" + juce::String (settings.cc) + "\r\n"
         + "latching=" + juce::String (settings.latching ? 1 : 0) + "\r\n"
         + "target=" + juce::String (settings.target) + "\r\n";
}

std::optional<FootswitchSettings> parseFootswitchText (const char* data, std::size_t size)
{
    if (data == nullptr || size > maxFootswitchFileBytes)
        return std::nullopt;

    std::string_view text (data, size);

    // A byte-order mark left by a text editor.
    if (startsWith (text, "\xef\xbb\xbf"))
        text.remove_prefix (3);

    std::optional<int> cc, latching, target;

    while (! text.empty())
    {
        // Either line-end character closes a line, so "\r\n" yields an extra empty line, which
        // matches no key. Both min calls cover a last line without a line end, where nothing may
        // be removed past the end of the text.
        const auto end = std::min (text.find_first_of ("\r\n"), text.size());
        const auto line = text.substr (0, end);
        text.remove_prefix (std::min (end + 1, text.size()));

        std::optional<int>* field = nullptr;

        if (startsWith (line, "cc="))
            field = &cc;
        else if (startsWith (line, "latching="))
            field = &latching;
        else if (startsWith (line, "target="))
            field = &target;
        else
            continue;

        const auto value = parseBoundedInteger (line.substr (line.find ('=') + 1));

        // One malformed number refuses the whole file, even if the same key follows again further
        // down; among well-formed repeats the last one counts.
        if (! value.has_value())
            return std::nullopt;

        *field = value;
    }

    if (! cc || ! latching || ! target || ! isValidCc (*cc) || (*latching != 0 && *latching != 1) || ! isValidTarget (*target))
        return std::nullopt;

    return FootswitchSettings { *cc, *latching == 1, *target };
}

FootswitchSettings readFootswitchFile (const juce::File& file)
{
    // The platform's reader never waits on a named pipe or a device; only a regular file is read.
    const auto read = platform::readFileBytes (file, maxFootswitchFileBytes);

    if (read.status != platform::ReadStatus::read)
        return {};

    return parseFootswitchText (static_cast<const char*> (read.bytes.getData()), read.bytes.getSize())
               .value_or (FootswitchSettings {});
}

bool writeFootswitchFile (const juce::File& file, const FootswitchSettings& settings)
{
    // Renaming onto a folder would fail only after the temporary file's retries.
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const auto text = formatFootswitchText (settings).toStdString();
    return platform::replaceFileWithData (file, text.data(), text.size());
}

//==================================================================================================
Footswitch::Footswitch (juce::File settingsFile) : file (std::move (settingsFile)) {}

FootswitchSettings Footswitch::getSettings() const noexcept
{
    return { cc.load(), latching.load(), target.load() };
}

void Footswitch::setSettings (const FootswitchSettings& settings) noexcept
{
    // Out-of-range numbers are ignored one by one: a cc of 200 leaves the old controller but still
    // takes the new latching mode.
    if (isValidCc (settings.cc))
        cc.store (settings.cc);

    latching.store (settings.latching);
    setTarget (settings.target);
}

int Footswitch::getCc() const noexcept       { return cc.load(); }
int Footswitch::getTarget() const noexcept   { return target.load(); }

void Footswitch::setTarget (int newTarget) noexcept
{
    if (isValidTarget (newTarget))
        target.store (newTarget);
}

void Footswitch::load()
{
    setSettings (readFootswitchFile (file));
}

bool Footswitch::save() const
{
    return writeFootswitchFile (file, getSettings());
}

//==================================================================================================
void Footswitch::startLearn() noexcept
{
    learnPresses.store (0);
    learnCc.store (-1);
    lastValue.store (0);
    learnTime.store (learnWindowSeconds);    // last: the audio thread sees a clean window
}

juce::String Footswitch::finishLearn()
{
    // The window closes before the results are read, so later scans stop counting. lastValue at 0
    // lets the pedal's next high value count as a press.
    learnTime.store (0.0f);
    lastValue.store (0);

    // Presses first: the audio thread names the controller before it counts a press of it.
    const auto presses = learnPresses.load();
    const auto learned = learnCc.load();

    if (presses <= 0 || learned < 0)
        return "No footswitch detected. Try again.";

    cc.store (learned);
    // Pressed twice, a momentary pedal sends 127, 0, 127, 0 and rises twice; a latching one sends
    // 127, then 0, and rises once. More than one rise therefore means momentary.
    latching.store (presses == 1);

    const juce::String detected = "Footswitch detected: CC " + juce::String (learned)
                                + (presses > 1 ? " (momentary)" : " (latching)");

    if (! save())
        return detected + ", but " + file.getFileName()
             + " could not be written, so other instances and the next session will not know it.";

    return detected;
}

void Footswitch::resetLastValue() noexcept
{
    lastValue.store (0);
}

//==================================================================================================
void Footswitch::scan (const juce::MidiBuffer& midi, const MidiPieceWindow& window, double sampleRate,
                       SwitchEventTable& events) noexcept
{
    const bool learning = learnTime.load() > 0.0f;
    const int pedal = cc.load();

    // The test below masks off the channel bits, so the pedal is heard on any MIDI channel.
    for (const auto message : midi)
    {
        // Complete controller messages only.
        if (message.numBytes != 3 || (message.data[0] & 0xf0) != 0xb0)
            continue;

        const auto position = window.place (message);

        if (position < 0)
            continue;

        const int controller = message.data[1];
        const int value = message.data[2];

        if (learning)
        {
            // The modulation wheel and the channel-mode messages are never a pedal.
            if (controller == 1 || controller >= 120)
                continue;

            auto candidate = learnCc.load();

            // The first controller that qualifies stays the candidate for the session; others are
            // ignored until startLearn clears it.
            if (candidate < 0)
            {
                learnCc.store (controller);
                candidate = controller;
            }

            if (controller != candidate)
                continue;

            // Values of 0, 40, 70, 127, 10, 90 count as two presses, at 70 and at 90.
            if (value >= 64 && lastValue.load() < 64)
                learnPresses.fetch_add (1);

            lastValue.store (value);
        }
        else if (controller == pedal)
        {
            act (value, position, events);
        }
    }

    if (learning)
    {
        // The window counts rendered audio. A finish or a new start from the message thread
        // since the load above wins over this step.
        auto left = learnTime.load();

        if (left > 0.0f)
        {
            // 480 samples at 48000 Hz take 0.01 s off the window. The floor of 1 avoids a division
            // by zero when no sample rate is set.
            const auto step = (float) (window.pieceLength / std::max (sampleRate, 1.0));
            learnTime.compare_exchange_strong (left, std::max (0.0f, left - step));
        }
    }
}

void Footswitch::act (int value, int position, SwitchEventTable& events) noexcept
{
    // The exchange keeps the new value for the next message and returns the old one, so repeats on
    // the same side of 64 do nothing.
    const auto previous = lastValue.exchange (value);
    const bool rising = value >= 64 && previous < 64;
    const bool falling = value < 64 && previous >= 64;
    const bool isLatching = latching.load();
    const auto drives = target.load();

    if (drives == FootswitchTarget::triggerPad)
    {
        // A latching pedal changes value once per press, alternately up and down, so both edges
        // fire the pad. A momentary one also falls on release, which must not fire it again.
        if (rising || (isLatching && falling))
            events.append (position, SwitchTarget::trigger, 0.0);

        return;
    }

    if (! isValidTarget (drives))
        return;

    // The sum relies on SwitchTarget listing its switches from hold on in the same order as
    // FootswitchTarget, so the pad and invalid targets must be dealt with before it.
    const auto switchTarget = SwitchTarget::hold + drives;

    // A latching pedal dictates the state, on at a rise and off at a fall. A momentary one flips
    // the present state on each press, and its release is ignored.
    if (isLatching)
    {
        if (rising || falling)
            events.pushSwitch (switchTarget, rising, position);
    }
    else if (rising)
    {
        events.pushSwitch (switchTarget, ! events.getState (switchTarget), position);
    }
}
