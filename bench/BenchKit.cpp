/*
 * Prepares a KelvoProcessor for timing with tones computed in memory and fixed effect settings.
 * ScratchHome changes the process environment, so it is built before the processor and destroyed
 * after it, because its destructor deletes the folder. fillEveryTrack then installs the tones
 * itself with the loader thread stopped, and turnEveryEffectOn sends parameters through setParam
 * but writes the EQ curve straight into the shared atomics.
 */
#include "BenchKit.h"
#include "Bench.h"
#include <cstdlib>
#include <unistd.h>

namespace
{
SampleBuffer::Ptr benchSound (int track)
{
    // The pitch grows with the square of the track number, 60 Hz on track 0 and 3840 Hz on track
    // 7, while the length falls from 0.8 s to 0.24 s. Even tracks are mono and odd ones stereo, so
    // both layouts get played.
    const double hz = 60.0 * (1 + track) * (1 + track);
    const int length = (int) (kBenchRate * (0.8 - 0.08 * track));
    const int channels = 1 + track % 2;
    SampleBuffer::Ptr sound = new SampleBuffer();
    sound->audio.setSize (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            sound->audio.setSample (
                c, i,
                0.8f * (float) (std::sin (juce::MathConstants<double>::twoPi * hz * i / kBenchRate + c) *
                                std::exp (-6.0 * i / length)));
    sound->numChannels = channels;
    sound->numSamples = length;
    sound->sampleRate = kBenchRate;
    return sound;
}
} // namespace

void setParam (KelvoProcessor& kelvo, const juce::String& id, float value)
{
    auto* p = kelvo.parameters.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

ScratchHome::ScratchHome()
{
    // mkdtemp writes the chosen name over the Xs, so this must be a writable array. If it returns
    // null, the environment stays as it was.
    char pattern[] = "/tmp/kelvo-bench-home-XXXXXX";
    if (const char* made = ::mkdtemp (pattern))
    {
        folder = juce::File (made);
        ::setenv ("HOME", made, 1);
        ::setenv ("XDG_CONFIG_HOME", (folder.getFullPathName() + "/.config").toRawUTF8(), 1);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
    }
}

ScratchHome::~ScratchHome() { folder.deleteRecursively(); }

void fillEveryTrack (KelvoProcessor& kelvo)
{
    kelvo.sampleLoader.stopThread (2000);
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        // The request number is read under the loader's lock and handed to installSample as the
        // current one for this slot.
        juce::uint32 generation;
        {
            const juce::ScopedLock lock (kelvo.slots.loaderLock);
            generation = kelvo.slots.slotRequestGen[t];
        }
        kelvo.installSample (t, benchSound (t), generation, KelvoProcessor::SampleStatus::ready, {}, nullptr);
        // Only tracks with an empty default pattern get steps: every fourth bit, shifted by track,
        // so track 5 gets 0x22222222.
        if (PatternModel::kDefaultPattern[t] == 0)
            kelvo.pattern.activeMask[t].store (0x11111111u << (t % 4));
    }
}

void turnEveryEffectOn (KelvoProcessor& kelvo)
{
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
    {
        const juce::String n (t);
        setParam (kelvo, "eq" + n, 1.0f);
        auto& eq = kelvo.effects.trackEq[t];
        eq.hp.store (40.0f), eq.lp.store (16000.0f), eq.bellCount.store (2);
        eq.freq[0].store (200.0f), eq.gain[0].store (3.0f), eq.freq[1].store (5000.0f), eq.gain[1].store (-2.0f);
        // The version goes up after the values are stored, so a thread that sees the new number
        // also sees the new curve.
        eq.version.fetch_add (1);
        setParam (kelvo, "drive" + n, 0.4f);
        setParam (kelvo, "delay" + n, 0.3f);
        setParam (kelvo, "reverb" + n, 0.3f);
    }
    setParam (kelvo, "compOn", 1.0f);
    setParam (kelvo, "comp", 0.5f);
    setParam (kelvo, "masterDrive", 0.3f);
    setParam (kelvo, "masterFdbk", 0.3f);
}
