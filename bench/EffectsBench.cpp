// Speed of each effect alone and of a full set (eight tracks with every insert and send busy,
// plus the master chain), as multiples of real time at 48 kHz in 256-sample blocks.
#include "Bench.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <juce_audio_basics/juce_audio_basics.h>

#include "processor/AsymmetricDrive.h"
#include "processor/DottedDelay.h"
#include "processor/DriveTone.h"
#include "processor/EqStage.h"
#include "processor/MasterComp.h"
#include "processor/MasterDrive.h"
#include "processor/RoomReverb.h"

namespace
{
constexpr double kFigureSeconds = 4.0; // audio rendered per figure

// One block of repeatable stereo noise. The same seed gives the same samples, so figures from
// different runs are measured on identical input.
struct Signal
{
    std::vector<float> left, right;
    explicit Signal (unsigned seed) : left (kBenchBlock), right (kBenchBlock)
    {
        for (int i = 0; i < kBenchBlock; ++i)
        {
            // The unsigned arithmetic wraps by definition. The top 24 bits are scaled to the range
            // -1 up to just below 1, then to 0.3 of that: seed 7 becomes 1025555898, which gives
            // about -0.157 on the left and half of that on the right.
            seed = seed * 1664525u + 1013904223u;
            left[(size_t) i] = 0.3f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
            right[(size_t) i] = 0.5f * left[(size_t) i];
        }
    }
};

// Renders kFigureSeconds of audio through work, one block at a time, and reports how many times faster
// than real time it ran: the best of three runs, since the machine may be busy with other work.
double timesRealTimeOnce (const std::function<void (float*, float*)>& work);

// The effects belong to the caller and work only refers to them, so their state carries over from
// run to run. The second and third runs start with filters and tails already going, and the
// highest of the three results is kept.
double timesRealTime (const std::function<void (float*, float*)>& work)
{
    double best = 0.0;
    for (int run = 0; run < 3; ++run)
        best = std::max (best, timesRealTimeOnce (work));
    return best;
}

double timesRealTimeOnce (const std::function<void (float*, float*)>& work)
{
    // Decaying filters and feedback can sink into denormal numbers, which many processors handle
    // far more slowly. Flushing them to zero for this scope keeps that cost out of the figure.
    juce::ScopedNoDenormals noDenormals;
    const Signal source (7);
    std::vector<float> left (kBenchBlock), right (kBenchBlock);
    // 4 s at 48000 samples per second in blocks of 256 is exactly 750 blocks. A rate or block size
    // that doesn't divide evenly would render slightly less than the kFigureSeconds used in the
    // result below.
    const int blocks = (int) (kFigureSeconds * kBenchRate / kBenchBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        // work processes in place, so each block starts from a fresh copy of the noise. Without
        // it, one block's output would become the next one's input and the level would drift. The
        // copy is inside the timed part and counts towards every figure.
        std::copy (source.left.begin(), source.left.end(), left.begin());
        std::copy (source.right.begin(), source.right.end(), right.begin());
        work (left.data(), right.data());
    }
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // Audio seconds over wall-clock seconds: 4 s rendered in 0.02 s gives 200.
    return kFigureSeconds / elapsed;
}

// One track's whole chain with its own state and buffers, so that eight of them touch separate
// memory as eight tracks would. The constructor does the preparing and allocating, which keeps
// both out of the timed loop.
struct TrackEffects
{
    EqSettings eq;
    EqStage eqStage;
    DriveTone tone;
    AsymmetricDrive drive;
    DelayFxSettings delayFx;
    DottedDelay delay;
    ReverbFxSettings reverbFx;
    RoomReverb reverb;
    std::vector<float> dry[2], delaySend[2], reverbSend[2];

    TrackEffects()
    {
        eq.hp = 60.0f, eq.lp = 12000.0f, eq.bellCount = 2, eq.gain[0] = 4.0f, eq.gain[1] = -3.0f, eq.freq[1] = 4000.0f;
        // The version is raised after the fields are edited, marking these settings as changed
        // from the defaults.
        ++eq.version;
        eqStage.prepare (kBenchRate, 1.0f, simd::activeInstructionSet());
        tone.prepare (kBenchRate);
        // The 0.5 here and the 120.0 for the delay are the same values process passes for each
        // block, so the figure measures constant settings. Change both places together.
        drive.prepare (kBenchRate, 0.5f);
        delay.prepare (kBenchRate, 0.5f, 120.0, simd::activeInstructionSet());
        reverb.prepare (kBenchRate, simd::activeInstructionSet());
        // Each array decays to a pointer to its first vector, so v[0] and v[1] are the left and
        // right buffers. process writes through them without resizing, so they must hold a full
        // block before the first call.
        for (auto* v : { dry, delaySend, reverbSend })
            v[0].resize (kBenchBlock), v[1].resize (kBenchBlock);
    }

    // Runs EQ, then drive, then the two sends, all on l and r in place. Both pointers must hold
    // kBenchBlock samples.
    void process (float* l, float* r)
    {
        eqStage.process (l, r, kBenchBlock, eq, true);
        // The dry copy is taken after the EQ and before the tone stage, so drive receives the
        // equalised signal as it was before any drive processing.
        std::copy (l, l + kBenchBlock, dry[0].begin());
        std::copy (r, r + kBenchBlock, dry[1].begin());
        tone.setTone (0.3f);
        tone.processPre (l, r, kBenchBlock);
        drive.process (l, r, dry[0].data(), dry[1].data(), kBenchBlock, 0.5f);
        tone.processPost (l, r, kBenchBlock, 1.0f);
        for (int i = 0; i < kBenchBlock; ++i)
        {
            // The sends are taken after the drive. Delay and reverb each get their own scaled copy
            // because both work in place, and sharing one buffer would feed one effect into the
            // other.
            delaySend[0][(size_t) i] = 0.5f * l[i], delaySend[1][(size_t) i] = 0.5f * r[i];
            reverbSend[0][(size_t) i] = 0.3f * l[i], reverbSend[1][(size_t) i] = 0.3f * r[i];
        }
        float* sendChannels[2] = { delaySend[0].data(), delaySend[1].data() };
        // This buffer only refers to the send vectors: it allocates no sample memory, and what the
        // delay writes lands in delaySend.
        juce::AudioBuffer<float> sendView (sendChannels, 2, kBenchBlock);
        delay.process (sendView, 120.0, &delayFx);
        reverb.process (reverbSend[0].data(), reverbSend[1].data(), kBenchBlock, reverbFx);
        for (int i = 0; i < kBenchBlock; ++i)
        {
            // Whatever the effects left in the send buffers is added on top of the driven signal,
            // which itself stays at full level.
            l[i] += delaySend[0][(size_t) i] + reverbSend[0][(size_t) i];
            r[i] += delaySend[1][(size_t) i] + reverbSend[1][(size_t) i];
        }
    }
};

// The master chain, also used by the eight-track figure: EQ, compressor and drive in that order,
// each in place on the same two channels.
struct MasterEffects
{
    EqSettings eq;
    EqStage eqStage;
    MasterComp comp;
    MasterDrive drive;

    MasterEffects()
    {
        eq.hp = 30.0f, eq.bellCount = 1, eq.gain[0] = 2.0f;
        ++eq.version;
        eqStage.prepare (kBenchRate, 1.0f, simd::activeInstructionSet());
        comp.prepare (kBenchRate);
        drive.prepare (kBenchRate, 0.4f);
    }

    void process (float* l, float* r)
    {
        eqStage.process (l, r, kBenchBlock, eq, true);
        comp.process (l, r, kBenchBlock, 0.6f);
        // The drive takes at most kMaxChunk samples per call. Each call here passes a full chunk,
        // so kBenchBlock has to be a multiple of kMaxChunk, or the last call would run past the
        // end of the block.
        for (int start = 0; start < kBenchBlock; start += MasterDrive::kMaxChunk)
            drive.processChunk (l + start, r + start, MasterDrive::kMaxChunk, 0.4f, 0.5f, 0.3f);
    }
};

// Holds the caller's pointer, not a copy of the text, and is set at the start of runEffectBenches
// before any figure is matched.
const char* benchFilter = "";

void print (const char* name, double value) { std::printf ("%s=%.1f\n", name, value); }
} // namespace

// Each figure whose name begins with the filter builds its own effects, so no state passes between
// figures and the order doesn't matter. A filter of "d" runs both drive and dotted_delay.
void runEffectBenches (const char* filter)
{
    benchFilter = filter;
    if (startsWith ("eq_stage_x_realtime", benchFilter))
    {
        EqSettings settings;
        settings.hp = 60.0f, settings.lp = 12000.0f, settings.bellCount = 2, settings.gain[0] = 4.0f,
        settings.gain[1] = -3.0f;
        ++settings.version;
        EqStage stage;
        stage.prepare (kBenchRate, 1.0f, simd::activeInstructionSet());
        print ("eq_stage_x_realtime",
               timesRealTime ([&] (float* l, float* r) { stage.process (l, r, kBenchBlock, settings, true); }));
    }
    if (startsWith ("drive_x_realtime", benchFilter))
    {
        AsymmetricDrive drive;
        DriveTone tone;
        drive.prepare (kBenchRate, 0.5f);
        tone.prepare (kBenchRate);
        // Allocated outside the lambda so that the timed loop only copies into them.
        std::vector<float> dryL (kBenchBlock), dryR (kBenchBlock);
        print ("drive_x_realtime", timesRealTime (
                                       [&] (float* l, float* r)
                                       {
                                           // The drive needs the signal as it was before the tone
                                           // stage changes it in place, so this copy is part of
                                           // the figure, as it is in TrackEffects.
                                           std::copy (l, l + kBenchBlock, dryL.begin());
                                           std::copy (r, r + kBenchBlock, dryR.begin());
                                           tone.setTone (0.3f);
                                           tone.processPre (l, r, kBenchBlock);
                                           drive.process (l, r, dryL.data(), dryR.data(), kBenchBlock, 0.5f);
                                           tone.processPost (l, r, kBenchBlock, 1.0f);
                                       }));
    }
    if (startsWith ("dotted_delay_x_realtime", benchFilter))
    {
        DelayFxSettings settings;
        DottedDelay delay;
        delay.prepare (kBenchRate, 0.5f, 120.0, simd::activeInstructionSet());
        print ("dotted_delay_x_realtime", timesRealTime (
                                              [&] (float* l, float* r)
                                              {
                                                  // The delay takes an AudioBuffer, so the two raw
                                                  // channels are wrapped without copying and its
                                                  // output lands back in l and r.
                                                  float* channels[2] = { l, r };
                                                  juce::AudioBuffer<float> view (channels, 2, kBenchBlock);
                                                  delay.process (view, 120.0, &settings);
                                              }));
    }
    if (startsWith ("room_reverb_x_realtime", benchFilter))
    {
        ReverbFxSettings settings;
        RoomReverb reverb;
        reverb.prepare (kBenchRate, simd::activeInstructionSet());
        print ("room_reverb_x_realtime",
               timesRealTime ([&] (float* l, float* r) { reverb.process (l, r, kBenchBlock, settings); }));
    }
    if (startsWith ("master_chain_x_realtime", benchFilter))
    {
        MasterEffects master;
        print ("master_chain_x_realtime", timesRealTime ([&] (float* l, float* r) { master.process (l, r); }));
    }
    if (startsWith ("all_effects_8_tracks_x_realtime", benchFilter))
    {
        // The tracks are built once, before timing, and keep their state through all three runs.
        std::vector<std::unique_ptr<TrackEffects>> tracks;
        for (int t = 0; t < 8; ++t)
            tracks.push_back (std::make_unique<TrackEffects>());
        MasterEffects master;
        std::vector<float> sumL (kBenchBlock), sumR (kBenchBlock), trackL (kBenchBlock), trackR (kBenchBlock);
        print ("all_effects_8_tracks_x_realtime", timesRealTime (
                                                      [&] (float* l, float* r)
                                                      {
                                                          // The sums are added to below, so they are cleared
                                                          // for every block. Otherwise earlier blocks would
                                                          // pile up in them.
                                                          std::fill (sumL.begin(), sumL.end(), 0.0f);
                                                          std::fill (sumR.begin(), sumR.end(), 0.0f);
                                                          for (auto& track : tracks)
                                                          {
                                                              // Every track starts from the same noise. It works
                                                              // on a copy because process overwrites its input,
                                                              // and the next track still needs l and r untouched.
                                                              std::copy (l, l + kBenchBlock, trackL.begin());
                                                              std::copy (r, r + kBenchBlock, trackR.begin());
                                                              track->process (trackL.data(), trackR.data());
                                                              for (int i = 0; i < kBenchBlock; ++i)
                                                                  sumL[(size_t) i] += 0.125f * trackL[(size_t) i],
                                                                      sumR[(size_t) i] += 0.125f * trackR[(size_t) i];
                                                          }
                                                          // The master runs once per block, after all the
                                                          // tracks are summed. The mix stays in sumL and sumR
                                                          // and l and r are left as they came, since only the
                                                          // time is reported.
                                                          master.process (sumL.data(), sumR.data());
                                                      }));
    }
}
