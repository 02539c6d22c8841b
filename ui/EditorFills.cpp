#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/sequencer/FreshDraw.h"
#include <array>
#include <cmath>
#include "platform/RelaxedOrder.h"

// Fill variations: a new fill for the selected track rolled as a variation of its main pattern. The end of the
// pattern gets a fill figure, sometimes a short figure leads into the middle, and a few hits of the rest move,
// drop out or appear; the downbeats of each bar are left alone. On a sliced track the figures are played with
// the track's own kick, snare and hat slices. Only the live pattern changes: the fill reaches the state tree
// when it ends.

namespace
{
constexpr int kBackbeatPlace = 4; // the snare on beats 2 and 4: steps 5, 13, 21, 29
constexpr int kSnareLane = 1, kHatLane = 2, kKickLane = 0;
constexpr int kMostFillRepeats = 47;
constexpr float kLongFigureChance = 0.4f, kRatchetChance = 0.4f;
constexpr float kDropChance = 0.3f, kMoveChance = 0.6f, kHatChance = 0.6f;

using StepData = KelvoProcessor::StepData;

const char* const kFills4[] = { "xxxx", "x.xx", "xx.x", ".xxx", "x.x.", "xxx.", "....", "x..." };
const char* const kFills8[] = { "x.x.xxxx", "x...x.xx", "..x.x.xx", "x.xxx.xx", "xxxx....", "....xxxx" };
const char* const kSlice4[] = { "ssss", "s.ss", "ksss", "kss.", "s.s.", "sksk", "..ss", "ss.." };
const char* const kSlice8[] = { "k.s.ssss", "s.s.ksss", "k.k.s.ss", "h.h.ssss", "k..sk.ss", "s.sss.ss" };

// The dice of a fill, as plain calls: the fill's draw runs them from inside its lambdas.
int rollBelow (int n) { return juce::Random::getSystemRandom().nextInt (n); }
float rollUnit() { return juce::Random::getSystemRandom().nextFloat(); }
bool rollCoin() { return juce::Random::getSystemRandom().nextBool(); }

void switchOn (StepData& d, bool keepVelocities)
{
    if (! (keepVelocities && d.on))
        std::fill (std::begin (d.vel), std::end (d.vel), EngineSizes::kFullVelocity);
    d.on = true;
    d.ratchet = 1;
    d.gate = 1;
}
} // namespace

void KelvoEditor::rollFillVariation()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    if (! k->isFillOn (t))
        return;
    auto& pattern = k->pattern;

    const auto storedMain = k->getStateProperty ("fillMain" + juce::String (t)).toString();
    const auto mainText = storedMain.startsWith ("p1 ") ? storedMain : pattern.patternToString (t);
    const bool sliced = inSlice (t);
    const auto lanes = sliced ? sliceLanes (t) : std::vector<int>();
    std::array<bool, 3> present {};
    for (int lane : lanes)
        if (lane >= 0 && lane < 3)
            present[(size_t) lane] = true;

    // A figure's character as a slice lane: -1 when the step goes off.
    const auto laneOf = [&] (char c)
    {
        int lane = -1;
        if (c == 'k')
            lane = kKickLane;
        else if (c == 'h')
            lane = kHatLane;
        else if (c == 's')
            lane = present[kSnareLane] ? kSnareLane : (present[kHatLane] ? kHatLane : -1);
        return lane >= 0 && present[(size_t) lane] ? lane : -1;
    };
    // The slice a step plays (no lock is slice 0) and that slice's lane, the snare lane when it has none.
    const auto stepSlice = [&] (int s)
    {
        const float lock = pattern.plSlice[t][s].load (relaxed);
        return std::isnan (lock) ? 0 : (int) std::nearbyint (lock);
    };
    const auto laneOfStep = [&] (int s)
    {
        const int c = stepSlice (s);
        return c >= 0 && c < (int) lanes.size() ? lanes[(size_t) c] : kSnareLane;
    };
    // A backbeat snare slice stays through every variation.
    const auto isKeptBackbeat = [&] (int s, const StepData& d)
    { return sliced && s % 8 == kBackbeatPlace && d.on && laneOfStep (s) == kSnareLane; };
    // Puts a figure's character on a step in slice mode.
    const auto placeSlice = [&] (int s, StepData& d, char c, bool keepVelocities)
    {
        const int lane = c == '.' ? -1 : laneOf (c);
        const int slice = lane < 0 ? -1 : sliceForLane (t, s, lane, c != 'h');
        if (lane < 0)
        {
            d.on = false;
            pattern.setStepData (t, s, d);
            return;
        }
        switchOn (d, keepVelocities);
        pattern.setStepData (t, s, d);
        if (slice >= 0)
            pattern.plSlice[t][s].store ((float) slice, relaxed);
    };

    const auto attempt = [&]
    {
        pattern.patternFromString (t, mainText);
        const int length = juce::jlimit (1, StepGrid::kSteps, pattern.patternLengths[t].load (relaxed));

        // The end figure, over the last four or eight steps.
        const char* figure = nullptr;
        int start = 0;
        if (length >= kBarSteps && rollUnit() < kLongFigureChance)
        {
            start = length - 8;
            figure = (sliced ? kSlice8 : kFills8)[rollBelow (6)];
        }
        else
        {
            start = std::max (length - 4, 0);
            figure = (sliced ? kSlice4 : kFills4)[rollBelow (8)];
        }
        int ratchetStep = -1;
        if (! sliced && rollUnit() < kRatchetChance)
            ratchetStep = start + rollBelow (std::max (length - start, 1));

        for (int i = 0; start + i < length; ++i)
        {
            const int s = start + i;
            const char c = figure[i];
            auto d = pattern.getStepData (t, s);
            if (sliced)
            {
                placeSlice (s, d, c, true);
                continue;
            }
            if (c == 'x')
            {
                const bool wasOn = d.on;
                const int ratchet = d.ratchet;
                switchOn (d, true);
                if (s == ratchetStep)
                    d.ratchet = 2 + rollBelow (2);
                else if (wasOn)
                    d.ratchet = ratchet;
            }
            else
            {
                d.on = false;
            }
            pattern.setStepData (t, s, d);
        }

        // A short figure leading into the middle of the pattern.
        if (length >= kBarSteps && rollCoin())
        {
            const int half = length / 2;
            const char* middle = (sliced ? kSlice4 : kFills4)[rollBelow (8)];
            for (int s = half - 4; s < half; ++s)
            {
                if (s % kBarSteps == 0)
                    continue;
                const char c = middle[s - (half - 4)];
                auto d = pattern.getStepData (t, s);
                if (isKeptBackbeat (s, d))
                    continue;
                if (sliced)
                {
                    placeSlice (s, d, c, false);
                    continue;
                }
                if (c == 'x')
                    switchOn (d, false);
                else
                    d.on = false;
                pattern.setStepData (t, s, d);
            }
        }

        // A few hits of the rest drop out, move by a step, change slice or appear.
        const int r = rollBelow (5);
        if (start >= 3)
        {
            const int passes = std::max ((int) std::nearbyint ((3.0 + r) * start / 26.0), 1);
            for (int pass = 0; pass < passes; ++pass)
            {
                const int s = 1 + rollBelow (start - 1);
                auto d = pattern.getStepData (t, s);
                if (s % kBarSteps == 0 || isKeptBackbeat (s, d))
                    continue;
                const float u = rollUnit();
                if (d.on && u < kDropChance)
                {
                    d.on = false;
                    pattern.setStepData (t, s, d);
                }
                else if (d.on && u < kMoveChance)
                {
                    const int to = s + (rollCoin() ? 1 : -1);
                    if (to > 0 && to < start && to % kBarSteps != 0 &&
                        ((pattern.activeMask[t].load (relaxed) >> to) & 1u) == 0)
                    {
                        pattern.setStepData (t, to, d);
                        d.on = false;
                        pattern.setStepData (t, s, d);
                    }
                }
                else if (d.on)
                {
                    if (! sliced)
                        continue;
                    const int current = stepSlice (s), lane = laneOfStep (s);
                    std::vector<int> others;
                    for (int i = 0; i < (int) lanes.size(); ++i)
                        if (lanes[(size_t) i] == lane && i != current)
                            others.push_back (i);
                    if (! others.empty())
                        pattern.plSlice[t][s].store ((float) others[(size_t) rollBelow ((int) others.size())], relaxed);
                }
                else if (! sliced)
                {
                    switchOn (d, false);
                    pattern.setStepData (t, s, d);
                }
                else
                {
                    int lane = kKickLane;
                    if (rollUnit() < kHatChance)
                        lane = present[kHatLane] ? kHatLane : (present[kSnareLane] ? kSnareLane : kKickLane);
                    else
                        lane = present[kSnareLane] ? kSnareLane : kKickLane;
                    const int slice = sliceForLane (t, s, lane, false);
                    if (slice >= 0)
                    {
                        switchOn (d, false);
                        pattern.setStepData (t, s, d);
                        pattern.plSlice[t][s].store ((float) slice, relaxed);
                    }
                }
            }
        }

        return pattern.patternToString (t);
    };
    const auto fillText = drawFresh (kMostFillRepeats, attempt,
                                     [&] (const juce::String& text)
                                     { return text == mainText || fillHistory[t].contains (text); });

    fillHistory[t].add (fillText);
    if (fillHistory[t].size() > kRememberedRolls)
        fillHistory[t].remove (0);
    if (sliced)
        autoSliceLayout[t] = false;

    loadGridSteps();
    refreshPLockMask();
    refreshTimingData();
    syncLockDots();
    syncSampleEditor();
}
