#pragma once

#include "windowkit/EditorServices.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// An editor for window parts under test: a component that holds them and answers what they ask of
// the editor through EditorServices. It keeps the menu they open (its source, position, items and
// the action, which a test calls with the chosen id) and what they hand to the desktop's opener.
namespace guitest
{
    struct EditorDouble : juce::Component, EditorServices
    {
        struct ShownMenu
        {
            juce::Component* source = nullptr;
            juce::Point<int> position;
            InlineMenu::Page items;
            std::function<void (int)> onChosen;

            // The item's text by id; empty when no item has it.
            juce::String textOf (int id) const
            {
                for (const auto& item : items)
                    if (item.id == id && ! item.isHeader && ! item.isSeparator)
                        return item.text;

                return {};
            }

            bool isEnabled (int id) const
            {
                for (const auto& item : items)
                    if (item.id == id && ! item.isHeader && ! item.isSeparator)
                        return item.enabled;

                return false;
            }

            juce::String header() const
            {
                return ! items.empty() && items.front().isHeader ? items.front().text : juce::String();
            }
        };

        struct Opening
        {
            juce::String target, what;
        };

        EditorDouble() { setBounds (0, 0, 1142, 372); }

        // Chooses an item of the menu shown last, as the editor's menu does once it has closed.
        void choose (int id)
        {
            ASSERT_TRUE (menu.has_value());
            auto chosen = std::move (*menu);
            menu.reset();
            chosen.onChosen (id);
        }

        void showInlineMenuPages (juce::Component* source, juce::Point<int> position, InlineMenu::Pages pages,
                                  std::function<void (int)> onChosen) override
        {
            placementPoint = source != nullptr ? getLocalPoint (source, position) : position;
            menu = ShownMenu { source, position, pages.empty() ? InlineMenu::Page() : pages.front(), std::move (onChosen) };
            ++menusShown;
        }

        void showInlineMenu (juce::Component* source, juce::Point<int> position, InlineMenu::Page items,
                             std::function<void (int)> onChosen) override
        {
            showInlineMenuPages (source, position, { std::move (items) }, std::move (onChosen));
        }

        bool isInlineMenuOpen() const override { return menu.has_value(); }
        juce::Point<int> getInlineMenuPlacementPoint() const override { return placementPoint; }
        void showStatusMessage (const juce::String& text, int) override { statusMessages.add (text); }
        void showHelpText (const juce::String&) override {}
        bool isStatusMessageHeld() const override { return false; }
        bool areHelpLinesOn() const override { return helpLinesOn; }
        bool fitsTooltipStrip (const juce::String&) const override { return true; }
        juce::Rectangle<int> getTooltipStripArea() const override { return {}; }
        juce::Component& getEditorComponent() override { return *this; }

        void openOnDesktop (const juce::String& target, const juce::String& what) override
        {
            openings.push_back ({ target, what });
        }

        bool isOverlayOpen() const override { return false; }
        bool isPanelUnobstructed() const override { return true; }

        bool helpLinesOn = true;
        std::optional<ShownMenu> menu;
        int menusShown = 0;
        juce::Point<int> placementPoint;
        std::vector<Opening> openings;
        juce::StringArray statusMessages;
    };
}
