#include "Bench.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <juce_events/juce_events.h>
#include "processor/PluginProcessor.h"

namespace
{
constexpr int kPolls = 200;

// Locks on every other step of every track, so the snapshot carries full-length lists.
void fillPatterns (KelvoProcessor& p)
{
    for (int t = 0; t < KelvoProcessor::kNumTracks; ++t)
        for (int s = 0; s < KelvoProcessor::kNumSteps; s += 2)
        {
            auto d = p.pattern.getStepData (t, s);
            d.on = true;
            d.locks[0] = (float) (s % 12);
            d.eq[2] = 1000.0f + (float) s;
            p.pattern.setStepData (t, s, d);
        }
}

template <typename Work>
double millisecondsPer (int count, Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
        work (i);
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() / count;
}
} // namespace

void runUndoBenches (const char* filter)
{
    const auto wanted = [filter] (const char* name) { return std::strncmp (name, filter, std::strlen (filter)) == 0; };
    if (! wanted ("undo_poll_ms") && ! wanted ("undo_edit_and_revert_ms"))
        return;

    const juce::ScopedJuceInitialiser_GUI framework;
    KelvoProcessor kelvo;
    fillPatterns (kelvo);
    auto* level = kelvo.parameters.getParameter ("level2");
    kelvo.undoWatch (true);

    // One editor poll: a snapshot of the complete state compared with the last one and the baseline.
    if (wanted ("undo_poll_ms"))
        std::printf ("undo_poll_ms=%.3f\n", millisecondsPer (kPolls, [&] (int) { kelvo.undoWatch (true); }));

    // A settled edit and its undo: the poll that records the step, then the merge and the apply.
    if (! wanted ("undo_edit_and_revert_ms"))
        return;
    const double undo = millisecondsPer (kPolls / 4,
                                         [&] (int i)
                                         {
                                             level->setValueNotifyingHost ((float) (i % 10) / 10.0f + 0.05f);
                                             kelvo.undoWatch (true);
                                             kelvo.undoWatch (true);
                                             kelvo.performUndo();
                                         });
    std::printf ("undo_edit_and_revert_ms=%.3f\n", undo);
}
