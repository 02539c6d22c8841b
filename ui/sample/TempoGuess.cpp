/*
 * Picks a bar count by working out the tempo each candidate count would give the sound and keeping
 * the cheapest. Cost is the logarithmic distance to the tempo named in the file or, without one,
 * to the host tempo, its half or its double. The two functions share no state: barsFor asks
 * nameTempo once and reads 0 as no named tempo.
 */
#include "ui/sample/TempoGuess.h"
#include <cmath>

namespace TempoGuess
{
namespace
{
constexpr int kLowestTempo = 60, kHighestTempo = 200;
constexpr double kUsualLow = 110.0, kUsualHigh = 180.0; // loops outside this range pay a penalty
constexpr double kOutsidePenalty = 10.0;
constexpr double kDefaultBpm = 120.0;
constexpr int kBarChoices[] = { 1, 2, 4, 8 };
constexpr int kSoundlessBars = 2;
} // namespace

int nameTempo (const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar ('.');
    const auto name = (dot >= 0 ? fileName.substring (0, dot) : fileName).toLowerCase();
    int fallback = 0;
    int i = 0;
    const int length = name.length();
    while (i < length)
    {
        if (name[i] < '0' || name[i] > '9') // ASCII digits only
        {
            ++i;
            continue;
        }
        const int runStart = i;
        juce::int64 n = 0;
        while (i < length && name[i] >= '0' && name[i] <= '9')
        {
            // The cap stops a long digit run from overflowing, yet the run is still consumed
            // whole, so its tail is never read as a tempo.
            n = juce::jmin ((juce::int64) 1000000, n * 10 + (name[i] - '0'));
            ++i;
        }
        if (n < kLowestTempo || n > kHighestTempo)
            continue;
        int after = i;
        while (after < length && juce::CharacterFunctions::isWhitespace (name[after]))
            ++after;
        if (name.substring (after).startsWith ("bpm"))
            return (int) n;
        // Only a fallback, because a later "bpm" number wins: "90 loop 120bpm" gives 120.
        if (runStart == 0)
            fallback = (int) n;
    }
    return fallback;
}

int barsFor (const juce::String& fileName, double seconds, double hostBpm)
{
    if (seconds <= 0.0)
        return kSoundlessBars;
    const int named = nameTempo (fileName);
    int best = kBarChoices[0];
    double bestCost = 0.0;
    bool first = true;
    for (int bars : kBarChoices)
    {
        // Four beats a bar over 60 seconds: 2 bars in 5 seconds imply 96.
        const double implied = 240.0 * bars / seconds;
        double cost;
        if (named > 0)
        {
            cost = std::abs (std::log (implied / named));
        }
        else
        {
            const double host = hostBpm > 1.0 ? hostBpm : kDefaultBpm;
            // Half and double time of the host count as well.
            cost = juce::jmin (std::abs (std::log (implied / host)), std::abs (std::log (implied / (2.0 * host))),
                               std::abs (std::log (implied / (host / 2.0))));
            // Counts double each time and 180 is less than twice 110, so at most one choice
            // escapes the penalty.
            if (implied < kUsualLow || implied > kUsualHigh)
                cost += std::abs (std::log (implied / juce::jlimit (kUsualLow, kUsualHigh, implied))) + kOutsidePenalty;
        }
        if (first || cost < bestCost)
        {
            best = bars;
            bestCost = cost;
            first = false;
        }
    }
    return best;
}
} // namespace TempoGuess
