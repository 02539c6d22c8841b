#include "processor/PluginProcessor.h"
#include "platform/RelaxedOrder.h"

// MIDI notes play the selected track, on any channel: by slice in slice mode (note 36 is slice 0),
// transposed from note 36 on tracks marked chromatic, else as the track's own sound. A note-off
// releases the voices that note holds.

namespace
{
constexpr int kBaseNote = 36;
} // namespace

void KelvoProcessor::handleMidi (const EngineBlock& block, const juce::MidiBuffer& midi)
{
    const int sel = block.selected;
    const auto* sound = block.buffer (sel);

    // Raw bytes, so that a long system-exclusive message costs no copy on this thread.
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;
        const int status = event.data[0] & 0xf0;
        const int note = event.data[1] & 0x7f;
        const int velocity = event.data[2] & 0x7f;
        const int offset = juce::jlimit (0, block.n - 1, event.samplePosition);

        if (status == 0x90 && velocity > 0)
        {
            if (sound == nullptr)
                continue;
            Trigger trigger;
            trigger.note = note;
            if (! sound->hasFM && paramPtrs.tracks[sel].sliceMode->load (relaxed) > 0.5f)
            {
                if (note < kBaseNote)
                    continue;
                trigger.slice = note - kBaseNote;
            }
            else if ((chromaticMask.load (relaxed) >> sel) & 1)
            {
                trigger.pitch = (float) (note - kBaseNote);
            }
            const float gain = velocity / EngineSizes::kFullVelocity;
            triggerVoice (sel, offset, gain * gain, sound, -1, trigger);
        }
        else if (status == 0x80 || status == 0x90)
        {
            for (auto& voice : voicePool.voices[sel])
                if (voice.active && voice.note == note && voice.hold > 0)
                    voice.hold = std::max (0, offset - voice.startOffset);
        }
    }
}
