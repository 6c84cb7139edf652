/*
 * Chooses which help line to send for the current mouse positions. An update first deals with the
 * states that rule out routing, then looks for the deepest registered component under a spot,
 * builds its line and passes it to send, which drops repeats and forwards the rest to the hook
 * given at construction. The remembered line and source let send tell a text change on one control
 * from a move to another. Components are held through safe pointers, so one deleted after
 * registration is skipped.
 */
#include "panel/HelpRouter.h"

#include "windowkit/EditorServices.h"
#include "windowkit/TooltipStrip.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace panelparts
{
    namespace
    {
        int countAncestors (const juce::Component& component)
        {
            int depth = 0;

            for (auto* p = component.getParentComponent(); p != nullptr; p = p->getParentComponent())
                ++depth;

            return depth;
        }

        bool isUnderAnySpot (const juce::Component& component, const std::vector<MouseSpot>& spots)
        {
            // A spot on a child counts for its registered parent too, so a control inside a
            // registered group can match both, and the depth then decides.
            return std::any_of (spots.begin(), spots.end(), [&component] (const MouseSpot& spot)
            {
                return spot.component != nullptr
                    && (spot.component == &component || component.isParentOf (spot.component));
            });
        }
    }

    std::vector<MouseSpot> readDesktopMouseSpots()
    {
        std::vector<MouseSpot> spots;

        // A mouse's buttons as the system has them now: a release that went to another window
        // (the host took the mouse away) never reached JUCE's own record of the source.
        const bool mouseButtonDown = juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();

        // A mouse source is kept with no button down, since hovering is enough for help. A touch
        // source passes only while dragging, which is why it is marked as pressed without asking
        // the system.
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
            if (! source.isTouch() || source.isDragging())
                spots.push_back ({ source.getComponentUnderMouse(), source.getScreenPosition(),
                                   source.isTouch() || mouseButtonDown });

        return spots;
    }

    bool isVisibleToTheTop (const juce::Component& component)
    {
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (! c->isVisible())
                return false;

        return true;
    }

    //==============================================================================================
    HelpRouter::HelpRouter (juce::Component& ownerToUse, std::function<void (const juce::String&, bool)> send,
                            std::function<bool (const juce::Component&)> hasOptionsToUse)
        : owner (ownerToUse), sendLine (std::move (send)), hasOptions (std::move (hasOptionsToUse))
    {
    }

    void HelpRouter::addHelpText (juce::Component* component, std::function<juce::String()> provider)
    {
        registrations.push_back ({ component, std::move (provider) });
    }

    juce::String HelpRouter::getHelpTextOf (const juce::Component& component) const
    {
        // The first match ends the search even if its provider is empty; the text is then empty as
        // well.
        for (const auto& registration : registrations)
            if (registration.component == &component)
                return registration.provider ? registration.provider() : juce::String();

        return {};
    }

    void HelpRouter::update (const std::vector<MouseSpot>& spots)
    {
        auto* editor = owner.findParentComponentOfClass<EditorServices>();

        // Clearing the memory, not just returning, makes the next line go out even if it is
        // unchanged, and as not immediate.
        if (editor != nullptr && (editor->isInlineMenuOpen() || editor->isStatusMessageHeld()))
        {
            forgetLastLine();
            return;
        }

        if (! tooltipsEnabled.load())
        {
            send ({}, -1);
            return;
        }

        juce::String line (productTagline);
        int source = -1;
        // An open overlay leaves no winner, so controls lying beneath it do not supply a line.
        const int winner = editor != nullptr && editor->isOverlayOpen() ? -1 : findWinner (spots);

        if (winner >= 0)
        {
            const auto& registration = registrations[(size_t) winner];

            // An empty text leaves the tagline and source -1 in place.
            if (auto text = registration.provider ? registration.provider() : juce::String(); text.isNotEmpty())
            {
                if (hasOptions && hasOptions (*registration.component.getComponent()) && ! text.endsWith (rightClickSuffix))
                    text << rightClickSuffix;

                line = text;
                source = winner;
            }
        }
        else if (editor != nullptr && isOverStripArea (*editor, spots) && editor->isPanelUnobstructed())
        {
            line = helpLinesOffText;
        }

        send (line, source);
    }

    int HelpRouter::findWinner (const std::vector<MouseSpot>& spots) const
    {
        int winner = -1, bestDepth = -1;

        for (size_t i = 0; i < registrations.size(); ++i)
        {
            auto* component = registrations[i].component.getComponent();

            if (component == nullptr || ! isVisibleToTheTop (*component) || ! isUnderAnySpot (*component, spots))
                continue;

            // The strict comparison keeps the earlier registration when depths are equal; a depth
            // of 3 replaces one of 2.
            if (const int depth = countAncestors (*component); depth > bestDepth)
            {
                bestDepth = depth;
                winner = (int) i;
            }
        }

        return winner;
    }

    bool HelpRouter::isOverStripArea (EditorServices& editor, const std::vector<MouseSpot>& spots) const
    {
        auto& editorComponent = editor.getEditorComponent();
        const auto strip = editor.getTooltipStripArea().toFloat();

        // A null source component makes getLocalPoint take the position as screen coordinates and
        // convert it to the editor's.
        return std::any_of (spots.begin(), spots.end(), [&] (const MouseSpot& spot)
        {
            return spot.component == &owner
                && strip.contains (editorComponent.getLocalPoint (nullptr, spot.screenPosition));
        });
    }

    void HelpRouter::send (const juce::String& line, int source)
    {
        if (hasLastLine && line == lastLine)
            return;

        // Worked out before the members below are overwritten. A new text from source 2 after a
        // line from source 2 gives true; going from source 2 to 5, or to -1, gives false.
        const bool immediate = source >= 0 && hasLastLine && source == lastSource;
        lastSource = source;
        hasLastLine = true;
        lastLine = line;

        if (sendLine)
            sendLine (line, immediate);
    }
}
