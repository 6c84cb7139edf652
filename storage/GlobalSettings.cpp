#include "storage/GlobalSettings.h"

#include "storage/Platform.h"

#include <climits>
#include <mutex>

namespace
{
    const juce::String globalsName = juce::String (platform::productName) + "_Globals";
    const juce::String globalsFolder = juce::String (platform::makerName) + "/" + platform::productName + "/Settings";

    // An existing, non-empty file that the PropertiesFile could not read. An empty file holds
    // nothing to lose, and a folder in the file's place is not a file at all (its save fails).
    bool isDamaged (const juce::PropertiesFile& settings)
    {
        const auto& file = settings.getFile();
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
    return std::make_unique<juce::PropertiesFile> (getGlobalSettingsFile(), makeGlobalSettingsOptions());
}

bool setAndSaveGlobalSetting (juce::PropertiesFile& settings, const juce::String& key, const juce::var& value)
{
    const auto& file = settings.getFile();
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

        // Whatever another process wrote in the meantime is kept.
        settings.reload();

        if (isDamaged (settings))
            return false;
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

        auto files = source.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::no);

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
