#include "synthesis/SynthWorker.h"

#include "synthesis/DrumRecipe.h"
#include "synthesis/DrumRender.h"
#include "synthesis/Generator.h"
#include "synthesis/ParamSpec.h"
#include "synthesis/SoundTweak.h"
#include "synthesis/StyleForKind.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>

namespace
{
// The texture odds of MAKE NEW: a little under half the sounds dry, seeds with a floor of their own
// keep it half the time.
constexpr drum::TextureOdds kMakeNewOdds { 0.45, 0.5, 0.4, 0.3, 0.2 };

constexpr float kRenderRate = 48000.0f;

// The count of running workers, with the signal their ends give.
struct WorkerCount
{
    std::mutex lock;
    std::condition_variable finished;
    int running = 0;
};

// Never destroyed: a worker still running while the program ends must find it intact.
WorkerCount& workers()
{
    static auto* count = new WorkerCount;
    return *count;
}

void workerStarted()
{
    auto& w = workers();
    const std::lock_guard<std::mutex> hold (w.lock);
    ++w.running;
}

void workerFinished()
{
    auto& w = workers();
    const std::lock_guard<std::mutex> hold (w.lock);
    --w.running;
    w.finished.notify_all();
}

bool isRenderable (const drum::Sound& sound)
{
    return sound.kind >= 0 && sound.kind < drum::kKindCount &&
           sound.values.size() == drum::specs (sound.kind, sound.version).size();
}

void post (SynthResult result)
{
    juce::MessageManager::callAsync ([result = std::move (result)] { synthInstall (result); });
}
} // namespace

SynthResult synthesize (const SynthRequest& request)
{
    std::mt19937 rng (request.seed);
    const auto& style = drum::style (request.kind);
    const auto sound = request.vary ? drum::tweak (style, request.current, rng)
                                    : drum::generate (style, rng, kMakeNewOdds);

    SynthResult result;
    result.editor = request.editor;
    result.track = request.track;
    result.recipe = drum::toRecipe (sound);
    result.valid = isRenderable (sound);
    result.name = sound.name;
    if (result.valid)
        result.seconds = static_cast<float> (drum::render (sound).getNumSamples()) / kRenderRate;
    return result;
}

void synthWorker (SynthRequest request) { post (synthesize (request)); }

void synthInstall (const SynthResult& result)
{
    if (auto* receiver = dynamic_cast<SynthReceiver*> (result.editor.getComponent()))
        receiver->installSynthResult (result);
}

void launchSynthWorker (SynthRequest request)
{
    SynthResult refused;
    refused.editor = request.editor;
    refused.track = request.track;

    workerStarted();
    const bool started = juce::Thread::launch (
        [request]() mutable
        {
            // The request's sound and names are released inside synthWorker, before the count drops; after
            // that only the thread's own ending runs.
            synthWorker (std::move (request));
            workerFinished();
        });
    if (started)
        return;

    workerFinished();
    post (std::move (refused));
}

int runningSynthWorkers()
{
    auto& w = workers();
    const std::lock_guard<std::mutex> hold (w.lock);
    return w.running;
}

bool waitForSynthWorkers (int limitMs)
{
    auto& w = workers();
    std::unique_lock<std::mutex> hold (w.lock);
    return w.finished.wait_for (hold, std::chrono::milliseconds (limitMs), [&w] { return w.running == 0; });
}
