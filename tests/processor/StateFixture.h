/*
 * Gives the state tests their way in and out of a processor: single parameters, the whole host
 * state, and preset files in the bank. A state from save can be opened with toXml, changed, packed
 * again with toState and handed to restore. A preset meant to be seen at startup must be written
 * before the processor is made.
 */
#pragma once

#include "processor/PluginProcessor.h"
#include "processor/ProcessorFixture.h"
#include "storage/BinaryXml.h"
#include "storage/PresetBank.h"
#include "storage/PresetFile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace processortests
{
    // Values, states and preset files in the parameters' own units, for the preset, slot and host
    // state tests. The bank lives below the test's temporary HOME.
    class StateTest : public ProcessorTest
    {
    protected:
        // The host call takes 0 to 1, hence the conversion; valueOf reads back in own units. The
        // id must exist, as the pointer is dereferenced unchecked.
        static void set (PluginProcessor& p, const char* id, float ownUnits)
        {
            auto& parameter = *p.apvts.getParameter (id);
            parameter.setValueNotifyingHost (parameter.convertTo0to1 (ownUnits));
        }

        static float valueOf (PluginProcessor& p, const char* id)
        {
            return p.apvts.getRawParameterValue (id)->load();
        }

        static juce::MemoryBlock save (PluginProcessor& p)
        {
            juce::MemoryBlock state;
            p.getStateInformation (state);
            return state;
        }

        static void restore (PluginProcessor& p, const juce::MemoryBlock& state)
        {
            p.setStateInformation (state.getData(), (int) state.getSize());
        }

        static std::unique_ptr<juce::XmlElement> toXml (const juce::MemoryBlock& state)
        {
            juce::String why;
            return readBinaryXml (state.getData(), state.getSize(), "state", why);
        }

        static juce::MemoryBlock toState (const juce::XmlElement& xml)
        {
            return writeBinaryXml (xml);
        }

        // A preset file below the bank root; values in own units.
        static juce::File writeBankPreset (const juce::String& relativePath, std::map<juce::String, float> values)
        {
            const auto file = getBankRoot().getChildFile (relativePath);
            PresetData data;
            data.name = file.getFileNameWithoutExtension();
            data.values = std::move (values);
            // EXPECT, because ASSERT returns without a value and cannot be used in a function that
            // returns a file.
            EXPECT_TRUE (writePresetFile (file, data, nullptr)) << relativePath;
            return file;
        }
    };
}
