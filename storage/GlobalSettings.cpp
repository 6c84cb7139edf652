#include "storage/GlobalSettings.h"

#include "storage/Platform.h"
#include "storage/ScreenedXml.h"
#include "storage/TextCompare.h"
#include "storage/Utf8Text.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <optional>

namespace
{
    const juce::String globalsName = juce::String (platform::productName) + "_Globals";
    const juce::String globalsFolder = juce::String (platform::makerName) + "/" + platform::productName + "/Settings";

    // Far beyond any real settings file; JUCE would read a larger one whole into memory.
    constexpr juce::int64 maxSettingsFileBytes = 4 << 20;

    // A key JUCE would drop (empty) or that is not valid text: the next write would lose it, so
    // such a file counts as damaged.
    bool isUsableKey (const juce::String& key)
    {
        return key.isNotEmpty() && holdsValidUtf8 (key);
    }

    using SettingsValues = std::optional<juce::StringPairArray>;

    // The binary form as JUCE writes it: "PROP", a little-endian entry count, then each key and
    // value as UTF-8 ending in a zero byte, and nothing after the last entry. JUCE's reader
    // trusts the count (a negative one overflows its counter) and keeps any bytes as text, so
    // only a file that is exactly this form is read.
    SettingsValues readBinaryForm (const char* data, size_t count)
    {
        if (count < 8)
            return std::nullopt;

        const auto entries = (juce::int32) juce::ByteOrder::littleEndianInt (data + 4);
        size_t position = 8;

        // Every entry takes at least three bytes: one of key and two zero bytes.
        if (entries < 0 || (size_t) entries > (count - position) / 3)
            return std::nullopt;

        const auto nextText = [&] (bool isKey) -> std::optional<juce::String>
        {
            const auto* start = data + position;
            const auto* zero = static_cast<const char*> (std::memchr (start, 0, count - position));

            if (zero == nullptr || (isKey && zero == start))
                return std::nullopt;

            position += (size_t) (zero - start) + 1;
            return textFromUtf8 (start, (size_t) (zero - start));
        };

        juce::StringPairArray values (false);

        for (juce::int32 i = 0; i < entries; ++i)
        {
            const auto key = nextText (true);
            const auto value = key.has_value() ? nextText (false) : std::nullopt;

            if (! value.has_value())
                return std::nullopt;

            values.set (*key, *value);
        }

        return position == count ? SettingsValues (values) : std::nullopt;
    }

    // The XML form: screened so that JUCE's parser never meets what it mishandles, read the way
    // JUCE's PropertiesFile reads it, and every entry must survive the next write. JUCE reads
    // UTF-16 too; this program writes UTF-8, and the screen refuses zero bytes and anything but
    // valid UTF-8.
    SettingsValues readXmlForm (const char* data, size_t count)
    {
        // JUCE's file reading drops a UTF-8 byte order mark.
        if (count >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
        {
            data += 3;
            count -= 3;
        }

        XmlScreening screening;
        const auto doc = parseScreenedXml (data, count, maxXmlNestingDepth, screening);

        if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
            return std::nullopt;

        juce::StringPairArray values (false);

        for (const auto* value : doc->getChildWithTagNameIterator ("VALUE"))
        {
            const auto name = value->getStringAttribute ("name");
            const auto* first = value->getFirstChildElement();

            if (! isUsableKey (name) || (first != nullptr && ! first->isTextElement() && holdsText (*first)))
                return std::nullopt;

            values.set (name, first != nullptr ? first->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                               : value->getStringAttribute ("val"));
        }

        return values;
    }

    // What the settings file holds, as JUCE's PropertiesFile would read it; none for a file that
    // JUCE cannot read without harm, which counts as damaged. JUCE would block on a named pipe,
    // read a file of any size whole, inflate a compressed file without limit, loop forever on some
    // XML and recurse once per level of nesting, keeps invalid UTF-8 (which sends later readers of
    // a key or a favourite past its end), and its one-line writer (which turns a value held as
    // elements back into text) crashes on elements that mix text and children. A missing file is
    // harmless and holds nothing; so the file is read here once and JUCE never opens it.
    SettingsValues readSettingsValues (const juce::File& file)
    {
        const auto read = platform::readFileBytes (file, (size_t) maxSettingsFileBytes);

        if (read.status == platform::ReadStatus::missing)
            return juce::StringPairArray();

        if (read.status != platform::ReadStatus::read || read.bytes.isEmpty())
            return std::nullopt;

        const auto* data = static_cast<const char*> (read.bytes.getData());
        const auto count = read.bytes.getSize();

        if (count >= 4 && std::memcmp (data, "PROP", 4) == 0)
            return readBinaryForm (data, count);

        if (count >= 4 && std::memcmp (data, "CPRP", 4) == 0)
            return std::nullopt;

        return readXmlForm (data, count);
    }

    // A PropertiesFile whose values were read here. Its own file is none, so JUCE neither reads
    // nor saves anything itself; the real file is kept for the checks and the safe save. A file
    // that could not be read stands on the root folder instead, which JUCE reads as nothing, so
    // that it holds no values and counts as an invalid file.
    class SettingsFile final : public juce::PropertiesFile
    {
    public:
        SettingsFile (const juce::File& settingsFile, const Options& settingsOptions, const SettingsValues& values)
            : juce::PropertiesFile (values.has_value() ? juce::File() : juce::File ("/"), settingsOptions),
              realFile (settingsFile)
        {
            // Key by key, so that the file's rule on the case of key names applies as it would.
            if (values.has_value())
                for (int i = 0; i < values->size(); ++i)
                    getAllProperties().set (values->getAllKeys()[i], values->getAllValues()[i]);
        }

        const juce::File realFile;
    };

    std::unique_ptr<juce::PropertiesFile> openSettingsFile (const juce::File& file, const juce::PropertiesFile::Options& options)
    {
        return std::make_unique<SettingsFile> (file, options, readSettingsValues (file));
    }

    // An existing, non-empty file that the PropertiesFile could not read. An empty file holds
    // nothing to lose, and a folder in the file's place is not a file at all (its save fails).
    bool isDamaged (const juce::PropertiesFile& settings)
    {
        const auto& file = settingsFileOf (settings);
        return ! settings.isValidFile() && file.existsAsFile() && file.getSize() > 0;
    }

    // Moves a damaged settings file aside under a free name; the moved file, or an empty File when
    // nothing could be moved.
    juce::File keepDamagedFile (const juce::File& file)
    {
        const auto base = file.getFileName() + ".damaged";

        for (int n = 1; n <= 100; ++n)
        {
            const auto aside = platform::childFile (file.getParentDirectory(), n == 1 ? base : base + "-" + juce::String (n));

            if (aside.exists() || aside.isSymbolicLink())
                continue;

            if (platform::renameNoReplace (file, aside))
                return aside;

            if (! file.exists())
                return {};
        }

        return {};
    }

    std::optional<int> readInteger (const char* key)
    {
        const auto settings = openGlobalSettings();

        if (! settings->containsKey (key))
            return std::nullopt;

        return parseSettingInteger (settings->getValue (key));
    }

    bool writeSwitch (const char* key, bool on)
    {
        const auto settings = openGlobalSettings();
        return setAndSaveGlobalSetting (*settings, key, on ? 1 : 0);
    }
}

//==================================================================================================
juce::PropertiesFile::Options makeGlobalSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = globalsName;
    options.filenameSuffix = "settings";
    options.folderName = globalsFolder;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 200;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File makeSettingsOptions (const juce::String& name, const juce::String& folder)
{
    return platform::propertiesFile (folder, name, "settings");
}

juce::File getGlobalSettingsFile()
{
    const auto options = makeGlobalSettingsOptions();
    return makeSettingsOptions (options.applicationName, options.folderName);
}

std::unique_ptr<juce::PropertiesFile> openGlobalSettings()
{
    return openSettingsFile (getGlobalSettingsFile(), makeGlobalSettingsOptions());
}

const juce::File& settingsFileOf (const juce::PropertiesFile& settings)
{
    if (const auto* ours = dynamic_cast<const SettingsFile*> (&settings))
        return ours->realFile;

    return settings.getFile();
}

bool setAndSaveGlobalSetting (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value)
{
    const auto& file = settingsFileOf (settings);
    juce::File keptAside;

    if (isDamaged (settings))
    {
        keptAside = keepDamagedFile (file);

        if (keptAside == juce::File() && file.exists())
        {
            juce::Logger::writeToLog ("The settings file " + file.getFullPathName()
                                      + " cannot be read and could not be kept aside, so it was not written.");
            return false;
        }

        // Whatever another process wrote in the meantime is kept, read through the same screening
        // as any other read.
        const auto fresh = openSettingsFile (file, makeGlobalSettingsOptions());

        if (isDamaged (*fresh))
            return false;

        settings.getAllProperties() = fresh->getAllProperties();
    }

    settings.setValue (key, value);

    bool saved = true;
    {
        const juce::ScopedLock lock (settings.getLock());

        // Written the way the PropertiesFile writes its XML, through the safe save: its own save
        // misses a write cut short (a full disk) and then puts the truncated file in place.
        if (settings.needsToBeSaved())
        {
            const auto text = settings.createXml ("PROPERTIES")->toString().toStdString();
            saved = file.getParentDirectory().createDirectory()
                    && platform::replaceFileWithData (file, text.data(), text.size());
        }

        // A failed save is reported as it is; the closing PropertiesFile must not try again.
        settings.setNeedsToBeSaved (false);
    }

    if (keptAside != juce::File())
    {
        if (! saved && ! file.exists())
            platform::renameNoReplace (keptAside, file);
        else if (saved)
            juce::Logger::writeToLog ("The settings file " + file.getFullPathName() + " could not be read; it was kept as "
                                      + keptAside.getFileName() + " and a new one was started.");
    }

    return saved;
}

std::optional<int> parseSettingInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    if (p.isEmpty())
        return std::nullopt;

    long long value = 0;

    for (; ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c < '0' || c > '9')
            return std::nullopt;

        if (value <= (long long) INT_MAX + 1)
            value = value * 10 + (c - '0');
    }

    if (negative)
        value = -value;

    return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
}

//==================================================================================================
bool readTooltipsSetting()
{
    const auto value = readInteger (tooltipsSettingKey);
    return ! (value.has_value() && *value == 0);
}

bool readValueLabelsSetting()
{
    const auto value = readInteger (valueLabelsSettingKey);
    return ! (value.has_value() && *value == 0);
}

bool readBypassKeepRunningSetting()
{
    const auto value = readInteger (bypassKeepRunningSettingKey);
    return value.has_value() && *value == 1;
}

bool writeTooltipsSetting (bool shown)                  { return writeSwitch (tooltipsSettingKey, shown); }
bool writeValueLabelsSetting (bool shown)               { return writeSwitch (valueLabelsSettingKey, shown); }
bool writeBypassKeepRunningSetting (bool keepRunning)   { return writeSwitch (bypassKeepRunningSettingKey, keepRunning); }

//==================================================================================================
void migrateLegacySettingsFiles()
{
    static std::once_flag once;
    std::call_once (once, [] { moveLegacySettingsFiles(); });
}

int moveLegacySettingsFiles()
{
    const auto destination = platform::settingsFolder();
    const juce::File sources[] = { platform::productAppDataFolder(), platform::makerAppDataFolder() };
    const auto pattern = juce::String (platform::productName) + "_*.settings";
    int moved = 0;

    for (const auto& source : sources)
    {
        if (platform::equalsIgnoringCase (source.getFullPathName(), destination.getFullPathName())
              || ! source.isDirectory())
            continue;

        juce::Array<juce::File> files;

        for (const auto& entry : platform::listFolder (source))
            if (! entry.isFolder && entry.name.matchesWildcard (pattern, false))
                files.add (entry.file);

        if (files.isEmpty())
            continue;

        files.sort();

        // A failure shows up as failed moves below, which leave the files where they are.
        if (! destination.isDirectory())
            destination.createDirectory();

        for (const auto& file : files)
        {
            const auto target = platform::childFile (destination, file.getFileName());

            if (target.exists() || target.isSymbolicLink())
                continue;

            if (platform::renameNoReplace (file, target))
                ++moved;
        }
    }

    return moved;
}
