#pragma once

#include "BankFixture.h"
#include "GuiTest.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// An editor over a fresh processor, on a display of a chosen user area (empty: no display, as in
// a headless host), with a clock the test moves by hand.
namespace guitest
{
    struct EditorFixture : ::testing::Test
    {
        // A clock away from 0, so that "no time" (0) is never a real time.
        juce::uint32 clock = 1000000;
        juce::Rectangle<int> userArea { 0, 0, 1920, 1050 };
        PluginProcessor processor;
        std::unique_ptr<PluginEditor> editor;

        PluginEditor& open()
        {
            editor = std::make_unique<PluginEditor> (processor, surroundings());
            editor->setVisible (true);          // as the host's window shows it
            return *editor;
        }

        PluginEditor::Surroundings surroundings()
        {
            return { [this] { return userArea; }, [this] { return clock; } };
        }

        void close() { editor.reset(); }

        void tick (int timerId = PluginEditor::stateTimerId) { editor->timerCallback (timerId); }

        // Where a point of the panel (in panel units) lies in the editor.
        juce::Point<int> panelPointInEditor (juce::Point<int> p) const
        {
            return editor->getLocalPoint (&editor->panel, p);
        }

        void setParameter (const juce::String& id, float value)
        {
            auto* parameter = processor.apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        // As if the audio thread had just published that level (in dB) going into the memory.
        void headroomAt (double db) { processor.engine.headroom.publish (std::pow (10.0, db / 20.0)); }

        float rawValue (const juce::String& id) const
        {
            return processor.apvts.getRawParameterValue (id)->load();
        }
    };

    // The editor over a bank holding only the startup preset, before and after the test, so that
    // what one test saved never shows in the next.
    struct EditorOverEmptyBank : EditorFixture
    {
        EditorOverEmptyBank() { BankFixture::clearBankButDefault(); }

        ~EditorOverEmptyBank() override
        {
            close();
            BankFixture::clearBankButDefault();
        }
    };
}
