#pragma once

#include "host/XServerSession.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

// What the real-window test programs share: the built VST3 bundle's editor in a real window, on
// the X server the test command started, with a window manager beside it as users have one. The
// host side is JUCE's VST3 hosting (as in the hosted plug-in tests); the plug-in draws into its
// own X window inside the host's, so what it shows is read back from the server, and the mouse
// and the keys go through the server as a user's do. Every step waits for what the window shows,
// the host hears or the server reports; none waits for a time. Message thread only.
namespace realwindow
{
    inline constexpr int designWidth = 1142, designHeight = 372;

    // Only a wait whose event never comes runs into this bound; it fails the step.
    inline constexpr int eventTimeoutMs = 20000;

    bool pumpUntil (const std::function<bool()>& done);

    bool near (juce::Colour a, juce::Colour b, int tolerance = 6);

    // Drawn by the panel in its skin's colours: the DELAY A knob is red.
    bool isRed (juce::Colour c);

    // In editor coordinates at the design size.
    inline const juce::Point<int> delayAKnob { 240, 196 };
    inline const juce::Point<int> barName { 140, 16 };           // the preset bar's name
    inline const juce::Point<int> inBrowser { 324, 200 };        // the browser's panel, between its two lists
                                                                 // (the panel's DELAY A knob lies under it)
    inline const juce::Colour browserColour { 0xff252525 };      // the bank browser's panel

    //==============================================================================================
    // One window manager for a whole program, started beside the X server unless one runs; each
    // program registers one (::testing::AddGlobalTestEnvironment).
    class WindowManagerEnvironment : public ::testing::Environment
    {
    public:
        void SetUp() override;
        void TearDown() override;

    private:
        WindowManager manager;
    };

    //==============================================================================================
    // An instance of the built bundle, and its editor in a window of its own.
    class HostedWindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override;
        void TearDown() override;

        // The plug-in's editor in a window of its own, which the window manager places; returns
        // once the plug-in has drawn its panel there.
        juce::AudioProcessorEditor& openWindow();

        // Returns once the plug-in's X window is gone. JUCE's embedding posts calls that must
        // not outlive the host's window, so the host first handles what it was sent.
        void closeWindow();

        // Resizes the way a host does when the user drags its window; returns once the plug-in's
        // own X window has the size the host settled on and the host has handled what followed.
        void hostResize (int width, int height);

        // A point or an area given at the design size, on the screen at the editor's size.
        juce::Point<int> onScreen (juce::Point<int> designPoint) const;
        juce::Rectangle<int> onScreen (juce::Rectangle<int> designArea) const;

        juce::Colour pixelAt (juce::Point<int> designPoint) const;
        juce::String seenAt (juce::Point<int> designPoint) const;

        bool shows (juce::Point<int> designPoint, juce::Colour colour);
        bool showsRed (juce::Point<int> designPoint);
        bool changesFrom (juce::Point<int> designPoint, juce::Colour before);
        bool showsIn (juce::Rectangle<int> designArea, const std::function<bool (juce::Colour)>& test);
        bool showsNoneIn (juce::Rectangle<int> designArea, const std::function<bool (juce::Colour)>& test);

        // A parameter of the hosted plug-in by its name; null when it has none of that name.
        juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

        // Waits until the host holds value for the parameter.
        bool reaches (juce::AudioProcessorParameter& parameter, float value);

        XServerSession x;
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        std::unique_ptr<juce::Component> window;
        XWindow pluginWindow = 0;
    };
}
