#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

// The entry JUCE's plug-in clients call for every new instance. It joins the processor and its
// window, which know nothing of each other: the window's factory is registered first.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    installPluginEditorFactory();
    return new PluginProcessor();
}
