#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <map>
#include <vector>

#include "platform/Lv2Position.h"
#include "processor/AsymmetricDrive.h"
#include "processor/DelayFxSettings.h"
#include "processor/DottedDelay.h"
#include "processor/DriveFxSettings.h"
#include "processor/DriveTone.h"
#include "processor/EnvelopeCurve.h"
#include "processor/EngineBlock.h"
#include "processor/EnvelopeSettings.h"
#include "processor/EqSettings.h"
#include "processor/EqStage.h"
#include "processor/InsertStages.h"
#include "processor/LevelGain.h"
#include "processor/LoopPlan.h"
#include "processor/LooperState.h"
#include "processor/MasterComp.h"
#include "processor/MasterDrive.h"
#include "processor/PlayheadTap.h"
#include "processor/ReverbFxSettings.h"
#include "processor/RoomReverb.h"
#include "processor/SendRide.h"
#include "processor/SliceSettings.h"
#include "processor/SpectrumTap.h"
#include "processor/StepMark.h"
#include "processor/TrackFilter.h"
#include "processor/Trigger.h"
#include "processor/VoiceState.h"
#include "samples/ResynthSettings.h"
#include "samples/SampleBuffer.h"
#include "samples/SampleRef.h"

// The plug-in's processor: declares the bus and the 464 parameters, owns every piece of engine state
// as preallocated members, links the effect parameters to the effect records, runs the sample loader
// and the slot renderer, and answers the host's audio callback.
//
// Member definitions live in several files by concern: ProcessorLifecycle.cpp (construction,
// teardown, host answers), ParameterLayout.cpp, EffectLinks.cpp, PlaybackPreparation.cpp,
// PatternModel.cpp, SlotRequests.cpp, the audio engine (AudioCallback.cpp, Sequencer.cpp,
// Mailboxes.cpp, MidiInput.cpp, VoiceSetup.cpp, SliceGroove.cpp, VoiceRender.cpp, TrackMix.cpp,
// MasterMix.cpp, TrackInserts.cpp, TrackSends.cpp, Looper*.cpp) and the state and sample files.
class KelvoProcessor : public juce::AudioProcessor,
                       public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int kNumTracks = 8;
    static constexpr int kNumSteps = 32;
    static constexpr int kMaxRatchets = 3;
    static constexpr int kVoicesPerTrack = 32;
    static constexpr int kNumTrackLocks = 17;
    static constexpr int kNumEqLocks = 6;

    // Record types of the engine, named as the processor's own.
    using SampleBuffer = ::SampleBuffer;
    using SampleBufferPtr = SampleBuffer::Ptr;
    using EnvelopeSettings = ::EnvelopeSettings;
    using SliceSettings = ::SliceSettings;
    using VoiceState = ::VoiceState;
    using Trigger = ::Trigger;
    using StepMark = ::StepMark;
    using SendRide = ::SendRide;
    using MasterDrive = ::MasterDrive;

    enum class SampleStatus : int { empty = 0, loading = 1, ready = 2, missing = 3, failed = 4 };

    // What a step's cycle word makes of one pass through the pattern.
    enum class StepPass { plays, locksOff, skipped };

    // One whole step, as the editor copies and pastes it and the pattern text carries it.
    struct StepData
    {
        bool on = false;
        float vel[kMaxRatchets] = { 127.0f, 127.0f, 127.0f };
        int ratchet = 1;
        int gate = 1;
        float pan = 0.0f;
        float locks[kNumTrackLocks];
        float eq[kNumEqLocks];
        float shuffle = NAN;
        float fdbk = NAN;
        juce::uint32 cyc = 0;
        StepData();
    };

    // One effect parameter linked to the engine field it keeps up to date.
    struct FxLink
    {
        juce::RangedAudioParameter* param = nullptr;
        std::atomic<float>* floatTarget = nullptr;
        std::atomic<bool>* boolTarget = nullptr;
        bool isDivision = false;
        std::atomic<int>* changeCounter = nullptr;
    };

    // The state before and after one user edit, and the track selected when it was made.
    struct UndoStep
    {
        juce::ValueTree before;          // the baseline, with untouched parameters brought up to date
        juce::ValueTree after;           // the settled snapshot that made the step
        int instrumentType = 0;
    };

    // Marks parameters the user touched on the message thread, for the undo watch. Host automation
    // and restores arrive on other threads and never mark anything.
    struct UndoParamWatch : juce::AudioProcessorParameter::Listener
    {
        std::unique_ptr<std::atomic<bool>[]> touched;  // by parameter index
        int count = 0;

        void resize (int numParameters);
        bool isTouched (int parameterIndex) const;
        void clear();
        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}
    };

    // The value pointers of one track's parameters, looked up once by the constructor.
    struct TrackParamPointers
    {
        std::atomic<float>* trimStart = nullptr;
        std::atomic<float>* trimEnd = nullptr;
        std::atomic<float>* pitch = nullptr;
        std::atomic<float>* reverse = nullptr;
        std::atomic<float>* bright = nullptr;
        std::atomic<float>* attack = nullptr;
        std::atomic<float>* decay = nullptr;
        std::atomic<float>* lpCutoff = nullptr;
        std::atomic<float>* hpCutoff = nullptr;
        std::atomic<float>* level = nullptr;
        std::atomic<float>* trkPan = nullptr;
        std::atomic<float>* repeat = nullptr;
        std::atomic<float>* tapeStop = nullptr;
        std::atomic<float>* slStretch = nullptr;
        std::atomic<float>* mute = nullptr;
        std::atomic<float>* solo = nullptr;
        std::atomic<float>* drive = nullptr;
        std::atomic<float>* delay = nullptr;
        std::atomic<float>* reverb = nullptr;
        std::atomic<float>* eq = nullptr;
        std::atomic<float>* phase = nullptr;
        std::atomic<float>* gate = nullptr;
        std::atomic<float>* sliceMode = nullptr;
        std::atomic<float>* mono = nullptr;
        std::atomic<float>* loopOn = nullptr;
        std::atomic<float>* loopStart = nullptr;
        std::atomic<float>* loopEnd = nullptr;
        std::atomic<float>* loopXfade = nullptr;
        std::atomic<float>* loopPing = nullptr;
    };

    // The value pointers of the parameters that make one slot's render wish, looked up once by the
    // constructor.
    struct RenderParamPointers
    {
        std::atomic<float>* stretch = nullptr;
        std::atomic<float>* resynth = nullptr;
        std::atomic<float>* bodyAir = nullptr;
        std::atomic<float>* snap = nullptr;
        std::atomic<float>* density = nullptr;
        std::atomic<float>* formant = nullptr;
        std::atomic<float>* pitch = nullptr;
    };

    struct SampleLoader : juce::Thread
    {
        explicit SampleLoader (KelvoProcessor& p) : juce::Thread ("Kelvo samples"), owner (p) {}
        void run() override { owner.runSampleLoader(); }
        KelvoProcessor& owner;
    };

    struct SlotRenderer : juce::Thread
    {
        explicit SlotRenderer (KelvoProcessor& p) : juce::Thread ("Kelvo renders"), owner (p) {}
        void run() override { owner.runRenderer(); }
        KelvoProcessor& owner;
    };

    using LockLane = std::atomic<float>[kNumTracks][kNumSteps];
    using GlobalLockLane = std::atomic<float>[kNumSteps];

    // Track 0 (kick) on steps 1, 5, 9 ..., track 1 (closed hat) on 3, 7, 11 ..., track 3 (snare) on
    // 5, 13, 21 and 29.
    static const juce::uint32 kDefaultPattern[kNumTracks];
    // The 17 per-track lock lanes in step-data order, by state name.
    static const char* const kTrackLockNames[kNumTrackLocks];

    KelvoProcessor();
    ~KelvoProcessor() override;

    //==============================================================================
    // Host answers (ProcessorLifecycle.cpp)
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;  // double precision keeps the framework's answer: unsupported
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Parameters and effect links (ParameterLayout.cpp, EffectLinks.cpp)
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void pushEqToParams (EqSettings& eq, std::vector<juce::RangedAudioParameter*>& gestures);

    //==============================================================================
    // Pattern model (PatternModel.cpp)
    int getInstrumentType() const;
    void setStep (int step, bool on);
    juce::uint32 getActiveMask() const;
    void getAllVelocities (float* out) const;
    void getRatchets (int* out) const;
    void getGateLengths (int* out) const;
    void getPans (float* out) const;
    void resetCurrentPattern();
    StepData getStepData (int track, int step) const;
    void setStepData (int track, int step, const StepData& d);
    void removeEqBellLocks (int track, int band);
    juce::String getSlotName (int slot) const;
    static juce::String defaultSlotName (int slot);
    void setChromaticMask (int mask);
    LockLane& trackLockLane (int stepDataIndex);
    const LockLane& trackLockLane (int stepDataIndex) const;
    // The cycle rule: whether a step with this cycle word plays on pass number `pass`.
    static StepPass cyclePass (juce::uint32 cycleWord, juce::int64 pass);

    //==============================================================================
    // Slots and their requests (SlotRequests.cpp)
    void setSlotSample (int slot, const SampleRef& ref, bool force);
    void installSample (int slot, SampleBufferPtr buffer, juce::uint32 generation, SampleStatus status,
                        const juce::String& message, const SampleRef* resolved);
    SampleStatus getSlotStatus (int slot) const;
    SampleRef getSlotRef (int slot) const;
    juce::String getSlotMessage (int slot) const;
    // The buffer a slot plays: its current render when made from its current source, else the source.
    SampleBufferPtr getPlayableBuffer (int slot) const;
    // Posts a crop preview for the audio thread (message thread): keeps the last two posted, clears a
    // pending stop and releases here the preview the audio thread let go of.
    void postPreview (SampleBufferPtr preview);
    void restoreSamplesFromState();

    //==============================================================================
    // Sample loader (SampleLoaderThread.cpp, RecipeRendering.cpp)
    void runSampleLoader();
    // Gives a buffer made from an FM recipe the patch the live FM voice plays and its output gain.
    static void attachFM (SampleBuffer& buffer, const juce::String& recipe, double stretch);

    //==============================================================================
    // Slot renderer (RenderWishes.cpp, SlotRendererThread.cpp)

    // What a slot's stretch, resynthesis and pitch parameters ask for, read from the parameters alone.
    resynth::Settings wantedRender (int slot) const;
    // The wish for a given source (null allowed): the stretch capped for its length, and for a recipe
    // without resynthesis the slot's pitch, so the recipe is rendered again at that pitch.
    resynth::Settings wantedRenderFor (int slot, const SampleBuffer* source) const;
    // The renderer thread's loop: keeps each slot's derived render in step with its wish.
    void runRenderer();

    //==============================================================================
    // The complete state: writing it, reading it back, the host's state block and applying a state
    // (state/CompleteState.cpp, FxStateWriter.cpp, PatternStateReader.cpp, FxStateReader.cpp,
    // HostStateBlock.cpp, ApplyState.cpp, StateProperties.cpp).
    //
    // The live state tree is shared by the host's thread and the message thread: every property
    // write, every copy and every apply holds stateLock (the audio thread never takes it). Lock order:
    // stateLock, then the parameter tree's own lock, then loaderLock; never take stateLock while
    // holding loaderLock or slotLock.
    juce::ValueTree getCompleteState();
    void writeFxState (juce::ValueTree& tree) const;
    void loadPatternsFromState();
    void readFxState (const juce::ValueTree& state);
    // A state carries its root attributes, those of other versions included, up to this many; a
    // complete state of this version has about 450.
    static constexpr int kMaxRootAttributes = 4096;
    void applyState (juce::ValueTree state);
    void setStateProperty (const juce::Identifier& name, const juce::var& value);
    void removeStateProperty (const juce::Identifier& name);
    juce::var getStateProperty (const juce::Identifier& name) const;

    //==============================================================================
    // Undo (state/UndoSteps.cpp). Message thread only. The editor's timer polls undoWatch (see
    // UndoPoll); a settled change the user made becomes one step, anything else moves the baseline.
    static constexpr int kMaxUndoSteps = 100;
    juce::ValueTree undoSnapshot();
    void undoWatch (bool commit);
    // Commits a pending change, then reverts what the newest step changed on top of the current
    // state. Returns the track selected when that step was made, or -1 when there was no step.
    int performUndo();

    //==============================================================================
    // Pattern text and fills (PatternText.cpp, Fills.cpp)
    juce::String patternToString (int track) const;
    void patternFromString (int track, const juce::String& text);
    bool isFillOn (int track) const;
    void toggleFill (int track);
    void endFill (int track);
    void forgetFill (int track);

    //==============================================================================
    // Voices (VoiceSetup.cpp, SliceGroove.cpp, VoiceRender.cpp). Audio thread, except that the loop
    // export calls setupVoice, grooveSteps and renderVoice on voices of its own.
    void triggerVoice (int track, int offset, float gain, const SampleBuffer* buffer, int step, const Trigger& trigger);
    // The voice a new hit at offset takes among a track's 32: the first idle one, else the oldest (the
    // first on a mono track). On a mono track every sounding voice fades out from the hit, on a looping
    // track every looping one.
    static VoiceState& claimVoice (VoiceState* trackVoices, int offset, bool mono, bool loopChokes);
    // False only when slice mode asks for a slice that does not exist; the voice is then unchanged.
    // The voice follows the given envelope copies, or without them the audio thread's.
    bool setupVoice (VoiceState& voice, int track, int step, const SampleBuffer& buffer, double rate, float gain,
                     const Trigger& trigger, int offset, int stamp, const EnvelopeCurve* ampCurve = nullptr,
                     const EnvelopeCurve* pitchCurve = nullptr) const;
    // The micro-timing of a slice-mode step, in sixteenths.
    double grooveSteps (int track, int step, const SampleBuffer& buffer, double bpm) const;
    // Adds the voice's samples from its start offset to n - 1 into left and right (right may be null).
    static void renderVoice (VoiceState& voice, const SampleBuffer& buffer, float* left, float* right, int n);

    //==============================================================================
    // Track inserts and sends (TrackInserts.cpp, TrackSends.cpp)
    // A track's inserts on their own: what the two steps below give it.
    void runInserts (int track, juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dryCopy,
                     const StepMark* marks, int markCount);
    // The same on the caller's stages; the spectrum tap is fed only when asked.
    void runInserts (int track, juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dryCopy,
                     const StepMark* marks, int markCount, InsertStages stages, bool feedSpectrumTap);
    // The EQ, the spectrum tap, the dry copy for the drive's blend (its channels into dry) and the
    // tone filter before the drive.
    void runInsertsBeforeDrive (int track, juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dryCopy,
                                const StepMark* marks, int markCount, const float** dry, EqStage& eq, DriveTone& tone,
                                bool feedSpectrumTap);
    // The drives of count (1 or 2) tracks, side by side, and the tone filter after each.
    void runDrives (const int* tracks, int count, juce::AudioBuffer<float>* const* blocks, const float* const (*dry)[2]);
    void runSends (SendRide& ride, float* left, float* right, float* delayLeft, float* delayRight, float* reverbLeft,
                   float* reverbRight, int numSamples, const StepMark* marks, int markCount, int track) const;

    //==============================================================================
    // Loop export's offline renders (LoopLength.cpp, LoopRender.cpp, OfflineTrackRender.cpp). They run
    // on the export thread beside the live audio path: the pattern, lanes, parameters, effect records
    // and slot buffers are read as they are at that moment, and nothing the audio thread uses changes.

    // The least common multiple of the cycle counts (2 to 8) of the track's 32 cycle words.
    int cycleMultiple (int track) const;
    // The track's pattern length times its cycle multiple, capped to whole patterns within 512 steps.
    int trackLoopSteps (int track) const;
    // The longest track loop of the list; 1 for an empty list.
    int loopSteps (const juce::Array<int>& tracks) const;
    // How long the tracks' samples, delays and reverbs ring (and the master feedback, with the master).
    double tailSeconds (const juce::Array<int>& tracks, bool withMaster, double bpm) const;
    LoopPlan planLoop (const juce::Array<int>& tracks, bool withMaster, double bpm, double sampleRate) const;
    // One seamless loop of the tracks, alone or through the master chain, as a stereo buffer of the
    // plan's loop length. Empty when the plan does not fit in memory or a stop was asked for (the
    // stop is looked at between blocks of 512 frames).
    juce::AudioBuffer<float> renderLoop (const juce::Array<int>& tracks, bool withMaster, double bpm, double sampleRate,
                                         const std::function<bool()>& shouldStop = {});
    // Plays the track's pattern over numSamples frames, its cycle 0 from start, and adds the track's
    // output into outL and outR; duckDb (one value a frame, or null) is the kick's level the track
    // ducks by. False when the track has no sound or no active step.
    bool renderTrackInto (int track, double bpm, double sampleRate, int numSamples, int start, float* outL, float* outR,
                          const float* duckDb, const std::function<bool()>& shouldStop = {});

    //==============================================================================
    // Editor-facing settings and the parameter tree
    int noteDiceMask = 0;
    std::atomic<int> editorMode { 0 };
    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> chromaticMask { 0 };

    // Per-track sound settings shared with the editor
    SliceSettings sliceSettings[kNumTracks];
    DelayFxSettings delayFx[kNumTracks];
    ReverbFxSettings reverbFx[kNumTracks];
    DriveFxSettings driveFx[kNumTracks];
    EqSettings trackEq[kNumTracks];
    EqSettings masterEq;
    SpectrumTap spectrumTap;
    EnvelopeSettings ampEnv[kNumTracks];
    EnvelopeSettings pitchEnv[kNumTracks];

    // Effect links and undo
    std::map<const EqSettings*, std::vector<int>> eqLinks;
    std::atomic<int> fxChangeCount { 0 };
    std::vector<FxLink> fxLinks;
    std::map<juce::String, int> fxLinkById;
    std::map<const void*, int> fxLinkByTarget;
    std::vector<UndoStep> undoSteps;
    juce::ValueTree undoBaseline;
    juce::ValueTree undoLastSeen;
    UndoParamWatch paramWatch;
    std::map<juce::String, int> paramIndexById;

    // Worker threads and slots
    SampleLoader sampleLoader { *this };
    SlotRenderer slotRenderer { *this };
    juce::WaitableEvent renderWake { false };
    juce::WaitableEvent rendersSettled { true };
    std::atomic<bool> holdRenders { false };
    std::atomic<int> renderGeneration { 0 };
    RenderParamPointers renderParams[kNumTracks];
    SampleBufferPtr slotRendered[kNumTracks];
    const SampleBuffer* slotRenderedFrom[kNumTracks] = {};
    juce::CriticalSection loaderLock;
    SampleRef slotRefs[kNumTracks];
    juce::String slotMessages[kNumTracks];
    juce::uint32 slotRequestGen[kNumTracks] = {};
    juce::uint32 slotLoadedGen[kNumTracks] = {};
    SampleStatus slotStatus[kNumTracks] = {};
    std::atomic<int> pendingAuditionSlot { -1 };
    juce::WaitableEvent samplesSettled { true };
    bool lastBlockOffline = false;
    juce::ReferenceCountedArray<SampleBuffer> retiredBuffers;

    // Pattern model: plain per-element atomics, read by the audio thread without locks
    std::atomic<juce::uint32> activeMask[kNumTracks];
    std::atomic<float> velocities[kNumTracks][kNumSteps][kMaxRatchets];
    std::atomic<int> ratchets[kNumTracks][kNumSteps];
    std::atomic<int> gateLengths[kNumTracks][kNumSteps];
    std::atomic<float> pans[kNumTracks][kNumSteps];
    std::atomic<int> patternLengths[kNumTracks];
    LockLane plPitch;
    GlobalLockLane plShuffle;
    LockLane plLP, plHP, plAtk, plDec, plRev, plTime, plTrimS, plTrimE, plDly, plLvl, plBrt, plTape, plRep,
        plSlStr, plRvb, plSlice;
    GlobalLockLane plFdbk;
    std::atomic<float> plEq[kNumTracks][kNumEqLocks][kNumSteps];
    std::atomic<juce::uint32> cycleFlags[kNumTracks][kNumSteps];

    // Read-outs for the editor, mailboxes and the preview hand-over
    std::atomic<juce::int64> playCycle[kNumTracks];
    std::atomic<int> playStep[kNumTracks];
    std::atomic<int> auditionSlot { -1 };
    std::atomic<bool> auditionViaTrack { false };
    std::atomic<int> padHitTrack { -1 };
    std::atomic<int> sliceAudition { -1 };
    std::atomic<bool> releaseHeld { false };
    std::atomic<bool> recordArmed { false };
    bool recordReady = false;
    double recordPpq = 0.0;
    double recordShuffle = 0.0;
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<int> bpmTimes100 { 12000 };
    juce::SpinLock slotLock;
    SampleBufferPtr pendingPreview;
    SampleBufferPtr previewKeep[2];
    SampleBufferPtr currentPreview;
    SampleBufferPtr droppedPreview;  // under slotLock: the preview the audio thread replaced, for postPreview to free
    std::atomic<bool> stopPreview { false };
    PlayheadTap playheadTap;
    std::atomic<int> lastVoicedStep[kNumTracks];
    SampleBufferPtr slotSource[kNumTracks];

    // Voices
    EnvelopeCurve ampCurves[kNumTracks];
    EnvelopeCurve pitchCurves[kNumTracks];
    int ampCurveVersions[kNumTracks] = {};
    int pitchCurveVersions[kNumTracks] = {};
    VoiceState voices[kNumTracks][kVoicesPerTrack];
    SampleBufferPtr recentBuffers[kNumTracks][4];
    bool wasPlaying = false;
    int voiceCounter = 0;
    VoiceState previewVoice;
    VoiceState auditionVoice;
    int auditionTrack = -1;

    // Buffers and per-track mixing state of the audio callback
    juce::AudioBuffer<float> previewBuffer;
    TrackFilter trackFilters[kNumTracks];
    juce::AudioBuffer<float> trackBuffer, partnerTrackBuffer, insertDryBuffer, partnerInsertDryBuffer, delaySendBuffer, reverbSendBuffer, sidechainBuffer,
        sidechainDb;
    double sidechainCoeffs[2] = { 1.0, 1.0 };
    double sidechainEnv = 0.0;
    LevelGain levelGains[kNumTracks];
    SendRide sendRides[kNumTracks];
    float panNow[kNumTracks] = {};
    TrackParamPointers trackParams[kNumTracks];
    juce::AudioBuffer<float> historyBuffers[kNumTracks];
    juce::int64 historyPos = 0;
    LooperState loopers[kNumTracks];
    std::atomic<int> loopStep[kNumTracks];
    std::atomic<float> loopBeats[kNumTracks];
    float muteGains[kNumTracks];
    bool silenced[kNumTracks] = {};
    std::atomic<int> triggerCount[kNumTracks];
    int silenceChangeAt[kNumTracks];
    bool pendingSilenced[kNumTracks] = {};
    std::atomic<float>* compParam = nullptr;
    std::atomic<float>* compOnParam = nullptr;
    std::atomic<float>* masterDriveParam = nullptr;
    std::atomic<float>* masterFdbkParam = nullptr;
    std::atomic<float>* masterBfrParam = nullptr;

    // Master chain, sequencer clock and effect objects
    MasterDrive masterDriveStage;
    int feedbackStep = -1;
    juce::int64 firedUpTo[kNumTracks];
    double lastPpqEnd = -1e18;
    platform::Lv2Position lv2Position;  // an LV2 host's song position between its position messages
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> shuffleSmoothed;
    double hostRate = 44100.0;
    AsymmetricDrive drives[kNumTracks];
    DottedDelay delays[kNumTracks];
    RoomReverb reverbs[kNumTracks];
    DriveTone driveTones[kNumTracks];
    EqStage trackEqStages[kNumTracks];
    EqStage masterEqStage;
    MasterComp masterComp;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> masterVolumeSmoothed;
    std::unique_ptr<float[]> masterGains;
    int masterGainsCapacity = 0;

    // The live state tree's lock (see the state section above)
    juce::CriticalSection stateLock;

private:
    void applyDefaultPattern();
    void resetTrackSteps (int track);
    void cacheParameterPointers();
    void linkFxParams();
    void registerUndoWatch();
    void resetTrackVoices();

    // The slot renderer's state lives on its own thread; these serve one pass of its loop.
    struct RenderLoop;
    void renderSlot (int slot, RenderLoop& loop);
    bool makeRender (int slot, const SampleBufferPtr& source, const resynth::Settings& wish, bool recipe,
                     SampleBufferPtr& made);
    void publishRender (int slot, RenderLoop& loop, SampleBufferPtr made, const SampleBufferPtr& source,
                        const resynth::Settings& wish);

    // One slot request as the loader serves it, copied out under loaderLock.
    struct LoadJob
    {
        int slot = -1;
        juce::uint32 generation = 0;
        SampleRef ref;
    };
    bool pickLoadJob (LoadJob& job, bool& anyMissing);
    void serveRecipeJob (const LoadJob& job);
    void serveFileJob (const LoadJob& job);
    void runLoaderIdleStep (bool anyMissing);
    void retryMissingSlots();

    // Block set-up and transport (AudioCallback.cpp)
    void waitForOfflineStart();
    void takeSlotBuffers (EngineBlock& block);
    void keepRecentBuffers (const EngineBlock& block);
    void startPreviewVoice (const EngineBlock& block);
    void readPlayHead (EngineBlock& block);
    void scheduleSilence (const EngineBlock& block);
    void stopTransport();
    void growBlockBuffers (int numSamples);
    void copyEnvelopes();
    void silenceTrackVoices (int track);

    // Sequencer (Sequencer.cpp)
    void runSequencer (EngineBlock& block);
    void walkGrid (int track, EngineBlock& block);
    bool silencedAt (int track, int offset) const;

    // Mailboxes and MIDI (Mailboxes.cpp, MidiInput.cpp)
    void takeStopPreview();
    void takeAudition (const EngineBlock& block);
    void takePadHit (const EngineBlock& block);
    void recordPadHit (int track);
    void takeSliceAudition (const EngineBlock& block);
    void takeReleaseHeld();
    void handleMidi (const EngineBlock& block, const juce::MidiBuffer& midi);

    // Looper and tape stop (LooperDecisions.cpp, LooperTapeStop.cpp, LooperHistory.cpp)
    void runLooperDecisions (int track, EngineBlock& block);
    void runLooperAfterWalk (int track, EngineBlock& block);
    void engageTapeStop (int track, EngineBlock& block);
    void endTrackVoicesAt (int track, int offset);
    void runLooperHistory (int track, const EngineBlock& block, float* left, float* right);

    // Track and master signal flow (TrackMix.cpp, MasterMix.cpp)
    void renderTracks (EngineBlock& block, juce::AudioBuffer<float>& out);
    // A track's voices summed into signal; false (its voices stopped) for a track without a sound.
    bool startTrack (int track, EngineBlock& block, juce::AudioBuffer<float>& signal);
    // The looper's history and the inserts up to the drive (dry: the drive's dry channels); false for
    // a track whose filter blew up, which sits the block out.
    bool runTrackToDrive (int track, EngineBlock& block, juce::AudioBuffer<float>& signal,
                          juce::AudioBuffer<float>& dryCopy, const float** dry);
    // Everything after the drive, from signal into out.
    void finishTrack (int track, EngineBlock& block, juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>& out);
    void followSidechain (int numSamples);
    // The filters of count (1 or 2) tracks over the block, two side by side.
    void runTrackFilters (const int* tracks, int count, const EngineBlock& block, float* const* left, float* const* right);
    void applyLevel (int track, const EngineBlock& block, float* left, float* right);
    void applyPan (int track, int numSamples, float* left, float* right);
    void mixIntoOutput (int track, const EngineBlock& block, const float* left, const float* right,
                        juce::AudioBuffer<float>& out);
    void publishPlayheadTap (const EngineBlock& block);
    void runMasterChain (const EngineBlock& block, juce::AudioBuffer<float>& out);
    void addPreviewAndAudition (const EngineBlock& block, juce::AudioBuffer<float>& out);
    void sanitiseOutput (juce::AudioBuffer<float>& out);
    void publishOutputPeak (const juce::AudioBuffer<float>& out);

    // The master chain on fresh objects over a whole offline render (LoopRender.cpp).
    void runOfflineMaster (juce::AudioBuffer<float>& mix, const LoopPlan& plan, double sampleRate,
                           const std::function<bool()>& shouldStop);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelvoProcessor)
};

// The number of processors alive in this process.
int kelvoInstanceCount();
