// How many times faster than real time one FM voice renders on one core: stereo and mono, with the
// operators as wide as the processor allows and with the baseline instruction set.
#include "Bench.h"
#include "Timing.h"

#include "synthesis/DrumSound.h"
#include "synthesis/FMVoice.h"
#include "synthesis/ParamSpec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* kFigure = "fm_voice_realtime";
constexpr int kVoiceRounds = 6;
constexpr double kRoundSeconds = 0.4;

// A busy stereo sound: every operator modulating, feedback, a pitch drop, click and drive.
drum::FMPatch busyPatch (float coreWidth)
{
    drum::Sound sound;
    sound.kind = drum::kFm;
    sound.version = 1;
    const auto& schema = drum::specs (drum::kFm, 1);
    for (const auto& row : schema)
        sound.values.push_back (drum::rowDefault (row));

    const auto set = [&] (const char* id, float value)
    { sound.values[static_cast<size_t> (drum::findRow (schema, id))] = value; };
    set ("drop", 24.0f);
    set ("op3Index", 3.0f);
    set ("op4Index", 2.0f);
    set ("feedback", 0.4f);
    set ("decay", 1500.0f);
    set ("click", 0.6f);
    set ("drive", 0.4f);
    set ("lp", 9000.0f);
    set ("coreWidth", coreWidth);
    set ("seed", 4321.0f);
    return drum::fmPatch (sound);
}

// One voice rendered block by block, as the engine renders it, one note after the other.
void runFmVoice (const char* figure, float coreWidth, simd::InstructionSet instructionSet)
{
    const simd::ScopedInstructionSet chosen (instructionSet);
    const auto patch = busyPatch (coreWidth);
    drum::FMVoice voice;
    double sum = 0.0;
    double best = 0.0;
    double left[kBenchBlock], right[kBenchBlock];

    // The best of several rounds: the least disturbed one tells what the code itself costs.
    for (int round = 0; round < kVoiceRounds; ++round)
    {
        long samples = 0;
        const double begin = threadSeconds();
        double elapsed = 0.0;
        while (elapsed < kRoundSeconds)
        {
            voice.start (patch, kBenchRate, 0.0, 0.0, 1.0, 1.0, 0.0, simd::activeInstructionSet());
            while (voice.time < voice.length)
            {
                voice.render (left, right, nullptr, kBenchBlock);
                for (int i = 0; i < kBenchBlock; ++i)
                    sum += left[i] + right[i];
                samples += kBenchBlock;
            }
            elapsed = threadSeconds() - begin;
        }
        best = std::max (best, static_cast<double> (samples) / kBenchRate / elapsed);
    }

    // Looking at the sum keeps the optimiser from dropping the work.
    if (! std::isfinite (sum))
        std::printf ("fm_voice_not_finite=1\n");
    std::printf ("%s=%.1f\n", figure, best);
}
} // namespace

void runFmBenches (const char* filter)
{
    constexpr float kStereo = 0.7f, kMono = 0.0f;
    const struct
    {
        const char* figure;
        float coreWidth;
        simd::InstructionSet instructionSet;
    } figures[] = { { kFigure, kStereo, simd::InstructionSet::avx2 },
                    { "fm_voice_mono_realtime", kMono, simd::InstructionSet::avx2 },
                    { "fm_voice_baseline_realtime", kStereo, simd::InstructionSet::baseline },
                    { "fm_voice_mono_baseline_realtime", kMono, simd::InstructionSet::baseline } };
    for (const auto& f : figures)
        if (std::strncmp (f.figure, filter, std::strlen (filter)) == 0)
            runFmVoice (f.figure, f.coreWidth, f.instructionSet);
}
