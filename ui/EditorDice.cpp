/*
 * Rolls new content for the selected track and writes it into the live pattern. rollRandomPattern
 * first picks the kind of roll: notes, a fill variation, a slice pattern or a one-shot mask; the
 * choice of notes is one bit per track in noteDiceMask, set by chooseDiceTarget. The rolls made
 * here go through drawFresh, which gets a draw and a test for unwanted results, so a draw may run
 * many times and must leave behind only its last result. Once it settles, the history and the
 * pattern are written, and then the grid and the lock displays are brought in line.
 */
#include "ui/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/sequencer/Beats.h"
#include "ui/sequencer/FreshDraw.h"
#include <algorithm>
#include <cmath>
#include "platform/RelaxedOrder.h"

// The dice of the pattern randomiser: one-shot patterns, notes and slice patterns, and the two target words.
// Every roll avoids the track's current result and the last 50 of its kind; a roll that keeps landing on one of
// them gives up after a bounded number of tries and keeps its last draw.

namespace
{
constexpr int kSteps = StepGrid::kSteps;
constexpr int kMostRepeats = 99;         // a whole roll is tried again at most this often
constexpr int kMostRedraws = 64;         // a part of a roll is drawn again at most this often
constexpr int kMostNoteRejections = 499; // a note that is too close is taken after this many rejections

// One-shot hit counts, drawn uniformly by index; a 4 survives only one draw in four.
const int kHitWeights[] = { 2, 2, 2, 3, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7 };
constexpr float kFourHitsKept = 0.25f;
// Base-note bands of the note dice, in semitones, inclusive.
const int kBands[3][2] = { { -24, -13 }, { -6, 6 }, { 13, 24 } };
// Filler notes range over -24 to 24 semitones; one that is 13 or more away from 0 is kept in only
// a third of its draws, so notes far from 0 stay rarer.
constexpr int kWidestNote = 24, kWideNote = 13;
constexpr float kWideNoteKept = 1.0f / 3.0f;

juce::Random& dice() { return juce::Random::getSystemRandom(); }

// Halves to even, as the note texts round.
int roundEven (float v) { return (int) std::nearbyint (v); }

// The newest entry goes to the end and the oldest is dropped once the limit is passed. Duplicates
// are not filtered, so a roll that gave up and kept a known result is stored again.
template <typename Value>
void remember (juce::Array<Value>& history, const Value& v)
{
    history.add (v);
    if (history.size() > KelvoEditor::kRememberedRolls)
        history.remove (0);
}

// juce::StringArray is not a juce::Array, so the template above cannot take it.
void remember (juce::StringArray& history, const juce::String& v)
{
    history.add (v);
    if (history.size() > KelvoEditor::kRememberedRolls)
        history.remove (0);
}

// Fisher-Yates over the first count entries of values.
template <typename Value>
void shuffle (Value* values, int count)
{
    // Picking from 0 to k inclusive lets an entry stay where it is, which an even shuffle needs. A
    // count of 0 or 1 changes nothing.
    for (int k = count - 1; k >= 1; --k)
        std::swap (values[k], values[dice().nextInt (k + 1)]);
}

// One-shot dice: h hits spread as evenly as a bar allows, rotated; the second bar shuffles half of the first's
// places among themselves, so both bars hold as many hits and differ.
juce::uint32 rollOneShotMask()
{
    const int hits = drawFresh (
        kMostRedraws, [] { return kHitWeights[dice().nextInt ((int) std::size (kHitWeights))]; },
        [] (int h) { return h == 4 && dice().nextFloat() < 1.0f - kFourHitsKept; });
    const int offset = dice().nextInt (KelvoEditor::kBarSteps);
    juce::uint32 first = 0;
    for (int i = 0; i < KelvoEditor::kBarSteps; ++i)
    {
        const int x = (i + offset) % KelvoEditor::kBarSteps;
        // A hit falls where the whole part of x * hits / 16 is about to step up, which happens
        // exactly hits times per bar. With 3 hits and offset 0 that is at 5, 10 and 15; an offset
        // of 2 turns them into 3, 8 and 13.
        if ((x + 1) * hits / KelvoEditor::kBarSteps != x * hits / KelvoEditor::kBarSteps)
            first |= 1u << i;
    }

    const auto shuffleHalf = [first]
    {
        int places[KelvoEditor::kBarSteps];
        for (int i = 0; i < KelvoEditor::kBarSteps; ++i)
            places[i] = i;
        shuffle (places, KelvoEditor::kBarSteps);
        bool values[KelvoEditor::kBarSteps / 2];
        // Eight randomly picked places trade their values and the other eight keep theirs. The
        // values are permuted, not redrawn, so the number of hits cannot change. The bar can come
        // back unchanged, for example when the eight places are all rests.
        for (int i = 0; i < KelvoEditor::kBarSteps / 2; ++i)
            values[i] = ((first >> places[i]) & 1u) != 0;
        shuffle (values, KelvoEditor::kBarSteps / 2);
        juce::uint32 bar = first;
        for (int i = 0; i < KelvoEditor::kBarSteps / 2; ++i)
            bar = values[i] ? (bar | (1u << places[i])) : (bar & ~(1u << places[i]));
        return bar;
    };
    auto second = drawFresh (kMostRedraws, shuffleHalf, [first] (juce::uint32 bar) { return bar == first; });
    if (second == first)
    {
        // Every draw kept the bar as it was: its first hit moves to its first rest instead.
        const auto lowest = [] (juce::uint32 bits) { return juce::findHighestSetBit (bits & (~bits + 1)); };
        // With 2 to 7 hits in 16 steps there is both a hit and a rest, so lowest never gets zero.
        // Hits on 5, 10 and 15 become 0, 10 and 15.
        second = (first & ~(1u << lowest (first))) | (1u << lowest (~first & 0xffffu));
    }
    return first | (second << KelvoEditor::kBarSteps);
}

// Builds the text by which note rolls are compared: the rounded notes of the on-steps in order,
// such as "-3,7,". Without a notes array it reads the pattern's pitch locks, where NaN means no
// lock and the track's pitch counts instead. Step numbers are left out, so the same notes on other
// steps give the same text.
juce::String notesText (const KelvoProcessor& k, int t, const float* notes, float pitch)
{
    juce::String text;
    const auto mask = k.pattern.activeMask[t].load (relaxed);
    for (int s = 0; s < kSteps; ++s)
    {
        if (((mask >> s) & 1u) == 0)
            continue;
        float note = notes != nullptr ? notes[s] : k.pattern.plPitch[t][s].load (relaxed);
        if (std::isnan (note))
            note = pitch;
        text << roundEven (note) << ",";
    }
    return text;
}

// Three anchor steps at least 5 apart, no two of them 16 apart, either way round, and not the previous ones.
std::array<int, 3> drawAnchors (const int (&previous)[3])
{
    // The anchors lie at r, r + a + 5 and r + a + b + 10 on a circle of 32 steps. A distance of 16
    // would put two of them on the same place of both bars, so a = 2 with b = 4 is refused: 2 + 4
    // + 10 = 16.
    const auto fits = [] (std::pair<int, int> spacing)
    {
        const auto [a, b] = spacing;
        return a + b + 10 != KelvoEditor::kBarSteps && b + 5 != KelvoEditor::kBarSteps &&
               a + 5 != KelvoEditor::kBarSteps;
    };
    const auto drawSpacing = [&fits]
    {
        auto spacing = drawFresh (
            kMostRedraws,
            []
            {
                // a is at most 8 and a + b at most 17, so the last anchor is at most 27 steps past
                // the first and the gap back round the end is at least 5 too.
                const int a = dice().nextInt (9);
                return std::pair<int, int> (a, dice().nextInt (18 - a));
            },
            [&fits] (std::pair<int, int> s) { return ! fits (s); });
        return fits (spacing) ? spacing : std::pair<int, int> (0, 0); // the closest spacing always fits
    };

    int r = -1;
    return drawFresh (
        kMostRedraws,
        [&]
        {
            const auto [a, b] = drawSpacing();
            // The first anchor is rolled once and kept over the redraws; only the spacing changes.
            if (r < 0)
                r = dice().nextInt (kSteps);
            std::array<int, 3> anchors { r, (r + a + 5) % kSteps, (r + a + b + 10) % kSteps };
            // Wrapping can break the order: r = 30, a = 3, b = 4 gives 30, 6, 15. The stored
            // anchors are sorted as well, so the comparison does not depend on which one was drawn
            // first.
            std::sort (anchors.begin(), anchors.end());
            return anchors;
        },
        [&previous] (const std::array<int, 3>& anchors)
        { return std::equal (anchors.begin(), anchors.end(), std::begin (previous)); });
}
} // namespace

void KelvoEditor::rollRandomPattern()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();

    // Notes are tested before fills, so a track whose fill is on still gets new notes when they
    // are its target. A sliced track skips this even if its bit is set.
    if (chromaticOn (t) && ! inSlice (t) && ((k->noteDiceMask >> t) & 1) != 0)
    {
        rollRandomNotes();
        return;
    }
    if (k->isFillOn (t))
    {
        rollFillVariation();
        return;
    }

    if (inSlice (t))
    {
        const auto lanes = sliceLanes (t);
        std::array<bool, 3> present {};
        for (int lane : lanes)
            if (lane >= 0 && lane < 3)
                present[(size_t) lane] = true;
        // Without a slice in lanes 0 to 2 there is nothing to place, and the pattern stays as it
        // is.
        if (! (present[0] || present[1] || present[2]))
            return;
        const int length = juce::jlimit (1, kSteps, k->pattern.patternLengths[t].load (relaxed));

        juce::String signature;
        // The signature holds only lanes, such as "0.2.1", so rolls that differ just in velocity
        // or ratchet count as the same. Clearing it in each draw makes it describe the steps that
        // are finally kept.
        const auto steps = drawFresh (
            kMostRedraws,
            [&]
            {
                auto generated = beats::generate (dice(), length, present);
                signature.clear();
                for (const auto& step : generated)
                    signature << (step.lane < 0 ? juce::String (".") : juce::String (step.lane));
                return generated;
            },
            [&] (const beats::Pattern&) { return slicePatternHistory[t].contains (signature); });
        remember (slicePatternHistory[t], signature);

        // Steps from length on are not touched. The data is read first because a step that goes
        // off, also for want of a slice in its lane, keeps its old velocities, ratchet, gate and
        // slice lock.
        for (int s = 0; s < length; ++s)
        {
            const auto& step = steps[(size_t) s];
            auto data = k->pattern.getStepData (t, s);
            const int slice = step.lane < 0 ? -1 : sliceForLane (t, s, step.lane, step.strong);
            data.on = slice >= 0;
            if (data.on)
            {
                std::fill (std::begin (data.vel), std::end (data.vel), step.velocity);
                data.ratchet = step.ratchet;
                data.gate = 1;
            }
            k->pattern.setStepData (t, s, data);
            if (slice >= 0)
                k->pattern.plSlice[t][s].store ((float) slice, relaxed);
        }
        autoSliceLayout[t] = false;
        actionBar.fillLit = k->isFillOn (t);
        actionBar.repaint();
        reloadGridSteps();
        refreshPLockMask();
        syncLockDots();
        syncSampleEditor();
        return;
    }

    const auto current = k->pattern.activeMask[t].load (relaxed);
    // The cast to int keeps the bits: a mask with its top step on turns negative but still matches
    // its own entry in the history.
    const auto mask = drawFresh (kMostRepeats, rollOneShotMask,
                                 [&] (juce::uint32 m) { return m == current || patternHistory[t].contains ((int) m); });
    remember (patternHistory[t], (int) mask);
    // Off-steps are reset too, so no old ratchet or gate shows up when one is switched on later.
    // Pitch locks stay.
    for (int s = 0; s < kSteps; ++s)
    {
        for (auto& v : k->pattern.velocities[t][s])
            v.store (EngineSizes::kFullVelocity, relaxed);
        k->pattern.ratchets[t][s].store (1, relaxed);
        k->pattern.gateLengths[t][s].store (1, relaxed);
    }
    k->pattern.activeMask[t].store (mask, relaxed);

    actionBar.fillLit = false;
    actionBar.repaint();
    reloadGridSteps();
}

void KelvoEditor::rollRandomNotes()
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int t = selectedTrack();
    const auto mask = k->pattern.activeMask[t].load (relaxed);
    if (mask == 0)
        return;

    int onSteps[kSteps];
    int n = 0;
    int placeOf[kSteps];
    // onSteps lists the playing steps in order and placeOf leads back from a step to its place in
    // that list, or -1. With steps 0, 4 and 10 on, placeOf[4] is 1.
    for (int s = 0; s < kSteps; ++s)
    {
        placeOf[s] = -1;
        if ((mask >> s) & 1u)
        {
            placeOf[s] = n;
            onSteps[n++] = s;
        }
    }
    const auto* pitchValue = k->parameters.getRawParameterValue ("pitch" + juce::String (t));
    const float pitch = pitchValue != nullptr ? pitchValue->load (relaxed) : 0.0f;
    const auto currentText = notesText (*k, t, nullptr, pitch);

    float notes[kSteps];
    std::array<int, 3> anchors {};
    const auto roll = [&]
    {
        const float u = dice().nextFloat();
        // The low and the high band each get a quarter of the rolls, the middle one half.
        const int band = u < 0.25f ? 0 : (u >= 0.75f ? 2 : 1);
        const int base = kBands[band][0] + dice().nextInt (kBands[band][1] - kBands[band][0] + 1);
        // The previous anchors are replaced only after the whole roll has settled, so repeated
        // tries are all measured against the same ones.
        anchors = drawAnchors (noteAnchors[t]);

        bool hasNote[kSteps] = {};
        for (int a : anchors)
        {
            notes[a] = (float) base;
            hasNote[a] = true;
        }
        // Steps are filled from left to right, so a step is checked against the anchors and the
        // steps before it, not against those still to come.
        for (int s = 0; s < kSteps; ++s)
        {
            if (hasNote[s])
                continue;
            // The on-steps around this one, when it plays and has neighbours with notes already.
            int neighbours[4];
            int count = 0;
            if (placeOf[s] >= 0 && n >= 2)
            {
                const int place = placeOf[s];
                // With only two on-steps, a reach of 2 would wrap round to the step itself.
                const int reach = n >= 3 ? 2 : 1;
                for (int d = 1; d <= reach; ++d)
                    for (int side : { -d, d })
                    {
                        // Adding n before the second remainder brings negative places back into
                        // range: place 0 and side -1 with n = 5 give 4.
                        const int other = onSteps[((place + side) % n + n) % n];
                        if (hasNote[other])
                            neighbours[count++] = (int) notes[other];
                    }
            }

            int rejections = 0;
            for (;;)
            {
                int candidate = 0;
                for (;;)
                {
                    candidate = dice().nextInt (2 * kWidestNote + 1) - kWidestNote;
                    if (std::abs (candidate) < kWideNote || dice().nextFloat() < kWideNoteKept)
                        break;
                }
                // A neighbour's own note and distances of 3 or more are allowed. Next to a
                // neighbour on 5, the notes 3, 4, 6 and 7 are refused.
                bool rejected = candidate == base;
                if (count > 0 && ! rejected)
                    for (int i = 0; i < count; ++i)
                        rejected = rejected || (std::abs (candidate - neighbours[i]) == 1 ||
                                                std::abs (candidate - neighbours[i]) == 2);
                // The limit guarantees an end: after that many rejections the next candidate is
                // taken, even if it breaks the rules above.
                const int patience = count > 0 ? kMostNoteRejections : kMostNoteRejections + 1;
                if (rejected && rejections < patience)
                {
                    ++rejections;
                    continue;
                }
                notes[s] = (float) candidate;
                break;
            }
            hasNote[s] = true;
        }

        return notesText (*k, t, notes, pitch);
    };
    const auto text = drawFresh (kMostRepeats, roll,
                                 [&] (const juce::String& rolled)
                                 { return rolled == currentText || noteHistory[t].contains (rolled); });

    std::copy (anchors.begin(), anchors.end(), std::begin (noteAnchors[t]));
    remember (noteHistory[t], text);
    // Notes were rolled for off-steps as well, but only playing steps receive theirs; the locks of
    // the others stay.
    for (int i = 0; i < n; ++i)
        k->pattern.plPitch[t][onSteps[i]].store (notes[onSteps[i]], relaxed);

    bool changed = stepGrid.defaultPitch != pitch;
    stepGrid.defaultPitch = pitch;
    for (int s = 0; s < kSteps; ++s)
    {
        const float note = k->pattern.plPitch[t][s].load (relaxed);
        // NaN differs from itself, so without the second test each step without a lock would count
        // as changed on every roll.
        if (note != stepGrid.pitches[s] && ! (std::isnan (note) && std::isnan (stepGrid.pitches[s])))
        {
            stepGrid.pitches[s] = note;
            changed = true;
        }
    }
    if (changed && stepGrid.pitchLaneOpen > 0.0f)
        stepGrid.repaint();
    refreshPLockMask();
    syncLockDots();
}

void KelvoEditor::chooseDiceTarget (bool notes)
{
    auto* k = kelvo();
    if (k == nullptr)
        return;
    const int bit = 1 << selectedTrack();
    k->noteDiceMask = notes ? (k->noteDiceMask | bit) : (k->noteDiceMask & ~bit);
    syncRandSwitch();
}

void KelvoEditor::syncRandSwitch()
{
    auto* k = kelvo();
    const int t = selectedTrack();
    const bool notesAllowed = chromaticOn (t) && ! inSlice (t);
    const bool notesChosen = k != nullptr && ((k->noteDiceMask >> t) & 1) != 0;
    const float f = chromaticAmount;

    // The resize handler blanks NOTES so that the words are laid out again here, ending at the dice.
    if (notesWord.text != "NOTES")
    {
        // With the dice at x = 208 and a text width of 30, NOTES ends at 200 and its box starts at
        // 166, so textRight, which counts from the box, is 34. PATTERN then ends at 162, 8 before
        // NOTES begins.
        notesWord.text = "NOTES";
        const float w = OrvaneLookAndFeel::textWidth (OrvaneLookAndFeel::rubikFont (10.0f), "NOTES");
        const float right = (float) diceIcon.getX() - 8.0f;
        notesWord.setBounds (juce::roundToInt (right - w) - 4, notesWord.getY(), juce::roundToInt (w) + 16,
                             notesWord.getHeight());
        notesWord.textRight = right - (float) notesWord.getX();
        patternWord.setBounds (notesWord.getX() - 58, patternWord.getY(), 58, patternWord.getHeight());
        patternWord.textRight = right - w - 8.0f - (float) patternWord.getX();
        notesWord.repaint();
        patternWord.repaint();
    }

    for (auto* word : { &patternWord, &notesWord })
    {
        // While the words fade out they still show but no longer take clicks.
        word->setVisible (f > 0.0f || notesAllowed);
        word->setInterceptsMouseClicks (notesAllowed, false);
        // Exactly one word is lit: NOTES when the track's bit is set, otherwise PATTERN, also
        // without a processor.
        const bool lit = (word == &notesWord) == notesChosen;
        if (word->lit != lit || word->fade != f)
        {
            word->lit = lit;
            word->fade = f;
            word->repaint();
        }
    }
    diceHint.setVisible (! notesAllowed);

    // This reads the position of PATTERN, so it has to follow the layout above. The limit is
    // relative to the grid's left edge.
    const float limit = (float) ((notesAllowed ? patternWord.getX() : diceIcon.getX()) - stepGrid.getX());
    if (stepGrid.tipLimitX != limit)
    {
        stepGrid.tipLimitX = limit;
        stepGrid.repaint();
    }
}
