#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>

#include "processor/EditorMailboxes.h"
#include "processor/EditorReadouts.h"
#include "processor/EffectSettings.h"
#include "processor/EngineBlock.h"
#include "processor/EngineSizes.h"
#include "processor/InsertStages.h"
#include "processor/LoopPlan.h"
#include "processor/MasterDrive.h"
#include "processor/ParamPointers.h"
#include "processor/ParameterTree.h"
#include "processor/PatternModel.h"
#include "processor/SendRide.h"
#include "processor/SequencerState.h"
#include "processor/SignalChain.h"
#include "processor/StepMark.h"
#include "processor/Trigger.h"
#include "processor/VoicePool.h"
#include "processor/VoiceState.h"
#include "samples/SampleSlots.h"
#include "state/UndoHistory.h"

// The plug-in's processor: declares the bus and the 464 parameters, links the effect parameters to
// the effect records, runs the sample loader and the slot renderer, and answers the host's audio
// callback.
//
// Its state lives in parts, each a type of its own; a value is found from its part's name, and the
// editor reaches the parts it needs through the processor (processor.pattern.activeMask[t]):
//   parameters  the parameter tree                          ParameterLayout.cpp, ParameterTree.h
//   paramPtrs   the value pointers of the parameters the engine reads       ParamPointers.h
//   effects     effect records, EQs, envelopes, slices and their links      EffectSettings.h
//   undo        the undo steps and what the undo watch compares             state/UndoHistory.h
//   slots       sample slots: references, buffers, loads, renders, preview  samples/SampleSlots.h
//   pattern     steps, lock lanes, cycle words, pattern text                PatternModel.h
//   readouts    what the audio thread publishes for the editor to poll      EditorReadouts.h
//   mailboxes   the editor's requests to the audio thread                   EditorMailboxes.h
//   sequencer   the sequencer's memory between blocks                       SequencerState.h
//   voicePool   voices, their envelope curves and the buffers they read     VoicePool.h
//   chain       track chains and the master bus with their buffers          SignalChain.h
// The processor itself keeps the editor's settings, the state lock, the worker threads and the host's
// sample rate. Each part's header says which threads touch it.
//
// Member definitions live in several files by concern: ProcessorLifecycle.cpp (construction,
// teardown, host answers), ParameterLayout.cpp, PlaybackPreparation.cpp, SelectedTrack.cpp,
// Fills.cpp, the slots' requests and workers (SlotRequests.cpp, SampleLoaderThread.cpp,
// SlotRendererThread.cpp, SampleRestore.cpp), the state (CompleteState.cpp, FxStateWriter.cpp,
// PatternStateReader.cpp, FxStateReader.cpp, ApplyState.cpp, StateProperties.cpp, UndoWatch.cpp)
// and the audio engine (AudioCallback.cpp, Sequencer.cpp, Mailboxes.cpp, MidiInput.cpp,
// VoiceSetup.cpp, SliceGroove.cpp, VoiceRender.cpp, TrackMix.cpp, MasterMix.cpp, TrackInserts.cpp,
// TrackSends.cpp, Looper*.cpp).
class KelvoProcessor : public juce::AudioProcessor,
                       public juce::AudioProcessorValueTreeState::Listener,
                       public EngineSizes
{
public:
    // Record types of the engine and its parts, named as the processor's own.
    using SampleBuffer = ::SampleBuffer;
    using SampleBufferPtr = SampleBuffer::Ptr;
    using SampleStatus = SampleSlots::SampleStatus;
    using EnvelopeSettings = ::EnvelopeSettings;
    using SliceSettings = ::SliceSettings;
    using StepData = PatternModel::StepData;
    using StepPass = PatternModel::StepPass;
    using FxLink = EffectSettings::FxLink;
    using UndoStep = UndoHistory::UndoStep;
    using UndoParamWatch = ::UndoParamWatch;
    using VoiceState = ::VoiceState;
    using Trigger = ::Trigger;
    using StepMark = ::StepMark;
    using SendRide = ::SendRide;
    using MasterDrive = ::MasterDrive;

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

    KelvoProcessor();
    ~KelvoProcessor() override;

    //==============================================================================
    // The parts, in the order they are built (and the reverse of the order they go)
    ParameterTree parameters;
    ParamPointers paramPtrs;
    EffectSettings effects;
    UndoHistory undo;
    SampleSlots slots;
    PatternModel pattern;
    EditorReadouts readouts;
    EditorMailboxes mailboxes;

    // The editor's settings, kept here so a new editor finds them again; not saved with the state
    int noteDiceMask = 0; // bit t: track t's dice roll notes, not a pattern
    std::atomic<int> editorMode { 0 };
    std::atomic<int> chromaticMask { 0 }; // the MIDI handling's copy of the state's "chromaticMask"

    // The live state tree's lock (see the complete state below)
    juce::CriticalSection stateLock;

    // Worker threads, started last by the constructor and stopped first by the destructor
    SampleLoader sampleLoader { *this };
    SlotRenderer slotRenderer { *this };

    // The audio thread's working state
    SequencerState sequencer;
    VoicePool voicePool;
    SignalChain chain;
    double hostRate = 44100.0;     // set by prepareToPlay
    bool lastBlockOffline = false; // an offline run waits for the slots on its first block only

    //==============================================================================
    // Host answers (ProcessorLifecycle.cpp)
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock; // double precision keeps the framework's answer: unsupported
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
    // Parameters (ParameterLayout.cpp); a linked effect parameter's change goes to its record.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // The selected track's pattern, track names and the chromatic mask (SelectedTrack.cpp). The
    // selected track is "instrumentType" rounded; setStep's step is 1-based.
    int getInstrumentType() const;
    void setStep (int step, bool on);
    juce::uint32 getActiveMask() const;
    void getAllVelocities (float* out) const;
    void getRatchets (int* out) const;
    void getGateLengths (int* out) const;
    void getPans (float* out) const;
    void resetCurrentPattern();
    juce::String getSlotName (int slot) const;
    static juce::String defaultSlotName (int slot);
    void setChromaticMask (int mask);

    //==============================================================================
    // Fills (Fills.cpp): a track's second pattern, kept as pattern text in the state tree.
    bool isFillOn (int track) const;
    void toggleFill (int track);
    void endFill (int track);
    void forgetFill (int track);

    //==============================================================================
    // Slot requests and workers (SlotRequests.cpp, SampleLoaderThread.cpp, SlotRendererThread.cpp,
    // SampleRestore.cpp). Lock order: loaderLock before slotLock, never the reverse.
    void setSlotSample (int slot, const SampleRef& ref, bool force);
    void installSample (int slot, SampleBufferPtr buffer, juce::uint32 generation, SampleStatus status,
                        const juce::String& message, const SampleRef* resolved);
    // Posts a crop preview for the audio thread (message thread): keeps the last two posted, clears a
    // pending stop and releases here the preview the audio thread let go of.
    void postPreview (SampleBufferPtr preview);
    void restoreSamplesFromState();
    void runSampleLoader();
    // The renderer thread's loop: keeps each slot's derived render in step with its wish.
    void runRenderer();

    //==============================================================================
    // The complete state: writing it, reading it back, the host's state block and applying a state
    // (CompleteState.cpp, FxStateWriter.cpp, PatternStateReader.cpp, FxStateReader.cpp,
    // ApplyState.cpp, StateProperties.cpp).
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
    // Undo (UndoWatch.cpp). Message thread only. The editor's timer polls undoWatch (see UndoPoll);
    // a settled change the user made becomes one step, anything else moves the baseline.
    juce::ValueTree undoSnapshot();
    void undoWatch (bool commit);
    // Commits a pending change, then reverts what the newest step changed on top of the current
    // state. Returns the track selected when that step was made, or -1 when there was no step.
    int performUndo();

    //==============================================================================
    // Voices (VoiceSetup.cpp, SliceGroove.cpp, VoiceRender.cpp). Audio thread, except that the loop
    // export calls setupVoice, grooveSteps and renderVoice on voices of its own.
    void triggerVoice (int track, int offset, float gain, const SampleBuffer* buffer, int step, const Trigger& trigger);
    // The voice a new hit at offset takes among a track's 32: the first idle one, else the oldest (the
    // first on a mono track). On a mono track every sounding voice fades out from the hit, on a looping
    // track every looping one.
    static VoiceState& claimVoice (VoiceState* trackVoices, int offset, bool mono, bool loopChokes);
    // False only when slice mode asks for a slice that does not exist; the voice is then unchanged.
    // The voice follows the given envelope copies, or without them the audio thread's; its steady
    // reads run wide where the instruction set handed down is AVX2.
    bool setupVoice (VoiceState& voice, int track, int step, const SampleBuffer& buffer, double rate, float gain,
                     const Trigger& trigger, int offset, int stamp, simd::InstructionSet instructionSet,
                     const EnvelopeCurve* ampCurve = nullptr, const EnvelopeCurve* pitchCurve = nullptr) const;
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
    // tone filter before the drive. False when the drive section has nothing to do: an empty block,
    // or a drive at rest, which leaves the block as the EQ gave it.
    bool runInsertsBeforeDrive (int track, juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dryCopy,
                                const StepMark* marks, int markCount, const float** dry, InsertStages stages,
                                bool feedSpectrumTap);
    // The drives of count (1 or 2) tracks, side by side, and the tone filter after each.
    void runDrives (const int* tracks, int count, juce::AudioBuffer<float>* const* blocks,
                    const float* const (*dry)[2]);
    // A resting send is left unwritten, its gain held at 0.
    void runSends (SendRide& ride, float* left, float* right, float* delayLeft, float* delayRight, float* reverbLeft,
                   float* reverbRight, int numSamples, const StepMark* marks, int markCount, int track,
                   RestingSends resting = {}) const;
    // Ahead of runSends: the send effects that rest this block, moved on as a silent block moves them.
    RestingSends restSendEffects (const SendRide& ride, DottedDelay& delay, RoomReverb& reverb, const StepMark* marks,
                                  int markCount, int track, int numSamples, double bpm) const;
    // After runSends and the pan: the delay and the reverb over their sends, their returns added in.
    void returnSends (RestingSends resting, DottedDelay& delay, RoomReverb& reverb, juce::AudioBuffer<float>& delaySend,
                      juce::AudioBuffer<float>& reverbSend, float* left, float* right, int numSamples, double bpm,
                      int track) const;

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

private:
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
    // The looper's history and the inserts up to the drive (dry: the drive's dry channels; driveRuns:
    // false for a drive at rest, which is left out); false for a track whose filter blew up, which
    // sits the block out.
    bool runTrackToDrive (int track, EngineBlock& block, juce::AudioBuffer<float>& signal,
                          juce::AudioBuffer<float>& dryCopy, const float** dry, bool& driveRuns);
    // Everything after the drive, from signal into out.
    void finishTrack (int track, EngineBlock& block, juce::AudioBuffer<float>& signal, juce::AudioBuffer<float>& out);
    void followSidechain (int numSamples);
    // The filters of count (1 or 2) tracks over the block, two side by side.
    void runTrackFilters (const int* tracks, int count, const EngineBlock& block, float* const* left,
                          float* const* right);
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
