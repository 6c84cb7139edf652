/*
 * Decides whether typed text names a value of a parameter, before the parameter's lenient reader
 * may turn it into one. readsAsValueOf tries three tests in turn, and acceptTypedValue adds the
 * message for refused text. Nothing here sets a parameter: applying accepted text or restoring the
 * old text is left to the caller.
 */
#include "panel/TypedValue.h"

#include "windowkit/EditorServices.h"

namespace panelparts
{
    namespace
    {
        constexpr juce::juce_wchar infinitySign = 0x221e;

        juce::String squeezed (const juce::String& text)
        {
            return text.removeCharacters (" \t\r\n").toLowerCase();
        }

        bool holdsDigit (const juce::String& text)
        {
            return text.containsAnyOf ("0123456789");
        }

        // The level faders read "-∞ dB" at their foot, and take "-inf" for it.
        bool isLevelInfinity (const juce::RangedAudioParameter& parameter, const juce::String& text)
        {
            // The text at normalised 0 tells whether this parameter is a level fader at all;
            // without the sign there, this test refuses "inf".
            return parameter.getText (0.0f, 64).containsChar (infinitySign)
                && (text.containsChar (infinitySign) || text.containsIgnoreCase ("inf"));
        }

        bool matchesOwnWord (const juce::RangedAudioParameter& parameter, const juce::String& text)
        {
            const auto typed = squeezed (text);
            // The text goes through the parameter's reader and back: if "abc" is read as a value
            // shown as "off", neither begins the other and it is refused. Empty strings need their
            // own test because any string starts with an empty one.
            const auto own = squeezed (parameter.getText (parameter.getValueForText (text), 64));
            return typed.isNotEmpty() && own.isNotEmpty() && (own.startsWith (typed) || typed.startsWith (own));
        }
    }

    bool readsAsValueOf (const juce::RangedAudioParameter& parameter, const juce::String& typed)
    {
        const auto text = typed.trim();
        return holdsDigit (text) || isLevelInfinity (parameter, text) || matchesOwnWord (parameter, text);
    }

    juce::String describeRefusedValue (const juce::RangedAudioParameter& parameter, const juce::String& typed)
    {
        return "\"" + typed.trim() + "\" is not a value for " + parameter.getName (64) + ". Nothing was changed: it stays at "
             + parameter.getCurrentValueAsText() + ".";
    }

    bool acceptTypedValue (juce::Component& from, const juce::RangedAudioParameter& parameter, const juce::String& typed)
    {
        if (readsAsValueOf (parameter, typed))
            return true;

        // An emptied entry is a change of mind, not a value: it goes back without a word.
        if (typed.trim().isEmpty())
            return false;

        if (auto* editor = from.findParentComponentOfClass<EditorServices>())
            editor->showStatusMessage (describeRefusedValue (parameter, typed), refusedValueMessageMs);

        return false;
    }
}
