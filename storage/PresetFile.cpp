/*
 * Turns preset files into PresetData and back, and patches single entries of files already on
 * disk. Reading runs from raw bytes through size checks and readBinaryXml to a root-tag check,
 * then collects values by ID and hands them to migration. Each write ends in writePresetXml, which
 * refuses folders, locked files and oversized results before the file is replaced. The Default
 * preset also carries a window width, so a full save of it reads that width from the old file
 * first. The rest formats parameter values as text and gives migration a get, set and has view
 * over stored values.
 */
#include "storage/PresetFile.h"

#include "storage/BinaryXml.h"
#include "storage/Platform.h"
#include "storage/PresetBank.h"
#include "storage/PresetNames.h"
#include "storage/TextCompare.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace
{
    // Goes into a Default that storeDefaultWindowWidth has to create. Such a file holds no
    // parameter entries, so readPresetFile succeeds on it with empty values and this text as the
    // note.
    constexpr const char* windowOnlyNote =
        "Window size only - no startup sound is stored here yet. Save over this preset to set one.";

    juce::String inQuotes (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // A stored integer. JUCE's own integer reading overflows silently on long digit runs, so go
    // through a double and clamp; a fraction is cut off as JUCE would.
    int textToInt (const juce::String& text, int defaultValue)
    {
        // Only blank text takes the default. A reading of 12.9 gives 12, -12.9 gives -12, and 1e12
        // gives INT_MAX.
        if (text.trim().isEmpty())
            return defaultValue;

        const double x = platform::readDouble (text);

        // NaN would pass through the clamp unchanged, and converting it to int is undefined.
        if (std::isnan (x))
            return 0;

        return (int) std::trunc (std::clamp (x, (double) INT_MIN, (double) INT_MAX));
    }

    // 0 stands for "no version stored": missing, blank, zero and negative texts all end there.
    int versionCodeFromText (const juce::String& text)
    {
        const int code = textToInt (text, 0);
        return code < 1 ? 0 : code;
    }

    bool isTag (const juce::XmlElement& e, const char* tag)
    {
        // Exact: XmlElement::hasTagName ignores case (and asserts when only the case differs).
        return e.getTagName() == tag;
    }

    bool isExtra (const juce::XmlElement& e, const juce::String& id)
    {
        return isTag (e, PresetKeys::extra) && e.getStringAttribute ("id") == id;
    }

    // Adds without looking for an entry of the same id, so it suits a fresh root or a search that
    // found none. setExtraEntry is the form that keeps ids unique.
    void appendExtra (juce::XmlElement& root, const juce::String& id, const juce::String& value)
    {
        auto* e = root.createNewChildElement (PresetKeys::extra);
        e->setAttribute ("id", id);
        e->setAttribute ("value", value);
    }

    // A file that could not be read (null) and one with a foreign root get the same answer, so
    // callers need one test before they dereference root.
    bool isPresetRoot (const std::unique_ptr<juce::XmlElement>& root)
    {
        return root != nullptr && isTag (*root, PresetKeys::root);
    }

    // Ignores case so that a differently spelled path to the Default still keeps its window width
    // in writePresetFile.
    bool isDefaultPreset (const juce::File& file)
    {
        return platform::equalsIgnoringCase (file.getFullPathName(), getDefaultPresetFile().getFullPathName());
    }

    // Also covers folders, because existsAsFile is false for them and readPresetFile then asks
    // here for the reason.
    juce::String describeMissing (const juce::File& file)
    {
        if (file.getFullPathName().isEmpty())
            return "No preset file was named.";

        if (file.isDirectory())
            return inQuotes (file.getFileName()) + " is a folder, not a preset.";

        return inQuotes (file.getFileName()) + " does not exist.";
    }

    // A pipe or a device under a preset's name holds nothing to read.
    juce::String describeNotRegular (const juce::File& file, platform::Links links)
    {
        // Tested before the folder case, since a link may lead to a folder and the refusal should
        // then name the link.
        if (links == platform::Links::refuse && file.isSymbolicLink())
            return inQuotes (file.getFileName()) + " is a symbolic link, which the bank does not follow.";

        if (file.isDirectory())
            return describeMissing (file);

        return inQuotes (file.getFileName()) + " is empty.";
    }

    // An int64 holds powers up to n = 18; formatValueWithDecimals clamps n to 9 before calling.
    juce::int64 powerOfTen (int n) noexcept
    {
        juce::int64 a = 1;

        for (int i = 0; i < n; ++i)
            a *= 10;

        return a;
    }

    // The safe save of finished bytes. The temporary file is visible (not hidden): the bank
    // recognises it by its name as a leftover when a save is cut short.
    bool replaceWithBytes (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        if (! platform::replaceFileWithData (file, bytes.getData(), bytes.getSize(), 0))
            return false;

        // Runs only after the replacement has succeeded, and its own result does not affect the
        // answer: the bytes are already in place.
        file.setReadOnly (false);
        return true;
    }
}

//==================================================================================================
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    juce::String ignored;
    return readPresetXml (file, ignored);
}

// Answers null with whyRefused filled in for the refusals made here; format errors are left to
// readBinaryXml, which gets the same text to fill. The root tag is not checked, so each caller
// must do that itself.
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file, juce::String& whyRefused, platform::Links links)
{
    const auto read = platform::readFileBytes (file, (size_t) maxPresetFileBytes, false, links);
    const auto name = inQuotes (file.getFileName());

    switch (read.status)
    {
        case platform::ReadStatus::read:        break;
        case platform::ReadStatus::missing:     whyRefused = describeMissing (file); return {};
        case platform::ReadStatus::tooLarge:    whyRefused = name + " is larger than 1 MiB, too large to be a preset."; return {};
        case platform::ReadStatus::failed:      whyRefused = name + " could not be opened."; return {};

        case platform::ReadStatus::notRegular:
            whyRefused = describeNotRegular (file, links);
            return {};
    }

    if (read.bytes.isEmpty())
    {
        whyRefused = name + " is empty.";
        return {};
    }

    // A file cut short or still growing during the read gives a byte count other than its size at
    // opening. Refusing it keeps a partial preset from being parsed.
    if ((juce::int64) read.bytes.getSize() != read.sizeWhenOpened)
    {
        whyRefused = name + " could not be read whole.";
        return {};
    }

    return readBinaryXml (read.bytes.getData(), read.bytes.getSize(), name, whyRefused);
}

bool readPresetFile (const juce::File& file, PresetData& out)
{
    juce::String ignored;
    return readPresetFile (file, out, ignored);
}

// out is assigned only at the very end, so a refused read leaves the caller's data as it was.
bool readPresetFile (const juce::File& file, PresetData& out, juce::String& whyRefused, platform::Links links)
{
    if (! file.existsAsFile())
    {
        whyRefused = describeMissing (file);
        return false;
    }

    const auto root = readPresetXml (file, whyRefused, links);

    if (root == nullptr)
        return false;

    if (! isTag (*root, PresetKeys::root))
    {
        whyRefused = inQuotes (file.getFileName()) + " is not an N75 preset.";
        return false;
    }

    PresetData data;
    // A file without fmt counts as the current format.
    data.fmt = textToInt (root->getStringAttribute ("fmt"), presetFormatNumber);
    // The name comes from the file, and the stored presetName entry is not consulted. A preset
    // renamed on disk therefore shows its new name without a rewrite.
    data.name = file.getFileNameWithoutExtension();

    int versionCode = 0;

    for (const auto* child : root->getChildIterator())
    {
        if (isTag (*child, PresetKeys::param))
        {
            // Mapping comes before storing, so a former and a current ID land on the same key;
            // when an ID occurs twice, the later entry wins.
            const auto id = mapLegacyParameterId (child->getStringAttribute ("id"));
            float value = 0.0f;

            // An entry without an ID, without a value or with one no float can hold is skipped,
            // and the rest of the preset still loads.
            if (id.isNotEmpty() && child->hasAttribute ("value")
                  && toFiniteFloat (platform::readDouble (child->getStringAttribute ("value")), value))
                data.values[id] = value;
        }
        else if (isTag (*child, PresetKeys::extra))
        {
            const auto& id = child->getStringAttribute ("id");
            const auto& value = child->getStringAttribute ("value");

            // Only remembered here, because the entry may follow the parameters; writePresetFile
            // itself puts it last. Migration has to wait until the loop is over.
            if (id == PresetKeys::versionCode)
                versionCode = versionCodeFromText (value);
            else if (id == PresetKeys::presetNote)
                data.note = value;
            else if (id == PresetKeys::presetTags)
                data.tags = splitTags (value);
        }
    }

    if (! data.values.empty())
    {
        n75p::PresetValues stored (data.values);
        migrateForVersionCode (versionCode, stored);
    }

    out = std::move (data);
    return true;
}

// Builds the whole file anew, so entries in the old file that are not written here are lost.
// Without a processor the values are written unsnapped, as plain doubles.
bool writePresetFile (const juce::File& file, const PresetData& data, const juce::AudioProcessor* processor)
{
    juce::XmlElement root (PresetKeys::root);
    root.setAttribute ("fmt", presetFormatNumber);

    for (const auto& [id, value] : data.values)
    {
        // The reader would drop such a value anyway; leaving it out makes the parameter count as
        // not stored.
        if (! std::isfinite (value))
            continue;

        const auto* parameter = processor != nullptr ? findRangedParameter (*processor, id) : nullptr;
        auto* e = root.createNewChildElement (PresetKeys::param);
        e->setAttribute ("id", id);
        e->setAttribute ("value", formatParameterValueText (value, parameter));
    }

    appendExtra (root, PresetKeys::presetName, data.name);
    appendExtra (root, PresetKeys::presetNote, data.note);
    appendExtra (root, PresetKeys::presetTags, joinTags (data.tags));
    appendExtra (root, PresetKeys::versionCode, juce::String (currentVersionCode));

    // The width is not part of PresetData, so it must be fetched from the old file before that is
    // replaced. 0 means there is none to carry over.
    if (isDefaultPreset (file))
        if (const int width = readDefaultWindowWidth(); width > 0)
            appendExtra (root, PresetKeys::windowWidth, juce::String (width));

    if (file.getFullPathName().isEmpty())
        return false;

    const auto parent = file.getParentDirectory();

    if ((parent.getFullPathName().isEmpty() || ! parent.exists()) && createMissingBankFolders (parent).isNotEmpty())
        return false;

    return writePresetXml (file, root);
}

// The common last step of every save here. The file on disk stays untouched until the tree has
// been encoded and its size accepted.
bool writePresetXml (const juce::File& file, const juce::XmlElement& root)
{
    if (file.getFullPathName().isEmpty() || checkPresetWritable (file).isNotEmpty())
        return false;

    const auto bytes = writeBinaryXml (root);

    // A file the reader would refuse is no save.
    if ((juce::int64) bytes.getSize() > maxPresetFileBytes)
        return false;

    return replaceWithBytes (file, bytes);
}

// An empty text means nothing found here forbids the write.
juce::String checkPresetWritable (const juce::File& file)
{
    if (file.isDirectory())
        return inQuotes (file.getFileName()) + " is a folder on disk, not a preset. Move it or remove it, then try again.";

    if (platform::isReadOnlyFile (file))
        return inQuotes (file.getFileNameWithoutExtension()) + " is locked (read-only). Unlock it, then save again.";

    return {};
}

// Patches three entries and leaves parameters, version code and window width as stored;
// data.values is ignored. The old version code must stay, since the values beside it have not been
// migrated.
bool rewritePresetMetadata (const juce::File& file, const PresetData& data)
{
    if (! file.existsAsFile())
        return false;

    const auto root = readPresetXml (file);

    if (! isPresetRoot (root))
        return false;

    setExtraEntry (*root, PresetKeys::presetName, data.name);
    setExtraEntry (*root, PresetKeys::presetNote, data.note);
    setExtraEntry (*root, PresetKeys::presetTags, joinTags (data.tags));
    return writePresetXml (file, *root);
}

// Unlike rewritePresetMetadata, this leaves the stored name alone and passes the note through
// withModeNote first.
bool updatePresetNoteAndTags (const juce::File& file, const juce::String& note, const juce::StringArray& tags)
{
    if (! file.existsAsFile())
        return false;

    const auto root = readPresetXml (file);

    if (! isPresetRoot (root))
        return false;

    setExtraEntry (*root, PresetKeys::presetNote, withModeNote (note, false, 0));
    setExtraEntry (*root, PresetKeys::presetTags, joinTags (tags));
    return writePresetXml (file, *root);
}

// Updates the first entry with this id in place, deletes later duplicates and appends one when
// there is none. Duplicates matter because readPresetFile takes the last entry while
// readDefaultWindowWidth takes the first, so the two could disagree.
void setExtraEntry (juce::XmlElement& root, const juce::String& id, const juce::String& value)
{
    bool found = false;

    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        // Fetched first, because removeChildElement below deletes child and its link to the next
        // element with it.
        auto* next = child->getNextElement();

        if (isExtra (*child, id))
        {
            if (found)
            {
                root.removeChildElement (child, true);
            }
            else
            {
                child->setAttribute ("value", value);
                found = true;
            }
        }

        child = next;
    }

    if (! found)
        appendExtra (root, id, value);
}

void setExtraEntry (juce::XmlElement& root, const juce::String& id, int value)
{
    setExtraEntry (root, id, juce::String (value));
}

//==================================================================================================
bool storeDefaultWindowWidth (int width)
{
    // A width outside the limits is refused, not clamped, and the stored one stays.
    if (width < minStoredWindowWidth || width > maxStoredWindowWidth)
        return false;

    const auto file = getDefaultPresetFile();
    std::unique_ptr<juce::XmlElement> root;

    if (! file.existsAsFile())
    {
        root = std::make_unique<juce::XmlElement> (PresetKeys::root);
        root->setAttribute ("fmt", presetFormatNumber);
        appendExtra (*root, PresetKeys::presetNote, windowOnlyNote);
    }
    else
    {
        root = readPresetXml (file);

        // An existing Default that cannot be read as a preset is left alone instead of being
        // replaced by a width-only file.
        if (! isPresetRoot (root))
            return false;
    }

    setExtraEntry (*root, PresetKeys::windowWidth, width);

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory() && createMissingBankFolders (folder).isNotEmpty())
        return false;

    return writePresetXml (file, *root);
}

// 0 means no usable width: no file, an unreadable one, no entry, or a value out of range. Only the
// first width entry is looked at.
int readDefaultWindowWidth()
{
    const auto file = getDefaultPresetFile();

    if (! file.existsAsFile())
        return 0;

    const auto root = readPresetXml (file);

    if (! isPresetRoot (root))
        return 0;

    for (const auto* child : root->getChildIterator())
    {
        if (! isExtra (*child, PresetKeys::windowWidth))
            continue;

        const double x = platform::readDouble (child->getStringAttribute ("value"));

        // Out of int range the rounding would overflow; such a value is out of range anyway.
        if (! std::isfinite (x) || x < minStoredWindowWidth - 1 || x > maxStoredWindowWidth + 1)
            return 0;

        const int width = juce::roundToInt (x);
        // The check above leaves one unit of slack for rounding: 0.4 below the minimum rounds up
        // to it and passes, while 0.8 below rounds to minimum - 1 and gives 0.
        return width >= minStoredWindowWidth && width <= maxStoredWindowWidth ? width : 0;
    }

    return 0;
}

// The save functions only answer false, so the cause is worked out afterwards from the file's
// present state.
juce::String describeDefaultWriteError (const juce::File& file)
{
    if (file.isDirectory())
        return "The Default is a folder. Remove it.";

    if (file.getFullPathName().isNotEmpty() && file.existsAsFile() && platform::isReadOnlyFile (file))
        return "The Default is locked. Unlock it.";

    return "Cannot write the Default to the bank.";
}

//==================================================================================================
int decimalsForStep (double x) noexcept
{
    // Finds the fewest decimals, 0 to 6, that write x exactly enough. For 0.25, one decimal gives
    // 2.5 against 3 and fails, two give 25 against 25, so the answer is 2.
    x = std::abs (x);

    if (x < 1e-12)
        return 0;

    double a = 1.0;

    for (int i = 0; i <= 6; ++i, a *= 10.0)
    {
        const double b = std::round (a * x);

        // The tolerance is relative because steps arrive as floats: 0.1f widens to about
        // 0.1000000015 and must still count as one decimal.
        if (b >= 1.0 && std::abs (a * x - b) / a <= x * 1e-6)
            return i;
    }

    // Six decimals are not enough, as for 0.0000001; the caller then falls back to trimmed text.
    return -1;
}

juce::String formatValueWithDecimals (double x, int n)
{
    n = std::clamp (n, 0, 9);
    const auto a = powerOfTen (n);
    const double k = std::round ((double) a * x);

    // Beyond what the integer form holds (and for non-finite x) JUCE's own double text stands in.
    if (! std::isfinite (k) || std::abs (k) >= 9.0e18)
        return juce::var (x).toString();

    const auto scaled = (juce::int64) k;

    if (n == 0)
        return juce::String (scaled);

    // Integer digits keep the text exact and free of the host's locale; 0 never gets a sign.
    const auto magnitude = scaled < 0 ? -scaled : scaled;
    // Without the padding 1.05 would lose its zero: 105 % 100 is 5, which has to become "05" to
    // give "1.05" and not "1.5".
    const auto fraction = juce::String (magnitude % a).paddedLeft ('0', n);
    return (scaled < 0 ? "-" : "") + juce::String (magnitude / a) + "." + fraction;
}

juce::String formatValueTrimmed (double x)
{
    auto text = formatValueWithDecimals (x, 6);

    // Zeros go before the point, so "0.500000" becomes "0.5" and "3.000000" becomes "3". Text
    // without a point or with an exponent is left alone, since its zeros carry value.
    if (text.containsChar ('.') && ! text.containsAnyOf ("eE"))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return text;
}

juce::String formatParameterValueText (float value, const juce::RangedAudioParameter* parameter)
{
    // As XmlElement::setAttribute writes a double.
    if (parameter == nullptr)
        return juce::var ((double) value).toString();

    const auto& range = parameter->getNormalisableRange();

    // An interval of 0 means a continuous range, with no step to derive the decimals from.
    if (range.interval <= 0.0f)
        return formatValueTrimmed (value);

    const float snapped = range.snapToLegalValue (value);
    const int stepDecimals = decimalsForStep (range.interval);
    const int startDecimals = decimalsForStep (range.start);

    if (stepDecimals < 0 || startDecimals < 0)
        return formatValueTrimmed (snapped);

    // Snapped values lie whole steps above the start, so both count. A start of 0.25 with a step
    // of 0.5 reaches 0.75, which needs two decimals although the step needs one.
    return formatValueWithDecimals (snapped, std::max (stepDecimals, startDecimals));
}

// result stays untouched on failure. The size test comes before the cast, because converting a
// double beyond float's range is undefined.
bool toFiniteFloat (double x, float& result) noexcept
{
    if (! std::isfinite (x) || std::abs (x) > (double) FLT_MAX)
        return false;

    result = (float) x;
    return true;
}

juce::RangedAudioParameter* findRangedParameter (const juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() == id)
                return ranged;

    return nullptr;
}

//==================================================================================================
juce::String mapLegacyParameterId (const juce::String& id)
{
    // Former ID to current ID; a renamed parameter gets its entry here.
    static const std::map<juce::String, juce::String> renamed;

    // One lookup only, with no chains followed: each former ID must map straight to the current
    // one. Unlisted IDs, empty ones included, come back unchanged.
    if (const auto found = renamed.find (id); found != renamed.end())
        return found->second;

    return id;
}

int readVersionCodeAttribute (const juce::XmlElement& element)
{
    return versionCodeFromText (element.getStringAttribute (PresetKeys::versionCode));
}

void migrateForVersionCode (int versionCode, n75p::StoredValues& values)
{
    // Every stored version so far holds its values in today's IDs and units.
    juce::ignoreUnused (versionCode, values);
}

namespace n75p
{
    juce::XmlElement* SessionValues::find (const juce::String& id) const
    {
        for (auto* child : state.getChildIterator())
            if (isTag (*child, PresetKeys::param) && child->getStringAttribute ("id") == id)
                return child;

        return nullptr;
    }

    // The default stands in both for a missing entry and for one whose value is absent or not
    // finite.
    double SessionValues::get (const juce::String& id, double defaultValue) const
    {
        if (const auto* e = find (id); e != nullptr && e->hasAttribute ("value"))
            if (const double x = platform::readDouble (e->getStringAttribute ("value")); std::isfinite (x))
                return x;

        return defaultValue;
    }

    // A value that is not finite is ignored, leaving any stored one in place.
    void SessionValues::set (const juce::String& id, double value)
    {
        if (! std::isfinite (value))
            return;

        auto* e = find (id);

        if (e == nullptr)
        {
            e = state.createNewChildElement (PresetKeys::param);
            e->setAttribute ("id", id);
        }

        e->setAttribute ("value", value);
    }

    // Tells only that an entry exists; get may still answer the default when its value is
    // unusable.
    bool SessionValues::has (const juce::String& id) const
    {
        return find (id) != nullptr;
    }

    double PresetValues::get (const juce::String& id, double defaultValue) const
    {
        const auto found = values.find (id);
        return found != values.end() ? (double) found->second : defaultValue;
    }

    // Values are kept as floats, so 0.1 reads back as about 0.1000000015. One that no float can
    // hold leaves the map unchanged.
    void PresetValues::set (const juce::String& id, double value)
    {
        if (float f = 0.0f; toFiniteFloat (value, f))
            values[id] = f;
    }

    bool PresetValues::has (const juce::String& id) const
    {
        return values.find (id) != values.end();
    }
}
