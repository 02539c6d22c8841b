#pragma once
#include <atomic>
#include "processor/SpectrumTap.h"

// The editor's requests to the audio thread. Each mailbox holds one value; the audio callback takes
// it once per block by an atomic exchange with its empty value, so a request plays at the next block
// and a second one within the same block replaces the first.
//
// Threads: the editor (and, for auditionSlot, the loader's installSample) stores; the audio thread
// takes. The spectrum tap runs the other way too: the editor sets its source, the audio thread fills
// its ring, the analysers read it.
struct EditorMailboxes
{
    std::atomic<int> auditionSlot { -1 };         // slot to audition
    std::atomic<bool> auditionViaTrack { false }; // audition through the slot's track chain
    std::atomic<int> padHitTrack { -1 };          // track the trigger pad hit
    std::atomic<int> sliceAudition { -1 };        // (track << 8) | slice
    static constexpr int kMostAuditionedSlice = 255; // the slice takes the low 8 bits
    std::atomic<bool> releaseHeld { false };      // the pad let go: release the voices it holds
    std::atomic<bool> stopPreview { false };      // stop the crop preview
    std::atomic<bool> recordArmed { false };      // record pad hits into the selected track's pattern
    SpectrumTap spectrumTap;
};
