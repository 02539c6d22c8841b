/*
 * Builds a pattern from three character rows, one each for kick, snare and hat, and merges them
 * into a single lane per step at the end. Edits made before the first bar is copied show in both
 * bars, while those made after it change one bar only, so the order of the stages shapes the
 * result. Every choice draws from the caller's Random, so adding, removing or moving a draw
 * changes the patterns a given seed produces.
 */
#include "ui/sequencer/Beats.h"
#include <cstring>

namespace beats
{
namespace
{
constexpr int kBar = 16;
constexpr char kRest = '.';
// Four-step snare fills that may end the second bar.
const char* const kFills[] = { "xgxx", ".xxx", "x.xx", "gxgx", "xx.x", ".x.x" };

constexpr float kKickShiftChance = 0.35f, kPickupChance = 0.25f, kGhostsChance = 0.5f;
constexpr float kLeastGhostShare = 0.15f, kGhostShareRange = 0.25f;
constexpr float kFillChance = 0.45f, kSecondShiftChance = 0.8f, kLateBackbeatChance = 0.5f, kLateFourChance = 0.3f;

using Row = char[kSteps + 1];

// Moves one kick of first..last one or two steps to a free place in the same range.
void shiftKick (juce::Random& random, Row kick, const Row snare, int first, int last)
{
    int positions[kSteps];
    int count = 0;
    for (int i = first; i <= last; ++i)
        if (kick[i] != kRest)
            positions[count++] = i;
    if (count == 0)
        return;
    // Picks among the kicks found, then a signed distance of 1 or 2: a kick on 10 may go to 8, 9,
    // 11 or 12. If the target is outside the range or taken, the row stays as it was; there is no
    // second try.
    const int from = positions[random.nextInt (count)];
    const int direction = random.nextBool() ? 1 : -1;
    const int to = from + direction * (1 + random.nextInt (2));
    if (to >= first && to <= last && kick[to] == kRest && snare[to] == kRest)
    {
        kick[to] = kick[from];
        kick[from] = kRest;
    }
}
} // namespace

const std::array<Style, 23>& styles()
{
    // Each row needs at least 16 characters, because generate copies that many without looking for
    // a terminator.
    static const std::array<Style, 23> list { {
        { "boom bap", "x......x..x.....", "....x.......x..." },
        { "boom bap 2", "x.....x...x..x..", "....x.......x..." },
        { "lazy hip hop", "x......x.x......", "....x.......x..." },
        { "shuffle", "x.....xx..x.....", "....x.......x.g." },
        { "funk", "x..x..x...x.....", "....x..g.g..x..g" },
        { "funk 2", "x.x.......x..x..", "....x..g....x.g." },
        { "funk 3", "x.......xx...x..", "....x.......x..." },
        { "amen", "x.x.......xx....", "....x..x.x..x..x" },
        { "think", "x.....x...x.....", "....x..g.g..x..." },
        { "breakbeat", "x..x..x...x.....", "....x.......x..." },
        { "breakbeat 2", "x.....x.x.......", "....x.......x..x" },
        { "two-step", "x.........x.....", "....x.......x..." },
        { "two-step 2", "x.........x..p..", "....x..g....x..." },
        { "jungle", "x.........x..x..", "....x..g.g..x..x" },
        { "half-time", "x......x..x.....", "........x......." },
        { "half-time 2", "x.....x.......x.", "........x....g.." },
        { "rock", "x.x.....x.x.....", "....x.......x..." },
        { "electro", "x..x......x..x..", "....x.......x..." },
        { "syncopated", "x..x......x..x..", "....x..x....x..." },
        { "break, late 4", "x.........x.....", "....x.........x." },
        { "break, late 4 2", "x.x.......x.....", "....x..g......x." },
        { "break, late 2", "x.........x.....", "......x.....x..." },
        { "break, late 4 3", "x......x..x.....", "....x.........x." },
    } };
    return list;
}

const std::array<const char*, 8>& hatStyles()
{
    static const std::array<const char*, 8> list { "x.x.x.x.x.x.x.x.", "xoxoxoxoxoxoxoxo", "..x...x...x...x.",
                                                   "x.xox.xox.xox.xo", "x.x.x.xox.x.x.xo", "xo.ox.x.xo.ox.x.",
                                                   "x...x...x...x...", "..x..x....x..x.." };
    return list;
}

Pattern generate (juce::Random& random, int patternLength, const std::array<bool, 3>& present)
{
    Row kick {}, snare {}, hat {};
    const auto& style = styles()[(size_t) random.nextInt ((int) styles().size())];
    // Fills only the first 16 places; the second half stays zero until the bar is copied, so
    // nothing before that may read past step 15.
    std::memcpy (kick, style.kick, kBar);
    std::memcpy (snare, style.snare, kBar);
    std::memcpy (hat, hatStyles()[(size_t) random.nextInt ((int) hatStyles().size())], kBar);

    // Starting the range at 1 keeps the kick on the downbeat in place.
    if (random.nextFloat() < kKickShiftChance)
        shiftKick (random, kick, snare, 1, kBar - 1);

    if (random.nextFloat() < kPickupChance)
    {
        // The pickup falls on the step before the next bar or before the middle of this one.
        const int i = random.nextBool() ? kBar - 1 : 7;
        if (kick[i] == kRest && snare[i] == kRest)
            kick[i] = 'p';
    }

    // Ghost notes on free off-beats that do not lead into a backbeat.
    const float ghosts = random.nextFloat();
    // Half of the patterns get no added ghosts; the others use a chance between 0.15 and 0.4 per
    // candidate step.
    const float ghostChance = ghosts < kGhostsChance ? 0.0f : kLeastGhostShare + kGhostShareRange * random.nextFloat();
    // The modulo makes step 15 look at step 0, which follows it when the bar repeats. With snares
    // on 4 and 12, steps 3 and 11 stay free.
    for (int i = 1; i < kBar; i += 2)
        if (kick[i] == kRest && snare[i] == kRest && snare[(i + 1) % kBar] != 'x' && random.nextFloat() < ghostChance)
            snare[i] = 'g';

    // The second bar repeats the first; a long loop then varies one of them.
    const float late = random.nextFloat();
    std::memcpy (kick + kBar, kick, kBar);
    std::memcpy (snare + kBar, snare, kBar);
    std::memcpy (hat + kBar, hat, kBar);
    int half = 0;
    // At length 16 half stays 0, so the late backbeat below can only land in the first bar.
    if (patternLength != kBar)
    {
        // The top bit of the random number selects the bar: 0 gives offset 0, 1 gives offset 16.
        half = kBar * (int) (((juce::uint32) random.nextInt() >> 31) & 1u);
        const float w = random.nextFloat();
        // Below 0.45 the second bar gets a fill, from there to 0.8 a shifted kick, and above that
        // it stays a plain copy.
        if (w < kFillChance)
        {
            const char* fill = kFills[random.nextInt ((int) std::size (kFills))];
            for (int k = 0; k < 4; ++k)
            {
                // The fill replaces steps 28 to 31 outright, rests included. Kicks under its hits
                // are removed because a kick would win the merge and hide the snare.
                snare[28 + k] = fill[k];
                if (fill[k] != kRest)
                    kick[28 + k] = kRest;
            }
            if (random.nextBool() && fill[0] == kRest)
                kick[28] = 'x';
        }
        else if (w < kSecondShiftChance)
        {
            shiftKick (random, kick, snare, kBar + 1, kSteps - 1);
        }
    }

    // A backbeat pushed two sixteenths late, taking the ghost after it along.
    if (late < kLateBackbeatChance)
    {
        // Seven times in ten the backbeat on 12 moves to 14, otherwise the one on 4 moves to 6,
        // both counted from half.
        const bool four = random.nextFloat() >= kLateFourChance;
        const int i1 = half + (four ? 12 : 4), i2 = half + (four ? 4 : 12);
        // Both backbeats must be in their usual places, so half-time styles and those already late
        // are left alone. The highest index touched is 16 + 12 + 3 = 31, still inside the row.
        if (snare[i1] == 'x' && snare[i2] == 'x' && kick[i1 + 2] == kRest)
        {
            snare[i1 + 2] = 'x';
            snare[i1] = kRest;
            if (snare[i1 + 3] == 'g')
                snare[i1 + 3] = kRest;
        }
    }

    Pattern steps;
    for (int i = 0; i < kSteps; ++i)
    {
        auto& step = steps[(size_t) i];
        // One lane per step, kick before snare before hat. A kick whose lane is not present falls
        // through, so a snare or hat on that step can still sound.
        if (kick[i] != kRest && present[0])
        {
            step.lane = 0;
            step.strong = kick[i] == 'x';
        }
        else if (snare[i] == 'x' && (present[1] || present[2]))
        {
            // Without a snare lane the hit goes to the hat lane and still asks for a strong slice.
            step.lane = present[1] ? 1 : 2;
            step.strong = true;
        }
        else if (present[2] && (snare[i] == 'g' || hat[i] != kRest))
        {
            // Ghosts borrow the hat lane and leave strong false; without hats they become rests.
            step.lane = 2;
        }
    }
    return steps;
}
} // namespace beats
