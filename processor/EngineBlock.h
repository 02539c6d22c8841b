#pragma once
#include <cstdint>
#include "processor/StepMark.h"
#include "samples/SampleBuffer.h"

// The working values of one audio block, kept on the callback's stack: the slot buffers held for the
// block, the play-head snapshot with the sequencer's grid values, and each track's step marks.
struct EngineBlock
{
    static constexpr int kTracks = 8;
    static constexpr int kMaxMarks = 64;

    int n = 0; // samples in the block
    int outputChannels = 2;
    int selected = 0; // the track "instrumentType" selects

    // One reference per slot, held until the block ends so no buffer goes away while voices read it.
    SampleBuffer::Ptr buffers[kTracks];
    bool previewTaken = false;

    // Play head
    bool playing = false; // a position with the playing flag
    bool rolling = false; // playing with a position in quarter notes and a tempo above 0
    double tempo = 0.0;   // BPM, 0 when unknown
    double ppq = 0.0;     // position of the block's first sample in quarter notes
    double toNextSixteenth = 0.0;

    // Sequencer grid of a rolling block
    double samplesPerBeat = 0.0;
    double ppqEnd = 0.0;
    double boundary = 0.0;     // the next sixteenth boundary in quarter notes
    int64_t boundaryIndex = 0; // its sixteenth index
    double shuffle = 0.0;

    // The looper and tape-stop states at the block's start, for hits before the boundary
    bool loopingAtStart[kTracks] = {};
    bool tapeAtStart[kTracks] = {};
    double captureEndAtStart[kTracks] = {};

    StepMark marks[kTracks][kMaxMarks];
    int markCount[kTracks] = {};

    const SampleBuffer* buffer (int track) const { return buffers[track].get(); }
    bool hasSound (int track) const { return buffers[track] != nullptr && buffers[track]->numSamples > 0; }
};
