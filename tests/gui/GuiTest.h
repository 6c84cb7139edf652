#pragma once

#include "windowkit/InlineMenu.h"
#include "windowkit/N75FontLookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// Small tools for driving window code headless: synthesized mouse events, snapshots and probes.
namespace guitest
{
    inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<int> position,
                                     juce::ModifierKeys modifiers = {}, int clicks = 1)
    {
        const auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto p = position.toFloat();
        const auto now = juce::Time::getCurrentTime();
        return { source, p, modifiers, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &component, &component, now, p, now, clicks, false };
    }

    // Clicks the row, or the segment of a row, with this id on the menu's shown page where the
    // mouse would (a page link opens its page); false when no clickable row or segment has it (a
    // disabled row takes no click).
    inline bool clickMenuItem (InlineMenu& menu, int id)
    {
        if (! menu.isOpen() || id == 0)
            return false;

        constexpr int step = 2;
        const auto& page = menu.getPages()[(size_t) menu.getCurrentPage()];

        for (int y = 0; y < menu.getHeight(); ++y)
            for (int x = step; x < menu.getWidth(); x += step)
            {
                const int row = menu.getRowAt ({ x, y });

                if (row < 0)
                    continue;

                const auto& item = page[(size_t) row];
                const int segment = item.segments.empty() ? -1 : menu.getSegmentAt (row, x);
                const int hit = item.segments.empty() ? item.id : segment >= 0 ? item.segments[(size_t) segment].id : 0;

                if (hit == id)
                {
                    menu.mouseUp (mouseAt (menu, { x, y }));
                    return true;
                }
            }

        return false;
    }

    inline juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    // Draws paint into an ARGB image of the given size (cleared to transparent).
    template <typename Paint>
    juce::Image render (int width, int height, Paint&& paint)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        paint (g);
        return image;
    }

    // Pixels whose alpha is above zero in the rectangle.
    inline int countInkedPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return count;
    }

    inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

        if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
            && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not near "
                                             << expected.toDisplayString (true);
    }

    // A key press as the window's peer delivers it: to the focused component first, then up through
    // its parents until one consumes it.
    inline bool pressKey (juce::Component& focused, const juce::KeyPress& key)
    {
        for (auto* target = &focused; target != nullptr; target = target->getParentComponent())
            if (target->keyPressed (key))
                return true;

        return false;
    }

    // Characters typed one key at a time into the focused component.
    inline void typeText (juce::Component& focused, const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            pressKey (focused, juce::KeyPress ((int) c, juce::ModifierKeys(), c));
        }
    }

    // What a mouse click does to a button, without the message loop: a button that toggles flips
    // and tells its listeners (its attachment among them); one that does not runs its onClick.
    inline void click (juce::Button& button)
    {
        if (button.getClickingTogglesState())
            button.setToggleState (! button.getToggleState(), juce::sendNotification);
        else if (button.onClick != nullptr)
            button.onClick();
    }

    // The change gestures the processor reports to the host, by parameter index.
    struct GestureLog : juce::AudioProcessorListener
    {
        explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~GestureLog() override { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begun[index]; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ended[index]; }

        int begunFor (int index) const { return begun.count (index) ? begun.at (index) : 0; }
        int endedFor (int index) const { return ended.count (index) ? ended.at (index) : 0; }

        int openGestures() const
        {
            int open = 0;

            for (const auto& [index, count] : begun)
                open += count - endedFor (index);

            return open;
        }

        void clear() { begun.clear(); ended.clear(); }

        juce::AudioProcessor& processor;
        std::map<int, int> begun, ended;
    };

    // Sets the process-wide help-lines switch for a test and restores it afterwards.
    struct HelpLinesSwitch
    {
        explicit HelpLinesSwitch (bool on) : previous (tooltipsEnabled.exchange (on)) {}
        ~HelpLinesSwitch() { tooltipsEnabled.store (previous); }
        bool previous;
    };

    // The process-wide font look made the desktop default for the life of a test, as an editor does.
    struct DefaultFontLook
    {
        DefaultFontLook() { look->makeDesktopDefault(); }
        juce::SharedResourcePointer<N75FontLookAndFeel> look;
    };
}
