#include "processor/LoopFiles.h"

#include "engine/DelayEngine.h"
#include "engine/LoopConversion.h"
#include "engine/SincResampler.h"
#include "processor/HostNotifications.h"
#include "processor/ParameterLayout.h"
#include "storage/Platform.h"
#include "storage/Utf8Text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

namespace
{
    const char* const nothingCaptured = loopanswers::nothingCaptured;
    const char* const loadBusy = loopanswers::loadBusy;

    constexpr int internalRate = (int) internalSampleRate;
    constexpr int shortMemory = shortMemoryTicks;
    constexpr int longMemory = longMemoryTicks;
    constexpr float maxFloat = std::numeric_limits<float>::max();

    //==============================================================================
    float currentValue (const LoopFileContext& context, const juce::String& id)
    {
        if (context.currentValue)
            return context.currentValue (id);

        const auto* raw = context.parameters.getRawParameterValue (id);
        return raw != nullptr ? raw->load() : 0.0f;
    }

    // A parameter value rounded to an index within low..high; limited before it is converted.
    int roundedIndex (float value, int low, int high)
    {
        if (! std::isfinite (value))
            return low;

        return (int) std::lround (std::clamp ((double) value, (double) low, (double) high));
    }

    // The same, for values that are fractions of the loop.
    float fraction (float value, float fallback)
    {
        return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : fallback;
    }

    // MULTIPLY and RAM of the captured loop: the engine's once it has captured or loaded one, else
    // the current parameters.
    struct CapturedSettings
    {
        int multiply = 1;
        int ram = 0;
    };

    CapturedSettings capturedSettings (const LoopFileContext& context)
    {
        const auto ram = context.engine.capturedRamMode.load();

        if (ram < 0)
            return { 1 << roundedIndex (currentValue (context, ParamIds::multiply), 0, 3),
                     roundedIndex (currentValue (context, ParamIds::ram), 0, 1) };

        return { std::clamp ((int) context.engine.capturedMultiply.load(), 1, 8), std::min ((int) ram, 1) };
    }

    // The choice index that holds a MULTIPLY factor: 1 -> 0, 2 and 3 -> 1, 4 to 7 -> 2, 8 -> 3.
    int multiplyChoiceIndex (int multiply)
    {
        return multiply >= 8 ? 3 : multiply >= 4 ? 2 : multiply >= 2 ? 1 : 0;
    }

    //==============================================================================
    juce::String couldNotRead (const juce::File& file)
    {
        return "Could not read " + file.getFileName();
    }

    // Mono audio at rate converted to 32000 Hz: 160 zero samples flush the kernel's tail, and at
    // most maxOut samples are kept.
    juce::Array<float> resampleToInternalRate (const juce::Array<float>& mono, double rate, int maxOut)
    {
        constexpr int block = 4096;
        constexpr int tailSamples = 160;

        SincResampler resampler;
        resampler.prepare (rate, (double) internalRate);
        resampler.reserve (block);

        // Room for every output one block can make, so no input is ever left unread.
        const auto outCapacity = (int) std::ceil ((double) block / resampler.getRatio()) + 16;
        std::vector<double> in ((size_t) block), out ((size_t) outCapacity);

        juce::Array<float> result;
        result.ensureStorageAllocated (std::min (maxOut, (int) std::ceil ((mono.size() + tailSamples) / resampler.getRatio()) + 16));
        const int total = mono.size() + tailSamples;

        for (int done = 0; done < total && result.size() < maxOut;)
        {
            const int n = std::min (block, total - done);

            for (int i = 0; i < n; ++i)
                in[(size_t) i] = done + i < mono.size() ? (double) mono.getUnchecked (done + i) : 0.0;

            const int made = resampler.process (out.data(), outCapacity, in.data(), n);

            // The kernel overshoots: samples near the largest float would round to infinity, and
            // one infinity would set the level of the whole import.
            for (int i = 0; i < made && result.size() < maxOut; ++i)
                result.add ((float) std::clamp (out[(size_t) i], (double) -maxFloat, (double) maxFloat));

            done += n;
        }

        return result;
    }

    juce::String memoryTimeText (int milliseconds)
    {
        if (milliseconds < 1000)
            return juce::String (milliseconds) + " ms";

        return juce::String ((double) milliseconds / 1000.0, 1) + " s";
    }

    //==============================================================================
    // The steps of reading a loop file.

    // The file's rate; a file that names none is taken as 32000 Hz.
    double sampleRateOf (const juce::AudioFormatReader& reader)
    {
        return reader.sampleRate > 0.0 ? reader.sampleRate : (double) internalRate;
    }

    int memoryLengthOf (int ram)    { return ram != 0 ? longMemory : shortMemory; }
    int memoryMsOf (int ram)        { return ram != 0 ? 2048 : 256; }

    // A loop saved with its capture header: MULTIPLY, RAM and the trim as captured (the parser
    // has limited each to its range), and the exact copy when it fits that memory.
    void takeCapturedSettings (LoopFileData& r, const juce::File& file)
    {
        r.multiply = r.header.multiply;
        r.ram = r.header.ramMode;
        r.trimStart = r.header.trimStart;
        r.trimEnd = r.header.trimEnd;
        r.exact = readExactCopyChunk (file);

        if (r.exact.size() > memoryLengthOf (r.ram))
            r.exact.clear();
    }

    // Any other audio: the current RAM, and the MULTIPLY asked for (1, 2, 4 or 8) or else the
    // smallest that holds the file. True when the file is longer than that memory, so that only
    // its start is loaded.
    bool chooseSettingsForAudio (LoopFileData& r, int ramMode, int multiplyChoice, double fileMs)
    {
        constexpr int factors[] { 1, 2, 4, 8 };
        r.ram = std::clamp (ramMode, 0, 1);
        const double memoryMs = memoryMsOf (r.ram);

        if (std::find (std::begin (factors), std::end (factors), multiplyChoice) != std::end (factors))
        {
            r.multiply = multiplyChoice;
            return fileMs > multiplyChoice * memoryMs + 0.5;
        }

        for (int m : factors)
        {
            if (fileMs <= m * memoryMs)
            {
                r.multiply = m;
                return false;
            }
        }

        r.multiply = 8;
        return true;
    }

    // The audio mixed to mono at 32000 Hz, at most span samples. Only what the span needs is read,
    // whatever length the file claims.
    juce::Array<float> readMemorySpan (juce::AudioFormatReader& reader, double rate, juce::int64 framesInFile, int span)
    {
        const auto wanted = (juce::int64) std::ceil ((double) span * rate / (double) internalRate) + 64;
        auto mono = readMonoMix (reader, std::min (wanted, framesInFile));

        if (std::abs (rate - (double) internalRate) < 0.5)
        {
            mono.removeLast (std::max (0, mono.size() - span));
            return mono;
        }

        return mono.isEmpty() ? mono : resampleToInternalRate (mono, rate, span);
    }

    // What the user is told, and for audio without a capture header the trim: all of a truncated
    // file, else the part of the memory the audio fills.
    void describeLoad (LoopFileData& r, bool truncated)
    {
        if (r.header.valid)
        {
            r.message = "Loaded loop - capture settings restored. Trigger ready.";
            return;
        }

        r.trimStart = 0.0f;

        if (truncated)
        {
            r.trimEnd = 1.0f;
            r.message = "Loaded audio file - truncated to " + memoryTimeText (memoryMsOf (r.ram) * r.multiply)
                      + "; current settings preserved.";
            return;
        }

        const int ticks = r.samples.size() / r.multiply;
        r.trimEnd = ticks < r.memoryLength ? std::max (0.01f, (float) ticks / (float) r.memoryLength) : 1.0f;
        r.message = "Loaded audio file - current settings preserved.";
    }

    //==============================================================================
    // The list's lines from at most the cap's bytes (a line cut by the cap is dropped); empty when
    // the list is missing or unreadable, none when it is not valid text (a damaged list, which is
    // then left as it is).
    std::optional<juce::StringArray> readRecentLoopsLines (const juce::File& list)
    {
        juce::StringArray lines;
        const auto read = platform::readFileBytes (list, (size_t) maxRecentLoopsFileBytes, true);

        if (read.status != platform::ReadStatus::read || read.bytes.isEmpty())
            return lines;

        const auto* data = static_cast<const char*> (read.bytes.getData());
        auto size = read.bytes.getSize();

        // The cut may fall inside a character: only whole lines are decoded.
        if (read.cut)
            while (size > 0 && data[size - 1] != '\n' && data[size - 1] != '\r')
                --size;

        const auto text = textFromUtf8 (data, size);

        if (! text.has_value())
            return std::nullopt;

        lines.addLines (*text);
        return lines;
    }

    // The usable entries of the list's lines, at most maxRecentLoops.
    juce::StringArray recentLoopEntries (const juce::StringArray& lines)
    {
        juce::StringArray list;

        for (const auto& line : lines)
        {
            // Only what addToRecentLoops writes: a relative line would name a file in whatever
            // folder the host happens to run in.
            if (line.isNotEmpty() && juce::File::isAbsolutePath (line))
                list.add (line);

            if (list.size() == maxRecentLoops)
                break;
        }

        return list;
    }

    bool writeTextSafely (const juce::File& target, const juce::String& text)
    {
        const auto bytes = text.toStdString();
        return platform::replaceFileWithData (target, bytes.data(), bytes.size());
    }
}

//==============================================================================
juce::File LoopExportCache::find (const juce::String& wanted) const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return wanted == key && file.existsAsFile() ? file : juce::File();
}

void LoopExportCache::remember (const juce::File& newFile, const juce::String& newKey)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    file = newFile;
    key = newKey;
}

juce::File LoopExportCache::lastExportFile() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return file;
}

juce::String LoopExportCache::lastExportKey() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return key;
}

//==============================================================================
void setParameterValueById (juce::AudioProcessorValueTreeState& parameters, const juce::String& id, float value)
{
    auto* parameter = parameters.getParameter (id);

    if (parameter == nullptr || ! std::isfinite (value))
        return;

    // convertTo0to1 snaps to the range (limits, steps) before it normalises.
    const auto normalised = parameter->convertTo0to1 (value);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

//==============================================================================
juce::String saveLoop (const LoopFileContext& context, const juce::File& file)
{
    std::vector<float> snapshot ((size_t) DelayEngine::loopCapacity);
    const int count = context.engine.readHeldLoopSnapshot (snapshot.data(), (int) snapshot.size());

    if (count <= 0)
        return nothingCaptured;

    const auto captured = capturedSettings (context);
    const auto value = [&] (const char* id) { return currentValue (context, id); };

    LoopCaptureHeader header;
    header.valid = true;
    header.multiply = captured.multiply;
    header.ramMode = captured.ram;
    header.algorithm = roundedIndex (value (ParamIds::algo), 0, 5);
    header.recirculateA = value (ParamIds::recircA);
    header.recirculateB = value (ParamIds::recircB);
    header.rolloffHzA = value (ParamIds::rolloffA);
    header.rolloffHzB = value (ParamIds::rolloffB);
    header.lowCutHzA = value (ParamIds::lowCutA);
    header.lowCutHzB = value (ParamIds::lowCutB);
    header.lfoDepth = value (ParamIds::lfoDepth);
    header.lfoRateHz = value (ParamIds::lfoRate);
    header.lfoShape = roundedIndex (value (ParamIds::lfoShape), 0, 3);
    header.adjust = value (ParamIds::adjust);
    header.lfoSync = value (ParamIds::lfoSync) > 0.5f;
    header.trimStart = fraction (value (ParamIds::trimStart), 0.0f);
    header.trimEnd = fraction (value (ParamIds::trimEnd), 1.0f);

    const auto rendered = renderLoopAtMultiply (context.engine.getCalibration(), snapshot.data(), count, captured.multiply);

    // Built beside the target and put in its place only when complete.
    const auto message = writeLoopWav (file, rendered.data(), (int) rendered.size(), header, snapshot.data(), count);

    if (message.isNotEmpty())
        return message;

    addToRecentLoops (file);
    return loopanswers::loopSaved;
}

juce::String exportLoopForDrag (const LoopFileContext& context, LoopExportCache& cache,
                                const juce::File& folder, juce::File& fileOut)
{
    auto& engine = context.engine;
    const bool usePad = currentValue (context, ParamIds::hold) <= 0.5f && engine.padReady.load() != 0;
    const auto& source = usePad ? engine.padSnapshot : engine.heldLoopSnapshot;
    const auto captured = capturedSettings (context);
    const auto trimStart = fraction (currentValue (context, ParamIds::trimStart), 0.0f);
    const auto trimEnd = fraction (currentValue (context, ParamIds::trimEnd), 1.0f);

    // The sequence is read before the copy: a publication in between makes the key older than the
    // file, which at worst writes the same loop again, never reuses a stale file.
    const auto key = juce::String (usePad ? "pad " : "held ") + juce::String (source.getSequence() / 2)
                   + " x" + juce::String (captured.multiply) + " " + juce::String (trimStart, 9)
                   + " " + juce::String (trimEnd, 9);

    if (const auto reused = cache.find (key); reused != juce::File())
    {
        fileOut = reused;
        return {};
    }

    std::vector<float> snapshot ((size_t) DelayEngine::loopCapacity);
    const int count = source.read (snapshot.data(), (int) snapshot.size());

    if (count <= 0)
        return nothingCaptured;

    const auto rendered = renderLoopAtMultiply (engine.getCalibration(), snapshot.data(), count, captured.multiply);
    const auto last = (float) (rendered.size() - 1);
    const auto first = std::lroundf (trimStart * last);
    const auto end = std::lroundf (trimEnd * last);

    if (end - first <= 31)
        return loopanswers::trimTooShort;

    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H-%M-%S");
    fileOut = folder.getNonexistentChildFile ("N75 Loop " + stamp, ".wav", true);

    const auto message = writePlainWav (fileOut, rendered.data() + first, (int) (end - first));

    if (message.isEmpty())
        cache.remember (fileOut, key);

    return message;
}

juce::String importLoop (const LoopFileContext& context, const juce::File& file, int multiplyChoice)
{
    auto r = readLoopFile (file, roundedIndex (currentValue (context, ParamIds::ram), 0, 1), multiplyChoice);

    if (! r.ok)
        return r.message;

    {
        const StateLoadScope scope (context.stateLoadDepth, context.stateGeneration);
        auto& tree = context.parameters;

        setParameterValueById (tree, ParamIds::multiply, (float) multiplyChoiceIndex (r.multiply));
        setParameterValueById (tree, ParamIds::ram, (float) r.ram);
        setParameterValueById (tree, ParamIds::trimStart, r.trimStart);
        setParameterValueById (tree, ParamIds::trimEnd, r.trimEnd);

        if (const auto& h = r.header; h.valid)
        {
            setParameterValueById (tree, ParamIds::algo, (float) h.algorithm);
            setParameterValueById (tree, ParamIds::recircA, h.recirculateA);
            setParameterValueById (tree, ParamIds::recircB, h.recirculateB);
            setParameterValueById (tree, ParamIds::rolloffA, h.rolloffHzA);
            setParameterValueById (tree, ParamIds::rolloffB, h.rolloffHzB);
            setParameterValueById (tree, ParamIds::lowCutA, h.lowCutHzA);
            setParameterValueById (tree, ParamIds::lowCutB, h.lowCutHzB);
            setParameterValueById (tree, ParamIds::lfoDepth, h.lfoDepth);
            setParameterValueById (tree, ParamIds::lfoRate, h.lfoRateHz);
            setParameterValueById (tree, ParamIds::lfoShape, (float) h.lfoShape);
            setParameterValueById (tree, ParamIds::adjust, h.adjust);
            setParameterValueById (tree, ParamIds::lfoSync, h.lfoSync ? 1.0f : 0.0f);
        }
    }

    auto& engine = context.engine;

    if (! r.exact.isEmpty())
    {
        if (! engine.loadLoop (r.exact.getRawDataPointer(), r.exact.size(), r.memoryLength, r.ram, r.multiply))
            return loadBusy;

        addToRecentLoops (file);
        return r.message;
    }

    juce::String note;

    if (! r.header.valid)
    {
        const auto peak = measureRenderedPeak (engine.getCalibration(), r.samples.getRawDataPointer(), r.samples.size(), r.multiply);

        if (peak > 0.99)
        {
            const auto gain = 0.99 / peak;

            for (auto& s : r.samples)
                s = (float) ((double) s * gain);

            if (const auto loweredDb = -20.0 * std::log10 (gain); loweredDb > 0.0)
                note = " Lowered " + juce::String (loweredDb, 1) + " dB to avoid clipping.";
        }
    }

    const bool hardware = currentValue (context, ParamIds::emulation) < 0.5f;
    const auto converted = convertImportedAudio (engine.getCalibration(), r.samples.getRawDataPointer(), r.samples.size(),
                                                 r.multiply, hardware);

    if (! engine.loadLoop (converted.data(), (int) converted.size(), r.memoryLength, r.ram, r.multiply))
        return loadBusy;

    addToRecentLoops (file);
    return r.message.isEmpty() ? note.trimStart() : r.message + note;
}

//==============================================================================
LoopFileInfo readLoopFileInfo (const juce::File& file)
{
    LoopFileInfo info;
    const auto reader = openLoopAudioReader (file);

    if (reader == nullptr)
    {
        info.error = couldNotRead (file);
        return info;
    }

    const auto rate = sampleRateOf (*reader);
    info.readable = true;
    info.durationMs = (double) reader->lengthInSamples * 1000.0 / rate;
    info.hasCaptureHeader = parseLoopCaptureHeader (reader->metadataValues[juce::WavAudioFormat::riffInfoComment]).valid;
    return info;
}

LoopFileData readLoopFile (const juce::File& file, int ramMode, int multiplyChoice)
{
    LoopFileData r;
    const auto reader = openLoopAudioReader (file);

    if (reader == nullptr)
    {
        r.message = couldNotRead (file);
        return r;
    }

    r.header = parseLoopCaptureHeader (reader->metadataValues[juce::WavAudioFormat::riffInfoComment]);
    const auto rate = sampleRateOf (*reader);
    const auto framesInFile = std::max<juce::int64> (0, reader->lengthInSamples);
    bool truncated = false;

    if (r.header.valid)
        takeCapturedSettings (r, file);
    else
        truncated = chooseSettingsForAudio (r, ramMode, multiplyChoice, (double) framesInFile * 1000.0 / rate);

    r.memoryLength = memoryLengthOf (r.ram);
    r.samples = readMemorySpan (*reader, rate, framesInFile, r.memoryLength * r.multiply);
    describeLoad (r, truncated);
    r.ok = ! r.samples.isEmpty();

    if (! r.ok)
        r.message = "File contained no audio.";

    return r;
}

//==============================================================================
juce::File getLoopsFolder()
{
    return platform::loopsFolder();
}

juce::File getRecentLoopsFile()
{
    return platform::recentLoopsFile();
}

juce::StringArray getRecentLoops()
{
    return recentLoopEntries (readRecentLoopsLines (getRecentLoopsFile()).value_or (juce::StringArray()));
}

bool addToRecentLoops (const juce::File& file)
{
    const auto path = file.getFullPathName();

    // One path per line: a name holding a line break would put other paths into the list.
    if (path.isEmpty() || path.containsAnyOf ("\r\n"))
        return false;

    const auto target = getRecentLoopsFile();
    const auto lines = readRecentLoopsLines (target);

    // A damaged list is kept as it is, not replaced.
    if (! lines.has_value())
        return false;

    auto list = recentLoopEntries (*lines);
    list.removeString (path);
    list.insert (0, path);
    list.removeRange (maxRecentLoops, list.size());

    if (target.isDirectory() || ! target.getParentDirectory().createDirectory().wasOk())
        return false;

    return writeTextSafely (target, list.joinIntoString ("\r\n"));
}
