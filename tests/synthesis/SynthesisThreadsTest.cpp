/*
 * Renders one fm recipe on four threads at once and again on the main thread, and requires
 * identical samples. Each render works on its own local sound and buffers, so a difference would
 * point to state shared inside the synthesis code.
 */
#include "synthesis/DrumRecipe.h"
#include "synthesis/Finishing.h"
#include "synthesis/FMVoice.h"
#include "synthesis/Texture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Everything one render of an fm recipe touches: the schemas, the reader, the voice, the texture and
// the finishing.
std::vector<float> renderRecipe (const juce::String& text)
{
    drum::Sound sound;
    // Unreadable text gives an empty result, which the emptiness check in the test turns into a
    // failure.
    if (! drum::fromRecipe (text, sound))
        return {};
    std::vector<double> left, right;
    drum::renderFMRaw (sound, 48000.0, left, right);
    const float texture[] = { 0.4f, 3000.0f, 300.0f, 60.0f, 0.5f, 0.7f, 0.5f };
    drum::addTexture (left, right, texture, 48000.0, 17.0f, simd::activeInstructionSet());
    const auto buffer = drum::finish (left, right);
    std::vector<float> samples;
    // The channels are laid end to end, so a single vector comparison covers all of them.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        samples.insert (samples.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + buffer.getNumSamples());
    return samples;
}

TEST (SynthesisThreads, RendersOnSeveralThreadsMatchARenderOnOne)
{
    const juce::String text =
        "kvdrum 1\nkind=fm\npitch=140\ndecay=250\nfeedback=0.3\ncoreWidth=0.5\nclick=0.4\nseed=5\n";

    constexpr int kThreads = 4;
    std::vector<std::vector<float>> results (kThreads);
    std::vector<std::thread> threads;
    // The results vector has its full size before any thread starts and each thread writes only
    // its own element, so no lock is needed. The index is captured by value because the loop goes
    // on changing it.
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back ([&results, &text, i] { results[static_cast<size_t> (i)] = renderRecipe (text); });
    for (auto& thread : threads)
        thread.join();

    // Rendered after the joins, so the threads make the first renders here and anything set up on
    // first use is set up while they compete.
    const auto reference = renderRecipe (text);
    ASSERT_FALSE (reference.empty());
    // Samples must be exactly equal; a tolerance could hide a small disturbance between threads.
    for (const auto& result : results)
        EXPECT_EQ (result, reference);
}
} // namespace
