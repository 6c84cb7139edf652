/*
 * Checks how yes/no settings are read from, written to and migrated between real files below a
 * temporary home. Helpers lay out and parse the raw XML or bytes themselves, so a mistake in the
 * code under test cannot be hidden by the same mistake in the check. The usual path puts bytes on
 * disk, calls a read or write function, then compares the bytes afterwards. The tests share one
 * settings path, so the fixture clears it around its tests, and loops that need a fresh start
 * clear it again between cases.
 */
#include "storage/GlobalSettings.h"
#include "storage/Platform.h"
#include "support/FileLimits.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace
{
    juce::String home() { return juce::String (testsupport::temporaryHome()); }

    // Spelled out by hand instead of being built from the options, so that a change of folder or
    // name in the code under test shows up as a failure. The leading slash lets it be appended
    // directly to home().
    const juce::String globalsPath = "/.config/Corvane Tessly/N75 Skylane/Settings/N75 Skylane_Globals.settings";
    juce::File globalsFile() { return juce::File (home() + globalsPath); }

    // Writes a settings file the way the PropertiesFile format lays it out, without the code under test.
    void storeRaw (const juce::File& file, const std::map<juce::String, juce::String>& values)
    {
        juce::XmlElement doc ("PROPERTIES");

        for (const auto& [key, value] : values)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", value);
        }

        // The fixture removes the whole Settings folder, so the parent has to be created again
        // before the file can be written.
        file.getParentDirectory().createDirectory();
        // ASSERT_TRUE leaves only this helper when it fails. The calling test is marked as failed
        // but runs on.
        ASSERT_TRUE (doc.writeTo (file));
    }

    // Parses the XML without PropertiesFile. A file that is missing, does not parse or has another
    // root tag gives an empty map, and a repeated name keeps its last value, so size() counts
    // distinct names.
    std::map<juce::String, juce::String> readRaw (const juce::File& file)
    {
        std::map<juce::String, juce::String> values;

        if (auto doc = juce::parseXMLIfTagMatches (file, "PROPERTIES"))
            for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
                values[e->getStringAttribute ("name")] = e->getStringAttribute ("val");

        return values;
    }

    // Every settings file of the product, in the Settings folder and the two older places, is gone
    // before and after each test.
    struct SettingsFiles : public ::testing::Test
    {
        // Clearing in the constructor removes what a test outside this fixture may have left. The
        // destructor also runs when an ASSERT ended the test early.
        SettingsFiles()           { clear(); }
        ~SettingsFiles() override { clear(); }

        // Static, so loops can also call it between cases. The two older folders are searched
        // without their subfolders, so a test that writes deeper or elsewhere must delete those
        // files itself.
        static void clear()
        {
            platform::settingsFolder().deleteRecursively();

            for (const auto& folder : { platform::productAppDataFolder(), platform::makerAppDataFolder() })
                for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
                    f.deleteFile();
        }

        static juce::File write (const juce::File& folder, const juce::String& name, const juce::String& content)
        {
            const auto f = folder.getChildFile (name);
            folder.createDirectory();
            // The two false arguments ask for UTF-8 without a byte order mark, so the file holds
            // just the bytes of content, and line ends stay "\n".
            f.replaceWithText (content, false, false, "\n");
            return f;
        }
    };

    std::string readBytes (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        // The length comes from the block, so zero bytes inside the file are kept and binary files
        // compare in full.
        return std::string (static_cast<const char*> (block.getData()), block.getSize());
    }

    using Reader = bool (*)();

    // The binary form JUCE's PropertiesFile reads: "PROP", a little-endian entry count, then each
    // key and value ending in a zero byte. count < 0 writes the number of entries.
    std::string binarySettings (const std::vector<std::pair<std::string, std::string>>& entries, long long count = -1)
    {
        // The wide signed parameter leaves room for both uses: -1 asks for the true number, while
        // 0x80000000 and 0xffffffff are still positive here and reach the 32-bit field unchanged.
        const auto n = (uint32_t) (count < 0 ? (long long) entries.size() : count);
        std::string bytes = "PROP";

        // Lowest byte first whatever the host's byte order: a count of 2 becomes 02 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes += (char) (n >> (8 * i));

        // The zero is appended as a char, because a "\0" literal would add nothing. The entry
        // tooltip_on = 0 takes 10 + 1 + 1 + 1 = 13 bytes, so a file with only that entry has 8 +
        // 13 = 21.
        for (const auto& [key, value] : entries)
            bytes += key + '\0' + value + '\0';

        return bytes;
    }

    void storeBytes (const juce::File& file, const std::string& bytes)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
    }

    // A file that reads as damaged: every key its default, the file unchanged, and the next write
    // keeps it aside byte for byte before a new file with only the written key is started.
    void expectDamaged (const std::string& bytes, const std::string& name)
    {
        // Callers run this several times in one test. A .damaged file left by the previous call
        // would make the next one be kept under a numbered name, and the check of the plain name
        // would then compare old bytes.
        platform::settingsFolder().deleteRecursively();
        const auto file = getGlobalSettingsFile();
        storeBytes (file, bytes);

        // Where the bytes still hold a readable tooltip_on of 0, true shows that the file was
        // rejected as a whole and not read up to the damage.
        EXPECT_TRUE (readTooltipsSetting()) << name;
        EXPECT_FALSE (openGlobalSettings()->isValidFile()) << name;
        // Compared after a read and an open but before the write, so it shows that neither of
        // those two touches the file.
        EXPECT_EQ (readBytes (file), bytes) << name;

        // Writes another key than the one the damaged bytes usually hold. If anything were carried
        // over from them, the map compared below would have more than this one entry.
        EXPECT_TRUE (writeValueLabelsSetting (false)) << name;
        EXPECT_EQ (readBytes (file.getSiblingFile ("N75 Skylane_Globals.settings.damaged")), bytes) << name;
        EXPECT_EQ (readRaw (file), (std::map<juce::String, juce::String> { { "labels_on", "0" } })) << name;
    }
}

//==================================================================================================
TEST (GlobalSettingsFile, NameFolderAndOptions)
{
    EXPECT_EQ (getGlobalSettingsFile().getFullPathName(), home() + globalsPath);
    EXPECT_EQ (settingsFileOf (*openGlobalSettings()).getFullPathName(), home() + globalsPath);
    EXPECT_EQ (makeSettingsOptions ("N75 Skylane_Globals", "Corvane Tessly").getFullPathName(),
               home() + "/.config/Corvane Tessly/N75 Skylane_Globals.settings");

    // folderName, applicationName and filenameSuffix together give the path checked above. The
    // suffix is stored without its dot, which appears only in the finished file name.
    const auto o = makeGlobalSettingsOptions();
    EXPECT_EQ (o.applicationName, "N75 Skylane_Globals");
    EXPECT_EQ (o.filenameSuffix, "settings");
    EXPECT_EQ (o.folderName, "Corvane Tessly/N75 Skylane/Settings");
    EXPECT_EQ (o.osxLibrarySubFolder, "Application Support");
    EXPECT_FALSE (o.commonToAllUsers);
    EXPECT_FALSE (o.ignoreCaseOfKeyNames);
    EXPECT_FALSE (o.doNotSave);
    // This delay only governs JUCE's own timer. The tests below read the file straight after a
    // write, so the write functions must have saved by the time they return.
    EXPECT_EQ (o.millisecondsBeforeSaving, 200);
    EXPECT_EQ (o.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_EQ (o.processLock, nullptr);
}

//==================================================================================================
TEST_F (SettingsFiles, EachKeyReadsItsDefaultUnlessTheValueIsValid)
{
    struct Case { const char* key; Reader read; const char* stored; bool expected; };
    // Only text that parses to exactly 0 or 1 counts; anything else gives the key's default. The
    // rows that prove a stored value is used are therefore those that differ from the default: 0
    // for the first two keys, 1 for the third. 4294967296 is 2^32, which would turn into 0, and so
    // false, if it were cut to 32 bits. The 7 and 2 rows of the third key show that a nonzero
    // number is not taken as true.
    const Case cases[] = {
        // nullptr: the key is absent
        { "tooltip_on", readTooltipsSetting, nullptr, true },
        { "tooltip_on", readTooltipsSetting, "", true },
        { "tooltip_on", readTooltipsSetting, "off", true },
        { "tooltip_on", readTooltipsSetting, "0x", true },
        { "tooltip_on", readTooltipsSetting, "0.0", true },
        { "tooltip_on", readTooltipsSetting, "7", true },
        { "tooltip_on", readTooltipsSetting, "-1", true },
        { "tooltip_on", readTooltipsSetting, "4294967296", true },
        { "tooltip_on", readTooltipsSetting, "1", true },
        { "tooltip_on", readTooltipsSetting, "0", false },
        { "tooltip_on", readTooltipsSetting, " 0 ", false },

        { "labels_on", readValueLabelsSetting, nullptr, true },
        { "labels_on", readValueLabelsSetting, "no", true },
        { "labels_on", readValueLabelsSetting, "7", true },
        { "labels_on", readValueLabelsSetting, "-3", true },
        { "labels_on", readValueLabelsSetting, "1", true },
        { "labels_on", readValueLabelsSetting, "0", false },
        { "labels_on", readValueLabelsSetting, "-0", false },

        { "bypass_keep_running", readBypassKeepRunningSetting, nullptr, false },
        { "bypass_keep_running", readBypassKeepRunningSetting, "yes", false },
        { "bypass_keep_running", readBypassKeepRunningSetting, "1 1", false },
        { "bypass_keep_running", readBypassKeepRunningSetting, "7", false },
        { "bypass_keep_running", readBypassKeepRunningSetting, "2", false },
        { "bypass_keep_running", readBypassKeepRunningSetting, "0", false },
        { "bypass_keep_running", readBypassKeepRunningSetting, "1", true },
        { "bypass_keep_running", readBypassKeepRunningSetting, "+1", true },
    };

    for (const auto& c : cases)
    {
        // The unrelated entry keeps the file a valid, non-empty settings file even when the key
        // under test is left out.
        std::map<juce::String, juce::String> values { { "other", "x" } };

        if (c.stored != nullptr)
            values[c.key] = c.stored;

        // The file is replaced behind the readers' backs in each round, so a reader that
        // remembered an earlier value would fail on the next differing case.
        storeRaw (globalsFile(), values);
        EXPECT_EQ (c.read(), c.expected) << c.key << " = " << (c.stored != nullptr ? c.stored : "(absent)");
    }

    // No file at all: every default.
    globalsFile().deleteFile();
    EXPECT_TRUE (readTooltipsSetting());
    EXPECT_TRUE (readValueLabelsSetting());
    // The last case stored "+1", which read as true, so false here also shows that the value is
    // not remembered once its file is gone.
    EXPECT_FALSE (readBypassKeepRunningSetting());
}

TEST (GlobalSettingsFile, IntegerParsing)
{
    struct Case { const char* text; std::optional<int> expected; };
    // The whole text must be one decimal integer, with an optional sign and white space around it.
    // Leading zeros do not mean octal, so 007 gives 7. Too many digits are limited to the ends of
    // the int range and do not count as invalid, which is why a huge stored number still differs
    // from 0 and 1.
    const Case cases[] = {
        { "0", 0 }, { "12", 12 }, { "-5", -5 }, { "+3", 3 }, { "  007\n", 7 },
        { "99999999999999999999", INT_MAX }, { "-99999999999999999999", INT_MIN },
        { "", std::nullopt }, { " ", std::nullopt }, { "-", std::nullopt }, { "1e3", std::nullopt },
        { "0x10", std::nullopt }, { "1.5", std::nullopt }, { "1 2", std::nullopt }, { "--1", std::nullopt },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseSettingInteger (c.text), c.expected) << c.text;
}

//==================================================================================================
TEST_F (SettingsFiles, AWriteIsSeenByTheNextAccessAndKeepsTheOtherKeys)
{
    storeRaw (globalsFile(), { { "favourites", "a/b.N75Preset" }, { "someone_elses", "kept" } });
    // It loads its values now and is never changed, so it has nothing to save and cannot write its
    // old state over the new file when it is destroyed.
    const auto openedBefore = openGlobalSettings();    // another instance, holding the file open

    struct Case { bool (*write) (bool); Reader read; const char* key; bool value; const char* stored; };
    // The first three rows write the opposite of each key's default, so a write that did nothing
    // would show in the read. The last one turns tooltip_on back to 1, which the timestamp check
    // at the end relies on.
    const Case cases[] = {
        { writeTooltipsSetting, readTooltipsSetting, "tooltip_on", false, "0" },
        { writeValueLabelsSetting, readValueLabelsSetting, "labels_on", false, "0" },
        { writeBypassKeepRunningSetting, readBypassKeepRunningSetting, "bypass_keep_running", true, "1" },
        { writeTooltipsSetting, readTooltipsSetting, "tooltip_on", true, "1" },
    };

    for (const auto& c : cases)
    {
        EXPECT_TRUE (c.write (c.value)) << c.key;
        EXPECT_EQ (c.read(), c.value) << c.key;
        // A missing key would give an empty string here and fail the comparison. The stored text
        // is 0 or 1, not a word.
        EXPECT_EQ (readRaw (globalsFile())[c.key], c.stored) << c.key;
    }

    const auto values = readRaw (globalsFile());
    // Two entries from the start plus three written keys; tooltip_on was written twice but counts
    // once.
    EXPECT_EQ (values.size(), 5u);
    EXPECT_EQ (values.at ("favourites"), "a/b.N75Preset");
    EXPECT_EQ (values.at ("someone_elses"), "kept");
    EXPECT_EQ (values.at ("labels_on"), "0");

    // The instance that kept its file open saw none of it; a fresh access sees all of it.
    EXPECT_FALSE (openedBefore->containsKey ("tooltip_on"));
    EXPECT_EQ (openGlobalSettings()->getValue ("bypass_keep_running"), "1");

    // Writing the value the file already holds leaves the file alone.
    ASSERT_TRUE (globalsFile().setLastModificationTime (juce::Time (1000000000000)));
    // The set time is 10^12 ms, a whole 10^9 seconds, so it reads back exactly even where file
    // times have no fraction. Any rewrite would replace it with the current time.
    EXPECT_TRUE (writeTooltipsSetting (true));
    EXPECT_EQ (globalsFile().getLastModificationTime(), juce::Time (1000000000000));
}

TEST_F (SettingsFiles, ADeletedFileReadsAsDefaultsAndIsRecreatedWithTheKeyWritten)
{
    // Both values are the opposite of their defaults, so the default reads further down can only
    // come from the missing file.
    ASSERT_TRUE (writeTooltipsSetting (false));
    ASSERT_TRUE (writeBypassKeepRunningSetting (true));
    ASSERT_TRUE (globalsFile().deleteFile());
    // Removing the folder as well means the next write has to create it before it can create the
    // file.
    platform::settingsFolder().deleteRecursively();

    EXPECT_TRUE (readTooltipsSetting());
    EXPECT_FALSE (readBypassKeepRunningSetting());

    EXPECT_TRUE (writeValueLabelsSetting (false));
    const auto values = readRaw (globalsFile());
    // The two keys written before the deletion must not come back from memory.
    EXPECT_EQ (values.size(), 1u);
    EXPECT_EQ (values.count ("labels_on"), 1u);
}

TEST_F (SettingsFiles, ADamagedFileIsKeptAsideBeforeANewOneIsWritten)
{
    // 200000 nested tags that are never closed, 600012 bytes in all.
    const std::string deep = "<PROPERTIES>" + juce::String::repeatedString ("<a>", 200000).toStdString();
    // Several texts contain a readable tooltip_on of 0, so a reader that salvaged part of them
    // would return false. The compressed one holds zero bytes and needs its length given, 4 + 10 =
    // 14; without it the string would end at the first zero, after 7 bytes.
    const std::string damaged[] = {
        "garbage",
        "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"tooltip_on\" val=\"0\"/>\n  <VALUE name=\"favou",
        "<SOMETHING_ELSE><VALUE name=\"tooltip_on\" val=\"0\"/></SOMETHING_ELSE>",
        "\x01\x02\x03\x04",
        // JUCE's reader loops forever, overflows its stack, crashes turning the value back into
        // text, or inflates a compressed file without limit on these.
        "<PROPERTIES><VALUE name=\"tooltip_on\" val=\"0\"/><?x?>t</PROPERTIES>",
        deep,
        "<PROPERTIES><VALUE name=\"favourites\"><a>t<b><c/></b></a></VALUE></PROPERTIES>",
        std::string ("CPRP\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 14),
        "<PROPERTIES><VALUE name=\"tooltip_on\" val=\"0\"/><VALUE name=\"x\xc1\x85\" val=\"1\"/></PROPERTIES>",
        "<PROPERTIES><VALUE name=\"favourites\" val=\"B.N75P\xfc\xae\x15\x80" "reset\"/></PROPERTIES>",
    };

    for (const auto& text : damaged)
    {
        SettingsFiles::clear();
        const auto file = globalsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

        // Reads take the defaults and change nothing.
        EXPECT_TRUE (readTooltipsSetting()) << text.substr (0, 80);
        // The message is cut to 80 characters because the deeply nested text would otherwise fill
        // the log.
        EXPECT_FALSE (readBypassKeepRunningSetting()) << text.substr (0, 80);
        EXPECT_EQ (readBytes (globalsFile()), text);
        EXPECT_FALSE (openGlobalSettings()->isValidFile());

        // A write keeps the damaged file beside the new one, byte for byte.
        EXPECT_TRUE (writeBypassKeepRunningSetting (true)) << text.substr (0, 80);
        EXPECT_TRUE (readBypassKeepRunningSetting()) << text.substr (0, 80);
        // One entry only: nothing readable in the damaged text is copied into the new file.
        EXPECT_EQ (readRaw (globalsFile()).size(), 1u);
        EXPECT_EQ (readBytes (globalsFile().getSiblingFile ("N75 Skylane_Globals.settings.damaged")), text);
    }

    // A second damaged file does not replace the first one kept.
    write (platform::settingsFolder(), globalsFile().getFileName(), "second");
    // The loop does not clear after its last case, so that case's .damaged file is still there and
    // this second one has to take the -2 name.
    EXPECT_TRUE (writeTooltipsSetting (false));
    EXPECT_EQ (readBytes (globalsFile().getSiblingFile ("N75 Skylane_Globals.settings.damaged")), damaged[std::size (damaged) - 1]);
    EXPECT_EQ (globalsFile().getSiblingFile ("N75 Skylane_Globals.settings.damaged-2").loadFileAsString(), "second");

    // An empty file holds nothing to keep.
    SettingsFiles::clear();
    write (platform::settingsFolder(), globalsFile().getFileName(), "");
    EXPECT_TRUE (writeTooltipsSetting (false));
    // The new settings file alone, with no .damaged file beside it.
    EXPECT_EQ (platform::settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A named pipe would block the read until a writer came.
    SettingsFiles::clear();
    // mkfifo does not create parent folders, and clear() has just removed this one.
    platform::settingsFolder().createDirectory();
    ASSERT_EQ (::mkfifo (globalsFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (readTooltipsSetting());
    EXPECT_FALSE (openGlobalSettings()->isValidFile());
}

TEST_F (SettingsFiles, TheBinaryFormIsReadWhenItIsWhatJuceWrites)
{
    auto options = makeGlobalSettingsOptions();
    options.storageFormat = juce::PropertiesFile::storeAsBinary;

    {
        juce::PropertiesFile binary (getGlobalSettingsFile(), options);
        binary.setValue (tooltipsSettingKey, juce::var (0));
        // The three characters take two, three and four bytes in UTF-8, so the check for valid
        // text is shown to accept each of these lengths.
        binary.setValue ("note", juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb8"));
        ASSERT_TRUE (binary.saveIfNeeded());
    }

    // Compares JUCE's real output with binarySettings(), which the tests of damaged binary files
    // build on. If JUCE's layout changed, this would fail first.
    EXPECT_EQ (readBytes (getGlobalSettingsFile()),
               binarySettings ({ { "tooltip_on", "0" }, { "note", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x8e\xb8" } }));
    EXPECT_FALSE (readTooltipsSetting());

    // The next write keeps every key, in the XML form.
    EXPECT_TRUE (writeBypassKeepRunningSetting (true));
    // tooltip_on, note and the key just written. readRaw() understands only the XML form, so the
    // count also shows that the format changed.
    EXPECT_EQ (readRaw (getGlobalSettingsFile()).size(), 3u);
    EXPECT_FALSE (readTooltipsSetting());
}

// The sequences are a lead byte alone, a byte that UTF-8 does not use, a continuation byte after a
// plain character, a three-byte sequence cut after two, and an overlong form.
TEST_F (SettingsFiles, ABinaryFileHoldingBytesThatAreNotUtf8ReadsAsDamaged)
{
    // JUCE keeps such bytes in its strings and walks past their end; one of them became a copy
    // of negative size that corrupted the heap.
    for (const char* bad : { "\xec", "\xfc", "\x22\xaf", "\xe2\xa9", "\xc1\x85" })
    {
        // Each sequence is tried as a key and as a value, behind an entry that is intact, so one
        // bad string must make the whole file count as damaged.
        expectDamaged (binarySettings ({ { "tooltip_on", "0" }, { bad, "1" } }), std::string ("key ") + bad);
        expectDamaged (binarySettings ({ { "tooltip_on", "0" }, { "favourites", bad } }), std::string ("value ") + bad);
    }
}

TEST_F (SettingsFiles, ABinaryFileWhoseEntriesDoNotMatchItsCountReadsAsDamaged)
{
    const std::vector<std::pair<std::string, std::string>> entries { { "tooltip_on", "0" } };

    struct Case { const char* name; std::string bytes; };
    // With the true count of 1 the single entry makes 21 bytes, so cutting at 20 drops only the
    // zero that ends the value. In the row that claims too few entries, the 12 bytes of labels_on
    // are left over after the last counted one.
    const Case cases[] = {
        // JUCE counts a negative count down in a signed int, which overflows.
        { "count 2^31", binarySettings (entries, 0x80000000ll) },
        { "count -1", binarySettings (entries, 0xffffffffll) },
        { "more entries claimed than held", binarySettings (entries, 2) },
        { "fewer entries claimed than held", binarySettings ({ { "tooltip_on", "0" }, { "labels_on", "0" } }, 1) },
        { "no count", "PROP" },
        { "value cut off", binarySettings (entries).substr (0, 20) },
    };

    for (const auto& c : cases)
        expectDamaged (c.bytes, c.name);
}

TEST_F (SettingsFiles, AKeyThatIsNotValidTextKeepsTheFileAsideBeforeTheNextWrite)
{
    // JUCE read these files, and its next save wrote each of these keys as an empty name, which
    // the read after drops: the value was lost without a trace.
    for (const char* key : { "\x80", "\xc0\x80", "" })
    {
        const auto bytes = binarySettings ({ { "tooltip_on", "0" }, { key, "kept" } });
        // The message names the key by its length, 1, 2 or 0 bytes, because the bytes themselves
        // are not printable text.
        expectDamaged (bytes, "key of " + std::to_string (std::strlen (key)) + " bytes");
    }

    // The XML form: a value without a name is dropped by JUCE's reader the same way.
    expectDamaged ("<PROPERTIES><VALUE name=\"tooltip_on\" val=\"0\"/><VALUE val=\"kept\"/></PROPERTIES>", "XML without a name");
}

TEST_F (SettingsFiles, AFailedSaveIsReported)
{
    // Something that is not a file stands where the settings file belongs.
    ASSERT_TRUE (globalsFile().createDirectory());

    // The write must report the failure, and the refused value must not be visible to the read
    // that follows, which still gives the default.
    EXPECT_FALSE (writeTooltipsSetting (false));
    EXPECT_TRUE (readTooltipsSetting());
    EXPECT_TRUE (globalsFile().isDirectory());
}

TEST_F (SettingsFiles, ASaveCutShortByAFullDiskKeepsTheEarlierFile)
{
    juce::String favourites;

    // The list comes to 2590 characters, so a new file that keeps this key cannot fit into the 512
    // bytes allowed below.
    for (int i = 0; i < 100; ++i)
        favourites << "Leads/Preset " << i << ".N75Preset\n";

    storeRaw (globalsFile(), { { "favourites", favourites }, { "tooltip_on", "1" } });
    const auto before = globalsFile().loadFileAsString();

    {
        testsupport::FileSizeLimit limit (512);
        EXPECT_FALSE (writeTooltipsSetting (false));
    }

    EXPECT_EQ (globalsFile().loadFileAsString(), before);
    // Only the earlier file remains: no partial temporary, and no .damaged copy, since the file
    // was never damaged.
    EXPECT_EQ (platform::settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_TRUE (readTooltipsSetting());
}

//==================================================================================================
TEST_F (SettingsFiles, MigrationMovesTheProductsFilesFromEachOlderPlace)
{
    struct Case { juce::File folder; const char* name; bool moves; };
    // A file moves when its name starts with "N75 Skylane_", ends in ".settings" and lies directly
    // in one of the two older folders; nothing is needed between prefix and suffix. The other rows
    // each break one of these conditions.
    const Case cases[] = {
        { platform::productAppDataFolder(), "N75 Skylane_Globals.settings", true },
        { platform::makerAppDataFolder(), "N75 Skylane_Window.settings", true },
        { platform::makerAppDataFolder(), "N75 Skylane_.settings", true },
        { platform::makerAppDataFolder(), "Other_Globals.settings", false },
        { platform::makerAppDataFolder(), "N75 Skylane_Globals.txt", false },
        { platform::makerAppDataFolder(), "N75 Skylane Globals.settings", false },
        { platform::makerAppDataFolder().getChildFile ("Sub"), "N75 Skylane_Sub.settings", false },
        { platform::userAppDataFolder(), "N75 Skylane_Top.settings", false },
    };

    // Each file contains its own name, so the content check below can tell whether the right file
    // arrived under the name.
    for (const auto& c : cases)
        write (c.folder, c.name, c.name);

    // The return value is the number of files moved, here the three rows marked true.
    EXPECT_EQ (moveLegacySettingsFiles(), 3);

    for (const auto& c : cases)
    {
        const auto moved = platform::settingsFolder().getChildFile (c.name);
        EXPECT_EQ (moved.existsAsFile(), c.moves) << c.name;
        EXPECT_EQ (c.folder.getChildFile (c.name).existsAsFile(), ! c.moves) << c.name;

        if (c.moves)
        {
            EXPECT_EQ (moved.loadFileAsString(), c.name);
        }
    }

    // Nothing left to move.
    EXPECT_EQ (moveLegacySettingsFiles(), 0);

    // clear() does not look into subfolders or the user folder, so these two would stay behind for
    // later tests.
    platform::makerAppDataFolder().getChildFile ("Sub").deleteRecursively();
    platform::userAppDataFolder().getChildFile ("N75 Skylane_Top.settings").deleteFile();
}

TEST_F (SettingsFiles, MigrationNeverReplacesAFileAlreadyThere)
{
    const auto name = globalsFile().getFileName();

    struct Case { bool inSettings, inProduct, inMaker; const char* expected; bool productStays, makerStays; };
    // The Settings folder wins over the product folder, which wins over the maker folder, and a
    // file that loses stays where it is. In the last two rows the product file is expected to be
    // absent because it was never written, not because it moved.
    const Case cases[] = {
        { true, true, true, "settings", true, true },
        { false, true, true, "product", false, true },
        { false, false, true, "maker", false, false },
        { true, false, true, "settings", false, true },
    };

    for (const auto& c : cases)
    {
        SettingsFiles::clear();

        if (c.inSettings)  write (platform::settingsFolder(), name, "settings");
        if (c.inProduct)   write (platform::productAppDataFolder(), name, "product");
        if (c.inMaker)     write (platform::makerAppDataFolder(), name, "maker");

        moveLegacySettingsFiles();

        EXPECT_EQ (globalsFile().loadFileAsString(), c.expected);
        EXPECT_EQ (platform::productAppDataFolder().getChildFile (name).existsAsFile(), c.productStays) << c.expected;
        EXPECT_EQ (platform::makerAppDataFolder().getChildFile (name).existsAsFile(), c.makerStays) << c.expected;
    }
}

TEST_F (SettingsFiles, AMigratedFileIsReadFromTheSettingsFolder)
{
    storeRaw (platform::makerAppDataFolder().getChildFile ("N75 Skylane_Globals.settings"), { { "tooltip_on", "0" } });
    // The value in the older folder is not consulted: until the move, the key reads as its default
    // of true.
    EXPECT_TRUE (readTooltipsSetting());

    moveLegacySettingsFiles();
    EXPECT_FALSE (readTooltipsSetting());
}

TEST_F (SettingsFiles, MigrationRunsOncePerProcess)
{
    // Uses up the one run of this process, or does nothing if it already happened, so the test
    // does not depend on which tests ran before it.
    migrateLegacySettingsFiles();

    const auto legacy = write (platform::makerAppDataFolder(), "N75 Skylane_Globals.settings", "late");
    migrateLegacySettingsFiles();
    // The late file stays, whereas moveLegacySettingsFiles() looks again on each call.
    EXPECT_TRUE (legacy.existsAsFile());
    EXPECT_FALSE (globalsFile().exists());
}
