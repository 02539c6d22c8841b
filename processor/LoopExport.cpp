/*
 * Renders a job's loops one after another through the processor and writes them as WAV files into
 * a fresh folder. A failed file yields an empty path and the run goes on, while a stop request
 * ends it with false.
 */
#include "processor/LoopExport.h"
#include "platform/FreshFolder.h"
#include "processor/PluginProcessor.h"
#include <juce_audio_formats/juce_audio_formats.h>

namespace loopexport
{
namespace
{
constexpr int kStreamBufferBytes = 16384;
constexpr int kChannels = 2;
constexpr int kFloatBits = 32;

bool stopped (const std::function<bool()>& shouldStop) { return shouldStop != nullptr && shouldStop(); }
} // namespace

// Dots separate the time because a colon is not allowed in Windows file names.
juce::String folderName (juce::Time started) { return "Kelvo Export " + started.formatted ("%Y-%m-%d %H.%M.%S"); }

juce::String writeLoop (const juce::File& file, const juce::AudioBuffer<float>& loop, double sampleRate)
{
    // An existing file has to go first, since FileOutputStream would otherwise append to it.
    if (loop.getNumChannels() < kChannels || ! file.deleteFile())
        return {};
    auto stream = std::make_unique<juce::FileOutputStream> (file, kStreamBufferBytes);
    if (! stream->openedOk())
        return {};

    bool written = false;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, kChannels, kFloatBits, {}, 0));
        // The writer takes the stream over only when it was created; on failure the unique_ptr
        // still owns it. Leaving this block destroys the writer, which closes the file before its
        // path is returned or the file is deleted.
        if (writer != nullptr)
        {
            stream.release(); // the writer owns it now
            written = writer->writeFromAudioSampleBuffer (loop, 0, loop.getNumSamples()) && writer->flush();
        }
    }
    if (! written)
    {
        // Closes a stream no writer took, as an open file cannot be deleted on every platform.
        stream.reset();
        file.deleteFile();
        return {};
    }
    return file.getFullPathName();
}

bool run (KelvoProcessor& processor, const ExportJob& job, const juce::File& parent, juce::Time started,
          const std::function<bool()>& shouldStop, ExportFiles& files)
{
    files = {};
    const auto folder = platform::createFreshFolder (parent, folderName (started));
    files.folder = folder;
    const auto render = [&] (const juce::Array<int>& tracks, bool withMaster, const juce::String& name) -> juce::String
    {
        if (folder == juce::File())
            return {}; // nowhere to write: every file fails
        const auto loop = processor.renderLoop (tracks, withMaster, job.bpm, job.sampleRate, shouldStop);
        return loop.getNumSamples() > 0 ? writeLoop (folder.getChildFile (name), loop, job.sampleRate) : juce::String();
    };

    // Remembers the selected track's file from the loop below, so that it is rendered again only
    // if it was not among the playing tracks or failed there.
    juce::String currentPath;
    for (int t : job.tracks)
    {
        if (stopped (shouldStop))
            return false;
        const auto path = render ({ t }, false, job.trackFileName (t));
        if (path.isEmpty())
            continue;
        files.all.add (path);
        if (t == job.current)
            currentPath = path;
    }
    if (stopped (shouldStop))
        return false;

    // The selected track is written even when it does not play in the mix (muted, not soloed, no steps).
    if (currentPath.isEmpty())
        currentPath = render ({ job.current }, false, job.trackFileName (job.current));
    if (stopped (shouldStop))
        return false;

    if (! job.tracks.isEmpty())
        if (const auto path = render (job.tracks, true, job.mixFileName()); path.isNotEmpty())
            files.mix.add (path);
    // A stop during the mix may have left it out, so this last look keeps such a run from counting
    // as finished.
    if (stopped (shouldStop))
        return false;

    if (currentPath.isNotEmpty())
        files.current.add (currentPath);
    return true;
}
} // namespace loopexport
