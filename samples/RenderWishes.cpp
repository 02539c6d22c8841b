// A slot's render wish: what its stretch, resynthesis and pitch parameters ask the slot renderer for.
// Read without a lock from the parameters' values, on the renderer's thread and the message thread.
#include "samples/SampleSlots.h"
#include <algorithm>

namespace
{
constexpr double kMostStretch = 10.0;
// A stretched sound never lasts longer than this, unless its source already does.
constexpr double kLongestStretchedSeconds = 15.0;
} // namespace

void SampleSlots::lookUpRenderParams (juce::AudioProcessorValueTreeState& parameters)
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        const auto get = [&parameters, t] (const char* base)
        { return parameters.getRawParameterValue (base + juce::String (t)); };
        auto& r = renderParams[t];
        r.stretch = get ("stretch");
        r.resynth = get ("resynth");
        r.bodyAir = get ("bodyAir");
        r.snap = get ("snap");
        r.density = get ("density");
        r.formant = get ("formant");
        r.pitch = get ("pitch");
    }
}

resynth::Settings SampleSlots::wantedRender (int slot) const
{
    const auto& p = renderParams[slot];
    resynth::Settings wish;
    wish.stretch = (double) p.stretch->load();
    wish.on = p.resynth->load() > 0.5f;
    wish.bodyAir = (double) p.bodyAir->load();
    wish.snap = (double) p.snap->load();
    wish.density = (double) p.density->load();
    wish.formant = (double) p.formant->load();
    wish.pitch = wish.on ? (double) p.pitch->load() : 0.0;
    return wish;
}

resynth::Settings SampleSlots::wantedRenderFor (int slot, const SampleBuffer* source) const
{
    auto wish = wantedRender (slot);
    if (source == nullptr)
    {
        wish.stretch = std::min (kMostStretch, wish.stretch);
        return wish;
    }

    double cap = kMostStretch;
    if (source->numSamples > 0 && source->sampleRate > 0.0)
    {
        const double seconds = source->numSamples / source->sampleRate;
        cap = std::clamp (kLongestStretchedSeconds / seconds, 1.0, kMostStretch);
    }
    wish.stretch = std::min (cap, wish.stretch);

    // A recipe is rendered again at the slot's pitch; the voices take a render's baked-in pitch off the
    // pitch they play it at, so it is not applied twice.
    if (source->recipe.isNotEmpty() && ! wish.on)
        wish.pitch = (double) renderParams[slot].pitch->load();
    return wish;
}
