#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace panelparts
{
    // Values typed into the panel's value labels and its value chip. The parameters' own readers
    // are lenient (a host's text entry must always get a value, so "abc" reads as the range's
    // start); the panel first asks whether the text reads as a value at all, and refused text
    // changes nothing.

    inline constexpr int refusedValueMessageMs = 4000;

    // True when the text holds a number, is a level fader's infinity ("-inf", "-∞"), or begins
    // one of the parameter's own word texts ("off", "C", "sync"), or is begun by one ("Centre").
    bool readsAsValueOf (const juce::RangedAudioParameter& parameter, const juce::String& typed);

    // Q + typed + Q + " is not a value for " + name + ". Nothing was changed: it stays at " + text + "."
    juce::String describeRefusedValue (const juce::RangedAudioParameter& parameter, const juce::String& typed);

    // readsAsValueOf; when text other than white space is refused, the help strip of the editor
    // above from says so.
    bool acceptTypedValue (juce::Component& from, const juce::RangedAudioParameter& parameter, const juce::String& typed);
}
