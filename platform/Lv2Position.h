#pragma once
#include <juce_audio_basics/juce_audio_basics.h>

// The song position of an LV2 host from one block to the next. An LV2 host sends its position as a
// message only when the transport changes (start, stop, relocation, a new tempo), and the framework's
// LV2 wrapper reports a position only in the block that carries such a message. Between messages the
// transport rolls on as last described, so this layer carries the last position forward: a playing
// transport advances by each block at the last tempo, a stopped one stays where it is, and the next
// message from the host replaces whatever was carried.
namespace platform
{
class Lv2Position
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    // Forgets the carried position (a new start of playback).
    void reset();

    // The position of the first sample of a block of numSamples: `reported` when the host sent a
    // message for this block, else the last message carried forward by the blocks since; nothing until
    // the host has sent one. Allocation-free, for the audio thread.
    juce::Optional<PositionInfo> forBlock (const juce::Optional<PositionInfo>& reported, int numSamples,
                                           double sampleRate);

private:
    // The last message, with the position in quarter notes filled in where the host left it out.
    juce::Optional<PositionInfo> anchor;
    juce::int64 samplesSinceAnchor = 0; // from the anchor's block to the start of the previous block
    int previousBlock = 0;              // samples in the previous block
};
} // namespace platform
