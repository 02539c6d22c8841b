/*
 * Feeds damaged input to a configured processor by three routes: the bytes of a host block, the
 * attributes of a state tree, and pattern and fill texts. Each test takes one good sample, then
 * for every seed and run damages a fresh copy, hands it over and calls expectEngineRecordsSound.
 * The processor is not reset between runs, so each input lands on what the previous one left. The
 * first failure ends the test, with its seed and run in the trace.
 */
#include "state/StateFixture.h"

// Damaged states, bounded runs with fixed seeds: whatever arrives, the processor neither crashes nor
// lets a value the engine cannot use into its records.

namespace
{
class StateFuzz : public kelvotest::ProcessorTest
{
protected:
    // The base class goes first because configureEverything dereferences processor.
    void SetUp() override
    {
        ProcessorTest::SetUp();
        kelvotest::configureEverything (*processor);
    }
};

// Three seeds of 40 runs make 120 damaged inputs per test.
constexpr int kRunsPerSeed = 40;
const int kSeeds[] = { 11, 23, 37 };

// Items that have broken readers before: no lock, spelled-out non-numbers, values past every range,
// overflowing integers, hex, text and empty items.
const char* const kNastyItems[] = {
    "n",  "nan", "inf", "-inf", "1e39", "-1e39", "99999999999999999999", "-99999999999999999999", "0x10",  "abc",
    "",   "0",   "-1",  "127",  "0.5",  "1e-45", "4294967296",           "-2147483649",           "1e308", ";",
    "p1 "
};

juce::String randomItem (juce::Random& r)
{
    // One item in three is a plain number, at most 50 million either side of zero, with its size
    // and decimals varied; the rest come from the list.
    if (r.nextInt (3) == 0)
        return juce::String ((r.nextDouble() - 0.5) * std::pow (10.0, r.nextInt (9)), r.nextInt (7));
    return kNastyItems[r.nextInt ((int) std::size (kNastyItems))];
}

juce::String randomList (juce::Random& r)
{
    juce::StringArray items;
    // From none to 139 items, so lists may be empty, too short or too long for their reader.
    const int count = r.nextInt (140);
    for (int i = 0; i < count; ++i)
        items.add (randomItem (r));
    // One list in ten uses double spaces, which a reader splitting at single spaces sees as empty
    // items.
    return items.joinIntoString (r.nextInt (10) == 0 ? "  " : " ");
}

void mutateBytes (juce::MemoryBlock& block, juce::Random& r)
{
    const char interesting[] = { '"', '<', '>', ' ', '-', 'n', '9', '\0', '/', '=', (char) 0xc3, (char) 0xff };
    const int mutations = 1 + r.nextInt (4);
    // The size is checked before each mutation because removing or truncating can empty the block,
    // and nextInt needs a bound above zero.
    for (int m = 0; m < mutations && block.getSize() > 0; ++m)
    {
        // Fetched anew each time, since the mutation before may have resized the block and moved
        // its memory.
        auto* bytes = static_cast<char*> (block.getData());
        const int size = (int) block.getSize();
        const int at = r.nextInt (size);
        switch (r.nextInt (6))
        {
            case 0:
                bytes[at] = (char) r.nextInt (256);
                break;
            case 1:
                bytes[at] = interesting[r.nextInt ((int) std::size (interesting))];
                break;
            case 2:
                // Removes up to 64 bytes, limited to what remains after at; it may also remove
                // none.
                block.removeSection ((size_t) at, (size_t) r.nextInt (juce::jmin (64, size - at) + 1));
                break;
            case 3:
            {
                const int length = r.nextInt (juce::jmin (64, size - at) + 1);
                // The section is copied out first, because insert may reallocate the block that
                // bytes points into.
                const juce::MemoryBlock copy (bytes + at, (size_t) length);
                block.insert (copy.getData(), copy.getSize(), (size_t) r.nextInt (size));
                break;
            }
            case 4:
                // Cuts the block off at a random place; at 0 nothing is left.
                block.setSize ((size_t) at);
                break;
            default:
                // Aims at bytes 4 to 7, which random positions would seldom hit in a long block;
                // the size check keeps them in range.
                if (size >= 8)
                    bytes[4 + r.nextInt (4)] = (char) r.nextInt (256);
                break;
        }
    }
}
} // namespace

TEST_F (StateFuzz, DamagedBlocksNeverReachTheEngine)
{
    const auto saved = kelvotest::saveBlock (*processor);
    for (const int seed : kSeeds)
    {
        juce::Random r (seed);
        for (int run = 0; run < kRunsPerSeed; ++run)
        {
            SCOPED_TRACE ("seed " + juce::String (seed) + " run " + juce::String (run));
            // Each run starts from the good block, so damage does not pile up beyond four
            // mutations.
            auto block = saved;
            mutateBytes (block, r);
            processor->setStateInformation (block.getData(), (int) block.getSize());
            kelvotest::expectEngineRecordsSound (*processor);
            if (HasFailure())
                return;
        }
    }
}

TEST_F (StateFuzz, DamagedAttributesNeverReachTheEngine)
{
    const auto original = processor->getCompleteState();
    for (const int seed : kSeeds)
    {
        juce::Random r (seed);
        for (int run = 0; run < kRunsPerSeed; ++run)
        {
            SCOPED_TRACE ("seed " + juce::String (seed) + " run " + juce::String (run));
            // A deep copy is needed: plain assignment would share the data and damage original for
            // all later runs.
            auto state = original.createCopy();
            // The bound is drawn again before every pass, giving at least one and at most twelve
            // changes. The same attribute may be hit twice.
            for (int m = 0; m < 1 + r.nextInt (12); ++m)
            {
                const auto name = state.getPropertyName (r.nextInt (state.getNumProperties()));
                state.setProperty (name, randomList (r), nullptr);
            }
            for (int m = 0; m < r.nextInt (6); ++m)
                state.getChild (r.nextInt (state.getNumChildren())).setProperty ("value", randomItem (r), nullptr);
            // Older attributes that only the conversions read.
            state.setProperty ("plAD" + juce::String (r.nextInt (8)), randomList (r), nullptr);
            // Two independent tosses, so runs occur with both attributes, either one or neither.
            if (r.nextBool())
                state.removeProperty ("sliceTiming", nullptr);
            if (r.nextBool())
                state.removeProperty ("sensRange", nullptr);

            processor->applyState (state);
            kelvotest::expectEngineRecordsSound (*processor);

            // What was applied saves and restores again.
            const auto block = kelvotest::saveBlock (*processor);
            processor->setStateInformation (block.getData(), (int) block.getSize());
            kelvotest::expectEngineRecordsSound (*processor);
            if (HasFailure())
                return;
        }
    }
}

TEST_F (StateFuzz, DamagedPatternTextsNeverReachTheEngine)
{
    const auto text = processor->pattern.patternToString (1);
    for (const int seed : kSeeds)
    {
        juce::Random r (seed);
        for (int run = 0; run < kRunsPerSeed; ++run)
        {
            SCOPED_TRACE ("seed " + juce::String (seed) + " run " + juce::String (run));
            juce::StringArray items;
            items.addTokens (text, " ", "");
            // Replaces items in place, yet the item count can still change after joining, as some
            // items are empty or contain a space.
            for (int m = 0; m < 1 + r.nextInt (40); ++m)
                items.set (r.nextInt (items.size()), randomItem (r));
            const auto damaged = items.joinIntoString (" ");

            // The same damaged text takes two ways in: directly as a pattern, and as a stored
            // fill.
            processor->pattern.patternFromString (3, damaged);
            processor->setStateProperty ("fillData4", damaged);
            // Toggling twice passes through both directions of the switch and leaves the fill's on
            // or off setting as it was.
            processor->toggleFill (4);
            processor->toggleFill (4);
            kelvotest::expectEngineRecordsSound (*processor);
            if (HasFailure())
                return;
        }
    }
}
