// The loader thread ("Kelvo samples"): turns slot requests into source buffers, one at a time and
// lowest slot first. Rendering, searching and decoding run outside every lock; loaderLock is taken
// only to pick a request and to re-check a missing slot, and installSample takes what it needs.
#include "processor/PluginProcessor.h"
#include "samples/SampleBank.h"
#include "platform/SafeFiles.h"

namespace
{
// How often missing files are looked for again, and replaced buffers still in use are re-checked.
constexpr int kIdleRecheckMs = 5000;
const char* const kNotRecipe = "Not a sound recipe this version knows";

// The folders a moved file is looked for below, in the order they are tried.
juce::Array<juce::File> searchRoots()
{
    juce::Array<juce::File> roots;
    const auto add = [&roots] (const juce::File& folder)
    {
        for (const auto& r : roots)
            if (r.getFullPathName().equalsIgnoreCase (folder.getFullPathName()))
                return;
        roots.add (folder);
    };

    for (const auto location : { juce::File::userHomeDirectory, juce::File::userDocumentsDirectory,
                                 juce::File::userMusicDirectory, juce::File::userDesktopDirectory })
        add (juce::File::getSpecialLocation (location));

    const auto volumes = SampleBank::volumesRoot();
    if (volumes.isDirectory())
        for (const auto& entry : juce::RangedDirectoryIterator (volumes, false, "*", juce::File::findDirectories))
            add (entry.getFile());
    return roots;
}

// The old path's longest tail that exists below one of the roots with the recorded size; a file is
// never taken by name alone.
juce::File searchByWalking (const SampleRef& ref)
{
    auto parts = SampleRef::components (ref.path);
    parts.removeEmptyStrings();
    const auto roots = searchRoots();
    for (int start = 0; start < parts.size(); ++start)
    {
        for (const auto& root : roots)
        {
            const auto candidate = SampleRef::walk (root, parts, start);
            if (candidate.getFullPathName().isNotEmpty() && platform::isRegularFile (candidate) &&
                candidate.getSize() == ref.size)
                return candidate;
        }
    }
    return {};
}

KelvoProcessor::SampleBufferPtr makeBuffer (juce::AudioBuffer<float>&& audio, double rate, const juce::String& recipe)
{
    KelvoProcessor::SampleBufferPtr buffer = new KelvoProcessor::SampleBuffer();
    buffer->sampleRate = rate;
    buffer->numChannels = audio.getNumChannels();
    buffer->numSamples = audio.getNumSamples();
    buffer->audio = std::move (audio);
    buffer->recipe = recipe;
    return buffer;
}
} // namespace

void KelvoProcessor::runSampleLoader()
{
    while (! sampleLoader.threadShouldExit())
    {
        LoadJob job;
        bool anyMissing = false;
        if (! pickLoadJob (job, anyMissing))
        {
            runLoaderIdleStep (anyMissing);
            continue;
        }

        if (job.ref.recipe.isNotEmpty())
            serveRecipeJob (job);
        else if (job.ref.path.isEmpty() && job.ref.rel.isEmpty())
            installSample (job.slot, nullptr, job.generation, SampleStatus::empty, {}, nullptr);
        else
            serveFileJob (job);
    }
}

bool KelvoProcessor::pickLoadJob (LoadJob& job, bool& anyMissing)
{
    const juce::ScopedLock lock (slots.loaderLock);
    for (int s = 0; s < kNumTracks; ++s)
    {
        if (slots.slotRequestGen[s] != slots.slotLoadedGen[s])
        {
            job.slot = s;
            job.generation = slots.slotRequestGen[s];
            job.ref = slots.slotRefs[s];
            return true;
        }
    }

    // Signalled under the same lock every new request resets it under: a waiter that sees it knows
    // that every request made before has been served.
    const auto& statuses = slots.slotStatus;
    anyMissing = std::find (std::begin (statuses), std::end (statuses), SampleStatus::missing) != std::end (statuses);
    slots.samplesSettled.signal();
    return false;
}

void KelvoProcessor::serveRecipeJob (const LoadJob& job)
{
    auto audio = SampleBank::renderRecipe (job.ref.recipe, 1.0, 0.0);
    if (audio.getNumSamples() == 0)
    {
        installSample (job.slot, nullptr, job.generation, SampleStatus::failed, kNotRecipe, nullptr);
        return;
    }
    auto buffer = makeBuffer (std::move (audio), SampleBank::kTargetRate, job.ref.recipe);
    SampleBank::attachFM (*buffer, job.ref.recipe, 1.0);
    installSample (job.slot, buffer, job.generation, SampleStatus::ready, {}, nullptr);
}

void KelvoProcessor::serveFileJob (const LoadJob& job)
{
    const auto presets = SampleBank::presetsFolder();
    const auto moves = SampleBank::readLibrary().moves;

    auto found = job.ref.resolveDirect (presets, moves);
    if (found == juce::File() && job.ref.size >= 1)
        found = searchByWalking (job.ref);

    if (found == juce::File())
    {
        installSample (job.slot, nullptr, job.generation, SampleStatus::missing, {}, nullptr);
        return;
    }

    auto decoded = SampleBank::decode (found, job.ref.crop);
    if (decoded.title.isNotEmpty())
    {
        const auto message = decoded.tooLong ? "Longer than " + juce::String ((int) SampleBank::kWindowSeconds) + " s"
                                             : decoded.detail;
        installSample (job.slot, nullptr, job.generation, SampleStatus::failed, message, nullptr);
        return;
    }

    auto buffer = makeBuffer (std::move (decoded.audio), decoded.sampleRate, decoded.recipe);
    if (decoded.recipe.isNotEmpty())
        SampleBank::attachFM (*buffer, decoded.recipe, 1.0);
    // The slot's reference now records where the file is: new path, new rel, its size.
    const auto resolved = SampleRef::fromFile (found, presets, job.ref.crop);
    installSample (job.slot, buffer, job.generation, SampleStatus::ready, {}, &resolved);
}

void KelvoProcessor::runLoaderIdleStep (bool anyMissing)
{
    // Replaced buffers die here once nobody else holds them, so the audio thread never frees one.
    for (int i = slots.retiredBuffers.size(); --i >= 0;)
        if (slots.retiredBuffers.getObjectPointerUnchecked (i)->getReferenceCount() == 1)
            slots.retiredBuffers.remove (i);

    const int waitMs = (anyMissing || ! slots.retiredBuffers.isEmpty()) ? kIdleRecheckMs : -1;
    const bool woken = sampleLoader.wait (waitMs);
    if (anyMissing && ! woken && ! sampleLoader.threadShouldExit())
        retryMissingSlots();
}

void KelvoProcessor::retryMissingSlots()
{
    const auto presets = SampleBank::presetsFolder();
    const auto moves = SampleBank::readLibrary().moves;

    for (int s = 0; s < kNumTracks && ! sampleLoader.threadShouldExit(); ++s)
    {
        SampleRef ref;
        {
            const juce::ScopedLock lock (slots.loaderLock);
            if (slots.slotStatus[s] != SampleStatus::missing)
                continue;
            ref = slots.slotRefs[s];
        }
        // Only the file's own places are tried here; the walk through the search roots is left to
        // a new request.
        if (ref.isEmpty() || ref.resolveDirect (presets, moves) == juce::File())
            continue;

        const juce::ScopedLock lock (slots.loaderLock);
        if (slots.slotStatus[s] == SampleStatus::missing && SampleRef::sameSound (slots.slotRefs[s], ref))
        {
            ++slots.slotRequestGen[s];
            slots.slotStatus[s] = SampleStatus::loading;
            slots.samplesSettled.reset();
        }
    }
}
