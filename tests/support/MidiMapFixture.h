/*
 * Records what a MidiMapManager does to parameters and switches, so tests can check it without a
 * host. Controller and note calls go into the map; the parameter changes and switch events it
 * reports come back through hooks into sent and events, while its two live tables are read back as
 * parameter IDs. The folder fixture clears the disk state that instances would otherwise share, so
 * a test that needs saved maps must write them before constructing an instance.
 */
#pragma once

#include "processor/MidiMapManager.h"
#include "support/LayoutProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <tuple>
#include <vector>

namespace testsupport
{
    // One plug-in instance's map with recording hooks, initialised from the map folder as it is.
    struct MapInstance
    {
        struct Sent
        {
            int index;
            float value;
        };

        struct Event
        {
            juce::String id;
            int value;
            int samplePos;
        };

        // Declared before map, which is built on processor.state and so has to be destroyed first.
        LayoutProcessor processor { "MapTest" };
        MidiMapManager map { processor.state };
        std::vector<Sent> sent;
        std::vector<Event> events;
        // The hook reads this on each call, so a test can change it after construction.
        int footswitch = -1;

        // withSwitchHook: install a switchEvent hook answering hookAnswer.
        explicit MapInstance (bool withSwitchHook = false, bool hookAnswer = true)
        {
            // The hooks capture this, so the instance must stay at its address. They are set
            // before initialise() so that calls made during it are recorded too.
            map.footswitchCc = [this] { return footswitch; };
            map.setParameter = [this] (juce::AudioProcessorParameter* p, float v) { sent.push_back ({ indexOf (p), v }); };

            if (withSwitchHook)
                map.switchEvent = [this, hookAnswer] (const juce::String& id, int value, int pos)
                {
                    events.push_back ({ id, value, pos });
                    return hookAnswer;
                };

            map.initialise();
        }

        int indexOf (juce::AudioProcessorParameter* p) const
        {
            for (size_t i = 0; i < map.parameters.size(); ++i)
                if (map.parameters[i] == p)
                    return (int) i;

            // A pointer outside the map's list is still recorded in sent, with index -1.
            return -1;
        }

        int index (const char* id) const { return map.indexOfParameterId (id); }

        // What a controller or note on the audio thread would do with learn armed for id.
        void learnCc (const char* id, int cc, int value = 0)
        {
            map.armLearn (index (id));
            map.handleController (cc, value, 0);
        }

        void learnNote (const char* id, int note)
        {
            map.armLearn (index (id));
            map.handleNote (note, true, 0);
        }

        // The tables as slot -> parameter ID.
        std::map<int, juce::String> ccIds() const { return idsOf (map.ccToParam); }
        std::map<int, juce::String> noteIds() const { return idsOf (map.noteToParam); }

        std::map<int, juce::String> idsOf (const MidiMapManager::LiveTable& table) const
        {
            std::map<int, juce::String> result;

            // Negative entries are left out, but 0 is a valid parameter index: slot 7 holding 0
            // yields 7 -> the ID of parameter 0.
            for (int i = 0; i < midiMapSlotCount; ++i)
                if (const int q = table[(size_t) i].load(); q >= 0)
                    result[i] = map.getParameterId (q);

            return result;
        }
    };

    // Every test starts and ends with no map folder.
    class MidiMapFolderTest : public ::testing::Test
    {
    protected:
        void SetUp() override { MidiMapManager::getMapFolder().deleteRecursively (false); }
        void TearDown() override { MidiMapManager::getMapFolder().deleteRecursively (false); }
    };
}
