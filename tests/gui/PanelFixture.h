#pragma once

#include "EditorFixture.h"

#include "panel/N75Panel.h"

#include <gtest/gtest.h>

// The panel inside an editor at a chosen window width, with mouse gestures sent as JUCE sends
// them: first to the control, then to its look (which listens to the control's mouse).
namespace guitest
{
    struct PanelFixture : EditorFixture
    {
        using Mods = juce::ModifierKeys;

        N75Panel& panel() { return editor->panel; }

        // An editor of that width, painted once: the looks take up their controls (their mouse
        // handling and value labels) at the first paint, as they do in a window.
        PluginEditor& openAt (int width)
        {
            auto& e = open();
            e.setSize (width, width * PluginEditor::designHeight / PluginEditor::designWidth);
            snapshot (e);
            return e;
        }

        static Mods left (int extra = 0) { return Mods (Mods::leftButtonModifier | extra); }
        static Mods right (int extra = 0) { return Mods (Mods::rightButtonModifier | extra); }

        template <typename Handler>
        void send (juce::Component& control, juce::Point<int> at, Mods mods, Handler handler)
        {
            const auto e = mouseAt (control, at, mods);
            (control.*handler) (e);

            if (auto* slider = dynamic_cast<juce::Slider*> (&control))
                if (auto* look = getSliderLAF (*slider))
                    (static_cast<juce::MouseListener&> (*look).*handler) (e);
        }

        void press (juce::Component& c, juce::Point<int> at, Mods mods = left())   { send (c, at, mods, &juce::MouseListener::mouseDown); }
        void drag (juce::Component& c, juce::Point<int> at, Mods mods = left())    { send (c, at, mods, &juce::MouseListener::mouseDrag); }
        void release (juce::Component& c, juce::Point<int> at, Mods mods = left()) { send (c, at, mods, &juce::MouseListener::mouseUp); }
        void enter (juce::Component& c) { send (c, { 1, 1 }, Mods(), &juce::MouseListener::mouseEnter); }
        void exit (juce::Component& c)  { send (c, { 1, 1 }, Mods(), &juce::MouseListener::mouseExit); }

        void pressDragRelease (juce::Component& c, juce::Point<int> from, juce::Point<int> to, Mods mods = left())
        {
            press (c, from, mods);
            drag (c, to, mods);
            release (c, to, mods);
        }

        // The child of the panel that a press at a panel point reaches (hit tests and order).
        juce::Component* componentAt (juce::Point<int> panelPoint) { return panel().getComponentAt (panelPoint); }

        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            auto* p = processor.apvts.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        int indexOf (const juce::String& id) { return parameter (id).getParameterIndex(); }

        // As if the audio thread had just rendered a block, on the fixture's clock (which the
        // widgets under test read).
        void audioRuns() { processor.lastCallbackTime.store ((juce::int32) clock); }
    };
}
