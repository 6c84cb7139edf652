/*
 * Plays a sample pad from the mouse and shows its state. A left press raises the trigger parameter
 * inside a host gesture and a release lowers it, but not before a minimum hold; the timer finishes
 * releases that came too early. The same timer compares the engine's loaded, playing and armed
 * flags with what is shown and repaints on a change. A right press opens a menu whose choices are
 * written back as parameter gestures, and a learn mode can take over the left press.
 */
#include "panel/TriggerPad.h"

#include "panel/ControlMenu.h"
#include "panel/FilmStrip.h"
#include "panel/LiveReadings.h"
#include "processor/HostNotifications.h"
#include "processor/PluginProcessor.h"
#include "windowkit/EditorServices.h"
#include "windowkit/MenuHelpText.h"
#include "windowkit/MillisecondCounter.h"

#include "N75SkinData.h"

#include <cmath>

namespace panelparts
{
    namespace
    {
        // The pad image's face, the only part that answers the mouse, and the glow drawn over it.
        const juce::Rectangle<int> face (50, 4, 108, 108);
        const juce::Rectangle<float> glowArea (66.0f, 20.0f, 75.0f, 75.0f);
        constexpr float glowCorner = 4.0f;
        const juce::Colour glowColour (0xff3a8fd8);
        constexpr float armedGlowAlpha = 0.3f;
        constexpr float loadedGlowAlpha = 0.15f;
    }

    TriggerPad::TriggerPad (PluginProcessor& p) : processor (p)
    {
        const auto frames = loadFilmStrip (BinaryData::N75_button_TRIG_png, BinaryData::N75_button_TRIG_pngSize, 2);
        idleFrame = frames[0];
        litFrame = frames[1];

        // Stays null when the parameter is missing, which pressTrigger and releaseTrigger check
        // before use.
        if (auto* trigger = processor.apvts.getParameter (ParamIds::triggerFire))
            triggerAttachment = std::make_unique<juce::ParameterAttachment> (*trigger, [this] (float) { repaint(); });

        startTimer (timerIntervalMs);
    }

    TriggerPad::~TriggerPad()
    {
        stopTimer();
        // Ends a gesture still open, so the host is not left with the trigger at 1.
        releaseTrigger();
    }

    //==============================================================================================
    bool TriggerPad::hitTest (int x, int y)
    {
        // The right and bottom edges are excluded, so x runs from 50 to 157 and y from 4 to 111.
        return x >= face.getX() && x < face.getRight() && y >= face.getY() && y < face.getBottom();
    }

    void TriggerPad::mouseDown (const juce::MouseEvent& e)
    {
        // Set for menu and learn presses as well, so the pad lights under the mouse whatever the
        // press does.
        buttonDown = true;
        repaint();

        // Tested before the learn mode, so the menu can be opened while learning.
        if (e.mods.isRightButtonDown())
        {
            showMenu (e.getPosition());
            return;
        }

        if (learnActive != nullptr && learnActive())
        {
            if (learnClick != nullptr)
                learnClick();

            // In learn mode the press is used up and does not fire the pad.
            return;
        }

        pressTrigger();
    }

    void TriggerPad::mouseUp (const juce::MouseEvent&)
    {
        buttonDown = false;
        repaint();
        // Remembered even when the hold is still too short; releaseWhenDue then ends the press on
        // a later tick.
        releaseSeen = true;

        if (triggerHeld && mscounter::elapsed (pressTimeMs, now()) >= minimumHoldMs)
            releaseTrigger();
    }

    void TriggerPad::pressTrigger()
    {
        if (triggerAttachment == nullptr)
            return;

        // A quick second click can come while the first is still being held. Ending that one first
        // closes its gesture and drops the value to 0, so the new press is a fresh rise to 1.
        releaseTrigger();
        triggerAttachment->beginGesture();
        triggerAttachment->setValueAsPartOfGesture (1.0f);
        triggerHeld = true;
        releaseSeen = false;
        pressTimeMs = now();

        // An empty pad gives no flash, since there is nothing to play.
        if (processor.engine.padReady.load() != 0)
        {
            flashUntilMs = mscounter::deadlineAfter (pressTimeMs, (int) flashMs);
            repaint();
        }
    }

    void TriggerPad::releaseTrigger()
    {
        // Makes repeated calls harmless: a gesture is ended once per press, whichever of the
        // mouse, the timer, a new press or the destructor gets here first.
        if (! triggerHeld || triggerAttachment == nullptr)
            return;

        triggerAttachment->setValueAsPartOfGesture (0.0f);
        triggerAttachment->endGesture();
        triggerHeld = false;
        releaseSeen = false;
    }

    //==============================================================================================
    void TriggerPad::timerCallback()
    {
        releaseWhenDue();
        followEngine();
    }

    void TriggerPad::releaseWhenDue()
    {
        // While the button stays down releaseSeen is false, so a long press is held until mouseUp,
        // however much time has passed.
        if (triggerHeld && releaseSeen && mscounter::elapsed (pressTimeMs, now()) >= minimumHoldMs)
            releaseTrigger();
    }

    void TriggerPad::followEngine()
    {
        const auto& engine = processor.engine;
        const auto t = now();
        const bool loaded = engine.padReady.load() != 0;
        bool lit = false, armed = false;

        // When the unit is not live, the playing and armed flags are ignored and both lights stay
        // off; the loaded state is still followed.
        if (isUnitLive (processor, t))
        {
            armed = engine.triggerArmed.load() != 0;
            const bool flashing = flashUntilMs != 0 && mscounter::isBefore (t, flashUntilMs);
            // An armed pad is waiting to start, so the press flash is held back and the armed glow
            // shows instead. Actual playing lights the pad in either case.
            lit = engine.padPlaying.load() != 0 || (! armed && flashing);
        }

        // The timer runs all the time; this keeps it from repainting an unchanged pad.
        if (loaded == shownLoaded && lit == shownLit && armed == shownArmed)
            return;

        shownLoaded = loaded;
        shownLit = lit;
        shownArmed = armed;
        repaint();
    }

    //==============================================================================================
    void TriggerPad::paint (juce::Graphics& g)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // buttonDown lights the pad at once, without waiting for the next tick.
        const bool lit = shownLit || buttonDown;
        const auto& frame = lit ? litFrame : idleFrame;

        if (frame.isValid())
            g.drawImageAt (frame, 0, 0);

        // The glow belongs to the idle frame. Armed wins over loaded when both are set, with the
        // stronger of the two alphas.
        if (lit || ! (shownArmed || shownLoaded))
            return;

        g.setColour (glowColour.withAlpha (shownArmed ? armedGlowAlpha : loadedGlowAlpha));
        g.fillRoundedRectangle (glowArea, glowCorner);
    }

    //==============================================================================================
    // The menu.

    InlineMenu::Pages TriggerPad::buildMenu() const
    {
        const int mode = readRounded (processor, ParamIndex::triggerMode);
        const bool gridLock = processor.parameterValues.isOn (ParamIndex::glTrigger);
        // Limits the value to the existing subdivisions before it is passed on to the subdivision
        // page.
        const int subdivision = juce::jlimit (0, controlmenu::numSubdivisions - 1, readRounded (processor, ParamIndex::gridSubdiv));

        InlineMenu::Page page {
            InlineMenu::Item::header ("Mode"),
            { layerId, "Layer", true, mode == 0, getMenuHelpText ("pad_layer") },
            { soloId, "Solo", true, mode == 1, getMenuHelpText ("pad_solo") },
            InlineMenu::Item::separator(),
            { gridLockId, "Grid Lock", true, gridLock, getMenuHelpText (ParamIds::glTrigger) },
            { controlmenu::subdivisionPageLink, "Grid Subdivision", true, false, getMenuHelpText ("grid_subdivision") },
        };

        // The forget entry appears when there is a mapping to name; an unset callback counts as no
        // mapping.
        if (const auto text = mappingText != nullptr ? mappingText() : juce::String(); text.isNotEmpty())
        {
            page.push_back (InlineMenu::Item::separator());
            page.push_back ({ forgetId, "MIDI Forget (" + text + ")", true, false, getMenuHelpText ("midi_forget") });
        }

        // The main page has to come first, as the callback adds its subdivision page to this list.
        InlineMenu::Pages pages { std::move (page) };

        if (appendSubdivisionPage != nullptr)
            appendSubdivisionPage (pages, subdivision);

        return pages;
    }

    void TriggerPad::showMenu (juce::Point<int> position)
    {
        auto* editor = findParentComponentOfClass<EditorServices>();

        // The menu is shown by an enclosing component, so a pad placed outside one has no menu.
        if (editor == nullptr)
            return;

        // The callback holds a SafePointer, so a choice arriving after the pad has been deleted is
        // dropped.
        editor->showInlineMenuPages (this, position, buildMenu(),
                                     [safeThis = juce::Component::SafePointer<TriggerPad> (this)] (int id)
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->handleMenuResult (id);
                                     });
    }

    void TriggerPad::handleMenuResult (int chosenId)
    {
        switch (chosenId)
        {
            case layerId:       setParameterInGesture (ParamIds::triggerMode, 0.0f); return;
            case soloId:        setParameterInGesture (ParamIds::triggerMode, 1.0f); return;
            // Flips the value at the time of the choice, not the one ticked when the menu was
            // built.
            case gridLockId:    setParameterInGesture (ParamIds::glTrigger, processor.parameterValues.isOn (ParamIndex::glTrigger) ? 0.0f : 1.0f); return;
            case forgetId:
                if (forgetMapping != nullptr)
                    forgetMapping();

                repaint();
                return;
            default: break;
        }

        // Ids that are not the pad's own are tried as subdivisions; a negative result means it is
        // none, and nothing changes.
        if (const int subdivision = controlmenu::subdivisionOfId (chosenId); subdivision >= 0)
            setParameterInGesture (ParamIds::gridSubdiv, (float) subdivision);
    }

    void TriggerPad::setParameterInGesture (const char* parameterId, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (parameterId);

        if (parameter == nullptr)
            return;

        const auto& range = parameter->getNormalisableRange();
        // Callers pass plain values such as mode 1; snapping to a legal step comes before the
        // conversion to the 0..1 scale that parameters take.
        sendAsGesture (*parameter, range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}
