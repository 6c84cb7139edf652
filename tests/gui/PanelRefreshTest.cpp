/*
 * Drives a real processor and its open panel by hand. A test changes state in the processor or the
 * fake mouse, renders where the change needs a block, calls the panel's timer callback once and
 * reads what the widgets show. The fixture feeds the panel its mouse spots and its time from
 * members, so a test moves both by plain assignment. Layout changes go through setLayout(), which
 * prepares the processor again before the next render. Two tests stand apart: one runs a help
 * router on bare components, the other checks the audio heartbeat on a processor without a panel.
 */
#include "PanelFixture.h"

#include "panel/AudioHeartbeat.h"
#include "panel/HelpRouter.h"
#include "processor/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>

// The panel's 33 ms refresh follows the processor: the state changes here are made where they
// happen (MIDI through the render, the host's bus layout, the Echo pair of a rendered block), and
// the effect is looked for after the next tick. Also the help line's offer of a menu, and the
// Ctrl+Alt override with a resting mouse, a clock the test moves and the render that obeys it.

namespace
{
    using guitest::PanelFixture;
    using Mods = juce::ModifierKeys;

    // Keyboard modifiers for the length of a scope. JUCE keeps them in one static variable, so
    // without the restoring destructor the held keys would leak into the tests that run
    // afterwards.
    struct HeldKeys
    {
        // The member initialiser runs before the body, so previous holds the old state and not the
        // new flags.
        explicit HeldKeys (int flags) : previous (Mods::currentModifiers) { Mods::currentModifiers = Mods (flags); }
        ~HeldKeys() { Mods::currentModifiers = previous; }
        const Mods previous;
    };

    struct PanelRefresh : PanelFixture
    {
        static constexpr int blockSize = 512;

        PanelRefresh()
        {
            prepare();
            openAt (PluginEditor::designWidth);
            // Both hooks capture this and read the member at each call, so a later assignment to
            // spots or clock is seen by the next tick.
            panel().mouseSpots = [this] { return spots; };
            panel().millisecondCounter = [this] { return clock; };
        }

        // Also called after each layout change. The first call stores rate and block size in the
        // JUCE base class, which prepareToPlay() alone does not do.
        void prepare()
        {
            processor.setRateAndBufferSizeDetails (48000.0, blockSize);
            processor.prepareToPlay (48000.0, blockSize);
        }

        // One host block: a sine into the main input, these MIDI messages at its start. Answers the
        // RMS of the main output's first channel.
        double render (std::initializer_list<juce::MidiMessage> messages = {})
        {
            // JUCE renders in place: inputs and outputs share the buffer's channels, so it needs
            // the larger of the two totals. The counts are read for every block because
            // setLayout() can change them.
            const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
            juce::AudioBuffer<double> buffer (channels, blockSize);
            buffer.clear();

            // Only the main input gets the sine, the channels after it stay cleared. The phase
            // goes on from renderedSamples, since restarting at zero would put a jump at each
            // block's edge. At 0.05 radians per sample and 48 kHz this is about 382 Hz, with an
            // RMS near 0.177.
            for (int ch = 0; ch < processor.getMainBusNumInputChannels(); ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.25 * std::sin (0.05 * (double) (renderedSamples + i)));

            juce::MidiBuffer midi;

            for (const auto& m : messages)
                midi.addEvent (m, 0);

            processor.processBlock (buffer, midi);
            renderedSamples += blockSize;
            return buffer.getRMSLevel (0, 0, blockSize);
        }

        // Twelve blocks of 512 samples are 128 ms at 48 kHz. Only the last block's level is
        // returned, so a level that still moves in the earlier blocks does not count.
        double renderAWhile()
        {
            double level = 0.0;

            for (int block = 0; block < 12; ++block)
                level = render();

            return level;
        }

        // The order matters: resources are released before the buses change, and prepare() follows
        // once the new channel counts hold. A refused layout fails the assertion and leaves before
        // prepare().
        void setLayout (const juce::AudioChannelSet& main, bool echo)
        {
            processor.releaseResources();
            auto layout = processor.getBusesLayout();
            layout.inputBuses.getReference (0) = main;
            layout.outputBuses.getReference (0) = main;
            layout.outputBuses.getReference (1) = echo ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
            ASSERT_TRUE (processor.setBusesLayout (layout));
            prepare();
        }

        void tickPanel() { panel().timerCallback(); }
        // The cast to a reference throws when the key has another look, so a test stops there
        // instead of reading a wrong object.
        LAFs::ButtonLAF& lookOf (juce::Button& key) { return dynamic_cast<LAFs::ButtonLAF&> (key.getLookAndFeel()); }

        std::vector<N75Panel::MouseSpot> spots;
        int renderedSamples = 0;
    };
}

//==================================================================================================
TEST_F (PanelRefresh, ASwitchFlippedByMidiShowsOnItsKeyAtTheNextTickWithoutAHostChange)
{
    guitest::GestureLog gestures (processor);
    processor.midiMap.noteToParam[36] = processor.midiMap.indexOfParameterId (ParamIds::hold);

    render ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) });
    ASSERT_TRUE (processor.getSwitchState (ParamIds::hold));
    // Not yet: the processor's state has flipped, but the key waits for a tick.
    EXPECT_FALSE (panel().holdKey.getToggleState());

    tickPanel();
    EXPECT_TRUE (panel().holdKey.getToggleState());
    // The flip lives in the processor's switch state. The host's parameter keeps its 0 and no
    // gesture is begun.
    EXPECT_EQ (rawValue (ParamIds::hold), 0.0f);
    EXPECT_TRUE (gestures.begun.empty());

    // A second note-on flips the switch back, with no note-off needed in between.
    render ({ juce::MidiMessage::noteOn (1, 36, (juce::uint8) 100) });
    tickPanel();
    EXPECT_FALSE (panel().holdKey.getToggleState());
}

TEST_F (PanelRefresh, AMonoMainOutputDimsThePanKnobsAndTakesTheirMouse)
{
    tickPanel();
    EXPECT_TRUE (panel().panA.isEnabled());
    EXPECT_EQ (panel().panA.getAlpha(), 1.0f);

    setLayout (juce::AudioChannelSet::mono(), true);
    ASSERT_EQ (processor.getBus (false, 0)->getNumberOfChannels(), 1);
    tickPanel();

    // JUCE stores a component's alpha in eight bits, so 0.35 comes back as 89/255, about 0.349,
    // hence the tolerance.
    for (auto* pan : { &panel().panA, &panel().panB })
    {
        EXPECT_FALSE (pan->isEnabled());
        EXPECT_NEAR (pan->getAlpha(), 0.35f, 0.01f);
    }

    const float before = rawValue (ParamIds::panA);
    press (panel().panA, { 22, 30 });
    drag (panel().panA, { 22, 0 });
    release (panel().panA, { 22, 0 });
    EXPECT_EQ (rawValue (ParamIds::panA), before);

    setLayout (juce::AudioChannelSet::stereo(), true);
    tickPanel();
    EXPECT_TRUE (panel().panB.isEnabled());
    EXPECT_EQ (panel().panB.getAlpha(), 1.0f);
}

TEST_F (PanelRefresh, EchoOutIsAvailableWithTheHostsSecondPairOrWhileTheOutputsAreSeparate)
{
    auto& key = panel().echoOutKey;
    auto& look = lookOf (key);

    struct Case
    {
        const char* what;
        bool echoBus;
        float outputs;              // 0 Combined, 1 Separate
        bool enabled, noOutputMark;
    };

    // The key is enabled when either condition holds, while the mark depends on the host's pair
    // alone. So with no pair and separate outputs the key works and still carries the mark.
    const Case cases[] {
        { "no second pair, combined", false, 0.0f, false, true },
        { "no second pair, separate", false, 1.0f, true, true },
        { "the host gives the pair", true, 0.0f, true, false },
        { "the pair, separate", true, 1.0f, true, false },
    };

    for (const auto& c : cases)
    {
        setLayout (juce::AudioChannelSet::stereo(), c.echoBus);
        setParameter (ParamIds::outputs, c.outputs);
        render();
        tickPanel();
        EXPECT_EQ (processor.echoOutputAvailable.load(), c.echoBus ? 1 : 0) << c.what;
        EXPECT_EQ (key.isEnabled(), c.enabled) << c.what;
        EXPECT_EQ (look.noOutputMark, c.noOutputMark) << c.what;
        EXPECT_NEAR (look.imageOpacity, c.enabled ? 1.0f : 0.4f, 1.0e-6f) << c.what;
    }
}

TEST_F (PanelRefresh, TheDelayBypassKeyMarksABypassUnderWhichTheDelayRunsOn)
{
    auto& look = lookOf (panel().delayBypassKey);

    struct Case { const char* what; bool keepRunning; float bypass; bool running; };

    for (const auto& c : { Case { "running on", true, 1.0f, true }, Case { "clearing", false, 1.0f, false },
                           Case { "not bypassed", true, 0.0f, false } })
    {
        // Every case starts from a delay that is not bypassed, because the case before may have
        // left it bypassed. The keep-running choice is then in place before the bypass goes on.
        setParameter (ParamIds::delayBypass, 0.0f);
        processor.setBypassKeepsRunning (c.keepRunning);
        setParameter (ParamIds::delayBypass, c.bypass);
        tickPanel();
        EXPECT_EQ (look.runningMark, c.running) << c.what;
    }
}

//==================================================================================================
TEST_F (PanelRefresh, AHelpLineOffersTheMenuOfAControlThatHasOne)
{
    guitest::HelpLinesSwitch on (true);
    const juce::String suffix (panelparts::HelpRouter::rightClickSuffix);

    // Rests the fake mouse on the control's top left corner, ticks once and returns the text
    // waiting in the strip.
    const auto lineOver = [this] (juce::Component& c)
    {
        spots = { { &c, c.getScreenPosition().toFloat(), false } };
        tickPanel();
        return editor->tooltipStrip.getPendingText();
    };

    EXPECT_EQ (lineOver (panel().holdKey), panel().getHelpTextOf (panel().holdKey) + suffix);
    EXPECT_EQ (lineOver (panel().adjust), panel().getHelpTextOf (panel().adjust));
    EXPECT_EQ (lineOver (panel().muteKey), panel().getHelpTextOf (panel().muteKey) + suffix);

    // Mapped by MIDI, the knob offers its forget menu from the next tick on.
    processor.midiMap.ccToParam[40] = processor.midiMap.indexOfParameterId (ParamIds::adjust);
    EXPECT_EQ (lineOver (panel().adjust), panel().getHelpTextOf (panel().adjust) + suffix);
    EXPECT_FALSE (panel().hasRightClickOptions (nullptr));
}

// A line that already ends with the note gets no second one.
TEST_F (PanelRefresh, AHelpLineThatAlreadyOffersTheMenuIsLeftAsItIs)
{
    guitest::HelpLinesSwitch on (true);
    const juce::String suffix (panelparts::HelpRouter::rightClickSuffix);
    juce::Component owner, control;
    owner.setBounds (0, 0, 100, 100);
    control.setBounds (10, 10, 20, 20);
    owner.addAndMakeVisible (control);
    owner.setVisible (true);

    juce::StringArray sent;
    // The predicate grants a menu to every component, so only the text's own ending can keep the
    // suffix from being added.
    panelparts::HelpRouter router (owner, [&sent] (const juce::String& line, bool) { sent.add (line); },
                                   [] (const juce::Component&) { return true; });
    router.addHelpText (&control, [suffix] { return "MUTE: Silences the input." + suffix; });
    router.update ({ { &control, control.getScreenPosition().toFloat(), false } });

    EXPECT_EQ (sent, juce::StringArray ("MUTE: Silences the input." + suffix));
}

TEST (AudioHeartbeat, AudioRunsWhileTheLastBlockIsWithinThreeBlockLengthsAndAtLeast250Ms)
{
    PluginProcessor processor;

    struct Case { int blockMs; juce::uint32 age; bool running; };

    // The limit is the larger of 250 ms and three block lengths, and reaching it already counts as
    // stopped. Blocks of 10 ms give 30, so 250 applies; blocks of 200 ms give 600.
    for (const auto& c : { Case { 10, 249, true }, Case { 10, 250, false }, Case { 200, 599, true }, Case { 200, 600, false } })
    {
        // The sum wraps to 144. An age of 249 puts the last callback before the wrap, yet the
        // unsigned difference is still 249.
        const juce::uint32 now = 0xffffff00u + 400;            // across the counter's wrap
        processor.lastBlockMs.store (c.blockMs);
        processor.lastCallbackTime.store ((int32_t) (now - c.age));
        EXPECT_EQ (isAudioRunning (processor, now), c.running) << c.blockMs << " " << c.age;
    }
}

//==================================================================================================
TEST_F (PanelRefresh, CtrlAltRestingOnAControlForAQuarterSecondOverridesItInTheRender)
{
    // Only the dry path reaches the output, so overriding OUTPUT MIX IN (to 0) silences it.
    for (const auto* id : { ParamIds::outMixA, ParamIds::outMixB, ParamIds::outMixAux, ParamIds::recircA, ParamIds::recircB })
        setParameter (id, 0.0f);

    const double dry = renderAWhile();
    // Guards the later comparisons, which are ratios of this level and would mean little with a
    // near-silent input.
    ASSERT_GT (dry, 0.05);

    auto& control = panel().outputIn;
    spots = { { &control, control.getScreenPosition().toFloat(), false } };
    HeldKeys ctrlAlt (Mods::ctrlModifier | Mods::altModifier);
    // This tick starts the count. At 249 ms the mask is still 0, and one more millisecond
    // completes the quarter second.
    tickPanel();
    clock += 249;
    tickPanel();
    EXPECT_EQ (processor.overrideMask.load(), 0);

    clock += 1;
    tickPanel();
    // Equality, not a bit test: bit 3 is set for this control and no other bit is.
    EXPECT_EQ (processor.overrideMask.load(), 1 << 3);
    EXPECT_LT (renderAWhile(), dry * 0.01);
    EXPECT_GT (guitest::snapshot (panel()).getPixelAt (control.getX() + 38, control.getY() + 240).getAlpha(), 0);

    // Releasing Alt clears the mask at the next tick, and the dry signal comes back.
    Mods::currentModifiers = Mods (Mods::ctrlModifier);
    tickPanel();
    EXPECT_EQ (processor.overrideMask.load(), 0);
    // A block holds about 4.07 periods of the sine, not a whole number, so its RMS varies slightly
    // with the phase it starts at.
    EXPECT_NEAR (renderAWhile(), dry, dry * 0.05);
}
