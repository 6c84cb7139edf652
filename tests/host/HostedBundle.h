#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// The built VST3 bundle (N75_VST3_BUNDLE) as JUCE's VST3 hosting describes it: null unless it
// holds exactly one plug-in.
inline std::unique_ptr<juce::PluginDescription> describeBuiltBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, N75_VST3_BUNDLE);
    return found.size() == 1 ? std::make_unique<juce::PluginDescription> (*found[0]) : nullptr;
}

// The editor in a window of its own at the screen's top-left corner, as a host shows it.
inline std::unique_ptr<juce::Component> showInWindowOfItsOwn (juce::AudioProcessorEditor& editor)
{
    auto window = std::make_unique<juce::Component>();
    window->setOpaque (true);
    window->addAndMakeVisible (editor);
    window->setBounds (editor.getLocalBounds());
    window->addToDesktop (0);
    window->setVisible (true);
    return window;
}
