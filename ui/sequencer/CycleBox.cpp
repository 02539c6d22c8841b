/*
 * Shows and edits the cycle rule of the selected steps: how many cycles it counts, which of them
 * play, and whether it governs the step or its automation. Each step's rule is packed into one
 * word in the processor's pattern, and the box keeps no copy of it. Mouse handlers go through
 * edit, which decodes the primary step's word, changes it and stores the result in the selected
 * steps; paint then decodes it afresh. The box's own state is limited to the hovered part, the
 * count drag and the armed CLEAR word.
 */
#include "ui/sequencer/CycleBox.h"
#include "processor/PluginProcessor.h"
#include "ui/OrvaneLookAndFeel.h"
#include "platform/RelaxedOrder.h"

namespace
{
constexpr juce::uint32 kAutomationBit = 1u << 12;
constexpr float kSquareX = 64.0f, kSquarePitch = 15.0f, kSquareY = 19.0f, kSquareW = 13.0f, kSquareH = 12.0f;

juce::Font font (float height) { return OrvaneLookAndFeel::rubikFont (height); }

// A colour with its alpha scaled (rounded, at most 255).
juce::Colour scaledAlpha (juce::Colour c, float factor)
{
    // For example, alpha 0x66 (102) scaled by 0.6 gives 61.
    return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor)));
}

// Built with fromUTF8 because juce::String expects plain ASCII from an ordinary narrow literal.
const juce::String kDash = juce::String::fromUTF8 ("\xe2\x80\x93");
} // namespace

// Positions in the box's own coordinates, used for both drawing and hit tests. STEP ends at x =
// 122 where AUTOMATION begins, and SELECTED likewise meets ALL at 162; the separators are drawn on
// those edges.
const juce::Rectangle<float> CycleBox::kTitle (8, 2, 90, 14), CycleBox::kStepR (92, 2, 30, 14),
    CycleBox::kAuto (122, 2, 62, 14), CycleBox::kCountR (8, 18, 52, 14), CycleBox::kText (8, 34, 176, 14),
    CycleBox::kClearLabel (8, 50, 110, 14), CycleBox::kClearSelR (116, 50, 46, 14),
    CycleBox::kClearAll (162, 50, 24, 14);

// Bits 0 to 7 hold the mask, bits 8 to 11 the count and bit 12 the automation flag. 0x1405 reads
// as 4 cycles, the first and third playing, for automation. A count of 0 means no rule was stored
// and gives the default Rule; a count over the maximum is lowered to it.
CycleBox::Rule CycleBox::Rule::decode (juce::uint32 word)
{
    const int count = (int) ((word >> 8) & 0xfu);
    if (count == 0)
        return {};
    return { juce::jmin (count, kMaxCycles), word & 0xffu, (word & kAutomationBit) != 0 };
}

// Clamping the count to at least 1 means a written word never looks like an unset one. Callers may
// therefore pass a count that has run past either end.
juce::uint32 CycleBox::Rule::encode() const
{
    return ((juce::uint32) juce::jlimit (1, kMaxCycles, cycles) << 8) | (mask & 0xffu) |
           (automation ? kAutomationBit : 0u);
}

int CycleBox::partAt (juce::Point<float> p) const
{
    // The index in this array is returned as the part number, so its order has to agree with the
    // part constants.
    const juce::Rectangle<float>* const parts[] = { &kStepR, &kAuto, &kCountR, &kClearSelR, &kClearAll };
    for (int i = 0; i < 5; ++i)
    {
        const auto& r = *parts[i];
        // Right and bottom edges are excluded, so a point on an edge shared by two parts belongs
        // to just one of them.
        if (p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom())
            return i;
    }
    // The squares' hit area starts one unit left of the first square and is cut into cells of the
    // full pitch, which leaves no dead gaps between them. For x = 100, (100 - 63) / 15 is 2.47, so
    // the third square is hit.
    if (p.y >= 17.0f && p.y < 33.0f && p.x >= 63.0f && p.x < 183.0f)
        return kFirstSquare + (int) ((p.x - 63.0f) / kSquarePitch);
    return kNone;
}

int CycleBox::primaryStep() const
{
    // The owner's choice comes first; a negative answer falls back to the selection.
    if (getPrimaryStep)
        if (const int s = getPrimaryStep(); s >= 0)
            return s;
    // m & (~m + 1) keeps only the lowest set bit, so the first selected step is used: 0b101000
    // leaves 0b1000, which is step 3.
    if (const unsigned m = selection(); m != 0)
        return juce::findHighestSetBit (m & (~m + 1u));
    return 0;
}

CycleBox::Rule CycleBox::primaryRule() const
{
    if (processor == nullptr)
        return {};
    // Clamped because both numbers index the pattern array directly.
    const int t = juce::jlimit (0, KelvoProcessor::kNumTracks - 1, track());
    const int s = juce::jlimit (0, KelvoProcessor::kNumSteps - 1, primaryStep());
    return Rule::decode (processor->pattern.cycleFlags[t][s].load (relaxed));
}

// Applies fn to the primary step's rule and stores the whole result in each selected step. A mixed
// selection thus becomes uniform after one edit, taking over the primary step's count, mask and
// mode and not just the value that changed. With nothing selected no word is written.
void CycleBox::edit (const std::function<void (Rule&)>& fn)
{
    if (processor == nullptr)
        return;
    auto rule = primaryRule();
    fn (rule);
    const auto word = rule.encode();
    const int t = juce::jlimit (0, KelvoProcessor::kNumTracks - 1, track());
    const unsigned m = selection();
    for (int s = 0; s < KelvoProcessor::kNumSteps; ++s)
        if ((m >> s) & 1u)
            processor->pattern.cycleFlags[t][s].store (word, relaxed);
    repaint();
}

// Reduces each selected step's rule to one number and stops at the first difference. Unset words
// and counts below 2 all become -1, since neither restricts anything. With 4 cycles, masks 0x05
// and 0x15 compare equal, because only the low four bits are kept. An empty or single selection is
// never mixed.
bool CycleBox::isMixed() const
{
    if (processor == nullptr)
        return false;
    const int t = juce::jlimit (0, KelvoProcessor::kNumTracks - 1, track());
    const unsigned m = selection();
    bool first = true;
    juce::int64 seen = 0;
    for (int s = 0; s < KelvoProcessor::kNumSteps; ++s)
    {
        if (((m >> s) & 1u) == 0)
            continue;
        const auto word = processor->pattern.cycleFlags[t][s].load (relaxed);
        const auto r = Rule::decode (word);
        // Mask bits at or beyond the count play no part in the rule.
        const juce::int64 value = ((word >> 8) & 0xfu) == 0 || r.cycles < 2
                                      ? -1
                                      : ((juce::int64) r.cycles << 16) | ((r.mask & ((1u << r.cycles) - 1u)) << 1) |
                                            (r.automation ? 1 : 0);
        if (! first && value != seen)
            return true;
        seen = value;
        first = false;
    }
    return false;
}

juce::String CycleBox::explanation (const Rule& r, int selectedCount)
{
    // A count below 2 has no cycles to choose between, so the line tells the user how to start.
    if (r.cycles < 2)
        return "Drag CYCLES, then select the ones that play";

    // Holds cycle numbers counted from 1, as shown on the squares, while mask bits count from 0.
    juce::Array<int> playing;
    for (int k = 0; k < r.cycles; ++k)
        if ((r.mask >> k) & 1u)
            playing.add (k + 1);
    const bool several = selectedCount > 1;
    if (playing.isEmpty())
        return r.automation ? "No selection: no automation"
                            : (several ? "No selection: the steps never play" : "No selection: the step never plays");

    // Runs of three or more consecutive cycles read as first-last.
    juce::StringArray pieces;
    // Each pass takes one run of neighbouring numbers and resumes after it. Cycles 1, 2, 3 and 5
    // give the pieces "1–3" and "5"; a run of only two stays as two pieces.
    for (int i = 0; i < playing.size();)
    {
        int j = i;
        while (j + 1 < playing.size() && playing[j + 1] == playing[j] + 1)
            ++j;
        if (j - i >= 2)
            pieces.add (juce::String (playing[i]) + kDash + juce::String (playing[j]));
        else
            for (int n = i; n <= j; ++n)
                pieces.add (juce::String (playing[n]));
        i = j + 1;
    }
    juce::String joined = pieces[0];
    // The last piece is joined by "and", the earlier ones by commas, so with 8 cycles the example
    // above ends as "cycles 1–3 and 5:8".
    for (int i = 1; i < pieces.size(); ++i)
        joined += (i == pieces.size() - 1 ? " and " : ", ") + pieces[i];
    const juce::String s = (playing.size() == 1 ? "cycle " : "cycles ") + joined + ":" + juce::String (r.cycles);

    // Ordered from the longest wording to the shortest, because the first one that fits is taken.
    const juce::StringArray candidates =
        r.automation ? juce::StringArray { "The automation will apply on " + s, "Automation on " + s, "On " + s }
                     : juce::StringArray { (several ? "The steps" : "The step") + juce::String (" will play on ") + s,
                                           (several ? "Play" : "Plays") + juce::String (" on ") + s, "On " + s };
    // Measured at the height paint uses for this line; changing one without the other would make
    // the fit wrong.
    for (const auto& c : candidates)
        if (OrvaneLookAndFeel::textWidth (font (10.0f), c) <= kText.getWidth())
            return c;
    return "On " + s;
}

//==============================================================================
void CycleBox::mouseMove (const juce::MouseEvent& e) { hoverTracker.pointerAt (e.position); }

void CycleBox::mouseExit (const juce::MouseEvent&) { hoverTracker.pointerLeft(); }

void CycleBox::mouseDown (const juce::MouseEvent& e)
{
    const int part = partAt (e.position);
    if (part == kClearSelectedPart || part == kClearAllPart)
    {
        const int word = part == kClearAllPart ? 1 : 0;
        // Clearing takes two presses on the same word: the first arms it, the second fires.
        // Pressing the other word moves the arming there instead of firing.
        if (armedClear == word)
        {
            // Disarmed before the callback runs, so the next press has to arm again.
            armedClear = -1;
            if (onClearAutomation)
                onClearAutomation (word == 1);
        }
        else
        {
            armedClear = word;
        }
        repaint();
        return;
    }

    // A press anywhere else withdraws the pending clear.
    armedClear = -1;
    if (part == kStepPart || part == kAutoPart)
    {
        edit ([part] (Rule& r) { r.automation = part == kAutoPart; });
    }
    else if (part == kCountPart)
    {
        // The drag remembers where it began and the count at that moment, so each move is worked
        // out from the start and rounding does not add up.
        countDragging = true;
        dragStartCount = processor != nullptr ? primaryRule().cycles : 1;
        dragStartPos = e.position;
    }
    else if (part >= kFirstSquare)
    {
        const int k = part - kFirstSquare;
        edit (
            [k] (Rule& r)
            {
                const int n = r.cycles;
                // Inside the count a click flips that cycle, except with a count of 1, where there
                // is nothing to choose. Beyond it the count grows to the clicked square: from 1
                // cycle, clicking the fourth square gives 4 cycles with only the fourth playing,
                // because the old mask is dropped when the count was below 2.
                if (k < n)
                {
                    if (n >= 2)
                        r.mask ^= 1u << k;
                }
                else
                {
                    // A square beyond the count extends the rule to it, and it plays.
                    r.mask = (n >= 2 ? r.mask : 0u) | (1u << k);
                    r.cycles = k + 1;
                }
            });
    }
    else
    {
        repaint(); // the disarmed CLEAR word
    }
}

void CycleBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! countDragging)
        return;
    // Right or up by 16 units adds a cycle.
    const float d = ((e.position.x - dragStartPos.x) - (e.position.y - dragStartPos.y)) * 0.0625f;
    // Screen y grows downwards, hence the subtraction above. Moving 20 right and 12 up makes 32
    // units, or 2 cycles more than at the start.
    const int c = juce::jlimit (1, kMaxCycles, dragStartCount + juce::roundToInt (d));
    // Only the count changes. Mask bits beyond it stay in the word, so dragging from 4 down to 2
    // and back to 4 brings the earlier choice back.
    edit ([c] (Rule& r) { r.cycles = c; });
}

void CycleBox::mouseUp (const juce::MouseEvent&)
{
    countDragging = false;
    repaint();
}

void CycleBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A count of 1 switches the rule off but keeps the mask and the mode.
    if (partAt (e.position) == kCountPart)
        edit ([] (Rule& r) { r.cycles = 1; });
}

void CycleBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY == 0.0f)
        return;
    // Only the direction of the wheel counts, one cycle per event whatever its size.
    const int step = wheel.deltaY > 0.0f ? 1 : -1;
    // No clamp is needed here: scrolling down from 1 makes 0, which encode stores as 1.
    edit ([step] (Rule& r) { r.cycles += step; });
}

//==============================================================================
void CycleBox::paint (juce::Graphics& g)
{
    if (processor == nullptr)
        return;
    const auto r = primaryRule();
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Colour amber (OrvaneLookAndFeel::Palette::amber);
    const auto separator = juce::Colour (OrvaneLookAndFeel::Palette::cream)
                               .interpolatedWith (juce::Colour (OrvaneLookAndFeel::Palette::text), 0.35f)
                               .withAlpha ((juce::uint8) 0x63);
    const auto text =
        [&g] (const juce::String& s, juce::Rectangle<float> area, float size, juce::Colour c, juce::Justification j)
    {
        g.setFont (font (size));
        g.setColour (c);
        g.drawText (s, area, j, false);
    };
    const auto left = juce::Justification::centredLeft;
    const auto centred = juce::Justification::centred;

    // The card: dark, with a shade under its top edge and a rim that lightens downwards.
    juce::Path card;
    card.addRoundedRectangle (0.0f, 0.0f, w, h, 8.5f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x75));
    g.fillPath (card);
    {
        // Limits the shade to the card's rounded shape; the saved state is restored at the end of
        // this block, so the later drawing is not clipped.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (card);
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), 0.0f, 0.0f,
                                                 juce::Colours::transparentBlack, 0.0f, 10.0f, false));
        g.fillRect (0.0f, 0.0f, w, 10.0f);
    }
    juce::Path rim;
    // Inset by half a unit so that the one-unit stroke lies wholly inside the card.
    rim.addRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 8.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0xbf), 0.0f, 0.0f,
                                             juce::Colours::white.withAlpha ((juce::uint8) 0x1a), 0.0f, h, false));
    g.strokePath (rim, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    text ("CYCLE MODE", kTitle, 10.0f, amber, left);
    // The rest of the box shows only the primary step's rule, so this word is the sign that other
    // selected steps differ.
    if (isMixed())
    {
        const float tw = OrvaneLookAndFeel::textWidth (font (10.0f), "CYCLE MODE ");
        text ("MIXED", { kTitle.getX() + tw, kTitle.getY(), 40.0f, kTitle.getHeight() }, 8.0f,
              juce::Colour (0x80dddddd), left);
    }

    g.setColour (separator);
    g.fillRect (kAuto.getX() - 0.5f, kAuto.getY() + 2.0f, 1.0f, kAuto.getHeight() - 4.0f);
    // Both mode words are dimmed while the count is below 2, when the mode has nothing to act on.
    const float modeDim = r.cycles < 2 ? 0.6f : 1.0f;
    const auto modeColour = [&] (bool active, int part)
    {
        // The active mode keeps its bright colour under the pointer; only the inactive one reacts
        // to hovering.
        const juce::Colour c (active ? 0xffececec : (hoverPart == part ? 0xdbdddddd : 0x66dddddd));
        return modeDim < 1.0f ? scaledAlpha (c, modeDim) : c;
    };
    text ("STEP", kStepR, 9.0f, modeColour (! r.automation, kStepPart), centred);
    text ("AUTOMATION", kAuto, 9.0f, modeColour (r.automation, kAutoPart), centred);

    text (r.cycles == 1 ? juce::String ("CYCLES") : juce::String (r.cycles) + " CYCLES", kCountR, 10.0f,
          juce::Colour (hoverPart == kCountPart || countDragging ? 0xffececec : 0xdbececec), left);

    // The playing cycle's digit blinks with the beat.
    int playing = -1, blink = -1;
    {
        const int t = juce::jlimit (0, KelvoProcessor::kNumTracks - 1, track());
        const int step = processor->readouts.playStep[t].load (relaxed);
        const auto cycle = processor->readouts.playCycle[t].load (relaxed);
        // The running cycle number wraps at the count of the rule shown: with 4 cycles, number 9
        // lights index 1, the second square. Negative readouts leave playing at -1, so no digit is
        // marked.
        if (r.cycles >= 2 && step >= 0 && cycle >= 0)
            playing = (int) (cycle % r.cycles);
        // Position within a group of four steps; the digit is dimmed during the last two.
        blink = step % 4;
    }

    for (int k = 0; k < kMaxCycles; ++k)
    {
        const float x = kSquareX + kSquarePitch * (float) k;
        const bool hovered = hoverPart == kFirstSquare + k;
        const juce::Rectangle<float> fill (x, kSquareY, kSquareW, kSquareH),
            outline (x + 0.5f, kSquareY + 0.5f, 12.0f, 11.0f);
        juce::Colour digit;
        bool drawDigit = true;
        // A filled square is a cycle that plays. The test for 2 or more keeps a leftover mask bit
        // from filling the first square when there is no rule.
        if (k < r.cycles && ((r.mask >> k) & 1u) != 0 && r.cycles >= 2)
        {
            g.setColour (juce::Colour (r.automation ? OrvaneLookAndFeel::Palette::amber : 0xd9ececec));
            g.fillRoundedRectangle (fill, 2.0f);
            if (hovered)
            {
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
                g.drawRoundedRectangle (outline, 2.0f, 1.0f);
            }
            digit = juce::Colours::black.withAlpha ((juce::uint8) 0xcc);
        }
        else if (k < r.cycles)
        {
            // Inside the count but not playing: a dark square whose digit brightens when its cycle
            // comes round.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
            g.fillRoundedRectangle (fill, 2.0f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 0x73 : 0x2e)));
            g.drawRoundedRectangle (outline, 2.0f, 1.0f);
            digit = juce::Colour (k == playing ? 0xffececec : (r.cycles >= 2 ? 0x99dddddd : 0x66dddddd));
        }
        else
        {
            // Beyond the count there is only an outline; it brightens under the pointer because a
            // click there would extend the rule.
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (hovered ? 0x4c : 0x12)));
            g.drawRoundedRectangle (outline, 2.0f, 1.0f);
            drawDigit = false;
        }
        if (! drawDigit)
            continue;
        if (k == playing && blink >= 2)
            digit = scaledAlpha (digit, 0.12f);
        text (juce::String (k + 1), fill, 10.0f, digit, centred);
    }

    // The number of selected steps only decides between singular and plural wording.
    text (explanation (r, juce::countNumberOfBits (selection())), kText, 10.0f, juce::Colour (0x99dddddd), left);

    // While either word is armed the label turns into a question, and the armed word takes the
    // same colour to show which clear the second press would carry out.
    const bool armed = armedClear >= 0;
    text (armed ? "CLEAR AUTOMATION?" : "CLEAR AUTOMATION", kClearLabel, 9.0f,
          juce::Colour (armed ? 0xffffa000 : 0x66dddddd), left);
    g.setColour (separator);
    g.fillRect (kClearAll.getX() - 0.5f, kClearAll.getY() + 2.0f, 1.0f, kClearAll.getHeight() - 4.0f);
    // Arming takes precedence over hovering, so the armed word keeps its colour with the pointer
    // still on it.
    const auto clearColour = [this] (int word, int part)
    { return juce::Colour (armedClear == word ? 0xffffa000 : (hoverPart == part ? 0xdbdddddd : 0x66dddddd)); };
    text ("SELECTED", kClearSelR, 9.0f, clearColour (0, kClearSelectedPart), centred);
    text ("ALL", kClearAll, 9.0f, clearColour (1, kClearAllPart), centred);
}
