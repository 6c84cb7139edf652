#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace panelparts
{
    //==============================================================================================
    // What the panel paints over each learnable control while MIDI learn is on: an orange box on
    // the control armed for learning, a faint outline on a free one, and on a mapped one a blue
    // outline with a label naming its controller or note ("CC74", "C4±12"). Message thread only.
    namespace learnoverlay
    {
        enum class Mark
        {
            armed,
            free,
            mapped
        };

        inline constexpr juce::uint32 armedFillArgb = 0x59ff7a18;
        inline constexpr juce::uint32 armedOutlineArgb = 0xffff7a18;
        inline constexpr juce::uint32 freeOutlineArgb = 0x73ffffff;
        inline constexpr juce::uint32 mappedArgb = 0xff34c6eb;

        struct Box
        {
            juce::Rectangle<float> area;       // panel coordinates
            float cornerRadius = 8.0f;
            Mark mark = Mark::free;
            juce::String label;                // mapped controls only
        };

        // A control's box in its parent's coordinates: its bounds grown by 4 on every side; a
        // round knob's box is the circle as wide as that.
        Box boxAround (juce::Rectangle<int> bounds, bool round);

        // A band slider's box follows its cap: 44 x 40 around the cap's x, 10 below the top.
        Box boxAroundCap (juce::Rectangle<int> sliderBounds, double capX);

        // Where a mapped box's label goes: its right edge 8 beyond the box's, centred on its top.
        juce::Rectangle<float> labelArea (const Box& box);

        void paint (juce::Graphics& g, const Box& box);
    }
}
