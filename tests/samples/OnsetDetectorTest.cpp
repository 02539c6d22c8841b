/*
 * Runs the onset detector over synthetic signals whose attacks sit at known samples. The expected
 * onsets lie one pre-roll before each attack and are held at 0 when that would be negative. The
 * table covers which attacks count, while the second test covers the extra onset placed before a
 * slow fade-in.
 */
#include <gtest/gtest.h>
#include "samples/OnsetDetector.h"
#include "support/TestSignals.h"

using namespace kelvotest;

namespace
{
constexpr int kPreRoll = 96; // 2 ms at 48 kHz
constexpr int kSecond = 48000;

std::vector<float> silentSignal (int length = kSecond) { return std::vector<float> ((size_t) length, 0.0f); }

std::vector<float> bursts (std::initializer_list<std::pair<int, double>> starts, int length = kSecond)
{
    auto x = silentSignal (length);
    int seed = 1;
    // Each burst takes the next seed, so two hits in one signal are not copies of the same noise.
    for (const auto& [start, amplitude] : starts)
        addNoiseBurst (x, start, amplitude, 0.02, 0.15, seed++);
    return x;
}
} // namespace

TEST (OnsetDetector, FindsAttacksAndSkipsWhatIsNotOne)
{
    struct Case
    {
        const char* name;
        std::vector<float> signal;
        std::vector<int> expected;
    };
    // The hat lifts the full band's energy by about 10 dB only, but the band above 2500 Hz from nothing.
    auto hatOverBass = sineWave (120.0, kSecond, 0.15);
    addNoiseBurst (hatOverBass, 24000, 0.6, 0.01, 0.05, 9);

    // An attack at 50 less the pre-roll of 96 would be -46, hence the expected 0. The close pair
    // is 1920 samples apart and merges into the first onset, while 9600 samples apart gives two.
    const Case cases[] = {
        { "silence has no onsets at all", silentSignal(), {} },
        { "a hit in silence sits 2 ms before it", bursts ({ { 24000, 1.0 } }), { 24000 - kPreRoll } },
        { "a sound from the first sample starts at 0", sineWave (300.0, kSecond), { 0 } },
        { "a hit within 3 ms of the start passes", bursts ({ { 50, 1.0 } }), { 0 } },
        { "attacks 40 ms apart give one onset",
          bursts ({ { 24000, 1.0 }, { 24000 + 1920, 1.0 } }),
          { 24000 - kPreRoll } },
        { "attacks 200 ms apart give two",
          bursts ({ { 12000, 1.0 }, { 21600, 1.0 } }),
          { 12000 - kPreRoll, 21600 - kPreRoll } },
        { "a hat over a bass rises above 2500 Hz", hatOverBass, { 0, 24000 - kPreRoll } },
        { "a hit under 2 % of the peak is dropped", bursts ({ { 9600, 1.0 }, { 33600, 0.015 } }), { 9600 - kPreRoll } },
    };
    for (const auto& c : cases)
    {
        const auto onsets = resynth::detectOnsets (c.signal.data(), (int) c.signal.size(), kTestRate);
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ (onsets.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < onsets.size(); ++i)
        {
            // An onset may come up to 16 samples late, a third of a millisecond, but not early.
            EXPECT_GE (onsets[i], c.expected[i]) << c.name;
            EXPECT_LE (onsets[i], c.expected[i] + 16) << c.name;
        }
    }
}

TEST (OnsetDetector, FirstSoundIsAddedOnlyWhenTheFirstDetectionIsLate)
{
    // A soft fade-in detected late gets the first audible sample as an extra onset in front.
    auto x = silentSignal (kSecond);
    // The level climbs from 0 towards 0.3 over 14400 samples, which is 0.3 s, so there is no sharp
    // attack at 4800.
    for (int i = 4800; i < 19200; ++i)
        x[(size_t) i] = (float) (0.3 * std::sin (0.05 * i) * (i - 4800) / 14400.0);
    addNoiseBurst (x, 24000, 1.0, 0.02, 0.15, 4);
    const auto onsets = resynth::detectOnsets (x.data(), (int) x.size(), kTestRate);
    // The count is left open above two, since the fade may give a detection of its own between the
    // first and last onsets.
    ASSERT_GE (onsets.size(), 2u);
    // The first sample at 1 % of the peak, less the pre-roll, leads.
    float peak = 0.0f;
    for (const float v : x)
        peak = std::max (peak, std::abs (v));
    // The search needs no bounds check: the loudest sample is never below 1 % of itself, so it
    // ends there at the latest.
    int first = 0;
    while (std::abs (x[(size_t) first]) < 0.01f * peak)
        ++first;
    EXPECT_EQ (onsets.front(), first - kPreRoll);
    EXPECT_NEAR (onsets.back(), 24000 - kPreRoll, 16);
    EXPECT_TRUE (std::is_sorted (onsets.begin(), onsets.end()));
}
