#include <gtest/gtest.h>
#include "processor/DottedDelay.h"
#include "support/Signals.h"

using namespace kelvotest;

namespace
{
constexpr int kSettle = 14400; // 0.3 s: the delay time's 250 ms glide is over
constexpr float kImpulse = 0.01f;

struct DelayRig
{
    DelayFxSettings settings;
    DottedDelay delay;
    double bpm = 120.0;

    explicit DelayRig (double tempo = 120.0, float amount = 1.0f) : bpm (tempo)
    {
        delay.prepare (kTestRate, amount, bpm, simd::activeInstructionSet());
    }

    // Runs the send through the delay in blocks; a null right runs a one-channel send.
    void run (std::vector<float>& left, std::vector<float>* right = nullptr, int block = kTestBlock)
    {
        inBlocks (left, right, block,
                  [&] (float* l, float* r, int n)
                  {
                      float* channels[2] = { l, r };
                      juce::AudioBuffer<float> view (channels, r != nullptr ? 2 : 1, n);
                      delay.process (view, bpm, &settings);
                  });
    }

    // An impulse after the settle time; returns the output from the impulse on.
    std::vector<float> impulseResponse (int length, std::vector<float>* rightOut = nullptr)
    {
        std::vector<float> left ((size_t) (kSettle + length), 0.0f);
        left[kSettle] = kImpulse;
        std::vector<float> right = left;
        run (left, rightOut != nullptr ? &right : nullptr);
        if (rightOut != nullptr)
            *rightOut = std::vector<float> (right.begin() + kSettle, right.end());
        return std::vector<float> (left.begin() + kSettle, left.end());
    }
};

// The echo's first sample: everything before it is silent, apart from the faded send itself.
int echoOnset (const std::vector<float>& response) { return firstAbove (response, 1, 1.0e-12f); }
} // namespace

TEST (DottedDelay, SyncedEchoLandsAtTheDivisionsSamplePosition)
{
    struct Case
    {
        float beats;
        double bpm;
        int samples;
    };
    const Case cases[] = {
        { 0.75f, 120.0, 18000 }, // the default dotted eighth
        { 1.0f, 120.0, 24000 },
        { 0.5f, 90.0, 16000 },
        { DelayFxSettings::kDivisionBeats[6], 120.0, 8000 }, // eighth triplet
        { 2.0f, 150.0, 38400 },
    };
    for (const auto& c : cases)
    {
        DelayRig rig (c.bpm);
        rig.settings.beats = c.beats;
        EXPECT_EQ (echoOnset (rig.impulseResponse (c.samples + 100)), c.samples) << c.beats << " at " << c.bpm;
    }
}

TEST (DottedDelay, TimeFollowsTempoAndLineLimits)
{
    struct Case
    {
        bool sync;
        float beats, ms;
        double bpm;
        int samples;
    };
    const Case cases[] = {
        { true, 1.0f, 0.0f, 2000.0, 2882 }, // tempo counts as 999 BPM: 2,882.9 samples
        { true, 1.0f, 0.0f, 10.0, 96000 },  // as 20 BPM: 3 s, longer than the 2 s lines hold
        { false, 0.0f, 375.0f, 120.0, 18000 },  { false, 0.0f, 0.0f, 120.0, 1 }, // never shorter than one sample
        { false, 0.0f, 5000.0f, 120.0, 96000 },
    };
    for (const auto& c : cases)
    {
        DelayRig rig (c.bpm);
        rig.settings.sync = c.sync;
        rig.settings.beats = c.beats;
        rig.settings.timeMs = c.ms;
        EXPECT_EQ (echoOnset (rig.impulseResponse (c.samples + 100)), c.samples)
            << (c.sync ? "synced at " : "free at ") << c.bpm << " BPM, " << c.ms << " ms";
    }
}

TEST (DottedDelay, FeedbackSetsTheSecondEchosLevel)
{
    // Echo 2 comes off the other line: left and right swap their shares, so the sum of both sides'
    // energy compares the echoes fairly.
    const int d = 18000, window = 2400;
    const auto echoEnergy = [&] (const std::vector<float>& l, const std::vector<float>& r, int at)
    { return energy (l.data() + at - 10, window) + energy (r.data() + at - 10, window); };

    for (float feedback : { 0.0f, 0.3f, 0.52f, 0.9f, 1.5f })
    {
        DelayRig rig;
        rig.settings.feedback = feedback;
        std::vector<float> right;
        const auto left = rig.impulseResponse (2 * d + window, &right);
        const double ratio = std::sqrt (echoEnergy (left, right, 2 * d) / echoEnergy (left, right, d));
        EXPECT_NEAR (ratio, std::min (feedback, 0.99f), 0.01) << feedback;
    }
}

TEST (DottedDelay, EchoesAlternateBetweenTheSides)
{
    // Odd echoes come from line A: whole on the left, 0.8 on the right, 0.9 on a one-channel send;
    // even echoes from line B the other way round. The two sides' diffusers differ in length but
    // keep the energy, so the sides compare by energy and the one-channel send sample by sample.
    DelayRig stereo, mono;
    const int d = 18000, window = 2400;
    std::vector<float> right;
    const auto left = stereo.impulseResponse (2 * d + window, &right);
    const auto alone = mono.impulseResponse (2 * d + window);
    ASSERT_EQ (echoOnset (left), d);
    for (int i = d; i < d + window; ++i)
        ASSERT_NEAR (alone[(size_t) i], 0.9f * left[(size_t) i], 1.0e-6f * kImpulse) << i;

    const auto level = [] (const std::vector<float>& x, int at) { return rms (x.data() + at, window); };
    EXPECT_NEAR (level (right, d) / level (left, d), 0.8, 0.002);
    EXPECT_NEAR (level (left, 2 * d) / level (right, 2 * d), 0.8, 0.002);
    EXPECT_GT (level (right, 2 * d), 0.1 * level (right, d));
}

TEST (DottedDelay, SendsOwnSignalFadesOutOverTwentyMilliseconds)
{
    DelayRig rig (120.0, 0.0f);
    std::vector<float> x (4800, 0.5f);
    rig.run (x);
    EXPECT_GT (x[0], 0.49f);
    EXPECT_LT (std::abs (x[1000]), 1.0e-6f);
    EXPECT_LT (std::abs (x[4799]), 1.0e-6f);
}

TEST (DottedDelay, InputLevellerRecoversAfterALoudPassage)
{
    // A quiet burst after seconds of a loud, low send must echo as it would through a fresh delay.
    const auto burstEcho = [] (bool loudBefore)
    {
        DelayRig rig;
        rig.settings.sync = false;
        rig.settings.timeMs = 100.0f;
        rig.settings.feedback = 0.0f;
        auto before = loudBefore ? sine (120.0, 96000, 1.0f) : std::vector<float> (96000, 0.0f); // 2 s at full scale
        rig.run (before);
        std::vector<float> silence (480000, 0.0f); // 10 s
        rig.run (silence);
        auto burst = sine (1000.0, 24000, 0.05f);
        burst.resize (24000 + 9600, 0.0f);
        rig.run (burst);
        return burst;
    };
    const auto fresh = burstEcho (false), recovered = burstEcho (true);
    double peak = 0.0, worst = 0.0;
    for (size_t i = 0; i < fresh.size(); ++i)
    {
        peak = std::max (peak, (double) std::abs (fresh[i]));
        worst = std::max (worst, (double) std::abs (fresh[i] - recovered[i]));
    }
    EXPECT_GT (peak, 0.01);
    EXPECT_LT (worst, 1.0e-3 * peak);
}

TEST (DottedDelay, SilenceAfterTheLastEchoChangesNothingOfWhatComesNext)
{
    // Without feedback an impulse gives one echo; once the echo, its DC blocking and the band have
    // died away (denormals flushed, as in the audio callback) the delay rests on silence. A second
    // impulse then comes back exactly as the first did.
    juce::ScopedNoDenormals noDenormals;
    DelayRig rig;
    rig.settings.feedback = 0.0f;
    const auto first = rig.impulseResponse (24000);
    ASSERT_EQ (echoOnset (first), 18000);

    std::vector<float> quiet ((size_t) (6 * 48000), 0.0f);
    rig.run (quiet);
    for (size_t i = quiet.size() - 48000; i < quiet.size(); ++i)
        ASSERT_EQ (quiet[i], 0.0f) << i;

    std::vector<float> second (24000, 0.0f);
    second[0] = kImpulse;
    rig.run (second);
    EXPECT_EQ (second, first);
}

TEST (DottedDelay, BlocksOfOneSampleGiveTheSameBitsAsLongBlocks)
{
    // The echoes are read ahead of their writes in runs no longer than the delay; a block of one
    // sample reads and writes one sample at a time. Delays of a few samples, and glides through
    // them, must come out the same either way, in stereo and in mono.
    struct Case
    {
        float fromMs, toMs, feedback;
        bool stereo;
    };
    const Case cases[] = { { 0.02f, 0.02f, 0.9f, true },                               // the one-sample floor
                           { 0.05f, 0.05f, 0.9f, true },                               // two and a half samples
                           { 0.3f, 0.3f, 0.7f, false },  { 0.04f, 30.0f, 0.8f, true }, // gliding up from the floor
                           { 20.0f, 0.06f, 0.8f, true },                               // gliding down onto it
                           { 20.0f, 0.06f, 0.8f, false } };
    for (const auto& c : cases)
    {
        std::vector<float> outputs[2][2];
        for (int pass = 0; pass < 2; ++pass)
        {
            DelayRig rig;
            rig.settings.sync = false;
            rig.settings.feedback = c.feedback;
            rig.settings.timeMs = c.fromMs;
            // The first part outlasts the glide from the prepared time, so the second starts on fromMs.
            constexpr int kFirst = kSettle, kSecond = 6000;
            std::vector<float> left = noise (kFirst + kSecond, 0.5f, 11), right = noise (kFirst + kSecond, 0.5f, 12);
            const int block = pass == 0 ? 1 : 373;
            std::vector<float> head (left.begin(), left.begin() + kFirst),
                headRight (right.begin(), right.begin() + kFirst);
            std::vector<float> tail (left.begin() + kFirst, left.end()),
                tailRight (right.begin() + kFirst, right.end());
            rig.run (head, c.stereo ? &headRight : nullptr, block);
            rig.settings.timeMs = c.toMs;
            rig.run (tail, c.stereo ? &tailRight : nullptr, block);
            head.insert (head.end(), tail.begin(), tail.end());
            headRight.insert (headRight.end(), tailRight.begin(), tailRight.end());
            outputs[pass][0] = head;
            outputs[pass][1] = headRight;
        }
        EXPECT_EQ (outputs[0][0], outputs[1][0]) << c.fromMs << " to " << c.toMs;
        if (c.stereo)
            EXPECT_EQ (outputs[0][1], outputs[1][1]) << c.fromMs << " to " << c.toMs;
    }
}

TEST (DottedDelay, LoneSampleAnywhereInASilentBlockWakesTheDelay)
{
    // A resting delay looks at each new block's send to tell silence; a single sample at any place
    // in an odd-length block, the last places included, must still come back as an echo.
    constexpr int kOddBlock = 255;
    for (int place : { 0, 1, 250, 251, 252, 253, 254 })
    {
        DelayRig rig;
        const int at = kOddBlock * 60 + place; // after the settle time, the delay resting
        std::vector<float> left ((size_t) (at + 18100), 0.0f);
        left[(size_t) at] = kImpulse;
        rig.run (left, nullptr, kOddBlock);
        EXPECT_EQ (echoOnset (std::vector<float> (left.begin() + at, left.end())), 18000) << place;
    }
}
