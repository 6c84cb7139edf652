#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class EditorServices;

namespace panelparts
{
    // Where a mouse input source is: the component under it and its screen position.
    struct MouseSpot
    {
        juce::Component* component = nullptr;
        juce::Point<float> screenPosition;
        bool buttonDown = false;
    };

    // The desktop's mouse sources (a touch source only while it drags), each with whether a button
    // is down on it.
    std::vector<MouseSpot> readDesktopMouseSpots();

    // Visible with all its parents. (Showing on the screen as well, in a window; a window hidden
    // or minimised puts nothing under the mouse anyway.)
    bool isVisibleToTheTop (const juce::Component& component);

    //==============================================================================================
    // The panel's help routing: the registered components with their help-line providers, and the
    // line last sent to the editor's help strip. Each update sends the line of the innermost
    // registered component under the mouse (of equally deep ones the first registered), else the
    // product tagline, or the help-off hint while the mouse is over the strip's part of the panel;
    // with help lines off an empty line. A line is sent once until it changes. The line of a
    // control with a menu of its own tells that a right click offers it.
    //
    // While the editor's menu is open or one of its status messages holds the strip, nothing is
    // sent and the last line is forgotten: the strip would drop a line sent then, so the first
    // update after it sends the current line again.
    //
    // It reaches the editor through EditorServices, found among the owner's parents; without one
    // it sends to no strip but the hook. Message thread only.
    class HelpRouter
    {
    public:
        static constexpr const char* rightClickSuffix = " R-click for options.";

        // owner: the panel, whose own area (no child under the mouse) lies under the strip. send
        // takes each line and whether it shows at once: it comes from the same control as the
        // line before it (its text changed under a resting pointer). hasOptions tells whether a
        // component's right click offers a menu.
        HelpRouter (juce::Component& owner, std::function<void (const juce::String& line, bool immediate)> send,
                    std::function<bool (const juce::Component&)> hasOptions);

        // Registers a component's provider; registrations are never removed (a component that
        // has gone is passed over).
        void addHelpText (juce::Component* component, std::function<juce::String()> provider);

        // The line the first provider registered for component gives now; empty without one.
        juce::String getHelpTextOf (const juce::Component& component) const;

        // One routing step, with the mouse sources where spots says.
        void update (const std::vector<MouseSpot>& spots);

    private:
        struct Registration
        {
            juce::Component::SafePointer<juce::Component> component;
            std::function<juce::String()> provider;
        };

        int findWinner (const std::vector<MouseSpot>& spots) const;
        bool isOverStripArea (EditorServices& editor, const std::vector<MouseSpot>& spots) const;
        void send (const juce::String& line, int source);
        void forgetLastLine() noexcept { hasLastLine = false; }

        juce::Component& owner;
        const std::function<void (const juce::String&, bool)> sendLine;
        const std::function<bool (const juce::Component&)> hasOptions;
        std::vector<Registration> registrations;
        juce::String lastLine;
        bool hasLastLine = false;
        int lastSource = -1;            // index into registrations; -1 none

        JUCE_DECLARE_NON_COPYABLE (HelpRouter)
    };
}
