/*
 * Checks, cleans and folds the texts a preset carries. The checks test one rule after another and
 * answer the text of the first that fails, so the order of the tests decides which message is
 * seen. Searching relies on the query and the searched texts being folded by the same
 * per-character step, after which a word is looked up as a plain substring. withModeSuffix and
 * withModeNote strip earlier channel marks before adding one, so applying them repeatedly does not
 * pile marks up. Shared state is limited to constants and function-local statics built on first
 * use.
 */
#include "storage/PresetNames.h"

#include "storage/TextCompare.h"

#include <array>
#include <vector>

namespace
{
    const juce::String& emDashSeparator()
    {
        // The dash is spelled as UTF-8 bytes and goes through fromUTF8 because juce::String's
        // plain char constructor expects ASCII.
        static const juce::String separator = juce::String::fromUTF8 (" \xe2\x80\x94 ");    // " — "
        return separator;
    }

    juce::String inQuotes (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    bool holdsControlCharacter (const juce::String& text) noexcept
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20)
                return true;

        return false;
    }

    // Adds the terminating zero to the caller's vector, because CharPointer_UTF32 finds the end of
    // its text by it. The vector is used up by this: characters pushed after the call would stand
    // behind the zero.
    juce::String fromCodePoints (std::vector<juce::juce_wchar>& codePoints)
    {
        codePoints.push_back (0);
        return juce::String (juce::CharPointer_UTF32 (codePoints.data()));
    }

    juce::String plural (int n)
    {
        return n == 1 ? juce::String() : juce::String ("s");
    }

    bool isReservedDeviceName (const juce::String& text) noexcept
    {
        static const char* const reserved[] = {
            "CON", "PRN", "AUX", "NUL",
            "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
            "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"
        };

        for (auto* name : reserved)
            if (platform::equalsIgnoringCase (text, name))
                return true;

        return false;
    }

    // Base letters of U+00C0 to U+017F; 0 leaves the code point as it is.
    struct BaseLetterRun { juce::juce_wchar first, last; char letter; };

    // Capitals and small letters both map to the small base letter, so these characters need no
    // case folding of their own. U+00DF, U+00C6, U+00E6, U+0152 and U+0153 are in no run because
    // appendSearchFolding expands them to two letters.
    constexpr BaseLetterRun baseLetterRuns[] = {
        { 0x00C0, 0x00C5, 'a' }, { 0x00E0, 0x00E5, 'a' }, { 0x0100, 0x0105, 'a' },
        { 0x00C7, 0x00C7, 'c' }, { 0x00E7, 0x00E7, 'c' }, { 0x0106, 0x010D, 'c' },
        { 0x00D0, 0x00D0, 'd' }, { 0x00F0, 0x00F0, 'd' }, { 0x010E, 0x0111, 'd' },
        { 0x00C8, 0x00CB, 'e' }, { 0x00E8, 0x00EB, 'e' }, { 0x0112, 0x011B, 'e' },
        { 0x011C, 0x0123, 'g' },
        { 0x0124, 0x0127, 'h' },
        { 0x00CC, 0x00CF, 'i' }, { 0x00EC, 0x00EF, 'i' }, { 0x0128, 0x0131, 'i' },
        { 0x0132, 0x0135, 'j' },
        { 0x0136, 0x0138, 'k' },
        { 0x0139, 0x0142, 'l' },
        { 0x00D1, 0x00D1, 'n' }, { 0x00F1, 0x00F1, 'n' }, { 0x0143, 0x014B, 'n' },
        { 0x00D2, 0x00D6, 'o' }, { 0x00D8, 0x00D8, 'o' }, { 0x00F2, 0x00F6, 'o' }, { 0x00F8, 0x00F8, 'o' },
        { 0x014C, 0x0151, 'o' },
        { 0x0154, 0x0159, 'r' },
        { 0x015A, 0x0161, 's' }, { 0x017F, 0x017F, 's' },
        { 0x00DE, 0x00DE, 't' }, { 0x00FE, 0x00FE, 't' }, { 0x0162, 0x0167, 't' },
        { 0x00D9, 0x00DC, 'u' }, { 0x00F9, 0x00FC, 'u' }, { 0x0168, 0x0173, 'u' },
        { 0x0174, 0x0175, 'w' },
        { 0x00DD, 0x00DD, 'y' }, { 0x00FD, 0x00FD, 'y' }, { 0x00FF, 0x00FF, 'y' }, { 0x0176, 0x0178, 'y' },
        { 0x0179, 0x017E, 'z' },
    };

    constexpr juce::juce_wchar firstBaseLetter = 0x00C0, lastBaseLetter = 0x017F;

    // Runs at compile time and gives 192 entries (0x017F - 0x00C0 + 1). A run reaching outside
    // firstBaseLetter to lastBaseLetter would index past the array, which a constant expression
    // turns into a compile error.
    constexpr auto makeBaseLetterTable()
    {
        std::array<char, lastBaseLetter - firstBaseLetter + 1> table {};

        for (const auto& run : baseLetterRuns)
            for (auto c = run.first; c <= run.last; ++c)
                table[(size_t) (c - firstBaseLetter)] = run.letter;

        return table;
    }

    constexpr auto baseLetters = makeBaseLetterTable();

    void appendSearchFolding (juce::juce_wchar c, std::vector<juce::juce_wchar>& out)
    {
        if (c < 0x80)
        {
            out.push_back ((c >= 'A' && c <= 'Z') ? c + 32 : c);
            return;
        }

        // These expansions must come before the table lookup, which holds 0 for them and would
        // pass them on unchanged. One character becomes two here, so folded text can have more
        // characters than its source.
        switch (c)
        {
            case 0x00DF:                        out.push_back ('s'); out.push_back ('s'); return;
            case 0x00C6: case 0x00E6:           out.push_back ('a'); out.push_back ('e'); return;
            case 0x0152: case 0x0153:           out.push_back ('o'); out.push_back ('e'); return;
            default: break;
        }

        if (c >= firstBaseLetter && c <= lastBaseLetter)
        {
            const auto base = baseLetters[(size_t) (c - firstBaseLetter)];
            out.push_back (base != 0 ? (juce::juce_wchar) base : c);
            return;
        }

        switch (c)
        {
            case 0x2018: case 0x2019: case 0x201B:
                out.push_back ('\''); return;
            case 0x201C: case 0x201D: case 0x201E:
                out.push_back ('"'); return;
            case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
                out.push_back ('-'); return;
            case 0x00A0: case 0x2007: case 0x202F:
                out.push_back (' '); return;
            default: break;
        }

        out.push_back (c < 0x10000 ? platform::foldCase (c) : c);
    }

    bool isHiddenFromDisplay (juce::juce_wchar c) noexcept
    {
        return c <= 0x1F
            || (c >= 0x7F && c <= 0x9F)
            || c == 0x061C || c == 0x200E || c == 0x200F
            || (c >= 0x202A && c <= 0x202E)
            || (c >= 0x2066 && c <= 0x2069)
            || c == 0xFEFF;
    }

    int utf8Length (juce::juce_wchar c) noexcept
    {
        return (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);
    }

    juce::String modeSentence (const char* modeName)
    {
        return "Saved in " + juce::String (modeName) + " mode.";
    }
}

//==================================================================================================
int presetNameByteLimit() noexcept
{
    return 242 - (int) juce::String (presetFileExtension).getNumBytesAsUTF8();
}

// Judges the trimmed text but hands only a message back, so a caller that builds a file name has
// to trim as well: " Lead " passes as "Lead".
juce::String validatePresetName (const juce::String& name)
{
    const auto t = name.trim();

    if (t.isEmpty())
        return "the name is empty.";

    if (t.containsAnyOf ("/\\:*?\"<>|"))
        return "names cannot contain  / \\ : * ? \" < > |";

    // Counts bytes, not characters. The extension takes 10 of the 242, so 232 plain letters pass,
    // while 120 two-byte letters make 240 bytes and are refused.
    if ((int) t.getNumBytesAsUTF8() > presetNameByteLimit())
        return "that name is too long (the limit is " + juce::String (presetNameByteLimit())
             + " bytes - accented or emoji characters cost 2-4 bytes each).";

    if (holdsControlCharacter (t))
        return "names cannot contain control characters.";

    if (t.startsWithChar ('.'))
        return "a leading dot makes a hidden file the browser cannot show.";

    if (t.endsWithChar ('.'))
        return "names cannot end with a dot.";

    // The part before the first dot is tested too, since Windows reserves a device name with an
    // extension as well: "con.warm" is cut to "con" and refused.
    if (isReservedDeviceName (t) || isReservedDeviceName (t.upToFirstOccurrenceOf (".", false, false).trim()))
        return "that name is reserved on Windows.";

    return {};
}

juce::String capitaliseFirstLetter (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    auto p = text.getCharPointer();
    const auto first = p.getAndAdvance();
    return juce::String::charToString (platform::toUpperCase (first)) + juce::String (p);
}

//==================================================================================================
juce::String validateTag (const juce::String& tag)
{
    const auto t = tag.trim();

    if (t.isEmpty())
        return "a tag cannot be empty.";

    if (t.containsChar (','))
        return "a tag cannot contain a comma - the comma is what separates one tag from the next.";

    if (holdsControlCharacter (t))
        return "a tag cannot contain control characters.";

    if (t.startsWithChar ('#'))
        return "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", "
               "so a tag that started with one could never be searched for.";

    if (const int over = t.length() - maxTagCharacters; over > 0)
        return "that tag is " + juce::String (over) + " character" + plural (over)
             + " too long (the limit is " + juce::String (maxTagCharacters) + ").";

    return {};
}

juce::String validateTagList (const juce::String& commaSeparatedTags)
{
    // Splitting drops empty pieces first, so "warm,, dark" counts as two tags and stray commas
    // raise no error.
    const auto tags = splitTags (commaSeparatedTags);

    if (tags.size() > maxTagsPerPreset)
        return "that is " + juce::String (tags.size()) + " tags; the limit is " + juce::String (maxTagsPerPreset) + ".";

    for (int i = 0; i < tags.size(); ++i)
    {
        if (auto error = validateTag (tags[i]); error.isNotEmpty())
            return error;

        // Compares each tag with the ones before it: in "Warm, dark, warm" the third meets the
        // first, and the later one is named first in the message.
        for (int j = 0; j < i; ++j)
            if (platform::equalsIgnoringCase (tags[j], tags[i]))
                return inQuotes (tags[i]) + " and " + inQuotes (tags[j])
                     + " are the same tag (case does not make two). Remove one.";
    }

    return {};
}

juce::StringArray splitTags (const juce::String& text)
{
    juce::StringArray tags;

    for (const auto& piece : juce::StringArray::fromTokens (text, ",", {}))
        if (auto t = piece.trim(); t.isNotEmpty())
            tags.add (t);

    return tags;
}

juce::String joinTags (const juce::StringArray& tags)
{
    // Joining and splitting again normalises the list: a tag holding a comma becomes two, and
    // blanks around tags and empty tags go. { "a,b", " c " } gives "a, b, c".
    return splitTags (tags.joinIntoString (",")).joinIntoString (", ");
}

juce::String describeNoteOverflow (const juce::String& note)
{
    const int over = note.trim().length() - maxDescriptionCharacters;

    if (over <= 0)
        return {};

    return "description is " + juce::String (over) + " character" + plural (over)
         + " over; the strip shows " + juce::String (maxDescriptionCharacters) + ".";
}

//==================================================================================================
juce::String sanitiseDisplayText (const juce::String& text)
{
    std::vector<juce::juce_wchar> kept;
    kept.reserve ((size_t) text.length());

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (! isHiddenFromDisplay (*p))
            kept.push_back (*p);

    // Trims after the removal, because a hidden character at either end would have shielded the
    // spaces next to it.
    const auto trimmed = fromCodePoints (kept).trim();

    if ((int) trimmed.getNumBytesAsUTF8() <= maxDisplayTextBytes)
        return trimmed;

    int bytes = 0;
    int characters = 0;

    // Counts the characters that fit whole. The break skips the increment, so the one that crossed
    // the limit is left out: after 1023 ASCII letters a three-byte character brings bytes to 1026
    // while characters stays 1023.
    for (auto p = trimmed.getCharPointer(); ! p.isEmpty(); ++p, ++characters)
    {
        bytes += utf8Length (*p);

        if (bytes > maxDisplayTextBytes)
            break;
    }

    return trimmed.substring (0, characters);
}

juce::String foldForSearch (const juce::String& text)
{
    std::vector<juce::juce_wchar> folded;
    folded.reserve ((size_t) text.length() + 4);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        appendSearchFolding (*p, folded);

    return fromCodePoints (folded);
}

juce::StringArray splitSearchWords (const juce::String& query)
{
    juce::StringArray words;

    // Folds before splitting, so a fixed space, which folding turns into a plain one, separates
    // words too. Runs of separators leave empty pieces, which are dropped.
    for (const auto& piece : juce::StringArray::fromTokens (foldForSearch (query), " \t\r\n", {}))
        if (auto word = piece.trim(); word.isNotEmpty())
            words.add (word);

    return words;
}

bool matchesSearchWord (const juce::String& word, const juce::String& searchText, const juce::StringArray& lowerTags)
{
    if (word.startsWithChar ('#'))
    {
        // The match is a substring: "#arm" finds the tag "warm". Without tags even "#" alone
        // fails, which is why the empty list is tested before the empty rest.
        const auto rest = word.substring (1);

        if (lowerTags.isEmpty())
            return false;

        if (rest.isEmpty())
            return true;

        for (const auto& tag : lowerTags)
            if (tag.contains (rest))
                return true;

        return false;
    }

    return word.isEmpty() || searchText.contains (word);
}

//==================================================================================================
const char* channelModeName (int mode) noexcept
{
    switch (mode)
    {
        case 1:  return "MID";
        case 2:  return "SIDE";
        case 3:  return "L";
        case 4:  return "R";
        default: return "NONE";
    }
}

juce::String modeSuffix (int mode)
{
    return mode == 0 ? juce::String() : emDashSeparator() + channelModeName (mode);
}

const juce::StringArray& getModeSuffixes()
{
    static const juce::StringArray suffixes { modeSuffix (1), modeSuffix (2), modeSuffix (3), modeSuffix (4) };
    return suffixes;
}

juce::String withModeSuffix (const juce::String& name, bool apply, int mode)
{
    // Trims only the end at first: every suffix begins with a space, so a name that is nothing but
    // a mark, " — MID", would no longer match once its front was trimmed.
    auto t = name.trimEnd();

    // Cuts marks until a whole pass finds none, starting over after each cut: "Lead — MID — L"
    // loses " — L", then " — MID". Each cut shortens t, so the loop ends.
    for (bool cut = true; cut;)
    {
        cut = false;

        for (const auto& suffix : getModeSuffixes())
        {
            if (t.endsWith (suffix))
            {
                t = t.dropLastCharacters (suffix.length()).trimEnd();
                cut = true;
                break;
            }
        }
    }

    t = t.trim();

    // A name with nothing left gets no mark, so the result stays empty and can be recognised as
    // such.
    if (apply && mode != 0 && t.isNotEmpty())
        return t + emDashSeparator() + channelModeName (mode);

    return t;
}

// Works like withModeSuffix, but at the front of the text: applied with mode 2, "Saved in MID
// mode. Bright" becomes "Saved in SIDE mode. Bright". With apply false or mode 0 the leading
// sentences are just removed.
juce::String withModeNote (const juce::String& note, bool apply, int mode)
{
    auto t = note.trim();

    for (bool cut = true; cut;)
    {
        cut = false;

        for (int m = 1; m <= 4; ++m)
        {
            const auto sentence = modeSentence (channelModeName (m));

            if (t.startsWith (sentence))
            {
                t = t.substring (sentence.length()).trim();
                cut = true;
                break;
            }
        }
    }

    if (apply && mode != 0)
    {
        const auto sentence = modeSentence (channelModeName (mode));
        // Unlike a name, an empty note does receive the mark, as the sentence alone.
        return t.isEmpty() ? sentence : sentence + " " + t;
    }

    return t;
}
