#include "processor/MidiMapManager.h"

#include "storage/Platform.h"
#include "storage/ScreenedXml.h"
#include "storage/TextCompare.h"
#include "storage/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The ".n75midi" files: the bounded reader, the writer, the load and the merging flush.

namespace
{
    constexpr int pitchReach = 12;

    // A map nests two levels deep; anything far deeper is refused before the recursive XML parser
    // could exhaust the stack on it.
    constexpr int maximumNesting = 16;

    const char* const couldNotReadText = "The MIDI map file could not be read.";
    const char* const notFoundText = "The MIDI map file could not be found.";
    const char* const folderText = "That is a folder, not a MIDI map file.";
    const char* const notRegularText = "That is not a regular file, so it cannot be a MIDI map.";
    const char* const tooLargeText = "The file is too large to be a MIDI map.";
    const char* const notTextText = "The file is not a MIDI map: it is not UTF-8 text.";
    const char* const notXmlText = "The file is not a MIDI map: it is not valid XML.";
    const char* const doctypeText = "The file is not a MIDI map: it holds a document type declaration.";
    const char* const nestingText = "The file is not a MIDI map: its elements are nested too deeply.";
    const char* const rootText = "The file is not a MIDI map: its root element is not N75MIDIMAP.";

    bool fail (juce::String* errorOut, const char* text)
    {
        if (errorOut != nullptr)
            *errorOut = text;

        return false;
    }

    //==============================================================================================
    // The whole file, or nothing when it is missing, unreadable or above the size cap (reading
    // stops there, so a device or a growing file cannot make it read on). Opening a named pipe to
    // read would wait for a writer: at start-up that would hang the host, so the platform's
    // reader opens without blocking and reads only a regular file (or a link to one).
    bool readCapped (const juce::File& file, juce::MemoryBlock& data, juce::String* errorOut)
    {
        auto read = platform::readFileBytes (file, (size_t) midiMapMaximumFileBytes);

        switch (read.status)
        {
            case platform::ReadStatus::read:        data = std::move (read.bytes); return true;
            case platform::ReadStatus::missing:     return fail (errorOut, notFoundText);
            case platform::ReadStatus::tooLarge:    return fail (errorOut, tooLargeText);
            case platform::ReadStatus::failed:      return fail (errorOut, couldNotReadText);
            case platform::ReadStatus::notRegular:  return fail (errorOut, file.isDirectory() ? folderText : notRegularText);
        }

        return fail (errorOut, couldNotReadText);
    }

    bool decodeText (const juce::MemoryBlock& data, juce::String& text)
    {
        const auto* bytes = static_cast<const unsigned char*> (data.getData());
        const auto size = data.getSize();

        // UTF-16 with a byte order mark: JUCE converts it.
        if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        {
            text = juce::String::createStringFromData (data.getData(), (int) size);
            return true;
        }

        size_t start = 0;

        if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
            start = 3;

        const auto decoded = textFromUtf8 (bytes + start, size - start);

        if (! decoded.has_value())
            return false;

        text = *decoded;
        return true;
    }

    // The message for a text the XML screen refused or JUCE could not parse. Nesting beyond the
    // map's limit is named even where the scan met a fault further on; a document type declaration
    // (its entities could expand without bound) is named as such.
    const char* describeRefusedXml (const XmlScreening& screening)
    {
        if (screening.depth > maximumNesting)
            return nestingText;

        return screening.fault == XmlFault::declaration ? doctypeText : notXmlText;
    }

    //==============================================================================================
    // A C-style decimal prefix: leading white space, an optional sign, digits; no digits read as 0.
    // Values beyond the int range saturate, so they can only be refused as out of range.
    int parseIntegerPrefix (const juce::String& text) noexcept
    {
        auto p = text.getCharPointer();

        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;

        bool negative = false;

        if (*p == '+' || *p == '-')
            negative = p.getAndAdvance() == '-';

        long long magnitude = 0;

        for (; *p >= '0' && *p <= '9'; ++p)
            magnitude = std::min (magnitude * 10 + (*p - '0'), (long long) INT_MAX + 1);

        const long long value = negative ? -magnitude : magnitude;
        return (int) std::clamp (value, (long long) INT_MIN, (long long) INT_MAX);
    }

    int readNumber (const juce::XmlElement& element, const char* name)
    {
        return element.hasAttribute (name) ? parseIntegerPrefix (element.getStringAttribute (name)) : -1;
    }

    juce::String escapeAttribute (const juce::String& value)
    {
        juce::String result;

        for (auto p = value.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            switch (c)
            {
                case '&':  result << "&amp;"; break;
                case '<':  result << "&lt;"; break;
                case '>':  result << "&gt;"; break;
                case '"':  result << "&quot;"; break;
                case '\'': result << "&apos;"; break;
                default:
                    if (c < 0x20)
                        result << "&#" << (int) c << ';';
                    else
                        result += juce::String::charToString (c);
            }
        }

        return result;
    }

    //==============================================================================================
    // Replaces target with data through a fresh temporary file beside it: the target is never
    // seen half-written, and a failure anywhere leaves the old file and no temporary behind.
    bool writeFileReplacing (const juce::File& target, const juce::MemoryBlock& data)
    {
        const auto folder = target.getParentDirectory();

        if (! folder.createDirectory().wasOk() || ! folder.isDirectory())
            return false;

        juce::File temporary;
        int fd = -1;

        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
        {
            // Not ending in the map extension, so a leftover never shows among the maps.
            temporary = folder.getChildFile ("." + target.getFileName() + "."
                                             + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                             + ".tmp");
            fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

            if (fd < 0 && errno != EEXIST)
                return false;
        }

        if (fd < 0)
            return false;

        // A replaced file keeps its permissions.
        struct stat existing {};

        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
            ::fchmod (fd, existing.st_mode & 07777);

        bool ok = platform::writeAll (fd, data.getData(), data.getSize());
        ok = ok && ::fsync (fd) == 0;
        ok = (::close (fd) == 0) && ok;

        // One rename, made durable with the folder's entry.
        if (ok && platform::replaceFileAtomically (temporary, target))
            return true;

        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }
}

//==================================================================================================
// Computed afresh on every call: the folder follows the user's application data folder.
juce::File MidiMapManager::getMapFolder()
{
    return platform::midiMapFolder();
}

juce::File MidiMapManager::getDefaultFile()
{
    return getMapFolder().getChildFile (juce::String ("Default") + midiMapFileExtension);
}

juce::File MidiMapManager::getCurrentFile()
{
    return getMapFolder().getChildFile (juce::String ("Current") + midiMapFileExtension);
}

bool MidiMapManager::parseMapFile (const juce::File& file, Table& ccTable, Table& noteTable,
                                   juce::String* errorOut) const
{
    juce::MemoryBlock data;

    if (! readCapped (file, data, errorOut))
        return false;

    juce::String text;

    if (! decodeText (data, text))
        return fail (errorOut, notTextText);

    XmlScreening screening;
    const auto root = parseScreenedXml (text.toRawUTF8(), text.getNumBytesAsUTF8(), maximumNesting, screening);

    if (root == nullptr)
        return fail (errorOut, describeRefusedXml (screening));

    if (! platform::equalsIgnoringCase (root->getTagName(), midiMapRootTag))
        return fail (errorOut, rootText);

    Table cc, notes;
    cc.fill (-1);
    notes.fill (-1);

    const int footswitch = footswitchCc ? footswitchCc() : -1;

    for (auto* element : root->getChildIterator())
    {
        if (element->isTextElement())
            continue;

        const auto tag = element->getTagName();
        const int p = indexOfParameterId (element->getStringAttribute ("param"));

        if (platform::equalsIgnoringCase (tag, "note"))
        {
            const int n = readNumber (*element, "n");

            if (n < 0 || n >= midiMapSlotCount || ! isNoteMappable (p))
                continue;

            bool free = true;

            if (isPitchParameter (p))
            {
                const int last = std::min (n + pitchReach, midiMapSlotCount - 1);

                for (int k = std::max (n - pitchReach, 0); free && k <= last; ++k)
                    free = findNoteConflict (notes, k, p) < 0;
            }
            else
            {
                free = findNoteConflict (notes, n, p) < 0;
            }

            if (! free)
                continue;

            std::replace (notes.begin(), notes.end(), p, -1);
            notes[(size_t) n] = p;
        }
        else if (platform::equalsIgnoringCase (tag, "map"))
        {
            const int c = readNumber (*element, "cc");

            if (p < 0 || ! isMappableCc (c, footswitch))
                continue;

            std::replace (cc.begin(), cc.end(), p, -1);
            cc[(size_t) c] = p;
        }
    }

    ccTable = cc;
    noteTable = notes;
    return true;
}

bool MidiMapManager::loadFromFile (const juce::File& file, juce::String* errorOut)
{
    Table cc, notes;

    if (! parseMapFile (file, cc, notes, errorOut))
        return false;

    {
        const ScopedLearnPause pause (*this);
        publish (ccToParam, cc);
        publish (noteToParam, notes);
    }

    if (! parseMapFile (getCurrentFile(), savedCcToParam, savedNoteToParam))
    {
        savedCcToParam.fill (-1);
        savedNoteToParam.fill (-1);
    }

    dirty.store (true);
    return true;
}

//==================================================================================================
bool MidiMapManager::writeTables (const juce::File& file, const Table& ccTable, const Table& noteTable) const
{
    juce::StringArray lines;

    for (int i = 0; i < midiMapSlotCount; ++i)
        if (const auto id = getParameterId (ccTable[(size_t) i]); id.isNotEmpty())
            lines.add ("  <map cc=\"" + juce::String (i) + "\" param=\"" + escapeAttribute (id) + "\"/>");

    for (int i = 0; i < midiMapSlotCount; ++i)
        if (const auto id = getParameterId (noteTable[(size_t) i]); id.isNotEmpty())
            lines.add ("  <note n=\"" + juce::String (i) + "\" param=\"" + escapeAttribute (id) + "\"/>");

    const juce::String root (midiMapRootTag);
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n");

    if (lines.isEmpty())
        text << "<" << root << "/>\r\n";
    else
        text << "<" << root << ">\r\n" << lines.joinIntoString ("\r\n") << "\r\n</" << root << ">\r\n";

    const juce::MemoryBlock data (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return writeFileReplacing (file, data);
}

bool MidiMapManager::writeMapFile (const juce::File& file) const
{
    return writeTables (file, snapshot (ccToParam), snapshot (noteToParam));
}

bool MidiMapManager::saveCurrentAsDefault() const
{
    return writeMapFile (getDefaultFile());
}

bool MidiMapManager::clearDefaultFile() const
{
    const auto file = getDefaultFile();
    return ! file.existsAsFile() || file.deleteFile();
}

//==================================================================================================
void MidiMapManager::mergeEdits (const Table& baseCc, const Table& baseNote, const Table& mineCc,
                                 const Table& mineNote, Table& theirCc, Table& theirNote) const noexcept
{
    for (int i = 0; i < midiMapSlotCount; ++i)
    {
        const auto slot = (size_t) i;

        if (const int v = mineCc[slot]; v != baseCc[slot])
        {
            if (v >= 0)
                std::replace (theirCc.begin(), theirCc.end(), v, -1);

            theirCc[slot] = v;
        }

        if (const int v = mineNote[slot]; v != baseNote[slot])
        {
            if (v >= 0)
            {
                std::replace (theirNote.begin(), theirNote.end(), v, -1);

                for (int j = 0; j < midiMapSlotCount; ++j)
                {
                    const int other = theirNote[(size_t) j];

                    if (other < 0)
                        continue;

                    const bool collides = (isPitchParameter (v) || isPitchParameter (other))
                                              ? std::abs (i - j) <= pitchReach
                                              : i == j;

                    if (collides)
                        theirNote[(size_t) j] = -1;
                }
            }

            theirNote[slot] = v;
        }
    }
}

bool MidiMapManager::saveCurrentIfChanged()
{
    if (! dirty.exchange (false))
        return true;

    const auto current = getCurrentFile();
    Table mergedCc, mergedNote;

    if (! parseMapFile (current, mergedCc, mergedNote))
    {
        mergedCc = savedCcToParam;
        mergedNote = savedNoteToParam;
    }

    Table mineCc, mineNote;

    {
        const ScopedLearnPause pause (*this);
        mineCc = snapshot (ccToParam);
        mineNote = snapshot (noteToParam);
    }

    mergeEdits (savedCcToParam, savedNoteToParam, mineCc, mineNote, mergedCc, mergedNote);

    // Until the file holds the edits they stay edits: the live and saved tables are left as they
    // were, so the next flush merges them again instead of taking the file's older slots.
    if (! writeTables (current, mergedCc, mergedNote))
    {
        dirty.store (true);
        return false;
    }

    {
        // A learn the audio thread completed while the file was written is merged over the
        // written state; it raised dirty, so the next flush carries it into the file.
        const ScopedLearnPause pause (*this);
        auto liveCc = mergedCc;
        auto liveNote = mergedNote;
        mergeEdits (mineCc, mineNote, snapshot (ccToParam), snapshot (noteToParam), liveCc, liveNote);
        publish (ccToParam, liveCc);
        publish (noteToParam, liveNote);
    }

    savedCcToParam = mergedCc;
    savedNoteToParam = mergedNote;
    return true;
}
