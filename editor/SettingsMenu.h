#pragma once

#include "windowkit/InlineMenu.h"

// The settings menu behind the panel's gear key: its row ids and its seven pages, built from the
// settings as they are at the moment it opens. The editor runs the chosen row
// (PluginEditor::handleSettingsMenuChoice).
namespace settingsmenu
{
    enum Id
    {
        about = 1,
        quickGuide = 4,
        englishScreenGuide = 8,
        englishPrintGuide = 9,
        germanScreenGuide = 10,
        germanPrintGuide = 11,
        japaneseScreenGuide = 12,
        japanesePrintGuide = 13,
        valueLabels = 14,
        presetFolder = 15,
        loopFolder = 16,
        loadMidiMappings = 17,
        saveMidiMappings = 18,
        manageMidiMappings = 19,
        setDefaultMidiMappings = 20,
        clearDefaultMidiMappings = 21,
        defaultSize = 22,
        tooltips = 23,
        bypassClearBuffer = 24,
        bypassKeepRunning = 25,
        modifierKeys = 26,
        footswitchHold = 9101,      // 9101 + target: REPEAT HOLD, MUTE, DELAY BYPASS, TRIGGER PAD
        footswitchPad = 9104,
        footswitchDetect = 9105,
        channelAll = 9200,          // 9200 + channel, 0 = every channel
        channelLast = 9216
    };

    // The pages, in order; a row id of -100 - n opens page n.
    enum Page
    {
        mainPage,
        manualsPage,
        midiPage,
        footswitchPage,
        channelPage,
        bypassPage,
        upperChannelPage
    };

    // What the rows show: read afresh for every opening.
    struct State
    {
        bool labelsOn = true;
        bool tooltipsOn = true;
        int footswitchTarget = 0;       // 0 REPEAT HOLD .. 3 TRIGGER PAD
        int footswitchCc = -1;          // -1: none learned
        bool footswitchLatching = false;
        int midiChannel = 0;            // 0 every channel, 1..16
        bool bypassKeepsRunning = false;
        bool defaultMidiMapPresent = false;
    };

    InlineMenu::Pages buildPages (const State& state);
}
