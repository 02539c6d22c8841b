// The looper's history on one track: how many seconds of audio per second of work it records, and
// replays (a 1/32 segment with its wrap crossfade), at 48 kHz in 256-sample blocks.
#include "Bench.h"
#include "processor/LooperHistory.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr double kLooperSeconds = 120.0;

void printSecondsPerSecond (LooperState state, const char* name)
{
    juce::AudioBuffer<float> history (2, (int) (4.0 * kBenchRate));
    history.clear();
    std::vector<float> left (kBenchBlock), right (kBenchBlock);
    const int blocks = (int) (kLooperSeconds * kBenchRate / kBenchBlock);
    float sink = 0.0f;

    const auto began = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < kBenchBlock; ++i)
            left[(size_t) i] = right[(size_t) i] = (float) ((b * kBenchBlock + i) % 97) * 0.01f;
        looperHistory::process (state, history, (int64_t) b * kBenchBlock, kBenchRate, left.data(), right.data(),
                                kBenchBlock);
        sink += left[(size_t) (b % kBenchBlock)];
    }
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
    // The sink keeps the work from being optimised away; a broken run shows as a figure of 0.
    std::printf ("%s=%.0f\n", name, std::isfinite (sink) ? blocks * kBenchBlock / kBenchRate / elapsed : 0.0);
}
} // namespace

void runLooperBenches (const char* filter)
{
    const auto wanted = [filter] (const char* name) { return std::strncmp (name, filter, std::strlen (filter)) == 0; };

    if (wanted ("looper_record_realtime"))
        printSecondsPerSecond (LooperState(), "looper_record_realtime");

    if (wanted ("looper_replay_realtime"))
    {
        LooperState replaying;
        replaying.looping = true;
        replaying.base = 0;
        replaying.replayFrom = 3000;
        replaying.replayUntil = std::numeric_limits<int64_t>::max();
        replaying.captureLength = replaying.segment = 3000;
        replaying.gain = replaying.gainTarget = 0.84f;
        printSecondsPerSecond (replaying, "looper_replay_realtime");
    }
}
