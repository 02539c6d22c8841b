/*
 * Streams float audio into a temporary file and puts it in the target's place only in finish(), so
 * a render that fails while writing does not replace the target. A null writer marks an object
 * that has failed or is finished: write() and finish() then return false.
 */
#include "host/WavFile.h"

namespace
{
constexpr int kBitsPerSample = 32; // written as float
// A long render goes to the disk in large pieces: each system call costs more than the copy it makes.
constexpr size_t kWriteBufferBytes = 1 << 20;
} // namespace

// Members are initialised in declaration order, and status and error read from file, so file has
// to be declared ahead of them.
WavFileWriter::WavFileWriter (const juce::File& targetFile, double sampleRate, int numChannels)
        : target (targetFile), file (targetFile), status (file.getStatus()), error (file.getError())
{
    if (! file.isReady())
        return;
    auto stream = std::make_unique<juce::FileOutputStream> (file.getTemporary(), kWriteBufferBytes);
    if (! stream->openedOk())
    {
        fail ("cannot write " + target.getFullPathName());
        return;
    }
    juce::WavAudioFormat wav;
    // createWriterFor takes ownership of the stream only when it succeeds; on failure the
    // unique_ptr still has to delete it.
    writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, kBitsPerSample, {}, 0));
    if (writer == nullptr)
    {
        fail ("cannot write a WAV file at " + target.getFullPathName());
        return;
    }
    stream.release(); // the writer owns it now
}

bool WavFileWriter::fail (const juce::String& message)
{
    writer.reset();
    status = platform::ReplacingFile::Status::failed;
    error = message;
    return false;
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& audio, int numSamples)
{
    if (writer == nullptr)
        return false;
    if (! writer->writeFromAudioSampleBuffer (audio, 0, numSamples))
        return fail ("cannot write " + target.getFullPathName());
    return true;
}

bool WavFileWriter::finish()
{
    if (writer == nullptr)
        return false;
    // The header's lengths are written as the writer closes its stream.
    const bool flushed = writer->flush();
    // Closes the stream before commit(), which needs the complete file, header included.
    writer.reset();
    if (! flushed || ! file.commit())
        return fail (file.getError().isNotEmpty() ? file.getError() : "cannot write " + target.getFullPathName());
    status = platform::ReplacingFile::Status::committed;
    return true;
}

platform::ReplacingFile::Status writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio,
                                               double sampleRate, juce::String& error)
{
    WavFileWriter wav (file, sampleRate, audio.getNumChannels());
    // A failure in the constructor needs no test of its own: write() then returns false, and
    // getStatus() still tells a refusal from a failure.
    if (! wav.write (audio, audio.getNumSamples()) || ! wav.finish())
    {
        error = wav.getError();
        return wav.getStatus();
    }
    return platform::ReplacingFile::Status::committed;
}
