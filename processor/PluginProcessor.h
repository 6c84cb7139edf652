#pragma once

#include "engine/DelayEngine.h"
#include "engine/EngineParams.h"
#include "processor/ABSlotStore.h"
#include "processor/Footswitch.h"
#include "processor/LoopFiles.h"
#include "processor/MidiMapManager.h"
#include "processor/ParameterChangeQueue.h"
#include "processor/ParameterLayout.h"
#include "processor/ParameterMirrors.h"
#include "processor/HostNotifications.h"
#include "processor/SwitchEvents.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

// The product's one-line description, the panel's default help line.
inline constexpr const char* productTagline = "N75 SKYLANE - delay, looper and trigger sampler";

// The help-lines switch, one for the whole process: read from the settings once, switched by any
// instance's menu for all of them.
inline std::atomic<bool> tooltipsEnabled { true };

//==================================================================================================
// The plug-in instance. It owns the 59 parameters and their value mirrors, the delay engine, the
// MIDI map, the footswitch, the timed switch events, the parameter hand-off to the host, the
// loaded-preset record, the preset baseline and the A/B slots, and it renders every host block
// through the engine.
//
// Threads: the message thread builds and destroys it and runs its timer; the host's audio thread
// runs processBlock, which never locks, waits or allocates once prepared; prepareToPlay,
// releaseResources and the state calls run on whatever thread the host uses, with audio stopped
// for the first two. Everything the audio thread shares with other threads is an atomic, a
// lock-free queue or the MIDI map's atomic tables. The processor lock guards the loaded-preset
// record, the unresolved preset, the startup message, the preset baseline, the slots' names, maps
// and records and the pending slot hand-over; getStateInformation holds it throughout (and takes
// the tree's lock inside it), setStateInformation only around its writes of those fields, never
// together with the tree's lock. The audio thread never takes it.
class PluginProcessor : public juce::AudioProcessor,
                        public juce::AudioProcessorValueTreeState::Listener,
                        public juce::MultiTimer
{
public:
    PluginProcessor();
    ~PluginProcessor() override;

    //==============================================================================================
    // The host's side.
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The host's own bypass where the plug-in offers it no parameter: POWER's fade to dry.
    void processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 8.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    // POWER is the host's bypass, except under LV2: JUCE's LV2 client would set it from the
    // enabled port on every block, overriding the panel's POWER, and send it back to the host as a
    // change on every block. There the enabled port comes in through processBlockBypassed instead.
    juce::AudioProcessorParameter* getBypassParameter() const override
    {
        return wrapperType == wrapperType_LV2 ? nullptr : bypassParameter;
    }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program carries the plug-in's name: hosts and validators expect every program to
    // have one.
    const juce::String getProgramName (int) override { return getName(); }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processorLayoutsChanged() override;

    // "Input" and "Output" (main, stereo), "Echo" (second output, stereo) and "Sidechain" (second
    // input, stereo, off by default).
    static BusesProperties makeBusesProperties();

    //==============================================================================================
    // The plug-in's window. The window code registers how it is built (the plug-in's entry does so
    // before it makes a processor), so this library never depends on it; without a factory the
    // processor has no editor of its own and hosts show their generic controls. Any thread.
    using EditorFactory = juce::AudioProcessorEditor* (*) (PluginProcessor&);
    static void setEditorFactory (EditorFactory factory) noexcept;

    //==============================================================================================
    // Startup preset. Construction writes the bank's "Default" when none is there. Every format but
    // AAX applies it at the end of construction; AAX applies it when the first editor opens on a
    // state that carries no window width.
    static bool loadsStartupPresetAtConstruction (WrapperType type) noexcept;
    static bool loadsStartupPresetAtFirstEditor (WrapperType type, bool stateHadNoWindowWidth) noexcept;

    // Message thread; acts once per instance. A missing, unreadable or empty Default changes
    // nothing: the parameters keep their defaults and both slots stay "INIT".
    void loadDefaultPresetAtStart();

    // True when the parameter tree carries no "ct_n75_wwidth" property.
    bool stateHasNoWindowWidth() const;

    // The message construction left because the Default could not be written, emptied as it is
    // taken (under the lock); empty when there is none. The first editor shows it.
    juce::String takeStartupMessage();

    //==============================================================================================
    // Parameter hand-off.

    // The tree's listener callback, on whatever thread changed the parameter; the panel also calls
    // it directly. Stores the value in its mirror (values that are not finite are ignored) with the
    // DELAY BYPASS clearing mode and the TRIGGER acceptance as side effects. Never blocks.
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The DELAY BYPASS mode: true lets the repeats run on while bypassed. Takes effect at once on an
    // engaged DELAY BYPASS. Any thread.
    void setBypassKeepsRunning (bool keepRunning) noexcept;

    // On the message thread: a change gesture with the value clamped to 0..1. Elsewhere: posted to
    // the queue, which the message thread sends to the host within 5 ms.
    void setParameterFromAnyThread (juce::AudioProcessorParameter* parameter, float normalisedValue) noexcept;

    // The MIDI map's setter: off the message thread the mirror changes at once (snapped to the
    // range), then the value goes on as setParameterFromAnyThread sends it.
    void setRangedParameterFromAnyThread (juce::AudioProcessorParameter* parameter, float normalisedValue) noexcept;

    // The parameter queue's timer drains it: every 5 ms while the host renders or a change waits.
    // The changes come from rendering, so while nothing renders there is nothing to drain: once a
    // drain finds neither a block rendered since the last one nor a change, the timer only looks
    // every 100 ms, until it finds either again. Other timers do nothing.
    static constexpr int parameterQueueTimerId = 2;
    static constexpr int parameterQueueMs = 5;
    static constexpr int parameterQueueIdleMs = 100;
    void timerCallback (int timerID) override;

    //==============================================================================================
    // Switch events and the footswitch.

    // The mirror of one of the five performance switches above 0.5; false for any other ID. Any thread.
    bool getSwitchState (const juce::String& id) const noexcept;

    // Message thread: sets a switch parameter inside a gesture, or, when the parameter already has
    // that state, only brings its mirror back to it (after a MIDI flip).
    void setSwitchParameter (const juce::String& id, bool on);

    // Audio thread, inside a render call.
    void pushSwitchEvent (int target, bool on, int samplePos) noexcept;
    bool queueSwitchById (const juce::String& id, int value, int samplePos) noexcept;
    void scanFootswitch (const juce::MidiBuffer& midi, int numSamples) noexcept;

    // Message thread.
    void startFootswitchLearn() noexcept;
    juce::String finishFootswitchLearn();
    bool saveFootswitchSettings();                     // false when "Footswitch.txt" could not be written
    void loadFootswitchSettings();
    void setFootswitchTarget (int target) noexcept;    // 0 REPEAT HOLD .. 3 TRIGGER PAD; save after it

    // Any thread.
    int getFootswitchCc() const noexcept;              // -1 when none is learned
    int getFootswitchTarget() const noexcept;

    // The MIDI input channel: 0 all, 1..16 one channel (clamped). A change forgets the footswitch's
    // last controller value, so the next press on the new channel is an edge.
    int getMidiChannel() const noexcept;
    void setMidiChannel (int channel) noexcept;

    //==============================================================================================
    // The render routine (audio thread). piece is at most the prepared length; midi is the whole
    // host block's buffer with positions relative to the host block.
    void renderBlock (juce::AudioBuffer<double>& piece, juce::MidiBuffer& midi) noexcept;

    //==============================================================================================
    // Engine snapshots, any thread: samples copied, 0 when nothing could be read.
    int readPadSnapshot (float* dest, int maxSamples) const noexcept;
    int readHeldLoopSnapshot (float* dest, int maxSamples) const noexcept;

    //==============================================================================================
    // Loop files (message thread); each answers one sentence for the user, empty when nothing needs
    // saying.
    juce::String saveLoop (const juce::File& file);
    juce::String exportLoopForDrag (const juce::File& folder, juce::File& fileOut);
    juce::String importLoop (const juce::File& file, int multiplyChoice);

    //==============================================================================================
    // The loaded preset, under the lock (any thread).
    juce::String getLoadedPresetPath() const;
    juce::String getLoadedPresetName() const;
    LoadedPresetInfo getLoadedPresetInfo() const;

    // Records path (full path) and name as loaded, with the file's time; forgets an unresolved
    // preset and raises panelRefreshPending.
    void setLoadedPreset (const juce::String& path, const juce::String& name);

    // Forgets the path, its time and an unresolved preset (the name stays); raises
    // panelRefreshPending.
    void clearLoadedPreset();

    // Remembers the path of a loaded preset whose file is gone, with the name it belongs to.
    void setUnresolvedPreset (const juce::String& path, const juce::String& name);

    // That path while the loaded name is still the one it was remembered with, else empty.
    juce::String getUnresolvedPresetPath() const;

    // After the browser renamed or moved a preset or folder: the A/B slots' records follow. The
    // loaded path itself is the browser's to set (setLoadedPreset).
    void updatePresetPathsAfterMove (const juce::String& oldPath, const juce::String& newPath);

    // Every parameter's raw value by ID, "ct_n75_infodump_b" left out.
    std::map<juce::String, float> getParameterValueMap() const;

    //==============================================================================================
    // Presets and A/B slots (message thread). Values are in each parameter's own units.

    // The current settings as a preset: every parameter but the excluded ones (POWER included),
    // the three remaining performance switches as their switch states; name and note without
    // channel-mode marks.
    PresetData capturePresetData (const juce::String& name, const juce::String& note) const;

    // What an A/B slot keeps: capturePresetData without POWER.
    PresetData captureCompareState() const;

    // Loads a preset: parameters the preset lacks go to their defaults (POWER keeps its value),
    // REPEAT HOLD and MUTE go off, and the result becomes the current slot (under name) and the
    // preset baseline. The loaded-preset record is the caller's to set.
    void applyPresetData (const PresetData& data, const juce::String& name);

    // Sets the values that differ, snapped to their ranges, each inside a change gesture, within
    // one state load (the render jumps to them). A switch whose parameter already has the value
    // but whose switch state was flipped by MIDI gets its state back.
    void applyParameterValues (const PresetData& data);

    // REPEAT HOLD and MUTE off, parameter and switch state.
    void releaseHoldAndMute();

    void seedBothSlotsFromCurrent();       // both slots' value maps = getParameterValueMap
    void storeCurrentIntoSlot();           // the current slot's value map = getParameterValueMap
    void setBaselineFromCurrentSlot();     // the baseline = the current slot's map, unless that is empty

    // The current slot's value map and name, under the lock.
    std::map<juce::String, float> getCurrentSlotValues() const;
    void setCurrentSlotValues (std::map<juce::String, float> values);
    juce::String getCurrentSlotName() const;
    void setCurrentSlotName (const juce::String& name);

    // The preset baseline (the loaded preset's values, for the changed mark), under the lock.
    std::map<juce::String, float> getPresetBaseline() const;

    // The editor's baseline replaces the stored one when it is not empty, differs, and was made for
    // the current presetLoadCounter (one made before a host state restore is dropped).
    void updatePresetBaseline (const std::map<juce::String, float>& values, int generation);

    //==============================================================================================
    // While values are applied (a host state, a preset, an A/B slot) the render marks its snapshots
    // as jumps; the end of the scope starts the post-load jump window.
    StateLoadScope beginStateLoad() noexcept   { return { &stateLoadDepth, &stateGeneration }; }

    //==============================================================================================
    // Members other parts of the program read or write, in the order they are built.

    juce::AudioProcessorParameter* bypassParameter = nullptr;    // POWER, the host's bypass

    juce::CriticalSection lock;

    // Loaded preset (lock).
    juce::String loadedPresetPath;
    juce::int64 loadedPresetModTimeMs = 0;
    juce::String loadedPresetName;
    std::atomic<int32_t> presetLoadCounter { 0 };                // +1 per accepted host state
    juce::String unresolvedPresetPath;
    juce::String unresolvedPresetName;

    // Message thread only.
    bool browserShowsFavourites = false;
    bool startupPresetApplied = false;
    juce::String startupPresetName;

    juce::String startupMessage;                                 // lock (the editor takes it)
    juce::String wrapperTypeName;                                // fixed after construction
    juce::String osName;

    std::atomic<double> preparedSampleRate { 0.0 };
    std::atomic<int32_t> preparedBlockSize { 0 };

    ParameterMirrors parameterValues;

    std::atomic<int32_t> echoOutputAvailable { 0 };
    std::atomic<float> triggerPending { 0.0f };
    std::atomic<int64_t> samplesProcessed { 0 };
    std::atomic<int64_t> lastTriggerSample { -(int64_t (1) << 40) };   // the first press always passes

    std::atomic<float> bypassKeepsRunning { 0.0f };
    std::atomic<float> clearOnBypassRequest { 0.0f };

    std::atomic<int32_t> overrideMask { 0 };                     // written by the panel
    std::atomic<int32_t> stateLoadDepth { 0 };
    std::atomic<int32_t> stateGeneration { 0 };

    std::atomic<int32_t> lastCallbackTime { 0 };                 // ms counter at the last host block
    std::atomic<int32_t> lastBlockMs { 0 };

    std::atomic<int32_t> midiChannel { 0 };
    std::atomic<float> glideMs { 150.0f };

    juce::StringArray parameterIds;                              // layout order, fixed
    juce::AudioProcessorValueTreeState apvts;

    ABSlotStore abSlots { *this };                               // both "INIT", unfilled

    // Host state and A/B hand-over (lock).
    juce::String pendingSlotName;
    std::map<juce::String, float> pendingSlotValues;
    std::map<juce::String, float> presetBaseline;

    // Re-seeds the A/B slots on the message thread after a host state arrived on another thread.
    class SlotSeeder : public juce::AsyncUpdater
    {
    public:
        explicit SlotSeeder (PluginProcessor& p) noexcept : owner (&p) {}
        ~SlotSeeder() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override;

    private:
        PluginProcessor* owner;
    };

    SlotSeeder slotSeeder { *this };

    MidiMapManager midiMap;
    ParameterChangeQueue parameterChangeQueue;
    Footswitch footswitch;

    // Raised when switch states or the loaded preset change outside the editor; the editor takes
    // it with an exchange.
    std::atomic<int32_t> panelRefreshPending { 0 };

    DelayEngine engine;

    juce::AudioProcessorParameter* holdParameter = nullptr;
    juce::AudioProcessorParameter* muteParameter = nullptr;
    juce::AudioProcessorParameter* delayBypassParameter = nullptr;

private:
    //==============================================================================================
    // The 59 parameters, with the mirrors' current values as defaults; fills parameterIds. Once,
    // while the tree is built.
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void registerParameterListeners();

    // The parameter queue's timer: drains it and sets its own pace.
    void drainParameterQueue();
    int64_t samplesAtLastDrain = 0;
    void connectMidiMap();

    // Writes the factory "Default" into the bank when no file stands there; a failure leaves its
    // message in startupMessage.
    void writeStartupPresetIfMissing();

    // Both slots named slotName and seeded from the current values, their maps then replaced by
    // values when it is not empty. Message thread.
    void reseedSlots (const juce::String& slotName, const std::map<juce::String, float>& values);

    // What the loop-file operations need of this instance.
    LoopFileContext loopFileContext();

    // Steps of a host state restore: the instance settings stored beside the parameters (taken
    // out of the tree), the parameters, then the loaded preset, its baseline and the A/B slots.
    void takeInstanceSettings (juce::ValueTree& tree);
    void applyRestoredParameters (const juce::ValueTree& tree);
    void restoreLoadedPreset (const juce::ValueTree& tree, const std::optional<std::map<juce::String, float>>& recordedBaseline);

    // The clearing-mode side effect of DELAY BYPASS moving from wasOn to nowOn.
    void noteDelayBypassChange (bool wasOn, bool nowOn) noexcept;

    // The bookkeeping of a new host block; answers the longest piece the render takes (0 when the
    // block is empty or the processor is not prepared).
    int startHostBlock (int numSamples) noexcept;

    // Render steps.

    // What the host's play head says about one render piece.
    struct PlayHeadState
    {
        bool hasPosition = false;
        bool hasBpm = false;
        bool hasPpq = false;
        bool isPlaying = false;
        double bpm = 120.0;
        double ppq = 0.0;
    };

    // The buses' channel counts as the render reads them, taken at construction and after every
    // change of the layout (which hosts make only while nothing renders).
    void takeBusChannelCounts() noexcept;
    std::atomic<int32_t> mainInputChannelCount { 0 };
    std::atomic<int32_t> mainOutputChannelCount { 0 };
    std::atomic<int32_t> echoChannelCount { 0 };      // 0 while the Echo bus is disabled or missing
    std::atomic<int32_t> sidechainChannelCount { 0 }; // 0 while the Sidechain bus is disabled or missing

    // Where the buses lie in a render piece.
    struct PieceLayout
    {
        int channels = 0, inputChannels = 0, mainOutputChannels = 0;
        int echoFirst = 0, echoCount = 0;
        int sidechainCount = 0;        // the enabled Sidechain bus's channels
        bool echoUsable = false;       // the enabled Echo bus fits in the buffer
        bool separateOutputs = false;  // and the echoes go to it
    };

    static PlayHeadState readPlayHead (juce::AudioPlayHead* playHead);

    PieceLayout describePiece (const juce::AudioBuffer<double>& piece) const noexcept;
    static void silenceNonFiniteInput (juce::AudioBuffer<double>& piece) noexcept;
    // Offline starts and jumps reset the engine; a start of the transport resets the pad glide.
    void followTransport (const PlayHeadState& head, double beatOffset, int n) noexcept;
    // A fully bypassed piece: the engine idles (cleared once) and the input passes unchanged.
    void idleWhileBypassed (juce::AudioBuffer<double>& piece, const PieceLayout& layout) noexcept;
    // Fills the engine's record for this piece.
    void makeEngineSnapshot (const PieceLayout& layout, const PlayHeadState& head, double beatOffset, double target,
                             int n) noexcept;
    void dispatchMidi (const juce::MidiBuffer& midi, int numSamples) noexcept;
    // What buildSnapshot reads beside the mirrors, and how many mirror writes there had been
    // when it read them. While none of it changed, the record it built last is what it would
    // build again (the press and the LFO rate's normalised value are left for the caller).
    struct SnapshotInputs
    {
        uint32_t mirrorWrites = 0;
        int32_t mask = 0;
        bool clearsOnBypass = false;
        uint32_t glideMsBits = 0;      // compared by its bits: -0 and 0, or two NaNs, are not one value

        float glideMs() const noexcept { return std::bit_cast<float> (glideMsBits); }
        bool operator== (const SnapshotInputs&) const = default;
    };

    SnapshotInputs readSnapshotInputs (int mask) const noexcept;
    EngineParams buildSnapshot (const SnapshotInputs& inputs) const noexcept;

    // This piece's settings into the engine's record: the settings record is rebuilt only when its
    // inputs changed and copied only when the engine's does not hold it yet; the press is taken and
    // the LFO rate's normalised value read every time.
    void takeSettingsSnapshot (int mask) noexcept;

    // The LFO rate parameter's normalised value, converted again only when its value changed.
    float lfoRateNormalised() noexcept;

    // The time of the host's latest blocks for the panel's heartbeat: taken once per few
    // milliseconds of audio, which the heartbeat's quarter-second window cannot tell apart.
    void stampCallbackTime (int numSamples) noexcept;
    // The block's length in ms for the same, taken when the block size or the rate changed.
    void noteBlockLength (int numSamples, double rate) noexcept;
    void runEngine (juce::AudioBuffer<double>& piece, const double* auxLeft, const double* auxRight, int n,
                    int numMainChannels) noexcept;
    // The engine run in parts, each from one listed switch event to the next.
    void runEngineBetweenEvents (juce::AudioBuffer<double>& piece, const double* auxLeft, const double* auxRight, int n,
                                 int numMainChannels) noexcept;
    void publishSwitchChanges() noexcept;
    void applyPowerFade (juce::AudioBuffer<double>& piece, int n, int numMainChannels, bool echoUsable,
                         int echoFirst, int echoCount, double target) noexcept;
    // Three prepared blocks or 60 ms, whichever is longer: the TRIGGER press distance and the
    // post-load jump window.
    int64_t threeBlocksOr60ms() const noexcept;

    //==============================================================================================
    // Message thread only.

    // The file written by the last drag-out export and what it holds (not saved).
    LoopExportCache loopExportCache;

    // Fixed after construction: where a MIDI-played pitch goes back to the host, and the LFO rate
    // whose normalised value the engine's synced note reads.
    juce::RangedAudioParameter* pitchParameter = nullptr;
    juce::AudioParameterFloat* lfoRateParameter = nullptr;

    //==============================================================================================
    // Audio thread only.
    SwitchEventTable switchEvents;

    juce::AudioBuffer<double> conversionBuffer;
    juce::AudioBuffer<double> dryBuffer;
    double bypassMix = 0.0;           // 0 processed .. 1 dry
    bool hostBypassed = false;        // this block came through processBlockBypassed
    double bypassStep = 1.0;

    EngineParams lastParams;
    bool lastParamsValid = false;
    bool lastParamsHoldSettings = false;  // lastParams was taken from the current settingsSnapshot

    EngineParams settingsSnapshot;        // buildSnapshot's last record, valid with its inputs
    SnapshotInputs settingsSnapshotInputs;
    bool settingsSnapshotValid = false;
    // engine.params holds settingsSnapshot's fields as the last piece gave them, apart from the
    // ones every piece sets: cleared by a rebuilt record, a fade on the old settings and a piece
    // split at switch events.
    bool engineHoldsSettings = false;

    bool lfoRateConverted = false;
    float lfoRatePlainSeen = 0.0f;
    float lfoRateNormalisedSeen = 0.0f;

    int64_t samplesSinceCallbackStamp = std::numeric_limits<int64_t>::max();   // the first block stamps
    int32_t notedBlockSamples = -1;
    double notedBlockRate = 0.0;
    bool bypassResetDone = false;
    bool wasOffline = false;
    bool expectedPpqValid = false;
    double expectedPpq = 0.0;
    double lastOfflineHeadPpq = 0.0;  // the play head's position at the last offline call (valid with expectedPpq)
    bool wasPlaying = false;

    int32_t seenStateGeneration = 0;
    int64_t jumpCountdown = 0;
    int32_t appliedOverrideMask = 0;

    int32_t subBlockOffset = 0;
    int32_t hostBlockLength = 0;
    bool pieceKnownFinite = false;    // the float path checked the piece while converting it

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProcessor)
};
