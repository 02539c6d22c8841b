#pragma once
#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

#include "processor/EngineSizes.h"
#include "samples/ResynthSettings.h"
#include "samples/SampleBuffer.h"
#include "samples/SampleRef.h"

// The eight sample slots (slot = track): what each was asked to hold, what the loader made of it,
// the slot renderer's derived render, and the crop preview handed to the audio thread.
//
// Threads and locks: requests and load results (references, messages, generations, statuses) are
// written under loaderLock by the message thread, a state restore and the loader; the editor's
// timer may read a status without it. Buffers and the preview hand-over are swapped under slotLock,
// the only lock the audio thread takes, and only to copy pointers. The render events and counters
// are shared by the renderer thread, the editor and an offline run's first block.
struct SampleSlots : EngineSizes
{
    using SampleBufferPtr = SampleBuffer::Ptr;

    enum class SampleStatus : int
    {
        empty = 0,
        loading = 1,
        ready = 2,
        missing = 3,
        failed = 4
    };

    // The value pointers of the parameters that make one slot's render wish.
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

    // Requests and loads, under loaderLock
    juce::CriticalSection loaderLock;
    SampleRef slotRefs[kNumTracks];
    juce::String slotMessages[kNumTracks];
    juce::uint32 slotRequestGen[kNumTracks] = {};
    juce::uint32 slotLoadedGen[kNumTracks] = {};
    SampleStatus slotStatus[kNumTracks] = {};
    std::atomic<int> pendingAuditionSlot { -1 };              // an audition waiting for this slot's load
    juce::WaitableEvent samplesSettled { true };              // every request made so far is served
    juce::ReferenceCountedArray<SampleBuffer> retiredBuffers; // the loader frees them once unheld

    // The slot renderer's hand-over
    juce::WaitableEvent renderWake { false };
    juce::WaitableEvent rendersSettled { true };
    std::atomic<bool> holdRenders { false }; // the editor holds recipe renders during a drag
    std::atomic<int> renderGeneration { 0 }; // one more after every settled pass
    RenderParamPointers renderParams[kNumTracks];

    // Buffers and the preview hand-over, under slotLock
    juce::SpinLock slotLock;
    SampleBufferPtr slotSource[kNumTracks];
    SampleBufferPtr slotRendered[kNumTracks];
    const SampleBuffer* slotRenderedFrom[kNumTracks] = {};
    SampleBufferPtr pendingPreview;
    SampleBufferPtr previewKeep[2]; // the last two posted, so the audio thread never frees one
    SampleBufferPtr currentPreview;
    SampleBufferPtr droppedPreview; // the preview the audio thread replaced, for postPreview to free

    // Reads of one slot (SampleSlots.cpp); the first three under loaderLock.
    SampleStatus getSlotStatus (int slot) const;
    SampleRef getSlotRef (int slot) const;
    juce::String getSlotMessage (int slot) const;
    // The buffer a slot plays: its current render when made from its current source, else the source.
    SampleBufferPtr getPlayableBuffer (int slot) const;

    // Render wishes (RenderWishes.cpp). The pointers are looked up once, by the processor's constructor.
    void lookUpRenderParams (juce::AudioProcessorValueTreeState& parameters);
    // What a slot's stretch, resynthesis and pitch parameters ask
    // for, read from the parameters alone.
    resynth::Settings wantedRender (int slot) const;
    // The wish for a given source (null allowed): the stretch capped for its length, and for a recipe
    // without resynthesis the slot's pitch, so the recipe is rendered again at that pitch.
    resynth::Settings wantedRenderFor (int slot, const SampleBuffer* source) const;
};
