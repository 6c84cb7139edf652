#include "FuzzHarnesses.h"
#include "FuzzSupport.h"

#include "processor/PluginProcessor.h"

// A state block restored into a plug-in instance: whatever it holds, the state the instance then
// saves gives another instance the same parameter values, as a host reopening the project would.
void n75fuzz::hostState (const uint8_t* data, size_t size)
{
    // Two instances for the whole run, as a host keeps them; never destroyed.
    static auto* const restoring = new PluginProcessor();
    static auto* const reopening = new PluginProcessor();

    restoring->setStateInformation (data, (int) std::min<size_t> (size, (size_t) std::numeric_limits<int>::max()));

    juce::MemoryBlock saved;
    restoring->getStateInformation (saved);
    reopening->setStateInformation (saved.getData(), (int) saved.getSize());
    check (reopening->getParameterValueMap() == restoring->getParameterValueMap(), "a saved state restores the same values");
}
