#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>

namespace panelparts
{
    //==============================================================================================
    // The host change gesture of a control that follows a drag, held open from the start of the
    // drag to its end: begun once, ended once, whatever ends it (the release, the panel's timer, a
    // new drag or the panel going). An ID without a parameter holds nothing. Message thread only.
    class HeldGesture
    {
    public:
        HeldGesture() = default;
        ~HeldGesture() { close(); }

        void open (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
        {
            close();
            parameter = state.getParameter (parameterId);

            if (parameter != nullptr)
                parameter->beginChangeGesture();
        }

        void close()
        {
            if (auto* p = std::exchange (parameter, nullptr))
                p->endChangeGesture();
        }

    private:
        juce::RangedAudioParameter* parameter = nullptr;

        JUCE_DECLARE_NON_COPYABLE (HeldGesture)
    };
}
