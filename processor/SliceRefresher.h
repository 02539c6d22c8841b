#pragma once
#include "processor/PluginProcessor.h"

// The editor's side of slicing: which sound each track's stored slices were derived from, and the
// refresh that derives them again when the track plays another sound. Message thread only.
class SliceRefresher
{
public:
    // A stretched or resynthesized render counts as the sound it was made from.
    static const SampleBuffer* identityOf (const SampleBuffer& buffer);

    // Derives the track's slices from its playable buffer and publishes them, unless they were edited
    // by hand on the same sound (or on a sound this refresher has not seen yet, as after a new editor
    // window: hand edits restored with the state survive). False, with nothing written, for a track
    // outside 0 to 7 or without a playable buffer.
    bool refresh (KelvoProcessor& processor, int track);

    // The sound each track was last sliced from; null before its first refresh, and cleared when the
    // user asks for fresh slices so the next refresh derives them whatever was edited.
    const SampleBuffer* slicedBuffer[KelvoProcessor::kNumTracks] = {};
};
