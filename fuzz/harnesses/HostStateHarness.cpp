#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "processor/PluginProcessor.h"
#include "storage/BinaryXml.h"

// A state block restored into a plug-in instance: whatever it holds, the state the instance then
// saves restores to itself (attributes may change places).
void n75fuzz::hostState (const uint8_t* data, size_t size)
{
    // One instance for the whole run, as a host keeps it; never destroyed.
    static auto* const processor = new PluginProcessor();

    processor->setStateInformation (data, (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock first, second;
    processor->getStateInformation (first);
    processor->setStateInformation (first.getData(), (int) first.getSize());
    processor->getStateInformation (second);
    juce::String why;
    const auto a = readBinaryXml (first.getData(), first.getSize(), "state", why);
    const auto b = readBinaryXml (second.getData(), second.getSize(), "state", why);
    check (a != nullptr && b != nullptr && a->isEquivalentTo (b.get(), true), "a saved state restores to the same state");
}
