#include "platform/Lv2Position.h"
#include <algorithm>

namespace platform
{
namespace
{
// Quarter notes per sample at the position's tempo; 0 without a tempo. The wrapper passes on only
// whether the host's transport speed is zero, so a playing transport runs at normal speed.
double beatsPerSample (const juce::AudioPlayHead::PositionInfo& position, double sampleRate)
{
    const auto bpm = position.getBpm();
    return bpm.hasValue() && *bpm > 0.0 && sampleRate > 0.0 ? *bpm / 60.0 / sampleRate : 0.0;
}
} // namespace

void Lv2Position::reset()
{
    anchor = juce::nullopt;
    samplesSinceAnchor = 0;
    previousBlock = 0;
}

juce::Optional<Lv2Position::PositionInfo> Lv2Position::forBlock (const juce::Optional<PositionInfo>& reported,
                                                                 int numSamples, double sampleRate)
{
    if (reported.hasValue())
    {
        anchor = reported;
        samplesSinceAnchor = 0;

        // Some hosts describe the song position by bar, beat within the bar and frame, of which the
        // wrapper keeps only the bar. The frame count at the tempo gives the position in quarter notes;
        // it is exact while the tempo has stayed the same since the song's start, as with a JACK
        // transport run by a single-tempo timebase.
        const auto frame = anchor->getTimeInSamples();
        const double perSample = beatsPerSample (*anchor, sampleRate);
        if (! anchor->getPpqPosition().hasValue() && frame.hasValue() && perSample > 0.0)
            anchor->setPpqPosition ((double) *frame * perSample);
    }
    else if (anchor.hasValue() && anchor->getIsPlaying())
    {
        samplesSinceAnchor += previousBlock;
    }
    previousBlock = std::max (0, numSamples);

    if (! anchor.hasValue() || samplesSinceAnchor == 0)
        return anchor;

    auto position = *anchor;
    if (const auto frame = position.getTimeInSamples())
    {
        position.setTimeInSamples (*frame + samplesSinceAnchor);
        if (sampleRate > 0.0)
            position.setTimeInSeconds ((double) (*frame + samplesSinceAnchor) / sampleRate);
    }
    if (const auto ppq = position.getPpqPosition())
        position.setPpqPosition (*ppq + (double) samplesSinceAnchor * beatsPerSample (position, sampleRate));
    // The bar is not carried: the host's message does not say where in its bar the song stood.
    position.setBarCount (juce::nullopt);
    return position;
}
} // namespace platform
