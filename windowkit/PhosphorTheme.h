#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

//==================================================================================================
// The window's theme: a near-black base colour, the embedded pixel typeface and a blue phosphor
// ramp of accent colours. The editor owns one; nothing changes it after construction, so no change
// is ever announced, but listeners still register (they repaint on a change).
//
// Message thread, except getPhosphorColour, which reads nothing mutable.
class PhosphorTheme
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void phosphorThemeChanged() = 0;
    };

    //==============================================================================================
    // A part's hold on the theme: registers its listener (if any) on construction and removes it on
    // destruction. It lets go by itself when the theme is destroyed first, so a part that outlives
    // its theme never reaches a destroyed object: get() is then null and the part draws nothing.
    class Link
    {
    public:
        Link (PhosphorTheme& theme, Listener* listener);
        ~Link();

        PhosphorTheme* get() const noexcept { return theme.get(); }

    private:
        juce::WeakReference<PhosphorTheme> theme;
        Listener* listener;

        JUCE_DECLARE_NON_COPYABLE (Link)
    };

    PhosphorTheme();
    ~PhosphorTheme();

    static constexpr juce::uint32 baseColourArgb = 0xff0a0800;

    juce::Typeface::Ptr getTypeface() const { return typeface; }

    // A font on the theme typeface whose height is size x 1.15 x 1.18.
    juce::Font getFont (float size) const;

    // The ramp colour for a level (0.18 .. 0.85, with one highlight at 0.95).
    juce::Colour getPhosphorColour (float level) const noexcept { return rampColour (level); }
    static juce::Colour rampColour (float level) noexcept;

    void addListener (Listener* listener)      { listeners.add (listener); }
    void removeListener (Listener* listener)   { listeners.remove (listener); }
    int getNumListeners() const noexcept       { return listeners.size(); }

    const juce::Colour baseColour { baseColourArgb };

private:
    juce::Typeface::Ptr typeface;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PhosphorTheme)
    JUCE_DECLARE_NON_COPYABLE (PhosphorTheme)
};
