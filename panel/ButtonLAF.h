#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{
    //==============================================================================================
    // The look of one hardware-style key, chosen by a one-character code (the panel's keys and the
    // editor's two A/B keys). A key with its two frame images shows one of them; a key without
    // images draws the legend of its code. The key is lit when its toggle state differs from its
    // pressed state, so it previews the state it will take while the mouse holds it down.
    //
    // Whoever builds a key owns its look as a member and gives it to the button with
    // setLookAndFeel. Message thread only.
    class ButtonLAF : public juce::Component,
                      public juce::LookAndFeel_V4,
                      public juce::MultiTimer,
                      public juce::Button::Listener
    {
    public:
        // The keys' codes (the character a code stands for in brackets).
        enum Code
        {
            hiddenKey = 0,
            syncKey = 36,           // '$': DELAY SYNC, VCO SYNC and REVERSE (round keys)
            phaseInKey = 37,        // '%'
            phaseAKey = 38,         // '&'
            phaseBKey = 39,         // '\''
            holdKey = 40,           // '(': REPEAT HOLD
            muteKey = 41,           // ')'
            outputMuteKey = 44,     // ',': MUTE A and MUTE B
            delayBypassKey = 45,    // '-'
            sidechainKey = 46,      // '.': S/C with its lamp
            snapModeKey = 47,       // '/'
            fxKey = 48,             // '0'
            ramKey = 49,            // '1': "256 ms" and "2048 ms" segments
            emulationKey = 50,      // '2': "HARDWARE" and "MODERN" segments
            settingsKey = 51,       // '3': the gear of the settings menu
            powerKey = 52,          // '4'
            midiLearnKey = 53,      // '5': a MIDI socket
            abSwitchKey = 54,       // '6': "A" and "B" segments, B lit while the toggle state is on
            abCopyKey = 55,         // '7': an arrow to the slot the copy goes into
            echoOutKey = 56,        // '8'
            gainKey = 57            // '9': GAIN 20dB IN and AUX, lit while on
        };

        // How a key with images chooses its frame (the skin gives each key its mode, PanelSkin.h).
        enum ImageMode
        {
            followsState = 0,       // the on frame while lit
            invertsState = 1,       // the on frame while not lit
            showsPress = 2          // the on frame only while held down
        };

        // The sizes the legend is drawn at. Unset (0) sizes follow the button's own size.
        struct Metrics
        {
            int width = 0;          // the key's box
            int height = 0;
            int legendWidth = 0;    // the area the legend is laid out in
            int legendHeight = 0;
            int centreX = 0;        // the centre of round legends
            int centreY = 0;
        };

        explicit ButtonLAF (int glyphCode);
        ~ButtonLAF() override;

        // The drawing metrics for a key of width x height pixels (in the key's own coordinates).
        // The others default to the same width and height, and half of each for the centre.
        void setMetrics (int width, int height, int legendWidth = -1, int legendHeight = -1, int centreX = -1,
                         int centreY = -1);

        // The key's two frames (both needed to draw from images) and how it chooses between them.
        void setSwitchImages (juce::Image off, juce::Image on, ImageMode mode);

        // Binds the look to the button it draws (as that button's listener), then draws the frame
        // or the legend.
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

        void drawLegend (juce::Graphics&, juce::Button&, bool highlighted, bool down);

        // Nothing to do for any key the program builds.
        void timerCallback (int) override {}
        void buttonClicked (juce::Button*) override {}

        const int code;
        bool runningMark = false;
        bool noOutputMark = false;
        float imageOpacity = 1.0f;
        juce::Image offImage, onImage;
        ImageMode imageMode = followsState;
        Metrics metrics;

        // The key last drawn. A safe pointer: the key may go before its look or after it.
        juce::Component::SafePointer<juce::Button> button;

        static constexpr juce::uint32 bodyArgb = 0xff222222;
        static constexpr juce::uint32 outlineArgb = 0xff2e2e2e;
        static constexpr juce::uint32 accentArgb = 0xff3a8fd8;
        static constexpr juce::uint32 greyLabelArgb = 0xffaaaaaa;
        static constexpr juce::uint32 socketArgb = 0xff374353;
        static constexpr juce::uint32 warningRedArgb = 0xffe64a19;    // a lit MUTE, the DLY A lamp
        static constexpr juce::uint32 markOrangeArgb = 0xffffa500;    // the S/C lamp, the state marks
        static constexpr juce::uint32 unlitLampArgb = 0xff444444;

        // The metrics in force for key: the set ones, else the key's size.
        Metrics resolveMetrics (const juce::Button& key) const;

    private:
        void bindTo (juce::Button& key);
        void drawFrameImage (juce::Graphics&, const Metrics&, bool lit, bool down) const;
        void drawImageKeyLegend (juce::Graphics&, juce::Button&, const Metrics&, bool lit, bool highlighted) const;

        JUCE_DECLARE_NON_COPYABLE (ButtonLAF)
    };
}
