/*
 * Tables of inputs and expected answers pin down the rules for preset names, tags, descriptions,
 * displayed text, search and channel-mode marks. The validators answer an empty string for
 * acceptable input and otherwise the full message, so a reworded message fails here as surely as a
 * changed rule. Each loop streams the input of its row, which tells you which row failed. Text
 * beyond ASCII is written as UTF-8 bytes and goes through utf8() before it reaches the code under
 * test.
 */
#include "storage/PresetNames.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

using testsupport::utf8;

namespace
{
    // Compared character for character, including the two spaces after "contain".
    const char* const forbiddenText = "names cannot contain  / \\ : * ? \" < > |";
    const char* const tooLongText = "that name is too long (the limit is 232 bytes - accented or emoji characters cost 2-4 bytes each).";
    const char* const reservedText = "that name is reserved on Windows.";

    // The bytes become a string before they are repeated, so times counts characters: "\xc3\xa9"
    // with 116 gives 116 characters and 232 bytes.
    juce::String repeated (const char* utf8Text, int times)
    {
        return juce::String::repeatedString (utf8 (utf8Text), times);
    }
}

TEST (PresetNames, NameRulesAnswerTheirTexts)
{
    struct Case { juce::String name; const char* error; };
    // The rows also fix the order of the checks. "..." both starts and ends with a dot and gets
    // the leading-dot text, so that check comes before the one for a final dot. Device names are
    // matched without regard to case on the part before the first dot, blanks at its end ignored:
    // "CON .txt" is refused, while "x.con", "COM10" and "LPT0" pass.
    const Case cases[] = {
        { "", "the name is empty." },
        { "   ", "the name is empty." },
        { " Lead ", "" },
        { "a/b", forbiddenText }, { "a\\b", forbiddenText }, { "a:b", forbiddenText }, { "a*b", forbiddenText },
        { "a?b", forbiddenText }, { "a\"b", forbiddenText }, { "a<b", forbiddenText }, { "a>b", forbiddenText },
        { "a|b", forbiddenText },
        { repeated ("a", 232), "" },
        { repeated ("a", 233), tooLongText },
        { repeated ("\xc3\xa9", 116), "" },                     // 116 two-byte letters
        { repeated ("\xc3\xa9", 117), tooLongText },
        { repeated ("a", 300) + "/", forbiddenText },           // checked before the length
        { "a\tb", "names cannot contain control characters." },
        { juce::String ("a") + juce::String::charToString (1) + "b", "names cannot contain control characters." },
        { ".hidden", "a leading dot makes a hidden file the browser cannot show." },
        { "...", "a leading dot makes a hidden file the browser cannot show." },
        { "name.", "names cannot end with a dot." },
        { "con", reservedText }, { "Con.txt", reservedText }, { "LPT1.x", reservedText }, { "aux.lead", reservedText },
        { "NUL", reservedText }, { "com9", reservedText }, { "CON .txt", reservedText }, { "prn", reservedText },
        { "CONSOLE", "" }, { "auxiliary", "" }, { "COM10", "" }, { "LPT0", "" }, { "x.con", "" },
        { utf8 ("Caf\xc3\xa9 \xe2\x80\x94 warm"), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (validatePresetName (c.name), juce::String (c.error)) << c.name;

    // The number also stands in tooLongText and in the rows at 232 and 233 bytes, so a new limit
    // has to be changed in all of these places.
    EXPECT_EQ (presetNameByteLimit(), 232);
}

// The first character is raised even beyond ASCII, and nothing else is touched. A text that opens
// with a quotation mark stays as it is, because the letter behind the mark is not the first
// character.
TEST (PresetNames, CapitaliseFirstLetter)
{
    EXPECT_EQ (capitaliseFirstLetter ({}), "");
    EXPECT_EQ (capitaliseFirstLetter ("the name is empty."), "The name is empty.");
    EXPECT_EQ (capitaliseFirstLetter (utf8 ("\xc3\xa9lan")), utf8 ("\xc3\x89lan"));
    EXPECT_EQ (capitaliseFirstLetter ("\"x\" is"), "\"x\" is");
}

TEST (PresetNames, TagRules)
{
    struct Case { juce::String tag; const char* error; };
    // Unlike names, tags are measured in characters: 26 two-byte letters are 52 bytes, yet the
    // message says 2 too many. The pair at 25 and 26 also covers the singular and plural wording.
    // Blanks around a tag are no fault, but a tag of blanks alone counts as empty.
    const Case cases[] = {
        { " ", "a tag cannot be empty." },
        { "warm,bright", "a tag cannot contain a comma - the comma is what separates one tag from the next." },
        { juce::String ("a") + juce::String::charToString (0x1f) + "b", "a tag cannot contain control characters." },
        { "#warm", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { repeated ("t", 24), "" },
        { repeated ("t", 25), "that tag is 1 character too long (the limit is 24)." },
        { repeated ("\xc3\xa9", 26), "that tag is 2 characters too long (the limit is 24)." },   // characters, not bytes
        { " warm ", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (validateTag (c.tag), juce::String (c.error)) << c.tag;
}

TEST (PresetNames, TagLists)
{
    juce::StringArray twelve, thirteen;

    // Tags t1 to t12 go into the first list and t13 alone into the second.
    for (int i = 1; i <= 13; ++i)
        (i <= 12 ? twelve : thirteen).add ("t" + juce::String (i));

    // The second list now holds t13, t1 ... t12: thirteen different tags, so only the count can be
    // at fault and not a duplicate.
    thirteen.addArray (twelve, 0, 12);

    // The error is a juce::String here, not a plain literal, because one expected message quotes
    // accented tags and needs utf8().
    struct Case { juce::String list; juce::String error; };
    // The duplicate message quotes the later tag first and the earlier one second, each in its own
    // spelling. Blank entries between commas are skipped instead of being reported as empty tags,
    // and an empty list is valid. A fault in a single tag comes back with the same text that
    // validateTag gives.
    const Case cases[] = {
        { twelve.joinIntoString (","), "" },
        { thirteen.joinIntoString (", "), "that is 13 tags; the limit is 12." },
        { "Warm, bright, warm", "\"warm\" and \"Warm\" are the same tag (case does not make two). Remove one." },
        { utf8 ("\xc3\x89" "clat, \xc3\xa9" "CLAT"),     // twins in the case of letters beyond ASCII
          utf8 ("\"\xc3\xa9" "CLAT\" and \"\xc3\x89" "clat\" are the same tag (case does not make two). Remove one.") },
        { "a, #b", "a tag cannot start with # - typing #warm in the search box means \"the tag warm\", so a tag that started with one could never be searched for." },
        { "a, , ,b", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (validateTagList (c.list), c.error) << c.list;
}

TEST (PresetNames, SplitAndJoinTags)
{
    // Blank pieces vanish and outer blanks are trimmed, but a blank inside a tag, as in "bright
    // room", is kept.
    EXPECT_EQ (splitTags ("a, ,b"), juce::StringArray ({ "a", "b" }));
    EXPECT_EQ (splitTags (" warm ,, bright room ,"), juce::StringArray ({ "warm", "bright room" }));
    // An entry that itself holds a comma comes out as two tags, so the joined text splits again
    // into clean, trimmed pieces.
    EXPECT_EQ (joinTags ({ " a", "", "b ,c" }), "a, b, c");
    EXPECT_EQ (joinTags ({}), "");
}

TEST (PresetNames, DescriptionOverflow)
{
    // The 204 characters pass because the two blanks on either side are not counted against the
    // 200.
    EXPECT_EQ (describeNoteOverflow ("  " + repeated ("d", 200) + "  "), "");
    EXPECT_EQ (describeNoteOverflow (repeated ("d", 201)), "description is 1 character over; the strip shows 200.");
    // Counted in characters: these 202 letters take 404 bytes and are still only 2 over.
    EXPECT_EQ (describeNoteOverflow (repeated ("\xc3\xa9", 202)), "description is 2 characters over; the strip shows 200.");
}

TEST (PresetNames, SanitiseDisplayText)
{
    struct Case { juce::String text; juce::String expected; };
    // Control characters and direction marks are removed without leaving a blank, so "Line\nbreak"
    // becomes one word. The length limit is 1024 bytes, and the cut falls between characters: 600
    // two-byte letters shrink to 512, and a four-byte emoji after 1023 letters would end at byte
    // 1027, so it is dropped whole and 1023 bytes remain.
    const Case cases[] = {
        { utf8 ("\xe2\x80\xae" "Lead\xef\xbb\xbf"), "Lead" },                               // RLO, BOM
        { utf8 ("Le\xe2\x80\x8e" "ad\xe2\x81\xa6 x\xe2\x81\xa9"), "Lead x" },               // LRM, isolates
        { utf8 ("Line\nbreak\t\xc2\x85" "end\x7f"), "Linebreakend" },                       // C0, NEL, DEL
        { utf8 ("  \xd8\x9c" "Bass  "), "Bass" },                                           // Arabic letter mark
        { repeated ("a", 1030), repeated ("a", 1024) },
        { repeated ("\xc3\xa9", 600), repeated ("\xc3\xa9", 512) },
        { repeated ("a", 1023) + utf8 ("\xf0\x9f\x98\x80"), repeated ("a", 1023) },          // no half emoji
        { utf8 ("Caf\xc3\xa9 \xe2\x80\x94 warm"), utf8 ("Caf\xc3\xa9 \xe2\x80\x94 warm") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sanitiseDisplayText (c.text), c.expected) << c.text;
}

TEST (PresetNames, SearchFolding)
{
    struct Case { const char* text; const char* folded; };
    // One letter can fold to two, as ß does to "ss", so positions in folded text do not match
    // those in the original. Latin letters lose their accents, while Greek and Cyrillic are only
    // lower-cased: Ί becomes ί, not ι. The signs × and ÷ sit among the Latin letters in Unicode
    // and must not be folded with them. Some literals are split because a hex escape swallows
    // every hex digit that follows it: "\x9fe" would be read as one escape.
    const Case cases[] = {
        { "Stra\xc3\x9f" "e", "strasse" },
        { "\xc3\x86r\xc3\xb8", "aero" },
        { "\xc5\x92uvre", "oeuvre" },
        { "\xc3\x80\xc3\x89\xc3\x8e\xc3\x95\xc3\x9c\xc3\x87\xc3\x91\xc3\x9d", "aeioucny" },
        { "\xc4\x8c\xc4\x90\xc4\x9e\xc4\xa6\xc4\xb0\xc4\xb1\xc5\x81\xc5\x98\xc5\xa0\xc5\xa2\xc5\xae\xc5\xb4\xc5\xb8\xc5\xbd\xc5\xbf", "cdghiilrstuwyzs" },
        { "\xc4\xb2ssel", "jssel" },
        { "\xc3\x9e\xc3\xb0", "td" },
        { "\xc3\x97\xc3\xb7", "\xc3\x97\xc3\xb7" },                    // × ÷ stay
        { "\xe2\x80\x98x\xe2\x80\x99 \xe2\x80\x9bq", "'x' 'q" },
        { "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x80\x9e", "\"q\" \"" },
        { "\xe2\x80\x9a", "\xe2\x80\x9a" },                            // low single quote stays
        { "a\xe2\x80\x93" "b\xe2\x80\x94" "c\xe2\x88\x92" "d\xe2\x80\x90" "e", "a-b-c-d-e" },
        { "a\xc2\xa0" "b\xe2\x80\x87" "c\xe2\x80\xaf" "d", "a b c d" },
        { "\xce\xa3\xce\x9f\xce\xa6\xce\x8a\xce\x91", "\xcf\x83\xce\xbf\xcf\x86\xce\xaf\xce\xb1" },      // ΣΟΦΊΑ
        { "\xd0\x9c\xd0\x9e\xd0\xa1\xd0\x9a\xd0\x92\xd0\x90", "\xd0\xbc\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0" },   // МОСКВА
        { "\xc2\xb5", "\xce\xbc" },                                    // micro sign to mu
        { "\xf0\x9f\x98\x80 A", "\xf0\x9f\x98\x80 a" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (foldForSearch (utf8 (c.text)), utf8 (c.folded)) << c.text;
}

TEST (PresetNames, SearchWordsAndMatching)
{
    // Words come back already folded, so "Été" is found as "ete". Repeated words are kept, and any
    // run of blanks, tabs or line ends separates them.
    EXPECT_EQ (splitSearchWords (utf8 (" Warm\tPAD\r\n\xc3\x89t\xc3\xa9  warm ")), juce::StringArray ({ "warm", "pad", "ete", "warm" }));
    EXPECT_TRUE (splitSearchWords (" \t ").isEmpty());

    const juce::StringArray tags { "warmth", "dark" };
    // The rows point to the two tag lists instead of copying them, so both must be declared before
    // the table and outlive it.
    struct Case { const char* word; const char* searchText; const juce::StringArray* tags; bool matches; };
    const juce::StringArray none;
    // A word starting with # looks at the tags alone: "#warm" fails on the text "warm lead"
    // without tags, and it accepts "warmth", so part of a tag is enough. A bare "#" asks whether
    // there are any tags. Other words may match in the middle of the text, and an empty word
    // matches even without tags.
    const Case cases[] = {
        { "#", "lead", &tags, true },
        { "#", "lead", &none, false },
        { "#warm", "lead", &tags, true },
        { "#warm", "warm lead", &none, false },
        { "#bright", "lead", &tags, false },
        { "warm", "warm lead folder", &none, true },
        { "arm", "warm lead", &none, true },
        { "cold", "warm lead", &tags, false },
        { "", "", &none, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (matchesSearchWord (c.word, c.searchText, *c.tags), c.matches) << c.word << " in " << c.searchText;
}

TEST (PresetNames, ChannelModeMarks)
{
    const auto dash = utf8 (" \xe2\x80\x94 ");

    // The names are C strings, so EXPECT_STREQ compares their characters where EXPECT_EQ would
    // compare addresses. Numbers outside 1 to 4 answer "NONE".
    EXPECT_STREQ (channelModeName (1), "MID");
    EXPECT_STREQ (channelModeName (4), "R");
    EXPECT_STREQ (channelModeName (0), "NONE");
    EXPECT_STREQ (channelModeName (7), "NONE");
    EXPECT_EQ (modeSuffix (0), "");
    EXPECT_EQ (modeSuffix (2), dash + "SIDE");
    EXPECT_EQ (getModeSuffixes(), juce::StringArray (dash + "MID", dash + "SIDE", dash + "L", dash + "R"));

    // Stacked suffixes are all stripped, not just the last one.
    EXPECT_EQ (withModeSuffix ("Lead" + dash + "MID" + dash + "SIDE", false, 0), "Lead");
    EXPECT_EQ (withModeSuffix ("Lead" + dash + "MID  ", false, 0), "Lead");
    EXPECT_EQ (withModeSuffix ("Lead", true, 2), "Lead" + dash + "SIDE");
    EXPECT_EQ (withModeSuffix ("Lead" + dash + "mid", false, 0), "Lead" + dash + "mid");    // case counts
    // A blank name stays empty, so a suffix never stands alone as a name.
    EXPECT_EQ (withModeSuffix ("  ", true, 2), "");

    const juce::String mid = "Saved in MID mode.", left = "Saved in L mode.";
    // Notes sit at the front of the description and are stripped one after another until other
    // text begins.
    EXPECT_EQ (withModeNote (mid + " " + left + " Bright", false, 0), "Bright");
    EXPECT_EQ (withModeNote ("Bright", true, 1), mid + " Bright");
    EXPECT_EQ (withModeNote ("", true, 4), "Saved in R mode.");
    EXPECT_EQ (withModeNote ("Bright", true, 7), "Saved in NONE mode. Bright");
    // Only the notes of real modes are recognised for removal, so this sentence is kept as the
    // user's own text.
    EXPECT_EQ (withModeNote ("Saved in NONE mode. Bright", false, 0), "Saved in NONE mode. Bright");
}
