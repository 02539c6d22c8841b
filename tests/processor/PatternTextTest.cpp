/*
 * Checks the text form of a track's pattern, both as written and as read back. A text is a header
 * with the length followed by 32 steps, separated by semicolons, and each step is a row of items
 * separated by spaces. The tests send random patterns from one track to another through the text,
 * compare exact output, and feed in short, malformed and extreme texts. A text of the wrong shape
 * must leave the pattern alone, while a bad item inside a well-formed text falls back to a default
 * or a limit. The lanes shared by all tracks stay outside the text.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include "processor/ValueTexts.h"
#include "support/ProcessorFixture.h"

namespace
{
class PatternText : public kelvotest::ProcessorTest
{
protected:
    // A value with at most five decimals inside lo..hi, as the text carries it exactly.
    static float decimal (juce::Random& r, float lo, float hi)
    {
        // The range is counted in steps of 0.00001 and one is picked, both ends included. For
        // -1..1 there are 200000 steps, and pick 50000 gives -0.5. The mask clears the sign bit,
        // so the remainder is never negative.
        const auto steps = (juce::int64) std::llround ((hi - lo) * 100000.0);
        const auto pick = (r.nextInt64() & 0x7fffffffffff) % (steps + 1);
        return (float) ((double) lo + (double) pick / 100000.0);
    }

    // A random pattern on one track: every field, most locks, and the length.
    void randomPattern (int track, juce::Random& r)
    {
        // Bounds by lock index. They must stay inside the limits applied on reading, or clamping
        // would alter a value on its way through the text: lock 6 is drawn from -700..700, and the
        // reader's floor for it is -735.
        const float lockLo[KelvoProcessor::kNumTrackLocks] = { -24, 20,  20, 0, 0,  0, -700, 0, 0,
                                                               0,   -60, 0,  0, -1, 0, 0,    0 };
        const float lockHi[KelvoProcessor::kNumTrackLocks] = { 24, 20000, 20000, 1,  1, 1, 700, 1, 1,
                                                               1,  6,     1,     63, 1, 1, 1,   1 };
        for (int s = 0; s < 32; ++s)
        {
            KelvoProcessor::StepData d;
            d.on = r.nextBool();
            for (auto& v : d.vel)
                v = decimal (r, 1.0f, 127.0f);
            d.ratchet = 1 + r.nextInt (3);
            d.gate = 1 + r.nextInt (40);
            d.pan = decimal (r, -1.0f, 1.0f);
            d.cyc = (juce::uint32) r.nextInt();
            // About a third of the locks are left as NaN, so unset locks are copied along with set
            // ones.
            for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
                d.locks[k] = r.nextInt (3) == 0 ? NAN : decimal (r, lockLo[k], lockHi[k]);
            for (int k = 0; k < KelvoProcessor::kNumEqLocks; ++k)
                d.eq[k] = r.nextInt (3) == 0
                              ? NAN
                              : decimal (r, k == 3 || k == 5 ? -12.0f : 20.0f, k == 3 || k == 5 ? 12.0f : 20000.0f);
            // setStepData also writes the shared lanes of its step, so the current values are
            // handed back to keep them unchanged.
            d.shuffle = processor->pattern.plShuffle[s].load();
            d.fdbk = processor->pattern.plFdbk[s].load();
            processor->pattern.setStepData (track, s, d);
        }
        processor->pattern.patternLengths[track].store (1 + r.nextInt (32));
    }

    // NaN never equals itself, so locks are compared as text, where an unset one is "n" and others
    // count as equal when they agree to five decimals.
    static juce::String five (float v) { return std::isnan (v) ? juce::String ("n") : valueText::fixed (v, 5); }

    void expectSamePattern (int a, int b)
    {
        EXPECT_EQ (processor->pattern.activeMask[a].load(), processor->pattern.activeMask[b].load());
        EXPECT_EQ (processor->pattern.patternLengths[a].load(), processor->pattern.patternLengths[b].load());
        for (int s = 0; s < 32; ++s)
        {
            const auto x = processor->pattern.getStepData (a, s);
            const auto y = processor->pattern.getStepData (b, s);
            SCOPED_TRACE ("step " + juce::String (s));
            EXPECT_EQ (x.on, y.on);
            for (int h = 0; h < 3; ++h)
                EXPECT_EQ (five (x.vel[h]), five (y.vel[h]));
            EXPECT_EQ (x.ratchet, y.ratchet);
            EXPECT_EQ (x.gate, y.gate);
            EXPECT_EQ (five (x.pan), five (y.pan));
            EXPECT_EQ (x.cyc, y.cyc);
            for (int k = 0; k < KelvoProcessor::kNumTrackLocks; ++k)
                EXPECT_EQ (five (x.locks[k]), five (y.locks[k])) << PatternModel::kTrackLockNames[k];
            for (int k = 0; k < KelvoProcessor::kNumEqLocks; ++k)
                EXPECT_EQ (five (x.eq[k]), five (y.eq[k])) << "EQ lock " << k;
        }
    }

    // A text of 32 steps, each made of the given items.
    static juce::String textOf (const juce::String& header, const juce::String& step)
    {
        // The header and 32 steps make 33 parts, the count the reader requires; an empty step
        // still adds its semicolon.
        juce::String text (header);
        for (int s = 0; s < 32; ++s)
            text << ";" << step;
        return text;
    }
};
} // namespace

TEST_F (PatternText, RandomPatternsCopyToAnotherTrackFieldByField)
{
    for (const int seed : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE ("seed " + juce::String (seed));
        juce::Random r (seed);
        randomPattern (2, r);
        // Stored after the random pattern is made, so a copy that touched the shared lanes would
        // overwrite these values.
        processor->pattern.plShuffle[3].store (0.4f);
        processor->pattern.plFdbk[7].store (0.6f);

        processor->pattern.patternFromString (5, processor->pattern.patternToString (2));
        expectSamePattern (2, 5);
        EXPECT_EQ (processor->pattern.patternToString (5), processor->pattern.patternToString (2));
        EXPECT_EQ (processor->pattern.plShuffle[3].load(), 0.4f) << "the shared lanes are not part of the text";
        EXPECT_EQ (processor->pattern.plFdbk[7].load(), 0.6f);
    }
}

TEST_F (PatternText, WritesItsHeaderStepsAndNumberForms)
{
    auto d = processor->pattern.getStepData (0, 0);
    d.on = true;
    d.vel[1] = 64.5f;
    d.ratchet = 2;
    d.gate = 3;
    d.pan = -0.25f;
    // The cycle word is written as a signed number, so all 32 bits set appear as -1 in the
    // expected step.
    d.cyc = 0xffffffffu;
    d.locks[10] = -6.0f;
    d.eq[5] = 2.5f;
    processor->pattern.setStepData (0, 0, d);
    processor->pattern.patternLengths[0].store (16);

    juce::StringArray parts;
    parts.addTokens (processor->pattern.patternToString (0), ";", "");
    // A step has 31 items: on, three velocities, ratchet, gate, pan, cyc, 17 track locks and 6 EQ
    // locks. Lock 10 is therefore item 18 counting from 0, and EQ lock 5 is the last.
    ASSERT_EQ (parts.size(), 33);
    EXPECT_EQ (parts[0], "p1 16");
    EXPECT_EQ (
        parts[1],
        "1 127.00000 64.50000 127.00000 2 3 -0.25000 -1 n n n n n n n n n n -6.00000 n n n n n n n n n n n 2.50000");
    EXPECT_EQ (parts[2], "0 127.00000 127.00000 127.00000 1 1 0.00000 0 n n n n n n n n n n n n n n n n n n n n n n n");
}

TEST_F (PatternText, UnusableTextChangesNothing)
{
    // The good text would turn every step on and set the length to 8, so a variant that got
    // through would show in the comparison.
    const auto before = processor->pattern.patternToString (0);
    const auto good = textOf ("p1 8", "1");
    const juce::String cases[] = {
        "",
        "p1 32",
        good.upToLastOccurrenceOf (";", false, false), // 32 parts
        good.replace ("p1 8", "p2 8"),
        good.replace ("p1 8", "p18"),
        " p1 8" + good.fromFirstOccurrenceOf ("p1 8", false, false),
        "not a pattern at all",
    };
    for (const auto& text : cases)
    {
        processor->pattern.patternFromString (0, text);
        EXPECT_EQ (processor->pattern.patternToString (0), before) << text.substring (0, 40);
    }
    // Tracks run from 0 to 7; an index just outside either end is ignored even when the text is
    // well formed.
    processor->pattern.patternFromString (-1, good);
    processor->pattern.patternFromString (8, good);
    EXPECT_EQ (processor->pattern.patternToString (0), before);
}

TEST_F (PatternText, ItemsTakeDefaultsAndLimits)
{
    // Each text repeats one step 32 times, so checking a single step is enough. The items stand in
    // the order in which they are written, and those missing at the end take their defaults.
    const struct
    {
        const char* name;
        juce::String text;
        std::function<void (const KelvoProcessor::StepData&)> check;
    } cases[] = {
        { "a single item 1 is an on step with defaults", textOf ("p1 32", "1"),
          [] (const KelvoProcessor::StepData& d)
          {
              EXPECT_TRUE (d.on);
              EXPECT_EQ (d.vel[0], 127.0f);
              EXPECT_EQ (d.vel[2], 127.0f);
              EXPECT_EQ (d.ratchet, 1);
              EXPECT_EQ (d.gate, 1);
              EXPECT_EQ (d.pan, 0.0f);
              EXPECT_EQ (d.cyc, 0u);
              for (const float lock : d.locks)
                  EXPECT_TRUE (std::isnan (lock));
              for (const float lock : d.eq)
                  EXPECT_TRUE (std::isnan (lock));
          } },
        { "an empty step is off", textOf ("p1 32", ""),
          [] (const KelvoProcessor::StepData& d)
          {
              EXPECT_FALSE (d.on);
              EXPECT_EQ (d.vel[1], 127.0f);
              EXPECT_EQ (d.ratchet, 1);
          } },
        { "ratchets keep to 1..3, gates have no upper limit", textOf ("p1 32", "1 100 100 100 7 40 0.5 4609"),
          [] (const KelvoProcessor::StepData& d)
          {
              // The ratchet 7 is held to 3, while gate 40 passes, although it is longer than the
              // 32 steps.
              EXPECT_EQ (d.ratchet, 3);
              EXPECT_EQ (d.gate, 40);
              EXPECT_EQ (d.pan, 0.5f);
              // 4609 is 0x1201 in decimal.
              EXPECT_EQ (d.cyc, 0x1201u);
          } },
        { "small and unreadable items", textOf ("p1 32", "n n 0 abc -3 0.9 n -1"),
          [] (const KelvoProcessor::StepData& d)
          {
              EXPECT_FALSE (d.on);
              // An "n" gives the default velocity of 127, but a readable 0 is raised to the
              // minimum of 1, and "abc" ends at 1 as well.
              EXPECT_EQ (d.vel[0], 127.0f) << "no velocity";
              EXPECT_EQ (d.vel[1], 1.0f);
              EXPECT_EQ (d.vel[2], 1.0f);
              EXPECT_EQ (d.ratchet, 1);
              EXPECT_EQ (d.gate, 1);
              EXPECT_EQ (d.pan, 0.0f) << "no pan is centred";
              EXPECT_EQ (d.cyc, 0xffffffffu);
          } },
        { "values that are not finite are missing", textOf ("p1 32", "inf nan 1e300 500 inf 1e12 -inf 1e30 inf"),
          [] (const KelvoProcessor::StepData& d)
          {
              EXPECT_FALSE (d.on);
              EXPECT_EQ (d.vel[0], 127.0f);
              EXPECT_EQ (d.vel[1], 127.0f);
              EXPECT_EQ (d.vel[2], 127.0f);
              // An infinite ratchet becomes the default 1, not the upper limit 3, which shows that
              // it counts as missing and is not clamped.
              EXPECT_EQ (d.ratchet, 1);
              // 1e12 is finite but too large for an int, so it stops at the largest int instead of
              // wrapping.
              EXPECT_EQ (d.gate, std::numeric_limits<int>::max());
              EXPECT_EQ (d.pan, 0.0f);
              EXPECT_TRUE (std::isnan (d.locks[0]));
          } },
        { "locks keep to their lane's range",
          textOf ("p1 32", "1 1 1 1 1 1 0 0 99 1 50000 5 -5 1 -900 2 2 1 -80 1 200 1 2 2 2 0 0 0 40 0 0"),
          [] (const KelvoProcessor::StepData& d)
          {
              // The locks start at the ninth item, so 99 belongs to lock 0 and is held to 24.
              EXPECT_EQ (d.locks[0], 24.0f);
              EXPECT_EQ (d.locks[2], 20000.0f);
              EXPECT_EQ (d.locks[3], 1.0f);
              EXPECT_EQ (d.locks[4], 0.0f);
              EXPECT_EQ (d.locks[6], -735.0f);
              EXPECT_EQ (d.locks[10], -60.0f);
              EXPECT_EQ (d.locks[12], 63.0f);
              EXPECT_EQ (d.locks[16], 1.0f);
              EXPECT_EQ (d.eq[0], 20.0f);
              // The lower limits differ between the EQ frequencies: the same 0 becomes 20 in lane
              // 0 and 10 in lane 2.
              EXPECT_EQ (d.eq[2], 10.0f);
              EXPECT_EQ (d.eq[3], 12.0f);
          } },
        { "a step of 30 items is read in the older form",
          textOf ("p1 32",
                  "1 100 100 100 1 1 0 0 1 n n n n n n n n n n n n n n 0.5 " + juce::String ("30 40 50 6 70 -6")),
          [] (const KelvoProcessor::StepData& d)
          {
              // Here 8 items are followed by 16 locks and 6 EQ locks. Read as the 31-item form,
              // the 30 would fall into lock 16 and each EQ value would land one lane too early.
              EXPECT_EQ (d.locks[0], 1.0f);
              EXPECT_EQ (d.locks[15], 0.5f) << "the looper lock is the last of the sixteen";
              EXPECT_TRUE (std::isnan (d.locks[16])) << "the older form has no slice stretch";
              EXPECT_EQ (d.eq[0], 30.0f);
              EXPECT_EQ (d.eq[3], 6.0f);
              EXPECT_EQ (d.eq[5], -6.0f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A value left in the slice stretch lane makes it visible if a text without that lock
        // fails to clear it.
        processor->pattern.plSlStr[3][7].store (0.9f);
        processor->pattern.patternFromString (3, c.text);
        c.check (processor->pattern.getStepData (3, 7));
    }
}

TEST_F (PatternText, LengthItemsAreHeldToOneToThirtyTwo)
{
    // Length text that is missing or unreadable ends at 1, a number too large for an int ends at
    // 32, and a second space before the number is skipped.
    const struct
    {
        const char* header;
        int length;
    } cases[] = { { "p1 0", 1 }, { "p1 40", 32 }, { "p1 17", 17 },          { "p1 ", 1 },
                  { "p1 x", 1 }, { "p1 -5", 1 },  { "p1 99999999999", 32 }, { "p1  12", 12 } };
    for (const auto& c : cases)
    {
        processor->pattern.patternFromString (1, textOf (c.header, "1"));
        EXPECT_EQ (processor->pattern.patternLengths[1].load(), c.length) << c.header;
    }
}

TEST_F (PatternText, StoresTheWholeStepMask)
{
    // All bits start set, so the steps written as "0" have to be cleared, not merely skipped.
    processor->pattern.activeMask[4].store (0xffffffffu);
    juce::String text ("p1 32");
    for (int s = 0; s < 32; ++s)
        text << ";" << (s % 5 == 0 ? "1" : "0");
    processor->pattern.patternFromString (4, text);
    juce::uint32 expected = 0;
    // Steps 0, 5, 10 and so on up to 30 give the mask 0x42108421.
    for (int s = 0; s < 32; s += 5)
        expected |= 1u << s;
    EXPECT_EQ (processor->pattern.activeMask[4].load(), expected);
}
