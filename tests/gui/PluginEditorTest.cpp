/*
 * Opens the plug-in's editor with a real processor behind it and checks its child order, layout
 * under scaling, colours, preset names, help strip and shared resources. The tests on the Editor
 * fixture get their editor from open() and move time by adding to clock, so nothing waits in real
 * time. The plain tests at the end build processors and editors themselves, because they need a
 * certain plug-in type or two editors alive at once. In those, each editor refers to its processor
 * and has to be destroyed before it.
 */
#include "EditorFixture.h"

#include "panel/LazySkinImage.h"
#include "storage/PresetFile.h"
#include "support/NextPluginType.h"

#include <gtest/gtest.h>

namespace
{
    struct Editor : guitest::EditorFixture {};

    juce::AffineTransform scaleOf (float s) { return juce::AffineTransform::scale (s); }

    // Surroundings for editors built without the fixture: the display area is an empty rectangle
    // and the remaining members keep their defaults.
    const PluginEditor::Surroundings noDisplay { [] { return juce::Rectangle<int>(); }, {} };

    using testsupport::NextPluginType;
}

//==================================================================================================
TEST_F (Editor, ChildrenLieInTheirOrderAndOnlyTheWorkingPartsStartVisible)
{
    auto& e = open();

    // Listed from back to front, since JUCE paints children in index order. The list need not name
    // every child; only the relative order of those in it is checked.
    const std::vector<std::pair<juce::Component*, bool>> expected {
        { &e.panel, true }, { &e.abKey, true }, { &e.copyKey, true }, { &e.tooltipStrip, true },
        { &e.versionWindow, false }, { &e.modKeysCard.backdrop, false }, { &e.modKeysCard, false },
        { e.bankBrowser.get(), false }, { e.bankBar.get(), true }, { &e.inlineMenu.backdrop, false },
        { &e.inlineMenu, false },
    };

    int previousIndex = -1;

    for (const auto& [child, visible] : expected)
    {
        const int index = e.getIndexOfChildComponent (child);
        // JUCE returns index -1 for a component that is not a child, so starting from -1 also
        // catches a first entry that was never added.
        EXPECT_GT (index, previousIndex) << child->getName();
        EXPECT_EQ (child->isVisible(), visible) << index;
        previousIndex = index;
    }

    // Both flags start as true, so the false results below can only come from the call.
    bool stripTakesClicks = true, stripChildrenTakeClicks = true;
    e.tooltipStrip.getInterceptsMouseClicks (stripTakesClicks, stripChildrenTakeClicks);
    EXPECT_FALSE (stripTakesClicks);
    EXPECT_FALSE (stripChildrenTakeClicks);
    EXPECT_FALSE (e.abKey.getWantsKeyboardFocus());
    EXPECT_FALSE (e.panel.settingsKey.getWantsKeyboardFocus());
    EXPECT_TRUE (e.abKey.getClickingTogglesState());
    EXPECT_FALSE (e.copyKey.getClickingTogglesState());
    EXPECT_EQ (e.abKey.getTitle(), "A/B compare");
    EXPECT_EQ (e.copyKey.getTitle(), "Copy to the other slot");
}

TEST_F (Editor, LaysEveryChildOutInDesignUnitsUnderTheWindowsScale)
{
    auto& e = open();

    for (const int width : { 571, 1142, 1713 })
    {
        // Keeps the design's aspect ratio: 571 gives 186, 1142 gives 372 and 1713 gives 558.
        e.setSize (width, (int) std::nearbyint (width * 372.0 / 1142.0));
        // The three widths give s = 0.5, 1 and 1.5. Parts laid out on the double-size panel grid
        // are drawn at half of that: 0.25, 0.5 and 0.75.
        const float s = (float) width / 1142.0f;
        const juce::String at ("width " + juce::String (width));

        // getBounds() ignores the component's transform, so the same numbers must hold at every
        // width; only the transform follows the window.
        EXPECT_EQ (e.panel.getBounds(), juce::Rectangle<int> (0, 0, 2284, 744)) << at;
        EXPECT_EQ (e.panel.getTransform(), scaleOf (s * 0.5f)) << at;
        EXPECT_EQ (e.tooltipStrip.getBounds(), juce::Rectangle<int> (109, 697, 2057, 42)) << at;
        EXPECT_EQ (e.tooltipStrip.getTransform(), scaleOf (s * 0.5f)) << at;

        EXPECT_EQ (e.abKey.getBounds(), juce::Rectangle<int> (606, 11, 124, 46)) << at;
        EXPECT_EQ (e.copyKey.getBounds(), juce::Rectangle<int> (747, 11, 83, 46)) << at;
        EXPECT_EQ (e.copyKey.getTransform(), scaleOf (s * 0.5f)) << at;

        // From here on the parts are laid out in single design units and carry the full scale s,
        // unlike the panel and its keys above.
        EXPECT_EQ (e.bankBar->getBounds(), juce::Rectangle<int> (7, 6, 276, 21)) << at;
        EXPECT_EQ (e.bankBar->getTransform(), scaleOf (s)) << at;
        EXPECT_EQ (e.bankBrowser->getBounds(), juce::Rectangle<int> (120, 30, 720, 338)) << at;
        EXPECT_EQ (e.bankBrowser->getTransform(), scaleOf (s)) << at;
        EXPECT_EQ (e.versionWindow.getBounds(), juce::Rectangle<int> (264, 26, 614, 320)) << at;
        EXPECT_EQ (e.modKeysCard.backdrop.getBounds(), juce::Rectangle<int> (0, 0, 1142, 372)) << at;
        // Only the centre is pinned, at half of 1142 by 372, so the card may change its size as
        // long as it stays centred.
        EXPECT_EQ (e.modKeysCard.getBounds().getCentre(), juce::Point<int> (571, 186)) << at;
        EXPECT_EQ (e.modKeysCard.getTransform(), scaleOf (s)) << at;

        // The panel always covers the window: it is twice the design size, drawn at half scale.
        EXPECT_EQ (e.panel.getBoundsInParent(), e.getLocalBounds()) << at;
    }

    // The look draws in the key's own coordinates, so its centre is half of 124 by 46, which is 62
    // and 23.
    const auto& look = e.abKeyLook.metrics;
    EXPECT_EQ (look.width, 124);
    EXPECT_EQ (look.height, 46);
    EXPECT_EQ (look.legendWidth, 124);
    EXPECT_EQ (look.legendHeight, 46);
    EXPECT_EQ (look.centreX, 62);
    EXPECT_EQ (look.centreY, 23);
    EXPECT_EQ (e.copyKeyLook.metrics.width, 83);
}

TEST_F (Editor, TheMidiMappingManagersPlaceFollowsTheWindow)
{
    auto& e = open();

    struct Case
    {
        int width, height;
        juce::Rectangle<int> expected;
    };

    // The widths come to 55 % of the window, 1142 * 0.55 = 628, and the place is centred: (372 -
    // 300) / 2 = 36. In the last case 60 % of 744 gives 446, which is above the minimum, and (744
    // - 446) / 2 = 149.
    const Case cases[] {
        { 1142, 372, { 257, 36, 628, 300 } },     // at design size the height minimum of 300 holds
        { 571, 186, { 128, 18, 314, 150 } },      // everything halves below the design height
        { 2284, 744, { 514, 149, 1256, 446 } },
    };

    for (const auto& c : cases)
    {
        e.setSize (c.width, c.height);
        EXPECT_EQ (e.getMidiMapPanelBounds(), c.expected) << c.width;
    }
}

TEST_F (Editor, PaintsTheThemesBaseColourAndItsKeysAndBar)
{
    auto& e = open();
    // Calls the editor's own paint() without its children, because the panel covers the whole
    // window and would hide the base colour in a normal snapshot.
    const auto behind = guitest::render (e.getWidth(), e.getHeight(), [&] (juce::Graphics& g) { e.paint (g); });
    EXPECT_TRUE (guitest::colourNear (behind.getPixelAt (600, 200), juce::Colour (PhosphorTheme::baseColourArgb)));

    const auto image = guitest::snapshot (e);

    // Slot A: the A/B key lights its "A" segment; the bar's arrow and name box in their colours.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (307, 17), juce::Colour (LAFs::ButtonLAF::accentArgb), 4));
    // At design width the A/B key spans x 303 to 365, half of its panel coordinates, so its middle
    // is at 334. x 307 lies in the left segment and x 340 in the right, unlit one.
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (340, 17), juce::Colour (LAFs::ButtonLAF::bodyArgb), 4));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (12, 11), juce::Colour (0xff3a3a3a), 4));
    EXPECT_TRUE (guitest::colourNear (image.getPixelAt (35, 9), juce::Colour (0xff0a0a0a), 4));
}

TEST_F (Editor, TheBarAndTheBrowserTakeTheSlotsNameElseTheLoadedPresetsName)
{
    struct Case
    {
        const char* slotName;
        const char* loadedName;
        const char* shown;
    };

    // One case for each step of the fallback: the slot's name wins, then the loaded preset's name,
    // and INIT stands in when both are empty.
    const Case cases[] {
        { "Warm Room", "Other", "Warm Room" },
        { "", "Loaded One", "Loaded One" },
        { "", "", "INIT" },
    };

    for (const auto& c : cases)
    {
        // Set anew in every pass, because closing the editor at the end of the previous pass wrote
        // the shown name into the slot.
        processor.setCurrentSlotName (c.slotName);
        {
            // The inner braces release the lock before the editor is opened.
            const juce::ScopedLock sl (processor.lock);
            processor.loadedPresetName = c.loadedName;
        }

        auto& e = open();
        EXPECT_EQ (e.bankBar->presetName, c.shown);
        EXPECT_EQ (e.bankBrowser->getLoadedName(), c.shown);
        close();
    }
}

TEST_F (Editor, ClosingHandsTheShownNameToTheCurrentSlot)
{
    open().bankBrowser->onPresetNameChanged ("Renamed Preset");
    EXPECT_EQ (editor->bankBar->presetName, "Renamed Preset");
    EXPECT_EQ (editor->bankBrowser->getLoadedName(), "Renamed Preset");

    close();
    EXPECT_EQ (processor.getCurrentSlotName(), "Renamed Preset");
    // A new editor has no memory of the old one, so the name must have come back through the
    // processor's slot.
    EXPECT_EQ (open().bankBar->presetName, "Renamed Preset");
}

TEST_F (Editor, TheBarOpensAndClosesTheBrowserAndStepsThroughIt)
{
    auto& e = open();
    // Calling an empty std::function throws, so a missing hook ends the test here with a clear
    // message.
    ASSERT_TRUE (e.bankBar->onNameClicked);

    e.bankBar->onNameClicked();
    EXPECT_TRUE (e.bankBrowser->isVisible());
    EXPECT_TRUE (e.isOverlayOpen());

    e.bankBar->onNameClicked();
    EXPECT_FALSE (e.bankBrowser->isVisible());

    // Only the startup Default is in the bank: the step says so in the help strip, held.
    e.bankBar->onStep (1);
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), "Only the Default is in the bank.");
    EXPECT_TRUE (e.isStatusMessageHeld());
}

TEST_F (Editor, TheBrowsersHooksReachTheHelpStrip)
{
    auto& e = open();

    e.bankBrowser->onStatus ("Saved \"Warm\".");
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), "Saved \"Warm\".");
    // The message is held for four seconds: at 3999 ms it still is, and two more milliseconds
    // bring it to 4001, past the end.
    clock += 3999;
    EXPECT_TRUE (e.isStatusMessageHeld());
    clock += 2;
    EXPECT_FALSE (e.isStatusMessageHeld());

    EXPECT_TRUE (e.bankBrowser->fitsHelpLine ("A short description."));
    // The sentence has 40 characters, so eight copies make a line of 320.
    EXPECT_FALSE (e.bankBrowser->fitsHelpLine (juce::String::repeatedString ("A rather long description of the sound. ", 8)));
}

TEST_F (Editor, TheStartupMessageShowsOnceForEightSeconds)
{
    {
        // Must be stored before open(), because the editor takes the message while it opens.
        const juce::ScopedLock sl (processor.lock);
        processor.startupMessage = "The startup preset could not be written.";
    }

    auto& e = open();
    EXPECT_EQ (e.tooltipStrip.getCurrentText(), "The startup preset could not be written.");
    clock += 7999;
    EXPECT_TRUE (e.isStatusMessageHeld());
    clock += 2;
    EXPECT_FALSE (e.isStatusMessageHeld());
    // Taking the message empties it, which is why the second editor below starts without a held
    // message.
    EXPECT_TRUE (processor.takeStartupMessage().isEmpty());

    close();
    EXPECT_FALSE (open().isStatusMessageHeld());
}

TEST (EditorStartupPreset, AnAaxInstanceLoadsItWhenItsFirstEditorOpensOnAStateWithoutWidth)
{
    // Declared outside the braces so that the processor outlives aax. The wrapper type is fixed
    // while the processor is constructed, so only that step has to happen while aax exists.
    std::unique_ptr<PluginProcessor> processor;
    {
        NextPluginType aax (juce::AudioProcessor::wrapperType_AAX);
        processor = std::make_unique<PluginProcessor>();
    }

    ASSERT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AAX);
    EXPECT_FALSE (processor->startupPresetApplied);

    // Constructing the editor is what applies the preset here; the processor alone had left
    // startupPresetApplied false.
    auto editor = std::make_unique<PluginEditor> (*processor, noDisplay);
    EXPECT_TRUE (processor->startupPresetApplied);
    EXPECT_EQ (editor->bankBar->presetName, "Default");
    editor.reset();

    // The state now holds a width: a second instance restored from it does not load the preset.
    juce::MemoryBlock state;
    // Saved after the first editor has opened and closed, since that is what puts a width into the
    // state.
    processor->getStateInformation (state);
    NextPluginType aax (juce::AudioProcessor::wrapperType_AAX);
    PluginProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());

    PluginEditor second (restored, noDisplay);
    EXPECT_FALSE (restored.startupPresetApplied);
}

TEST (EditorFactory, TheProcessorBuildsItsEditorThroughTheInstalledFactory)
{
    PluginProcessor processor;
    // Installed before the processor is asked for an editor, because createEditorIfNeeded() goes
    // through the factory.
    installPluginEditorFactory();
    EXPECT_TRUE (processor.hasEditor());

    auto* created = processor.createEditorIfNeeded();
    ASSERT_NE (dynamic_cast<PluginEditor*> (created), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), created);

    // JUCE expects the processor to be told before its editor is deleted, so that
    // getActiveEditor() no longer returns it. The pointer is owned by the caller, hence the
    // delete.
    processor.editorBeingDeleted (created);
    delete created;
}

TEST (EditorFontLook, TwoOpenEditorsShareOneDefaultFontLookAndLeaveJucesDefaultBehind)
{
    // Establishes that no editor look is installed at the start, which the last check compares
    // against.
    auto& juceDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    ASSERT_EQ (dynamic_cast<N75FontLookAndFeel*> (&juceDefault), nullptr);

    PluginProcessor first, second;
    auto a = std::make_unique<PluginEditor> (first, noDisplay);
    auto b = std::make_unique<PluginEditor> (second, noDisplay);

    EXPECT_EQ (&a->fontLookAndFeel.get(), &b->fontLookAndFeel.get());
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &a->fontLookAndFeel.get());

    // Each editor's own state stays its own.
    a->bankBrowser->onPresetNameChanged ("First");
    EXPECT_EQ (b->bankBar->presetName, "Default");

    a.reset();
    // Closing the first editor must not take the look away from the second; JUCE's own default
    // returns only after both are gone.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &b->fontLookAndFeel.get());
    b.reset();
    EXPECT_EQ (dynamic_cast<N75FontLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (EditorSkin, OpenEditorsShareOneDecodedSkinThatGoesWithTheLastOfThem)
{
    // A baseline rather than zero, so the test does not depend on what was decoded earlier in the
    // same process.
    const auto before = lazyskin::getDecodedBytes();
    PluginProcessor first, second;

    auto a = std::make_unique<PluginEditor> (first, noDisplay);
    EXPECT_EQ (lazyskin::getDecodedBytes(), before) << "nothing is decoded before it is drawn";
    guitest::snapshot (*a);
    const auto oneEditor = lazyskin::getDecodedBytes();
    // Three bytes per pixel for the 2284 by 744 background alone come to 5,097,888 bytes; the
    // frames drawn over it make the total larger still.
    EXPECT_GT (oneEditor, before + (size_t) (2284 * 744 * 3)) << "the background and the frames on show";

    auto b = std::make_unique<PluginEditor> (second, noDisplay);
    guitest::snapshot (*b);
    EXPECT_EQ (lazyskin::getDecodedBytes(), oneEditor) << "the second editor draws the first one's pixels";

    a.reset();
    EXPECT_EQ (lazyskin::getDecodedBytes(), oneEditor) << "the open editor keeps the skin";
    b.reset();
    EXPECT_EQ (lazyskin::getDecodedBytes(), before) << "the last editor takes the skin with it";
}
