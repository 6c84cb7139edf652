#include "processor/ParameterChangeQueue.h"

#include "processor/HostNotifications.h"

#include <cmath>

namespace
{
    // What getValue answers after setValue (value): a ranged parameter snaps to its interval, so
    // comparing with the raw value would repeat every change of a stepped parameter.
    float valueHeldAfterSetting (const juce::AudioProcessorParameter& parameter, float value)
    {
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (&parameter))
            return ranged->convertTo0to1 (ranged->convertFrom0to1 (value));

        return value;
    }

    float clampNormalised (float value) noexcept
    {
        return juce::jlimit (0.0f, 1.0f, value);
    }
}

bool ParameterChangeQueue::post (juce::AudioProcessorParameter* parameter, float value) noexcept
{
    // A NaN would pass the clamp unchanged and end up as the parameter's value in the host.
    if (parameter == nullptr || std::isnan (value))
        return false;

    const auto index = parameter->getParameterIndex();
    const bool tracked = index >= 0 && index < numTrackedIndices;

    // The table is written before the ring, so a drain that sees this entry also sees this value
    // (or a newer one) in the table.
    if (tracked)
    {
        latestParameter[(size_t) index].store (parameter, std::memory_order_release);
        latestValue[(size_t) index].store (value, std::memory_order_release);
    }

    int start1, size1, start2, size2;
    fifo.prepareToWrite (1, start1, size1, start2, size2);

    if (size1 + size2 > 0)
    {
        entries[(size_t) (size1 > 0 ? start1 : start2)] = { parameter, value };
        fifo.finishedWrite (1);
        return true;
    }

    if (tracked)
    {
        dirty[(size_t) index].store (1, std::memory_order_release);
        anyDirty.store (true, std::memory_order_release);
    }

    return false;
}

bool ParameterChangeQueue::drain()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Most drains find nothing: no entry and no overflow since the last one.
    const bool overflowedSinceLastDrain = anyDirty.exchange (false, std::memory_order_acq_rel);

    if (fifo.getNumReady() == 0 && ! overflowedSinceLastDrain)
        return false;

    // Copy out only what is waiting now and free the slots at once: the writer gets its room back
    // before the host callbacks run, and a writer that keeps posting cannot keep this loop going.
    std::array<Entry, capacity> taken;
    int numTaken = 0;

    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);

        for (int i = 0; i < size1; ++i)
            taken[(size_t) numTaken++] = entries[(size_t) (start1 + i)];

        for (int i = 0; i < size2; ++i)
            taken[(size_t) numTaken++] = entries[(size_t) (start2 + i)];

        fifo.finishedRead (numTaken);
    }

    std::array<bool, numTrackedIndices> applied {};

    for (int i = 0; i < numTaken; ++i)
    {
        const auto& entry = taken[(size_t) i];

        if (entry.parameter == nullptr)
            continue;

        sendAsGesture (*entry.parameter, clampNormalised (entry.value));

        const auto index = entry.parameter->getParameterIndex();

        if (index >= 0 && index < numTrackedIndices)
            applied[(size_t) index] = true;
    }

    for (size_t index = 0; index < (size_t) numTrackedIndices; ++index)
    {
        const bool overflowed = dirty[index].exchange (0, std::memory_order_acq_rel) != 0;

        if (! overflowed && ! applied[index])
            continue;

        auto* parameter = latestParameter[index].load (std::memory_order_acquire);

        if (parameter == nullptr)
            continue;

        const auto latest = clampNormalised (latestValue[index].load (std::memory_order_acquire));

        // != is also true when either side is NaN.
        if (parameter->getValue() != valueHeldAfterSetting (*parameter, latest))
            sendAsGesture (*parameter, latest);
    }

    return true;
}

int ParameterChangeQueue::getNumPending() const noexcept
{
    return fifo.getNumReady();
}
