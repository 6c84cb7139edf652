/*
 * Routes incoming notes and controllers to parameters through two slot tables, and lets an armed
 * parameter take the next suitable message as its mapping. initialise must run first, because it
 * fixes the parameter order that the table indices refer to. handleNote and handleController look
 * at learnTarget before anything is dispatched; a learn writes a slot, a dispatch reads the slots
 * and drives the parameter through the hooks. Edits from the message thread hold a
 * ScopedLearnPause, which keeps learns out while slots are rewritten, and the dirty flag leaves
 * the file writing to a later flush.
 */
#include "processor/MidiMapManager.h"

#include "processor/ParameterLayout.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace
{
    constexpr int pitchReach = 12;   // semitones a pitch mapping answers, and reserves, on each side

    bool isInSlotRange (int n) noexcept { return n >= 0 && n < midiMapSlotCount; }

    // One name for both table kinds, so findConflictIn is written once for the live atomics and
    // for plain copies.
    int slotValue (const MidiMapManager::LiveTable& table, int i) noexcept { return table[(size_t) i].load(); }
    int slotValue (const MidiMapManager::Table& table, int i) noexcept { return table[(size_t) i]; }
}

bool isMappableCc (int cc, int footswitchCc) noexcept
{
    // Controllers 120 to 127 are the MIDI channel mode messages. A footswitchCc of -1 excludes
    // nothing, as cc is at least 0 by then.
    return cc >= 0 && cc < 120 && cc != 1 && cc != footswitchCc;
}

juce::String midiNoteName (int note)
{
    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int n = std::clamp (note, 0, midiMapSlotCount - 1);
    // For note 61, 61 % 12 = 1 gives "C#" and 61 / 12 - 1 = 4 gives the octave: "C#4".
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1);
}

//==================================================================================================
MidiMapManager::ScopedLearnPause::ScopedLearnPause (const MidiMapManager& m) noexcept : manager (m)
{
    // Pairs with beginAudioLearn: each side stores its own flag before it reads the other's, so
    // either the audio thread sees the pause or this side sees its learn and waits for it to end.
    manager.learnPaused.store (true);

    while (manager.audioLearnBusy.load())
        std::this_thread::yield();
}

MidiMapManager::ScopedLearnPause::~ScopedLearnPause()
{
    // The flag is a plain on/off, not a count, so pauses must not be nested: the end of an inner
    // one would lift the outer one too.
    manager.learnPaused.store (false);
}

bool MidiMapManager::beginAudioLearn() noexcept
{
    audioLearnBusy.store (true);

    if (! learnPaused.load())
        return true;

    // Lowered again before answering false, or the message thread would wait on it in
    // ScopedLearnPause. A caller therefore calls endAudioLearn only after true.
    audioLearnBusy.store (false);
    return false;
}

void MidiMapManager::endAudioLearn() noexcept
{
    audioLearnBusy.store (false);
}

//==================================================================================================
MidiMapManager::MidiMapManager (juce::AudioProcessorValueTreeState& state) : apvts (state)
{
    // Slots must start at -1, since 0 is the index of a real parameter.
    for (auto& slot : ccToParam)
        slot.store (-1);

    for (auto& slot : noteToParam)
        slot.store (-1);
}

void MidiMapManager::initialise()
{
    // The four lists run in parallel: each accepted parameter adds one entry to every list, so one
    // index fits them all.
    parameters.clear();
    parameterIds.clear();
    parameterNames.clear();
    roles.clear();

    for (auto* parameter : apvts.processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);

        if (withId == nullptr || withId->paramID.isEmpty() || apvts.getParameter (withId->paramID) == nullptr
            || withId->paramID == ParamIds::infoDump)
            continue;

        const auto& id = withId->paramID;
        parameters.push_back (parameter);
        parameterIds.push_back (id);
        parameterNames.push_back (parameter->getName (256));

        // Resolved once here, so the audio thread never compares IDs.
        if (id == ParamIds::pitch)
            roles.push_back (Role::pitch);
        else if (id == ParamIds::triggerFire)
            roles.push_back (Role::trigger);
        else if (id == ParamIds::hold || id == ParamIds::mute || id == ParamIds::delayBypass
                 || id == ParamIds::sidechain || id == ParamIds::reverse)
            roles.push_back (Role::noteSwitch);
        else
            roles.push_back (Role::controllerOnly);
    }

    const auto current = getCurrentFile();
    const auto fallback = getDefaultFile();

    // The Default map is tried when the Current file is missing and also when it is there but
    // refused.
    if (! (current.existsAsFile() && loadFromFile (current)) && fallback.existsAsFile())
        loadFromFile (fallback);

    // Loading raises dirty although the user edited nothing. Taking the merge base from the loaded
    // tables and lowering the flag leaves no edits pending after start-up.
    savedCcToParam = snapshot (ccToParam);
    savedNoteToParam = snapshot (noteToParam);
    dirty.store (false);
}

//==================================================================================================
MidiMapManager::Role MidiMapManager::roleOf (int paramIndex) const noexcept
{
    return paramIndex >= 0 && paramIndex < (int) roles.size() ? roles[(size_t) paramIndex] : Role::controllerOnly;
}

bool MidiMapManager::isNoteMappable (int paramIndex) const noexcept
{
    return paramIndex >= 0 && paramIndex < (int) roles.size() && roles[(size_t) paramIndex] != Role::controllerOnly;
}

bool MidiMapManager::isPitchParameter (int paramIndex) const noexcept
{
    return roleOf (paramIndex) == Role::pitch;
}

template <typename TableType>
int MidiMapManager::findConflictIn (const TableType& table, int note, int paramIndex) const noexcept
{
    for (int i = 0; i < midiMapSlotCount; ++i)
    {
        const int q = slotValue (table, i);

        // The parameter's own slot is no conflict, so it can be learned again on the same note or
        // a nearby one.
        if (q < 0 || q == paramIndex)
            continue;

        // With pitch on note 60, notes 48 to 72 are taken and 73 is free. A parameter in any other
        // role takes just its own note.
        const bool occupies = isPitchParameter (q) ? std::abs (i - note) <= pitchReach : i == note;

        if (occupies)
            return q;
    }

    return -1;
}

int MidiMapManager::findNoteConflict (const LiveTable& table, int note, int paramIndex) const noexcept
{
    return findConflictIn (table, note, paramIndex);
}

int MidiMapManager::findNoteConflict (const Table& table, int note, int paramIndex) const noexcept
{
    return findConflictIn (table, note, paramIndex);
}

//==================================================================================================
void MidiMapManager::handleNote (int note, bool isNoteOn, int samplePos) noexcept
{
    if (! isInSlotRange (note) || ! isNoteOn)
        return;

    const int target = learnTarget.load();

    // With a controller-only parameter armed, notes still play as usual and the learn waits for a
    // controller.
    if (target >= 0 && isNoteMappable (target))
    {
        // While the tables are being republished the note is left alone; the learn stays armed.
        if (beginAudioLearn())
        {
            learnNote (target, note);
            endAudioLearn();
        }

        // A note that met an armed learn is not played, whether it was learned, refused or left
        // alone.
        return;
    }

    dispatchNote (note, samplePos);
}

void MidiMapManager::learnNote (int target, int note) noexcept
{
    int conflict = -1;

    if (isPitchParameter (target))
    {
        // Pitch needs its whole range free, not just its centre: learning it on 60 tests notes 48
        // to 72. Near the ends the range is cut to existing notes, so 5 tests 0 to 17.
        for (int k = std::max (note - pitchReach, 0); k <= std::min (note + pitchReach, midiMapSlotCount - 1); ++k)
            if ((conflict = findNoteConflict (noteToParam, k, target)) >= 0)
                break;
    }
    else
    {
        conflict = findNoteConflict (noteToParam, note, target);
    }

    if (conflict >= 0)
    {
        conflictParam.store (conflict);
        conflictTarget.store (target);
        conflictNote.store (note);
        return;
    }

    completeLearn (noteToParam, note, target);
}

void MidiMapManager::completeLearn (LiveTable& table, int slotIndex, int target) noexcept
{
    // A parameter has one slot in a table: the learned one replaces any earlier.
    for (auto& slot : table)
        if (slot.load() == target)
            slot.store (-1);

    // Whatever held this slot before loses it. For notes learnNote has already ruled out another
    // holder; a controller simply moves to the new parameter.
    table[(size_t) slotIndex].store (target);

    // A target the panel re-armed in the meantime stays armed.
    int expected = target;
    learnTarget.compare_exchange_strong (expected, -1);
    // Raised after the slots are written, so a thread that sees the flag from this learn also sees
    // its slots.
    dirty.store (true);
}

void MidiMapManager::dispatchNote (int note, int samplePos) noexcept
{
    // All slots are visited, not just the one of this note, because a pitch mapping also answers
    // notes up to 12 semitones away.
    for (int i = 0; i < midiMapSlotCount; ++i)
    {
        const int q = noteToParam[(size_t) i].load();

        if (q < 0 || q >= (int) parameters.size() || parameters[(size_t) q] == nullptr)
            continue;

        auto* parameter = parameters[(size_t) q];
        const auto& id = parameterIds[(size_t) q];
        const auto role = roles[(size_t) q];

        if (role == Role::pitch)
        {
            const int offset = note - i;

            if (std::abs (offset) > pitchReach)
                continue;

            // A true answer means the hook has dealt with the event; otherwise the parameter is
            // set directly.
            if (switchEvent && switchEvent (id, offset, samplePos))
                continue;

            // Maps -12..+12 onto 0..1. With pitch on 60, note 48 gives 0, 60 gives 0.5 and 67
            // gives 19 / 24, about 0.79.
            applyMappedValue (parameter, (float) (offset + pitchReach) / (float) (2 * pitchReach));
            continue;
        }

        if (i != note)
            continue;

        if (switchEvent && switchEvent (id, 0, samplePos))
            continue;

        if (role == Role::trigger)
        {
            // Up and straight back down, so the trigger is at rest again for the next note.
            applyMappedValue (parameter, 1.0f);
            applyMappedValue (parameter, 0.0f);
        }
        else
        {
            // Each note-on flips the switch; the note-off was already dropped in handleNote, so
            // holding the key makes no difference.
            applyMappedValue (parameter, parameter->getValue() >= 0.5f ? 0.0f : 1.0f);
        }
    }
}

void MidiMapManager::handleController (int cc, int value, int samplePos) noexcept
{
    if (! isInSlotRange (cc))
        return;

    value = std::clamp (value, 0, 127);
    // The last value is kept before the mapping tests, so it is also up to date for a controller
    // that is learned later.
    const int old = lastCcValue[(size_t) cc];
    lastCcValue[(size_t) cc] = value;

    const int footswitch = footswitchCc ? footswitchCc() : -1;

    // This comes before the learn, so moving an excluded controller neither completes nor cancels
    // it.
    if (! isMappableCc (cc, footswitch))
        return;

    const int target = learnTarget.load();

    // armLearn accepts any index, so the upper bound is tested here before the target can reach a
    // slot.
    if (target >= 0 && target < (int) parameters.size())
    {
        // While the tables are being republished the message is left alone: the learn stays armed
        // and the next message of the moving controller completes it.
        if (! beginAudioLearn())
            return;

        completeLearn (ccToParam, cc, target);
        endAudioLearn();
    }

    // Read after the learn, so the message that completed it already drives the new parameter.
    const int q = ccToParam[(size_t) cc].load();

    if (q < 0 || q >= (int) parameters.size() || parameters[(size_t) q] == nullptr)
        return;

    if (roles[(size_t) q] == Role::trigger && switchEvent)
    {
        // One press per rise through the middle, and one for every full-scale message.
        if (value >= 64 && (old <= 63 || value == 127))
            switchEvent (parameterIds[(size_t) q], 0, samplePos);

        return;
    }

    applyMappedValue (parameters[(size_t) q], (float) value / 127.0f);
}

void MidiMapManager::applyMappedValue (juce::AudioProcessorParameter* parameter, float normalisedValue) noexcept
{
    if (parameter == nullptr)
        return;

    if (setParameter)
        setParameter (parameter, normalisedValue);
    else
        parameter->setValueNotifyingHost (normalisedValue);
}

//==================================================================================================
void MidiMapManager::armLearn (int paramIndex) noexcept
{
    learnTarget.store (paramIndex < 0 ? -1 : paramIndex);
}

void MidiMapManager::cancelLearn() noexcept
{
    learnTarget.store (-1);
}

bool MidiMapManager::isLearning (int paramIndex) const noexcept
{
    // The first test matters because learnTarget is -1 when nothing is armed, which would match a
    // paramIndex of -1.
    return paramIndex >= 0 && paramIndex == learnTarget.load();
}

int MidiMapManager::getCcForParameter (int paramIndex) const noexcept
{
    // Empty slots hold -1, so a search for -1 would report the first free slot as a mapping.
    if (paramIndex < 0)
        return -1;

    for (int i = 0; i < midiMapSlotCount; ++i)
        if (ccToParam[(size_t) i].load() == paramIndex)
            return i;

    return -1;
}

int MidiMapManager::getNoteForParameter (int paramIndex) const noexcept
{
    if (paramIndex < 0)
        return -1;

    for (int i = 0; i < midiMapSlotCount; ++i)
        if (noteToParam[(size_t) i].load() == paramIndex)
            return i;

    return -1;
}

int MidiMapManager::indexOfParameterId (const juce::String& id) const noexcept
{
    for (size_t i = 0; i < parameterIds.size(); ++i)
        if (parameterIds[i] == id)
            return (int) i;

    return -1;
}

juce::String MidiMapManager::getParameterName (int paramIndex) const
{
    return paramIndex >= 0 && paramIndex < (int) parameterNames.size() ? parameterNames[(size_t) paramIndex]
                                                                        : juce::String();
}

juce::String MidiMapManager::getParameterId (int paramIndex) const
{
    return paramIndex >= 0 && paramIndex < (int) parameterIds.size() ? parameterIds[(size_t) paramIndex]
                                                                      : juce::String();
}

//==================================================================================================
void MidiMapManager::unmapParameter (int paramIndex)
{
    if (paramIndex < 0)
        return;

    bool removed = false;
    // Held over both tables, so a learn cannot put the parameter back into a slot the loop has
    // already passed.
    const ScopedLearnPause pause (*this);

    for (auto* table : { &noteToParam, &ccToParam })
    {
        for (auto& slot : *table)
        {
            if (slot.load() == paramIndex)
            {
                slot.store (-1);
                removed = true;
            }
        }
    }

    if (removed)
        dirty.store (true);
}

void MidiMapManager::clearAll()
{
    // Takes its own pause, so a caller must not already hold one.
    const ScopedLearnPause pause (*this);

    for (auto* table : { &ccToParam, &noteToParam })
        for (auto& slot : *table)
            slot.store (-1);
}

bool MidiMapManager::removeCcMapping (int cc, int paramIndex)
{
    return removeMapping (ccToParam, cc, paramIndex);
}

bool MidiMapManager::removeNoteMapping (int note, int paramIndex)
{
    return removeMapping (noteToParam, note, paramIndex);
}

bool MidiMapManager::removeMapping (LiveTable& table, int slotIndex, int paramIndex)
{
    if (slotIndex < 0 || slotIndex >= midiMapSlotCount || paramIndex < 0)
        return false;

    const ScopedLearnPause pause (*this);
    int expected = paramIndex;

    // Test and clear are one step, so a slot that now belongs to another parameter is left alone
    // and dirty stays as it was.
    if (! table[(size_t) slotIndex].compare_exchange_strong (expected, -1))
        return false;

    dirty.store (true);
    return true;
}

void MidiMapManager::clearAllAndMarkDirty()
{
    clearAll();
    dirty.store (true);
}

std::vector<std::pair<int, int>> MidiMapManager::getCcMappings() const
{
    std::vector<std::pair<int, int>> result;

    // No pause is taken: each slot is read by itself, so a learn running at the same time may or
    // may not show in the list.
    for (int i = 0; i < midiMapSlotCount; ++i)
        if (const int q = ccToParam[(size_t) i].load(); q >= 0)
            result.emplace_back (i, q);

    return result;
}

std::vector<std::pair<int, int>> MidiMapManager::getNoteMappings() const
{
    std::vector<std::pair<int, int>> result;

    for (int i = 0; i < midiMapSlotCount; ++i)
        if (const int q = noteToParam[(size_t) i].load(); q >= 0)
            result.emplace_back (i, q);

    return result;
}

juce::String MidiMapManager::takeConflictMessage()
{
    // Taking the note and resetting it in one step makes each refusal show once.
    const int note = conflictNote.exchange (-1);

    if (note < 0)
        return {};

    const int target = conflictTarget.load();
    const int holder = conflictParam.load();

    // midiNoteName clamps, so the text names the same range learnNote tested: a refused pitch
    // learn on note 5 reads "Range C-1 to F0".
    const auto head = isPitchParameter (target)
                          ? "Range " + midiNoteName (note - pitchReach) + " to " + midiNoteName (note + pitchReach)
                          : "Note " + midiNoteName (note);

    return head + " already in use by " + getParameterName (holder) + ". Please pick a different note.";
}

//==================================================================================================
MidiMapManager::Table MidiMapManager::snapshot (const LiveTable& table) const noexcept
{
    Table values {};

    // Slots are read one after another, so the copy is one consistent state only while no learn
    // can run.
    for (int i = 0; i < midiMapSlotCount; ++i)
        values[(size_t) i] = table[(size_t) i].load();

    return values;
}

void MidiMapManager::publish (LiveTable& table, const Table& values) noexcept
{
    // Takes no pause itself. A note or controller dispatched during the loop may meet some new
    // slots and some old ones, but each holds a complete value.
    for (int i = 0; i < midiMapSlotCount; ++i)
        table[(size_t) i].store (values[(size_t) i]);
}
