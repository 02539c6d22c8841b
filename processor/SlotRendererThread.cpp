// The slot renderer ("Kelvo renders"): keeps each slot's derived render (stretched, resynthesized or,
// for a recipe, rendered again at a new length and pitch) in step with the slot's wish. It compares,
// slot by slot, what the parameters wish for with what it last made, renders anew when they differ,
// abandons a render whose wish or source changes while it runs, and publishes under slotLock, which it
// holds only to take a source, to publish and to check that a source is still current.
#include "processor/PluginProcessor.h"
#include "samples/Resynthesis.h"
#include "samples/SampleBank.h"

namespace
{
constexpr juce::uint32 kRecipeDebounceMs = 80; // a recipe render waits until its wish is this still
constexpr int kSettledSleepMs = 100;
constexpr int kDeferredSleepMs = 10;
// A stretch this close to 1, or a pitch this close to 0, leaves the sound as it is.
constexpr double kUnchangedTolerance = 1.0e-4;

bool recipeNeedsRender (const resynth::Settings& wish)
{
    return std::abs (wish.stretch - 1.0) > kUnchangedTolerance || std::abs (wish.pitch) > kUnchangedTolerance;
}

bool audioNeedsRender (const resynth::Settings& wish)
{
    return wish.on || std::abs (wish.stretch - 1.0) >= kUnchangedTolerance;
}

// Drops every held buffer nobody else holds any more, so replaced renders die here, never on the
// audio thread.
void releaseUnheld (juce::ReferenceCountedArray<SampleBuffer>& list)
{
    for (int i = list.size(); --i >= 0;)
        if (list.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
            list.remove (i);
}
} // namespace

// The renderer's own state, kept on its thread's stack for the thread's whole life.
struct KelvoProcessor::RenderLoop
{
    resynth::Settings pendingWish[kNumTracks];   // the last wish seen per slot
    juce::uint32 wishChangedAt[kNumTracks] = {}; // millisecond counter when it last changed
    resynth::Settings doneWish[kNumTracks];      // what the published render (or "none") was made for
    // The source doneWish applies to. Held, not just remembered: while a render published as made
    // from it may still be current, its address must not be reused by a newer source.
    SampleBufferPtr doneSource[kNumTracks];
    juce::ReferenceCountedArray<SampleBuffer> releaseList; // replaced buffers, held until unheld elsewhere

    bool settled = true;   // this pass abandoned and deferred nothing
    bool deferred = false; // this pass put off a recipe render
};

void KelvoProcessor::runRenderer()
{
    RenderLoop loop;
    while (! slotRenderer.threadShouldExit())
    {
        loop.settled = true;
        loop.deferred = false;
        for (int slot = 0; slot < kNumTracks && ! slotRenderer.threadShouldExit(); ++slot)
            renderSlot (slot, loop);

        releaseUnheld (loop.releaseList);
        if (slotRenderer.threadShouldExit())
            break;

        if (loop.settled)
        {
            slots.renderGeneration.fetch_add (1);
            slots.rendersSettled.signal();
            slots.renderWake.wait (kSettledSleepMs);
        }
        else if (loop.deferred)
        {
            slots.renderWake.wait (kDeferredSleepMs);
        }
        // else a render was abandoned: the next pass starts at once, with the newer wish or source.
    }
}

void KelvoProcessor::renderSlot (int slot, RenderLoop& loop)
{
    SampleBufferPtr source;
    {
        const juce::SpinLock::ScopedLockType lock (slots.slotLock);
        source = slots.slotSource[slot];
    }

    const auto wish = slots.wantedRenderFor (slot, source.get());
    if (source == loop.doneSource[slot] && wish == loop.doneWish[slot])
        return;

    const bool recipe = source != nullptr && source->recipe.isNotEmpty() && ! wish.on;
    const bool needed = recipe ? recipeNeedsRender (wish) : audioNeedsRender (wish);

    const auto now = juce::Time::getMillisecondCounter();
    if (wish != loop.pendingWish[slot])
    {
        loop.pendingWish[slot] = wish;
        loop.wishChangedAt[slot] = now;
    }

    // A recipe render cannot be stopped once started, so it waits until the knob has come to rest.
    if (recipe && (now - loop.wishChangedAt[slot] < kRecipeDebounceMs || slots.holdRenders.load()))
    {
        loop.settled = false;
        loop.deferred = true;
        return;
    }

    SampleBufferPtr made;
    if (source != nullptr && source->numSamples > 0 && needed)
    {
        slots.rendersSettled.reset();
        if (! makeRender (slot, source, wish, recipe, made))
        {
            loop.settled = false; // abandoned: nothing published, done wish and source unchanged
            return;
        }
    }
    publishRender (slot, loop, made, source, wish);
}

// Renders the wish from source into made; made stays null when the render has nothing to give (a
// source too short to render, a recipe that does not render), which counts as done, with no render.
// False when the render was abandoned because the thread is stopping, or the wish or source moved on.
bool KelvoProcessor::makeRender (int slot, const SampleBufferPtr& source, const resynth::Settings& wish, bool recipe,
                                 SampleBufferPtr& made)
{
    const std::function<bool()> shouldStop = [this, slot, &source, &wish]
    {
        if (slotRenderer.threadShouldExit() || slots.wantedRenderFor (slot, source.get()) != wish)
            return true;
        const juce::SpinLock::ScopedLockType lock (slots.slotLock);
        return slots.slotSource[slot].get() != source.get();
    };

    juce::AudioBuffer<float> audio;
    bool cancelled = false;
    if (recipe)
    {
        audio = SampleBank::renderRecipe (source->recipe, wish.stretch, wish.pitch);
    }
    else
    {
        auto result = resynth::render (source->audio, source->numSamples, source->sampleRate, wish, shouldStop);
        cancelled = result.wasCancelled();
        audio = std::move (result.audio);
    }

    if (cancelled || shouldStop())
        return false;
    if (audio.getNumSamples() == 0 || audio.getNumChannels() == 0)
        return true;

    made = new SampleBuffer();
    made->numChannels = audio.getNumChannels();
    made->numSamples = audio.getNumSamples();
    made->audio = std::move (audio);
    made->sampleRate = source->sampleRate;
    made->sourceNumSamples = source->numSamples;
    made->pitch = (float) wish.pitch;
    made->stretch = wish.stretch;
    made->source = source.get();
    made->resynth = wish.on;
    if (recipe)
        SampleBank::attachFM (*made, source->recipe, wish.stretch);
    return true;
}

void KelvoProcessor::publishRender (int slot, RenderLoop& loop, SampleBufferPtr made, const SampleBufferPtr& source,
                                    const resynth::Settings& wish)
{
    SampleBufferPtr replaced;
    {
        const juce::SpinLock::ScopedLockType lock (slots.slotLock);
        replaced = std::move (slots.slotRendered[slot]);
        slots.slotRendered[slot] = std::move (made);
        slots.slotRenderedFrom[slot] = source.get();
    }
    if (replaced != nullptr)
        loop.releaseList.addIfNotAlreadyThere (replaced.get());

    // A replaced source is never freed by this drop: the loader keeps it until its own reference is
    // the last one.
    loop.doneSource[slot] = source;
    loop.doneWish[slot] = wish;
}
