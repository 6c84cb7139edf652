/*
 * Records switch flips, triggers and pitch changes as events with a sample position, in the order
 * they arrive, and works out where a MIDI message falls within one piece of a host block. A
 * parameter ID is mapped to a target number, and the table keeps each switch's state beside its
 * events, so a further flip starts from the latest one.
 */
#include "processor/SwitchEvents.h"

#include "processor/ParameterLayout.h"

#include <algorithm>

int getSwitchEventTarget (const juce::String& parameterId) noexcept
{
    if (parameterId == ParamIds::hold)         return SwitchTarget::hold;
    if (parameterId == ParamIds::mute)         return SwitchTarget::mute;
    if (parameterId == ParamIds::delayBypass)  return SwitchTarget::delayBypass;
    if (parameterId == ParamIds::sidechain)    return SwitchTarget::sidechain;
    if (parameterId == ParamIds::reverse)      return SwitchTarget::reverse;
    return -1;
}

//==================================================================================================
namespace
{
    bool isSwitchTarget (int target) noexcept
    {
        return target >= SwitchTarget::firstSwitch && target < SwitchTarget::firstSwitch + SwitchTarget::numSwitches;
    }
}

bool SwitchEventTable::append (int samplePos, int target, double value) noexcept
{
    if (isFull())
        return false;

    events[(size_t) count++] = { samplePos, target, value };
    return true;
}

void SwitchEventTable::pushSwitch (int target, bool on, int samplePos) noexcept
{
    if (! isSwitchTarget (target))
        return;

    states[(size_t) (target - SwitchTarget::firstSwitch)] = on;
    statesChanged = true;
    append (samplePos, target, on ? 1.0 : 0.0);
}

SwitchQueueResult SwitchEventTable::queueById (const juce::String& parameterId, int value, int samplePos) noexcept
{
    const bool isTrigger = parameterId == ParamIds::triggerFire;

    // Checked before anything is flipped, so a refused switch keeps its state. A trigger gets its
    // own result, which lets the caller tell it from the rest.
    if (isFull())
        return isTrigger ? SwitchQueueResult::triggerDeferred : SwitchQueueResult::notHandled;

    if (isTrigger)
    {
        append (samplePos, SwitchTarget::trigger, 0.0);
        return SwitchQueueResult::queued;
    }

    if (const auto target = getSwitchEventTarget (parameterId); target >= 0)
    {
        // The passed value is ignored for a switch: each call flips it, so two calls on an off
        // switch queue 1.0, then 0.0.
        pushSwitch (target, ! getState (target), samplePos);
        return SwitchQueueResult::queued;
    }

    if (parameterId == ParamIds::pitch)
    {
        append (samplePos, SwitchTarget::pitch, (double) value);
        return SwitchQueueResult::pitchQueued;
    }

    return SwitchQueueResult::notHandled;
}

bool SwitchEventTable::getState (int target) const noexcept
{
    // The range test comes first and guards the index; a target that is no switch reads as off.
    return isSwitchTarget (target) && states[(size_t) (target - SwitchTarget::firstSwitch)];
}

bool SwitchEventTable::getLastPitch (double& semitones) const noexcept
{
    // Searched from the end, so the pitch appended last wins; without one, semitones is left
    // untouched.
    for (int i = count; --i >= 0;)
    {
        if (events[(size_t) i].target == SwitchTarget::pitch)
        {
            semitones = events[(size_t) i].value;
            return true;
        }
    }

    return false;
}

//==================================================================================================
int MidiPieceWindow::place (const juce::MidiMessageMetadata& message) const noexcept
{
    if (message.numBytes < 1 || message.numBytes > 3 || message.data == nullptr)
        return -1;

    const auto status = message.data[0];

    // Channel 0 takes everything. Otherwise system messages, which carry no channel, are dropped,
    // and status 0x92 matches channel 3.
    if (midiChannel != 0 && (status >= 0xf0 || (status & 0x0f) + 1 != midiChannel))
        return -1;

    const auto pos = message.samplePosition - pieceOffset;
    const bool lastPiece = pieceOffset + pieceLength >= hostBlockLength;

    // Only the last piece takes messages beyond its end. With offset 64, length 36 and a block of
    // 100, position 100 gives 36 and is clamped to 35.
    if (pos < 0 || (pos >= pieceLength && ! lastPiece))
        return -1;

    // An empty piece must give 0 here, as the clamp would yield -1, which means rejected.
    return pieceLength < 2 ? 0 : std::min (pos, pieceLength - 1);
}
