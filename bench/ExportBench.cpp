// Loop export's speed. export_realtime: seconds of audio written per second of work by the export
// card's job for the default pattern with all eight tracks playing and every effect on (eight track
// files and the master mix at 48 kHz, written to a scratch folder). slicer_30s_ms: the median time
// the transient slicer takes over a 30-second stereo loop at 48 kHz with a hit on every eighth note
// of 120 BPM.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "Bench.h"
#include "BenchKit.h"
#include "processor/LoopExport.h"
#include "processor/TransientSlicer.h"

namespace
{
constexpr int kSlicerRuns = 15;
constexpr int kExportRuns = 3;

bool exportWanted (const char* name, const char* filter)
{
    // "export" names the whole group, the slicer's figure included.
    return std::strncmp (name, filter, std::strlen (filter)) == 0 || std::strcmp (filter, "export") == 0;
}

SampleBuffer::Ptr thirtySecondLoop()
{
    SampleBuffer::Ptr sound = new SampleBuffer();
    const int frames = (int) (30.0 * kBenchRate);
    const int eighth = (int) (0.25 * kBenchRate);
    sound->audio.setSize (2, frames);
    unsigned seed = 1;
    for (int i = 0; i < frames; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
        const float level = 0.8f * std::exp (-(i % eighth) / (0.02f * (float) kBenchRate)) + 0.01f;
        sound->audio.setSample (0, i, noise * level);
        sound->audio.setSample (1, i, -noise * level);
    }
    sound->numChannels = 2;
    sound->numSamples = frames;
    sound->sampleRate = kBenchRate;
    return sound;
}

double slicerMilliseconds()
{
    const auto sound = thirtySecondLoop();
    SliceSettings settings;
    double times[kSlicerRuns];
    size_t found = 0;
    for (auto& t : times)
    {
        const auto began = std::chrono::steady_clock::now();
        found += slicer::starts (*sound, settings, 120.0).size();
        t = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - began).count();
    }
    std::sort (std::begin (times), std::end (times));
    // A slicer that found nothing did not do the work being timed.
    return found > kSlicerRuns ? times[kSlicerRuns / 2] : 0.0;
}
// Seconds of audio written per second of work, the best of a few runs; 0 when files went missing.
double exportTimesRealTime()
{
    ScratchHome home;
    juce::ScopedJuceInitialiser_GUI framework;
    auto kelvo = std::make_unique<KelvoProcessor>();
    fillEveryTrack (*kelvo);
    turnEveryEffectOn (*kelvo);
    kelvo->setRateAndBufferSizeDetails (kBenchRate, 512);
    kelvo->prepareToPlay (kBenchRate, 512);

    const auto job = ExportJob::take (*kelvo);
    const double loopSeconds = kelvo->planLoop (job.tracks, true, job.bpm, job.sampleRate).loopSamples / kBenchRate;
    double best = 0.0;
    for (int run = 0; run < kExportRuns; ++run)
    {
        ExportFiles files;
        const auto began = std::chrono::steady_clock::now();
        loopexport::run (*kelvo, job, home.folder.getChildFile ("exports"), juce::Time::getCurrentTime(), {}, files);
        const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
        if (files.all.size() != KelvoProcessor::kNumTracks || files.mix.size() != 1)
            return 0.0;
        best = std::max (best, (files.all.size() + files.mix.size()) * loopSeconds / elapsed);
    }
    return best;
}
} // namespace

void runExportBenches (const char* filter)
{
    if (exportWanted ("export_realtime", filter))
        std::printf ("export_realtime=%.1f\n", exportTimesRealTime());
    if (exportWanted ("slicer_30s_ms", filter))
        std::printf ("slicer_30s_ms=%.2f\n", slicerMilliseconds());
}
