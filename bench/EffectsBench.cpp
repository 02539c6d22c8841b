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
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr double kSeconds = 4.0; // audio rendered per figure

struct Signal
{
    std::vector<float> left, right;
    explicit Signal (unsigned seed) : left (kBlock), right (kBlock)
    {
        for (int i = 0; i < kBlock; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            left[(size_t) i] = 0.3f * ((float) (seed >> 8) / 8388608.0f - 1.0f);
            right[(size_t) i] = 0.5f * left[(size_t) i];
        }
    }
};

// Renders kSeconds of audio through work, one block at a time, and reports how many times faster
// than real time it ran: the best of three runs, since the machine may be busy with other work.
double timesRealTimeOnce (const std::function<void (float*, float*)>& work);

double timesRealTime (const std::function<void (float*, float*)>& work)
{
    double best = 0.0;
    for (int run = 0; run < 3; ++run)
        best = std::max (best, timesRealTimeOnce (work));
    return best;
}

double timesRealTimeOnce (const std::function<void (float*, float*)>& work)
{
    juce::ScopedNoDenormals noDenormals;
    const Signal source (7);
    std::vector<float> left (kBlock), right (kBlock);
    const int blocks = (int) (kSeconds * kRate / kBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        std::copy (source.left.begin(), source.left.end(), left.begin());
        std::copy (source.right.begin(), source.right.end(), right.begin());
        work (left.data(), right.data());
    }
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    return kSeconds / elapsed;
}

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
        ++eq.version;
        eqStage.prepare (kRate, 1.0f, simd::activeInstructionSet());
        tone.prepare (kRate);
        drive.prepare (kRate, 0.5f);
        delay.prepare (kRate, 0.5f, 120.0, simd::activeInstructionSet());
        reverb.prepare (kRate, simd::activeInstructionSet());
        for (auto* v : { dry, delaySend, reverbSend })
            v[0].resize (kBlock), v[1].resize (kBlock);
    }

    void process (float* l, float* r)
    {
        eqStage.process (l, r, kBlock, eq, true);
        std::copy (l, l + kBlock, dry[0].begin());
        std::copy (r, r + kBlock, dry[1].begin());
        tone.setTone (0.3f);
        tone.processPre (l, r, kBlock);
        drive.process (l, r, dry[0].data(), dry[1].data(), kBlock, 0.5f);
        tone.processPost (l, r, kBlock, 1.0f);
        for (int i = 0; i < kBlock; ++i)
        {
            delaySend[0][(size_t) i] = 0.5f * l[i], delaySend[1][(size_t) i] = 0.5f * r[i];
            reverbSend[0][(size_t) i] = 0.3f * l[i], reverbSend[1][(size_t) i] = 0.3f * r[i];
        }
        float* sendChannels[2] = { delaySend[0].data(), delaySend[1].data() };
        juce::AudioBuffer<float> sendView (sendChannels, 2, kBlock);
        delay.process (sendView, 120.0, &delayFx);
        reverb.process (reverbSend[0].data(), reverbSend[1].data(), kBlock, reverbFx);
        for (int i = 0; i < kBlock; ++i)
        {
            l[i] += delaySend[0][(size_t) i] + reverbSend[0][(size_t) i];
            r[i] += delaySend[1][(size_t) i] + reverbSend[1][(size_t) i];
        }
    }
};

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
        eqStage.prepare (kRate, 1.0f, simd::activeInstructionSet());
        comp.prepare (kRate);
        drive.prepare (kRate, 0.4f);
    }

    void process (float* l, float* r)
    {
        eqStage.process (l, r, kBlock, eq, true);
        comp.process (l, r, kBlock, 0.6f);
        for (int start = 0; start < kBlock; start += MasterDrive::kMaxChunk)
            drive.processChunk (l + start, r + start, MasterDrive::kMaxChunk, 0.4f, 0.5f, 0.3f);
    }
};

const char* benchFilter = "";

bool wanted (const char* name) { return std::strncmp (name, benchFilter, std::strlen (benchFilter)) == 0; }

void print (const char* name, double value) { std::printf ("%s=%.1f\n", name, value); }
} // namespace

void runEffectBenches (const char* filter)
{
    benchFilter = filter;
    if (wanted ("eq_stage_x_realtime"))
    {
        EqSettings settings;
        settings.hp = 60.0f, settings.lp = 12000.0f, settings.bellCount = 2, settings.gain[0] = 4.0f,
        settings.gain[1] = -3.0f;
        ++settings.version;
        EqStage stage;
        stage.prepare (kRate, 1.0f, simd::activeInstructionSet());
        print ("eq_stage_x_realtime",
               timesRealTime ([&] (float* l, float* r) { stage.process (l, r, kBlock, settings, true); }));
    }
    if (wanted ("drive_x_realtime"))
    {
        AsymmetricDrive drive;
        DriveTone tone;
        drive.prepare (kRate, 0.5f);
        tone.prepare (kRate);
        std::vector<float> dryL (kBlock), dryR (kBlock);
        print ("drive_x_realtime", timesRealTime (
                                       [&] (float* l, float* r)
                                       {
                                           std::copy (l, l + kBlock, dryL.begin());
                                           std::copy (r, r + kBlock, dryR.begin());
                                           tone.setTone (0.3f);
                                           tone.processPre (l, r, kBlock);
                                           drive.process (l, r, dryL.data(), dryR.data(), kBlock, 0.5f);
                                           tone.processPost (l, r, kBlock, 1.0f);
                                       }));
    }
    if (wanted ("dotted_delay_x_realtime"))
    {
        DelayFxSettings settings;
        DottedDelay delay;
        delay.prepare (kRate, 0.5f, 120.0, simd::activeInstructionSet());
        print ("dotted_delay_x_realtime", timesRealTime (
                                              [&] (float* l, float* r)
                                              {
                                                  float* channels[2] = { l, r };
                                                  juce::AudioBuffer<float> view (channels, 2, kBlock);
                                                  delay.process (view, 120.0, &settings);
                                              }));
    }
    if (wanted ("room_reverb_x_realtime"))
    {
        ReverbFxSettings settings;
        RoomReverb reverb;
        reverb.prepare (kRate, simd::activeInstructionSet());
        print ("room_reverb_x_realtime",
               timesRealTime ([&] (float* l, float* r) { reverb.process (l, r, kBlock, settings); }));
    }
    if (wanted ("master_chain_x_realtime"))
    {
        MasterEffects master;
        print ("master_chain_x_realtime", timesRealTime ([&] (float* l, float* r) { master.process (l, r); }));
    }
    if (wanted ("all_effects_8_tracks_x_realtime"))
    {
        std::vector<std::unique_ptr<TrackEffects>> tracks;
        for (int t = 0; t < 8; ++t)
            tracks.push_back (std::make_unique<TrackEffects>());
        MasterEffects master;
        std::vector<float> sumL (kBlock), sumR (kBlock), trackL (kBlock), trackR (kBlock);
        print ("all_effects_8_tracks_x_realtime", timesRealTime (
                                                      [&] (float* l, float* r)
                                                      {
                                                          std::fill (sumL.begin(), sumL.end(), 0.0f);
                                                          std::fill (sumR.begin(), sumR.end(), 0.0f);
                                                          for (auto& track : tracks)
                                                          {
                                                              std::copy (l, l + kBlock, trackL.begin());
                                                              std::copy (r, r + kBlock, trackR.begin());
                                                              track->process (trackL.data(), trackR.data());
                                                              for (int i = 0; i < kBlock; ++i)
                                                                  sumL[(size_t) i] += 0.125f * trackL[(size_t) i],
                                                                      sumR[(size_t) i] += 0.125f * trackR[(size_t) i];
                                                          }
                                                          master.process (sumL.data(), sumR.data());
                                                      }));
    }
}
