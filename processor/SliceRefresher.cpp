/*
 * Derives a track's slices again and remembers which sound they belong to, so that a later call
 * can tell hand edits on that sound from ones left over from another.
 */
#include "processor/SliceRefresher.h"
#include "processor/TransientSlicer.h"

const SampleBuffer* SliceRefresher::identityOf (const SampleBuffer& buffer)
{
    return buffer.source != nullptr ? buffer.source : &buffer;
}

bool SliceRefresher::refresh (KelvoProcessor& processor, int track)
{
    if (track < 0 || track >= KelvoProcessor::kNumTracks)
        return false;
    const auto buffer = processor.slots.getPlayableBuffer (track);
    if (buffer == nullptr)
        return false;

    auto& settings = processor.effects.sliceSettings[track];
    const auto* id = identityOf (*buffer);
    const auto* previous = slicedBuffer[track];
    const bool keepHandEdits = settings.handEdited.load (std::memory_order_relaxed) &&
                               (previous == nullptr || previous == id);
    if (! keepHandEdits)
    {
        if (previous != nullptr && previous != id)
            settings.handEdited.exchange (false);
        // The tempo is stored in hundredths: 12050 means 120.5 BPM.
        const double bpm = processor.readouts.bpmTimes100.load (std::memory_order_relaxed) / 100.0;
        slicer::publish (settings, slicer::starts (*buffer, settings, bpm));
    }
    // Recorded even when hand edits were kept, which ties restored edits to this sound; a
    // different one then replaces them.
    slicedBuffer[track] = id;
    return true;
}
